// qvr-batch: the commands that run without anyone at the screen (scheduled imports and
// the like). Every question an engine asks is answered here, never waited on.
#include "admin/backup.h"
#include "admin/in_use.h"
#include "admin/session_user.h"
#include "admin/sign_in.h"
#include "core/helpers/date_helpers.h"
#include "core/services/message_service.h"
#include "core/settings/settings.h"
#include "core/storage/connection.h"
#include "core/storage/table_files.h"
#include "imports/config_set.h"
#include "imports/data_export.h"
#include "imports/text_import.h"
#include "imports/x12_835.h"
#include "imports/x12_835_import.h"
#include "reports/report_engine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>

#include <functional>
#include <memory>
#include <string_view>
#include <utility>

using namespace qvr;

namespace {

constexpr int kExitFailed = 1; // the command ran and could not do its work
constexpr int kExitUsage = 2;  // the command line itself is wrong

// The stream is built on the first call and shared from then on. QTextStream buffers, so text
// shows up at Qt::endl or flush(); code that writes plain '\n', as parse-835 does for each claim,
// has to flush before it reports on stderr or returns.
QTextStream& out()
{
    static QTextStream s(stdout);
    return s;
}
// A stream of its own, apart from out(), so results can be redirected while warnings and errors
// still reach the job's log. Messages end in Qt::endl and so appear as they happen.
QTextStream& err()
{
    static QTextStream s(stderr);
    return s;
}

// Turns line breaks into blanks, then simplified() trims the ends and folds runs of blanks:
// "a\r\n\r\nb" becomes "a b". Engine messages may span several lines; one message per log line
// keeps the log easy to search.
QString oneLine(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\n', u' ');
    text.replace(u'\r', u' ');
    return text.simplified();
}

// Hands back the exit status it is given, so a command can end with "return fail(...)". Without a
// second argument the status is 1; errors in the command line pass kExitUsage.
int fail(const QString& text, int code = kExitFailed)
{
    err() << "qvr-batch: " << text << Qt::endl;
    return code;
}

// Messages go to stderr; a question gets the answer that changes nothing (No, Cancel),
// so that "ask for each record" means "skip" here. Only the first few questions are
// shown: an import that asks for every existing account would otherwise flood the log.
class UnattendedMessages final : public MessageService {
public:
    // Building the object installs it as the program's message service and destroying it sets the
    // service to null rather than to an earlier one. So two must not be alive at once; each
    // command that opens a data folder makes one local object.
    UnattendedMessages() { setMessageService(this); }
    ~UnattendedMessages() override { setMessageService(nullptr); }
    // A copy would not install itself, yet its destructor would clear the service while the
    // original is still in use.
    UnattendedMessages(const UnattendedMessages&) = delete;
    UnattendedMessages& operator=(const UnattendedMessages&) = delete;

