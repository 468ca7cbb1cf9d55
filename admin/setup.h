#pragma once

#include "core/frame/qvr_dialog.h"

#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace qvr {

class Table;

// What the first-start wizard asks for.
struct SetupAnswers {
    QString initials; // blank: no user is made or changed
    QString name;
    QString password; // clear text as typed; stored hashed
    QString email;
    QString facilityName;
    QString address1;
    QString city;
    QString state;
    QString zip;
    QString phone;
};

// Saves the facility into the config row and, when initials were given, makes that user
// (or the existing user with those initials) a level-10 user with the given name,
// password and e-mail. Both files change together or not at all. On success the session
// runs as that user from now on. False with `error` set when anything failed.
bool SaveSetup(Table& config, Table& users, const SetupAnswers& answers, QString* error);

} // namespace qvr

// The wizard of an installation's very first start: the first administrator-level user
// and the facility address printed on letters.
class TFrmSetup : public TQVRDialog {
    Q_OBJECT
public:
    TFrmSetup(qvr::Table& config, qvr::Table& users, QWidget* parent = nullptr);

    qvr::SetupAnswers answers() const;
    int pageIndex() const;

public Q_SLOTS:
    void BtnBackClick();
    void BtnNextClick();

protected:
    void reject() override;

private:
    void showPage(int index);
    void finish();

    qvr::Table& m_config;
    qvr::Table& m_users;
    QStackedWidget* m_pages;
    QPushButton* BtnBack;
    QPushButton* BtnNext;
    QPushButton* BtnCancel;
    QLineEdit* EdInitials;
    QLineEdit* EdName;
    QLineEdit* EdPassword;
    QLineEdit* EdEmail;
    QLineEdit* EdFacility;
    QLineEdit* EdAddress1;
    QLineEdit* EdCity;
    QLineEdit* EdState;
    QLineEdit* EdZip;
    QLineEdit* EdPhone;
};
