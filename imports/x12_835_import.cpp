/*
 * Saves the ticked claims of a parsed 835 file into the tables of one account group and records
 * the import in a log. A run loads the codes, opens the tables, commits payers and the log record,
 * then saves claims in groups that share one transaction. Inside a group each claim is a unit of
 * its own, so a failing claim is undone without losing those before it. The log memo grows in
 * memory beside the claims and is written just before a commit, and counts reach the result only
 * once that commit succeeds. Small helpers for callers prepare the ticks, look for an earlier
 * import and format texts.
 */
#include "imports/x12_835_import.h"

#include "core/helpers/date_helpers.h"
#include "core/storage/table_files.h"
#include "core/storage/transaction.h"
#include "imports/import_values.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>

#include <array>
#include <memory>

namespace qvr {

namespace {

// A group is committed at 200 claims or after 500 ms, whichever comes first, which bounds how much
// work a failed commit can lose.
constexpr int kGroupClaims = 200;
constexpr int kGroupMs = 500;
constexpr int kProgressMs = 40;

const QString kCrLf = QStringLiteral("\r\n");
// The column order must match the line that importClaim appends to the log for a claim.
const QString kLogHeader =
    QStringLiteral("[TRAN TYPE],[CLAIM #],[PATIENT NAME],[TOT CHARGES],[PATIENT RESP],[OTHER ADJ],[TOT PAID]");
const QString kProviderHeader =
    QStringLiteral("[PROVIDER ADJ],[PROVIDER],[FISCAL PERIOD],[REASON],[REFERENCE],[AMOUNT]");

// Positions of the amounts among CAS01 ... CAS19 (0-based): every third from CAS03.
bool isCasAmount(size_t i)
{
    // Index 2 is CAS03, 5 is CAS06, and so on up to 17 for CAS18. The i >= 2 test comes first
    // because size_t would wrap: for i = 1 the wrapped difference is divisible by 3, and CAS02, a
    // reason code, would pass as an amount.
    return i >= 2 && (i - 2) % 3 == 0;
}

// The result of ImportNumber is not looked at, so text it does not accept raises no error here.
Money amount(const QString& text)
{
    Money m;
    ImportNumber(text, &m);
    return m;
}

// Doubles inner quotes, so a"b becomes "a""b" and a comma in a patient name does not start a new
// column in the log.
QString quoted(const QString& value)
{
    QString v = value;
    v.replace(u'"', QStringLiteral("\"\""));
    return u'"' + v + u'"';
}

// Serves a single run, as the carriers, log text and counts build up in its members. The
// connection, file and ticks are held by reference and must outlive the object; the hooks are
// copied.
class Remit835Importer {
public:
    Remit835Importer(Connection& connection, const Remit835File& file, const std::vector<bool>& ticked, double group,
                     const QString& userNo, const Remit835ImportHooks& hooks)
        : m_connection(connection), m_file(file), m_ticked(ticked), m_group(group), m_user(userNo), m_hooks(hooks)
    {
    }

    Remit835ImportResult run(const QString& fileName);

private:
    bool openTables();
    bool loadCodes();
    void resolveFields();
    bool ensureTransaction();
    // Commits the open group; with goOn the next group begins on the same handles.
    bool commitGroup(bool goOn = false);
    bool savePayers();
    bool addLogRecord(const QString& fileName);
    bool writeLog();
    // Saves one claim; false with `reason` when it failed (its unit is then undone).
    bool importClaim(const Remit835Claim& claim, QString* reason);
    bool replaceDetails(const QString& claimNumber, QString* reason);
    bool addDetails(const Remit835Detail& detail, const QString& claimNumber, QString* reason);
    int denialType(const Remit835Detail& detail) const;
    void setText(const char* field, const QString& value, bool keepStoredWhenEmpty);

    Connection& m_connection;
    const Remit835File& m_file;
    const std::vector<bool>& m_ticked;
    double m_group;
    QString m_user;
    Remit835ImportHooks m_hooks;
    Remit835ImportResult m_result;
    QDate m_today;

