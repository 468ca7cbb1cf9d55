#include "admin/ui/sample_page.h"

#include <QPainter>

#include <algorithm>

namespace {
constexpr double kPageWidth = 8.5; // inches
constexpr double kPageHeight = 11.0;
} // namespace

TSamplePage::TSamplePage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SamplePage"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TSamplePage::setMargins(double top, double left, double right, double bottom)
{
    m_top = std::max(0.0, top);
    m_left = std::max(0.0, left);
    m_right = std::max(0.0, right);
    m_bottom = std::max(0.0, bottom);
    update();
}

QSize TSamplePage::sizeHint() const
{
    return {96, 120};
}

QSize TSamplePage::minimumSizeHint() const
{
    return sizeHint();
}

void TSamplePage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    // The page keeps its proportions inside the widget, with room for a shadow.
    const double scale = std::min((width() - 6) / kPageWidth, (height() - 6) / kPageHeight);
    const QRectF page(2, 2, kPageWidth * scale, kPageHeight * scale);
    p.fillRect(page.translated(3, 3), palette().color(QPalette::Shadow));
    p.fillRect(page, Qt::white);
    p.setPen(QPen(Qt::black, 0));
    p.drawRect(page);

    // Margins wider than the page leave no text area: the page is drawn blank.
    const double textLeft = page.left() + std::min(m_left, kPageWidth) * scale;
    const double textRight = page.right() - std::min(m_right, kPageWidth) * scale;
    const double textTop = page.top() + std::min(m_top, kPageHeight) * scale;
    const double textBottom = page.bottom() - std::min(m_bottom, kPageHeight) * scale;
    if (textRight - textLeft < 2 || textBottom - textTop < 2)
        return;
    const QRectF area(QPointF(textLeft, textTop), QPointF(textRight, textBottom));
    p.setPen(QPen(QColor(0x80, 0x80, 0xff), 0, Qt::DotLine));
    p.drawRect(area);

    // Lines of sample text: paragraphs of a few full lines and a shorter last line.
    p.setPen(QPen(QColor(0x90, 0x90, 0x90), 1));
    const double step = std::max(3.0, scale * 0.25);
    int line = 0;
    for (double y = textTop + step; y < textBottom - 1; y += step, ++line) {
        const int inParagraph = line % 5;
        if (inParagraph == 4)
            continue; // the gap between paragraphs
        const double end = inParagraph == 3 ? textLeft + (textRight - textLeft) * 0.6 : textRight;
        p.drawLine(QPointF(textLeft + 1, y), QPointF(end - 1, y));
    }
}
