#include "imports/text_import.h"

#include "admin/session_user.h"
#include "core/helpers/date_helpers.h"
#include "core/services/message_service.h"
#include "core/storage/table_files.h"
#include "core/storage/transaction.h"
#include "imports/import_values.h"
#include "imports/text_reader.h"

#include <QElapsedTimer>
#include <QSet>

#include <array>
#include <memory>

namespace qvr {

namespace {

constexpr int kGroupMs = 2000;
constexpr int kProgressMs = 40;
constexpr int kKeptLineNumbers = 20;

const QString kCrLf = QStringLiteral("\r\n");

// One field entry of the set, resolved once before the first line.
struct Column {
    const ImportTarget* target = nullptr; // null: a name the record kind does not have
    int start = 0;
    int end = 0;
    int fieldIndex = -1; // in the table the target writes to
    int dropSlot = -1;   // in the result's list of dropped values
    int amountSlot = -1; // in kNumbers, for amounts
};

// The account amounts written on every line (absent columns write 0).
struct NumberSlot {
    const char* field;
    bool userField;
};
constexpr std::array<NumberSlot, 10> kNumbers{{{"TOTALCHGS", false},
                                               {"TOTALPAID", false},
                                               {"TOTALPATIENT", false},
                                               {"TOTALADJ", false},
                                               {"MISCNUM1", false},
                                               {"NUM1", true},
                                               {"NUM2", true},
                                               {"NUM3", true},
                                               {"NUM4", true},
                                               {"NUM5", true}}};

QString joinLines(const QString& a, const QString& b, const QString& c)
{
    QStringList lines;
    for (const QString& l : {a, b, c}) {
        const QString t = l.trimmed();
        if (!t.isEmpty())
            lines.append(t);
    }
    return lines.join(kCrLf);
}

QString kindWord(ValueKind kind, bool plural)
{
    switch (kind) {
    case ValueKind::Date:
        return plural ? QStringLiteral("dates") : QStringLiteral("date");
    case ValueKind::Number:
        return plural ? QStringLiteral("amounts") : QStringLiteral("amount");
    case ValueKind::OnOff:
        return plural ? QStringLiteral("on/off values") : QStringLiteral("on/off value");
    case ValueKind::Integer:
        return plural ? QStringLiteral("numbers") : QStringLiteral("number");
    case ValueKind::Text:
        break;
    }
    return plural ? QStringLiteral("values") : QStringLiteral("value");
}

class TextImporter {
public:
    TextImporter(Connection& connection, const ConfigSet& set, double groupNo, const TextImportHooks& hooks)
        : m_connection(connection), m_set(set), m_group(groupNo), m_hooks(hooks), m_notes(set.isNotes()),
          m_today(Today().year())
    {
    }

    TextImportResult run(const QString& fileName);

private:
    bool openTables();
    void resolveColumns();
    bool ensureTransaction();
    // Commits the open group; with goOn the next group begins on the same handles.
    bool commitGroup(bool goOn = false);
    void splitLine(const QString& line);
    // The line's account number, trimmed; empty when the line gives none.
    QString accountNumber() const;
    void importAccountLine(qint64 lineNumber);
    void importNoteLine(qint64 lineNumber);
    // Stores one column's value into the record; a value that cannot be read is counted.
    void assign(Table& table, const Column& column, const QString& value);
    void drop(const Column& column);
    bool writeAccountExtras();
    void lineFailed(qint64 lineNumber, const QString& reason);

    Connection& m_connection;
    const ConfigSet& m_set;
    double m_group;
    TextImportHooks m_hooks;
    bool m_notes;
    int m_today;
    TextImportResult m_result;

    Table m_accounts{&m_connection};
    Table m_fields{&m_connection};
    Table m_payers{&m_connection};
    Table m_noteRows{&m_connection};
    std::vector<Table*> m_written;
    std::unique_ptr<Transaction> m_tx;
    QElapsedTimer m_groupClock;
    int m_groupLines = 0;
    // Counts of the open group, added to the result when it commits.
    qint64 m_pendingAdded = 0;
    qint64 m_pendingOverwritten = 0;
    qint64 m_pendingPayers = 0;
    QSet<QString> m_pendingKnownPayers;
    // Payers the current line added to the two above, taken back when the line is undone.
    QStringList m_linePayers;
    qint64 m_linePayersCreated = 0;

