#pragma once

#include <QDialog>
#include <QDialogButtonBox>

#include <functional>

// Base of the program's modal dialogs. While ClosingDown is set, whatever closes the
// dialog (OK included) ends it as Cancel, so that no caller acts on a dialog that the
// inactivity lock or the program's end swept away.
class TQVRDialog : public QDialog {
    Q_OBJECT
public:
    explicit TQVRDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    void done(int result) override;
};

// The OK (default) and Cancel pair that ends the program's dialogs, named "BtnOK" and
// "BtnCancel": OK calls `onOk` (which validates and accepts), Cancel rejects.
QDialogButtonBox* okCancelButtons(QDialog* dialog, std::function<void()> onOk);
