#include "accounts/ui/date_picker.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QSignalBlocker>

// The smallest date the box allows stands for "no date"; it shows as an empty box.
QDate DatePicker::noDate()
{
    return QDate(1800, 1, 1);
}

DatePicker::DatePicker(QWidget* parent) : QDateEdit(parent)
{
    setCalendarPopup(true);
    setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    setMinimumDate(noDate());
    setSpecialValueText(QStringLiteral(" "));
    setDate(noDate());
    // An empty box is as wide as a filled one.
    setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000")) + 40);
    connect(this, &QDateEdit::dateChanged, this, [this] {
        if (!m_setting)
            Q_EMIT valueEdited();
    });
}

QDate DatePicker::value() const
{
    return date() == noDate() ? QDate() : date();
}

void DatePicker::setValue(const QDate& date)
{
    m_setting = true;
    setDate(date.isValid() && date > noDate() ? date : noDate());
    m_setting = false;
}

void DatePicker::keyPressEvent(QKeyEvent* event)
{
    const bool clearKey = event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace;
    if (clearKey && (lineEdit()->selectedText() == lineEdit()->text() || isEmpty())) {
        setDate(noDate());
        return;
    }
    // Typing into an empty box starts from today, not from the placeholder's year.
    if (isEmpty() && !event->text().isEmpty() && event->text().at(0).isDigit()) {
        {
            const QSignalBlocker block(this);
            setDate(QDate::currentDate());
        }
        lineEdit()->selectAll();
    }
    QDateEdit::keyPressEvent(event);
}

void DatePicker::mousePressEvent(QMouseEvent* event)
{
    // The calendar of an empty box opens on the current month.
    if (isEmpty())
        calendarWidget()->setSelectedDate(QDate::currentDate());
    QDateEdit::mousePressEvent(event);
}
