#pragma once

#include <QLabel>

// A one-line label that, when narrower than its text, shows the text cut short with an
// ellipsis and carries the whole text as its tooltip. It asks for room for all its text
// but makes do with a few characters, so that a layout short of room narrows it rather
// than cutting it or its neighbours off. text() is always the whole text. Set to wrap
// words, it wraps as a QLabel does instead.
//
// Set the text through this class: QLabel::setText is not virtual, and the tooltip
// follows only texts set here.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);

    void setText(const QString& text);
    // A label that must not be cut (an amount, a date) asks for room for all its text,
    // like a QLabel.
    void setElidable(bool elidable);
    // The text as it shows at the label's present width.
    QString shownText() const;
    bool isElided() const { return shownText() != text(); }

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int textRoom() const;
    void updateToolTip();

    bool m_elidable = true;
};
