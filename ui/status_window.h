#pragma once

#include "core/helpers/file_helpers.h"

#include <QDialog>

class QLabel;
class QProgressBar;

// The shared progress window of long loops: a centred label and a 0..100 bar, shown
// without being modal. The loop calls setStatus() as often as it likes; pending events
// (repaint, a Cancel button elsewhere) are let through at most every 50 ms.
class TFrmStatus : public QDialog {
    Q_OBJECT

public:
    explicit TFrmStatus(QWidget* parent = nullptr);

    // Shows the window centred on the screen and paints it at once.
    void showStatus();

    void setText(const QString& text);
    void setPosition(int percent); // clamped to 0..100
    void setStatus(const QString& text, int percent);
    // Lets pending events through when 50 ms have passed since the last time (or when forced).
    bool refresh(bool force = false);

private:
    QLabel* LblStatus = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    qvr::EventThrottle m_throttle;
};
