#include "qvr_dialog.h"

#include "process_state.h"

TQVRDialog::TQVRDialog(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {}

void TQVRDialog::done(int result)
{
    QDialog::done(qvr::ClosingDown ? QDialog::Rejected : result);
}
