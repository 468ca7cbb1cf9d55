// Builds the sample accounts of StartFiles/Demo/: remittance files of our own making are
// imported into the "Sample" group by the real 835 import, then the accounts are worked as
// a clerk would (status, priority, follow-up, denial type), get notes through the Account
// Center's note rules and letters through its letter rules. Every name, number and payer
// is invented. Runs as of DemoAnchorDate(), so the output is the same on every build.
//   qvr_mkdemo <program folder> <output folder>
#include "startfiles/demo/demo_remittance.h"

#include "accounts/account_editing.h"
#include "core/helpers/date_helpers.h"
#include "core/helpers/file_helpers.h"
#include "core/storage/catalogue.h"
#include "core/storage/connection.h"
#include "core/storage/demo_data.h"
#include "core/storage/money.h"
#include "core/storage/table_files.h"
#include "core/storage/transaction.h"
#include "imports/x12_835.h"
#include "imports/x12_835_import.h"
#include "letters/account_letters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

using namespace qvr;

namespace {

constexpr double kSampleGroup = 3; // ACTGRPORD of "Sample" in the seed
const QString kSampleGroupName = QStringLiteral("Sample");

// The tables the demo writes rows into; the others stay as their templates.
constexpr const char* kDemoTables[] = {"Accounts",    "Fields",   "AdjClaim", "AdjSvc", "Services",
                                       "TransImport", "Carriers", "Notes",    "Letters"};

bool failed(const QString& text)
{
    std::fprintf(stderr, "qvr_mkdemo: %s\n", qPrintable(text));
    return false;
}

QDate at(int daysBeforeAnchor)
{
    return DemoAnchorDate().addDays(-daysBeforeAnchor);
}

bool importRemittances(Connection& connection, const QString& folder, const std::vector<DemoClaim>& claims)
{
    FixedClock clock(QDateTime(DemoAnchorDate(), QTime(9, 0)));
    ScopedClock scoped(clock);
    for (const DemoRemittance& r : DemoRemittances(claims)) {
        const QString path = folder + r.fileName;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(r.text) != r.text.size())
            return failed(QStringLiteral("cannot write %1").arg(path));
        file.close();
        // Each file arrives on its own day, which gives the accounts their placement dates.
        clock.setNow(QDateTime(at(r.daysBeforeAnchor), QTime(7, 30)));
        const Remit835File read = ReadRemit835(path);
        if (!read.error.isEmpty())
            return failed(QStringLiteral("%1: %2").arg(path, read.error));
        const Remit835ImportResult result = ImportRemit835(
            connection, read, std::vector<bool>(read.claims.size(), true), kSampleGroup, QStringLiteral("000"), path);
        if (!result.error.isEmpty() || result.failed > 0 || result.imported != qint64(read.claims.size()))
            return failed(QStringLiteral("%1: %2 of %3 claims imported. %4 %5")
                              .arg(r.fileName)
                              .arg(result.imported)
                              .arg(read.claims.size())
                              .arg(result.error, result.firstFailure));
    }
    return true;
}

// The workflow fields a clerk would have set by the anchor day.
bool workAccounts(Connection& connection, const std::vector<DemoClaim>& claims)
{
    Table accounts(&connection);
    accounts.setIndexName(QStringLiteral("ORDACTNUMBER"));
    if (!OpenGroupTable(accounts, GroupTable::Accounts, kSampleGroup))
        return failed(QStringLiteral("cannot open the accounts"));
    BatchTransaction tx({&accounts});
    for (const DemoClaim& c : claims) {
        if (!accounts.findKey({kSampleGroup, c.claimNumber}))
            return failed(QStringLiteral("the import made no account %1").arg(c.claimNumber));
        if (!accounts.edit())
            return failed(accounts.lastError());
        accounts["STATTYPE"].setValue(c.status);
        accounts["PRIORITY"].setValue(c.priority);
        accounts["DENIALTYPE"].setValue(c.denialType);
        accounts["ACTIVE"].setValue(c.active);
        accounts["FUDATE"].setValue(c.followUpDays == kNoFollowUp ? QDate() : DemoAnchorDate().addDays(c.followUpDays));
        accounts["ADMITDATE"].setValue(at(c.serviceDaysBeforeAnchor));
        accounts["DISCGDATE"].setValue(at(c.serviceDaysBeforeAnchor - c.stayDays));
        if (c.recoveredCents > 0) {
            accounts["MISCNUM1"].setValue(QVariant::fromValue(Money::fromCents(c.recoveredCents)));
            accounts["MISCDATE"].setValue(at(c.recoveredDaysBeforeAnchor));
        }
        if (!accounts.post() || !tx.step())
            return failed(accounts.lastError().isEmpty() ? tx.error() : accounts.lastError());
    }
    return tx.finish() || failed(tx.error());
}