    // The answer is worked out from the offered buttons before anything is printed and is returned
    // on each path, so what is shown or held back has no effect on what the engine does next.
    MsgAnswer show(MsgKind kind, const QString& text, MsgButtons buttons, const QString&) override
    {
        const MsgAnswer answer = SafeAnswer(buttons);
        if (kind != MsgKind::Confirmation) {
            err() << "qvr-batch: " << label(kind) << oneLine(text) << Qt::endl;
            return answer;
        }
        // The counter goes up in this first test, so the second one sees the new value: questions
        // 1 to 3 are printed, number 4 prints the closing notice, and from number 5 on nothing is
        // shown. The count belongs to the object, so the files of one import-835 run share it.
        if (++m_questions <= kShownQuestions)
            err() << "qvr-batch: question answered " << (answer == MsgAnswer::No ? "No" : "Cancel") << ": "
                  << oneLine(text) << Qt::endl;
        else if (m_questions == kShownQuestions + 1)
            err() << "qvr-batch: further questions are answered the same way without being shown." << Qt::endl;
        return answer;
    }

private:
    static constexpr int kShownQuestions = 3;
    // Gives the prefix of a printed message. Information gets none, and show() handles a
    // Confirmation before it would ask for a label. Naming each kind instead of using a default
    // lets the compiler warn when a new kind is added.
    static const char* label(MsgKind kind)
    {
        switch (kind) {
        case MsgKind::Warning:
            return "warning: ";
        case MsgKind::Error:
            return "error: ";
        case MsgKind::Information:
        case MsgKind::Confirmation:
            break;
        }
        return "";
    }
    int m_questions = 0;
};

// The user an unattended run acts as, from the data folder's global settings. No
// password: whoever may start this program on the data folder's machine acts as him.
bool SignInBatchUser(Connection& connection, QString* errorText)
{
    const QString userNo = GlobalSettings(connection.dataFolder()).get(globalkey::BatchUser).trimmed();
    // Opened under the index EMPMSNUM so that findKey below can look the user up by number.
    Table users(&connection);
    if (!OpenUsersTable(users, QStringLiteral("EMPMSNUM"))) {
        *errorText = QStringLiteral("The user list of the data folder cannot be opened.");
        return false;
    }
    // A blank number is turned away before the lookup; both cases end in the same message, which
    // shows the value as it was read.
    if (userNo.isEmpty() || !users.findKey({userNo})) {
        *errorText =
            QStringLiteral("The user \"%1\" set in [Batch] UserNo of QVRGlobal.cfg is not on file.").arg(userNo);
        return false;
    }
    // SessionUser is touched only after the record is found, so a failed sign-in leaves it as it
    // was. It is reset first so that fields not filled below hold their defaults. The commands
    // later pass SessionUser.UserNo to the imports and reports.
    SessionUser = TSessionUser();
    SessionUser.UserNo = users["EMPMSNUM"].asString();
    SessionUser.UserLevel = int(users["EMPLEVEL"].asInteger());
    SessionUser.UserName = users["EMPNAME"].asString();
    SessionUser.UserTitle = users["EMPLOC"].asString();
    return true;
}

// The number of the account group of a name; false with a message when there is none.
bool FindGroup(Connection& connection, const QString& groupName, double* groupNo, QString* errorText)
{
    // The index has to be named before the table is opened, as the lookup below searches by group
    // name. *groupNo is written only on success; callers start it at 0 and stop when false comes
    // back.
    Table groups(&connection);
    groups.setIndexName(QStringLiteral("ACTGRPNAME"));
    if (!OpenAccountGroups(groups)) {
        *errorText = QStringLiteral("The account groups of %1 cannot be opened.")
                         .arg(QDir::toNativeSeparators(connection.dataFolder()));
        return false;
    }
    // The name can be blank here: import-text may have neither --group nor a group in its set, and
    // an option can be given an empty value. That is refused like an unknown name, so nothing is
    // imported into a group nobody chose.
    if (groupName.isEmpty() || !groups.findKey({groupName})) {
        *errorText = QStringLiteral("There is no Account Group \"%1\" in %2.")
                         .arg(groupName, QDir::toNativeSeparators(connection.dataFolder()));
        return false;
    }
    *groupNo = groups["ACTGRPORD"].asFloat();
    return true;
}

// The data folder of a command: made from StartFiles/ when new, as the desktop program does.
bool OpenDataFolder(const QString& folder, Connection* connection, QString* errorText)
{
    // An empty path is the sign of failure, with the reason in *errorText. On success the
    // connection gets the prepared path, not the folder as typed. applicationDirPath() needs the
    // application object, which main() creates before it runs a command.
    const QString path = PrepareDataFolder(folder, errorText);
    if (path.isEmpty())
        return false;
    *connection = Connection(path, QCoreApplication::applicationDirPath());
    return true;
}

// ---------------------------------------------------------------------------------------

struct Command {
    // The name is matched exactly by main(); synopsis and summary serve the help text. The three
    // pointers refer to string literals, so nothing has to be freed. run gets the arguments after
    // the command name and returns the exit status.
    const char* name;
    const char* synopsis;
    const char* summary;
    std::function<int(const QStringList& args)> run;
};

// The caller owns the result and puts it in a unique_ptr; the parser is made on the heap because
// QCommandLineParser cannot be copied.
QCommandLineParser* newParser(const QString& command)
{
    auto* parser = new QCommandLineParser;
    parser->setApplicationDescription(command);
    // With this mode "-data" means the same as "--data"; by default Qt would read it as the run of
    // short options -d -a -t -a.
    parser->setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    return parser;
}

// Works in two stages: the arguments, the import file and the set are checked first, then the data
// folder is opened, the batch user signed in, the group found and the import run. A wrong command
// line gives 2, each later failure 1.
int ImportTextCommand(const QStringList& args)
{
    std::unique_ptr<QCommandLineParser> parser(newParser(QStringLiteral("import-text")));
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("Data folder."), QStringLiteral("folder"));
    const QCommandLineOption setOption(QStringLiteral("set"), QStringLiteral("Configuration set."),
                                       QStringLiteral("file"));
    const QCommandLineOption group(QStringLiteral("group"), QStringLiteral("Account group."), QStringLiteral("name"));
    parser->addOptions({data, setOption, group});
    parser->addPositionalArgument(QStringLiteral("file"), QStringLiteral("The text file to import."));
    // parse() takes the first entry for the program's name and skips it. main() has already
    // removed the command name, so it is put back here; without it the first real argument would
    // be lost. parse() also leaves errors to us, where process() would end the program itself.
    if (!parser->parse(QStringList{QStringLiteral("import-text")} + args))
        return fail(parser->errorText() + QStringLiteral(" (see qvr-batch --help)"), kExitUsage);
    if (!parser->isSet(data) || !parser->isSet(setOption) || parser->positionalArguments().size() != 1)
        return fail(QStringLiteral("usage: qvr-batch import-text --data FOLDER --set FILE.SET [--group NAME] FILE"),
                    kExitUsage);
    const QString fileName = parser->positionalArguments().constFirst();
    const QString setPath = parser->value(setOption);

    // Everything that can be checked before the data folder is touched.
    const QFileInfo fileInfo(fileName);
    // A folder fails isFile() although it exists, so it is reported as "cannot be read" and not as
    // missing.
    if (!fileInfo.isFile() || !fileInfo.isReadable())
        return fail(QStringLiteral("The file to import, %1, %2.")
                        .arg(QDir::toNativeSeparators(fileName),
                             fileInfo.exists() ? QStringLiteral("cannot be read") : QStringLiteral("does not exist")));
    QFile setFile(setPath);
    if (!QFileInfo(setPath).isFile() || !setFile.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("The configuration set %1 %2.")
                        .arg(QDir::toNativeSeparators(setPath), QFileInfo::exists(setPath)
                                                                    ? QStringLiteral("cannot be read")
                                                                    : QStringLiteral("does not exist")));
    // The file was opened just to find out whether it can be read, which gives a clear message
    // here. LoadConfigSet gets the path and reads the set on its own.
    setFile.close();
    const ConfigSet set = LoadConfigSet(setPath);
    if (set.Fields.isEmpty())
        return fail(QStringLiteral("The configuration set %1 lists no fields (Field1 ... in [Fields]).")
                        .arg(QDir::toNativeSeparators(setPath)));
    if (!HasRequiredField(set))
        return fail(QStringLiteral("The configuration set %1 has no Account Number field; every line needs one.")
                        .arg(QDir::toNativeSeparators(setPath)));

