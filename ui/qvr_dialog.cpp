#include "ui/qvr_dialog.h"

#include <QPushButton>

#include "core/process_state.h"
#include "core/services/message_service.h"
#include "core/storage/table.h"

TQVRDialog::TQVRDialog(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {}

void TQVRDialog::done(int result)
{
    QDialog::done(qvr::ClosingDown ? QDialog::Rejected : result);
}

void TQVRDialog::postAndAccept(qvr::Table& table)
{
    // Swept away by the lock or the program's end: nothing is saved, as with Cancel.
    if (qvr::ClosingDown) {
        reject();
        return;
    }
    if (!table.post()) {
        qvr::error(table.lastError());
        return;
    }
    accept();
}

QDialogButtonBox* okCancelButtons(QDialog* dialog, std::function<void()> onOk)
{
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("BtnOK"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    QObject::connect(ok, &QPushButton::clicked, dialog, std::move(onOk));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return buttons;
}