QString noteRtf(const QString& text)
{
    QString escaped;
    for (const QChar ch : text) {
        if (ch == u'\\' || ch == u'{' || ch == u'}')
            escaped += u'\\';
        escaped += ch;
    }
    return QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 ") + escaped +
           QStringLiteral("\\par}");
}

// The payers the import added, sorted into payer groups.
bool groupPayers(Connection& connection)
{
    Table payers(&connection);
    payers.setIndexName(QStringLiteral("CARRIER"));
    if (!OpenCarriers(payers))
        return failed(QStringLiteral("cannot open the payers"));
    for (int p = 0; p < int(DemoPayerNames().size()); ++p) {
        if (!payers.findKey({DemoPayerId(p)}) || !payers.edit())
            return failed(QStringLiteral("the import added no payer %1").arg(DemoPayerNames()[size_t(p)]));
        payers["GROUPID"].setValue(DemoPayerGroup(p));
        if (!payers.post())
            return failed(payers.lastError());
    }
    return true;
}

// Notes saved as the Account Center saves them: dated the day they were written, the
// follow-up date moved with the note where the clerk moved it.
bool writeNotes(Connection& connection, const std::vector<DemoClaim>& claims)
{
    Table accounts(&connection);
    accounts.setIndexName(QStringLiteral("ORDACTNUMBER"));
    Table notes(&connection);
    notes.setIndexName(QStringLiteral("ORDACTNUMBER"));
    if (!OpenGroupTable(accounts, GroupTable::Accounts, kSampleGroup) ||
        !OpenGroupTable(notes, GroupTable::Notes, kSampleGroup))
        return failed(QStringLiteral("cannot open the accounts and notes"));
    FixedClock clock(QDateTime(DemoAnchorDate(), QTime(9, 0)));
    ScopedClock scoped(clock);
    for (const DemoClaim& c : claims) {
        for (const DemoNote& n : c.notes) {
            clock.setNow(QDateTime(at(n.daysBeforeAnchor), QTime(10, 15)));
            if (!accounts.findKey({kSampleGroup, c.claimNumber}) || !BeginNote(notes, kSampleGroup, c.claimNumber))
                return failed(QStringLiteral("cannot begin a note for %1").arg(c.claimNumber));
            notes["NOTEDESC"].setValue(n.title);
            notes["NOTE"].setValue(noteRtf(n.text));
            const QDate followUp = accounts["FUDATE"].asDate();
            const NoteSave saved = SaveNoteWithFollowUp(notes, accounts, accounts.rowId(), followUp, followUp);
            if (saved.result != NoteSaveResult::Saved)
                return failed(QStringLiteral("note of %1: %2").arg(c.claimNumber, saved.error));
        }
    }
    return true;
}

