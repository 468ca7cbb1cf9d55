#include "letters/ui/print_forms.h"

#include "admin/session_user.h"
#include "core/services/message_service.h"
#include "core/settings/settings.h"
#include "core/storage/connection.h"
#include "core/storage/table_files.h"
#include "letters/letter_editing.h"
#include "letters/ui/editor.h"
#include "ui/buttons.h"
#include "ui/mdi_child.h"
#include "ui/qvr_place.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace qvr;

TFrmNewForm::TFrmNewForm(QWidget* parent) : TQVRDialog(parent)
{
    setObjectName(QStringLiteral("FrmNewForm"));
    setWindowTitle(QStringLiteral("Create New Form"));
    EdName = new QLineEdit(this);
    EdName->setObjectName(QStringLiteral("EdName"));
    EdName->setMaxLength(80);
    auto* label = new QLabel(QStringLiteral("New Form Name:"), this);
    label->setBuddy(EdName);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(EdName);
    layout->addWidget(okCancelButtons(this, [this] {
        if (name().isEmpty()) {
            warn(QStringLiteral("The Form name cannot be blank."));
            EdName->setFocus();
            return;
        }
        accept();
    }));
    setMinimumWidth(360);
}

QString TFrmNewForm::name() const
{
    return EdName->text().trimmed();
}

TFrmForms::TFrmForms(Connection& connection, QWidget* parent) : QWidget(parent), TblForms(&connection)
{
    setObjectName(QStringLiteral("FrmForms"));
    setWindowTitle(QStringLiteral("Print Forms"));
    setAttribute(Qt::WA_DeleteOnClose);
    Placement1 = new TQVRPlace(this);
    Placement1->setObjectName(QStringLiteral("Placement1"));
    Placement1->setIniFileName(UserSettings::filePath(connection.dataFolder(), SessionSettingsNo()));
    Placement1->setEntry(QStringLiteral("FrmQVRForms"));

    LBLetters = new QListWidget(this);
    LBLetters->setObjectName(QStringLiteral("LBLetters"));
    auto* label = new QLabel(QStringLiteral("&Select Form:"), this);
    label->setBuddy(LBLetters);
    BtnNew = NamedButton(QStringLiteral("&New..."), "BtnNew", this);
    BtnEdit = NamedButton(QStringLiteral("&Edit..."), "BtnEdit", this);
    BtnPrint = NamedButton(QStringLiteral("&Print..."), "BtnPrint", this);
    BtnDelete = NamedButton(QStringLiteral("&Delete..."), "BtnDelete", this);
    BtnClose = NamedButton(QStringLiteral("&Close"), "BtnClose", this);
    auto* side = new QVBoxLayout;
    for (QPushButton* b : {BtnNew, BtnEdit, BtnPrint, BtnDelete})
        side->addWidget(b);
    side->addStretch(1);
    side->addWidget(BtnClose);
    auto* list = new QVBoxLayout;
    list->addWidget(label);
    list->addWidget(LBLetters, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(list, 1);
    layout->addLayout(side);
    setMinimumSize(380, 260);

    connect(BtnNew, &QPushButton::clicked, this, &TFrmForms::BtnNewClick);
    connect(BtnEdit, &QPushButton::clicked, this, &TFrmForms::BtnEditClick);
    connect(BtnPrint, &QPushButton::clicked, this, &TFrmForms::BtnPrintClick);
    connect(BtnDelete, &QPushButton::clicked, this, &TFrmForms::BtnDeleteClick);
    connect(BtnClose, &QPushButton::clicked, this, [this] { CloseMdiChild(this); });
    connect(LBLetters, &QListWidget::itemDoubleClicked, this, &TFrmForms::BtnEditClick);

    m_opened = OpenMasterForms(TblForms);
    if (!m_opened)
        return;
    TblForms.setIndexName(QStringLiteral("FORMNAME"));
    fillForms();
    connect(LBLetters, &QListWidget::currentRowChanged, this, [this] {
        locateForm();
        updateButtons();
    });
}

TFrmForms::~TFrmForms()
{
    if (m_opened)
        Placement1->SavePlacement();
}

void TFrmForms::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    ShowMdiChild(this, Placement1, m_opened, &m_placed);
}

void TFrmForms::fillForms(const QString& select)
{
    {
        const QSignalBlocker block(LBLetters);
        LBLetters->clear();
        for (bool ok = TblForms.first(); ok && !TblForms.eof(); ok = TblForms.next())
            LBLetters->addItem(TblForms["FORMNAME"].asString());
        const QList<QListWidgetItem*> found =
            select.isEmpty() ? QList<QListWidgetItem*>() : LBLetters->findItems(select, Qt::MatchExactly);
        LBLetters->setCurrentRow(found.isEmpty() ? (LBLetters->count() ? 0 : -1) : LBLetters->row(found.front()));
    }
    locateForm();
    updateButtons();
}

bool TFrmForms::locateForm()
{
    QListWidgetItem* item = LBLetters->currentItem();
    return item && TblForms.findKey({item->text()}) && TblForms["FORMNAME"].asString() == item->text();
}

void TFrmForms::updateButtons()
{
    const bool current = locateForm();
    const bool office = current && !TblForms["DEFAULT"].asBoolean();
    BtnEdit->setEnabled(office);
    BtnDelete->setEnabled(office);
    BtnPrint->setEnabled(LBLetters->currentItem() != nullptr);
}

void TFrmForms::BtnNewClick()
{
    TFrmNewForm dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString name = dialog.name();
    if (TblForms.findKey({name}) && TblForms["FORMNAME"].asString() == name) {
        warn(QStringLiteral("A Form named ") + name + QStringLiteral(" already exists."));
        return;
    }
    if (!TblForms.append()) {
        error(TblForms.lastError());
        return;
    }
    TblForms["FORMNAME"].setValue(name);
    TblForms["FORMDESC"].setValue(name);
    TblForms["DEFAULT"].setValue(false);
    TblForms["FORM"].setValue(QString());
    if (!TblForms.post()) {
        error(TblForms.lastError());
        TblForms.cancel();
        return;
    }
    fillForms(name);
    BtnEditClick();
}

void TFrmForms::openEditor(int mode)
{
    const QString name = TblForms["FORMNAME"].asString();
    RunEditor(this, mode, TblForms, QStringLiteral("FORM"), QStringLiteral("Form: ") + name);
    fillForms(name);
}

void TFrmForms::BtnEditClick()
{
    // A system form is printed as shipped; a double-click on one does nothing.
    if (!locateForm() || TblForms["DEFAULT"].asBoolean())
        return;
    openEditor(kEditForm);
}

void TFrmForms::BtnPrintClick()
{
    if (locateForm())
        openEditor(kPrintForm);
}

void TFrmForms::BtnDeleteClick()
{
    if (!locateForm() || TblForms["DEFAULT"].asBoolean())
        return;
    const QString name = TblForms["FORMNAME"].asString();
    if (confirm(QStringLiteral("Delete the form, ") + name + u'?', MsgButtons::YesNoCancel) != MsgAnswer::Yes)
        return;
    if (!TblForms.deleteRecord())
        error(TblForms.lastError());
    fillForms();
}
