#include "ui/date_edit.h"

#include "core/helpers/date_helpers.h"
#include "core/process_state.h"
#include "core/services/message_service.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

using namespace qvr;

DateEdit::DateEdit(QWidget* parent) : QLineEdit(parent)
{
    setMaxLength(20);
    QAction* drop = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    drop->setObjectName(QStringLiteral("ActShowCalendar"));
    drop->setToolTip(QStringLiteral("Calendar (Alt+Down)"));
    connect(drop, &QAction::triggered, this, &DateEdit::showCalendar);
    // An empty box is as wide as a filled one, arrow included.
    setMinimumWidth(fontMetrics().horizontalAdvance(DisplayDate(QDate(2000, 12, 28))) + 48);
}

QDate DateEdit::value() const
{
    QDate date;
    return ParseTypedDate(text(), &date, nullptr) ? date : m_value;
}

void DateEdit::setValue(const QDate& date)
{
    m_value = date.isValid() ? date : QDate();
    setText(DisplayDate(m_value));
}

bool DateEdit::check(QString* problem) const
{
    QDate date;
    return ParseTypedDate(text(), &date, problem);
}

bool DateEdit::checkAll(QWidget* window)
{
    const QList<DateEdit*> boxes = window->findChildren<DateEdit*>();
    for (DateEdit* box : boxes) {
        QString problem;
        if (!box->check(&problem)) {
            box->refuse(problem);
            return false;
        }
    }
    return true;
}

bool DateEdit::commit()
{
    QDate date;
    QString problem;
    if (!ParseTypedDate(text(), &date, &problem)) {
        refuse(problem);
        return false;
    }
    acceptDate(date);
    return true;
}

void DateEdit::acceptDate(const QDate& date)
{
    const bool changed = date != m_value;
    m_value = date;
    const QString shown = DisplayDate(date);
    if (text() != shown)
        setText(shown);
    if (changed)
        Q_EMIT valueEdited();
}

void DateEdit::refuse(const QString& problem)
{
    m_refusing = true;
    inform(problem);
    // Back to the box's window before the box: without a window manager to do it, the
    // window would stay inactive and the box would never hear that the user left it.
    window()->activateWindow();
    setFocus(Qt::OtherFocusReason);
    selectAll();
    m_refusing = false;
}

void DateEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_F4 || (key == Qt::Key_Down && (event->modifiers() & Qt::AltModifier))) {
        showCalendar();
        event->accept();
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // A refused date must not reach the dialog's default button.
        if (!commit()) {
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void DateEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Another window or a pop-up (this box's calendar, a message) takes the focus for a
    // while: the user has not left the box.
    if (m_refusing || event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    if (check()) {
        commit();
        return;
    }
    // The message waits until the focus change is over: a modal box in the middle of it
    // would leave the widget that took the focus half-entered.
    QTimer::singleShot(0, this, [this] { refuseIfLeft(); });
}

void DateEdit::refuseIfLeft()
{
    QString problem;
    if (m_refusing || hasFocus() || !isVisible() || ClosingDown || check(&problem))
        return;
    // A click on Cancel must close the window, not be held up by a date it throws away:
    // the date is looked at again once the click is over, and only if the window stays.
    auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    const auto* buttons = button ? qobject_cast<QDialogButtonBox*>(button->parentWidget()) : nullptr;
    if (button && button->isDown() && buttons && buttons->buttonRole(button) == QDialogButtonBox::RejectRole) {
        connect(
            button, &QAbstractButton::released, this,
            [this] { QTimer::singleShot(0, this, [this] { refuseIfLeft(); }); }, Qt::SingleShotConnection);
        return;
    }
    refuse(problem);
}

void DateEdit::showCalendar()
{
    if (m_popup || isReadOnly() || !isEnabled())
        return;
    auto* popup = new QFrame(this, Qt::Popup);
    popup->setObjectName(QStringLiteral("DateEditCalendarPopup"));
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setFrameShape(QFrame::StyledPanel);
    auto* cal = new QCalendarWidget(popup);
    cal->setObjectName(QStringLiteral("DateEditCalendar"));
    const QDate current = value();
    cal->setSelectedDate(current.isValid() ? current : Today());
    auto* layout = new QVBoxLayout(popup);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(cal);
    const auto pick = [this, popup](QDate date) {
        popup->close();
        acceptDate(date);
    };
    connect(cal, &QCalendarWidget::clicked, this, pick);
    connect(cal, &QCalendarWidget::activated, this, pick);
    popup->adjustSize();

    // Below the box, or above it when the screen ends first.
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen* s = screen()) {
        const QRect room = s->availableGeometry();
        if (at.y() + popup->height() > room.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - popup->height());
        at.setX(qBound(room.left(), at.x(), qMax(room.left(), room.right() - popup->width())));
    }
    popup->move(at);
    m_popup = popup;
    popup->show();
    cal->setFocus(Qt::PopupFocusReason);
}

QCalendarWidget* DateEdit::calendar() const
{
    return m_popup ? m_popup->findChild<QCalendarWidget*>() : nullptr;
}
