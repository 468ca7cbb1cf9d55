#include "accounts/account_groups.h"

#include "core/helpers/date_helpers.h"
#include "core/process_state.h"
#include "core/storage/table_files.h"
#include "core/storage/transaction.h"

#include <array>
#include <memory>

namespace qvr {

namespace {

// Rows per DELETE while a group goes: large enough to be quick, small enough that the
// status window moves on a group of a few hundred thousand accounts.
constexpr qint64 kDeleteBatch = 5000;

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
    const auto failed = [&](const QString& reason) {
        if (message)
            *message = describe(QStringLiteral("The Account Group ") + name.trimmed() +
                                    QStringLiteral(" was not deleted, and nothing of it was changed."),
                                reason);
        return DeleteGroupResult::Failed;
    };

    Table groups(&connection);
    groups.setIndexName(QStringLiteral("ACTGRPNAME"));
    if (!OpenAccountGroups(groups))
        return failed(QString());
    if (!groups.findKey({name}))
        return failed(QStringLiteral("There is no Account Group of that name."));
    const double number = groups["ACTGRPORD"].asFloat();

    // Details first and the accounts last, the order in which the rows hang together.
    static const struct {
        GroupTable which;
        const char* index;
    } kScoped[] = {
        {GroupTable::Fields, "ORDACTNUMBER"},     {GroupTable::Letters, "ORDACTNUMBER"},
        {GroupTable::Links, "ORDACTNUMBER"},      {GroupTable::Notes, "ORDACTNUMBER"},
        {GroupTable::Services, "ORDCLAIMNUMBER"}, {GroupTable::AdjSvc, "ORDCLAIMNUMBER"},
        {GroupTable::AdjClaim, "ORDCLAIMNUMBER"}, {GroupTable::Accounts, "ORDACTNUMBER"},
    };
    std::vector<std::unique_ptr<Table>> scoped;
    std::vector<Table*> all{&groups};
    for (const auto& s : kScoped) {
        auto t = std::make_unique<Table>(&connection);
        t->setIndexName(QString::fromLatin1(s.index));
        if (!OpenGroupTable(*t, s.which, number))
            return failed(QString());
        all.push_back(t.get());
        scoped.push_back(std::move(t));
    }

    Transaction tx(all);
    if (!tx.isActive())
        return failed(tx.error());
    // Another workstation may have deleted or renamed it since it was looked up.
    if (!groups.findKey({name}) || groups["ACTGRPORD"].asFloat() != number)
        return failed(QStringLiteral("There is no Account Group of that name."));
    qint64 total = 0;
    for (const auto& t : scoped)
        total += t->recordCount();
    qint64 done = 0;
    if (progress)
        progress(0);
    for (const auto& t : scoped) {
        for (;;) {
            const qint64 n = t->deleteAll(kDeleteBatch);
            if (n < 0)
                return failed(t->lastError());
            if (n == 0)
                break;
            done += n;
            if (progress && total > 0)
                progress(int(qMin<qint64>(100, done * 100 / total)));
        }
    }
    if (!groups.deleteRecord())
        return failed(groups.lastError());
    if (!tx.commit())
        return failed(tx.error());
    if (progress)
        progress(100);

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
