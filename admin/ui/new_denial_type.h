#pragma once

#include "ui/qvr_dialog.h"

class QLabel;
class QLineEdit;

// The description dialog of a numbered list entry (denial types, payer groups): one box
// pre-filled with the current description. The caller writes the result.
class TFrmNewDenialType : public TQVRDialog {
    Q_OBJECT
public:
    TFrmNewDenialType(const QString& description, int maxLength, QWidget* parent = nullptr);

    // Payer groups reuse the dialog under their own caption and label.
    void setTexts(const QString& caption, const QString& label);
    QString description() const;

private:
    QLabel* LblDescription;
    QLineEdit* EdDescription;
};
