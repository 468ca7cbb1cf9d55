/*
 * Edits one payer row through a dialog. The constructor copies the row's fields and the list of
 * payer groups into boxes, and the row stays untouched until OK, when BtnOKClick writes the boxes
 * back and passes the table to postAndAccept. RunPayerProperties owns the dialog and cancels the
 * pending edit on any other outcome, so the table must already be in edit or insert state when it
 * is called.
 */
#include "admin/ui/carrier_props.h"

#include "core/helpers/table_helpers.h"
#include "core/helpers/text_helpers.h"
#include "core/storage/table_files.h"

#include "ui/qvr_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace qvr;

TFrmCarrierProps::TFrmCarrierProps(Table& payers, QWidget* parent) : TQVRDialog(parent), m_payers(payers)
{
    setObjectName(QStringLiteral("FrmCarrierProps"));
    setWindowTitle(QStringLiteral("Payer Properties"));
    // Makes a line box filled from a field and limits it to the column's width: with a width of
    // 30, a 31st character is refused. A width of 0 or less leaves QLineEdit's own limit in place.
    const auto edit = [&](const char* name, const char* field) {
        auto* box = new QLineEdit(payers[field].asString(), this);
        box->setObjectName(QString::fromLatin1(name));
        const int width = payers.fieldDef(payers.fieldIndex(field)).width;
        if (width > 0)
            box->setMaxLength(width);
        return box;
    };
    EdPayerId = edit("EdPayerId", "CARRIER");
    EdPayerId->setReadOnly(true);
    EdPayerName = edit("EdPayerName", "NAME");
    CmBxPayerGroup = new QComboBox(this);
    CmBxPayerGroup->setObjectName(QStringLiteral("CmBxPayerGroup"));
    CmBxPayerGroup->setToolTip(QStringLiteral("Payor Group"));
    // Without a connection, or when the group table does not open, the combo stays empty; the
    // dialog still works and the row keeps its group number.
    if (payers.connection()) {
        Table groups(payers.connection());
        groups.setIndexName(QStringLiteral("GROUPNO"));
        if (OpenPayerGroups(groups)) {
            QStringList list;
            // Each entry is tab-separated: part 1 is the caption shown, part 2 the group number
            // kept as item data, which findData below matches against GROUPID.
            ListPayerGroups(groups, list, true);
            for (const QString& entry : list)
                CmBxPayerGroup->addItem(TabField(entry, 1), TabField(entry, 2).toLongLong());
        }
    }
    // A group number that is not in the list shows no choice and stays as it is.
    CmBxPayerGroup->setCurrentIndex(CmBxPayerGroup->findData(payers["GROUPID"].asInteger()));
    MemoAddress = new QPlainTextEdit(payers["ADDRESS"].asString(), this);
    MemoAddress->setObjectName(QStringLiteral("MemoAddress"));
    // Tab moves on to the next box; otherwise it would put a tab character into the address.
    MemoAddress->setTabChangesFocus(true);
    MemoAddress->setFixedHeight(MemoAddress->fontMetrics().lineSpacing() * 4 + 12);
    EdContact = edit("EdContact", "MISC5");
    EdPhone = edit("EdPhone", "PHONE");
    EdFax = edit("EdFax", "FAX");
    EdEmail = edit("EdEmail", "MISC1");
    EdUserField1 = edit("EdUserField1", "MISC2");

    auto* form = new QFormLayout;
    const auto row = [&](const QString& caption, QWidget* field) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(field);
        form->addRow(label, field);
    };
    row(QStringLiteral("Payer ID:"), EdPayerId);
    row(QStringLiteral("Payer &Name:"), EdPayerName);
    row(QStringLiteral("Payer &Group:"), CmBxPayerGroup);
    row(QStringLiteral("&Address:"), MemoAddress);
    row(QStringLiteral("C&ontact:"), EdContact);
    row(QStringLiteral("&Phone:"), EdPhone);
    row(QStringLiteral("&Fax:"), EdFax);
    row(QStringLiteral("&E-Mail:"), EdEmail);
    row(QStringLiteral("&User Field 1:"), EdUserField1);

    QDialogButtonBox* buttons = okCancelButtons(this, [this] { BtnOKClick(); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    EdPayerName->setFocus();
}

void TFrmCarrierProps::BtnOKClick()
{
    m_payers["NAME"].setValue(EdPayerName->text());
    // An index of -1 means that no listed group matched and none was chosen. currentData is an
    // invalid value then, so it must not be written over the stored number.
    if (CmBxPayerGroup->currentIndex() >= 0)
        m_payers["GROUPID"].setValue(CmBxPayerGroup->currentData());
    m_payers["ADDRESS"].setValue(MemoAddress->toPlainText());
    m_payers["MISC5"].setValue(EdContact->text());
    m_payers["PHONE"].setValue(EdPhone->text());
    m_payers["FAX"].setValue(EdFax->text());
    m_payers["MISC1"].setValue(EdEmail->text());
    m_payers["MISC2"].setValue(EdUserField1->text());
    postAndAccept(m_payers);
}

bool RunPayerProperties(Table& payers, QWidget* parent)
{
    TFrmCarrierProps props(payers, parent);
    if (props.exec() != QDialog::Accepted) {
        payers.cancel();
        return false;
    }
    return true;
}
