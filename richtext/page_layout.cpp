#include "richtext/page_layout.h"

#include <QAbstractTextDocumentLayout>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>
#include <QTextFrame>

#include <memory>

namespace qvr {

QSizeF pagePixelSize(const PageSettings& settings)
{
    QSizeF size(settings.paperWidth / kTwipsPerPixel, settings.paperHeight / kTwipsPerPixel);
    if (settings.landscape && size.width() < size.height())
        size.transpose();
    return size;
}

void applyPageLayout(QTextDocument& document, const PageSettings& settings)
{
    setPageSettings(document, settings);
    document.setPageSize(pagePixelSize(settings));
    QTextFrameFormat format = document.rootFrame()->frameFormat();
    format.setLeftMargin(settings.marginLeft / kTwipsPerPixel);
    format.setRightMargin(settings.marginRight / kTwipsPerPixel);
    format.setTopMargin(settings.marginTop / kTwipsPerPixel);
    format.setBottomMargin(settings.marginBottom / kTwipsPerPixel);
    // The root frame's padding would add to every margin.
    format.setPadding(0);
    format.setBorder(0);
    document.rootFrame()->setFrameFormat(format);
}

bool preparePrintDevice(const PageSettings& settings, QPagedPaintDevice& device)
{
    QPageLayout layout = settings.toPageLayout();
    layout.setMode(QPageLayout::FullPageMode);
    layout.setMargins(QMarginsF());
    return device.setPageLayout(layout);
}

DocumentPrintJob::DocumentPrintJob(QPagedPaintDevice& device) : m_device(device) {}

DocumentPrintJob::~DocumentPrintJob()
{
    if (m_painter && m_painter->isActive())
        m_painter->end();
}

bool DocumentPrintJob::fail(const QString& text)
{
    m_failed = true;
    m_error = text;
    return false;
}

bool DocumentPrintJob::print(const QTextDocument& document, PrintRange range)
{
    if (m_failed)
        return false;
    // A copy laid out without the view's zoom: pages as the screen shows them at 100%.
    std::unique_ptr<QTextDocument> copy(document.clone());
    const PageSettings settings = pageSettings(document);
    applyPageLayout(*copy, settings);
    const QSizeF page = copy->pageSize();
    const int pages = copy->pageCount();
    const int from = range.from > 0 ? std::min(range.from, pages) : 1;
    const int to = range.to > 0 ? std::clamp(range.to, from, pages) : pages;

    if (!m_painter) {
        // The caller has put the first document's paper on the device.
        m_painter = std::make_unique<QPainter>();
        if (!m_painter->begin(&m_device))
            return fail(QStringLiteral("The printer or the file could not be opened for printing."));
    } else if (!(settings == m_settings)) {
        // Another paper applies from the next page on.
        preparePrintDevice(settings, m_device);
    }
    m_settings = settings;
    QPainter& painter = *m_painter;
    QAbstractTextDocumentLayout* layout = copy->documentLayout();
    for (int copyNo = 0; copyNo < std::max(1, range.copies); ++copyNo) {
        for (int p = from; p <= to; ++p) {
            if (m_started && !m_device.newPage())
                return fail(QStringLiteral("A new page could not be started (page %1).").arg(p));
            m_started = true;
            const double sx = m_device.width() / page.width();
            const double sy = m_device.height() / page.height();
            const QRectF clip(0, (p - 1) * page.height(), page.width(), page.height());
            painter.save();
            painter.scale(sx, sy);
            painter.translate(0, -clip.top());
            painter.setClipRect(clip);
            QAbstractTextDocumentLayout::PaintContext context;
            context.clip = clip;
            context.palette.setColor(QPalette::Text, Qt::black);
            layout->draw(&painter, context);
            painter.restore();
        }
    }
    return true;
}

bool DocumentPrintJob::finish()
{
    if (m_failed)
        return false;
    if (m_painter && m_painter->isActive() && !m_painter->end())
        return fail(QStringLiteral("The pages could not be finished; the printer or the file refused them."));
    return true;
}

bool printDocument(const QTextDocument& document, QPagedPaintDevice& device, PrintRange range, QString* errorText)
{
    DocumentPrintJob job(device);
    if (!job.print(document, range) || !job.finish()) {
        if (errorText)
            *errorText = job.errorText();
        return false;
    }
    return true;
}

bool exportPdf(const QTextDocument& document, const QString& path, const QString& title, QString* errorText)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (errorText)
            *errorText = file.errorString();
        return false;
    }
    {
        QPdfWriter writer(&file);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Quorvane"));
        preparePrintDevice(pageSettings(document), writer);
        if (!printDocument(document, writer, {}, errorText)) {
            file.cancelWriting();
            return false;
        }
    }
    if (!file.commit()) {
        if (errorText)
            *errorText = file.errorString();
        return false;
    }
    return true;
}

} // namespace qvr