    // Installed before the data folder is opened, so that questions raised while opening it are
    // answered too. Being declared before the connection, it is also destroyed after it and still
    // there while the connection closes. The other commands keep the same order.
    UnattendedMessages messages;
    Connection connection;
    QString errorText;
    if (!OpenDataFolder(parser->value(data), &connection, &errorText))
        return fail(errorText);
    if (!SignInBatchUser(connection, &errorText))
        return fail(errorText);

    // A --group on the command line wins over the group named in the set. What counts is that the
    // option is present: --group with a blank value does not fall back on the set but fails in
    // FindGroup.
    const QString groupName = parser->isSet(group) ? parser->value(group).trimmed() : set.GroupName.trimmed();
    double groupNo = 0;
    if (!FindGroup(connection, groupName, &groupNo, &errorText))
        return fail(errorText);

    const TextImportResult result = RunTextImport(connection, set, fileName, groupNo);
    // Each entry of result.dropped stands for several values, so the counts are added up: entries
    // of 3 and 2 give "5 values dropped".
    qint64 dropped = 0;
    for (const DroppedValues& d : result.dropped)
        dropped += d.count;
    // The totals are printed before the result is checked for errors, so the log shows how far the
    // import got even when the command then ends with 1.
    out() << QStringLiteral("%1 lines read, %2 added, %3 overwritten, %4 skipped, %5 values dropped.")
                 .arg(result.linesRead)
                 .arg(result.added)
                 .arg(result.overwritten)
                 .arg(result.skipped)
                 .arg(dropped)
          << Qt::endl;
    for (const QString& text : result.droppedTexts())
        out() << text << Qt::endl;
    // Lines without an account number are reported but do not count as failure; the exit status
    // stays 0 unless one of the two checks further down applies. The same goes for unclosed
    // quotes.
    if (result.withoutAccountNumber > 0)
        out()
            << QStringLiteral("%1 lines name no account number and were not imported.").arg(result.withoutAccountNumber)
            << Qt::endl;
    if (result.unclosedQuoteLines > 0)
        out() << QStringLiteral("%1 lines have a quoted value that is never closed; it runs to the end of its line.")
                     .arg(result.unclosedQuoteLines)
              << Qt::endl;
    if (!result.error.isEmpty())
        return fail(oneLine(result.error));
    // Reached when the import ran to its end but some lines could not be saved. That also gives
    // status 1, so a scheduled job notices it, though other lines may have been imported.
    if (result.failedLines > 0)
        return fail(QStringLiteral("%1 lines could not be saved and nothing of them was kept. %2")
                        .arg(result.failedLines)
                        .arg(oneLine(result.firstFailure)));
    return 0;
}

// A CSV value: quoted when it holds a comma, a quote or a line break.
QString csvValue(const QString& value)
{
    // A value with none of these characters goes out unchanged; the rest are enclosed in quotes,
    // so DOE, JOHN becomes "DOE, JOHN" and stays one column.
    if (!value.contains(u',') && !value.contains(u'"') && !value.contains(u'\n') && !value.contains(u'\r'))
        return value;
    QString v = value;
    // Inner quotes are doubled before the outer ones are added; the other way round the outer pair
    // would be doubled as well. A "B" C becomes "A ""B"" C".
    v.replace(u'"', QStringLiteral("\"\""));
    return u'"' + v + u'"';
}

// Why a file cannot be read as an 835, fit for the command line (the reader's own texts
// speak to the wizard's user).
QString Remit835FileError(const QString& fileName, const QString& readerError)
{
    // The reader's error is told apart by comparing it with its own constant text. Each other
    // error ends in the general message below, and the reader's wording is not shown.
    if (readerError == kInvalid835Text)
        return QStringLiteral("%1 is not an 835 transaction file (it holds no ISA segment of version 004010 or "
                              "005010).")
            .arg(QDir::toNativeSeparators(fileName));
    return QStringLiteral("%1 cannot be read.").arg(QDir::toNativeSeparators(fileName));
}

// Needs no parser, data folder or batch user, as the one argument is the file. An argument
// beginning with '-' is taken for a mistaken option and gets the usage line; a file with such a
// name can be given as ./-name.
int Parse835Command(const QStringList& args)
{
    if (args.size() != 1 || args.constFirst().startsWith(u'-'))
        return fail(QStringLiteral("usage: qvr-batch parse-835 FILE"), kExitUsage);
    const QString fileName = args.constFirst();
    if (!QFileInfo(fileName).isFile())
        return fail(QStringLiteral("%1 does not exist.").arg(QDir::toNativeSeparators(fileName)));
    // Claims are written as they are read, so memory stays flat however large the file.
    bool headerWritten = false;
    // exchange() returns the old flag while setting it, so the line is printed on the first call
    // and skipped afterwards. The sink calls it before each claim and the command once more after
    // a good read: a file without claims still gets its header, while one that fails before the
    // first claim leaves stdout empty.
    const auto header = [&] {
        if (!std::exchange(headerWritten, true))
            out() << "Claim Number,Status,Charges,Paid,Patient,Service Lines\n";
    };
    Remit835ReadOptions options;
    // The claims go to the sink instead of being collected, so the code below relies on file.error
    // and file.warnings and not on file.claims.
    options.keepClaims = false;
    // Runs inside ReadRemit835, while the locals it captures by reference are still alive. Rows
    // end in '\n' and not Qt::endl, which would flush once per claim in a large file.
    options.sink = [&](const Remit835Claim& c, const QByteArray&) {
        header();
        out() << csvValue(c.CLP01) << ',' << csvValue(c.CLP02) << ',' << csvValue(c.CLP03) << ',' << csvValue(c.CLP04)
              << ',' << csvValue(c.PATIENTNAME) << ',' << c.serviceCount << '\n';
    };
    const Remit835File file = ReadRemit835(fileName, options);
    // Claims read before the error have already been written and stay in the output. They are
    // flushed ahead of the message, and status 1 tells the caller that the list is not complete.
    if (!file.error.isEmpty()) {
        out().flush();
        return fail(Remit835FileError(fileName, file.error));
    }
    header();
    out().flush();
    for (const QString& w : file.warnings)
        err() << "qvr-batch: warning: " << QDir::toNativeSeparators(fileName) << ": " << w << Qt::endl;
    return 0;
}

