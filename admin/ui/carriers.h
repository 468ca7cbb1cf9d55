#pragma once

#include "admin/ui/reference_window.h"

class QLineEdit;

// The Payers window: the payer table in name order with Find, New, Delete and Properties.
class TFrmCarriers : public TReferenceListWindow {
    Q_OBJECT
public:
    explicit TFrmCarriers(qvr::Connection& connection, QWidget* parent = nullptr);

public Q_SLOTS:
    void EdFindChange(const QString& text);
    void BtnNewClick();
    void BtnDeleteClick();
    void BtnPropertiesClick() override;

protected:
    void updateButtons() override;

private:
    QLineEdit* EdFind;
    QPushButton* BtnNew;
    QPushButton* BtnDelete;
};
