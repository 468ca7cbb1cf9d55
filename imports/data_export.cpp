/*
 * Exports an account group's accounts or notes to a text file, delimited or in fixed columns, and
 * then marks the written records as exported. The saved on/off choices select columns by position
 * in the choice lists; each record of the query is turned into text cell by cell and written as a
 * line, while its row id goes to a temporary file. The order matters: the output file is committed
 * first, and the collected row ids are marked after that, so a run that is canceled or fails
 * before the commit marks nothing. The mark can be cleared again for a group.
 */
#include "imports/data_export.h"

#include "accounts/account_lookups.h"
#include "core/helpers/grid_export.h"
#include "core/settings/ini_file.h"
#include "core/storage/catalogue.h"
#include "core/storage/money.h"
#include "core/storage/read_query.h"
#include "core/storage/table_files.h"
#include "core/storage/transaction.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryFile>

#include <algorithm>

namespace qvr {

namespace {

// Where a choice's value comes from: the account, one of its three payers, its user-field
// record, or nowhere (a choice that adds no column).
enum class From { None, Account, Payer1, Payer2, Payer3, UserFields };
// Values shown through a lookup instead of their number.
enum class Shown { AsIs, StatusName, PriorityName, DenialDescription };

// One line of the account choice list, describing how its column is fetched and written. A
// choice's place in the list is also its identity: settings store the on/off flags by index.
struct AccountChoice {
    QString caption;
    From from = From::None;
    QString field;
    QString header;
    bool address = false;  // line breaks become spaces
    int fixedWidth = 0;    // 0: the field's own display width
    Shown shown = Shown::AsIs;
};

// Builds the choice list in its fixed order. The saved settings use the index as key, so inserting
// or removing an entry in the middle would shift the stored choices of those behind it; new ones
// belong at the end. That is also why the two choices without a column keep their places.
std::vector<AccountChoice> buildAccountChoices()
{
    std::vector<AccountChoice> c;
    const auto add = [&c](const QString& caption, From from, const QString& field, const QString& header = {}) {
        c.push_back({caption, from, field, header.isEmpty() ? field : header});
        // The pointer is good until the next add(), which may move the vector's contents; callers
        // set what they need on it at once.
        return &c.back();
    };
    add(QStringLiteral("Account Number"), From::Account, QStringLiteral("ACTNUMBER"));
    add(QStringLiteral("Patient Name"), From::Account, QStringLiteral("PATNAME"));
    AccountChoice* address = add(QStringLiteral("Patient Address"), From::Account, QStringLiteral("PATADDRESS"));
    address->address = true;
    address->fixedWidth = 255;
    add(QStringLiteral("Patient Phone"), From::Account, QStringLiteral("PATPHONE"));
    add(QStringLiteral("Responsible Party"), From::None, {});
    add(QStringLiteral("Responsible Party Phone"), From::None, {});
    add(QStringLiteral("Total Charges "), From::Account, QStringLiteral("TOTALCHGS"));
    add(QStringLiteral("Addmission Date"), From::Account, QStringLiteral("ADMITDATE"));
    add(QStringLiteral("Discharge Date"), From::Account, QStringLiteral("DISCGDATE"));
    add(QStringLiteral("Procedure Code"), From::Account, QStringLiteral("PROCCODE"));
    add(QStringLiteral("Discharge Diagnosis"), From::Account, QStringLiteral("DISCGDIAG"));
    add(QStringLiteral("Attending Physician"), From::Account, QStringLiteral("ATTENDPHY"));
    for (int p = 1; p <= 3; ++p) {
        const QString n = QString::number(p);
        // Relies on Payer1, Payer2 and Payer3 following each other in the enum: p = 2 gives
        // Payer2.
        const From payer = From(int(From::Payer1) + p - 1);
        const QString policy = QStringLiteral("Insurance Policy %1 ").arg(p);
        add(policy + QStringLiteral("Number"), From::Account, QStringLiteral("POLICY") + n);
        // The three payer joins share the same field names, so the headers are built with the
        // policy number to keep them apart: for p = 2 the address column reads ADDRESS but is
        // headed POLICY2ADD.
        const struct {
            const char* caption;
            const char* field;
            const char* header;
        } payerColumns[] = {{"Payer Name", "NAME", "NAME"},
                            {"Address", "ADDRESS", "ADD"},
                            {"Phone", "PHONE", "PH"},
                            {"Fax", "FAX", "FAX"}};
        for (const auto& pc : payerColumns) {
            AccountChoice* choice = add(policy + QLatin1StringView(pc.caption), payer, QLatin1StringView(pc.field),
                                        QStringLiteral("POLICY") + n + QLatin1StringView(pc.header));
            choice->fixedWidth = 255;
            // QByteArrayView compares the characters; comparing the two const char pointers would
            // compare addresses.
            choice->address = QByteArrayView(pc.field) == "ADDRESS";
        }
        add(policy + QStringLiteral("Filing Date"), From::Account, QStringLiteral("POLICY%1DAT").arg(p));
        add(policy + QStringLiteral("Effective Date"), From::Account, QStringLiteral("POLICY%1EFF").arg(p));
        add(policy + QStringLiteral("Employer"), From::Account, QStringLiteral("POLICY%1EMP").arg(p));
    }
    add(QStringLiteral("Exported Status"), From::Account, QStringLiteral("EXPORTED"));
    for (int i = 1; i <= 3; ++i)
        add(QStringLiteral("User Defined Long String Field %1").arg(i), From::UserFields, QStringLiteral("LONG%1").arg(i));
    for (int i = 1; i <= 5; ++i)
        add(QStringLiteral("User Defined String Field %1").arg(i), From::UserFields, QStringLiteral("STRING%1").arg(i));
    for (int i = 1; i <= 5; ++i)
        add(QStringLiteral("User Defined On/Off Field %1").arg(i), From::UserFields, QStringLiteral("BOOL%1").arg(i));
    for (int i = 1; i <= 5; ++i)
        add(QStringLiteral("User Defined Numeric Field %1").arg(i), From::UserFields, QStringLiteral("NUM%1").arg(i));
    add(QStringLiteral("Account Status Note"), From::Account, QStringLiteral("STATNOTE"));
    add(QStringLiteral("Account Status Type"), From::Account, QStringLiteral("STATTYPE"))->shown = Shown::StatusName;
    add(QStringLiteral("Assigned User"), From::Account, QStringLiteral("USER"));
    add(QStringLiteral("Follow-up Date"), From::Account, QStringLiteral("FUDATE"));
    add(QStringLiteral("Amount Recovered"), From::Account, QStringLiteral("MISCNUM1"));
    add(QStringLiteral("Date Recovered"), From::Account, QStringLiteral("MISCDATE"));
    add(QStringLiteral("Denial Type"), From::Account, QStringLiteral("DENIALTYPE"))->shown = Shown::DenialDescription;
    add(QStringLiteral("Priority Level"), From::Account, QStringLiteral("PRIORITY"))->shown = Shown::PriorityName;
    add(QStringLiteral("Account Placement Date"), From::Account, QStringLiteral("PLACEDATE"));
    for (int i = 1; i <= 5; ++i)
        add(QStringLiteral("Short String %1").arg(i), From::UserFields, QStringLiteral("SHORT%1").arg(i));
    add(QStringLiteral("Patient SSN"), From::Account, QStringLiteral("PATSSN"));
    add(QStringLiteral("Total Paid"), From::Account, QStringLiteral("TOTALPAID"));
    add(QStringLiteral("Total Patient Resp"), From::Account, QStringLiteral("TOTALPATIENT"));
    add(QStringLiteral("Total Adjustments"), From::Account, QStringLiteral("TOTALADJ"));
    add(QStringLiteral("Claim Number"), From::Account, QStringLiteral("CLAIMNUMBER"));
    for (int i = 1; i <= 3; ++i)
        add(QStringLiteral("Policy %1 Insured").arg(i), From::Account, QStringLiteral("POLICY%1INSURED").arg(i));
    return c;
}

const std::vector<AccountChoice>& accountChoices()
{
    // Built once at the first call, so the reference handed out stays valid and the indexes stay
    // the same for the whole run of the program.
    static const std::vector<AccountChoice> choices = buildAccountChoices();
    return choices;
}

// Finds the definition of a choice's field, for its type and width. Whatever is neither the
// account nor its user fields is looked up in the carriers, so a choice with From::None must be
// skipped before the call, as exportAccounts does. Null when the table or the field is unknown.
const FieldDef* fieldOf(From from, const QString& field)
{
    const TableDef* table = from == From::UserFields ? findTableDef(u"Fields")
                            : from == From::Account  ? findTableDef(u"Accounts")
                                                     : findTableDef(u"Carriers");
    return table ? table->field(field) : nullptr;
}

// The width a field takes in a fixed-format file: its size for text, a display width for
// the rest.
int displayWidth(const FieldDef& f)
{
    // The widths match what valueText writes: a date as MM/dd/yyyy takes 10, "False" takes 5, and
    // a double's 15 equals its number of significant digits. Text gets at least 1, so that a field
    // without a size still has a column.
    switch (f.type) {
    case FieldType::Text:
        return std::max(1, f.width);
    case FieldType::Memo:
        return 255;
    case FieldType::Date:
        return 10;
    case FieldType::Logical:
        return 5;
    case FieldType::Money:
        return 14;
    case FieldType::Double:
        return 15;
    default:
        return 11;
    }
}

// Turns a stored value into the text of the file, by the field's type rather than by what the
// variant holds. Null gives an empty text, except for a logical field, which is written as "False"
// so that its column holds one of two words.
QString valueText(const QVariant& v, FieldType type)
{
    if (v.isNull())
        return type == FieldType::Logical ? QStringLiteral("False") : QString();
    switch (type) {
    case FieldType::Date: {
        // Four-digit years, month first: what the import (and other systems) read back
        // without guessing the century.
        const QDate d = v.toDate();
        int year = 0, month = 0, day = 0;
        d.getDate(&year, &month, &day);
        // The digit arithmetic below is made for exactly four year digits; other valid years take
        // the slower format string, and an invalid date gives an empty text.
        if (!d.isValid() || year < 1000 || year > 9999)
            return d.isValid() ? d.toString(QStringLiteral("MM/dd/yyyy")) : QString();
        // Most records hold several dates; a format string is parsed anew at every call.
        const char16_t text[] = {
            char16_t(u'0' + month / 10),  char16_t(u'0' + month % 10),      u'/',
            char16_t(u'0' + day / 10),    char16_t(u'0' + day % 10),        u'/',
            char16_t(u'0' + year / 1000), char16_t(u'0' + year / 100 % 10), char16_t(u'0' + year / 10 % 10),
            char16_t(u'0' + year % 10)};
        return QString(reinterpret_cast<const QChar*>(text), 10);
    }
    case FieldType::Logical:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Money:
        return v.value<Money>().toString(2);
    case FieldType::Double:
        // Up to 15 significant digits, without the stray digits of the binary form: 0.1 is written
        // as "0.1".
        return QString::number(v.toDouble(), 'g', 15);
    case FieldType::Integer:
        return QString::number(v.toLongLong());
    default:
        return v.toString();
    }
}

// Replaces each break character by one space, so the length stays the same and a "\r\n" pair
// becomes two spaces.
QString oneLine(QString text)
{
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

// One column of a comma-delimited account line: the delimiter around the value, the
// delimiter inside it doubled so that it cannot end the value early.
void appendDelimited(QString& out, QStringView value, QChar delimiter)
{
    out += delimiter;
    // With the quote as delimiter, the value 5" pipe becomes "5"" pipe". Values without the
    // delimiter, the usual case, are appended in one piece.
    if (value.contains(delimiter)) {
        for (QChar ch : value) {
            out += ch;
            if (ch == delimiter)
                out += ch;
        }
    } else {
        out += value;
    }
    out += delimiter;
}

QString delimited(const QString& value, QChar delimiter)
{
    QString out;
    out.reserve(value.size() + 2);
    appendDelimited(out, value, delimiter);
    return out;
}

QString fixed(const QString& value, int width)
{
    // Breaks go first, since one inside a value would split the record's line; then the text is
    // cut or padded to the exact width. With width 5, "abcdefg" gives "abcde" and "ab" gives "ab"
    // and three spaces.
    return oneLine(value).left(width).leftJustified(width, u' ');
}

// Marks the written records as exported: in row order, so that neighbouring rows share
// their pages, a few hundred per statement, committed every half second so that other
// workstations wait no longer than that for the write lock.
qint64 markExported(Table& table, QFile& rowIds)
{
    // The file is a plain run of 8-byte ids as keepRowId wrote them, so its size gives their
    // number.
    std::vector<qint64> ids(size_t(rowIds.size()) / sizeof(qint64));
    rowIds.seek(0);
    // Without the complete list nothing is marked, and the number of all ids is returned as
    // unmarked.
    if (rowIds.read(reinterpret_cast<char*>(ids.data()), qint64(ids.size() * sizeof(qint64))) !=
        qint64(ids.size() * sizeof(qint64)))
        return qint64(ids.size());
    std::sort(ids.begin(), ids.end());
    qint64 unmarked = 0;
    Transaction tx({&table});
    constexpr size_t kChunk = 500;
    constexpr int kCommitMs = 500;
    QElapsedTimer held;
    held.start();
    // 1200 ids go out as 500, 500 and 200; the std::min keeps the last chunk from running past the
    // end.
    for (size_t at = 0; at < ids.size(); at += kChunk) {
        const std::vector<qint64> chunk(ids.begin() + qptrdiff(at),
                                        ids.begin() + qptrdiff(std::min(ids.size(), at + kChunk)));
        // A statement that fails counts its whole chunk as unmarked, and the loop goes on with the
        // next one.
        if (table.setFieldForRows(u"EXPORTED", true, chunk) < 0)
            unmarked += qint64(chunk.size());
        if (held.elapsed() >= kCommitMs) {
            // Both tests are needed: commitAndContinue can succeed with its commit and still fail
            // to begin the next transaction, and then there is none for the remaining chunks to
            // run in.
            if (!tx.commitAndContinue() || !tx.isActive())
                return unmarked + qint64(ids.size() - at - chunk.size());
            // Restarted so that the next group gets its own half second.
            held.start();
        }
    }
    if (tx.isActive() && !tx.commit())
        return qint64(ids.size());
    return unmarked;
}

} // namespace

// The captions in the order of accountChoices(), so that index i here is index i in
// ExportSettings::accountFields and in the settings file.
const QStringList& AccountExportChoices()
{
    static const QStringList captions = [] {
        QStringList list;
        for (const AccountChoice& c : accountChoices())
            list << c.caption;
        return list;
    }();
    return captions;
}

// The first four captions stand in the order of the field list in exportNotes; the fifth, at index
// 4, switches the note's text on or off there. Changing the order here means changing it there
// too.
const QStringList& NoteExportChoices()
{
    static const QStringList captions{QStringLiteral("Patient Account Number"), QStringLiteral("Note Description"),
                                      QStringLiteral("Date Note Created"), QStringLiteral("Note Exported Status"),
                                      QStringLiteral("Note Detail Lines")};
    return captions;
}

QString ExportSettingsFile(const Connection& connection)
{
    return connection.resolveDataPath(QStringLiteral("ImportExport/QVRExport.CFG"));
}

QString DefaultExportFile(const Connection& connection)
{
    return connection.resolveDataPath(QStringLiteral("ImportExport/QVRExport.Txt"));
}

ExportSettings ReadExportSettings(const Connection& connection)
{
    const IniFile ini(ExportSettingsFile(connection));
    const QString s = QStringLiteral("Settings");
    ExportSettings out;
    // A number outside its range counts as missing: Records=7 gives 1, the same as no key at all.
    const auto within = [](int v, int low, int high, int fallback) { return v >= low && v <= high ? v : fallback; };
    out.database = within(ini.readInt(s, QStringLiteral("Database"), 1), 1, 2, 1);
    out.records = within(ini.readInt(s, QStringLiteral("Records"), 1), 1, 3, 1);
    out.type = within(ini.readInt(s, QStringLiteral("ExportType"), 0), 0, 1, 0);
    out.outputFile = ini.readString(s, QStringLiteral("OutputFile"), QString());
    const QString delimiter = ini.readString(s, QStringLiteral("FieldDelimiter"), QStringLiteral("\""));
    // A delimiter that is no character at all would leave values unprotected.
    out.delimiter = delimiter.isEmpty() ? QChar(u'"') : delimiter.front();
    // A choice the file says nothing about is on, so without a settings file all columns are
    // exported. The loop runs over the choice list, which gives the vector one flag per choice
    // whatever the file holds.
    for (qsizetype i = 0; i < AccountExportChoices().size(); ++i)
        out.accountFields.push_back(ini.readBool(QStringLiteral("Account"), QString::number(i), true));
    for (qsizetype i = 0; i < NoteExportChoices().size(); ++i)
        out.noteFields.push_back(ini.readBool(QStringLiteral("Notes"), QString::number(i), true));
    return out;
}

bool WriteExportSettings(const Connection& connection, const ExportSettings& settings, QString* error)
{
    // Creates the folder first, for a data folder that does not have it yet.
    QDir().mkpath(QFileInfo(ExportSettingsFile(connection)).absolutePath());
    IniFile ini(ExportSettingsFile(connection));
    const QString s = QStringLiteral("Settings");
    QList<IniEntry> accounts, notes;
    for (size_t i = 0; i < settings.accountFields.size(); ++i)
        accounts.append({QString::number(i), settings.accountFields[i] ? QStringLiteral("1") : QStringLiteral("0")});
    for (size_t i = 0; i < settings.noteFields.size(); ++i)
        notes.append({QString::number(i), settings.noteFields[i] ? QStringLiteral("1") : QStringLiteral("0")});
    QString why;
    // The chain stops at the first write that fails, so why holds that write's reason and the ones
    // after it are not tried.
    const bool ok = ini.writeInt(s, QStringLiteral("Database"), settings.database, &why) &&
                    ini.writeInt(s, QStringLiteral("Records"), settings.records, &why) &&
                    ini.writeInt(s, QStringLiteral("ExportType"), settings.type, &why) &&
                    ini.writeString(s, QStringLiteral("OutputFile"), settings.outputFile, &why) &&
                    ini.writeSection(QStringLiteral("Account"), accounts, &why) &&
                    ini.writeSection(QStringLiteral("Notes"), notes, &why);
    // The pointer error is used without a test, so a caller has to pass one.
    if (!ok)
        *error = QStringLiteral("The export settings could not be saved in %1: %2")
                     .arg(QDir::toNativeSeparators(ExportSettingsFile(connection)), why);
    return ok;
}

namespace {

// The four tables of one run on one connection. The object has to live as long as the queries on
// its tables and the marking that follows them.
struct OpenTables {
    Table accounts, notes, payers, fields;
    explicit OpenTables(Connection& c) : accounts(&c), notes(&c), payers(&c), fields(&c) {}
};

bool openTables(OpenTables& t, double groupNo, QString* error)
{
    t.accounts.setIndexName(QStringLiteral("ORDPATNAME"));
    t.notes.setIndexName(QStringLiteral("ORDACTNUMBER"));
    t.fields.setIndexName(QStringLiteral("ORDACTNUMBER"));
    // Opening stops at the first table that fails. The carriers are opened without a group number,
    // unlike the other three.
    if (OpenGroupTable(t.accounts, GroupTable::Accounts, groupNo) && OpenGroupTable(t.notes, GroupTable::Notes, groupNo) &&
        OpenGroupTable(t.fields, GroupTable::Fields, groupNo) && OpenCarriers(t.payers))
        return true;
    *error = QStringLiteral("The account group's tables cannot be opened.");
    return false;
}

// The filter for the choice of records. Any value but the two tested gives an empty filter, which
// means no restriction; callers test isEmpty() and then leave it out of the combination.
Filter recordChoice(int records)
{
    if (records == ExportSettings::MarkedExported)
        return Filter::equal(QStringLiteral("EXPORTED"), true);
    if (records == ExportSettings::NotExported)
        return Filter::equal(QStringLiteral("EXPORTED"), false);
    return {};
}

// A column of the file: the query column it reads, how it is written, its fixed width.
struct Column {
    // Stays -1 for a column that stands for no query column, such as the one exportNotes makes to
    // write a detail line.
    int source = -1;
    FieldType type = FieldType::Text;
    bool address = false;
    Shown shown = Shown::AsIs;
    int width = 10;
    QString header;
};

// Carries one export from the query to the file. It keeps references to the connection, settings
// and progress callback, so these must outlive it, as they do in RunExport. Its result, with the
// record count that goOn and keepRowId share, is not reset, so an object serves for one run()
// call.
class ExportRun {
public:
    ExportRun(Connection& connection, double groupNo, const ExportSettings& settings, const ExportProgress& progress)
        : m_connection(connection), m_group(groupNo), m_settings(settings), m_progress(progress), m_lookups(connection)
    {
    }
    ExportResult run();

private:
    QString cell(const QString& value, const Column& c, bool noteFile) const;
    // An account file's cell, appended to the line in place.
    void appendCell(QString& line, const QString& value, const Column& c) const;
    bool writeLine(const QString& line);
    // Asks the progress callback before each record; false when the run was canceled.
    bool goOn(qint64 total, const QString& patient);
    // Keeps a written record's row id for its mark, and counts it.
    bool keepRowId(QFile& rowIds, qint64 id);
    bool exportAccounts(OpenTables& t, QFile& rowIds);
    bool exportNotes(OpenTables& t, QFile& rowIds);

