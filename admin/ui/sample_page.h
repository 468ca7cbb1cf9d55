#pragma once

#include <QWidget>

// A small drawing of a letter-size page with its margins, so that margin values in
// inches can be judged at a glance. Paints only; the caller feeds it the margins.
class TSamplePage : public QWidget {
    Q_OBJECT
public:
    explicit TSamplePage(QWidget* parent = nullptr);

    // Margins in inches; negative values are drawn as 0.
    void setMargins(double top, double left, double right, double bottom);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_top = 1;
    double m_left = 1;
    double m_right = 1;
    double m_bottom = 1;
};
