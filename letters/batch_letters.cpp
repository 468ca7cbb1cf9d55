#include "letters/batch_letters.h"

#include "accounts/account_editing.h"
#include "core/helpers/date_helpers.h"
#include "core/services/message_service.h"
#include "core/storage/table_files.h"
#include "core/storage/transaction.h"
#include "letters/account_letters.h"
#include "letters/letter_editing.h"
#include "letters/merge_keywords.h"
#include "richtext/document_properties.h"
#include "richtext/page_layout.h"
#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPagedPaintDevice>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <memory>
#include <vector>

namespace qvr {

namespace {

// The fields a working record takes from an account, and a new account from a working
// record. The policy file dates and MISC3 stay behind, so their keywords are empty.
constexpr const char* kCopiedFields[] = {
    "ACTNUMBER",      "PATNAME",    "TOTALCHGS",  "ADMITDATE",    "DISCGDATE",      "POLICY1",
    "POLICY1CAR",     "PATADDRESS", "PATPHONE",   "PROCCODE",     "DISCGDIAG",      "ATTENDPHY",
    "POLICY2",        "POLICY2CAR", "POLICY3",    "POLICY3CAR",   "POLICY1EFF",     "POLICY2EFF",
    "POLICY3EFF",     "POLICY1EMP", "POLICY2EMP", "POLICY3EMP",   "POLICY1INSURED", "POLICY2INSURED",
    "POLICY3INSURED", "PATSSN",     "TOTALPAID",  "TOTALPATIENT", "TOTALADJ",       "CLAIMNUMBER"};

// The account name typed for a new patient; the account table has no other place for it.
constexpr const char* kAccountName = "MISC1";

// A working record stored by finalising carries this mark (in the same transaction as
// its letter), so a finalising run that was cut short resumes after it.
constexpr const char* kStoredMark = "EXPORTED";

BatchLetters::Result outcome(BatchLetters::Outcome o, const QString& message = {}, qint64 count = 0)
{
    return {o, message, count};
}

// The rows of a table in its order, as row ids: the rows themselves (letters, status
// notes) are then read one at a time, so a long batch costs no more memory than a short
// one. Stepping with next() would keep the rows passed for stepping back.
std::vector<qint64> rowIds(Table& table)
{
    std::vector<qint64> ids;
    std::vector<Table::Row> chunk;
    Table::Row last;
    constexpr int kChunk = 128;
    for (;;) {
        chunk.clear();
        if (!table.readRows(ids.empty() ? nullptr : &last, ids.empty(), 0, kChunk, &chunk) || chunk.empty())
            break;
        for (const Table::Row& row : chunk)
            ids.push_back(row.rowId);
        last = std::move(chunk.back());
        if (int(chunk.size()) < kChunk)
            break;
    }
    return ids;
}

struct FilterReset {
    Table& table;
    ~FilterReset() { table.clearFilter(); }
};

void readDocument(const QString& rtf, QTextDocument& document)
{
    if (!rtf.isEmpty())
        readRtf(rtf.toLatin1(), document);
}

// Inserts the whole of `part` at the cursor.
void insertDocument(QTextCursor& cursor, const QTextDocument& part)
{
    if (!part.isEmpty())
        cursor.insertFragment(QTextDocumentFragment(&part));
}

std::unique_ptr<QTextDocument> cloneDocument(const QTextDocument& document)
{
    std::unique_ptr<QTextDocument> copy(document.clone());
    // What travels beside the text (page settings, picture data) is kept as properties.
    for (const QByteArray& name : document.dynamicPropertyNames())
        copy->setProperty(name.constData(), document.property(name.constData()));
    copy->setUndoRedoEnabled(false);
    return copy;
}

} // namespace

QString DuplicateNewPatientMessage(const QString& groupName)
{
    return QStringLiteral("One or more of the new patients you have added already exists in the ") + groupName +
           QStringLiteral(" account group.  Please return to the Select Patients screen and delete these patients.");
}

BatchLetters::BatchLetters(Connection& connection, const QString& userNo)
    : m_connection(connection), m_userNo(userNo), m_batch(&connection), m_letter(&connection), m_temp(&connection)
{
}

BatchLetters::~BatchLetters()
{
    finish();
}

QString BatchLetters::workFile(const QString& suffix) const
{
    return QStringLiteral("Temp/") + m_userNo + suffix;
}

bool BatchLetters::openWork(Table& table, const QString& suffix, const QString& index)
{
    table.close();
    table.setIndexName(index);
    return OpenTableFile(table, workFile(suffix), QStringLiteral("Accounts"), QStringLiteral("adt, adi, adm"));
}

bool BatchLetters::emptyWork(Table& table)
{
    table.cancelRange();
    table.clearFilter();
    if (table.deleteAll() < 0) {
        error(QStringLiteral("The working file %1 could not be emptied: %2").arg(table.tableName(), table.lastError()));
        return false;
    }
    table.first();
    return true;
}

bool BatchLetters::start(const QString& groupName, double groupNo)
{
    m_groupName = groupName;
    m_groupNo = groupNo;
    // The working tables live in Temp/, which a new data folder does not have yet.
    const QString folder = m_connection.resolveDataPath(QStringLiteral("Temp"));
    if (!QDir().mkpath(folder)) {
        error(QStringLiteral("The folder %1 could not be created.").arg(QDir::toNativeSeparators(folder)));
        return false;
    }
    Table fields(&m_connection);
    fields.setIndexName(QStringLiteral("ORDACTNUMBER"));
    if (!OpenGroupTable(fields, GroupTable::Fields, m_groupNo))
        return false;
    return openWork(m_batch, QStringLiteral("batch"), QStringLiteral("ACTNUMBER")) && emptyWork(m_batch) &&
           openWork(m_letter, QStringLiteral("letter"), QStringLiteral("ACTNUMBER")) && emptyWork(m_letter);
}

void BatchLetters::finish()
{
    const std::pair<Table*, const char*> work[] = {{&m_batch, "batch"}, {&m_letter, "letter"}, {&m_temp, "batchtemp"}};
    for (const auto& [table, suffix] : work) {
        table->close();
        const QString path =
            m_connection.resolveDataPath(workFile(QString::fromLatin1(suffix)) + QStringLiteral(".adt"));
        if (QFile::exists(path)) {
            m_connection.release(path);
            QFile::remove(path);
            QFile::remove(path + QStringLiteral("-journal"));
        }
    }
}

bool BatchLetters::setGroup(const QString& groupName, double groupNo)
{
    m_groupName = groupName;
    m_groupNo = groupNo;
    return true;
}

bool BatchLetters::setTemplate(const QString& rtf)
{
    const bool found = m_letter.findKey({QString::fromLatin1(kBatchLetterKey)});
    if (!(found ? m_letter.edit() : m_letter.append())) {
        error(m_letter.lastError());
        return false;
    }
    m_letter["ACTNUMBER"].setValue(QString::fromLatin1(kBatchLetterKey));
    m_letter["STATNOTE"].setValue(rtf);
    if (!m_letter.post()) {
        error(m_letter.lastError());
        m_letter.cancel();
        return false;
    }
    return true;
}

QString BatchLetters::templateText()
{
    return m_letter.findKey({QString::fromLatin1(kBatchLetterKey)}) ? m_letter["STATNOTE"].asString() : QString();
}

qint64 BatchLetters::newPatientCount()
{
    if (!m_batch.isOpen())
        return 0;
    m_batch.setFilter(Filter::equal(QStringLiteral("MISCBOOL"), true));
    const qint64 n = m_batch.recordCount();
    m_batch.clearFilter();
    return n;
}

bool BatchLetters::setMark(const QString& accountNo, bool marked)
{
    Table accounts(&m_connection);
    accounts.setIndexName(QStringLiteral("ORDACTNUMBER"));
    if (!OpenTableFile(accounts, QStringLiteral("Accounts"), QStringLiteral("Accounts"),
                       QStringLiteral("adt, adi, adm")))
        return false;
    if (!accounts.findKey({m_groupNo, accountNo}))
        return false;
    if (accounts["MISCBOOL"].asBoolean() == marked)
        return true;
    if (!accounts.edit()) {
        error(accounts.lastError());
        return false;
    }
    accounts["MISCBOOL"].setValue(marked);
    if (!accounts.post()) {
        error(accounts.lastError());
        accounts.cancel();
        return false;
    }
    return true;
}

qint64 BatchLetters::markedCount()
{
    Table accounts(&m_connection);
    accounts.setIndexName(QStringLiteral("ORDACTNUMBER"));
    if (!OpenGroupTable(accounts, GroupTable::Accounts, m_groupNo))
        return 0;
    accounts.setFilter(Filter::equal(QStringLiteral("MISCBOOL"), true));
    return accounts.recordCount();
}

qint64 BatchLetters::generatedCount()
{
    return m_temp.isOpen() ? m_temp.recordCount() : 0;
}

BatchLetters::Result BatchLetters::generate(const BatchProgress& progress)
{
    Table accounts(&m_connection), fields(&m_connection), payers(&m_connection), config(&m_connection),
        groups(&m_connection);
    accounts.setIndexName(QStringLiteral("ORDACTNUMBER"));
    fields.setIndexName(QStringLiteral("ORDACTNUMBER"));
    if (!OpenGroupTable(accounts, GroupTable::Accounts, m_groupNo) ||
        !OpenGroupTable(fields, GroupTable::Fields, m_groupNo) || !OpenCarriers(payers) || !OpenConfig(config) ||
        !OpenAccountGroups(groups))
        return outcome(Outcome::Failed);

    // A new patient must not be an account of the group already, by number or by name.
    Table byName(&m_connection);
    byName.setIndexName(QStringLiteral("ORDPATNAME"));
    if (!OpenGroupTable(byName, GroupTable::Accounts, m_groupNo))
        return outcome(Outcome::Failed);
    // A new patient whose "Include" was unticked stays out of the batch. The window lists
    // them all again afterwards, whichever way generating ends.
    m_batch.setFilter(Filter::equal(QStringLiteral("MISCBOOL"), true));
    const FilterReset unfiltered{m_batch};
    for (qint64 id : rowIds(m_batch)) {
        if (!m_batch.locateRowId(id))
            return outcome(Outcome::Failed, m_batch.lastError());
        if (accounts.findKey({m_groupNo, m_batch["ACTNUMBER"].asString()}) ||
            byName.findKey({m_groupNo, m_batch["PATNAME"].asString()}))
            return outcome(Outcome::Refused, DuplicateNewPatientMessage(m_groupName));
    }

    if (!openWork(m_temp, QStringLiteral("batchtemp"), QString()) || !emptyWork(m_temp))
        return outcome(Outcome::Failed);
    const QString templateRtf = templateText();

    // New patients first, then the marked accounts of the group in account-number order.
    accounts.setFilter(Filter::equal(QStringLiteral("MISCBOOL"), true));
    const qint64 total = m_batch.recordCount() + accounts.recordCount();
    if (total == 0)
        return outcome(Outcome::Refused, QString::fromLatin1(kNoPatientsSelected));
    qint64 done = 0;
    {
        BatchTransaction tx({&m_temp});
        for (Table* source : {&m_batch, &accounts}) {
            const bool existing = source == &accounts;
            for (qint64 id : rowIds(*source)) {
                if (!source->locateRowId(id))
                    return outcome(Outcome::Failed, source->lastError());
                if (!m_temp.append())
                    return outcome(Outcome::Failed, m_temp.lastError());
                for (const char* f : kCopiedFields)
                    m_temp[f].setValue((*source)[f].value());
                if (!existing)
                    m_temp[kAccountName].setValue((*source)[kAccountName].value());
                m_temp["ACTGRPORD"].setValue(m_groupNo);
                m_temp["ACTIVE"].setValue(true);
                m_temp["MISCBOOL"].setValue(existing);
                m_temp["STATNOTE"].setValue(templateRtf);
                if (!m_temp.post() || !tx.step())
                    return outcome(Outcome::Failed, m_temp.lastError().isEmpty() ? tx.error() : m_temp.lastError());
            }
        }
        if (!tx.finish())
            return outcome(Outcome::Failed, tx.error());
    }

    // Every letter of the batch has the same frame: header, an empty paragraph, the
    // template, a paragraph break and the footer, on the group's margins. It is composed
    // once; each record merges a copy of it.
    config.first();
    SetDefaultLetter(groups, config, m_groupName);
    const LetterFrame parts = CurrentLetterFrame(groups, config, m_groupName);
    QTextDocument header, footer;
    readDocument(parts.header, header);
    readDocument(parts.footer, footer);
    QTextDocument frame;
    readDocument(templateRtf, frame);
    {
        QTextCursor cursor(&frame);
        cursor.movePosition(QTextCursor::Start);
        cursor.insertBlock();
        cursor.movePosition(QTextCursor::Start);
        // The header keeps a paragraph of its own above the empty one.
        if (!header.isEmpty()) {
            insertDocument(cursor, header);
            cursor.insertBlock();
        }
        cursor.movePosition(QTextCursor::End);
        cursor.insertBlock();
        insertDocument(cursor, footer);
    }
    PageSettings page = pageSettings(frame);
    page.marginLeft = qRound(NewLetterMargins.left * kTwipsPerInch);
    page.marginRight = qRound(NewLetterMargins.right * kTwipsPerInch);
    page.marginTop = qRound(NewLetterMargins.top * kTwipsPerInch);
    page.marginBottom = qRound(NewLetterMargins.bottom * kTwipsPerInch);
    setPageSettings(frame, page);

    const std::vector<qint64> ids = rowIds(m_temp);
    BatchTransaction tx({&m_temp});
    for (qint64 id : ids) {
        if (progress && !progress(done, total))
            return outcome(Outcome::Cancelled);
        if (!m_temp.locateRowId(id))
            return outcome(Outcome::Failed, m_temp.lastError());
        const QString number = m_temp["ACTNUMBER"].asString();
        // The user-field record of the account, if it has one; a new patient has none.
        if (!fields.findKey({m_groupNo, number}))
            fields.first();
        LoadMergeValues(m_temp, payers, config, m_groupName, fields, groups);
        std::unique_ptr<QTextDocument> letter = cloneDocument(frame);
        MergeLetter(*letter);
        if (!m_temp.edit())
            return outcome(Outcome::Failed, m_temp.lastError());
        m_temp["STATNOTE"].setValue(QString::fromLatin1(writeRtf(*letter)));
        if (!m_temp.post() || !tx.step())
            return outcome(Outcome::Failed, m_temp.lastError().isEmpty() ? tx.error() : m_temp.lastError());
        ++done;
    }
    if (!tx.finish())
        return outcome(Outcome::Failed, tx.error());
    if (progress)
        progress(done, total);
    m_temp.first();
    return outcome(Outcome::Done, {}, done);
}

BatchLetters::Result BatchLetters::print(QPagedPaintDevice& device, const BatchProgress& progress)
{
    if (!m_temp.isOpen())
        return outcome(Outcome::Failed, QStringLiteral("There are no letters to print."));
    const std::vector<qint64> ids = rowIds(m_temp);
    DocumentPrintJob job(device);
    qint64 done = 0;
    for (qint64 id : ids) {
        if (progress && !progress(done, qint64(ids.size())))
            break;
        if (!m_temp.locateRowId(id))
            return outcome(Outcome::Failed, m_temp.lastError());
        QTextDocument letter;
        readDocument(m_temp["STATNOTE"].asString(), letter);
        if (done == 0)
            preparePrintDevice(pageSettings(letter), device);
        if (!job.print(letter))
            return outcome(Outcome::Failed, job.errorText());
        ++done;
    }
    if (!job.finish())
        return outcome(Outcome::Failed, job.errorText());
    m_temp.first();
    if (done < qint64(ids.size()))
        return outcome(Outcome::Cancelled, {}, done);
    return outcome(Outcome::Done, {}, done);
}

BatchLetters::Result BatchLetters::finalise(const QString& description, const QString& letterName,
                                            const BatchProgress& progress)
{
    if (!m_temp.isOpen())
        return outcome(Outcome::Failed, QStringLiteral("There are no letters to store."));
    Table accounts(&m_connection), fields(&m_connection), letters(&m_connection);
    accounts.setIndexName(QStringLiteral("ORDACTNUMBER"));
    fields.setIndexName(QStringLiteral("ORDACTNUMBER"));
    letters.setIndexName(QStringLiteral("ORDACTNUMBER"));
    if (!OpenGroupTable(accounts, GroupTable::Accounts, m_groupNo) ||
        !OpenGroupTable(fields, GroupTable::Fields, m_groupNo) ||
        !OpenGroupTable(letters, GroupTable::Letters, m_groupNo))
        return outcome(Outcome::Failed);

    const QDate today = Today();
    const std::vector<qint64> ids = rowIds(m_temp);
    const qint64 total = qint64(ids.size());
    qint64 done = 0;
    // Each account is one unit: its letter, the new account with its user-field row and
    // the working record's stored mark commit together or not at all. Units are committed
    // in groups, which a crash loses whole, marks included, so the next run redoes them.
    Transaction tx{&accounts, &fields, &letters, &m_temp};
    if (!tx.isActive())
        return outcome(Outcome::Failed, tx.error());
    QElapsedTimer sinceCommit;
    sinceCommit.start();
    int inGroup = 0;
    const auto failUnit = [&](const QString& text) {
        tx.undoUnit();
        tx.commit();
        return outcome(Outcome::Failed, text, done);
    };
    for (qint64 id : ids) {
        if (progress && !progress(done, total)) {
            tx.commit();
            return outcome(Outcome::Cancelled, {}, done);
        }
        if (!m_temp.locateRowId(id))
            return failUnit(m_temp.lastError());
        if (m_temp[kStoredMark].asBoolean()) {
            ++done;
            continue;
        }
        if (stopFinaliseAfter >= 0 && done == stopFinaliseAfter) {
            tx.commit();
            return outcome(Outcome::Failed, QStringLiteral("Stopped."), done);
        }
        if (!tx.beginUnit())
            return failUnit(tx.error());
        const QString number = m_temp["ACTNUMBER"].asString();
        if (!m_temp["MISCBOOL"].asBoolean()) {
            if (!accounts.append())
                return failUnit(accounts.lastError());
            for (const char* f : kCopiedFields)
                accounts[f].setValue(m_temp[f].value());
            accounts[kAccountName].setValue(m_temp[kAccountName].value());
            accounts["ACTGRPORD"].setValue(m_groupNo);
            accounts["STATNOTE"].setValue(QString());
            SetNewAccountDefaults(accounts, today);
            if (!accounts.post())
                return failUnit(accounts.lastError());
            if (!fields.findKey({m_groupNo, number}) && !AppendUserFieldRecord(fields, m_groupNo, number))
                return failUnit(fields.lastError());
        }
        if (!letters.append())
            return failUnit(letters.lastError());
        letters["ACTGRPORD"].setValue(m_groupNo);
        letters["ACTNUMBER"].setValue(number);
        letters["DESC"].setValue(description);
        letters["LETTERNAME"].setValue(letterName);
        letters["DATECREATE"].setValue(today);
        letters["DATEFPRINT"].setValue(today);
        letters["DATELPRINT"].setValue(today);
        letters["LETTER"].setValue(m_temp["STATNOTE"].value());
        if (!letters.post())
            return failUnit(letters.lastError());
        if (!m_temp.edit())
            return failUnit(m_temp.lastError());
        m_temp[kStoredMark].setValue(true);
        if (!m_temp.post() || !tx.endUnit())
            return failUnit(m_temp.lastError().isEmpty() ? tx.error() : m_temp.lastError());
        ++done;
        if (++inGroup >= 200 || sinceCommit.elapsed() >= 250) {
            if (!tx.commitAndContinue() || !tx.isActive())
                return outcome(Outcome::Failed, tx.error(), done);
            inGroup = 0;
            sinceCommit.restart();
        }
    }
    accounts.setFilter(Filter::equal(QStringLiteral("MISCBOOL"), true));
    if (accounts.setFieldForAll(u"MISCBOOL", false) < 0) {
        const QString text = accounts.lastError();
        tx.commit();
        return outcome(Outcome::Failed, text, done);
    }
    if (!tx.commit())
        return outcome(Outcome::Failed, tx.error(), done);
    if (progress)
        progress(done, total);
    return outcome(Outcome::Done, {}, done);
}

} // namespace qvr