    Connection& m_connection;
    double m_group;
    const ExportSettings& m_settings;
    const ExportProgress& m_progress;
    AccountLookups m_lookups;
    QSaveFile* m_out = nullptr;
    ExportResult m_result;
};

QString ExportRun::cell(const QString& value, const Column& c, bool noteFile) const
{
    // Fixed columns take no quoting: the width alone separates the values. Line breaks are
    // replaced there for each column, while in delimited files this happens for address columns.
    if (m_settings.type == ExportSettings::FixedFormat)
        return fixed(value, c.width);
    const QString v = c.address ? oneLine(value) : value;
    // Note lines quote a value only when it needs it.
    return noteFile ? CsvField(v) : delimited(v, m_settings.delimiter);
}

// Gives the same text as cell() with noteFile false, but writes delimited values straight into the
// line's buffer instead of making a string for each cell.
void ExportRun::appendCell(QString& line, const QString& value, const Column& c) const
{
    if (m_settings.type == ExportSettings::FixedFormat)
        line += fixed(value, c.width);
    else
        appendDelimited(line, c.address ? oneLine(value) : value, m_settings.delimiter);
}

bool ExportRun::goOn(qint64 total, const QString& patient)
{
    // The count passed is the number of records already written, so it is 0 at the first call. An
    // empty callback means the run cannot be canceled.
    if (m_progress && !m_progress(m_result.records, total, patient)) {
        m_result.canceled = true;
        return false;
    }
    return true;
}

bool ExportRun::keepRowId(QFile& rowIds, qint64 id)
{
    // Called after the record's line was written, so a record whose line failed is neither counted
    // nor marked.
    if (rowIds.write(reinterpret_cast<const char*>(&id), sizeof id) != sizeof id)
        return false;
    ++m_result.records;
    return true;
}

// The file's lines go out as 8-bit text; characters beyond Latin-1 become "?".
bool ExportRun::writeLine(const QString& line)
{
    const QByteArray bytes = line.toLatin1();
    // A short write counts as failure too, which makes the caller give up before the file is
    // committed.
    return m_out->write(bytes) == bytes.size() && m_out->write("\r\n", 2) == 2;
}

bool ExportRun::exportAccounts(OpenTables& t, QFile& rowIds)
{
    // The joins are numbered j1 to j4 in the order of these calls: the payers of policies 1, 2 and
    // 3, then the user fields. The prefixes below depend on that order.
    ReadQuery q(t.accounts);
    q.join(t.payers, {{QStringLiteral("CARRIER"), QStringLiteral("POLICY1CAR")}});
    q.join(t.payers, {{QStringLiteral("CARRIER"), QStringLiteral("POLICY2CAR")}});
    q.join(t.payers, {{QStringLiteral("CARRIER"), QStringLiteral("POLICY3CAR")}});
    q.join(t.fields, {{QStringLiteral("ACTGRPORD"), QStringLiteral("ACTGRPORD")},
                      {QStringLiteral("ACTNUMBER"), QStringLiteral("ACTNUMBER")}});
    std::vector<Column> columns;
    const std::vector<AccountChoice>& choices = accountChoices();
    for (size_t i = 0; i < choices.size(); ++i) {
        const AccountChoice& choice = choices[i];
        // A flag vector shorter than the choice list leaves the choices beyond its end switched
        // on, the same default as in ReadExportSettings.
        if (choice.from == From::None || (i < m_settings.accountFields.size() && !m_settings.accountFields[i]))
            continue;
        const FieldDef* f = fieldOf(choice.from, choice.field);
        const QString prefix = choice.from == From::Payer1   ? QStringLiteral("j1.")
                               : choice.from == From::Payer2 ? QStringLiteral("j2.")
                               : choice.from == From::Payer3 ? QStringLiteral("j3.")
                               : choice.from == From::UserFields ? QStringLiteral("j4.")
                                                                 : QString();
        Column c;
        c.source = q.addColumn(prefix + choice.field);
        c.type = f ? f->type : FieldType::Text;
        c.address = choice.address;
        c.shown = choice.shown;
        // The choice's own width wins, then the width derived from the field's type, then 10 for a
        // field without a definition.
        c.width = choice.fixedWidth > 0 ? choice.fixedWidth : f ? displayWidth(*f) : 10;
        c.header = choice.header;
        columns.push_back(c);
    }
    // The row id and the patient name are read for the marking and the progress callback. They are
    // not in columns, so they do not appear in the file unless the name was chosen as well.
    const int rowId = q.addRowIdColumn();
    const int patient = q.addColumn(QStringLiteral("PATNAME"));
    const Filter records = recordChoice(m_settings.records);
    const Filter group = Filter::equal(QStringLiteral("ACTGRPORD"), m_group);
    q.setFilter(records.isEmpty() ? group : group && records);
    q.setOrder({QStringLiteral("PATNAME")});
    if (!q.error().isEmpty() || !q.run()) {
        m_result.error = q.error();
        return false;
    }

    QString line;
    // The header takes the same route as the values, so in a fixed file the headings are cut or
    // padded to the width of their columns. In a delimited file the first cell leaves at least its
    // two delimiters, so the empty test holds for the first column alone.
    for (const Column& c : columns)
        line += (line.isEmpty() || m_settings.type == ExportSettings::FixedFormat ? QString() : QStringLiteral(",")) +
                cell(c.header, c, false);
    if (!writeLine(line))
        return false;
    // The number of rows is asked for when there is a callback to show it; the -1 does not reach
    // one.
    const qint64 total = m_progress ? q.size() : -1;
    while (q.next()) {
        if (!goOn(total, q.value(patient).toString()))
            return false;
        line.resize(0); // keeps its buffer for the next record
        for (size_t i = 0; i < columns.size(); ++i) {
            const Column& c = columns[i];
            const QVariant& v = q.value(c.source);
            QString text;
            switch (c.shown) {
            case Shown::StatusName: {
                // A null converts to 0, which is outside 1 to 20, so an account without a status
                // is written as "NOT SET".
                const qint64 n = v.toLongLong();
                text = n >= 1 && n <= 20 ? m_lookups.statusName(n) : QStringLiteral("NOT SET");
                break;
            }
            case Shown::PriorityName: {
                const qint64 n = v.toLongLong();
                text = n >= 1 && n <= 20 ? m_lookups.priorityName(n) : QStringLiteral("NOT SET");
                break;
            }
            case Shown::DenialDescription:
                text = m_lookups.denialDescription(v.toLongLong());
                // Here the lookup itself decides: an empty description is replaced, whatever the
                // number was.
                if (text.isEmpty())
                    text = QStringLiteral("NOT SET");
                break;
            default:
                text = valueText(v, c.type);
            }
            if (i > 0 && m_settings.type != ExportSettings::FixedFormat)
                line += u',';
            appendCell(line, text, c);
        }
        // The id is kept after the line, and a failure of either ends the run with no error text
        // set, so that run() supplies its message about the file.
        if (!writeLine(line) || !keepRowId(rowIds, q.value(rowId).toLongLong()))
            return false;
    }
    // next() also returns false when reading breaks off, so this test tells a complete result from
    // a partial one, which must not be committed.
    if (!q.error().isEmpty()) {
        m_result.error = q.error();
        return false;
    }
    return true;
}

bool ExportRun::exportNotes(OpenTables& t, QFile& rowIds)
{
    // Notes of the group's accounts, account by account in patient-name order.
    ReadQuery q(t.notes);
    q.join(t.accounts, {{QStringLiteral("ACTGRPORD"), QStringLiteral("ACTGRPORD")},
                        {QStringLiteral("ACTNUMBER"), QStringLiteral("ACTNUMBER")}});
    const char* const fields[] = {"ACTNUMBER", "NOTEDESC", "DATE", "EXPORTED"};
    // Flags missing from a short vector count as on, as for accounts.
    const auto chosen = [this](size_t i) { return i >= m_settings.noteFields.size() || m_settings.noteFields[i]; };
    std::vector<Column> columns;
    const TableDef* notesDef = findTableDef(u"Notes");
    for (size_t i = 0; i < std::size(fields); ++i) {
        if (!chosen(i))
            continue;
        const FieldDef* f = notesDef->field(QString::fromLatin1(fields[i]));
        Column c;
        c.source = q.addColumn(QLatin1StringView(fields[i]));
        c.type = f->type;
        c.width = displayWidth(*f);
        c.header = QLatin1StringView(fields[i]);
        columns.push_back(c);
    }
    const bool detail = chosen(4);
    // The text is read whether or not the detail was chosen, but the loop uses it only when detail
    // is set.
    const int text = q.addColumn(QStringLiteral("NOTE"));
    const int rowId = q.addRowIdColumn();
    const int patient = q.addColumn(QStringLiteral("j1.PATNAME"));
    const Filter records = recordChoice(m_settings.records);
    // A note must belong to the group and have a joined account with a number; a note without such
    // an account is left out.
    const Filter scope = Filter::equal(QStringLiteral("ACTGRPORD"), m_group) &&
                         Filter::where(QStringLiteral("j1.ACTNUMBER"), Filter::Op::NotEmpty);
    q.setFilter(records.isEmpty() ? scope : scope && records);
    // The account number as second key keeps the notes of two patients with the same name from
    // mixing.
    q.setOrder({QStringLiteral("j1.PATNAME"), QStringLiteral("ACTNUMBER")});
    if (!q.error().isEmpty() || !q.run()) {
        m_result.error = q.error();
        return false;
    }
    const bool isFixed = m_settings.type == ExportSettings::FixedFormat;
    const auto join = [isFixed](const QStringList& cells) { return cells.join(isFixed ? QString() : QStringLiteral(",")); };
    QStringList cells;
    for (const Column& c : columns)
        cells << cell(c.header, c, true);
    if (!writeLine(join(cells)))
        return false;
    // The fields a note's further detail lines carry: empty ones.
    QStringList blanks;
    // In a fixed file these are spaces at full width, so that further detail lines start under the
    // first one.
    for (const Column& c : columns)
        blanks << cell(QString(), c, true);
    // The pair comes first in the pattern: tried after the single "\r", a "\r\n" would count as
    // two breaks and add an empty line.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    const qint64 total = m_progress ? q.size() : -1;
    while (q.next()) {
        if (!goOn(total, q.value(patient).toString()))
            return false;
        cells.clear();
        for (const Column& c : columns)
            cells << cell(valueText(q.value(c.source), c.type), c, true);
        bool ok = true;
        if (detail) {
            const QString note = q.value(text).toString();
            const QStringList lines = note.split(lineBreak);
            // Splitting an empty text still gives one empty part, so this case is told apart: such
            // a note gets one line with its columns and no detail cell.
            const bool none = note.isEmpty();
            // The note "A\r\nB" gives two lines: its columns followed by A, then the blanks
            // followed by B.
            for (qsizetype l = 0; l < (none ? 1 : lines.size()); ++l) {
                QStringList out = l == 0 ? cells : blanks;
                if (!none) {
                    Column whole;
                    // The width is the line's own length, so a fixed file neither cuts nor pads
                    // the detail text.
                    whole.width = int(lines[l].size());
                    out << cell(lines[l], whole, true);
                }
                // Once a line fails, ok keeps the later ones from being written.
                ok = ok && writeLine(join(out));
            }
        } else {
            ok = writeLine(join(cells));
        }
        // The id is kept once per note, after all its lines, so records counts notes and not lines
        // of the file.
        if (!ok || !keepRowId(rowIds, q.value(rowId).toLongLong()))
            return false;
    }
    if (!q.error().isEmpty()) {
        m_result.error = q.error();
        return false;
    }
    return true;
}

ExportResult ExportRun::run()
{
    // A file name of blanks counts as none; any other name is used as it was given, not trimmed.
    const QString path = m_settings.outputFile.trimmed().isEmpty() ? DefaultExportFile(m_connection)
                                                                    : m_settings.outputFile;
    m_result.file = path;
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and replaces the target at commit(), so an earlier
    // export of that name stays intact when this run fails or is canceled.
    QSaveFile out(path);
    QTemporaryFile rowIds;
    if (!out.open(QIODevice::WriteOnly) || !rowIds.open()) {
        m_result.error = QStringLiteral("Unable to create export file.");
        return m_result;
    }
    // Points to a local object and is therefore valid during this call alone, which is when
    // writeLine uses it.
    m_out = &out;
    OpenTables tables(m_connection);
    if (!openTables(tables, m_group, &m_result.error))
        return m_result;
    const bool notes = m_settings.database == ExportSettings::Notes;
    const bool written = notes ? exportNotes(tables, rowIds) : exportAccounts(tables, rowIds);
    // Only a file that is whole and in place marks its records.
    if (!written || !out.commit()) {
        out.cancelWriting();
        // A canceled run is not an error and gets no text, and a message set by a query is kept.
        // What remains are failed writes to the file or to the list of ids.
        if (!m_result.canceled && m_result.error.isEmpty())
            m_result.error = QStringLiteral("The export file %1 could not be written (is the disk full?).  No record "
                                            "was marked as exported.")
                                 .arg(QDir::toNativeSeparators(path));
        return m_result;
    }
    // Marks the table the row ids came from. A mark that fails does not undo the export: completed
    // is set all the same, and unmarked tells how many records are affected.
    m_result.unmarked = markExported(notes ? tables.notes : tables.accounts, rowIds);
    m_result.completed = true;
    return m_result;
}

} // namespace

ExportResult RunExport(Connection& connection, double groupNo, const ExportSettings& settings,
                       const ExportProgress& progress)
{
    ExportRun run(connection, groupNo, settings, progress);
    return run.run();
}

// Clears the marks of both accounts and notes and returns how many records changed in the two
// together, or -1 with the reason in error when opening or either update fails.
qint64 ResetExportMarks(Connection& connection, double groupNo, QString* error)
{
    OpenTables t(connection);
    if (!openTables(t, groupNo, error))
        return -1;
    qint64 changed = 0;
    for (Table* table : {&t.accounts, &t.notes}) {
        // Limits the update to marked records, so the others are neither written nor counted.
        table->setFilter(Filter::equal(QStringLiteral("EXPORTED"), true));
        const qint64 n = table->setFieldForAll(u"EXPORTED", false);
        if (n < 0) {
            *error = table->lastError();
            return -1;
        }
        changed += n;
    }
    return changed;
}

} // namespace qvr
