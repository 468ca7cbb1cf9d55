#include "accounts/account_editing.h"

#include "admin/reference_rules.h"
#include "admin/session_user.h"
#include "core/helpers/date_helpers.h"
#include "core/process_state.h"
#include "core/services/desktop_service.h"
#include "core/services/message_service.h"
#include "core/storage/transaction.h"

#include <QUrl>

namespace qvr {

namespace {

// Moves a cursor about for a look-up and puts its index and row back afterwards, so that
// the window or grid that owns it does not notice.
class CursorKeeper {
public:
    explicit CursorKeeper(Table& table) : m_table(table), m_index(table.indexName()), m_row(table.rowId()) {}
    ~CursorKeeper()
    {
        m_table.setIndexName(m_index);
        if (m_row != 0)
            m_table.locateRowId(m_row);
    }
    CursorKeeper(const CursorKeeper&) = delete;
    CursorKeeper& operator=(const CursorKeeper&) = delete;

private:
    Table& m_table;
    QString m_index;
    qint64 m_row;
};

QString cutToField(Table& table, const char* field, const QString& text)
{
    const int i = table.fieldIndex(field);
    const int width = i >= 0 ? table.fieldDef(i).width : 0;
    return width > 0 ? text.left(width) : text;
}

// The patient and insurance data that "Copy Information from current patient" carries over.
const char* const kCopiedFields[] = {
    "PATNAME",    "PATSSN",     "PATADDRESS",     "PATPHONE",       "ATTENDPHY",      "POLICY1",
    "POLICY1CAR", "POLICY2",    "POLICY2CAR",     "POLICY3",        "POLICY3CAR",     "POLICY1DAT",
    "POLICY2DAT", "POLICY3DAT", "POLICY1EFF",     "POLICY2EFF",     "POLICY3EFF",     "POLICY1EMP",
    "POLICY2EMP", "POLICY3EMP", "POLICY1INSURED", "POLICY2INSURED", "POLICY3INSURED",
};

QString policyField(int policy, const char* suffix)
{
    return QStringLiteral("POLICY%1%2").arg(policy).arg(QLatin1String(suffix));
}

// Opens `row` on the file of `table`, without its range and filter, and puts it on the row
// `rowId`. False when the row is not there or the file could not be read.
bool openRowById(Table& row, const Table& table, qint64 rowId)
{
    row.setTableName(table.tableName());
    return rowId != 0 && row.open() && row.locateRowId(rowId);
}

AssignmentNoteSender& assignmentSender()
{
    static AssignmentNoteSender sender;
    return sender;
}

} // namespace

// ---------------------------------------------------------------------------------------

QString DuplicateNameQuestion(const QString& name)
{
    return QStringLiteral("An account named ") + name +
           QStringLiteral(" already exists.  Do you want to create another account with this name?");
}

NewAccountCheck CheckNewAccount(Table& accounts, double group, const QString& number, const QString& name)
{
    const QString key = cutToField(accounts, "ACTNUMBER", number);
    const QString patient = cutToField(accounts, "PATNAME", name);
    CursorKeeper keep(accounts);
    accounts.setIndexName(QStringLiteral("ORDACTNUMBER"));
    if (accounts.findKey({group, key}))
        return NewAccountCheck::NumberExists;
    // The name index ignores letter case; only the very same name counts.
    accounts.setIndexName(QStringLiteral("ORDPATNAME"));
    if (!accounts.findKey({group, patient}))
        return NewAccountCheck::Ok;
    for (bool more = true; more && !accounts.eof(); more = accounts.next()) {
        const QString found = accounts["PATNAME"].asString();
        if (accounts["ACTGRPORD"].asFloat() != group || found.compare(patient, Qt::CaseInsensitive) != 0)
            break;
        if (found == patient)
            return NewAccountCheck::NameExists;
    }
    return NewAccountCheck::Ok;
}

void SetNewAccountDefaults(Table& accounts, const QDate& today)
{
    accounts["FUDATE"].setValue(today.addDays(2));
    accounts["USER"].setValue(QStringLiteral("000"));
    accounts["STATTYPE"].setValue(1);
    accounts["PRIORITY"].setValue(1);
    accounts["DENIALTYPE"].setValue(1);
    accounts["PLACEDATE"].setValue(today);
    accounts["ACTIVE"].setValue(true);
}

bool AppendUserFieldRecord(Table& fields, double group, const QString& number)
{
    if (!fields.append())
        return false;
    fields["ACTGRPORD"].setValue(group);
    fields["ACTNUMBER"].setValue(number);
    for (int i = 1; i <= 5; ++i)
        fields[QStringLiteral("BOOL%1").arg(i)].setValue(false);
    return fields.post();
}

bool AppendNewAccount(Table& accounts, Table& fields, double group, const QString& number, const QString& name,
                      Table* copyFrom, QString* errorText)
{
    const auto fail = [&](const QString& text) {
        accounts.cancel();
        fields.cancel();
        if (errorText)
            *errorText = text;
        return false;
    };
    // Read the current patient before anything moves: the copy source may share a file
    // (or even the cursor) with the target.
    QList<std::pair<QString, QVariant>> copied;
    if (copyFrom && copyFrom->isOpen() && !copyFrom->isEmpty()) {
        for (const char* f : kCopiedFields)
            copied.append({QString::fromLatin1(f), copyFrom->fieldByName(f).value()});
    }
    Transaction tx{&accounts, &fields};
    if (!tx.isActive())
        return fail(tx.error());
    const QDate today = Today();
    if (!accounts.append())
        return fail(accounts.lastError());
    accounts["ACTGRPORD"].setValue(group);
    accounts["ACTNUMBER"].setValue(number);
    accounts["PATNAME"].setValue(name);
    SetNewAccountDefaults(accounts, today);
    for (const auto& [field, value] : copied)
        accounts[field].setValue(value);
    if (!AppendUserFieldRecord(fields, group, number))
        return fail(fields.lastError());
    if (!accounts.post())
        return fail(accounts.lastError());
    const qint64 row = accounts.rowId();
    if (!tx.commit())
        return fail(tx.error());
    accounts.locateRowId(row);
    return true;
}

// ---------------------------------------------------------------------------------------

void PolicySet::load(Table& accounts)
{
    for (int p = 1; p <= 3; ++p) {
        PolicyValues& v = m_values[index(p)];
        v.number = accounts[policyField(p, "")].asString();
        v.payer = accounts[policyField(p, "CAR")].asString();
        v.employer = accounts[policyField(p, "EMP")].asString();
        v.insured = accounts[policyField(p, "INSURED")].asString();
        v.effective = accounts[policyField(p, "EFF")].asDate();
        v.filing = accounts[policyField(p, "DAT")].asDate();
    }
    m_shown = 1;
}

const PolicyValues& PolicySet::switchTo(int policy, const PolicyValues& onScreen)
{
    keep(onScreen);
    m_shown = index(policy) + 1;
    return m_values[index(m_shown)];
}

void PolicySet::writeTo(Table& accounts) const
{
    for (int p = 1; p <= 3; ++p) {
        const PolicyValues& v = m_values[index(p)];
        accounts[policyField(p, "")].setValue(v.number);
        accounts[policyField(p, "CAR")].setValue(v.payer);
        accounts[policyField(p, "EMP")].setValue(v.employer);
        accounts[policyField(p, "INSURED")].setValue(v.insured);
        accounts[policyField(p, "EFF")].setValue(v.effective);
        accounts[policyField(p, "DAT")].setValue(v.filing);
    }
}

// ---------------------------------------------------------------------------------------

QString PayerDetails(Table& payers, const QString& payerId)
{
    if (payerId.isEmpty() || !payers.isOpen())
        return {};
    CursorKeeper keep(payers);
    payers.setIndexName(QStringLiteral("CARRIER"));
    if (!payers.findKey({payerId}))
        return {};
    return QStringList{
        QStringLiteral("Add: ") + payers["ADDRESS"].asString(), QStringLiteral("Phone: ") + payers["PHONE"].asString(),
        QStringLiteral("Fax: ") + payers["FAX"].asString(), QStringLiteral("Contact: ") + payers["MISC5"].asString()}
        .join(u'\n');
}

QString PayerIdForTyped(Table& payers, const QString& typed)
{
    const QString wanted = typed.trimmed();
    if (wanted.isEmpty() || !payers.isOpen())
        return {};
    CursorKeeper keep(payers);
    payers.setIndexName(QStringLiteral("CARRIER"));
    if (payers.findKey({wanted}))
        return payers["CARRIER"].asString();
    payers.setIndexName(QStringLiteral("NAME"));
    if (!payers.findKey({wanted}))
        return {};
    return payers["CARRIER"].asString();
}

// ---------------------------------------------------------------------------------------

QList<CustomFieldDef> CustomFieldDefs(Table* config)
{
    const struct {
        const char* prefix;
        int count;
        CustomFieldKind kind;
    } groups[] = {
        {"SHORT", 5, CustomFieldKind::Short}, {"STRING", 5, CustomFieldKind::String},
        {"BOOL", 5, CustomFieldKind::Bool},   {"LONG", 3, CustomFieldKind::Long},
        {"NUM", 5, CustomFieldKind::Number},
    };
    const bool labelled = config && config->isOpen() && !config->isEmpty();
    QList<CustomFieldDef> out;
    for (const auto& g : groups) {
        for (int i = 1; i <= g.count; ++i) {
            const QString field = QLatin1String(g.prefix) + QString::number(i);
            out.append({field, labelled ? (*config)[field].asString() : QString(), g.kind});
        }
    }
    return out;
}

bool StageCustomFields(Table& fields, double group, const QString& number, const QHash<QString, QVariant>& values)
{
    if (!fields.isOpen())
        return false;
    if (fields.isEmpty()) {
        // An imported account may have no row; make one only when there is something to keep.
        bool anyValue = false;
        for (auto it = values.cbegin(); it != values.cend() && !anyValue; ++it) {
            const QVariant& v = it.value();
            anyValue = v.typeId() == QMetaType::Bool     ? v.toBool()
                       : v.typeId() == QMetaType::Double ? v.toDouble() != 0.0
                                                         : !v.toString().isEmpty();
        }
        if (!anyValue || !fields.append())
            return false;
        fields["ACTGRPORD"].setValue(group);
        fields["ACTNUMBER"].setValue(number);
        for (int i = 1; i <= 5; ++i)
            fields[QStringLiteral("BOOL%1").arg(i)].setValue(false);
    } else if (!fields.edit()) {
        return false;
    }
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        fields[it.key()].setValue(it.value());
    if (fields.state() == Table::State::Insert || fields.isModified())
        return true;
    fields.cancel();
    return false;
}

// ---------------------------------------------------------------------------------------

void SetAssignmentNoteSender(AssignmentNoteSender sender)
{
    assignmentSender() = std::move(sender);
}

QString AssignmentNoteText(const QString& accountNo)
{
    return QStringLiteral("The Following Account has been assigned to you by ") + SessionUser.UserNo +
           QStringLiteral(":\n\rPatient Number: ") + accountNo + QStringLiteral("\nAccount Group: ") +
           CurrentGroupName + u'\n';
}

bool NotifyAssignment(const QString& previousUser, const QString& newUser, const QString& accountNo)
{
    if (newUser.isEmpty() || newUser == previousUser || !assignmentSender())
        return false;
    return assignmentSender()(newUser, QString::fromLatin1(kAssignmentNoteDescription), AssignmentNoteText(accountNo),
                              accountNo);
}

void RecordAccountSaved(const Table& accounts, qint64 rowId, bool accountChanged, const AccountSnapshot& before,
                        const QString& userAtOpen, const AccountSnapshotFn& snapshot)
{
    Table saved(accounts.connection());
    if (!openRowById(saved, accounts, rowId))
        return;
    if (accountChanged) {
        WriteAuditTrail(AuditEvent::RecordChanged, saved["ACTNUMBER"].asString(), QString(), before,
                        snapshot ? snapshot(saved) : AccountRowSnapshot(saved));
    }
    NotifyAssignment(userAtOpen, saved["USER"].asString(), saved["ACTNUMBER"].asString());
}

// ---------------------------------------------------------------------------------------

bool BeginNote(Table& notes, double group, const QString& accountNo)
{
    if (!notes.append())
        return false;
    notes["ACTGRPORD"].setValue(group);
    notes["ACTNUMBER"].setValue(accountNo);
    notes["DATE"].setValue(Today());
    return true;
}

QString DeleteNoteQuestion(const QString& description)
{
    return QStringLiteral("Delete Note titled, ") + description + u'?';
}

NoteSave SaveNoteWithFollowUp(Table& notes, const Table& accounts, qint64 accountRow, const QDate& seenFollowUp,
                              const QDate& followUp)
{
    NoteSave out;
    const auto failed = [&out](const QString& text) {
        out.result = NoteSaveResult::Failed;
        out.error = text;
        return out;
    };
    if (followUp == seenFollowUp) {
        if (!notes.post())
            return failed(notes.lastError());
        out.result = NoteSaveResult::Saved;
        return out;
    }
    Table account(accounts.connection());
    account.setTableName(accounts.tableName());
    if (!account.open())
        return failed(account.lastError());
    // Kept to start the note again should the commit fail after the note's post.
    QVariantList note;
    for (int i = 0; i < notes.fieldCount(); ++i)
        note.append(notes.value(i));
    Transaction tx{&notes, &account};
    if (!tx.isActive())
        return failed(tx.error());
    if (!account.locateRowId(accountRow)) {
        if (!account.lastError().isEmpty())
            return failed(account.lastError());
        out.result = NoteSaveResult::AccountGone;
        return out;
    }
    const QDate found = account["FUDATE"].asDate();
    if (found != seenFollowUp && found != followUp) {
        out.result = NoteSaveResult::FollowUpChanged;
        out.foundFollowUp = found;
        return out;
    }
    Table* failedTable = nullptr;
    if (found != followUp && !(account.edit() && account["FUDATE"].setValue(followUp) && account.post()))
        failedTable = &account;
    else if (!notes.post())
        failedTable = &notes;
    if (!failedTable && tx.commit()) {
        out.result = NoteSaveResult::Saved;
        return out;
    }
    out = failed(failedTable ? failedTable->lastError() : tx.error());
    tx.rollback();
    if (notes.state() == Table::State::Browse && notes.append()) {
        for (int i = 0; i < note.size(); ++i)
            notes.setValue(i, note[i]);
    }
    return out;
}

QString FollowUpChangedMessage(const QDate& theirs, const QDate& yours)
{
    const auto text = [](const QDate& d) { return d.isValid() ? DisplayDate(d) : QStringLiteral("no date"); };
    return QStringLiteral("The follow-up date of this account was changed to ") + text(theirs) +
           QStringLiteral(" at another workstation while the note was open.  Nothing has been saved yet: press OK "
                          "again to save the note and set the follow-up date to ") +
           text(yours) + QStringLiteral(", or change the date first.");
}

bool BeginAttachment(Table& links, double group, const QString& accountNo)
{
    if (!links.append())
        return false;
    links["ACTGRPORD"].setValue(group);
    links["ACTNUMBER"].setValue(accountNo);
    links["DATEADD"].setValue(Today());
    links["ADDEDBY"].setValue(SessionUser.UserNo);
    return true;
}

QString DeleteLinkQuestion(const QString& description)
{
    return QStringLiteral("Delete Link titled, ") + description + u'?';
}

bool OpenAttachment(const QString& link)
{
    const QString path = link.trimmed();
    if (path.isEmpty())
        return false;
    // Web addresses go to the browser as they are; everything else is a document path
    // (written with either separator), never a command.
    const QUrl asUrl(path, QUrl::StrictMode);
    const QString scheme = asUrl.scheme().toLower();
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    QString local = path;
    local.replace(u'\\', u'/');
    if (desktopService().openUrl(web ? asUrl : QUrl::fromLocalFile(local)))
        return true;
    error(QStringLiteral("The document ") + path + QStringLiteral(" could not be opened."));
    return false;
}

bool BelongsToAccount(Table& detail, const QString& accountNo)
{
    return detail.isOpen() && !detail.isEmpty() && detail["ACTNUMBER"].asString() == accountNo;
}

} // namespace qvr