    std::vector<Column> m_columns;
    // The columns that give the account number (the last one present on a line counts).
    std::vector<size_t> m_numberColumns;
    // Per line: the value of each column, or absent past the end of a short line.
    std::vector<QString> m_values;
    std::vector<bool> m_present;
    std::array<QString, int(LineBuffer::Count)> m_buffers;
    std::array<Money, kNumbers.size()> m_amounts;
    std::array<int, kNumbers.size()> m_amountFields{};
    QStringList m_noteLines;
    // Payer IDs known to be in the payer table (committed), so each is looked up once.
    QSet<QString> m_knownPayers;
};

bool TextImporter::openTables()
{
    if (m_notes) {
        m_noteRows.setIndexName(QStringLiteral("ORDACTNUMBER"));
        if (!OpenGroupTable(m_noteRows, GroupTable::Notes, m_group))
            return false;
        m_written = {&m_noteRows};
        return true;
    }
    m_accounts.setIndexName(QStringLiteral("ORDACTNUMBER"));
    m_fields.setIndexName(QStringLiteral("ORDACTNUMBER"));
    m_payers.setIndexName(QStringLiteral("CARRIER"));
    if (!OpenGroupTable(m_accounts, GroupTable::Accounts, m_group) ||
        !OpenGroupTable(m_fields, GroupTable::Fields, m_group) || !OpenCarriers(m_payers))
        return false;
    m_written = {&m_accounts, &m_fields, &m_payers};
    for (size_t i = 0; i < kNumbers.size(); ++i) {
        Table& t = kNumbers[i].userField ? m_fields : m_accounts;
        m_amountFields[i] = t.fieldIndex(kNumbers[i].field);
    }
    return true;
}

void TextImporter::resolveColumns()
{
    for (const QString& entry : m_set.Fields) {
        Column c;
        c.target = FindImportTarget(FieldEntryName(entry), m_notes);
        c.start = FieldEntryStart(entry);
        c.end = FieldEntryEnd(entry);
        if (c.target) {
            switch (c.target->kind) {
            case TargetKind::Account:
                c.fieldIndex = m_accounts.fieldIndex(c.target->field);
                break;
            case TargetKind::UserField:
                c.fieldIndex = m_fields.fieldIndex(c.target->field);
                break;
            case TargetKind::Note:
                c.fieldIndex = m_noteRows.fieldIndex(c.target->field);
                break;
            default:
                break;
            }
            if (c.target->value == ValueKind::Number) {
                for (size_t i = 0; i < kNumbers.size(); ++i) {
                    if (c.target->field == QLatin1String(kNumbers[i].field))
                        c.amountSlot = int(i);
                }
            }
            if (c.target->value != ValueKind::Text) {
                c.dropSlot = int(m_result.dropped.size());
                m_result.dropped.append({c.target->name, c.target->value, 0});
            }
        }
        if (c.target && c.target->field == u"ACTNUMBER")
            m_numberColumns.push_back(m_columns.size());
        m_columns.push_back(c);
    }
    m_values.resize(m_columns.size());
    m_present.resize(m_columns.size());
}

bool TextImporter::ensureTransaction()
{
    if (m_tx)
        return true;
    m_tx = std::make_unique<Transaction>(m_written);
    if (!m_tx->isActive()) {
        m_result.error = m_tx->error();
        m_tx.reset();
        return false;
    }
    // The account file's many indexes are written all over: a larger cache spares rereading
    // and rewriting the same pages in every group.
    m_tx->widenCache(64);
    m_groupLines = 0;
    m_groupClock.start();
    return true;
}

bool TextImporter::commitGroup(bool goOn)
{
    if (!m_tx)
        return true;
    const bool ok = goOn ? m_tx->commitAndContinue() : m_tx->commit();
    if (!ok) {
        m_result.error =
            QStringLiteral("The last %1 lines read could not be saved: %2").arg(m_groupLines).arg(m_tx->error());
    } else {
        m_result.added += m_pendingAdded;
        m_result.overwritten += m_pendingOverwritten;
        m_result.payersAdded += m_pendingPayers;
        m_knownPayers.unite(m_pendingKnownPayers);
    }
    m_pendingAdded = m_pendingOverwritten = m_pendingPayers = 0;
    m_pendingKnownPayers.clear();
    if (m_tx->isActive()) {
        m_groupLines = 0;
        m_groupClock.start();
    } else {
        m_tx.reset(); // the next line begins again, or reports why it cannot
    }
    return ok;
}

void TextImporter::splitLine(const QString& line)
{
    std::fill(m_present.begin(), m_present.end(), false);
    if (m_set.isFixed()) {
        for (size_t i = 0; i < m_columns.size(); ++i) {
            m_values[i] = FixedWidthField(line, m_columns[i].start, m_columns[i].end);
            m_present[i] = true;
        }
        return;
    }
    DelimitedLine fields(line, m_set.separator(), m_set.qualifier());
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (!fields.next(&m_values[i]))
            break;
        m_present[i] = true;
    }
    if (fields.unclosedQualifier()) {
        ++m_result.unclosedQuoteLines;
        if (m_result.unclosedQuoteLineNumbers.size() < kKeptLineNumbers)
            m_result.unclosedQuoteLineNumbers.append(m_result.linesRead);
    }
}

void TextImporter::drop(const Column& column)
{
    if (column.dropSlot >= 0)
        ++m_result.dropped[column.dropSlot].count;
}

void TextImporter::assign(Table& table, const Column& column, const QString& value)
{
    if (column.fieldIndex < 0)
        return;
    switch (column.target->value) {
    case ValueKind::Text:
        table.setValue(column.fieldIndex, value);
        return;
    case ValueKind::Date: {
        QDate d;
        if (!ImportDate(value, &d, m_today))
            return drop(column);
        table.setValue(column.fieldIndex, d.isValid() ? QVariant(d) : QVariant());
        return;
    }
    case ValueKind::Integer: {
        qint64 n = 0;
        if (!ImportInteger(value, &n))
            return drop(column);
        table.setValue(column.fieldIndex, n);
        return;
    }
    case ValueKind::OnOff: {
        bool on = false;
        if (!ImportOnOff(value, &on))
            return drop(column);
        table.setValue(column.fieldIndex, on);
        return;
    }
    case ValueKind::Number:
        return; // amounts go through m_amounts
    }
}

void TextImporter::lineFailed(qint64 lineNumber, const QString& reason)
{
    if (m_tx)
        m_tx->undoUnit();
    for (const QString& id : std::as_const(m_linePayers))
        m_pendingKnownPayers.remove(id);
    m_pendingPayers -= m_linePayersCreated;
    ++m_result.failedLines;
    if (m_result.firstFailure.isEmpty())
        m_result.firstFailure = QStringLiteral("Line %1: %2").arg(lineNumber).arg(reason);
}

bool TextImporter::writeAccountExtras()
{
    for (size_t i = 0; i < kNumbers.size(); ++i) {
        if (m_amountFields[i] < 0)
            continue;
        if (kNumbers[i].userField)
            m_fields.setValue(m_amountFields[i], m_amounts[i].toDouble());
        else
            m_accounts.setValue(m_amountFields[i], QVariant::fromValue(m_amounts[i]));
    }
    const auto buffer = [&](LineBuffer b) -> QString& { return m_buffers[size_t(b)]; };
    if (!buffer(LineBuffer::FirstName).trimmed().isEmpty() && !buffer(LineBuffer::LastName).trimmed().isEmpty() &&
        m_accounts["PATNAME"].asString().trimmed().isEmpty())
        m_accounts["PATNAME"].setValue(buffer(LineBuffer::FirstName).trimmed() + u' ' +
                                       buffer(LineBuffer::LastName).trimmed());
    QString& line3 = buffer(LineBuffer::PatientAddress3);
    if (!buffer(LineBuffer::City).trimmed().isEmpty() && !buffer(LineBuffer::State).trimmed().isEmpty() &&
        !buffer(LineBuffer::Zip).trimmed().isEmpty() && line3.trimmed().isEmpty())
        line3 = buffer(LineBuffer::City).trimmed() + QStringLiteral(", ") + buffer(LineBuffer::State).trimmed() + u' ' +
                buffer(LineBuffer::Zip).trimmed();
    const QString address = joinLines(buffer(LineBuffer::PatientAddress1), buffer(LineBuffer::PatientAddress2), line3);
    if (!address.isEmpty())
        m_accounts["PATADDRESS"].setValue(address);

    for (int p = 0; p < 3; ++p) {
        const int base = int(LineBuffer::PayerId) + p * kPolicyStride;
        const QString id = m_buffers[size_t(base)].trimmed();
        if (id.isEmpty())
            continue;
        if (!m_knownPayers.contains(id) && !m_pendingKnownPayers.contains(id)) {
            if (!m_payers.findKey({id})) {
                if (!m_payers.append())
                    return false;
                m_payers["CARRIER"].setValue(id);
                m_payers["NAME"].setValue(id);
                m_payers["ADDRESS"].setValue(
                    joinLines(m_buffers[size_t(base + 1)], m_buffers[size_t(base + 2)], m_buffers[size_t(base + 3)]));
                m_payers["PHONE"].setValue(m_buffers[size_t(base + 4)].trimmed());
                m_payers["FAX"].setValue(m_buffers[size_t(base + 5)].trimmed());
                if (!m_payers.post())
                    return false;
                ++m_pendingPayers;
                ++m_linePayersCreated;
            }
            m_pendingKnownPayers.insert(id);
            m_linePayers.append(id);
        }
        m_accounts[QStringLiteral("POLICY%1CAR").arg(p + 1)].setValue(id);
    }
    return true;
}

QString TextImporter::accountNumber() const
{
    QString number;
    for (const size_t i : m_numberColumns) {
        if (m_present[i])
            number = m_values[i].trimmed();
    }
    return number;
}

void TextImporter::importAccountLine(qint64 lineNumber)
{
    m_linePayers.clear();
    m_linePayersCreated = 0;
    const QString number = accountNumber();
    if (number.isEmpty()) {
        ++m_result.withoutAccountNumber;
        return;
    }
    if (!ensureTransaction())
        return;
    const QVariantList key{m_group, number};
    bool found = m_accounts.findKey(key);
    if (found && m_set.Overwrite != 1) {
        if (m_set.Overwrite != 3) {
            ++m_result.skipped;
            return;
        }
        // Nobody else may wait on this workstation's write lock while the user thinks.
        if (!commitGroup())
            return;
        if (confirm(ExistingAccountQuestion(number), MsgButtons::YesNo) != MsgAnswer::Yes) {
            ++m_result.skipped;
            return;
        }
        if (!ensureTransaction())
            return;
        found = m_accounts.findKey(key);
    }
    if (!m_tx->beginUnit()) {
        m_result.error = m_tx->error();
        return;
    }
    bool ok = true;
    if (found) {
        ok = m_accounts.edit();
        if (ok && m_fields.findKey(key)) {
            ok = m_fields.edit();
        } else if (ok) {
            ok = m_fields.append();
            m_fields["ACTNUMBER"].setValue(number);
        }
    } else {
        ok = m_accounts.append() && m_fields.append();
        if (ok) {
            m_accounts["ACTNUMBER"].setValue(number);
            m_accounts["ACTIVE"].setValue(true);
            m_accounts["EXPORTED"].setValue(false);
            m_accounts["STATTYPE"].setValue(1);
            m_accounts["USER"].setValue(SessionUser.UserNo);
            m_accounts["DENIALTYPE"].setValue(1);
            m_accounts["PRIORITY"].setValue(1);
            m_fields["ACTNUMBER"].setValue(number);
        }
    }
    if (!ok)
        return lineFailed(lineNumber, m_accounts.lastError() + m_fields.lastError());
    m_accounts["ACTGRPORD"].setValue(m_group);
    m_fields["ACTGRPORD"].setValue(m_group);

    for (QString& b : m_buffers)
        b.clear();
    m_amounts.fill(Money());
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const Column& c = m_columns[i];
        if (!m_present[i] || !c.target)
            continue;
        const QString value = m_values[i].trimmed();
        switch (c.target->kind) {
        case TargetKind::Account:
            if (c.amountSlot >= 0) {
                if (!ImportNumber(value, &m_amounts[size_t(c.amountSlot)]))
                    drop(c);
            } else if (c.target->field != u"ACTNUMBER") {
                assign(m_accounts, c, value);
            }
            break;
        case TargetKind::UserField:
            if (c.amountSlot >= 0) {
                if (!ImportNumber(value, &m_amounts[size_t(c.amountSlot)]))
                    drop(c);
            } else {
                assign(m_fields, c, value);
            }
            break;
        case TargetKind::Buffer:
            m_buffers[size_t(c.target->buffer)] = value;
            break;
        default:
            break;
        }
    }
    if (!writeAccountExtras())
        return lineFailed(lineNumber, m_payers.lastError());
    if (!m_fields.post())
        return lineFailed(lineNumber, m_fields.lastError());
    if (!m_accounts.post())
        return lineFailed(lineNumber, m_accounts.lastError());
    if (!m_tx->endUnit()) {
        lineFailed(lineNumber, m_tx->error());
        return;
    }
    ++(found ? m_pendingOverwritten : m_pendingAdded);
    ++m_groupLines;
}

