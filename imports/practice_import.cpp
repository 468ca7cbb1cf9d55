#include "imports/practice_import.h"

#include "core/helpers/date_helpers.h"
#include "core/helpers/text_helpers.h"
#include "core/storage/table_files.h"
#include "core/storage/transaction.h"
#include "imports/import_values.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <memory>

namespace qvr {

int CsvTable::column(const QString& name) const
{
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool ReadCsvTable(const QString& path, CsvTable* table, QString* error)
{
    *table = CsvTable();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);

    std::vector<QStringList> records;
    QStringList record;
    QString value;
    bool quoted = false;
    bool any = false; // the record has begun (a blank line is no record)
    const qsizetype n = text.size();
    const auto endValue = [&] {
        record << value;
        value.clear();
    };
    const auto endRecord = [&] {
        if (any) {
            endValue();
            records.push_back(std::move(record));
            record = QStringList();
        }
        any = false;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < n && text[i + 1] == u'"') {
                    value += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                value += c;
            }
            continue;
        }
        if (c == u'"') {
            quoted = true;
            any = true;
        } else if (c == u',') {
            endValue();
            any = true;
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            endRecord();
        } else {
            value += c;
            any = true;
        }
    }
    if (quoted) {
        *error = QStringLiteral("A quoted value is not closed.");
        return false;
    }
    endRecord();
    if (records.empty()) {
        *error = QStringLiteral("It holds no column names.");
        return false;
    }
    table->columns = std::move(records.front());
    const qsizetype width = table->columns.size();
    table->rows.reserve(records.size() - 1);
    for (size_t r = 1; r < records.size(); ++r) {
        QStringList& row = records[r];
        while (row.size() < width)
            row << QString();
        table->rows.push_back(std::move(row));
    }
    return true;
}

namespace {

const QString kCrLf = QStringLiteral("\r\n");
constexpr int kGroupClaims = 200;
constexpr int kGroupMs = 500;
constexpr int kProgressMs = 40;

// The six tables in the order their absence is checked.
enum TableId { Pat, Cla, Ins, Phy, Trn, Cas, TableCount };
const std::array<const char*, TableCount> kTableNames{"MWPAT", "MWCLA", "MWINS", "MWPHY", "MWTRN", "MWCAS"};

QString csvName(int table)
{
    return QLatin1String(kTableNames[size_t(table)]) + QStringLiteral(".csv");
}

// The folder's files by lower-case name: the exports may come in any case.
QHash<QString, QString> folderFiles(const QString& folder)
{
    QHash<QString, QString> files;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files))
        files.insert(name.toLower(), dir.filePath(name));
    return files;
}

// "Street 1" CR LF ["Street 2" CR LF] "City, ST  Zip", as payer and patient addresses are kept.
QString address(const QString& street1, const QString& street2, const QString& city, const QString& state,
                const QString& zip)
{
    QString a = street1 + kCrLf;
    if (!street2.trimmed().isEmpty())
        a += street2 + kCrLf;
    return a + city + QStringLiteral(", ") + state + QStringLiteral("  ") + zip;
}

// Two-digit years fall in the window around `year`, as for typed dates.
QVariant dateValue(const QString& text, int year)
{
    QDate d;
    if (text.isEmpty() || !ImportDate(text, &d, year))
        return QVariant();
    return d;
}

// A table read into memory with the positions of the columns the import uses.
struct Source {
    CsvTable csv;
    std::vector<int> at;
    QString value(const QStringList& row, size_t column) const
    {
        const int i = at[column];
        return i < 0 ? QString() : row[i].trimmed();
    }
};

class PracticeImporter {
public:
    PracticeImporter(Connection& connection, const PracticeImportOptions& options, const PracticeImportHooks& hooks)
        : m_connection(connection), m_options(options), m_hooks(hooks)
    {
    }
    PracticeImportResult run();

private:
    bool readSources();
    void index();
    bool ensureTransaction();
    bool commitGroup(bool goOn);
    bool importClaim(const QStringList& claim, int number, QString* reason);
    bool addPayer(const QString& code, QString* reason);

