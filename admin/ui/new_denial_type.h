#pragma once

#include "core/storage/table.h"
#include "ui/qvr_dialog.h"

class QLabel;
class QLineEdit;

// The description dialog of a numbered list entry (denial types, payer groups): one box
// pre-filled with the description field of the table's current row, which is in edit
// state; OK writes the box into the row and posts it.
class TFrmNewDenialType : public TQVRDialog {
    Q_OBJECT
public:
    TFrmNewDenialType(qvr::Table& table, const QString& field, QWidget* parent = nullptr);

    // Payer groups reuse the dialog under their own caption and label.
    void setTexts(const QString& caption, const QString& label);

private:
    void BtnOkClick();

    qvr::Table& m_table;
    QString m_field;
    QLabel* LblDescription;
    QLineEdit* EdDescription;
};
