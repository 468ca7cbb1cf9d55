#pragma once

#include "admin/setup_rules.h"
#include "ui/qvr_dialog.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;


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
