#include "ui/elided_label.h"

#include <QPainter>
#include <QStyle>

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : ElidedLabel(parent)
{
    setText(text);
}

void ElidedLabel::setText(const QString& text)
{
    QLabel::setText(text);
    updateToolTip();
}

void ElidedLabel::setElidable(bool elidable)
{
    m_elidable = elidable;
    updateGeometry();
    updateToolTip();
}

int ElidedLabel::textRoom() const
{
    return contentsRect().width() - 2 * margin() - qMax(indent(), 0);
}

QString ElidedLabel::shownText() const
{
    if (!m_elidable || wordWrap())
        return text();
    return fontMetrics().elidedText(text(), Qt::ElideRight, textRoom());
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QSize whole = QLabel::minimumSizeHint();
    if (!m_elidable || wordWrap())
        return whole;
    const int chrome = whole.width() - fontMetrics().horizontalAdvance(text());
    const int few = fontMetrics().horizontalAdvance(text().left(3) + QChar(0x2026));
    return {qMin(whole.width(), chrome + few), whole.height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    updateToolTip();
}

void ElidedLabel::updateToolTip()
{
    setToolTip(isElided() ? text() : QString());
}

void ElidedLabel::paintEvent(QPaintEvent* event)
{
    const QString shown = shownText();
    if (shown == text()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    const QRect room = contentsRect().adjusted(margin() + qMax(indent(), 0), margin(), -margin(), -margin());
    style()->drawItemText(&painter, room, int(QStyle::visualAlignment(layoutDirection(), alignment())), palette(),
                          isEnabled(), shown, foregroundRole());
}