// The checks before the loop end the command at once, as without folder, user or group no file can
// be imported. Inside the loop, a file that is missing, unreadable or fails to import is counted
// and the next one is tried.
int Import835Command(const QStringList& args)
{
    std::unique_ptr<QCommandLineParser> parser(newParser(QStringLiteral("import-835")));
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("Data folder."), QStringLiteral("folder"));
    const QCommandLineOption group(QStringLiteral("group"), QStringLiteral("Account group."), QStringLiteral("name"));
    const QCommandLineOption all(QStringLiteral("all"), QStringLiteral("Import every claim."));
    const QCommandLineOption unpaid(QStringLiteral("unpaid"),
                                    QStringLiteral("Import the claims not paid in full (the default)."));
    parser->addOptions({data, group, all, unpaid});
    parser->addPositionalArgument(QStringLiteral("file"), QStringLiteral("The 835 files to import."));
    const QString usage =
        QStringLiteral("usage: qvr-batch import-835 --data FOLDER --group NAME [--all|--unpaid] FILE...");
    if (!parser->parse(QStringList{QStringLiteral("import-835")} + args))
        return fail(parser->errorText() + QStringLiteral(" (see qvr-batch --help)"), kExitUsage);
    // --all and --unpaid exclude each other. This is the one place where --unpaid is looked at: it
    // names the default, so the import below needs to ask just for --all.
    if (!parser->isSet(data) || !parser->isSet(group) || parser->positionalArguments().isEmpty() ||
        (parser->isSet(all) && parser->isSet(unpaid)))
        return fail(usage, kExitUsage);

    UnattendedMessages messages;
    Connection connection;
    QString errorText;
    if (!OpenDataFolder(parser->value(data), &connection, &errorText))
        return fail(errorText);
    if (!SignInBatchUser(connection, &errorText))
        return fail(errorText);
    const QString groupName = parser->value(group).trimmed();
    double groupNo = 0;
    if (!FindGroup(connection, groupName, &groupNo, &errorText))
        return fail(errorText);

    int failures = 0;
    for (const QString& fileName : parser->positionalArguments()) {
        const QString shown = QDir::toNativeSeparators(fileName);
        // A missing file counts as a failure, unlike one skipped because it was imported earlier:
        // a run that finds nothing but known files ends with 0.
        if (!QFileInfo(fileName).isFile()) {
            ++failures;
            err() << "qvr-batch: " << shown << " does not exist." << Qt::endl;
            continue;
        }
        QDate before;
        // A false return from the lookup can mean "not imported yet" or "the lookup failed", and
        // only errorText tells them apart. It must therefore be empty before each call, or text
        // from elsewhere would be taken for a failure.
        errorText.clear();
        if (FindEarlierRemit835Import(connection, fileName, &before, &errorText)) {
            // A folder that a scheduled job reads again and again: what was imported stays so.
            out() << shown << ": a file of this name was imported on " << DisplayDate(before) << "; not imported again."
                  << Qt::endl;
            continue;
        }
        // When the lookup itself fails, the command stops instead of going on to the next file:
        // without an answer a file might be imported twice.
        if (!errorText.isEmpty())
            return fail(errorText);
        // Read with the default options, unlike in parse-835, because the claims are needed in
        // memory for the ticks and the import.
        const Remit835File file = ReadRemit835(fileName);
        if (!file.error.isEmpty()) {
            ++failures;
            err() << "qvr-batch: " << Remit835FileError(fileName, file.error) << Qt::endl;
            continue;
        }
        for (const QString& w : file.warnings)
            err() << "qvr-batch: warning: " << shown << ": " << w << Qt::endl;
        // One tick per claim, in the order of file.claims; a claim is meant to be imported when
        // its tick is true. With --all a file of three claims gives {true, true, true}. The round
        // brackets matter: they mean "this many times true", where braces would list two values.
        const std::vector<bool> ticks =
            parser->isSet(all) ? std::vector<bool>(file.claims.size(), true) : DefaultRemit835Ticks(file);
        const Remit835ImportResult r = ImportRemit835(connection, file, ticks, groupNo, SessionUser.UserNo, fileName);
        out() << shown
              << QStringLiteral(": %1 claims read, %2 imported, %3 modified, %4 skipped")
                     .arg(r.claimsRead)
                     .arg(r.imported)
                     .arg(r.modified)
                     .arg(r.skipped);
        // The line for a file is put together in pieces. The number of failed claims is added only
        // when there are some, and the payer closes the line.
        if (r.failed > 0)
            out() << QStringLiteral(", %1 failed").arg(r.failed);
        out() << ", payer " << (file.payerNames().isEmpty() ? QStringLiteral("(none named)") : file.payerNames())
              << Qt::endl;
        // A file adds at most one to failures: an error of the whole import goes first, and single
        // claims that could not be saved are reported only without one. The count serves just to
        // choose between status 0 and 1.
        if (!r.error.isEmpty()) {
            ++failures;
            err() << "qvr-batch: " << shown << ": " << oneLine(r.error) << Qt::endl;
        } else if (r.failed > 0) {
            ++failures;
            err() << "qvr-batch: " << shown << ": " << r.failed
                  << " claims could not be saved and nothing of them was kept. " << oneLine(r.firstFailure) << Qt::endl;
        }
    }
    return failures > 0 ? kExitFailed : 0;
}

