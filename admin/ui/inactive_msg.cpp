/*
 * Warns that the session is about to end and reports the answer as the dialog result. A one-second
 * timer started in the constructor drives tick, so the count runs from creation, not from the
 * first show.
 */
#include "admin/ui/inactive_msg.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFrmInactiveMsg::TFrmInactiveMsg(QWidget* parent, int seconds) : QDialog(parent), m_left(seconds)
{
    setObjectName(QStringLiteral("FrmInactiveMsg"));
    setWindowTitle(QStringLiteral("Inactive Session"));
    // These flags give a title bar without a close button, which leaves Stay Active as the visible
    // way out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* text =
        new QLabel(QStringLiteral("Your session has been inactive for an extended period of time.  Unless you "
                                  "desire to keep this session active, you will automatically be logged off.  "),
                   this);
    text->setWordWrap(true);
    LblCountdown = new QLabel(this);
    LblCountdown->setObjectName(QStringLiteral("LblCountdown"));
    auto* stay = new QPushButton(QStringLiteral("Stay Active"), this);
    stay->setObjectName(QStringLiteral("BtnStayActive"));
    stay->setDefault(true);
    connect(stay, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(LblCountdown);
    layout->addWidget(stay, 0, Qt::AlignHCenter);
    setMinimumWidth(360);
    LblCountdown->setText(QStringLiteral("Session will terminate in %1 seconds.").arg(m_left));
    m_countdown.setInterval(1000);
    connect(&m_countdown, &QTimer::timeout, this, &TFrmInactiveMsg::tick);
    m_countdown.start();
}

// From 30, the thirtieth tick shows 0 and rejects the dialog. Stopping the timer first keeps the
// count from going on below 0 afterwards.
void TFrmInactiveMsg::tick()
{
    --m_left;
    LblCountdown->setText(QStringLiteral("Session will terminate in ") + QString::number(m_left) +
                          QStringLiteral(" seconds."));
    if (m_left <= 0) {
        m_countdown.stop();
        reject();
    }
}
