#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace qvr::test {

// Acts on the next modal dialog named `formName` once it is shown (dialogs run their own
// event loop, so the test reaches them from a timer).
inline void onModal(const QString& formName, std::function<void(QWidget*)> act)
{
    auto* timer = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, formName, act] {
        QWidget* modal = QApplication::activeModalWidget();
        if ((modal && modal->objectName() == formName && modal->isVisible()) || clock->elapsed() > 10000) {
            timer->stop();
            timer->deleteLater();
            delete clock;
            if (modal && modal->objectName() == formName)
                act(modal);
        }
    });
    timer->start(20);
}

} // namespace qvr::test