    Connection& m_connection;
    const PracticeImportOptions& m_options;
    PracticeImportHooks m_hooks;
    PracticeImportResult m_result;
    QDate m_today;

    std::array<Source, TableCount> m_src;
    // Claims by number, in claim order: (number, row).
    std::vector<std::pair<int, qsizetype>> m_claims;
    // The case of each claim's first transaction (by date from, then entry).
    QHash<int, int> m_claimCase;
    // Each case's transactions in file order.
    QHash<int, std::vector<qsizetype>> m_caseTransactions;
    QHash<QString, qsizetype> m_cases; // "chart\ncase" -> row
    QHash<QString, qsizetype> m_patients;
    QHash<QString, qsizetype> m_carriers;
    QHash<QString, qsizetype> m_physicians;
    qint64 m_pendingImported = 0;
    qint64 m_pendingRefreshed = 0;
    qint64 m_pendingPayers = 0;

    Table m_accounts{&m_connection};
    Table m_payers{&m_connection};
    std::unique_ptr<Transaction> m_tx;
    QElapsedTimer m_groupClock;
    int m_groupClaims = 0;
};

// The columns each table must have, in the order Source::at keeps them.
namespace col {
enum ClaCol { ClaNumber, ClaChart, ClaStatus, ClaCar1, ClaCar2, ClaCar3, ClaDiag, ClaBill1, ClaBill2, ClaBill3 };
enum TrnCol { TrnClaim, TrnCase, TrnChart, TrnAmount, TrnProc, TrnFrom, TrnTo, TrnEntry };
enum CasCol { CasChart, CasCase, CasInsured, CasPol1, CasPol2, CasPol3 };
enum PatCol {
    PatChart,
    PatLast,
    PatFirst,
    PatMiddle,
    PatStreet1,
    PatStreet2,
    PatCity,
    PatState,
    PatZip,
    PatPhone,
    PatSsn,
    PatProvider
};
enum InsCol { InsCode, InsName, InsStreet1, InsStreet2, InsCity, InsState, InsZip, InsPhone, InsFax, InsContact };
enum PhyCol { PhyCode, PhyLast, PhyFirst, PhyMiddle };
} // namespace col

const std::array<QStringList, TableCount> kColumns{
    QStringList{"Chart Number", "Last Name", "First Name", "Middle Initial", "Street 1", "Street 2", "City", "State",
                "Zip Code", "Phone 1", "Social Security Number", "Assigned Provider"},
    QStringList{"Claim Number", "Chart Number", "Claim Status 1", "Insurance Carrier 1", "Insurance Carrier 2",
                "Insurance Carrier 3", "Diagnosis Code 1", "Initial Billing Date 1", "Initial Billing Date 2",
                "Initial Billing Date 3"},
    QStringList{"Code", "Name", "Street 1", "Street 2", "City", "State", "Zip Code", "Phone", "Fax", "Contact"},
    QStringList{"Code", "Last Name", "First Name", "Middle Initial"},
    // "Entry Number" orders a claim's transactions of one day; without it the file's order does.
    QStringList{"Claim Number", "Case Number", "Chart Number", "Amount", "Procedure Code", "Date From", "Date To",
                "Entry Number"},
    QStringList{"Chart Number", "Case Number", "Insured #1", "Policy Number #1", "Policy Number #2",
                "Policy Number #3"},
};