void TextImporter::importNoteLine(qint64 lineNumber)
{
    const QString number = accountNumber();
    if (number.isEmpty()) {
        ++m_result.withoutAccountNumber;
        return;
    }
    if (!ensureTransaction())
        return;
    if (!m_tx->beginUnit()) {
        m_result.error = m_tx->error();
        return;
    }
    if (!m_noteRows.append())
        return lineFailed(lineNumber, m_noteRows.lastError());
    m_noteLines.clear();
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const Column& c = m_columns[i];
        if (!m_present[i] || !c.target)
            continue;
        if (c.target->kind == TargetKind::NoteDetail)
            m_noteLines.append(m_values[i].trimmed());
        else if (c.target->kind == TargetKind::Note)
            assign(m_noteRows, c, m_values[i].trimmed());
    }
    m_noteRows["ACTNUMBER"].setValue(number);
    if (!m_noteLines.isEmpty())
        m_noteRows["NOTE"].setValue(m_noteLines.join(kCrLf));
    m_noteRows["ACTGRPORD"].setValue(m_group);
    if (!m_noteRows.post())
        return lineFailed(lineNumber, m_noteRows.lastError());
    if (!m_tx->endUnit())
        return lineFailed(lineNumber, m_tx->error());
    ++m_pendingAdded;
    ++m_groupLines;
}

