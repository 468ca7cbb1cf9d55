#pragma once

#include "ui/qvr_dialog.h"

class QLabel;
class QLineEdit;

// Field Position: the first and last column of one field of a fixed-width file.
class TFrmFieldPosition : public TQVRDialog {
    Q_OBJECT
public:
    explicit TFrmFieldPosition(QWidget* parent = nullptr);

    void setField(const QString& name, int start, int end);
    // The boxes as whole numbers; 0 for a box that does not hold one.
    int start() const;
    int end() const;

    QLabel* LblField;
    QLineEdit* EdStart;
    QLineEdit* EdEnd;
};
