#pragma once

#include <QDialog>

// Base of the program's modal dialogs. While ClosingDown is set, whatever closes the
// dialog (OK included) ends it as Cancel, so that no caller acts on a dialog that the
// inactivity lock or the program's end swept away.
class TQVRDialog : public QDialog {
    Q_OBJECT
public:
    explicit TQVRDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    void done(int result) override;
};
