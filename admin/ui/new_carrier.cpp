/*
 * Builds a one-box dialog and judges its content when OK is pressed. The table given to the
 * constructor is held by reference and consulted only at OK, so it must outlive the dialog.
 * Callers read payerId() after acceptance and get the same trimmed text that was checked.
 */
#include "admin/ui/new_carrier.h"

#include "admin/reference_rules.h"

#include "core/services/message_service.h"

#include "ui/qvr_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace qvr;

TFrmNewCarrier::TFrmNewCarrier(Table& payers, QWidget* parent) : TQVRDialog(parent), m_payers(payers)
{
    setObjectName(QStringLiteral("FrmNewCarrier"));
    setWindowTitle(QStringLiteral("Create New Payer"));
    EdPayerId = new QLineEdit(this);
    EdPayerId->setObjectName(QStringLiteral("EdPayerId"));
    EdPayerId->setMaxLength(80);
    auto* prompt = new QLabel(QStringLiteral("Enter the unique identifier for the new Payer:"), this);
    auto* idLabel = new QLabel(QStringLiteral("Payer &ID:"), this);
    idLabel->setBuddy(EdPayerId);
    auto* form = new QFormLayout;
    form->addRow(idLabel, EdPayerId);

    QDialogButtonBox* buttons = okCancelButtons(this, [this] { BtnOKClick(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

QString TFrmNewCarrier::payerId() const
{
    // Trimming here makes the check, the message and the caller agree: a typed " P100 " is P100
    // for all three.
    return EdPayerId->text().trimmed();
}

void TFrmNewCarrier::BtnOKClick()
{
    switch (CheckNewPayerId(m_payers, payerId())) {
    case NewPayerCheck::Blank:
        inform(QStringLiteral("The Payer cannot be blank."));
        break;
    case NewPayerCheck::Exists:
        // Only Yes accepts the duplicate; No and Cancel both go on to the focus line, so the
        // dialog stays open with the typed ID.
        if (confirm(QStringLiteral("A Payer with the ID ") + payerId() + QStringLiteral(" already exists."),
                    MsgButtons::YesNoCancel) == MsgAnswer::Yes) {
            accept();
            return;
        }
        break;
    case NewPayerCheck::Ok:
        accept();
        return;
    }
    EdPayerId->setFocus();
}
