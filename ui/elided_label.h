#pragma once

#include <QLabel>

// A one-line label that, when narrower than its text, shows the text cut short with an
// ellipsis and gives the whole text as its tooltip. It asks for room for all its text but
// makes do with a few characters, so that a layout short of room narrows it rather than
// cutting it or its neighbours off. text() is always the whole text.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);

    // The text as it shows at the label's present width.
    QString shownText() const;
    bool isElided() const { return shownText() != text(); }

    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