    Table m_accounts{&m_connection};
    Table m_fields{&m_connection};
    Table m_adjClaim{&m_connection};
    Table m_adjSvc{&m_connection};
    Table m_services{&m_connection};
    Table m_log{&m_connection};
    Table m_payers{&m_connection};
    // Declared after the tables so that it is destroyed before them, since it was given pointers
    // to them. Null means that no group is open.
    std::unique_ptr<Transaction> m_tx;
    QElapsedTimer m_groupClock;
    int m_groupClaims = 0;
    // Claims saved in the open group but not yet committed; commitGroup adds them to the result or
    // drops them.
    qint64 m_pendingImported = 0;
    qint64 m_pendingModified = 0;

    Remit835Codes m_codes;
    QHash<QString, int> m_denialTypes; // reason code -> denial type 1..99
    std::vector<QString> m_carriers;   // per transaction: its payer's CARRIER
    // Row of this import's log record, kept so that writeLog can find it again at each commit.
    qint64 m_logRow = 0;
    QString m_logText;            // the log memo as far as claims were saved
    qsizetype m_logCommitted = 0; // its length at the last commit
    bool m_logHeaderWritten = false;
    bool m_logDirty = false;

    // Field positions, resolved once.
    std::array<int, 19> m_adjClaimCas{};
    std::array<int, 19> m_adjSvcCas{};
    int m_adjClaimGroup = -1, m_adjClaimNumber = -1;
    int m_adjSvcGroup = -1, m_adjSvcNumber = -1, m_adjSvcService = -1;
    // Filled by position in resolveFields. All members are column positions, so a change of order
    // here that is not repeated there still compiles and sends values to the wrong columns.
    struct ServiceFields {
        int group, number, qualifier, proc, desc, charge, paid, nubc, units, orgQualifier, orgProc, orgDesc, orgUnits,
            start, end, date, memo, service;
        std::array<int, 4> mod, orgMod;
    } m_svc{};
};

// The index names decide what the later lookups must pass: group and claim number for accounts and
// detail tables, group and account number for the fields table, the carrier alone for payers. The
// log needs none, as its record is found by row. Opening stops at the first table that fails.
bool Remit835Importer::openTables()
{
    m_accounts.setIndexName(QStringLiteral("ORDCLAIMNUMBER"));
    m_fields.setIndexName(QStringLiteral("ORDACTNUMBER"));
    m_adjClaim.setIndexName(QStringLiteral("ORDCLAIMNUMBER"));
    m_adjSvc.setIndexName(QStringLiteral("ORDCLAIMNUMBER"));
    m_services.setIndexName(QStringLiteral("ORDCLAIMNUMBER"));
    m_payers.setIndexName(QStringLiteral("CARRIER"));
    return OpenGroupTable(m_accounts, GroupTable::Accounts, m_group) &&
           OpenGroupTable(m_fields, GroupTable::Fields, m_group) &&
           OpenGroupTable(m_adjClaim, GroupTable::AdjClaim, m_group) &&
           OpenGroupTable(m_adjSvc, GroupTable::AdjSvc, m_group) &&
           OpenGroupTable(m_services, GroupTable::Services, m_group) && OpenTransImport(m_log) &&
           OpenCarriers(m_payers);
}

// The code tables are small: read once into memory, closed before the writing starts.
bool Remit835Importer::loadCodes()
{
    Table status(&m_connection), reasons(&m_connection), remarks(&m_connection);
    if (!OpenAnsiCLP02(status) || !OpenAnsiCAS02(reasons) || !OpenAnsiLQ02(remarks))
        return false;
    for (bool ok = status.first(); ok; ok = status.next())
        m_codes.claimStatus.insert(status["CODE"].asString().trimmed(), status["DESC"].asString());
    for (bool ok = remarks.first(); ok; ok = remarks.next())
        m_codes.remarks.insert(remarks["CODE"].asString().trimmed(), remarks["REMARK"].asString());
    for (bool ok = reasons.first(); ok; ok = reasons.next()) {
        const qint64 type = reasons["DenialType"].asInteger();
        // Types outside 1 to 99 are left out, so their reason codes count as not linked in
        // denialType. If a code occurs twice, the later row wins.
        if (type >= 1 && type <= 99)
            m_denialTypes.insert(reasons["Code"].asString().trimmed(), int(type));
    }
    return true;
}

void Remit835Importer::resolveFields()
{
    // Builds CAS01 to CAS19 with two digits; index i holds the column for element i + 1, the same
    // offset the parsed adjustment rows use.
    for (size_t i = 0; i < 19; ++i) {
        const QString name = QStringLiteral("CAS%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        m_adjClaimCas[i] = m_adjClaim.fieldIndex(name);
        m_adjSvcCas[i] = m_adjSvc.fieldIndex(name);
    }
    m_adjClaimGroup = m_adjClaim.fieldIndex("ACTGRPORD");
    m_adjClaimNumber = m_adjClaim.fieldIndex("CLAIMNUMBER");
    m_adjSvcGroup = m_adjSvc.fieldIndex("ACTGRPORD");
    m_adjSvcNumber = m_adjSvc.fieldIndex("CLAIMNUMBER");
    m_adjSvcService = m_adjSvc.fieldIndex("SVCNUMBER");
    const auto f = [&](const char* name) { return m_services.fieldIndex(name); };
    // The order of these names must follow the members of ServiceFields exactly.
    m_svc = {f("ACTGRPORD"),
             f("CLAIMNUMBER"),
             f("SVCIDQUALIFIER"),
             f("PROCCODE"),
             f("PROCCODEDESC"),
             f("LINECHGAMT"),
             f("LINEPAYAMT"),
             f("NUBCCODE"),
             f("UNITOFSVCPAID"),
             f("ORGSVCIDQUALIFIER"),
             f("ORGPROCCODE"),
             f("ORGPROCCODEDESC"),
             f("ORGUNITOFSVC"),
             f("DATESVCSTART"),
             f("DATESVCEND"),
             f("DATESVC"),
             f("MEMO"),
             f("SVCNUMBER"),
             {f("MOD1"), f("MOD2"), f("MOD3"), f("MOD4")},
             {f("ORGMOD1"), f("ORGMOD2"), f("ORGMOD3"), f("ORGMOD4")}};
}

// Begins a group if none is open and otherwise does nothing, so run can call it before each claim.
// On failure it stores the error and clears m_tx, so that a non-null m_tx stands for a usable
// transaction. The clock and claim count restart with the group.
bool Remit835Importer::ensureTransaction()
{
    if (m_tx)
        return true;
    m_tx = std::make_unique<Transaction>(
        std::initializer_list<Table*>{&m_accounts, &m_fields, &m_adjClaim, &m_adjSvc, &m_services, &m_log, &m_payers});
    if (!m_tx->isActive()) {
        m_result.error = m_tx->error();
        m_tx.reset();
        return false;
    }
    // Seven files with the account file's many indexes: a larger cache spares rereading
    // the same pages in every group.
    m_tx->widenCache(64);
    m_groupClaims = 0;
    m_groupClock.start();
    return true;
}

// The log memo goes into the same commit as the claims it lists.
bool Remit835Importer::writeLog()
{
    // Nothing to do when no claim was added since the last write, as in the first commit, where
    // addLogRecord has already stored the memo.
    if (!m_logDirty)
        return true;
    if (!m_log.locateRowId(m_logRow) || !m_log.edit())
        return false;
    // The memo is replaced as a whole, so m_logText must hold the full text from the start of the
    // import and not just the latest lines.
    m_log["DETAILMEMO"].setValue(m_logText);
    if (!m_log.post())
        return false;
    m_logDirty = false;
    return true;
}

// Writes the log memo, then commits, so a failure of either loses the group as a whole. On success
// the pending counts move to the result; on failure they are dropped and the error is set. With no
// open group it succeeds at once.
bool Remit835Importer::commitGroup(bool goOn)
{
    if (!m_tx)
        return true;
    bool ok = writeLog();
    if (!ok)
        m_tx->rollback();
    else
        ok = goOn ? m_tx->commitAndContinue() : m_tx->commit();
    if (!ok) {
        // m_groupClaims must still hold the lost group's count here; it is reset further down.
        m_result.error = QStringLiteral("The last %1 claims read could not be saved: %2")
                             .arg(m_groupClaims)
                             .arg(m_tx->error().isEmpty() ? m_log.lastError() : m_tx->error());
        // The lines of the lost claims go too, so that the text again matches what the log record
        // holds.
        m_logText.truncate(m_logCommitted);
    } else {
        m_result.imported += m_pendingImported;
        m_result.modified += m_pendingModified;
        m_logCommitted = m_logText.size();
    }
    m_pendingImported = m_pendingModified = 0;
    // Still active after commitAndContinue: the same transaction carries the next group, and only
    // its limits start afresh.
    if (m_tx->isActive()) {
        m_groupClaims = 0;
        m_groupClock.start();
    } else {
        m_tx.reset(); // the next claim begins again, or reports why it cannot
    }
    return ok;
}

// Each check's payer, found by its ID; new ones join payer group 1.
bool Remit835Importer::savePayers()
{
    QHash<QString, QString> saved; // ID -> CARRIER written
    for (const Remit835Transaction& t : m_file.transactions) {
        const Remit835Payer& p = t.payer;
        // A payer without an ID is keyed by its name.
        const QString id = (p.ID.trimmed().isEmpty() ? p.NAME : p.ID).trimmed();
        // Pushed before the checks below, so that blank and repeated payers also take a slot.
        // importClaim indexes this list by transaction number, and a skipped entry would shift the
        // carriers of later claims.
        m_carriers.push_back(id);
        // Of several checks from one payer, the first supplies the stored details.
        if (id.isEmpty() || saved.contains(id))
            continue;
        saved.insert(id, id);
        // A known payer gets its name, address and contact data overwritten but keeps its group;
        // only a new one is given CARRIER and GROUPID.
        if (m_payers.findKey({id})) {
            if (!m_payers.edit())
                return false;
        } else {
            if (!m_payers.append())
                return false;
            m_payers["CARRIER"].setValue(id);
            m_payers["GROUPID"].setValue(1);
            ++m_result.payersAdded;
        }
        // One line for ADD1, one for ADD2 if present, and a last one such as "FALLOW CREEK TX
        // 75001".
        QString address = p.ADD1 + u'\n';
        if (!p.ADD2.isEmpty())
            address += p.ADD2 + u'\n';
        address += p.CITY + u' ' + p.STATE + u' ' + p.ZIP;
        m_payers["NAME"].setValue(p.NAME);
        m_payers["ADDRESS"].setValue(address);
        m_payers["PHONE"].setValue(p.PHONE);
        m_payers["FAX"].setValue(p.FAX);
        m_payers["MISC5"].setValue(p.MISC5);
        m_payers["MISC1"].setValue(p.EMAIL);
        if (!m_payers.post())
            return false;
    }
    return true;
}

bool Remit835Importer::addLogRecord(const QString& fileName)
{
    if (!m_log.append())
        return false;
    // Stored without its folder, which is also how FindEarlierRemit835Import looks it up.
    m_log["FILENAME"].setValue(QFileInfo(fileName).fileName());
    m_log["DATEIMPORTED"].setValue(m_today);
    const QDate produced = DateFromText8(m_file.productionDate());
    m_log["DATEPRODUCTION"].setValue(produced.isValid() ? QVariant(produced) : QVariant());
    m_log["PAYERNAME"].setValue(m_file.payerNames());
    m_log["USER"].setValue(m_user);
    if (!m_file.providerAdjustments.isEmpty()) {
        // Provider adjustments open the memo; the claim section is added below them later.
        m_logText = kProviderHeader + kCrLf + m_file.providerAdjustments.join(kCrLf);
        m_log["DETAILMEMO"].setValue(m_logText);
    }
    if (!m_log.post())
        return false;
    // Read after post, when the record has been stored; a row of 0 counts as failure because
    // writeLog could not return to it.
    m_logRow = m_log.rowId();
    return m_logRow != 0;
}

// Writes to the account record being edited or appended, so edit or append must come first.
// Callers pass true for an existing claim, where blank input must not erase a stored value; on a
// new record blanks are written.
void Remit835Importer::setText(const char* field, const QString& value, bool keepStoredWhenEmpty)
{
    if (keepStoredWhenEmpty && value.trimmed().isEmpty())
        return;
    m_accounts[field].setValue(value);
}

// Deletes the stored adjustments and services of a claim that arrives again, as addDetails would
// otherwise add a second set. Using the same key for both ends limits the range to this claim in
// this group. Deleting no rows is fine; only a negative result is an error.
bool Remit835Importer::replaceDetails(const QString& claimNumber, QString* reason)
{
    const QVariantList key{m_group, claimNumber};
    for (Table* t : {&m_adjClaim, &m_adjSvc, &m_services}) {
        if (!t->setRange(key, key) || t->deleteAll() < 0) {
            *reason = t->lastError();
            return false;
        }
    }
    return true;
}

// Appends one row per adjustment and per service. Service 0 marks an adjustment of the claim as a
// whole, which goes to m_adjClaim; others go to m_adjSvc with the service number that also ends up
// in the service row, so the two can be matched. The first failing row stops the work, and the
// caller's unit takes back the rows already added.
bool Remit835Importer::addDetails(const Remit835Detail& detail, const QString& claimNumber, QString* reason)
{
    for (const Remit835Adjustment& a : detail.adjustments) {
        Table& t = a.service == 0 ? m_adjClaim : m_adjSvc;
        const auto& cas = a.service == 0 ? m_adjClaimCas : m_adjSvcCas;
        if (!t.append()) {
            *reason = t.lastError();
            return false;
        }
        t.setValue(a.service == 0 ? m_adjClaimGroup : m_adjSvcGroup, m_group);
        t.setValue(a.service == 0 ? m_adjClaimNumber : m_adjSvcNumber, claimNumber);
        for (size_t i = 0; i < a.CAS.size(); ++i) {
            // Elements left out of the segment stay unset instead of being stored as empty text or
            // zero.
            if (a.CAS[i].isEmpty())
                continue;
            if (isCasAmount(i))
                t.setValue(cas[i], QVariant::fromValue(amount(a.CAS[i])));
            else
                t.setValue(cas[i], a.CAS[i]);
        }
        if (a.service != 0)
            t.setValue(m_adjSvcService, QString::number(a.service));
        if (!t.post()) {
            *reason = t.lastError();
            return false;
        }
    }
    // Missing and unreadable dates both become a null value, so a bad date does not make the claim
    // fail.
    const auto date = [](const QString& text) {
        const QDate d = text.isEmpty() ? QDate() : DateFromText8(text);
        return d.isValid() ? QVariant(d) : QVariant();
    };
    Table& t = m_services;
    for (const Remit835Service& s : detail.services) {
        if (!t.append()) {
            *reason = t.lastError();
            return false;
        }
        t.setValue(m_svc.group, m_group);
        t.setValue(m_svc.number, claimNumber);
        t.setValue(m_svc.qualifier, s.SVCIDQUALIFIER);
        t.setValue(m_svc.proc, s.PROCCODE);
        t.setValue(m_svc.desc, s.PROCCODEDESC);
        t.setValue(m_svc.charge, QVariant::fromValue(amount(s.LINECHGAMT)));
        t.setValue(m_svc.paid, QVariant::fromValue(amount(s.LINEPAYAMT)));
        t.setValue(m_svc.nubc, s.NUBCCODE);
        t.setValue(m_svc.units, s.UNITOFSVCPAID);
        t.setValue(m_svc.orgQualifier, s.ORGSVCIDQUALIFIER);
        t.setValue(m_svc.orgProc, s.ORGPROCCODE);
        t.setValue(m_svc.orgDesc, s.ORGPROCCODEDESC);
        t.setValue(m_svc.orgUnits, s.ORGUNITOFSVC);
        for (size_t i = 0; i < 4; ++i) {
            t.setValue(m_svc.mod[i], s.MOD[i]);
            t.setValue(m_svc.orgMod[i], s.ORGMOD[i]);
        }
        t.setValue(m_svc.start, date(s.DATESVCSTART));
        t.setValue(m_svc.end, date(s.DATESVCEND));
        t.setValue(m_svc.date, date(s.DATESVC));
        t.setValue(m_svc.memo, s.MEMO);
        t.setValue(m_svc.service, QString::number(s.number));
        if (!t.post()) {
            *reason = t.lastError();
            return false;
        }
    }
    return true;
}

// The first reason code (claim-level rows first) that the reason code table links to a
// denial type; 0 when none does.
int Remit835Importer::denialType(const Remit835Detail& detail) const
{
    // Two passes over the same list: a linked claim-level reason wins even if a service row with a
    // linked reason stands before it.
    for (const bool claimLevel : {true, false}) {
        for (const Remit835Adjustment& a : detail.adjustments) {
            if ((a.service == 0) != claimLevel)
                continue;
            // CAS[1] is CAS02, the first reason code of the row; further codes in the same row are
            // not looked up.
            const auto it = m_denialTypes.constFind(a.CAS[1].trimmed());
            if (it != m_denialTypes.constEnd())
                return *it;
        }
    }
    return 0;
}

bool Remit835Importer::importClaim(const Remit835Claim& claim, QString* reason)
{
    const Money charges = amount(claim.CLP03);
    const Money patient = amount(claim.CLP05);
    const Money paid = amount(claim.CLP04);
    // The adjustment is derived, not read from the CAS rows: charges of 123.75 less 15.00 from the
    // patient and 65.25 paid leave 43.50.
    const Money other = charges - patient - paid;
    const Remit835Detail detail = DecodeRemit835Claim(claim, m_file.raw, m_codes);

    // The claim number within the group decides between update and insert. A claim number that
    // occurs twice in one file therefore updates the account its first occurrence created.
    const bool modified = m_accounts.findKey({m_group, claim.CLP01});
    if (modified) {
        // The old totals must be read before the new ones are set below, or the memo would compare
        // the new values with themselves.
        const Money oldCharges = m_accounts["TOTALCHGS"].asMoney();
        const Money oldPatient = m_accounts["TOTALPATIENT"].asMoney();
        const Money oldOther = m_accounts["TOTALADJ"].asMoney();
        const Money oldPaid = m_accounts["TOTALPAID"].asMoney();
        if (!replaceDetails(claim.CLP01, reason))
            return false;
        if (!m_accounts.edit()) {
            *reason = m_accounts.lastError();
            return false;
        }
        QString memo = m_accounts["CLAIMMEMO"].asString();
        // Earlier notes are kept, and the new entry follows after an empty line.
        if (!memo.isEmpty())
            memo += kCrLf + kCrLf;
        memo += DisplayDate(m_today) + QStringLiteral(" Claim Modification Received via 835 Import:") + kCrLf;
        const auto compare = [](const char* label, Money before, Money after) {
            return QLatin1String(label) + DollarText(before) + QStringLiteral("  Modified: ") + DollarText(after);
        };
        memo += compare("  Total Charges - Original: ", oldCharges, charges) + kCrLf;
        memo += compare("  Patient Resp. - Original: ", oldPatient, patient) + kCrLf;
        memo += compare("  Other Adjust. - Original: ", oldOther, other) + kCrLf;
        memo += compare("  Total Paid    - Original: ", oldPaid, paid);
        m_accounts["CLAIMMEMO"].setValue(memo);
    } else {
        if (!m_accounts.append()) {
            *reason = m_accounts.lastError();
            return false;
        }
        const QString id = claim.SSN.isEmpty() ? claim.PATIENTNUMBER : claim.SSN;
        m_accounts["ACTGRPORD"].setValue(m_group);
        // Without a patient identification the claim number alone names the account.
        m_accounts["ACTNUMBER"].setValue(id.isEmpty() ? claim.CLP01 : id + u':' + claim.CLP01);
        m_accounts["CLAIMMEMO"].setValue(detail.CLAIMMEMO);
    }
    // A remittance that leaves a name or number out does not blank what an earlier one
    // or a clerk put there.
    const QString id = claim.SSN.isEmpty() ? claim.PATIENTNUMBER : claim.SSN;
    setText("PATSSN", id, modified);
    setText("PATNAME", claim.PATIENTNAME, modified);
    setText("POLICY1INSURED", claim.INSUREDNAME, modified);
    setText("POLICY1", claim.POLICYNUMBER, modified);
    const size_t transaction = size_t(claim.transaction);
    // A transaction number outside the list, including a negative one that turns huge as size_t,
    // gives an empty carrier instead of a bad access.
    m_accounts["POLICY1CAR"].setValue(transaction < m_carriers.size() ? m_carriers[transaction] : QString());
    m_accounts["CLAIMNUMBER"].setValue(claim.CLP01);
    m_accounts["TOTALCHGS"].setValue(QVariant::fromValue(charges));
    m_accounts["TOTALPAID"].setValue(QVariant::fromValue(paid));
    m_accounts["TOTALPATIENT"].setValue(QVariant::fromValue(patient));
    m_accounts["TOTALADJ"].setValue(QVariant::fromValue(other));
    m_accounts["DISCGDIAG"].setValue(claim.CLP11);
    m_accounts["CLP02STATUS"].setValue(claim.CLP02);
    // The follow-up date, status, priority and place date below are set again for a modified claim
    // too, so changes made to them since the last import are replaced.
    m_accounts["FUDATE"].setValue(m_today.addDays(2));
    m_accounts["USER"].setValue(m_user);
    m_accounts["STATTYPE"].setValue(1);
    m_accounts["PRIORITY"].setValue(1);
    // A modified claim keeps the "new denial" type 1: its reasons may have changed since
    // a clerk first sorted it.
    m_accounts["DENIALTYPE"].setValue(modified ? 1 : denialType(detail));
    m_accounts["PLACEDATE"].setValue(m_today);
    m_accounts["ACTIVE"].setValue(true);
    // Read back from the record instead of rebuilt, because a modified claim may carry a number
    // formed from other identification. The lookup below has to use the stored one.
    const QString accountNumber = m_accounts["ACTNUMBER"].asString();
    if (!m_accounts.post()) {
        *reason = m_accounts.lastError();
        return false;
    }
    // An account's existing fields record is left as it is; a missing one is added with its flags
    // off.
    if (!m_fields.findKey({m_group, accountNumber})) {
        if (!m_fields.append()) {
            *reason = m_fields.lastError();
            return false;
        }
        m_fields["ACTGRPORD"].setValue(m_group);
        m_fields["ACTNUMBER"].setValue(accountNumber);
        for (const char* b : {"BOOL1", "BOOL2", "BOOL3", "BOOL4", "BOOL5"})
            m_fields[b].setValue(false);
        if (!m_fields.post()) {
            *reason = m_fields.lastError();
            return false;
        }
    }
    if (!addDetails(detail, claim.CLP01, reason))
        return false;

    // Reached only after all table writes of the claim have succeeded. The header is added once,
    // before the first claim line, with an empty line after any provider section.
    if (!m_logHeaderWritten) {
        m_logText += (m_logText.isEmpty() ? QString() : kCrLf + kCrLf) + kLogHeader;
        m_logHeaderWritten = true;
    }
    m_logText += kCrLf + (modified ? QStringLiteral("Modified Claim,") : QStringLiteral("Imported Claim,")) +
                 quoted(claim.CLP01) + u',' + quoted(claim.PATIENTNAME) + u',' + quoted(DollarText(charges)) + u',' +
                 quoted(DollarText(patient)) + u',' + quoted(DollarText(other)) + u',' + quoted(DollarText(paid));
    m_logDirty = true;
    // Counted as pending only; the result shows the claim after its group is committed.
    ++(modified ? m_pendingModified : m_pendingImported);
    return true;
}

Remit835ImportResult Remit835Importer::run(const QString& fileName)
{
    m_result.claimsRead = qint64(m_file.claims.size());
    m_today = Today();
    // The ticks are matched to the claims by position, so a list of another length cannot be
    // applied.
    if (m_ticked.size() != m_file.claims.size()) {
        m_result.error = QStringLiteral("The claims to import do not match the file read.");
        return m_result;
    }
    if (!loadCodes() || !openTables()) {
        m_result.error = QStringLiteral("The tables to import into could not be opened.");
        return m_result;
    }
    // Needs the open tables, since the positions are looked up in them.
    resolveFields();
    if (!ensureTransaction())
        return m_result;
    // Must come before the claims, as it also fills the carrier list they read.
    if (!savePayers()) {
        m_result.error = QStringLiteral("The payer could not be saved: %1").arg(m_payers.lastError());
        return m_result;
    }
    if (!addLogRecord(fileName)) {
        m_result.error = QStringLiteral("The import log could not be saved: %1").arg(m_log.lastError());
        return m_result;
    }
    // The log record already holds this much text, so a later failed commit must not cut below it.
    m_logCommitted = m_logText.size();
    // The payers and the log record are saved before the first claim, as a file whose
    // claims all fail is still on record.
    if (!commitGroup())
        return m_result;

    QElapsedTimer progressClock;
    progressClock.start();
    const qint64 total = m_result.claimsRead;
    for (qint64 i = 0; i < total; ++i) {
        // Cancelling takes effect between claims. The loop ends normally, so claims already saved
        // in the open group are still committed below.
        if (m_hooks.cancel && *m_hooks.cancel) {
            m_result.cancelled = true;
            break;
        }
        // Reports the first and last claim and otherwise at most one in 40 ms, so a quick import
        // is not slowed by its display. Unticked claims count as progress too.
        if (m_hooks.progress && (i == 0 || i + 1 == total || progressClock.elapsed() >= kProgressMs)) {
            m_hooks.progress(i + 1, total);
            progressClock.restart();
        }
        if (!m_ticked[size_t(i)]) {
            ++m_result.skipped;
            continue;
        }
        const Remit835Claim& claim = m_file.claims[size_t(i)];
        if (!ensureTransaction())
            break;
        // The unit makes this claim removable on its own while the group around it stays open.
        if (!m_tx->beginUnit()) {
            m_result.error = m_tx->error();
            break;
        }
        // Remembered because importClaim extends the log text before endUnit has confirmed the
        // claim.
        const qsizetype logBefore = m_logText.size();
        const bool headerBefore = m_logHeaderWritten;
        QString reason;
        if (importClaim(claim, &reason) && m_tx->endUnit()) {
            ++m_groupClaims;
            // The open handles are kept for the next group. If the commit fails, commitGroup has
            // already set the error and the import stops.
            if ((m_groupClaims >= kGroupClaims || m_groupClock.elapsed() >= kGroupMs) && !commitGroup(true))
                break;
            continue;
        }
        // An empty reason means the trouble came from closing the unit, so the transaction has the
        // message.
        if (reason.isEmpty())
            reason = m_tx->error();
        m_tx->undoUnit();
        // Takes back the claim's log line, and the header flag with it: if this claim had added
        // the header, the next saved claim must write it again.
        m_logText.truncate(logBefore);
        m_logHeaderWritten = headerBefore;
        ++m_result.failed;
        // Only the first failure is described; later ones just raise the count.
        if (m_result.firstFailure.isEmpty())
            m_result.firstFailure = QStringLiteral("Claim %1: %2").arg(claim.CLP01, reason);
        // The claims before the failed one are committed on their own.
        if (!commitGroup())
            break;
    }
    // Saves the last group, which is usually smaller than the limits, also after a cancel.
    if (m_tx)
        commitGroup();
    return m_result;
}

} // namespace

// Creates a new importer for each call, so nothing carries over between imports.
Remit835ImportResult ImportRemit835(Connection& connection, const Remit835File& file, const std::vector<bool>& ticked,
                                    double groupNo, const QString& userNo, const QString& fileName,
                                    const Remit835ImportHooks& hooks)
{
    Remit835Importer importer(connection, file, ticked, groupNo, userNo, hooks);
    return importer.run(fileName);
}

// Gives one tick per claim in file order, which is the length run insists on.
std::vector<bool> DefaultRemit835Ticks(const Remit835File& file)
{
    std::vector<bool> ticks;
    ticks.reserve(file.claims.size());
    for (const Remit835Claim& c : file.claims)
        ticks.push_back(c.SELECTED);
    return ticks;
}

// Returns false both when there was no earlier import and when the log cannot be opened; only the
// second case sets error, so a caller that must tell them apart has to pass it. Both pointers may
// be null. The name is compared without its folder, so the same name from another folder is found
// as well.
bool FindEarlierRemit835Import(Connection& connection, const QString& fileName, QDate* imported, QString* error)
{
    Table log(&connection);
    log.setIndexName(QStringLiteral("FILENAME"));
    if (!OpenTransImport(log)) {
        if (error)
            *error = QStringLiteral("The import log TransImport.adt cannot be opened.");
        return false;
    }
    if (!log.findKey({QFileInfo(fileName).fileName()}))
        return false;
    if (imported)
        *imported = log["DATEIMPORTED"].asDate();
    return true;
}

QString Remit835ReimportQuestion(const QString& fileName, const QDate& imported)
{
    return QStringLiteral("A file named ") + QFileInfo(fileName).fileName() + QStringLiteral(" was imported on ") +
           DisplayDate(imported) + QStringLiteral(".  Are you sure you want to continue?");
}

// The claim number starts at 1, as passed to the progress hook.
QString Remit835ProgressText(qint64 claim, qint64 claims)
{
    return QStringLiteral("Processing Transaction %1 of %2").arg(claim).arg(claims);
}

QString DollarText(Money amount)
{
    // The sign is taken off first so that the loop counts digits only; -1234.5 becomes
    // "-$1,234.50".
    const bool negative = amount < Money();
    const Money magnitude = negative ? -amount : amount;
    const QString plain = magnitude.toString(2); // "1234.50"
    const qsizetype dot = plain.indexOf(u'.');
    QString whole = plain.left(dot);
    // Works from the right, so the positions still to come are not shifted: "1234567" becomes
    // "1234,567" at 4, then "1,234,567" at 1. Stopping at 0 keeps "123" free of a leading comma.
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, u',');
    return (negative ? QStringLiteral("-$") : QStringLiteral("$")) + whole + plain.mid(dot);
}

} // namespace qvr
