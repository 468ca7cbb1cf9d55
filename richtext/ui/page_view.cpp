/*
 * Shows a rich text document as white sheets on a grey desk, with a ruler that edits the indents
 * and tab stops of the current paragraph. A change of page settings or zoom runs through
 * relayoutPages and applyPageSize, which lay the text out again, centre the paper and emit
 * pageGeometryChanged. That signal makes the ruler repaint; it keeps no copy of page or paragraph
 * but asks the editor each time. QTextEdit tends to drop the page size, so resizing and painting
 * both check it. Paragraph measures are stored at 96 pixels to the inch whatever the zoom is.
 */
#include "richtext/ui/page_view.h"

#include "richtext/page_layout.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include <cmath>

namespace qvr {
namespace {

const QColor kDesk(0x80, 0x86, 0x8c);
// The strip of desk drawn across each page boundary (over the margins, where no text is).
constexpr int kPageGap = 8;
constexpr int kDeskMargin = 12;

} // namespace

PageTextEdit::PageTextEdit(QWidget* parent)
    : QTextEdit(parent)
{
    setAcceptRichText(true);
    setTabChangesFocus(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The sheets are painted here; the viewport must not cover them with its base colour.
    viewport()->setAutoFillBackground(false);
    QPalette desk = palette();
    desk.setColor(QPalette::Window, kDesk);
    setPalette(desk);
    setAutoFillBackground(true);
    setLineWrapMode(QTextEdit::FixedPixelWidth);
    // A cursor move can change the paragraph whose indents the ruler shows, so it is passed on by
    // the same signal as a change of the page.
    connect(this, &QTextEdit::cursorPositionChanged, this, &PageTextEdit::pageGeometryChanged);
    relayoutPages();
}

void PageTextEdit::setPageSettings(const PageSettings& settings)
{
    qvr::setPageSettings(*document(), settings);
    relayoutPages();
}

PageSettings PageTextEdit::pageSettings() const
{
    return qvr::pageSettings(*document());
}

void PageTextEdit::relayoutPages()
{
    QTextDocument* doc = document();
    if (m_zoom == 100) {
        doc->documentLayout()->setPaintDevice(nullptr);
    } else {
        // Zoom works through the layout's paint device: the layout takes its resolution from this
        // tiny image. At 200 percent that is 192 dots per inch, or 7559 per metre. The layout
        // keeps only a pointer, so the image has to be a member.
        m_zoomDevice = QImage(1, 1, QImage::Format_RGB32);
        const int dotsPerMeter = qRound(96.0 * m_zoom / 100.0 / 0.0254);
        m_zoomDevice.setDotsPerMeterX(dotsPerMeter);
        m_zoomDevice.setDotsPerMeterY(dotsPerMeter);
        doc->documentLayout()->setPaintDevice(&m_zoomDevice);
    }
    applyPageLayout(*doc, qvr::pageSettings(*doc));
    applyPageSize();
}

void PageTextEdit::applyPageSize()
{
    // The document's page is in the layout's device pixels; the frame margins are in
    // document pixels, which the layout scales itself.
    const QSizeF page = zoomedPageSize();
    // The wrap width is a whole number, rounded up: a page 269.28 pixels wide wraps at 270, and
    // setPageSize then gives the exact size.
    setLineWrapColumnOrWidth(int(std::ceil(page.width())));
    // After the wrap width, which sets a page of unlimited height.
    document()->setPageSize(page);
    centrePage();
    viewport()->update();
    Q_EMIT pageGeometryChanged();
}

void PageTextEdit::setZoom(int percent)
{
    percent = std::clamp(percent, 25, 400);
    if (percent == m_zoom)
        return;
    // Keep the same part of the letter in view.
    QScrollBar* bar = verticalScrollBar();
    // Must be read before the new layout changes the range. At 300 of 1200 the share is 0.25; if
    // the maximum grows to 2400, the bar goes to 600.
    const double share = bar->maximum() > 0 ? double(bar->value()) / bar->maximum() : 0.0;
    m_zoom = percent;
    relayoutPages();
    bar->setValue(int(share * bar->maximum()));
}

int PageTextEdit::pageCount() const
{
    return document()->pageCount();
}

double PageTextEdit::pixelsPerInch() const
{
    return 96.0 * m_zoom / 100.0;
}

// In this widget's coordinates, and negative once the paper is scrolled off to the left: a
// viewport at 12 scrolled by 100 gives -88.
int PageTextEdit::paperLeft() const
{
    return viewport()->geometry().left() - horizontalScrollBar()->value();
}

// The break is a property of the new paragraph, not a character: text after the cursor moves into
// a block that starts a page and otherwise keeps its format. The edit block makes it one undo
// step.
void PageTextEdit::insertPageBreak()
{
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    QTextBlockFormat format = cursor.blockFormat();
    format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    cursor.insertBlock(format);
    cursor.endEditBlock();
    setTextCursor(cursor);
}

void PageTextEdit::centrePage()
{
    const int pageWidth = lineWrapColumnOrWidth();
    const int room = width() - 2 * frameWidth() - (verticalScrollBar()->isVisible() ? verticalScrollBar()->width() : 0);
    // With 1000 pixels of room, a page of 816 gets 92 on its left. If the page is wider than the
    // room the half difference is negative, and the desk margin is used instead.
    const int left = std::max(kDeskMargin, (room - pageWidth) / 2);
    setViewportMargins(left, kDeskMargin, 0, 0);
}

void PageTextEdit::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    // The base class may just have wrapped the text anew without pages, so the page size is
    // restored before the paper is centred.
    keepPageSize();
    centrePage();
    Q_EMIT pageGeometryChanged();
}

void PageTextEdit::scrollContentsBy(int dx, int dy)
{
    QTextEdit::scrollContentsBy(dx, dy);
    // The ruler depends on the horizontal position only, so vertical scrolling need not repaint
    // it.
    if (dx != 0)
        Q_EMIT pageGeometryChanged();
}

QSizeF PageTextEdit::zoomedPageSize() const
{
    return pagePixelSize(qvr::pageSettings(*document())) * (m_zoom / 100.0);
}

void PageTextEdit::keepPageSize()
{
    // QTextEdit lays the document out again as one endless page whenever its wrap width
    // is applied (a change of width among others): the pages come back at once.
    if (document()->pageSize() != zoomedPageSize())
        document()->setPageSize(zoomedPageSize());
}

void PageTextEdit::paintEvent(QPaintEvent* event)
{
    // The layout is not changed in the middle of painting: the repair is queued to run after this
    // event, and nothing is drawn with the wrong page size.
    if (document()->pageSize() != zoomedPageSize()) {
        QMetaObject::invokeMethod(this, &PageTextEdit::keepPageSize, Qt::QueuedConnection);
        return;
    }
    const QSizeF page = document()->pageSize();
    const int dx = horizontalScrollBar()->value();
    const int dy = verticalScrollBar()->value();
    const QRect exposed = event->rect();
    // Only sheets touched by the exposed area are drawn. With pages 1056 high and a scroll of
    // 1000, rows 0 to 599 cover document rows 1000 to 1599, so pages 0 and 1.
    const int firstPage = std::max(0, int((exposed.top() + dy) / page.height()));
    const int lastPage = std::min(pageCount() - 1, int((exposed.bottom() + dy) / page.height()));
    {
        // This painter has to end before the base class opens its own on the same viewport, hence
        // the inner scope. The sheets go first, so that the text lands on top of them.
        QPainter painter(viewport());
        painter.fillRect(exposed, kDesk);
        for (int p = firstPage; p <= lastPage; ++p)
            painter.fillRect(QRectF(-dx, p * page.height() - dy, page.width(), page.height()), Qt::white);
    }
    QTextEdit::paintEvent(event);
    QPainter painter(viewport());
    // Boundary p is the bottom edge of sheet p - 1. Inner boundaries get a strip of desk, half on
    // each sheet, with the shadow at its top; the last one, p equal to pageCount(), gets only the
    // shadow. Three pages thus have strips at 1 and 2 and a bare shadow at 3.
    for (int p = std::max(1, firstPage); p <= lastPage + 1 && p < pageCount() + 1; ++p) {
        const double y = p * page.height() - dy;
        if (p < pageCount())
            painter.fillRect(QRectF(-dx, y - kPageGap / 2.0, page.width(), kPageGap), kDesk);
        // A shadow under each sheet.
        painter.fillRect(QRectF(-dx + 3, y - (p < pageCount() ? kPageGap / 2.0 : 0), page.width(), 2),
                         kDesk.darker(140));
    }
}

void PageTextEdit::keyPressEvent(QKeyEvent* event)
{
    const bool newParagraph = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The base class splits the paragraph first, and the new block takes over the old one's
    // format, page break included. The check below needs both blocks in place.
    QTextEdit::keyPressEvent(event);
    if (!newParagraph)
        return;
    // A paragraph split off one that starts a page must not start a page of its own.
    QTextCursor cursor = textCursor();
    const QTextBlock previous = cursor.block().previous();
    if (previous.isValid() && (previous.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) &&
        (cursor.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)) {
        QTextBlockFormat format = cursor.blockFormat();
        format.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
        // Joins the change to the edit that Enter made, so one undo takes back both.
        cursor.joinPreviousEditBlock();
        cursor.setBlockFormat(format);
        cursor.endEditBlock();
    }
}

// ---------------------------------------------------------------------------------------

namespace {
constexpr int kRulerHeight = 26;
constexpr double kSnapInches = 1.0 / 16.0;
// Half the width of a drawn handle, and also how many pixels a click may miss it by.
constexpr int kHandleHalf = 5;
} // namespace

TextRuler::TextRuler(PageTextEdit* editor, QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
{
    setObjectName(QStringLiteral("Ruler"));
    // Without tracking, move events come only while a button is held, which is all that dragging
    // needs.
    setMouseTracking(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(editor, &PageTextEdit::pageGeometryChanged, this, qOverload<>(&QWidget::update));
    connect(editor, &QTextEdit::currentCharFormatChanged, this, qOverload<>(&QWidget::update));
}

QSize TextRuler::sizeHint() const
{
    return {400, kRulerHeight};
}

QSize TextRuler::minimumSizeHint() const
{
    return {100, kRulerHeight};
}

// Inch 0 is the left edge of the text, not of the paper, so places in the left margin are
// negative. The two widgets have separate coordinates, so the paper's edge is mapped through the
// screen. With the paper at 50, a 1 inch margin and 96 pixels to the inch, inch 2 lies at 50 + 3 *
// 96 = 338.
double TextRuler::xForInches(double inches) const
{
    const PageSettings page = m_editor->pageSettings();
    const double ppi = m_editor->pixelsPerInch();
    const int paperLeft = mapFromGlobal(m_editor->mapToGlobal(QPoint(m_editor->paperLeft(), 0))).x();
    return paperLeft + (page.marginLeft / double(kTwipsPerInch) + inches) * ppi;
}

// The inverse of xForInches, snapped to sixteenths: 1.04 inches is 16.64 steps, rounds to 17 and
// gives 1.0625. The result is not limited to the text area; callers do that.
double TextRuler::inchesForX(double x) const
{
    const double inches = (x - xForInches(0)) / m_editor->pixelsPerInch();
    return std::round(inches / kSnapInches) * kSnapInches;
}

void TextRuler::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const PageSettings page = m_editor->pageSettings();
    const double ppi = m_editor->pixelsPerInch();
    const double textInches = page.textWidth() / double(kTwipsPerInch);
    const double left = xForInches(-page.marginLeft / double(kTwipsPerInch));
    const double right = xForInches(textInches + page.marginRight / double(kTwipsPerInch));
    const QRectF band(left, 3, right - left, height() - 6);
    painter.fillRect(band, palette().mid());
    painter.fillRect(QRectF(xForInches(0), band.top(), textInches * ppi, band.height()), palette().base());
    painter.setPen(palette().color(QPalette::Text));
    QFont small = font();
    // A font set in pixels has a point size of -1; the lower limit covers that too.
    small.setPointSizeF(std::max(6.0, small.pointSizeF() - 2));
    painter.setFont(small);
    // Ticks count eighths of an inch from the text's left edge. Rounding towards zero on both
    // sides keeps them on the paper: a left margin of 1.3 inches starts at -10, not -11.
    const int ticksLeft = int(std::ceil(-page.marginLeft / double(kTwipsPerInch) * 8));
    const int ticksRight = int(std::floor((textInches + page.marginRight / double(kTwipsPerInch)) * 8));
    for (int t = ticksLeft; t <= ticksRight; ++t) {
        const double x = xForInches(t / 8.0);
        // Whole inches get a number instead of a line, counted outwards on both sides, so tick -8
        // shows 1. Zero stays blank.
        if (t % 8 == 0) {
            if (t != 0)
                painter.drawText(QRectF(x - 10, band.top(), 20, band.height()), Qt::AlignCenter,
                                 QString::number(std::abs(t / 8)));
        } else {
            // Half inches get the longest line, quarters a shorter one, eighths the shortest:
            // ticks 4, 6 and 3 are 6, 4 and 2 pixels long.
            const double length = t % 4 == 0 ? 6 : (t % 2 == 0 ? 4 : 2);
            const double mid = band.center().y();
            painter.drawLine(QPointF(x, mid - length / 2), QPointF(x, mid + length / 2));
        }
    }
    // The current paragraph's indents and tab stops.
    const QTextBlockFormat block = m_editor->textCursor().blockFormat();
    // The first line is measured from the left indent, so a negative text indent puts its handle
    // further left. The right indent is measured back from the right edge of the text.
    const double leftIndent = block.leftMargin() / 96.0;
    const double firstLine = leftIndent + block.textIndent() / 96.0;
    const double rightIndent = textInches - block.rightMargin() / 96.0;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(palette().button());
    const auto triangle = [&](double inches, bool down) {
        const double x = xForInches(inches);
        const double y = down ? 0 : height();
        const double tip = down ? kHandleHalf + 2 : height() - kHandleHalf - 2;
        painter.drawPolygon(QPolygonF({QPointF(x - kHandleHalf, y), QPointF(x + kHandleHalf, y), QPointF(x, tip)}));
    };
    triangle(firstLine, true);
    triangle(leftIndent, false);
    triangle(rightIndent, false);
    QPen tabPen(palette().color(QPalette::Text), 2);
    painter.setPen(tabPen);
    for (const QTextOption::Tab& tab : block.tabPositions()) {
        const double x = xForInches(tab.position / 96.0);
        const double y = height() - 8;
        painter.drawLine(QPointF(x, y - 5), QPointF(x, y));
        painter.drawLine(QPointF(x, y), QPointF(x + 5, y));
    }
}

// Tabs are tried first, so a tab in the lower half wins over an indent handle at the same place.
// The halves then tell the first line from the left indent, which often share a position. Writes
// *tabIndex only when it returns Handle::Tab.
TextRuler::Handle TextRuler::handleAt(const QPoint& pos, int* tabIndex) const
{
    const QTextBlockFormat block = m_editor->textCursor().blockFormat();
    const double textInches = m_editor->pageSettings().textWidth() / double(kTwipsPerInch);
    const auto near = [&](double inches) { return std::abs(pos.x() - xForInches(inches)) <= kHandleHalf; };
    const QList<QTextOption::Tab> tabs = block.tabPositions();
    for (int i = 0; i < tabs.size(); ++i) {
        if (near(tabs[i].position / 96.0) && pos.y() > height() / 2) {
            *tabIndex = i;
            return Handle::Tab;
        }
    }
    const double leftIndent = block.leftMargin() / 96.0;
    if (pos.y() < height() / 2 && near(leftIndent + block.textIndent() / 96.0))
        return Handle::FirstLine;
    if (pos.y() >= height() / 2 && near(leftIndent))
        return Handle::Left;
    if (near(textInches - block.rightMargin() / 96.0))
        return Handle::Right;
    return Handle::None;
}

void TextRuler::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_drag = handleAt(event->position().toPoint(), &m_dragTab);
    if (m_drag != Handle::None)
        return;
    const double inches = inchesForX(event->position().x());
    const double textInches = m_editor->pageSettings().textWidth() / double(kTwipsPerInch);
    // The edges of the text area themselves take no tab.
    if (inches <= 0 || inches >= textInches)
        return;
    QTextCursor cursor = m_editor->textCursor();
    QTextBlockFormat format = cursor.blockFormat();
    QList<QTextOption::Tab> tabs = format.tabPositions();
    tabs.append(QTextOption::Tab(inches * 96.0, QTextOption::LeftTab));
    // The new tab was appended at the end; sorting puts the stops back in order from left to
    // right.
    std::sort(tabs.begin(), tabs.end(), [](const auto& a, const auto& b) { return a.position < b.position; });
    format.setTabPositions(tabs);
    cursor.mergeBlockFormat(format);
    update();
    Q_EMIT paragraphChanged();
}

void TextRuler::mouseMoveEvent(QMouseEvent* event)
{
    // The paragraph follows the mouse during the drag. Passing false means that a tab pulled off
    // the ruler is not removed before the button is released.
    if (m_drag != Handle::None)
        applyDrag(event->position().toPoint(), false);
}

void TextRuler::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_drag != Handle::None)
        applyDrag(event->position().toPoint(), true);
    m_drag = Handle::None;
    m_dragTab = -1;
}

