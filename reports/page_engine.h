#pragma once

#include <QFont>
#include <QIODevice>
#include <QMarginsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace qvr {

// One column of a report page: where it sits and how its text is aligned. Inches from
// the page's left edge.
struct PageColumn {
    double left = 0;
    double width = 1;
    Qt::Alignment align = Qt::AlignLeft;
};

struct PageSetup {
    QString fontName = QStringLiteral("Arial");
    int fontSize = 8;
    QMarginsF margins{0.5, 0.5, 0.5, 0.5}; // inches
    bool landscape = false;
    // The three centred header lines and the column titles, on every page.
    QString groupLine;
    QString title;
    QString subtitle;
    QStringList columnTitles;
    std::vector<PageColumn> columns;
    // Footer: "User: ... Date: ... Time: ..." at the left when set, "Page n" at the right.
    QString footerLeft;
};

// Lays report lines out on pages: the header and the column titles at the top of every
// page, the footer at the bottom, lines of cells in between. The same page code paints
// on a PDF writer or a printer and, for the export, writes every cell as a tab and its
// text (headers included wherever a page starts, footers not), so the export breaks its
// pages where the printed report does. Pages are finished as they fill: nothing of a
// finished page is kept.
class PageEngine {
public:
    // `device` paints when `paint` is set; otherwise it only measures. `text` (may be
    // null) receives the export text.
    PageEngine(QPagedPaintDevice* device, bool paint, QIODevice* text);
    ~PageEngine();

    bool begin(const PageSetup& setup);
    // Whole lines still free above the footer of the current page.
    int linesLeft() const;
    void newPage();
    void blankLines(int count);
    void line(const QStringList& cells, bool bold);
    // Finishes the last page.
    bool end();
    // Stops after that many pages (0: no limit): what would go on the next page is dropped
    // and full() turns true.
    void setPageLimit(int pages) { m_limit = pages; }
    bool full() const { return m_full; }
    int pageCount() const { return m_page; }
    QString error() const { return m_error; }

    // Page geometry for a page layout (inches), exposed for the settings window's sample.
    static QSizeF paperInches(bool landscape);

private:
    // Opens the page when none is; false once the page limit is reached.
    bool startPage();
    void finishPage();
    double inch(double v) const { return v * m_dpi; }
    void writeText(const QStringList& cells);
    void drawCell(const QRectF& rect, const QString& text, Qt::Alignment align, const QFont& font);

    QPagedPaintDevice* m_device;
    bool m_paint;
    QIODevice* m_text;
    std::unique_ptr<QPainter> m_painter;
    PageSetup m_setup;
    double m_dpi = 72;
    QFont m_font, m_bold, m_titleFont, m_headFont, m_nameFont, m_footFont;
    double m_lineHeight = 0;
    double m_y = 0;
    double m_bottom = 0;
    double m_bodyTop = 0;
    bool m_pageOpen = false;
    int m_page = 0;
    int m_limit = 0;
    bool m_full = false;
    QString m_error;
};

} // namespace qvr
