/*
 * Adds the payer-specific parts to the shared reference list window: a Find box, New and Delete,
 * and the payer properties dialog. The table's current row and the grid's selection are separate,
 * so Delete and Properties first bring the table to the selected row with syncTableToGrid, while
 * Find moves the table and then selects its row in the grid. New, Delete and Properties end in a
 * reload once they have worked on the table.
 */
#include "admin/ui/carriers.h"

#include "admin/reference_rules.h"
#include "admin/ui/carrier_props.h"
#include "admin/ui/new_carrier.h"

#include "core/services/message_service.h"
#include "core/storage/table_files.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace qvr;

namespace {
// The Contact and Payer ID columns read MISC5 and CARRIER, the same fields that Payer Properties
// shows under those captions.
TReferenceListWindow::Setup payersSetup()
{
    return {QStringLiteral("FrmCarriers"),
            QStringLiteral("Payers"),
            QStringLiteral("Payers"),
            QStringLiteral("TblCarriers"),
            QStringLiteral("GridCarriers"),
            {{QStringLiteral("Payer Name"), QStringLiteral("NAME")},
             {QStringLiteral("Phone"), QStringLiteral("PHONE")},
             {QStringLiteral("Fax"), QStringLiteral("FAX")},
             {QStringLiteral("Address"), QStringLiteral("ADDRESS")},
             {QStringLiteral("Contact"), QStringLiteral("MISC5")},
             {QStringLiteral("Payer ID"), QStringLiteral("CARRIER")}}};
}
} // namespace

TFrmCarriers::TFrmCarriers(Connection& connection, QWidget* parent)
    : TReferenceListWindow(connection, payersSetup(), parent)
{
    auto* findLabel = new QLabel(QStringLiteral("&Find:"), this);
    EdFind = new QLineEdit(this);
    EdFind->setObjectName(QStringLiteral("EdFind"));
    findLabel->setBuddy(EdFind);
    connect(EdFind, &QLineEdit::textChanged, this, &TFrmCarriers::EdFindChange);
    auto* top = new QHBoxLayout;
    top->addWidget(findLabel);
    top->addWidget(EdFind, 1);
    m_layout->insertLayout(0, top);

    BtnNew = new QPushButton(QStringLiteral("&New..."), this);
    BtnNew->setObjectName(QStringLiteral("BtnNew"));
    BtnDelete = new QPushButton(QStringLiteral("&Delete"), this);
    BtnDelete->setObjectName(QStringLiteral("BtnDelete"));
    connect(BtnNew, &QPushButton::clicked, this, &TFrmCarriers::BtnNewClick);
    connect(BtnDelete, &QPushButton::clicked, this, &TFrmCarriers::BtnDeleteClick);
    m_buttons->insertWidget(0, BtnNew);
    m_buttons->insertWidget(1, BtnDelete);
    setTabOrder(EdFind, m_grid);

    // Find searches by name, so the table is opened with the NAME index. The buttons must exist by
    // now, because updateButtons uses BtnNew and BtnDelete.
    openTable(&OpenCarriers, QStringLiteral("NAME"));
    updateButtons();
}

void TFrmCarriers::updateButtons()
{
    TReferenceListWindow::updateButtons();
    // Delete follows the state the base call has just given Properties. New needs only an open
    // table, so it stays available while the list is empty.
    BtnDelete->setEnabled(BtnProperties->isEnabled());
    BtnNew->setEnabled(m_table.isOpen());
}

void TFrmCarriers::EdFindChange(const QString& text)
{
    if (m_table.isOpen() && m_table.findNearest({text}))
        selectRowId(m_table.rowId());
}

void TFrmCarriers::BtnNewClick()
{
    if (!m_table.isOpen())
        return;
    TFrmNewCarrier dialog(m_table, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The new row is begun once the ID dialog is accepted. RunPayerProperties then posts or
    // cancels it, and the reload follows in both cases.
    if (!BeginNewPayer(m_table, dialog.payerId())) {
        error(m_table.lastError());
        return;
    }
    RunPayerProperties(m_table, this);
    reload();
    updateButtons();
}

void TFrmCarriers::BtnDeleteClick()
{
    if (!syncTableToGrid())
        return;
    if (confirm(QStringLiteral("Do you want to delete ") + m_table["NAME"].asString() + QStringLiteral("?")) !=
        MsgAnswer::Yes)
        return;
    if (!m_table.deleteRecord())
        error(m_table.lastError());
    reload();
    updateButtons();
}

void TFrmCarriers::BtnPropertiesClick()
{
    if (!syncTableToGrid())
        return;
    // Payer Properties works on a row already in edit state, so a refused edit ends here, before
    // the dialog opens.
    if (!m_table.edit()) {
        error(m_table.lastError());
        return;
    }
    RunPayerProperties(m_table, this);
    reload();
}
