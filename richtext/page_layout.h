#pragma once

#include "richtext/document_properties.h"

#include <QString>

#include <memory>

class QPagedPaintDevice;
class QPainter;
class QTextDocument;

namespace qvr {

// A letter is laid out as the paper it prints on: pages of the paper's size (in document
// pixels at 96 dpi), the margins kept free on every page. The editor shows this layout and
// printing and PDF draw it, so the screen and the paper break lines and pages alike.
void applyPageLayout(QTextDocument& document, const PageSettings& settings);

// The paper of `settings` in document pixels (96 per inch), as it lies (landscape wide).
QSizeF pagePixelSize(const PageSettings& settings);

// Pages 1-based and inclusive; 0, 0 prints all.
struct PrintRange {
    int from = 0;
    int to = 0;
    // The pages are drawn this many times, for printers that do not make copies themselves.
    int copies = 1;
};

// Draws the document's pages on a paged device whose page layout the caller has set to the
// document's paper without margins (see preparePrintDevice): each page of the layout at
// 96 dpi, scaled to the device. `document` is laid out again on a copy, so a zoomed view
// prints as it shows at 100%. False with the reason when the device could not be painted.
bool printDocument(const QTextDocument& document, QPagedPaintDevice& device, PrintRange range, QString* errorText);

// Several documents as one print job: each starts on a new page, on its own paper.
// Construct, print() each document, then finish(); the job ends when finish() runs (or
// when the object goes, which ends it as well).
class DocumentPrintJob {
public:
    explicit DocumentPrintJob(QPagedPaintDevice& device);
    ~DocumentPrintJob();
    DocumentPrintJob(const DocumentPrintJob&) = delete;
    DocumentPrintJob& operator=(const DocumentPrintJob&) = delete;

    bool print(const QTextDocument& document, PrintRange range = {});
    bool finish();
    const QString& errorText() const { return m_error; }

private:
    bool fail(const QString& text);
    QPagedPaintDevice& m_device;
    std::unique_ptr<QPainter> m_painter;
    PageSettings m_settings;
    bool m_started = false;
    bool m_failed = false;
    QString m_error;
};

// Puts the document's paper, orientation and no margins on the device.
bool preparePrintDevice(const PageSettings& settings, QPagedPaintDevice& device);

// The document's pages as a PDF file, written atomically. False with the reason.
bool exportPdf(const QTextDocument& document, const QString& path, const QString& title, QString* errorText);

} // namespace qvr
