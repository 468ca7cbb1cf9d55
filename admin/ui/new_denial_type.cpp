/*
 * Edits one text field of a table row through a single box. The constructor reads the field's
 * width and text, and BtnOkClick() puts the text back and hands the table to postAndAccept().
 * Cancelling only rejects the dialog: the row's edit state was begun by the caller and is the
 * caller's to cancel, as TFrmNumberedList::BtnPropertiesClick() does.
 */
#include "admin/ui/new_denial_type.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmNewDenialType::TFrmNewDenialType(qvr::Table& table, const QString& field, QWidget* parent)
    : TQVRDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_table(table), m_field(field)
{
    setObjectName(QStringLiteral("FrmNewDenialType"));
    EdDescription = new QLineEdit(this);
    EdDescription->setObjectName(QStringLiteral("EdDescription"));
    // The column's width becomes the box's limit, so a longer text cannot be typed; a width of 0
    // leaves the box's default limit.
    const int maxLength = table.fieldDef(table.fieldIndex(field)).width;
    if (maxLength > 0)
        EdDescription->setMaxLength(maxLength);
    EdDescription->setText(table[field].asString());
    LblDescription = new QLabel(this);
    LblDescription->setObjectName(QStringLiteral("LblDescription"));
    LblDescription->setBuddy(EdDescription);
    // Must follow the creation of LblDescription, since setTexts() writes into it; a caller may
    // replace these texts before exec().
    setTexts(QStringLiteral("Denial Type Properties"), QStringLiteral("Denial Type Description"));

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("&Ok"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("BtnOk"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    connect(ok, &QPushButton::clicked, this, &TFrmNewDenialType::BtnOkClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LblDescription);
    layout->addWidget(EdDescription);
    layout->addWidget(buttons);
    setMinimumWidth(320);
}

void TFrmNewDenialType::setTexts(const QString& caption, const QString& label)
{
    setWindowTitle(caption);
    LblDescription->setText(label);
}

void TFrmNewDenialType::BtnOkClick()
{
    m_table[m_field].setValue(EdDescription->text());
    postAndAccept(m_table);
}
