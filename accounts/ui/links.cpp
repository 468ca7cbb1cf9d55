#include "accounts/ui/links.h"

#include "core/services/file_dialog_service.h"
#include "core/services/message_service.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace qvr;

namespace {
constexpr int kDescLength = 42;
}

TFrmLinks::TFrmLinks(Table& links, QWidget* parent) : TQVRDialog(parent), m_links(links)
{
    setObjectName(QStringLiteral("FrmLinks"));
    setWindowTitle(QStringLiteral("Account Document Attachments"));

    EdDesc = new QLineEdit(links["DESC"].asString(), this);
    EdDesc->setObjectName(QStringLiteral("EdDesc"));
    EdDesc->setMaxLength(kDescLength);
    EdLink = new QLineEdit(links["LINK"].asString(), this);
    EdLink->setObjectName(QStringLiteral("EdLink"));
    // A browsed path is kept whole, so typed paths get the same room.
    EdLink->setMaxLength(links.fieldDef(links.fieldIndex("LINK")).width);
    EdLink->setMinimumWidth(320);
    BtnBrowse = new QPushButton(QStringLiteral("Browse..."), this);
    BtnBrowse->setObjectName(QStringLiteral("BtnBrowse"));
    BtnBrowse->setAutoDefault(false);
    connect(BtnBrowse, &QPushButton::clicked, this, &TFrmLinks::BtnBrowseClick);

    auto* form = new QFormLayout;
    auto* lblDesc = new QLabel(QStringLiteral("Description:"), this);
    lblDesc->setBuddy(EdDesc);
    form->addRow(lblDesc, EdDesc);
    auto* linkRow = new QHBoxLayout;
    linkRow->addWidget(EdLink, 1);
    linkRow->addWidget(BtnBrowse);
    auto* lblLink = new QLabel(QStringLiteral("Document Link:"), this);
    lblLink->setBuddy(EdLink);
    form->addRow(lblLink, linkRow);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(okCancelButtons(this, [this] { BtnOKClick(); }));
    EdDesc->setFocus();
}

void TFrmLinks::BtnBrowseClick()
{
    const QString start = EdLink->text().isEmpty() ? QString() : QFileInfo(EdLink->text()).absolutePath();
    const QString chosen = fileDialogService().openFile(QStringLiteral("Select Document to Attach"), start,
                                                        QStringLiteral("All Files (*)"));
    if (!chosen.isEmpty() && QFileInfo::exists(chosen))
        EdLink->setText(chosen);
}

void TFrmLinks::BtnOKClick()
{
    m_links["DESC"].setValue(EdDesc->text());
    m_links["LINK"].setValue(EdLink->text().trimmed());
    if (!m_links.post()) {
        error(m_links.lastError());
        return;
    }
    accept();
}

bool RunLinkDialog(Table& links, QWidget* parent)
{
    TFrmLinks dialog(links, parent);
    if (dialog.exec() != QDialog::Accepted) {
        links.cancel();
        return false;
    }
    return true;
}
