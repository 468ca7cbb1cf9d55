#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMdiSubWindow>
#include <QStringList>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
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

// The buttons of a window that a user cannot see whole: outside the workspace (the MDI
// area's visible part for an MDI child, the window itself otherwise), cut off by a parent,
// squeezed below their own smallest size, or left in a toolbar's overflow. Named by
// objectName, else by text.
inline QStringList buttonsOutOfSight(const QWidget* form)
{
    const QWidget* top = form->window();
    if (auto* sub = qobject_cast<const QMdiSubWindow*>(form->parentWidget()); sub && sub->parentWidget())
        top = sub->parentWidget();
    const auto name = [](const QWidget* w) {
        if (!w->objectName().isEmpty())
            return w->objectName();
        const auto* button = qobject_cast<const QAbstractButton*>(w);
        return button ? button->text() : QString::fromLatin1(w->metaObject()->className());
    };
    const auto shownWhole = [top](const QWidget* w) {
        if (!w->isVisible() || w->width() < w->minimumSizeHint().width() || w->height() < w->minimumSizeHint().height())
            return false;
        for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
            if (!p->rect().contains(QRect(w->mapTo(p, QPoint(0, 0)), w->size())))
                return false;
            if (p == top)
                break;
        }
        return true;
    };
    QStringList out;
    for (const QAbstractButton* button : form->findChildren<QAbstractButton*>()) {
        // Qt's own parts (a toolbar's overflow arrow, a scroll area's corner) are not the window's buttons.
        if (button->isVisibleTo(form) && !button->objectName().startsWith(u"qt_") && !shownWhole(button))
            out << name(button);
    }
    for (const QToolBar* bar : form->findChildren<QToolBar*>()) {
        const auto* overflow = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
        if (overflow && overflow->isVisible())
            out << name(bar) + QStringLiteral(" overflow");
    }
    return out;
}

// Presses Tab as a keyboard user would, starting on `start`, and names each control that
// focus lands on (the nearest parent with a name for a control's inner part), until focus
// comes back to `start`, leaves the window or has moved `limit` times. The window must be
// active.
inline QStringList tabWalk(QWidget* start, int limit = 40)
{
    const auto name = [](const QWidget* w) {
        while (w && (w->objectName().isEmpty() || w->objectName().startsWith(u"qt_")))
            w = w->parentWidget();
        return w ? w->objectName() : QString();
    };
    start->setFocus(Qt::TabFocusReason);
    QStringList out{name(QApplication::focusWidget())};
    for (int i = 0; i < limit; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        if (!now || now == start || now->window() != start->window())
            break;
        out << name(now);
    }
    return out;
}

} // namespace qvr::test