// Letters as the New Letter command leaves them before its editor opens: header, master
// letter and footer with their markers, which the editor merges whenever the letter is
// opened or printed, so the merged date and amounts are those of that day.
bool writeLetters(Connection& connection, const std::vector<DemoClaim>& claims)
{
    Table config(&connection);
    Table groups(&connection);
    Table masters(&connection);
    Table letters(&connection);
    letters.setIndexName(QStringLiteral("ORDACTNUMBER"));
    if (!OpenConfig(config) || !OpenAccountGroups(groups) || !OpenMasterLetters(masters) ||
        !OpenGroupTable(letters, GroupTable::Letters, kSampleGroup))
        return failed(QStringLiteral("cannot open the letter tables"));
    config.first();
    FixedClock clock(QDateTime(DemoAnchorDate(), QTime(9, 0)));
    ScopedClock scoped(clock);
    for (const DemoClaim& c : claims) {
        if (c.letterId == 0)
            continue;
        bool found = false;
        for (bool ok = masters.first(); ok && !found; ok = masters.next())
            found = masters["LETTERID"].asInteger() == c.letterId;
        if (!found)
            return failed(QStringLiteral("no master letter %1").arg(c.letterId));
        clock.setNow(QDateTime(at(c.letterDaysBeforeAnchor), QTime(11, 0)));
        SetDefaultLetter(groups, config, kSampleGroupName);
        const LetterFrame frame = CurrentLetterFrame(groups, config, kSampleGroupName);
        NewAccountLetter letter;
        letter.groupNo = kSampleGroup;
        letter.accountNo = c.claimNumber;
        letter.description = masters["LETTERNAME"].asString().left(50);
        letter.catIdent = masters["CATIDENT"].asString();
        letter.subIdent = masters["SUBIDENT"].asString();
        letter.letterName = masters["LETTERNAME"].asString();
        letter.document = ComposeLetter(frame.header, masters["LETTER"].asString(), frame.footer);
        QString error;
        if (!AddAccountLetter(letters, letter, &error))
            return failed(QStringLiteral("letter of %1: %2").arg(c.claimNumber, error));
        // A letter sent out was printed on the day it was written.
        if (c.letterPrinted && !RecordLetterPrint(letters, &error))
            return failed(QStringLiteral("print of the letter of %1: %2").arg(c.claimNumber, error));
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Letters are composed as text documents, which take a GUI application; no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A build has no desktop session; Qt's remark about that would only clutter its log.
    static QtMessageHandler previous = nullptr;
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (!text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")) && previous)
            previous(type, context, text);
    });
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: qvr_mkdemo <program folder> <output folder>\n");
        return 2;
    }
    const QString programFolder = withTrailingSlash(args[1]);
    const QString out = withTrailingSlash(args[2]);
    // Every post is written through to the disk; in memory the demo takes a fraction of the time.
    const QString shm = QStringLiteral("/dev/shm");
    QTemporaryDir work(QFileInfo(shm).isDir() && QFileInfo(shm).isWritable()
                           ? shm + QStringLiteral("/qvr-demo-XXXXXX")
                           : QDir::tempPath() + QStringLiteral("/qvr-demo-XXXXXX"));
    QString error;
    const QString data = work.isValid() ? PrepareDataFolder(work.path(), &error) : QString();
    if (data.isEmpty()) {
        failed(QStringLiteral("no work folder: %1").arg(error));
        return 1;
    }
    Connection connection(data, programFolder);
    const std::vector<DemoClaim> claims = DemoClaims();
    if (!importRemittances(connection, data, claims) || !workAccounts(connection, claims) || !groupPayers(connection) ||
        !writeNotes(connection, claims) || !writeLetters(connection, claims))
        return 1;
    connection = Connection();

    QDir(out).removeRecursively();
    if (!QDir().mkpath(out)) {
        failed(QStringLiteral("cannot create %1").arg(out));
        return 1;
    }
    for (const char* name : kDemoTables) {
        const TableDef* def = findTableDef(QString::fromLatin1(name));
        const QString source = Connection::resolveCaseless(data, QString::fromLatin1(def->fileName));
        if (!CopyFileTo(source, out + QString::fromLatin1(name) + QStringLiteral(".adt"), &error)) {
            failed(QStringLiteral("cannot copy %1: %2").arg(source, error));
            return 1;
        }
    }
    return 0;
}