// Reports and exports read an existing data folder only, as the batch user: a mistyped
// folder must not quietly become a new, empty one that yields nothing.
bool OpenExistingDataFolder(const QString& folder, Connection* connection, QString* errorText)
{
    // The folder has to exist and hold Accounts.ADT. This is tested before OpenDataFolder is
    // called, because that function would fill a new folder and the test would come too late.
    if (!QFileInfo(folder).isDir() || !QFileInfo::exists(Connection::resolveCaseless(QDir(folder).absolutePath() + u'/',
                                                                                     QStringLiteral("Accounts.ADT")))) {
        *errorText = QStringLiteral("There is no data folder at %1.").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    // Sign-in is tried only once the folder is open, since the user's number and record are read
    // through the connection. Whichever step fails leaves its reason in *errorText.
    return OpenDataFolder(folder, connection, errorText) && SignInBatchUser(*connection, errorText);
}

int ReportCommand(const QStringList& args)
{
    std::unique_ptr<QCommandLineParser> parser(newParser(QStringLiteral("report")));
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("Data folder."), QStringLiteral("folder"));
    const QCommandLineOption report(QStringLiteral("report"), QStringLiteral("Report name."), QStringLiteral("name"));
    const QCommandLineOption pdf(QStringLiteral("pdf"), QStringLiteral("PDF file to write."), QStringLiteral("file"));
    const QCommandLineOption text(QStringLiteral("text"), QStringLiteral("Text file to write."),
                                  QStringLiteral("file"));
    const QCommandLineOption group(QStringLiteral("group"), QStringLiteral("Account group."), QStringLiteral("name"));
    parser->addOptions({data, report, pdf, text, group});
    const QString usage =
        QStringLiteral("usage: qvr-batch report --data FOLDER --report NAME (--pdf FILE | --text FILE) [--group NAME]");
    if (!parser->parse(QStringList{QStringLiteral("report")} + args))
        return fail(parser->errorText() + QStringLiteral(" (see qvr-batch --help)"), kExitUsage);
    // The comparison is true when both --pdf and --text are given and when neither is, so exactly
    // one of them gets past this check. The choice of target and writer below relies on that.
    if (!parser->isSet(data) || !parser->isSet(report) || parser->isSet(pdf) == parser->isSet(text) ||
        !parser->positionalArguments().isEmpty())
        return fail(usage, kExitUsage);

    UnattendedMessages messages;
    Connection connection;
    QString errorText;
    if (!OpenExistingDataFolder(parser->value(data), &connection, &errorText))
        return fail(errorText);

    // When the report is not found, the last character of the error text is cut off so that the
    // folder can be added: a text ending "not found." becomes "not found in FOLDER." This depends
    // on FindReportDefinition ending its messages with a full stop.
    ReportDefinition def;
    if (!FindReportDefinition(connection, parser->value(report).trimmed(), &def, &errorText))
        return fail(errorText.chopped(1) +
                    QStringLiteral(" in %1.").arg(QDir::toNativeSeparators(QDir::cleanPath(connection.dataFolder()))));
    ReportContext ctx;
    ctx.connection = &connection;
    ctx.userNo = SessionUser.UserNo;
    // The time is taken once and handed over in the context, so the report can use one and the
    // same moment from its first page to its last.
    ctx.now = QDateTime(Today(), TimeNow());
    // A group given on the command line has to exist even if the report takes its groups from its
    // definition. Without --group, only a definition that covers the open group is refused, as no
    // group is open in an unattended run.
    if (parser->isSet(group)) {
        ctx.openGroupName = parser->value(group).trimmed();
        if (!FindGroup(connection, ctx.openGroupName, &ctx.openGroupNo, &errorText))
            return fail(errorText);
    } else if (def.groupChoice == ReportDefinition::OpenGroup) {
        return fail(
            QStringLiteral("The report \"%1\" covers one account group; name it with --group NAME.").arg(def.name));
    }
    const QString target = parser->isSet(pdf) ? parser->value(pdf) : parser->value(text);
    const ReportResult r = parser->isSet(pdf) ? WriteReportPdf(ctx, def, target) : WriteReportText(ctx, def, target);
    if (!r.completed)
        return fail(oneLine(r.error));
    out() << QStringLiteral("%1: %2 accounts, %3 pages written to %4.")
                 .arg(def.name)
                 .arg(r.accounts)
                 .arg(r.pages)
                 .arg(QDir::toNativeSeparators(target))
          << Qt::endl;
    return 0;
}

