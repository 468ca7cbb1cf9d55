#pragma once

#include <QDialog>
#include <QDialogButtonBox>

#include <functional>

namespace qvr {
class Table;
}

// Base of the program's modal dialogs. While ClosingDown is set, whatever closes the
// dialog (OK included) ends it as Cancel, so that no caller acts on a dialog that the
// inactivity lock or the program's end swept away.
class TQVRDialog : public QDialog {
    Q_OBJECT
public:
    explicit TQVRDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    void done(int result) override;

    // OK's end in a dialog over a record of `table` (in edit or insert state), once OK has
    // written the boxes into it: posts and closes as accepted. A post that fails says why
    // and leaves the dialog open with what was typed, and the table with its edits: after
    // another workstation's change, OK again saves them over it, as the message offers,
    // while the fields left alone here keep that change; Cancel drops them.
    void postAndAccept(qvr::Table& table);
};

// The OK (default) and Cancel pair that ends the program's dialogs, named "BtnOK" and
// "BtnCancel": OK calls `onOk` (which validates and accepts), Cancel rejects.
QDialogButtonBox* okCancelButtons(QDialog* dialog, std::function<void()> onOk);
