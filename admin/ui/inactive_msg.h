#pragma once

#include <QDialog>
#include <QTimer>

class QLabel;

// Inactive Session: counts down from `seconds`; "Stay Active" ends it accepted, the end of
// the count rejected (the session is then locked).
class TFrmInactiveMsg : public QDialog {
    Q_OBJECT
public:
    explicit TFrmInactiveMsg(QWidget* parent = nullptr, int seconds = 30);
    int secondsLeft() const { return m_left; }

private:
    void tick();

    QLabel* LblCountdown;
    QTimer m_countdown;
    int m_left;
};
