/*
 * Runs a list window over a table whose entries can only be reworded. The two concrete windows
 * differ solely in the List they pass down. The base class TReferenceListWindow is given the
 * window part, and the rest drives the opening of the table and the shared TFrmNewDenialType
 * dialog.
 */
#include "admin/ui/numbered_list.h"

#include "admin/ui/new_denial_type.h"

#include "core/services/message_service.h"
#include "core/storage/table_files.h"

using namespace qvr;

TFrmNumberedList::TFrmNumberedList(Connection& connection, const List& list, QWidget* parent)
    : TReferenceListWindow(connection, list.window, parent), m_descField(list.descField),
      m_dialogCaption(list.dialogCaption), m_dialogLabel(list.dialogLabel)
{
    // Opening comes before updateButtons(), so the buttons are set after the attempt to open the
    // table.
    openTable(list.opener, list.indexName);
    updateButtons();
}

void TFrmNumberedList::BtnPropertiesClick()
{
    // The table's current row has to be the one chosen in the grid before edit() takes it; false
    // ends the action with nothing locked.
    if (!syncTableToGrid())
        return;
    // The row stays locked while the dialog is up, so two workstations cannot rename the
    // same entry over each other.
    if (!m_table.edit()) {
        error(m_table.lastError());
        return;
    }
    TFrmNewDenialType dialog(m_table, m_descField, this);
    dialog.setTexts(m_dialogCaption, m_dialogLabel);
    // The dialog posts the row itself on OK; after any other ending the row is still being edited,
    // and cancel() here gives the lock back.
    if (dialog.exec() != QDialog::Accepted)
        m_table.cancel();
    reload();
}

// The nested braces fill List in the order of its declaration, Setup first; swapping two QString
// members there would shift these texts without a compile error.
TFrmPayorGroups::TFrmPayorGroups(Connection& connection, QWidget* parent)
    : TFrmNumberedList(connection,
                       {{QStringLiteral("FrmPayorGroups"),
                         QStringLiteral("Payer Groups"),
                         QStringLiteral("PayorGroups"),
                         QStringLiteral("TblPayorGroups"),
                         QStringLiteral("GridPayorGroups"),
                         {{QStringLiteral("No."), QStringLiteral("GROUPNO")},
                          {QStringLiteral("Payer Group Description"), QStringLiteral("GROUPDESC")}}},
                        &OpenPayerGroups,
                        QStringLiteral("GROUPNO"),
                        QStringLiteral("GROUPDESC"),
                        QStringLiteral("Payer Group Properties"),
                        QStringLiteral("Payer Group Description")},
                       parent)
{
}

TFrmDenialTypes::TFrmDenialTypes(Connection& connection, QWidget* parent)
    : TFrmNumberedList(connection,
                       {{QStringLiteral("FrmDenialTypes"),
                         QStringLiteral("Denial Types"),
                         QStringLiteral("DenialTypes"),
                         QStringLiteral("TblDenialTypes"),
                         QStringLiteral("GridDenialTypes"),
                         {{QStringLiteral("No."), QStringLiteral("DENIALNO")},
                          {QStringLiteral("Denial Type"), QStringLiteral("DENIALDESC")}}},
                        &OpenDenialTypes,
                        QStringLiteral("DENIALNO"),
                        QStringLiteral("DENIALDESC"),
                        QStringLiteral("Denial Type Properties"),
                        QStringLiteral("Denial Type Description")},
                       parent)
{
}