void TextRuler::applyDrag(const QPoint& pos, bool finished)
{
    QTextCursor cursor = m_editor->textCursor();
    QTextBlockFormat format = cursor.blockFormat();
    const double textInches = m_editor->pageSettings().textWidth() / double(kTwipsPerInch);
    const double inches = std::clamp(inchesForX(pos.x()), 0.0, textInches);
    switch (m_drag) {
    case Handle::FirstLine:
        // The text indent is relative to the left margin: with a margin of 1 inch, dropping the
        // handle at half an inch stores -48, a hanging indent.
        format.setTextIndent((inches - format.leftMargin() / 96.0) * 96.0);
        break;
    case Handle::Left: {
        // The first line keeps its place on the page, as word processors do.
        const double first = format.leftMargin() + format.textIndent();
        // With a margin of 48 and an indent of 24 the first line starts at 72. Dragging to 1 inch
        // gives a margin of 96 and an indent of -24, which is 72 again.
        format.setLeftMargin(inches * 96.0);
        format.setTextIndent(first - inches * 96.0);
        break;
    }
    case Handle::Right:
        format.setRightMargin((textInches - inches) * 96.0);
        break;
    case Handle::Tab: {
        QList<QTextOption::Tab> tabs = format.tabPositions();
        // The paragraph may have fewer tabs than when the drag began, so the index is checked on
        // each step.
        if (m_dragTab < 0 || m_dragTab >= tabs.size())
            return;
        // Ten pixels of slack above and below keep an unsteady hand from deleting the tab. Past
        // the left or right end of the ruler there is no slack.
        if (finished && !rect().adjusted(0, -10, 0, 10).contains(pos))
            tabs.removeAt(m_dragTab);
        else
            tabs[m_dragTab].position = inches * 96.0;
        // The list is not sorted during a drag: a tab moved past its neighbour would change
        // places, and m_dragTab would then point to another one.
        format.setTabPositions(tabs);
        break;
    }
    case Handle::None:
        return;
    }
    // With a selection, the merge reaches each paragraph in it, not only the one under the cursor.
    cursor.mergeBlockFormat(format);
    update();
    Q_EMIT paragraphChanged();
}

} // namespace qvr
