#include "reports/labels.h"

#include "core/storage/connection.h"
#include "core/storage/table.h"
#include "core/storage/table_files.h"
#include "core/storage/transaction.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPainter>

namespace qvr {

const std::vector<LabelStock>& LabelStocks()
{
    static const std::vector<LabelStock> stocks{
        {"Avery Address 5160", {0.188, 0.5, 2.75, 1, 3, 10, 2.625, 1}},
        {"Avery Address 5161", {0.156, 0.5, 4.188, 1, 2, 10, 4, 1}},
        {"Avery Address 5162", {0.156, 0.833, 4.188, 1.333, 2, 7, 4, 1.333}},
        {"Avery Address 5260", {0.188, 0.5, 2.75, 1, 3, 10, 2.625, 1}},
        {"Avery Address 5261", {0.156, 0.5, 4.188, 1, 2, 10, 4, 1}},
        {"Avery Address 5262", {0.156, 0.833, 4.188, 1.333, 2, 7, 4, 1.333}},
        {"Avery Address 5660", {0, 0.5, 2.833, 1, 3, 10, 2.833, 1}},
        {"Avery Address 5661", {0, 0.5, 4.25, 1, 2, 10, 4.25, 1}},
        {"Avery Shipping 5163", {0.156, 0.5, 4.188, 2, 2, 5, 4, 2}},
        {"Avery Shipping 5164", {0.156, 0.5, 4.188, 3.333, 2, 3, 4, 3.333}},
    };
    return stocks;
}

const LabelStock* FindLabelStock(const QString& name)
{
    for (const LabelStock& s : LabelStocks()) {
        if (name == QLatin1String(s.name))
            return &s;
    }
    return nullptr;
}

const std::vector<PaperChoice>& PaperChoices()
{
    static const std::vector<PaperChoice> papers{
        {"Letter (8 1/2in x 11in)", 8.5, 11, QPageSize::Letter, false, 3.75, 2.25, .25, .25},
        {"Legal (8 1/2in x 14in)", 8.5, 14, QPageSize::Legal, false, 3.75, 2.25, .25, .25},
        {"Envelope #10 (4 1/8in x 9 1/2in)", 4.125, 9.5, QPageSize::Envelope10, true, 3.75, 2.25, .25, .25},
        {"Envelope (110mm x 220mm)", 4.31, 8.62, QPageSize::EnvelopeDL, true, 3.25, 2.5, .25, .25},
        {"Envelope C5 (162mm x 229mm)", 6.35, 8.98, QPageSize::EnvelopeC5, true, 3.25, 3.5, .25, .25},
        {"Envelope Monarch (3 7/8in x 7 1/2in)", 3.875, 7.5, QPageSize::EnvelopeMonarch, true, 2.5, 2.25, .25, .25},
    };
    return papers;
}

const PaperChoice* FindPaperChoice(const QString& name)
{
    for (const PaperChoice& p : PaperChoices()) {
        if (name == QLatin1String(p.name))
            return &p;
    }
    return nullptr;
}

bool ParseSettingNumber(const QString& text, double* value)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (ok)
        *value = v;
    return ok;
}

void ApplyLabelBoxes(LabelLayout* layout, const QStringList& boxes)
{
    double* numbers[] = {&layout->marginLeft, &layout->marginTop, &layout->spacingAcross, &layout->spacingDown};
    int* counts[] = {&layout->columns, &layout->rows};
    for (qsizetype i = 0; i < boxes.size() && i < 6; ++i) {
        double v = 0;
        if (!ParseSettingNumber(boxes[i], &v))
            return;
        if (i < 4) {
            *numbers[i] = v;
        } else {
            // A sheet of no labels, or of part of one, would never end.
            if (v < 1 || v != double(int(v)))
                return;
            *counts[i - 4] = int(v);
        }
    }
}

LabelPlace PlaceOfLabel(const LabelLayout& layout, int index)
{
    const int perSheet = std::max(1, layout.columns) * std::max(1, layout.rows);
    const int onSheet = index % perSheet;
    const int column = onSheet % std::max(1, layout.columns);
    const int row = onSheet / std::max(1, layout.columns);
    LabelPlace p;
    p.sheet = index / perSheet;
    p.rect = QRectF(layout.marginLeft + column * layout.spacingAcross, layout.marginTop + row * layout.spacingDown,
                    layout.labelWidth, layout.labelHeight);
    return p;
}

namespace {

QStringList addressLines(const QString& address)
{
    QString text = address;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    return text.split(u'\n');
}

} // namespace

QStringList LabelLines(const LabelEntry& entry)
{
    QStringList lines;
    for (const QString& line : EnvelopeLines(entry))
        lines << QStringLiteral("  ") + line;
    return lines;
}

QStringList EnvelopeLines(const LabelEntry& entry)
{
    QStringList lines;
    if (!entry.contact.isEmpty())
        lines << QStringLiteral("Attn: ") + entry.contact;
    if (!entry.name.isEmpty())
        lines << entry.name;
    if (!entry.address.isEmpty())
        lines << addressLines(entry.address);
    return lines;
}