int ExportCommand(const QStringList& args)
{
    std::unique_ptr<QCommandLineParser> parser(newParser(QStringLiteral("export")));
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("Data folder."), QStringLiteral("folder"));
    const QCommandLineOption group(QStringLiteral("group"), QStringLiteral("Account group."), QStringLiteral("name"));
    const QCommandLineOption to(QStringLiteral("to"), QStringLiteral("File to write."), QStringLiteral("file"));
    const QCommandLineOption notes(QStringLiteral("notes"), QStringLiteral("Export the notes."));
    const QCommandLineOption accounts(QStringLiteral("accounts"), QStringLiteral("Export the accounts."));
    const QCommandLineOption fresh(QStringLiteral("new"), QStringLiteral("Only records not exported before."));
    const QCommandLineOption again(QStringLiteral("exported"), QStringLiteral("Only records exported before."));
    const QCommandLineOption all(QStringLiteral("all"), QStringLiteral("Every record."));
    const QCommandLineOption fixedFormat(QStringLiteral("fixed"), QStringLiteral("Fixed-width columns."));
    const QCommandLineOption csv(QStringLiteral("csv"), QStringLiteral("Comma-delimited columns."));
    parser->addOptions({data, group, to, notes, accounts, fresh, again, all, fixedFormat, csv});
    const QString usage = QStringLiteral("usage: qvr-batch export --data FOLDER --group NAME [--to FILE] "
                                         "[--accounts|--notes] [--all|--new|--exported] [--csv|--fixed]");
    if (!parser->parse(QStringList{QStringLiteral("export")} + args))
        return fail(parser->errorText() + QStringLiteral(" (see qvr-batch --help)"), kExitUsage);
    // Counts how many of the listed options were given. More than 1 means a contradiction, such as
    // --new with --all, and ends in the usage line; more than 0 below means the stored setting is
    // to be replaced. Pointers spare copying the options into the list.
    const auto count = [&](std::initializer_list<const QCommandLineOption*> options) {
        int n = 0;
        for (const QCommandLineOption* o : options)
            n += parser->isSet(*o) ? 1 : 0;
        return n;
    };
    if (!parser->isSet(data) || !parser->isSet(group) || !parser->positionalArguments().isEmpty() ||
        count({&notes, &accounts}) > 1 || count({&fresh, &again, &all}) > 1 || count({&fixedFormat, &csv}) > 1)
        return fail(usage, kExitUsage);
    UnattendedMessages messages;
    Connection connection;
    QString errorText;
    if (!OpenExistingDataFolder(parser->value(data), &connection, &errorText))
        return fail(errorText);
    double groupNo = 0;
    if (!FindGroup(connection, parser->value(group).trimmed(), &groupNo, &errorText))
        return fail(errorText);

    // The fields are the Export Wizard's last choices; the options override the rest.
    ExportSettings settings = ReadExportSettings(connection);
    // A relative path is taken from the directory the program was started in: out/a.csv started
    // from /srv becomes /srv/out/a.csv.
    if (parser->isSet(to))
        settings.outputFile = QDir(parser->value(to)).absolutePath();
    // Without either option the stored choice stays, so a scheduled job that leaves it out follows
    // whatever the settings hold at that time. The same is true of the record and format options
    // below.
    if (count({&notes, &accounts}) > 0)
        settings.database = parser->isSet(notes) ? ExportSettings::Notes : ExportSettings::Accounts;
    // The usage check allows one of the three at most, so when the count is above 0 and neither
    // --new nor --exported is set, it must be --all.
    if (count({&fresh, &again, &all}) > 0)
        settings.records = parser->isSet(fresh)   ? ExportSettings::NotExported
                           : parser->isSet(again) ? ExportSettings::MarkedExported
                                                  : ExportSettings::AllRecords;
    if (count({&fixedFormat, &csv}) > 0)
        settings.type = parser->isSet(fixedFormat) ? ExportSettings::FixedFormat : ExportSettings::CommaDelimited;
    const ExportResult r = RunExport(connection, groupNo, settings);
    if (!r.completed)
        return fail(oneLine(r.error));
    // The two strings go into one arg() call, which replaces both markers in a single pass; a "%"
    // and digit in the file name are then left alone. The name shown is the one the export reports
    // back.
    out() << QStringLiteral("%1 %2 written to %3.")
                 .arg(r.records)
                 .arg(settings.database == ExportSettings::Notes ? QStringLiteral("notes") : QStringLiteral("accounts"),
                      QDir::toNativeSeparators(r.file))
          << Qt::endl;
    // Records that could not be marked are a warning on stderr and not a failure: the file has
    // been written, so the status stays 0.
    if (r.unmarked > 0)
        err() << QStringLiteral("%1 of them could not be marked as exported.").arg(r.unmarked) << Qt::endl;
    return 0;
}

// The archive password of unattended runs: the environment's QVR_BACKUP_PASSWORD, else the
// first line of the file named in [Batch] BackupPasswordFile; empty for an open archive.
bool BackupPassword(const QString& dataFolder, QString* password, QString* errorText)
{
    // The environment comes before the file. A variable that is set but empty counts as not set,
    // and the search goes on with the settings.
    const QByteArray fromEnvironment = qgetenv("QVR_BACKUP_PASSWORD");
    if (!fromEnvironment.isEmpty()) {
        *password = QString::fromUtf8(fromEnvironment);
        return true;
    }
    const QString file = GlobalSettings(dataFolder).get(globalkey::BackupPasswordFile).trimmed();
    // Naming no file is not an error: the result is true and *password stays as the caller passed
    // it. A file that is named but cannot be opened does stop the command, so a backup is not made
    // without the password that was meant for it.
    if (file.isEmpty())
        return true;
    // Just the first line is used. Its line end is removed, whether \n or \r\n, but blanks are
    // kept because they may belong to the password.
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        *errorText = QStringLiteral("The password file %1 named in [Batch] BackupPasswordFile of QVRGlobal.cfg cannot "
                                    "be read.")
                         .arg(QDir::toNativeSeparators(file));
        return false;
    }
    *password = QString::fromUtf8(f.readLine()).remove(u'\n').remove(u'\r');
    return true;
}

