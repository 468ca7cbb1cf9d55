#pragma once

#include "core/storage/table.h"
#include "ui/qvr_dialog.h"

#include <QWidget>

class QLineEdit;
class QListWidget;
class QPushButton;
class TQVRPlace;

namespace qvr {
class Connection;
}

// "Create New Form": the name of a new print form.
class TFrmNewForm : public TQVRDialog {
    Q_OBJECT
public:
    explicit TFrmNewForm(QWidget* parent = nullptr);
    QString name() const;
    QLineEdit* EdName;
};

// Print Forms: fixed documents printed as they stand, the shipped ones and the office's own.
class TFrmForms : public QWidget {
    Q_OBJECT
public:
    explicit TFrmForms(qvr::Connection& connection, QWidget* parent = nullptr);
    ~TFrmForms() override;

    QListWidget* LBLetters;
    QPushButton* BtnNew;
    QPushButton* BtnEdit;
    QPushButton* BtnPrint;
    QPushButton* BtnDelete;
    QPushButton* BtnClose;

public Q_SLOTS:
    void BtnNewClick();
    void BtnEditClick();
    void BtnPrintClick();
    void BtnDeleteClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillForms(const QString& select = {});
    bool locateForm();
    void updateButtons();
    void openEditor(int mode);

    qvr::Table TblForms;
    TQVRPlace* Placement1;
    bool m_opened = false;
    bool m_placed = false;
};
