/*
 * Carries out the account deletion and the account move, from the first check to the refreshed
 * list. Both commands need the table to stand on an account that IsLastAccount() does not report,
 * ask the user, and then pass the row's id to a routine that does the work and reports back a
 * result and a problem text. The table is refreshed before that result is looked at, and a failure
 * is shown afterwards.
 */
#include "accounts/ui/account_commands.h"

#include "accounts/account_moves.h"
#include "accounts/group_list_model.h"
#include "accounts/ui/open_group.h"
#include "ui/wait_cursor.h"

#include "admin/menu_access.h"
#include "core/services/message_service.h"
#include "core/storage/table_files.h"

using namespace qvr;

namespace {

// A command's account: the cursor must stand on one.
bool hasAccount(Table& accounts)
{
    return accounts.isOpen() && !accounts.isEmpty() && accounts.connection();
}

} // namespace

bool DeleteAccountCommand(Table& accounts, QWidget* parent)
{
    Q_UNUSED(parent);
    if (!HasMenuAccess(QStringLiteral("10")))
        return false;
    if (!hasAccount(accounts))
        return false;
    if (IsLastAccount(accounts)) {
        inform(QString::fromLatin1(kLastAccountDeleteMessage));
        return false;
    }
    const QString number = accounts["ACTNUMBER"].asString();
    if (confirm(QStringLiteral("Delete Account #") + number.left(60) + QStringLiteral("?"), MsgButtons::YesNoCancel) !=
        MsgAnswer::Yes)
        return false;
    QString problem;
    AccountCommandResult result;
    {
        WaitCursor wait;
        result = DeleteAccountWithRows(*accounts.connection(), accounts.rowId(), &problem);
        // Runs whatever the result was, so after a failure too the list shows what the file now
        // holds. The inner block ends before any message box opens.
        accounts.refresh();
    }
    if (result != AccountCommandResult::Done) {
        error(problem);
        return false;
    }
    return true;
}

bool MoveAccountCommand(Table& accounts, QWidget* parent)
{
    if (!hasAccount(accounts))
        return false;
    if (IsLastAccount(accounts)) {
        inform(QString::fromLatin1(kLastAccountMoveMessage));
        return false;
    }
    // Number and group are copied here because the refresh after the move may take the cursor off
    // this account, while the messages below still need them.
    const QString number = accounts["ACTNUMBER"].asString();
    const double from = accounts["ACTGRPORD"].asFloat();

    // A group table of its own: the shared one stays on the open group.
    Table groups(accounts.connection());
    groups.setIndexName(QStringLiteral("ACTGRPNAME"));
    if (!OpenAccountGroups(groups))
        return false;
    TFrmOpenFile dialog(groups, parent);
    dialog.setMoveMode();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QString target = dialog.groupName();
    const double to = dialog.groupNo();
    groups.close();
    // Compared before the question, so the user is not asked to confirm a move that changes
    // nothing. The group numbers decide; the name serves the messages.
    if (to == from) {
        inform(QStringLiteral("Account #") + number + QStringLiteral(" is already in the ") + target +
               QStringLiteral(" Account Group."));
        return false;
    }
    if (confirm(QStringLiteral("Move Account #") + number + QStringLiteral(" to the ") + target +
                    QStringLiteral(" Account Group?"),
                MsgButtons::YesNoCancel) != MsgAnswer::Yes)
        return false;
    QString problem;
    AccountCommandResult result;
    {
        WaitCursor wait;
        result = MoveAccountWithRows(*accounts.connection(), accounts.rowId(), to, &problem);
        accounts.refresh();
    }
    switch (result) {
    case AccountCommandResult::Done:
        return true;
    case AccountCommandResult::SameGroup:
        // Moved there at another workstation since the list was read.
        inform(QStringLiteral("Account #") + number + QStringLiteral(" is already in the ") + target +
               QStringLiteral(" Account Group."));
        return false;
    case AccountCommandResult::Failed:
        error(problem);
        return false;
    }
    return false;
}