bool ReadLabelQueue(Connection& connection, bool tickedOnly, QList<LabelEntry>* out, QString* error)
{
    out->clear();
    Table t(&connection);
    if (!OpenLabels(t)) {
        *error = t.lastError();
        return false;
    }
    const int contact = t.fieldIndex("CONTACT"), name = t.fieldIndex("NAME"), address = t.fieldIndex("ADDRESS"),
              include = t.fieldIndex("INCLUDE");
    for (bool ok = t.first(); ok && !t.eof(); ok = t.next()) {
        LabelEntry e{t.value(contact).toString(), t.value(name).toString(), t.value(address).toString(),
                     t.value(include).toBool()};
        if (!tickedOnly || e.include)
            out->append(e);
    }
    return true;
}

bool AddToLabelQueue(Connection& connection, const QList<LabelEntry>& entries, QString* error)
{
    Table t(&connection);
    if (!OpenLabels(t)) {
        *error = t.lastError();
        return false;
    }
    Transaction tx({&t});
    for (const LabelEntry& e : entries) {
        if (!t.append()) {
            *error = t.lastError();
            return false;
        }
        t["CONTACT"].setValue(e.contact);
        t["NAME"].setValue(e.name);
        t["ADDRESS"].setValue(e.address);
        t["INCLUDE"].setValue(true);
        if (!t.post()) {
            *error = t.lastError();
            return false;
        }
    }
    if (!tx.commit()) {
        *error = t.lastError();
        return false;
    }
    return true;
}

QStringList FacilityReturnLines(Connection& connection)
{
    QStringList lines;
    Table t(&connection);
    if (!OpenConfig(t) || !t.first() || t.isEmpty())
        return lines;
    for (const char* field : {"NAME", "ADDRESS1", "ADDRESS2", "ADDRESS3"}) {
        const QString v = t[field].asString();
        if (!v.isEmpty())
            lines << v;
    }
    const QString city = t["CITY"].asString(), state = t["STATE"].asString();
    if (!city.isEmpty() && !state.isEmpty())
        lines << city + QStringLiteral(", ") + state + QStringLiteral("  ") + t["ZIP"].asString();
    return lines;
}

void PaintLabelSheet(QPainter& painter, double dpi, const LabelLayout& layout, const QFont& font,
                     const QList<LabelEntry>& entries, int first)
{
    const int perSheet = std::max(1, layout.columns) * std::max(1, layout.rows);
    painter.setFont(font);
    const QFontMetricsF metrics(font, painter.device());
    const double lineHeight = metrics.lineSpacing();
    for (int i = first; i < entries.size() && i < first + perSheet; ++i) {
        const QRectF inches = PlaceOfLabel(layout, i - first).rect;
        const QRectF box(inches.left() * dpi, inches.top() * dpi, inches.width() * dpi, inches.height() * dpi);
        // Text that does not fit stays on its own label, never on the next one.
        painter.save();
        painter.setClipRect(box);
        double y = box.top() + 0.05 * dpi;
        for (const QString& line : LabelLines(entries[i])) {
            if (y >= box.bottom())
                break;
            painter.drawText(QPointF(box.left(), y + metrics.ascent()), line);
            y += lineHeight;
        }
        painter.restore();
    }
}

int PaintLabels(QPagedPaintDevice* device, const LabelLayout& layout, const QFont& font,
                const QList<LabelEntry>& entries)
{
    if (entries.isEmpty())
        return 0;
    device->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Inch);
    QPainter painter;
    if (!painter.begin(device))
        return -1;
    const double dpi = device->logicalDpiX();
    const int perSheet = std::max(1, layout.columns) * std::max(1, layout.rows);
    int pages = 0;
    for (int first = 0; first < entries.size(); first += perSheet) {
        if (pages++ > 0)
            device->newPage();
        PaintLabelSheet(painter, dpi, layout, font, entries, first);
    }
    painter.end();
    return pages;
}

int PaintEnvelopes(QPagedPaintDevice* device, const EnvelopeLayout& layout, const QList<LabelEntry>& entries)
{
    if (entries.isEmpty())
        return 0;
    device->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Inch);
    QPainter painter;
    if (!painter.begin(device))
        return -1;
    const double dpi = device->logicalDpiX();
    const auto block = [&](const QStringList& lines, const QFont& font, double left, double top) {
        painter.setFont(font);
        const QFontMetricsF metrics(font, device);
        double y = top * dpi;
        for (const QString& line : lines) {
            painter.drawText(QPointF(left * dpi, y + metrics.ascent()), line);
            y += metrics.lineSpacing();
        }
    };
    int pages = 0;
    for (const LabelEntry& e : entries) {
        if (pages++ > 0)
            device->newPage();
        if (layout.printReturn)
            block(layout.returnLines, layout.returnFont, layout.returnLeft, layout.returnTop);
        block(EnvelopeLines(e), layout.deliveryFont, layout.deliveryLeft, layout.deliveryTop);
    }
    painter.end();
    return pages;
}

} // namespace qvr
