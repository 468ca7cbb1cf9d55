#pragma once

#include "richtext/document_properties.h"

#include <QImage>
#include <QTextEdit>
#include <QWidget>

namespace qvr {

// A text area that shows a letter as its pages: white sheets of the letter's paper on a
// grey desk, the margins kept on every page, page breaks where printing puts them (the
// pages are the document's own pagination, which printDocument draws). Zoom scales the
// sheets and the text together.
class PageTextEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit PageTextEdit(QWidget* parent = nullptr);

    // Lays the document out on the paper and margins of `settings` (kept with it).
    void setPageSettings(const PageSettings& settings);
    PageSettings pageSettings() const;
    // Lays the current document out again on its own page settings (after a load).
    void relayoutPages();

    // 50 to 200 (percent).
    void setZoom(int percent);
    int zoom() const { return m_zoom; }
    int pageCount() const;

    // For the ruler: screen pixels per inch of paper at the zoom, and the x (in this
    // widget) of the paper's left edge.
    double pixelsPerInch() const;
    int paperLeft() const;

    // Starts a new page at the cursor.
    void insertPageBreak();

Q_SIGNALS:
    // The paper moved or changed size on the screen (scroll, zoom, resize, page setup).
    void pageGeometryChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void applyPageSize();
    QSizeF zoomedPageSize() const;
    void keepPageSize();
    void centrePage();

    int m_zoom = 100;
    // The paint device whose resolution the document is laid out for (96 dpi x zoom);
    // unused at 100%, where the screen's own metrics are those of printing.
    QImage m_zoomDevice;
};

// The ruler over a PageTextEdit: inches from the left margin with eighths, the margins
// shaded, the current paragraph's indents (first line above, left below, right) and its
// tab stops. A click on the ruler sets a left tab stop for the selected paragraphs; a tab
// stop or an indent marker can be dragged, and a tab stop dragged off the ruler goes.
class TextRuler : public QWidget {
    Q_OBJECT
public:
    explicit TextRuler(PageTextEdit* editor, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The paragraphs' indents or tab stops were changed from the ruler.
    void paragraphChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class Handle { None, FirstLine, Left, Right, Tab };
    // Inches from the left margin <-> x in this widget.
    double xForInches(double inches) const;
    double inchesForX(double x) const;
    Handle handleAt(const QPoint& pos, int* tabIndex) const;
    void applyDrag(const QPoint& pos, bool finished);

    PageTextEdit* m_editor;
    Handle m_drag = Handle::None;
    int m_dragTab = -1;
};

} // namespace qvr
