#include "ui/status_window.h"

#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

TFrmStatus::TFrmStatus(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_throttle(50)
{
    setObjectName(QStringLiteral("FrmStatus"));
    setWindowTitle(QStringLiteral("Status"));
    setModal(false);

    LblStatus = new QLabel(this);
    LblStatus->setObjectName(QStringLiteral("LblStatus"));
    LblStatus->setAlignment(Qt::AlignCenter);
    LblStatus->setWordWrap(true);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LblStatus);
    layout->addWidget(ProgressBar1);
    setFixedSize(360, 100);
}

void TFrmStatus::showStatus()
{
    show();
    // The frame is known only once the window exists, so it is centred after showing.
    if (const QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    raise();
    refresh(true);
}

void TFrmStatus::setText(const QString& text)
{
    LblStatus->setText(text);
}

void TFrmStatus::setPosition(int percent)
{
    ProgressBar1->setValue(qBound(0, percent, 100));
}

void TFrmStatus::setStatus(const QString& text, int percent)
{
    setText(text);
    setPosition(percent);
    refresh();
}

bool TFrmStatus::refresh(bool force)
{
    return m_throttle.tick(force);
}
