#include "reports/page_engine.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>

#include <cmath>

namespace qvr {

namespace {

constexpr double kCellMargin = 0.02;  // inches inside each cell
constexpr double kTitlesAt = 0.9;     // column titles below the top margin
constexpr double kBodyAt = 1.4;       // first body line below the top margin
constexpr double kFooterRaise = 0.08; // footer above the bottom margin

QFont makeFont(const QString& family, double points, bool bold)
{
    QFont f(family);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

} // namespace

PageEngine::PageEngine(QPagedPaintDevice* device, bool paint, QIODevice* text)
    : m_device(device), m_paint(paint), m_text(text)
{
}

PageEngine::~PageEngine() = default;

QSizeF PageEngine::paperInches(bool landscape)
{
    const QSizeF letter = QPageSize(QPageSize::Letter).size(QPageSize::Inch);
    return landscape ? letter.transposed() : letter;
}

bool PageEngine::begin(const PageSetup& setup)
{
    m_setup = setup;
    m_device->setPageLayout(QPageLayout(QPageSize(QPageSize::Letter),
                                        setup.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                        QMarginsF(0, 0, 0, 0)));
    m_dpi = m_device->logicalDpiY();
    const double size = setup.fontSize;
    m_font = makeFont(setup.fontName, size, false);
    m_bold = makeFont(setup.fontName, size, true);
    m_titleFont = makeFont(setup.fontName, std::max(1.0, size - 1), true);
    m_headFont = makeFont(setup.fontName, size + 3, true);
    m_nameFont = makeFont(setup.fontName, size + 8, true);
    m_footFont = makeFont(setup.fontName, 6, false);
    m_lineHeight = QFontMetricsF(m_font, m_device).lineSpacing();
    const QSizeF paper = paperInches(setup.landscape);
    const double footer = QFontMetricsF(m_footFont, m_device).lineSpacing();
    m_bottom = inch(paper.height() - setup.margins.bottom() - kFooterRaise) - footer;
    // The header's three lines may need more room than the fixed places give them at
    // large font sizes; the titles and the body then move down rather than overlap.
    const double headerHeight =
        QFontMetricsF(m_headFont, m_device).lineSpacing() * 2 + QFontMetricsF(m_nameFont, m_device).lineSpacing();
    const double titles = std::max(inch(setup.margins.top() + kTitlesAt), inch(setup.margins.top()) + headerHeight);
    const double titleHeight = QFontMetricsF(m_titleFont, m_device).lineSpacing();
    m_bodyTop = std::max(inch(setup.margins.top() + kBodyAt), titles + titleHeight * 1.5);
    if (m_paint) {
        m_painter = std::make_unique<QPainter>();
        if (!m_painter->begin(m_device)) {
            m_error = QStringLiteral("The report pages cannot be written.");
            return false;
        }
    }
    return true;
}

void PageEngine::drawCell(const QRectF& rect, const QString& text, Qt::Alignment align, const QFont& font)
{
    if (!m_painter || text.isEmpty())
        return;
    const QRectF inner = rect.adjusted(inch(kCellMargin), 0, -inch(kCellMargin), 0);
    // A value wider than its column ends in "..." rather than running into the next one.
    const QString shown = QFontMetricsF(font, m_device).elidedText(text, Qt::ElideRight, inner.width());
    m_painter->setFont(font);
    m_painter->drawText(inner, int(align | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
}

void PageEngine::writeText(const QStringList& cells)
{
    if (!m_text)
        return;
    QString line;
    for (const QString& c : cells)
        line += u'\t' + c;
    line += QStringLiteral("\r\n");
    m_text->write(line.toUtf8());
}

bool PageEngine::startPage()
{
    if (m_pageOpen)
        return true;
    if (m_limit > 0 && m_page >= m_limit) {
        m_full = true;
        return false;
    }
    if (m_page > 0 && m_painter)
        m_device->newPage();
    ++m_page;
    m_pageOpen = true;
    const QSizeF paper = paperInches(m_setup.landscape);
    const double left = inch(m_setup.margins.left());
    const double width = inch(paper.width() - m_setup.margins.left() - m_setup.margins.right());
    double y = inch(m_setup.margins.top());
    const struct {
        const QString& text;
        const QFont& font;
    } header[] = {{m_setup.groupLine, m_headFont}, {m_setup.title, m_nameFont}, {m_setup.subtitle, m_headFont}};
    for (const auto& h : header) {
        const double height = QFontMetricsF(h.font, m_device).lineSpacing();
        drawCell(QRectF(left, y, width, height), h.text, Qt::AlignHCenter, h.font);
        y += height;
    }
    writeText({m_setup.groupLine, m_setup.title, m_setup.subtitle});

    const double titleHeight = QFontMetricsF(m_titleFont, m_device).lineSpacing();
    const double titles = m_bodyTop - titleHeight * 1.5;
    for (size_t i = 0; i < m_setup.columns.size(); ++i) {
        const PageColumn& c = m_setup.columns[i];
        const QRectF cell(inch(c.left), titles, inch(c.width), titleHeight);
        // A title wider than its column is set smaller (down to 5 points) before it is cut.
        const QString title = m_setup.columnTitles.value(qsizetype(i));
        QFont font = m_titleFont;
        while (font.pointSizeF() > 5 &&
               QFontMetricsF(font, m_device).horizontalAdvance(title) > cell.width() - 2 * inch(kCellMargin))
            font.setPointSizeF(font.pointSizeF() - 0.5);
        drawCell(cell, title, c.align, font);
        if (m_painter) {
            m_painter->setPen(QPen(Qt::black, std::max(1.0, m_dpi / 150)));
            m_painter->drawLine(cell.bottomLeft(), cell.bottomRight());
        }
    }
    writeText(m_setup.columnTitles);
    m_y = m_bodyTop;
    return true;
}

void PageEngine::finishPage()
{
    if (!m_pageOpen)
        return;
    if (m_painter) {
        const QSizeF paper = paperInches(m_setup.landscape);
        const double height = QFontMetricsF(m_footFont, m_device).lineSpacing();
        const double top = inch(paper.height() - m_setup.margins.bottom() - kFooterRaise) - height;
        const double left = inch(m_setup.margins.left());
        const double width = inch(paper.width() - m_setup.margins.left() - m_setup.margins.right());
        drawCell(QRectF(left, top, width, height), m_setup.footerLeft, Qt::AlignLeft, m_footFont);
        drawCell(QRectF(left, top, width, height), QStringLiteral("Page %1").arg(m_page), Qt::AlignRight, m_footFont);
    }
    m_pageOpen = false;
}

int PageEngine::linesLeft() const
{
    if (!m_pageOpen)
        return int((m_bottom - m_bodyTop) / m_lineHeight);
    return int(std::floor((m_bottom - m_y) / m_lineHeight + 1e-9));
}

void PageEngine::newPage()
{
    // The next line opens the page, so a break at the very end leaves no empty page.
    startPage();
    finishPage();
}

void PageEngine::blankLines(int count)
{
    if (!startPage())
        return;
    for (int i = 0; i < count; ++i) {
        if (m_y + m_lineHeight > m_bottom) {
            finishPage();
            if (!startPage())
                return;
            continue; // a blank line is not carried to the top of a new page
        }
        m_y += m_lineHeight;
    }
}

void PageEngine::line(const QStringList& cells, bool bold)
{
    if (!startPage())
        return;
    if (m_y + m_lineHeight > m_bottom + 1e-6) {
        finishPage();
        if (!startPage())
            return;
    }
    const size_t n = m_setup.columns.size();
    for (size_t i = 0; i < n; ++i) {
        const PageColumn& c = m_setup.columns[i];
        double width = c.width;
        // Left-aligned text runs on over the empty cells to its right ("SubTotal: ..."
        // in a narrow first column) instead of being cut short.
        if (c.align & Qt::AlignLeft) {
            size_t j = i + 1;
            while (j < n && cells.value(qsizetype(j)).isEmpty())
                ++j;
            const double end =
                j < n ? m_setup.columns[j].left - 0.05 : m_setup.columns[n - 1].left + m_setup.columns[n - 1].width;
            width = std::max(width, end - c.left);
        }
        drawCell(QRectF(inch(c.left), m_y, inch(width), m_lineHeight), cells.value(qsizetype(i)), c.align,
                 bold ? m_bold : m_font);
    }
    writeText(cells);
    m_y += m_lineHeight;
}

bool PageEngine::end()
{
    if (m_page == 0)
        startPage(); // an empty report still has its page with the headers
    finishPage();
    if (m_painter && !m_painter->end() && m_error.isEmpty())
        m_error = QStringLiteral("The report pages could not be finished.");
    m_painter.reset();
    return m_error.isEmpty();
}

} // namespace qvr