bool PracticeImporter::readSources()
{
    const QHash<QString, QString> files = folderFiles(m_options.folder);
    for (int t = 0; t < TableCount; ++t) {
        const QString name = csvName(t);
        const auto unable = [&](const QString& why) {
            m_result.error = QStringLiteral("Unable to open Medisoft ") + name + QStringLiteral(" file.  ") + why;
            return false;
        };
        Source& s = m_src[size_t(t)];
        QString why;
        if (!ReadCsvTable(files.value(name.toLower()), &s.csv, &why))
            return unable(why);
        const QStringList& wanted = kColumns[size_t(t)];
        s.at.clear();
        for (const QString& c : wanted) {
            const int i = s.csv.column(c);
            if (i < 0 && !(t == Trn && c == u"Entry Number"))
                return unable(QStringLiteral("It has no column \"") + c + QStringLiteral("\"."));
            s.at.push_back(i);
        }
    }
    return true;
}

QString caseKey(const QString& chart, int caseNo)
{
    return chart + u'\n' + QString::number(caseNo);
}

void PracticeImporter::index()
{
    using namespace col;
    const Source& cla = m_src[Cla];
    m_claims.reserve(cla.csv.rows.size());
    for (qsizetype r = 0; r < qsizetype(cla.csv.rows.size()); ++r) {
        const int number = TextToInt(cla.value(cla.csv.rows[size_t(r)], ClaNumber));
        if (number > 0)
            m_claims.emplace_back(number, r);
    }
    std::stable_sort(m_claims.begin(), m_claims.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    const Source& trn = m_src[Trn];
    // The first transaction of each claim: earliest "Date From" (none before any), then entry.
    struct First {
        QDate from;
        qint64 entry;
        int caseNo;
    };
    QHash<int, First> first;
    for (qsizetype r = 0; r < qsizetype(trn.csv.rows.size()); ++r) {
        const QStringList& row = trn.csv.rows[size_t(r)];
        const int caseNo = TextToInt(trn.value(row, TrnCase));
        if (caseNo != 0)
            m_caseTransactions[caseNo].push_back(r);
        const int claim = TextToInt(trn.value(row, TrnClaim));
        if (claim <= 0)
            continue;
        const QDate from = dateValue(trn.value(row, TrnFrom), m_today.year()).toDate();
        const qint64 entry = trn.at[TrnEntry] >= 0 ? qint64(TextToInt(trn.value(row, TrnEntry))) : qint64(r);
        const auto it = first.find(claim);
        const auto before = [](const QDate& a, qint64 ea, const QDate& b, qint64 eb) {
            if (a != b)
                return !a.isValid() || (b.isValid() && a < b);
            return ea < eb;
        };
        if (it == first.end())
            first.insert(claim, {from, entry, caseNo});
        else if (before(from, entry, it->from, it->entry))
            *it = {from, entry, caseNo};
    }
    for (auto it = first.cbegin(); it != first.cend(); ++it)
        m_claimCase.insert(it.key(), it->caseNo);

    const Source& cas = m_src[Cas];
    for (qsizetype r = 0; r < qsizetype(cas.csv.rows.size()); ++r) {
        const QStringList& row = cas.csv.rows[size_t(r)];
        m_cases.insert(caseKey(cas.value(row, CasChart), TextToInt(cas.value(row, CasCase))), r);
    }
    const auto byCode = [](const Source& s, QHash<QString, qsizetype>* out) {
        for (qsizetype r = 0; r < qsizetype(s.csv.rows.size()); ++r) {
            const QString key = s.value(s.csv.rows[size_t(r)], 0);
            if (!out->contains(key))
                out->insert(key, r);
        }
    };
    byCode(m_src[Pat], &m_patients);
    byCode(m_src[Ins], &m_carriers);
    byCode(m_src[Phy], &m_physicians);
}

bool PracticeImporter::ensureTransaction()
{
    if (m_tx)
        return true;
    m_tx = std::make_unique<Transaction>(std::initializer_list<Table*>{&m_accounts, &m_payers});
    if (!m_tx->isActive()) {
        m_result.error = m_tx->error();
        m_tx.reset();
        return false;
    }
    m_groupClaims = 0;
    m_groupClock.start();
    return true;
}

bool PracticeImporter::commitGroup(bool goOn)
{
    if (!m_tx)
        return true;
    const bool ok = goOn ? m_tx->commitAndContinue() : m_tx->commit();
    if (ok) {
        m_result.imported += m_pendingImported;
        m_result.refreshed += m_pendingRefreshed;
        m_result.payersAdded += m_pendingPayers;
    } else {
        m_result.error =
            QStringLiteral("The last %1 accounts could not be saved: %2").arg(m_groupClaims).arg(m_tx->error());
    }
    m_pendingImported = m_pendingRefreshed = m_pendingPayers = 0;
    if (m_tx->isActive()) {
        m_groupClaims = 0;
        m_groupClock.start();
    } else {
        m_tx.reset();
    }
    return ok;
}

bool PracticeImporter::addPayer(const QString& code, QString* reason)
{
    using namespace col;
    if (code.isEmpty() || m_payers.findKey({code}))
        return true;
    const auto found = m_carriers.constFind(code);
    if (found == m_carriers.constEnd())
        return true;
    const Source& ins = m_src[Ins];
    const QStringList& row = ins.csv.rows[size_t(*found)];
    if (!m_payers.append()) {
        *reason = m_payers.lastError();
        return false;
    }
    m_payers["CARRIER"].setValue(code);
    m_payers["NAME"].setValue(ins.value(row, InsName));
    m_payers["ADDRESS"].setValue(address(ins.value(row, InsStreet1), ins.value(row, InsStreet2),
                                         ins.value(row, InsCity), ins.value(row, InsState), ins.value(row, InsZip)));
    m_payers["PHONE"].setValue(ins.value(row, InsPhone));
    m_payers["FAX"].setValue(ins.value(row, InsFax));
    m_payers["MISC5"].setValue(ins.value(row, InsContact));
    if (!m_payers.post()) {
        *reason = m_payers.lastError();
        return false;
    }
    ++m_pendingPayers;
    return true;
}

// False with `reason` when the claim's rows could not be saved; true also for claims
// left out (counted in the result).
bool PracticeImporter::importClaim(const QStringList& claim, int number, QString* reason)
{
    using namespace col;
    const Source& cla = m_src[Cla];
    const Source& trn = m_src[Trn];
    const Source& pat = m_src[Pat];
    const QString chart = cla.value(claim, ClaChart);

    const int caseNo = m_claimCase.value(number, 0);
    if (caseNo == 0) {
        ++m_result.incomplete;
        return true;
    }
    Money charges, payments;
    QDate admit, discharge;
    QStringList codes;
    bool firstTransaction = true;
    static const std::vector<qsizetype> kNone;
    const auto inCase = m_caseTransactions.constFind(caseNo);
    for (const qsizetype r : inCase == m_caseTransactions.constEnd() ? kNone : *inCase) {
        const QStringList& row = trn.csv.rows[size_t(r)];
        if (trn.value(row, TrnChart) != chart)
            continue;
        Money amount;
        ImportNumber(trn.value(row, TrnAmount), &amount);
        if (amount > Money())
            charges += amount;
        else
            payments += amount;
        const QString code = trn.value(row, TrnProc);
        if (!code.isEmpty() && code != u"COMMENT")
            codes << code;
        const QDate from = dateValue(trn.value(row, TrnFrom), m_today.year()).toDate();
        const QDate to = dateValue(trn.value(row, TrnTo), m_today.year()).toDate();
        if (firstTransaction)
            discharge = to;
        else if (from.isValid() && admit.isValid() && from > admit)
            discharge = to;
        if (from.isValid() && (!admit.isValid() || from < admit))
            admit = from;
        firstTransaction = false;
    }

    // A case the exports lack leaves the case fields empty.
    QString insured, policies[3];
    const auto foundCase = m_cases.constFind(caseKey(chart, caseNo));
    if (foundCase != m_cases.constEnd()) {
        const Source& cas = m_src[Cas];
        const QStringList& row = cas.csv.rows[size_t(*foundCase)];
        insured = cas.value(row, CasInsured);
        for (size_t i = 0; i < 3; ++i)
            policies[i] = cas.value(row, CasPol1 + i);
        const auto insuredPatient = m_patients.constFind(insured);
        if (!insured.isEmpty() && insuredPatient != m_patients.constEnd()) {
            const QStringList& p = pat.csv.rows[size_t(*insuredPatient)];
            insured = pat.value(p, PatFirst) + u' ' + pat.value(p, PatMiddle) + u' ' + pat.value(p, PatLast);
        }
    }

    const auto foundPatient = m_patients.constFind(chart);
    if (chart.isEmpty() || foundPatient == m_patients.constEnd()) {
        ++m_result.incomplete;
        return true;
    }
    const QStringList& patient = pat.csv.rows[size_t(*foundPatient)];
    const QString accountNumber = chart + u':' + QString::number(number);
    const bool exists = m_accounts.findKey({m_options.groupNo, accountNumber});
    if (exists && !m_options.refreshExisting) {
        ++m_result.existing;
        return true;
    }

    QString physician = pat.value(patient, PatProvider);
    const auto foundPhysician = m_physicians.constFind(physician);
    if (!physician.isEmpty() && foundPhysician != m_physicians.constEnd()) {
        const Source& phy = m_src[Phy];
        const QStringList& p = phy.csv.rows[size_t(*foundPhysician)];
        physician =
            phy.value(p, PhyLast) + QStringLiteral(", ") + phy.value(p, PhyFirst) + u' ' + phy.value(p, PhyMiddle);
    }

    QString carriers[3];
    for (size_t i = 0; i < 3; ++i) {
        carriers[i] = cla.value(claim, ClaCar1 + i);
        if (!addPayer(carriers[i], reason))
            return false;
    }

    if (!(exists ? m_accounts.edit() : m_accounts.append())) {
        *reason = m_accounts.lastError();
        return false;
    }
    const auto set = [&](const char* field, const QVariant& value) { m_accounts[field].setValue(value); };
    set("ACTGRPORD", m_options.groupNo);
    set("ACTNUMBER", accountNumber);
    set("PATSSN", pat.value(patient, PatSsn));
    set("PATNAME", pat.value(patient, PatLast) + QStringLiteral(", ") + pat.value(patient, PatFirst) + u' ' +
                       pat.value(patient, PatMiddle));
    set("PATADDRESS", address(pat.value(patient, PatStreet1), pat.value(patient, PatStreet2),
                              pat.value(patient, PatCity), pat.value(patient, PatState), pat.value(patient, PatZip)));
    set("PATPHONE", pat.value(patient, PatPhone));
    set("TOTALCHGS", QVariant::fromValue(charges));
    set("TOTALPAID", QVariant::fromValue(-payments));
    set("ADMITDATE", admit.isValid() ? QVariant(admit) : QVariant());
    set("DISCGDATE", discharge.isValid() ? QVariant(discharge) : QVariant());
    set("PROCCODE", codes.join(u','));
    set("POLICY1INSURED", insured);
    set("DISCGDIAG", cla.value(claim, ClaDiag));
    set("ATTENDPHY", physician);
    const char* policy[] = {"POLICY1", "POLICY2", "POLICY3"};
    const char* car[] = {"POLICY1CAR", "POLICY2CAR", "POLICY3CAR"};
    const char* dat[] = {"POLICY1DAT", "POLICY2DAT", "POLICY3DAT"};
    for (size_t i = 0; i < 3; ++i) {
        set(policy[i], policies[i]);
        set(car[i], carriers[i]);
        set(dat[i], dateValue(cla.value(claim, ClaBill1 + i), m_today.year()));
    }
    set("MISCNUM1", 0);
    set("MISCNUM2", 0);
    set("MISCBOOL", false);
    set("EXPORTED", false);
    set("ACTIVE", true);
    set("FUDATE", m_today);
    set("USER", QStringLiteral("000"));
    set("STATTYPE", 1);
    set("STATNOTE", QString());
    set("PRIORITY", 1);
    set("DENIALTYPE", 1);
    set("PLACEDATE", m_today);
    if (!m_accounts.post()) {
        *reason = m_accounts.lastError();
        return false;
    }
    ++(exists ? m_pendingRefreshed : m_pendingImported);
    return true;
}

PracticeImportResult PracticeImporter::run()
{
    m_today = Today();
    const QString problem = CheckPracticeFolder(m_options.folder);
    if (!problem.isEmpty()) {
        m_result.error = problem;
        return m_result;
    }
    if (!readSources())
        return m_result;
    index();
    m_accounts.setIndexName(QStringLiteral("ORDACTNUMBER"));
    m_payers.setIndexName(QStringLiteral("CARRIER"));
    if (!OpenGroupTable(m_accounts, GroupTable::Accounts, m_options.groupNo) || !OpenCarriers(m_payers)) {
        m_result.error = QStringLiteral("The tables to import into could not be opened.");
        return m_result;
    }
    m_result.opened = true;

    const int start = TextToInt(CleanImportValue(m_options.startText));
    m_result.lastClaimNumber = std::max(start - 1, 0);
    const int base = m_result.lastClaimNumber;
    const int highest = m_claims.empty() ? 0 : m_claims.back().first;
    const qint64 total = std::max<qint64>(qint64(highest) - base, 0);
    auto it =
        std::lower_bound(m_claims.begin(), m_claims.end(), start, [](const auto& c, int n) { return c.first < n; });
    QElapsedTimer progressClock;
    progressClock.start();
    for (; it != m_claims.end(); ++it) {
        if (m_hooks.cancel && *m_hooks.cancel) {
            m_result.cancelled = true;
            break;
        }
        const int number = it->first;
        ++m_result.examined;
        m_result.lastClaimNumber = number;
        if (m_hooks.progress && (progressClock.elapsed() >= kProgressMs || it + 1 == m_claims.end())) {
            m_hooks.progress(qint64(number) - base, total);
            progressClock.restart();
        }
        const QStringList& claim = m_src[Cla].csv.rows[size_t(it->second)];
        const QString status = m_src[Cla].value(claim, col::ClaStatus);
        if (status != u"3" && status != u"4") {
            ++m_result.notDenied;
            continue;
        }
        if (!ensureTransaction())
            break;
        if (!m_tx->beginUnit()) {
            m_result.error = m_tx->error();
            break;
        }
        QString reason;
        if (importClaim(claim, number, &reason) && m_tx->endUnit()) {
            ++m_groupClaims;
            if ((m_groupClaims >= kGroupClaims || m_groupClock.elapsed() >= kGroupMs) && !commitGroup(true))
                break;
            continue;
        }
        if (reason.isEmpty())
            reason = m_tx->error();
        m_tx->undoUnit();
        ++m_result.failed;
        if (m_result.firstFailure.isEmpty())
            m_result.firstFailure = QStringLiteral("Claim %1: %2").arg(number).arg(reason);
        if (!commitGroup(false))
            break;
    }
    if (m_tx)
        commitGroup(false);
    return m_result;
}

} // namespace

QString CheckPracticeFolder(const QString& folder)
{
    if (folder.trimmed().isEmpty() || !QFileInfo(folder).isDir())
        return QStringLiteral("Invalid folder - ") + folder;
    const QHash<QString, QString> files = folderFiles(folder);
    QString missing;
    for (int t = 0; t < TableCount; ++t) {
        if (!files.contains(csvName(t).toLower()))
            missing = csvName(t);
    }
    if (missing.isEmpty())
        return QString();
    return QStringLiteral("A Medisoft data file is missing - ") +
           QDir::toNativeSeparators(QDir(folder).filePath(missing));
}

PracticeImportResult RunPracticeImport(Connection& connection, const PracticeImportOptions& options,
                                       const PracticeImportHooks& hooks)
{
    PracticeImporter importer(connection, options, hooks);
    return importer.run();
}

} // namespace qvr