// Backup and restore share the parsing, the password and the report at the end. The flag picks the
// name, the file option, the usage text and the engine call, and adds two checks for restore.
int BackupCommand(const QStringList& args, bool restore)
{
    const QString name = restore ? QStringLiteral("restore") : QStringLiteral("backup");
    std::unique_ptr<QCommandLineParser> parser(newParser(name));
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("Data folder."), QStringLiteral("folder"));
    // One option object, called "from" or "to" depending on the command, lets the code below read
    // the archive's name the same way for both.
    const QCommandLineOption file(restore ? QStringLiteral("from") : QStringLiteral("to"),
                                  QStringLiteral("Backup file."), QStringLiteral("file"));
    parser->addOptions({data, file});
    const QString usage = restore ? QStringLiteral("usage: qvr-batch restore --data FOLDER --from FILE")
                                  : QStringLiteral("usage: qvr-batch backup --data FOLDER --to FILE");
    if (!parser->parse(QStringList{name} + args))
        return fail(parser->errorText() + QStringLiteral(" (see qvr-batch --help)"), kExitUsage);
    if (!parser->isSet(data) || !parser->isSet(file) || !parser->positionalArguments().isEmpty())
        return fail(usage, kExitUsage);
    const QString archive = parser->value(file);
    // An option given with a blank value counts as set and passes the check above, so the name
    // itself is tested here, before the data folder is opened.
    if (archive.trimmed().isEmpty())
        return fail(restore ? QStringLiteral("You must first select a backup file to be restored.")
                            : QStringLiteral("You must first define a filename for this backup."));

    UnattendedMessages messages;
    Connection connection;
    QString errorText;
    // Tested for restore before OpenDataFolder, which would otherwise make a new data folder at a
    // mistyped path and restore into it.
    if (restore && !QFileInfo(parser->value(data)).isDir())
        return fail(
            QStringLiteral("The data folder %1 does not exist.").arg(QDir::toNativeSeparators(parser->value(data))));
    if (!OpenDataFolder(parser->value(data), &connection, &errorText))
        return fail(errorText);
    QString password;
    if (!BackupPassword(connection.dataFolder(), &password, &errorText))
        return fail(errorText);
    BackupResult result;
    // The sessions are counted after the folder is opened, as the count is read through the
    // connection, and right before the restore starts.
    if (restore) {
        // Tables swapped under a running session would pull its data away from it.
        if (LiveSessionCount(connection) > 0)
            return fail(QStringLiteral("A user is currently logged into Quorvane.  All users must be logged out "
                                       "before a backup can be restored."));
        result = RunRestore(connection, archive, password, connection.dataFolder());
    } else {
        result = RunBackup(connection, archive, password);
    }
    // Each outcome other than Done ends here with the engine's own message, put on one line.
    if (result.outcome != BackupOutcome::Done)
        return fail(oneLine(result.message));
    out() << (restore ? "Restore Complete." : "Backup Complete.") << ' '
          << QStringLiteral("%1 tables, %2 bytes.").arg(result.files.size()).arg(result.bytes) << Qt::endl;
    return 0;
}

// The list is built on the first call and kept. main() looks commands up in it and PrintHelp
// prints it, so an entry added here can be run and is in the help at once. Backup and restore are
// wrapped in lambdas because BackupCommand takes the extra flag.
const QList<Command>& Commands()
{
    static const QList<Command> commands = {
        {"import-text", "--data FOLDER --set FILE.SET [--group NAME] FILE",
         "Imports a delimited or fixed-width text file of accounts or notes as the set file describes, into the set's "
         "account group or NAME. Existing accounts are overwritten or kept as the set says; \"ask for each record\" "
         "keeps them. A new FOLDER is made from StartFiles/. Prints the lines read, added, overwritten and skipped "
         "and the values that could not be read. Example sets are in examples/ beside this program.",
         ImportTextCommand},
        {"parse-835", "FILE",
         "Reads an 835 remittance file and prints its claims as CSV with one header line: claim number, status "
         "code (CLP02), charges, paid, patient and the number of service lines. Touches no data folder. Problems "
         "that did not stop the read (a file cut short) are reported on stderr.",
         Parse835Command},
        {"import-835", "--data FOLDER --group NAME [--all|--unpaid] FILE...",
         "Imports 835 remittance files into the account group NAME: the claims not paid in full (--unpaid, the "
         "default) or every claim (--all). An account made by an earlier remittance for the same claim is updated. A "
         "file whose name is already in the import log is not imported again. Prints one line per file: claims read, "
         "imported, modified, skipped and the payer. Exits with 1 when any file could not be read or imported.",
         Import835Command},
        {"report", "--data FOLDER --report NAME (--pdf FILE | --text FILE) [--group NAME]",
         "Writes a standard or memorized report of the existing data folder FOLDER as a PDF file or as tab-separated "
         "text, the same pages the Report Center previews and prints. A report that covers the open account group "
         "needs --group NAME; one that covers all or selected groups takes them from its definition. The file appears "
         "only when the report is complete. Exits with 1 when the folder or the report is not found or the report "
         "cannot be written.",
         ReportCommand},
        {"export", "--data FOLDER --group NAME [--to FILE] [--accounts|--notes] [--all|--new|--exported] [--csv|--fixed]",
         "Exports the accounts (or the notes) of the account group NAME as the Export Wizard does, with the fields "
         "last chosen there, to FILE or to the wizard's last output file: all records, only those not exported "
         "before (--new, for nightly runs) or only those exported before. The file is written whole under another "
         "name and put in place before any record is marked as exported; a failed write marks nothing. Example: "
         "qvr-batch export --data /srv/qvr --group Working --new --to /srv/out/accounts.csv",
         ExportCommand},
        {"backup", "--data FOLDER --to FILE",
         "Writes a backup of every table of FOLDER to the ZIP file FILE, as Backup/Restore does: a consistent copy "
         "taken under the maintenance lock, compressed, protected with AES-256 when a password is set, read back "
         "and checked before it replaces an earlier FILE. The password comes from the environment variable "
         "QVR_BACKUP_PASSWORD or from the file named in [Batch] BackupPasswordFile of QVRGlobal.cfg, never from "
         "the command line; without either the archive is not protected. Sessions may be running.",
         [](const QStringList& a) { return BackupCommand(a, false); }},
        {"restore", "--data FOLDER --from FILE",
         "Restores the tables of the backup FILE into FOLDER. The archive is checked whole first (password, "
         "checksums, paths), unpacked beside the tables and swapped in only when every table opens; any failure "
         "leaves FOLDER as it was. Refused while anyone is signed in. The password is found as for backup.",
         [](const QStringList& a) { return BackupCommand(a, true); }},
    };
    return commands;
}

