#pragma once

#include <QDate>
#include <QLineEdit>
#include <QPointer>

class QCalendarWidget;

// The date box of every window. The date is typed in the short form (the rule of
// ParseTypedDate: "3/5/26", "03/05/2026", "030526") or picked from the drop-down calendar
// (the box's arrow, Alt+Down or F4). An empty box is no date. Leaving the box or pressing
// Enter reads the text and shows the date in the display form (3/5/2026); a text that is
// no date is refused with a message that says why, and the box keeps the focus and the
// text, so nothing typed is lost.
class DateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DateEdit(QWidget* parent = nullptr);

    // The date the text gives (null for an empty box); while the text is no date, the
    // last date the box held.
    QDate value() const;
    void setValue(const QDate& date);
    bool isEmpty() const { return value().isNull(); }

    // Whether the text is a date or empty; otherwise false with the message that says why.
    bool check(QString* problem = nullptr) const;
    // Refuses the first box inside `window` whose text is no date: shows why and puts the
    // focus on it. True when every box holds a date or nothing. Windows call it before
    // they save, as OK can be reached without leaving a box.
    static bool checkAll(QWidget* window);

    // Opens the drop-down calendar on the box's date (today's when it has none).
    void showCalendar();
    // The open drop-down calendar; null when it is closed.
    QCalendarWidget* calendar() const;

Q_SIGNALS:
    // The user changed the date: typed a date and left the box, or picked one.
    void valueEdited();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Reads the text; a date is shown in the display form, anything else is refused.
    bool commit();
    void refuse(const QString& problem);
    // After the focus has left: refuses a text that is no date.
    void refuseIfLeft();
    void acceptDate(const QDate& date);

    QDate m_value;
    bool m_refusing = false;
    QPointer<QWidget> m_popup;
};
