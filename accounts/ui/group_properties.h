#pragma once

#include "ui/qvr_dialog.h"

class QCheckBox;
class QDoubleSpinBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace qvr {
class Connection;
class Table;
} // namespace qvr

// Account Group Properties: the description, the provider address and the letter margins
// of the group on which the caller's group table stands, in edit state. OK writes the
// boxes into the row and posts it (SaveGroupProperties); when that fails the dialog stays
// with its edits, so OK again saves them, unless the group was deleted meanwhile.
class TFrmGroupProperties : public TQVRDialog {
    Q_OBJECT
public:
    explicit TFrmGroupProperties(qvr::Table& groups, QWidget* parent = nullptr);

public Q_SLOTS:
    void BtnOKClick();
    void CkBxDefaultProviderClick();
    void CkBxDefaultLetterClick();
    void editLetterDetail(const QString& field, const QString& statusText);

private:
    QLineEdit* lineEdit(const char* name, const char* field);
    QDoubleSpinBox* marginEdit(const char* name, const char* field);

    // A margin box and the stored value it showed at opening.
    struct Margin {
        QDoubleSpinBox* box;
        const char* field;
        double stored;
        double shown;
    };

    qvr::Table& m_groups;
    QList<Margin> m_margins;
    QLineEdit* EdGroupName;
    QLineEdit* EdDescription;
    QTabWidget* PageControl1;
    QGroupBox* GrpBxProvider;
    QLineEdit* EdName;
    QLineEdit* EdAddress1;
    QLineEdit* EdAddress2;
    QLineEdit* EdAddress3;
    QLineEdit* EdCity;
    QLineEdit* EdState;
    QLineEdit* EdZip;
    QLineEdit* EdNumber;
    QLineEdit* EdPhone;
    QLineEdit* EdFax;
    QCheckBox* CkBxDefaultProvider;
    QGroupBox* GrpBxMargins;
    QDoubleSpinBox* EdMarginTop;
    QDoubleSpinBox* EdMarginLeft;
    QDoubleSpinBox* EdMarginRight;
    QDoubleSpinBox* EdMarginBottom;
    QWidget* PnlSamplePage;
    QPushButton* BtnHeader;
    QPushButton* BtnFooter;
    QCheckBox* CkBxDefaultLetter;
};

// The Properties command of Maintain Account Groups for the group `name`: the access
// check (menu security number 13) and the dialog over a group table of its own. True when
// the group was saved.
bool RunGroupProperties(qvr::Connection& connection, const QString& name, QWidget* parent);
