#include "accounts/account_moves.h"

#include "core/storage/table_files.h"
#include "core/storage/transaction.h"

#include <array>
#include <optional>

namespace qvr {

bool IsLastAccount(Table& accounts)
{
    return accounts.recordCount() == 1;
}

namespace {

struct DetailTable {
    GroupTable which;
    const char* index;
    bool byClaim;
};

// The order in which the rows are visited: the account's own details, then the claim detail.
constexpr std::array<DetailTable, 7> kDetails{{
    {GroupTable::Notes, "ORDACTNUMBER", false},
    {GroupTable::Links, "ORDACTNUMBER", false},
    {GroupTable::Letters, "ORDACTNUMBER", false},
    {GroupTable::Fields, "ORDACTNUMBER", false},
    {GroupTable::Services, "ORDCLAIMNUMBER", true},
    {GroupTable::AdjSvc, "ORDCLAIMNUMBER", true},
    {GroupTable::AdjClaim, "ORDCLAIMNUMBER", true},
}};

// Both commands: one transaction over the account and its seven detail files. With a
// target the rows are re-keyed to it, without one they are deleted.
AccountCommandResult runAccountCommand(Connection& connection, qint64 accountRowId, std::optional<double> target,
                                       QString* error)
{
    QString accountNumber;
    const auto failed = [&](const QString& reason) {
        if (error) {
            QString head =
                accountNumber.isEmpty() ? QStringLiteral("The account") : QStringLiteral("Account #") + accountNumber;
            head += target ? QStringLiteral(" was not moved") : QStringLiteral(" was not deleted");
            head += QStringLiteral(", and nothing of it was changed.");
            *error = reason.isEmpty() ? head : head + QStringLiteral("\n\n") + reason;
        }
        return AccountCommandResult::Failed;
    };

    Table accounts(&connection);
    accounts.setIndexName(QStringLiteral("ORDACTNUMBER"));
    if (!OpenGroupTable(accounts, GroupTable::Accounts, 0))
        return failed(QString());
    accounts.cancelRange();
    std::array<Table, kDetails.size()> details;
    std::vector<Table*> all{&accounts};
    for (size_t i = 0; i < kDetails.size(); ++i) {
        details[i].setConnection(&connection);
        details[i].setIndexName(QString::fromLatin1(kDetails[i].index));
        // A file that cannot be opened stops the command before anything is changed: going
        // on would leave the account's rows in that file behind.
        if (!OpenGroupTable(details[i], kDetails[i].which, 0))
            return failed(QString());
        all.push_back(&details[i]);
    }

    Transaction tx(all);
    if (!tx.isActive())
        return failed(tx.error());
    if (!accounts.locateRowId(accountRowId))
        return failed(QStringLiteral("The account was deleted at another workstation."));
    const double group = accounts["ACTGRPORD"].asFloat();
    accountNumber = accounts["ACTNUMBER"].asString();
    const QString claimNumber = accounts["CLAIMNUMBER"].asString();
    if (target && *target == group)
        return AccountCommandResult::SameGroup;

    for (size_t i = 0; i < kDetails.size(); ++i) {
        const QString& key = kDetails[i].byClaim ? claimNumber : accountNumber;
        // An account without a claim number has no claim detail; the claim-detail rows
        // without one belong to no account and stay where they are.
        if (kDetails[i].byClaim && key.trimmed().isEmpty())
            continue;
        Table& t = details[i];
        if (!t.setRange({group, key}, {group, key}))
            return failed(t.lastError());
        const qint64 n = target ? t.setFieldForAll(u"ACTGRPORD", *target) : t.deleteAll();
        if (n < 0)
            return failed(t.lastError());
    }

    if (target) {
        if (!accounts.edit() || !accounts["ACTGRPORD"].setValue(*target) || !accounts.post()) {
            const QString reason = accounts.lastError();
            accounts.cancel();
            return failed(reason);
        }
    } else if (!accounts.deleteRecord()) {
        return failed(accounts.lastError());
    }
    if (!tx.commit())
        return failed(tx.error());
    return AccountCommandResult::Done;
}

} // namespace

AccountCommandResult DeleteAccountWithRows(Connection& connection, qint64 accountRowId, QString* error)
{
    return runAccountCommand(connection, accountRowId, std::nullopt, error);
}

AccountCommandResult MoveAccountWithRows(Connection& connection, qint64 accountRowId, double targetGroupNo,
                                         QString* error)
{
    return runAccountCommand(connection, accountRowId, targetGroupNo, error);
}

} // namespace qvr
