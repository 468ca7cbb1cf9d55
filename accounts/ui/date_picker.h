#pragma once

#include <QDate>
#include <QDateEdit>

// A date box with a drop-down calendar that can also hold no date, as the account's dates
// often do (no discharge yet, nothing recovered). Delete or Backspace over the whole text
// empties it; picking or typing a date fills it again.
class DatePicker : public QDateEdit {
    Q_OBJECT
public:
    explicit DatePicker(QWidget* parent = nullptr);

    // A null date is "no date".
    QDate value() const;
    void setValue(const QDate& date);
    bool isEmpty() const { return value().isNull(); }

Q_SIGNALS:
    // The user changed the date (not emitted by setValue).
    void valueEdited();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    static QDate noDate();
    bool m_setting = false;
};
