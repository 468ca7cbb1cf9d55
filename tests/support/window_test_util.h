#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QTest>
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

// Answers every modal dialog named `formName` that shows up while it lives, and counts
// them, so that a dialog opened twice shows as a count rather than a hang.
class ModalCounter {
public:
    ModalCounter(const QString& formName, std::function<void(QWidget*)> answer)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this, formName, answer] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal->objectName() != formName || !modal->isVisible())
                return;
            ++m_count;
            answer(modal);
        });
        m_timer.start(20);
    }
    int count() const { return m_count; }

private:
    QTimer m_timer;
    int m_count = 0;
};

// Double-clicks the grid's current cell as a mouse would (press, release, double-click)
// and lets the dialogs it opens come and go.
inline void doubleClickCurrentCell(QTableView* grid)
{
    const QPoint cell = grid->visualRect(grid->currentIndex()).center();
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
    QTest::qWait(200);
}

} // namespace qvr::test