// The stream is chosen by main(): stdout when help was asked for, stderr when no command was
// given.
void PrintHelp(QTextStream& s)
{
    s << "Usage: qvr-batch COMMAND [OPTIONS]\n"
         "       qvr-batch --help\n\n"
         "Runs Quorvane work without a display. Questions are never waited on: each gets\n"
         "the answer that changes nothing (No, Cancel).\n\n"
         "Commands:\n";
    for (const Command& c : Commands()) {
        s << "  " << c.name << ' ' << c.synopsis << '\n';
        // Wrapped at 80 columns, indented under the command.
        QString line = QStringLiteral("     ");
        for (const QString& word : QString::fromUtf8(c.summary).split(u' ', Qt::SkipEmptyParts)) {
            // The 1 is the blank put before each word. A line of 74 characters still takes a word
            // of 5, making 80; a word of 6 would make 81 and starts a new line. Words are not
            // split, so a longer one simply runs over.
            if (line.size() + 1 + word.size() > 80) {
                s << line << '\n';
                line = QStringLiteral("     ");
            }
            line += u' ' + word;
        }
        // The last line of a summary is still in the variable when the loop ends and has to be
        // written here.
        s << line << "\n\n";
    }
    s << "The run acts as the user named in [Batch] UserNo of QVRGlobal.cfg in the data folder\n"
         "(default 000, the administrator); no password is asked for or accepted.\n\n"
         "Exit status: 0 done, 1 the work could not be done (the reason is on stderr),\n"
         "2 a wrong command line.\n";
    s.flush();
}

} // namespace

// Which application class is needed must be known before the object exists, so the command is
// first read from argv; everything after that uses Qt's decoded arguments.
int main(int argc, char** argv)
{
    // Reports lay out text with fonts, which takes a GUI application; it never needs a
    // display (a scheduled job has none).
    const bool report = argc > 1 && std::string_view(argv[1]) == "report";
    // A platform already set in the environment is respected. The variable has to be in place
    // before QGuiApplication is constructed, as that is when the platform plugin is chosen.
    if (report && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A scheduled job has no desktop session; Qt's remark about that would only clutter
    // the job's log.
    static QtMessageHandler previous = nullptr;
    // qInstallMessageHandler takes a plain function pointer, so the lambda cannot capture anything
    // and "previous" has to be static. Installed before the application is created, the filter
    // also covers messages from its start; other messages go on to the earlier handler unchanged.
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (!text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")) && previous)
            previous(type, context, text);
    });
    // Held by the base class pointer, which is enough because the destructor is virtual. Qt keeps
    // a reference to argc, so main()'s own variables, which outlive the application, are passed.
    std::unique_ptr<QCoreApplication> application(report ? new QGuiApplication(argc, argv)
                                                         : new QCoreApplication(argc, argv));
    QCoreApplication::setApplicationName(QStringLiteral("qvr-batch"));
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty() || args.constFirst() == QStringLiteral("--help") || args.constFirst() == QStringLiteral("-h") ||
        args.constFirst() == QStringLiteral("help")) {
        // Calling the program with nothing is an error in the command line and gives 2, with the
        // help on stderr; asking for help gives 0 and prints to stdout.
        PrintHelp(args.isEmpty() ? err() : out());
        return args.isEmpty() ? kExitUsage : 0;
    }
    // Taking the name off leaves the list as Command::run expects it, with the command's own
    // arguments and nothing else.
    const QString name = args.takeFirst();
    for (const Command& c : Commands()) {
        // The comparison is exact and case-sensitive, and a command's return value becomes the
        // exit status as it is.
        if (name == QLatin1String(c.name))
            return c.run(args);
    }
    return fail(QStringLiteral("unknown command \"%1\" (see qvr-batch --help)").arg(name), kExitUsage);
}