TextImportResult TextImporter::run(const QString& fileName)
{
    if (!HasRequiredField(m_set)) {
        m_result.error = m_notes ? QStringLiteral("The field called, Patient Account Number, is required on each "
                                                  "record being imported.")
                                 : QStringLiteral("The field called, Account Number, is required on each record "
                                                  "being imported.");
        return m_result;
    }
    const qint64 lineCount = CountTextLines(fileName);
    TextLineReader reader;
    if (lineCount < 0 || !reader.open(fileName)) {
        m_result.error = QStringLiteral("Unable to open import file.");
        return m_result;
    }
    if (!openTables()) {
        m_result.error = QStringLiteral("The tables to import into could not be opened.");
        return m_result;
    }
    resolveColumns();

    QElapsedTimer progressClock;
    progressClock.start();
    QString line;
    for (;;) {
        if (m_hooks.cancel && *m_hooks.cancel) {
            m_result.cancelled = true;
            break;
        }
        if (!reader.readLine(&line))
            break;
        const qint64 lineNumber = ++m_result.linesRead;
        if (m_hooks.progress &&
            (lineNumber == 1 || lineNumber == lineCount || progressClock.elapsed() >= kProgressMs)) {
            m_hooks.progress(lineNumber, lineCount);
            progressClock.restart();
        }
        if (m_set.HeaderRow && lineNumber == 1)
            continue;
        splitLine(line);
        if (m_notes)
            importNoteLine(lineNumber);
        else
            importAccountLine(lineNumber);
        if (!m_result.error.isEmpty())
            break;
        if (m_tx && (m_groupLines >= m_hooks.groupLines || m_groupClock.elapsed() >= kGroupMs) &&
            !commitGroup(true))
            break;
    }
    if (reader.readFailed() && m_result.error.isEmpty())
        m_result.error = QStringLiteral("The import file could not be read after line %1.").arg(m_result.linesRead);
    // What was read before a failure or a cancel is kept; a failed commit has nothing left to keep.
    if (m_tx && m_tx->isActive())
        commitGroup();
    m_result.dropped.removeIf([](const DroppedValues& d) { return d.count == 0; });
    return m_result;
}

} // namespace

QStringList TextImportResult::droppedTexts() const
{
    QStringList texts;
    for (const DroppedValues& d : dropped) {
        texts.append(QStringLiteral("%1 %2 could not be read in %3.")
                         .arg(d.count)
                         .arg(kindWord(d.kind, d.count != 1))
                         .arg(d.name));
    }
    return texts;
}

TextImportResult RunTextImport(Connection& connection, const ConfigSet& set, const QString& fileName, double groupNo,
                               const TextImportHooks& hooks)
{
    TextImporter importer(connection, set, groupNo, hooks);
    return importer.run(fileName);
}

QString ExistingAccountQuestion(const QString& accountNumber)
{
    return QStringLiteral("An existing Account Number ") + accountNumber +
           QStringLiteral(" was found.\r\n\r\nClick Yes to replace the existing account, or No to skip this one.");
}

} // namespace qvr
