#include "accounts/account_groups.h"

#include "core/helpers/date_helpers.h"
#include "core/process_state.h"
#include "core/storage/table_files.h"
#include "core/storage/transaction.h"

#include <QElapsedTimer>
#include <QSet>
#include <QThread>

#include <array>
#include <memory>

namespace qvr {

namespace {

// Rows per DELETE of the rows left over when a group's accounts are gone.
constexpr qint64 kDeleteBatch = 2000;
// Accounts per transaction while a group goes: the first batch, and the most.
constexpr int kFirstDeleteBatch = 50;
constexpr int kMaxDeleteBatch = 5000;
constexpr unsigned long kDeletePauseMs = 50;

QString describe(const QString& prefix, const QString& reason)
{
    return reason.isEmpty() ? prefix : prefix + QStringLiteral("\n\n") + reason;
}

} // namespace

QString CheckNewGroupName(QString& name)
{
    name = name.trimmed();
    if (name.isEmpty())
        return QStringLiteral("The Account Group name cannot be blank.");
    for (const QChar c : std::as_const(name)) {
        const char16_t u = c.unicode();
        if (!((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z')))
            return QStringLiteral("The Account Group name can contain only alphabetical characters - no spaces, "
                                  "numbers or other characters.");
    }
    if (name.compare(u"ACCOUNTGROUPS", Qt::CaseInsensitive) == 0)
        return QStringLiteral("The Account Group name cannot be \"Account Groups\".");
    return QString();
}

double NextGroupNumber(Table& groups)
{
    const QString index = groups.indexName();
    const qint64 here = groups.rowId();
    groups.setIndexName(QStringLiteral("ACTGRPORD"));
    const double next = groups.last() ? groups["ACTGRPORD"].asFloat() + 1 : 1;
    groups.setIndexName(index);
    if (here != 0)
        groups.locateRowId(here);
    return next;
}

CreateGroupResult CreateAccountGroup(Connection& connection, const QString& name, double* groupNo, QString* error)
{
    const auto failed = [&](const QString& reason) {
        if (error)
            *error =
                describe(QStringLiteral("The Account Group ") + name + QStringLiteral(" was not created."), reason);
        return CreateGroupResult::Failed;
    };
    Table groups(&connection);
    groups.setIndexName(QStringLiteral("ACTGRPNAME"));
    Table config(&connection);
    Table accounts(&connection);
    accounts.setIndexName(QStringLiteral("ORDACTNUMBER"));
    Table fields(&connection);
    fields.setIndexName(QStringLiteral("ORDACTNUMBER"));
    if (!OpenAccountGroups(groups) || !OpenConfig(config) || !OpenGroupTable(accounts, GroupTable::Accounts, 0) ||
        !OpenGroupTable(fields, GroupTable::Fields, 0))
        return failed(QString());
    config.first();
    const QString header = config["HEADER"].asString();
    const QString footer = config["FOOTER"].asString();
    config.close();

    // The number is taken inside the transaction, so two workstations creating groups at
    // the same moment cannot both take it.
    Transaction tx({&groups, &accounts, &fields});
    if (!tx.isActive())
        return failed(tx.error());
    if (groups.findKey({name}))
        return CreateGroupResult::Duplicate;
    const double number = NextGroupNumber(groups);

    if (!groups.append())
        return failed(groups.lastError());
    groups["ACTGRPNAME"].setValue(name);
    groups["ACTGRPORD"].setValue(number);
    groups["ACTGRPDFLT"].setValue(false);
    groups["DEFPROVIDE"].setValue(true);
    groups["DEFLETTER"].setValue(true);
    groups["HEADER"].setValue(header);
    groups["FOOTER"].setValue(footer);
    if (!groups.post())
        return failed(groups.lastError());

    const QString defaultAccount = QString::fromLatin1(kDefaultAccountNumber);
    accounts.setRange({number}, {number});
    if (!accounts.append())
        return failed(accounts.lastError());
    accounts["ACTGRPORD"].setValue(number);
    accounts["ACTNUMBER"].setValue(defaultAccount);
    accounts["PATNAME"].setValue(defaultAccount);
    accounts["FUDATE"].setValue(Today());
    accounts["PLACEDATE"].setValue(Today());
    accounts["USER"].setValue(QStringLiteral("000"));
    accounts["STATTYPE"].setValue(1);
    accounts["PRIORITY"].setValue(1);
    accounts["DENIALTYPE"].setValue(1);
    accounts["ACTIVE"].setValue(true);
    if (!accounts.post())
        return failed(accounts.lastError());

    fields.setRange({number}, {number});
    if (!fields.append())
        return failed(fields.lastError());
    fields["ACTGRPORD"].setValue(number);
    fields["ACTNUMBER"].setValue(defaultAccount);
    for (const char* flag : {"BOOL1", "BOOL2", "BOOL3", "BOOL4", "BOOL5"})
        fields[flag].setValue(false);
    if (!fields.post())
        return failed(fields.lastError());

    if (!tx.commit())
        return failed(tx.error());
    if (groupNo)
        *groupNo = number;
    Q_EMIT accountGroupNotices().groupCreated(name);
    Q_EMIT accountGroupNotices().groupsChanged();
    return CreateGroupResult::Created;
}

double LetterMarginToStore(double stored, double shown, double entered)
{
    return entered == shown ? stored : entered;
}

GroupSaveResult SaveGroupProperties(Table& groups, QString* error)
{
    const qint64 row = groups.rowId();
    if (groups.post())
        return GroupSaveResult::Saved;
    const QString failure = groups.lastError();
    // A post that found the row gone would add it again; a deleted group stays deleted.
    Table probe(groups.connection());
    probe.setTableName(groups.tableName());
    if (probe.open() && !probe.locateRowId(row) && probe.lastError().isEmpty()) {
        groups.cancel();
        return GroupSaveResult::Deleted;
    }
    if (error)
        *error = failure;
    return GroupSaveResult::Failed;
}

QString GroupDeletedMessage(const QString& name)
{
    return QStringLiteral("The Account Group ") + name +
           QStringLiteral(" was deleted at another workstation.  Your changes were not saved.");
}

bool IsSystemGroup(const QString& name)
{
    const QString n = name.trimmed();
    return n == u"Working" || n == u"Resolved";
}

QString DeleteGroupRefusal(const QString& name, const GroupOpenCheck& isOpen)
{
    if (IsSystemGroup(name))
        return QString::fromLatin1(kSystemGroupMessage);
    if (isOpen && isOpen(name))
        return QStringLiteral("You must first close the ") + name.trimmed() +
               QStringLiteral(" Account Group name before it can be deleted.");
    return QString();
}

DeleteGroupResult DeleteAccountGroup(Connection& connection, const QString& name, const GroupOpenCheck& isOpen,
                                     const ProgressCallback& progress, QString* message)
{
    const QString refusal = DeleteGroupRefusal(name, isOpen);
    if (!refusal.isEmpty()) {
        if (message)
            *message = refusal;
        return DeleteGroupResult::Refused;
    }
    qint64 accountsDeleted = 0;
    bool changed = false;
    const auto failed = [&](const QString& reason) {
        if (message) {
            const QString head =
                changed
                    ? QStringLiteral("The Account Group %1 was only partly deleted: %2 of its accounts were deleted "
                                     "with all their records, and the others were kept. Delete the group again to "
                                     "finish.")
                          .arg(name.trimmed())
                          .arg(accountsDeleted)
                    : QStringLiteral("The Account Group ") + name.trimmed() +
                          QStringLiteral(" was not deleted, and nothing of it was changed.");
            *message = describe(head, reason);
        }
        return DeleteGroupResult::Failed;
    };

    Table groups(&connection);
    groups.setIndexName(QStringLiteral("ACTGRPNAME"));
    if (!OpenAccountGroups(groups))
        return failed(QString());
    if (!groups.findKey({name}))
        return failed(QStringLiteral("There is no Account Group of that name."));
    const double number = groups["ACTGRPORD"].asFloat();

    // The account's own details by its number, its claim detail by its claim number.
    static const struct {
        GroupTable which;
        const char* index;
        bool byClaim;
    } kDetails[] = {
        {GroupTable::Fields, "ORDACTNUMBER", false},    {GroupTable::Letters, "ORDACTNUMBER", false},
        {GroupTable::Links, "ORDACTNUMBER", false},     {GroupTable::Notes, "ORDACTNUMBER", false},
        {GroupTable::Services, "ORDCLAIMNUMBER", true}, {GroupTable::AdjSvc, "ORDCLAIMNUMBER", true},
        {GroupTable::AdjClaim, "ORDCLAIMNUMBER", true},
    };
    Table accounts(&connection);
    accounts.setIndexName(QStringLiteral("ORDACTNUMBER"));
    if (!OpenGroupTable(accounts, GroupTable::Accounts, number))
        return failed(QString());
    std::vector<std::unique_ptr<Table>> details;
    std::vector<Table*> all{&groups, &accounts};
    for (const auto& d : kDetails) {
        auto t = std::make_unique<Table>(&connection);
        t->setIndexName(QString::fromLatin1(d.index));
        if (!OpenGroupTable(*t, d.which, number))
            return failed(QString());
        all.push_back(t.get());
        details.push_back(std::move(t));
    }
    const int actNumber = accounts.fieldIndex("ACTNUMBER");
    const int claimNumber = accounts.fieldIndex("CLAIMNUMBER");

    qint64 total = accounts.recordCount();
    for (const auto& t : details)
        total += t->recordCount();
    qint64 done = 0;
    const auto report = [&](int percent) {
        if (progress)
            progress(percent);
    };
    const auto advance = [&](qint64 rows) {
        done += rows;
        report(total > 0 ? int(qMin<qint64>(99, done * 100 / total)) : 0);
    };
    // Every short transaction makes sure the group is still the one looked up: another
    // workstation may have deleted or renamed it meanwhile.
    const auto sameGroup = [&] { return groups.findKey({name}) && groups["ACTGRPORD"].asFloat() == number; };
    // Between transactions the files are left free for long enough that a save waiting at
    // another workstation (which retries about every tenth of a second) gets its turn.
    const auto letOthersIn = [] { QThread::msleep(kDeletePauseMs); };
    report(0);

    // The accounts a batch at a time, each with all its rows, so that the write locks are
    // held for a moment only and a crash part-way leaves every account whole or gone. The
    // batch grows or shrinks to take between half a second and a second and a half: a
    // commit over all these files costs a good part of that, whatever the batch.
    int batch = kFirstDeleteBatch;
    for (;;) {
        QElapsedTimer clock;
        clock.start();
        Transaction tx(all);
        if (!tx.isActive())
            return failed(tx.error());
        if (!sameGroup())
            return failed(QStringLiteral("There is no Account Group of that name."));
        std::vector<Table::Row> rows;
        if (!accounts.setRange({number}, {number}) || !accounts.readRows(nullptr, true, 0, batch, &rows))
            return failed(accounts.lastError());
        if (rows.empty())
            break;
        const QString first = rows.front().values[actNumber].toString();
        const QString last = rows.back().values[actNumber].toString();
        QSet<QString> claims;
        for (const Table::Row& r : rows) {
            const QString claim = r.values[claimNumber].toString();
            if (!claim.trimmed().isEmpty())
                claims.insert(claim);
        }
        qint64 rowsGone = 0;
        for (size_t i = 0; i < details.size(); ++i) {
            Table& t = *details[i];
            QList<std::pair<QString, QString>> ranges{{first, last}};
            if (kDetails[i].byClaim) {
                ranges.clear();
                for (const QString& claim : std::as_const(claims))
                    ranges.append({claim, claim});
            }
            for (const auto& [from, to] : std::as_const(ranges)) {
                if (!t.setRange({number, from}, {number, to}))
                    return failed(t.lastError());
                const qint64 n = t.deleteAll();
                if (n < 0)
                    return failed(t.lastError());
                rowsGone += n;
            }
        }
        if (!accounts.setRange({number, first}, {number, last}))
            return failed(accounts.lastError());
        const qint64 gone = accounts.deleteAll();
        if (gone <= 0)
            return failed(accounts.lastError());
        if (!tx.commit())
            return failed(tx.error());
        changed = true;
        accountsDeleted += gone;
        advance(rowsGone + gone);
        const qint64 ms = clock.elapsed();
        batch = ms < 500 ? qMin(batch * 2, kMaxDeleteBatch) : ms > 1500 ? qMax(batch / 2, 1) : batch;
        letOthersIn();
    }

    // What is left of the group in the detail files belongs to no account.
    for (const auto& t : details) {
        for (;;) {
            Transaction tx({t.get()});
            if (!tx.isActive())
                return failed(tx.error());
            if (!t->setRange({number}, {number}))
                return failed(t->lastError());
            const qint64 n = t->deleteAll(kDeleteBatch);
            if (n < 0)
                return failed(t->lastError());
            if (n == 0)
                break;
            if (!tx.commit())
                return failed(tx.error());
            changed = true;
            advance(n);
            letOthersIn();
        }
    }

    // The group row last, with whatever was added to the group meanwhile.
    {
        Transaction tx(all);
        if (!tx.isActive())
            return failed(tx.error());
        if (!sameGroup())
            return failed(QStringLiteral("There is no Account Group of that name."));
        for (Table* t : all) {
            if (t == &groups)
                continue;
            if (!t->setRange({number}, {number}) || t->deleteAll() < 0)
                return failed(t->lastError());
        }
        if (!groups.deleteRecord())
            return failed(groups.lastError());
        if (!tx.commit())
            return failed(tx.error());
    }
    report(100);

    if (CurrentGroupNo == number) {
        CurrentGroupName.clear();
        CurrentGroupNo = 0;
    }
    Q_EMIT accountGroupNotices().groupDeleted(name);
    Q_EMIT accountGroupNotices().groupsChanged();
    return DeleteGroupResult::Deleted;
}

AccountGroupNotices& accountGroupNotices()
{
    static AccountGroupNotices notices;
    return notices;
}

} // namespace qvr
