// qvr-batch as a scheduled job runs it: the built program on a data folder, judged by its
// exit code, its output and the rows it left.
#include "admin/in_use.h"
#include "core/settings/ini_file.h"
#include "support/data_folder.h"
#include "support/qt_print.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace qvr;
using namespace qvr::test;

namespace {

struct BatchRun {
    int exitCode = -1;
    QString out;
    QString err;
};

BatchRun RunBatch(const QStringList& args)
{
    QProcess p;
    p.setProgram(QStringLiteral(QVR_PROGRAM_DIR "/qvr-batch"));
    p.setArguments(args);
    // No input: a run that waited for an answer would hang here and fail the timeout.
    p.setStandardInputFile(QProcess::nullDevice());
    p.start();
    BatchRun r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("did not finish");
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QString Example(const char* name)
{
    return QStringLiteral(QVR_PROGRAM_DIR "/examples/") + QLatin1String(name);
}

struct QvrBatchTest : ::testing::Test {
    TestDataFolder data;
    // A data folder that does not exist yet: the run makes it.
    QString folder = data.file(QStringLiteral("batch/Data"));

    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = data.file(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QString writeSet(const QString& name, int overwrite, const QStringList& fields, bool header = true)
    {
        QByteArray text =
            "[Settings]\r\nDatabase=0\r\nOverwrite=" + QByteArray::number(overwrite) +
            "\r\nFieldDelimiter=Comma\r\nFieldQualifier=\"\r\nImportType=0\r\nHeaderRow=" + (header ? "1" : "0") +
            "\r\nGroupName=Working\r\n[Fields]\r\n";
        for (int i = 0; i < fields.size(); ++i)
            text += "Field" + QByteArray::number(i + 1) + '=' + fields[i].toUtf8() + ",0,0,\r\n";
        return write(name, text);
    }
    QVariant sql(const char* file, const QString& query)
    {
        return sqlValue(folder + u'/' + QLatin1String(file), query);
    }
};

const QStringList kFields = {QStringLiteral("Account Number"), QStringLiteral("Patient Last Name"),
                             QStringLiteral("Total Charges"), QStringLiteral("Discharge Date")};
const QByteArray kFile = "ACCT,LAST,CHARGES,DISCHARGED\r\n"
                         "B1,Harrowgate,\"$1,000.25\",03/02/2026\r\n"
                         "B2,Lindqvane,12,not a date\r\n"
                         "B3,Osterbrink,7.50,20260301\r\n";

} // namespace

TEST_F(QvrBatchTest, HelpListsTheCommandsAndTheUserSetting)
{
    const BatchRun r = RunBatch({QStringLiteral("--help")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(u"import-text --data FOLDER --set FILE.SET [--group NAME] FILE")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(u"[Batch] UserNo of QVRGlobal.cfg")) << r.out.toStdString();

    const BatchRun none = RunBatch({});
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_TRUE(none.err.contains(u"Usage: qvr-batch COMMAND")) << none.err.toStdString();
    const BatchRun unknown = RunBatch({QStringLiteral("import-txt")});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_EQ(unknown.err, u"qvr-batch: unknown command \"import-txt\" (see qvr-batch --help)\n");
}

TEST_F(QvrBatchTest, ImportsIntoANewFolderAndAnswersAskWithSkip)
{
    const QString file = write(QStringLiteral("in.csv"), kFile);
    const QStringList args = {QStringLiteral("import-text"),
                              QStringLiteral("--data"),
                              folder,
                              QStringLiteral("--set"),
                              writeSet(QStringLiteral("ask.SET"), 3, kFields),
                              QStringLiteral("--group"),
                              QStringLiteral("Sample"),
                              file};
    const BatchRun first = RunBatch(args);
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_EQ(first.out, u"4 lines read, 3 added, 0 overwritten, 0 skipped, 1 values dropped.\n"
                         u"1 date could not be read in Discharge Date.\n");
    EXPECT_TRUE(first.err.isEmpty()) << first.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Users")));

    // Sample is group 3 of a new folder; the accounts name the unattended user.
    const QString where = QStringLiteral(" FROM Accounts WHERE ACTGRPORD=3 AND ACTNUMBER=");
    EXPECT_EQ(
        sql("Accounts.ADT", QStringLiteral("SELECT count(*) FROM Accounts WHERE ACTGRPORD=3 AND ACTNUMBER LIKE 'B_'"))
            .toInt(),
        3);
    EXPECT_EQ(sql("Accounts.ADT", "SELECT TOTALCHGS" + where + "'B1'").toLongLong(), 10002500);
    EXPECT_EQ(sql("Accounts.ADT", "SELECT USER" + where + "'B3'").toString(), u"000");
    EXPECT_EQ(sql("Fields.ADT", QStringLiteral("SELECT count(*) FROM Fields WHERE ACTGRPORD=3 AND ACTNUMBER LIKE 'B_'"))
                  .toInt(),
              3);

    // Every account exists now: each question gets No, nothing changes, nothing waits.
    write(QStringLiteral("in.csv"), QByteArray(kFile).replace("$1,000.25", "$9.99"));
    const BatchRun again = RunBatch(args);
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_TRUE(again.out.startsWith(u"4 lines read, 0 added, 0 overwritten, 3 skipped, 0 values dropped.\n"))
        << again.out.toStdString();
    EXPECT_TRUE(again.err.startsWith(u"qvr-batch: question answered No: An existing Account Number B1 was found."))
        << again.err.toStdString();
    EXPECT_EQ(sql("Accounts.ADT", "SELECT TOTALCHGS" + where + "'B1'").toLongLong(), 10002500);
}

TEST_F(QvrBatchTest, RefusesWhatItCannotUseWithAClearMessage)
{
    const QString file = write(QStringLiteral("in.csv"), kFile);
    const QString set = writeSet(QStringLiteral("good.SET"), 1, kFields);
    const QString noNumber = writeSet(QStringLiteral("nonumber.SET"), 1, {QStringLiteral("Patient Last Name")});
    const QString garbage = write(QStringLiteral("garbage.SET"), "this is not a set file\r\n");
    const QString notAFolder = write(QStringLiteral("plainfile"), "x");
    const QString missing = data.file(QStringLiteral("missing.csv"));
    const QString missingSet = data.file(QStringLiteral("missing.SET"));
    const QString n = QDir::toNativeSeparators(folder) + u'/';

    const struct {
        const char* what;
        QStringList args;
        int exitCode;
        QString message;
    } cases[] = {
        {"missing file",
         {QStringLiteral("--data"), folder, QStringLiteral("--set"), set, missing},
         1,
         QStringLiteral("The file to import, %1, does not exist.").arg(missing)},
        {"missing set",
         {QStringLiteral("--data"), folder, QStringLiteral("--set"), missingSet, file},
         1,
         QStringLiteral("The configuration set %1 does not exist.").arg(missingSet)},
        {"set without account number",
         {QStringLiteral("--data"), folder, QStringLiteral("--set"), noNumber, file},
         1,
         QStringLiteral("The configuration set %1 has no Account Number field; every line needs one.").arg(noNumber)},
        {"not a set file",
         {QStringLiteral("--data"), folder, QStringLiteral("--set"), garbage, file},
         1,
         QStringLiteral("The configuration set %1 lists no fields (Field1 ... in [Fields]).").arg(garbage)},
        {"missing group",
         {QStringLiteral("--data"), folder, QStringLiteral("--set"), set, QStringLiteral("--group"),
          QStringLiteral("Nowhere"), file},
         1,
         QStringLiteral("There is no Account Group \"Nowhere\" in %1.").arg(n)},
        {"data folder is a file",
         {QStringLiteral("--data"), notAFolder, QStringLiteral("--set"), set, file},
         1,
         QStringLiteral("The data folder %1/ is a file, not a folder.").arg(notAFolder)},
        {"no data option",
         {QStringLiteral("--set"), set, file},
         2,
         QStringLiteral("usage: qvr-batch import-text --data FOLDER --set FILE.SET [--group NAME] FILE")},
        {"unknown option",
         {QStringLiteral("--data"), folder, QStringLiteral("--password"), QStringLiteral("x"), file},
         2,
         QStringLiteral("Unknown option 'password'. (see qvr-batch --help)")},
    };
    for (const auto& c : cases) {
        const BatchRun r = RunBatch(QStringList{QStringLiteral("import-text")} + c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what;
        EXPECT_EQ(r.err, QStringLiteral("qvr-batch: ") + c.message + u'\n') << c.what;
        EXPECT_TRUE(r.out.isEmpty()) << c.what << ": " << r.out.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/Accounts.ADT")));

    // The unattended user must be on file.
    ASSERT_EQ(
        RunBatch({QStringLiteral("import-text"), QStringLiteral("--data"), folder, QStringLiteral("--set"), set, file})
            .exitCode,
        0);
    IniFile global(folder + QStringLiteral("/QVRGlobal.cfg"));
    ASSERT_TRUE(global.writeString(QStringLiteral("Batch"), QStringLiteral("UserNo"), QStringLiteral("042")));
    const BatchRun r =
        RunBatch({QStringLiteral("import-text"), QStringLiteral("--data"), folder, QStringLiteral("--set"), set, file});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, u"qvr-batch: The user \"042\" set in [Batch] UserNo of QVRGlobal.cfg is not on file.\n");
}

TEST_F(QvrBatchTest, ShippedExamplesImport)
{
    const BatchRun accounts =
        RunBatch({QStringLiteral("import-text"), QStringLiteral("--data"), folder, QStringLiteral("--set"),
                  Example("AccountExport.SET"), Example("AccountExport.csv")});
    ASSERT_EQ(accounts.exitCode, 0) << accounts.err.toStdString();
    EXPECT_EQ(accounts.out, u"5 lines read, 4 added, 0 overwritten, 0 skipped, 0 values dropped.\n");
    EXPECT_EQ(sql("Accounts.ADT", QStringLiteral("SELECT group_concat(ACTNUMBER || ':' || PATNAME || ':' || "
                                                 "TOTALCHGS, '|') FROM (SELECT * FROM Accounts WHERE ACTGRPORD=1 "
                                                 "AND ACTNUMBER LIKE 'EX%' ORDER BY ACTNUMBER)"))
                  .toString(),
              u"EX10001:Marla Quintaro:12500000|EX10002:Dorin Pellaway:8754000|EX10003:Siana Vrell:120041500|"
              u"EX10004:Tobin Ashgrove:-450000");

    const BatchRun notes = RunBatch({QStringLiteral("import-text"), QStringLiteral("--data"), folder,
                                     QStringLiteral("--set"), Example("NoteExport.SET"), Example("NoteExport.txt")});
    ASSERT_EQ(notes.exitCode, 0) << notes.err.toStdString();
    EXPECT_EQ(notes.out, u"3 lines read, 3 added, 0 overwritten, 0 skipped, 0 values dropped.\n");
    EXPECT_EQ(sql("Notes.ADT", QStringLiteral("SELECT group_concat(ACTNUMBER || ':' || NOTEDESC || ':' || NOTE, '|') "
                                              "FROM (SELECT * FROM Notes WHERE ACTGRPORD=1 ORDER BY rowid)"))
                  .toString(),
              u"EX10001:Called payer:Claim resubmitted with corrected modifier.|"
              u"EX10002:Appeal sent:First-level appeal mailed with the operative report.|"
              u"EX10001:Payment posted:Payer paid in full after the resubmission.");
}

const QByteArray kRemit =
    "ISA*00*          *00*          *ZZ*SENDERID       *ZZ*RECEIVERID     *260310*1200*^*00501*"
    "000000007*0*P*:~\n"
    "GS*HP*SENDERID*RECEIVERID*20260310*1200*7*X*005010X221A1~\nST*835*0001~\n"
    "TRN*1*CHECK77*1999999999~\nDTM*405*20260308~\nN1*PR*TALLBROOK MUTUAL~\nLX*1~\n"
    "CLP*A100*1*250*180*30~\nNM1*QC*1*WELLBY*ANNA****34*555001234~\nSVC*HC:99213*250*180~\n"
    "CLP*B200*1*90*90*0~\nNM1*QC*1*ORLAND*BEA, JR****MI*MEMB2~\nSVC*HC:1*45*45~\nSVC*HC:2*45*45~\n"
    "SE*12*0001~\nGE*1*7~\nIEA*1*000000007~\n";

TEST_F(QvrBatchTest, Parse835PrintsClaimsAsCsv)
{
    const BatchRun r = RunBatch({QStringLiteral("parse-835"), write(QStringLiteral("era.835"), kRemit)});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, u"Claim Number,Status,Charges,Paid,Patient,Service Lines\n"
                     u"A100,1,250,180,\"WELLBY, ANNA\",1\n"
                     u"B200,1,90,90,\"ORLAND, BEA, JR\",2\n");
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();

    const BatchRun cut = RunBatch(
        {QStringLiteral("parse-835"), write(QStringLiteral("cut.835"), kRemit.left(kRemit.indexOf("CLP*B200")))});
    EXPECT_EQ(cut.exitCode, 0);
    EXPECT_TRUE(cut.err.contains(u"without its closing SE, GE and IEA segments")) << cut.err.toStdString();

    const QString text = write(QStringLiteral("notes.txt"), "Remittance summary for March\n");
    const BatchRun refused = RunBatch({QStringLiteral("parse-835"), text});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.out.isEmpty());
    EXPECT_EQ(refused.err, QStringLiteral("qvr-batch: %1 is not an 835 transaction file (it holds no ISA segment of "
                                          "version 004010 or 005010).\n")
                               .arg(text));
    EXPECT_FALSE(QFileInfo::exists(folder)); // no data folder was touched or made
}

TEST_F(QvrBatchTest, Import835ImportsEachFileOnce)
{
    const QString first = write(QStringLiteral("era.835"), kRemit);
    const QString text = write(QStringLiteral("notes.txt"), "not a remittance\n");
    const BatchRun r = RunBatch({QStringLiteral("import-835"), QStringLiteral("--data"), folder,
                                 QStringLiteral("--group"), QStringLiteral("Working"), first, text});
    EXPECT_EQ(r.exitCode, 1); // the second file could not be read
    EXPECT_EQ(r.out,
              first + QStringLiteral(": 2 claims read, 1 imported, 0 modified, 1 skipped, payer TALLBROOK MUTUAL\n"));
    EXPECT_TRUE(r.err.contains(text + QStringLiteral(" is not an 835 transaction file"))) << r.err.toStdString();
    EXPECT_EQ(sql("Accounts.ADT", QStringLiteral("SELECT group_concat(ACTNUMBER) FROM Accounts WHERE ACTGRPORD=1 AND "
                                                 "CLAIMNUMBER<>''"))
                  .toString(),
              u"555001234:A100");

    // The same name again (from another folder) is left alone; --all takes the paid claim too.
    QDir().mkpath(data.file(QStringLiteral("later")));
    const QString again = write(QStringLiteral("later/era.835"), kRemit);
    const QString renamed = write(QStringLiteral("later/era2.835"), kRemit);
    const BatchRun second =
        RunBatch({QStringLiteral("import-835"), QStringLiteral("--data"), folder, QStringLiteral("--group"),
                  QStringLiteral("Working"), QStringLiteral("--all"), again, renamed});
    EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_TRUE(second.out.startsWith(again + QStringLiteral(": a file of this name was imported on ")))
        << second.out.toStdString();
    EXPECT_EQ(second.out.split(u'\n')[1],
              renamed + QStringLiteral(": 2 claims read, 1 imported, 1 modified, 0 skipped, payer TALLBROOK MUTUAL"));

    const BatchRun noGroup = RunBatch({QStringLiteral("import-835"), QStringLiteral("--data"), folder,
                                       QStringLiteral("--group"), QStringLiteral("Nowhere"), first});
    EXPECT_EQ(noGroup.exitCode, 1);
    EXPECT_TRUE(noGroup.err.startsWith(u"qvr-batch: There is no Account Group \"Nowhere\""))
        << noGroup.err.toStdString();
    EXPECT_EQ(RunBatch({QStringLiteral("import-835"), QStringLiteral("--data"), folder, QStringLiteral("--group"),
                        QStringLiteral("Working"), QStringLiteral("--all"), QStringLiteral("--unpaid"), first})
                  .exitCode,
              2);
}

TEST_F(QvrBatchTest, ReportWritesTextOrPdfOfAnExistingFolder)
{
    // A data folder made by the program itself, with its accounts.
    const QString set = writeSet(QStringLiteral("acct.set"), 1, kFields);
    const QString file = write(QStringLiteral("accounts.csv"), kFile);
    ASSERT_EQ(
        RunBatch({QStringLiteral("import-text"), QStringLiteral("--data"), folder, QStringLiteral("--set"), set, file})
            .exitCode,
        0);
    const QString text = data.file(QStringLiteral("report.txt"));
    const BatchRun r = RunBatch({QStringLiteral("report"), QStringLiteral("--data"), folder, QStringLiteral("--report"),
                                 QStringLiteral("Account Listing by Patient Name"), QStringLiteral("--group"),
                                 QStringLiteral("Working"), QStringLiteral("--text"), text});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Account Listing by Patient Name: 4 accounts, 1 pages written to %1.\n")
                         .arg(QDir::toNativeSeparators(text)));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.constFirst(),
              QStringLiteral("\tWorking\tAccount Listing by Patient Name\tEvery account in patient name order"));
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^\tB1\t.*\tNew\t\\$1,000\\.25$"))).size(), 1)
        << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.constLast(), QStringLiteral("\tReport Totals\t\t\t\t\t$1,019.75"));

    const QString pdf = data.file(QStringLiteral("report.pdf"));
    const BatchRun p = RunBatch({QStringLiteral("report"), QStringLiteral("--data"), folder, QStringLiteral("--report"),
                                 QStringLiteral("Denial Type Summary"), QStringLiteral("--group"),
                                 QStringLiteral("Working"), QStringLiteral("--pdf"), pdf});
    ASSERT_EQ(p.exitCode, 0) << p.err.toStdString();
    QFile written(pdf);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.read(5) == "%PDF-");
}

TEST_F(QvrBatchTest, ReportRefusesMissingFolderReportOrGroup)
{
    const QString set = writeSet(QStringLiteral("acct.set"), 1, kFields);
    const QString file = write(QStringLiteral("accounts.csv"), kFile);
    ASSERT_EQ(
        RunBatch({QStringLiteral("import-text"), QStringLiteral("--data"), folder, QStringLiteral("--set"), set, file})
            .exitCode,
        0);
    const QString out = data.file(QStringLiteral("r.pdf"));
    const QString missing = data.file(QStringLiteral("nowhere"));
    struct Case {
        QStringList args;
        int exitCode;
        QString err;
    } cases[] = {
        {{"--data", missing, "--report", "Follow-up Report", "--pdf", out},
         1,
         QStringLiteral("qvr-batch: There is no data folder at %1.\n").arg(QDir::toNativeSeparators(missing))},
        {{"--data", folder, "--report", "Monthly", "--pdf", out},
         1,
         QStringLiteral("qvr-batch: There is no report named \"Monthly\" in %1.\n")
             .arg(QDir::toNativeSeparators(QDir::cleanPath(folder)))},
        {{"--data", folder, "--report", "Follow-up Report", "--pdf", out},
         1,
         QStringLiteral("qvr-batch: The report \"Follow-up Report\" covers one account group; name it with --group "
                        "NAME.\n")},
        {{"--data", folder, "--report", "Follow-up Report", "--pdf", out, "--text", out},
         2,
         QStringLiteral("qvr-batch: usage: qvr-batch report --data FOLDER --report NAME (--pdf FILE | --text FILE) "
                        "[--group NAME]\n")},
    };
    for (const Case& c : cases) {
        const BatchRun r = RunBatch(QStringList{QStringLiteral("report")} + c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(u' ').toStdString();
        EXPECT_EQ(r.err, c.err);
        EXPECT_FALSE(QFile::exists(out));
    }
    EXPECT_FALSE(QFileInfo::exists(missing)); // not made
}

namespace {

BatchRun RunBatchWithPassword(const QStringList& args, const QString& password)
{
    QProcess p;
    p.setProgram(QStringLiteral(QVR_PROGRAM_DIR "/qvr-batch"));
    p.setArguments(args);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QVR_BACKUP_PASSWORD"));
    if (!password.isNull())
        env.insert(QStringLiteral("QVR_BACKUP_PASSWORD"), password);
    p.setProcessEnvironment(env);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start();
    BatchRun r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace

TEST_F(QvrBatchTest, BackupAndRestoreForNightlyJobs)
{
    const QString set = writeSet(QStringLiteral("a.set"), 1, kFields);
    const QString file = write(QStringLiteral("a.csv"), kFile);
    ASSERT_EQ(
        RunBatch({QStringLiteral("import-text"), QStringLiteral("--data"), folder, QStringLiteral("--set"), set, file})
            .exitCode,
        0);
    const int accounts = sql("Accounts.ADT", QStringLiteral("SELECT count(*) FROM Accounts")).toInt();
    ASSERT_GT(accounts, 0);
    const QString archive = data.file(QStringLiteral("nightly.zip"));
    const QStringList backup = {QStringLiteral("backup"), QStringLiteral("--data"), folder, QStringLiteral("--to"),
                                archive};
    const QStringList restore = {QStringLiteral("restore"), QStringLiteral("--data"), folder, QStringLiteral("--from"),
                                 archive};

    const BatchRun made = RunBatchWithPassword(backup, QStringLiteral("night"));
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    EXPECT_TRUE(made.out.startsWith(u"Backup Complete.")) << made.out.toStdString();
    ASSERT_TRUE(sqlExec(folder + QStringLiteral("/Accounts.ADT"), QStringLiteral("DELETE FROM Accounts")));

    // The password is never taken from the command line.
    const BatchRun onLine =
        RunBatchWithPassword(restore + QStringList{QStringLiteral("--password"), QStringLiteral("night")}, {});
    EXPECT_EQ(onLine.exitCode, 2);
    const BatchRun without = RunBatchWithPassword(restore, {});
    EXPECT_EQ(without.exitCode, 1);
    EXPECT_EQ(without.err, u"qvr-batch: This backup is protected by a password. Enter the password to restore it.\n");

    {
        // Nothing is restored under a signed-in user.
        Connection conn(folder, QStringLiteral(QVR_PROGRAM_DIR));
        TInUseSession session(&conn);
        ASSERT_TRUE(session.claim(QStringLiteral("000")));
        const BatchRun refused = RunBatchWithPassword(restore, QStringLiteral("night"));
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_EQ(refused.err, u"qvr-batch: A user is currently logged into Quorvane.  All users must be logged out "
                               "before a backup can be restored.\n");
        EXPECT_EQ(sql("Accounts.ADT", QStringLiteral("SELECT count(*) FROM Accounts")).toInt(), 0);
    }

    // The password from a file named in the settings.
    const QString secret = write(QStringLiteral("pw.txt"), "night\n");
    QFile cfg(folder + QStringLiteral("/QVRGlobal.cfg"));
    ASSERT_TRUE(cfg.open(QIODevice::Append));
    cfg.write("\r\n[Batch]\r\nBackupPasswordFile=" + QFile::encodeName(secret) + "\r\n");
    cfg.close();
    const BatchRun back = RunBatchWithPassword(restore, {});
    ASSERT_EQ(back.exitCode, 0) << back.err.toStdString();
    EXPECT_TRUE(back.out.startsWith(u"Restore Complete.")) << back.out.toStdString();
    EXPECT_EQ(sql("Accounts.ADT", QStringLiteral("SELECT count(*) FROM Accounts")).toInt(), accounts);

    const BatchRun help = RunBatch({QStringLiteral("--help")});
    EXPECT_TRUE(help.out.contains(u"backup --data FOLDER --to FILE")) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains(u"restore --data FOLDER --from FILE")) << help.out.toStdString();
}

// A nightly export: the accounts not exported before, with the fields last chosen in the
// wizard; the file imports back through a configuration set into the same accounts, and the
// next night's file holds the header line alone.
TEST_F(QvrBatchTest, ExportTakesTheNewAccountsAndImportsBack)
{
    const QString set = writeSet(QStringLiteral("acct.set"), 1, kFields);
    ASSERT_EQ(RunBatch({QStringLiteral("import-text"), QStringLiteral("--data"), folder, QStringLiteral("--set"), set,
                        write(QStringLiteral("accounts.csv"), kFile)})
                  .exitCode,
              0);
    QByteArray choices = "[Account]\r\n";
    for (int i = 0; i < 77; ++i)
        choices += QByteArray::number(i) + (i == 0 || i == 1 || i == 6 || i == 8 ? "=1\r\n" : "=0\r\n");
    QDir().mkpath(folder + QStringLiteral("/ImportExport"));
    QFile cfg(folder + QStringLiteral("/ImportExport/QVRExport.CFG"));
    ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
    cfg.write(choices);
    cfg.close();

    const QString out = data.file(QStringLiteral("nightly.csv"));
    const QStringList args = {QStringLiteral("export"), QStringLiteral("--data"), folder,  QStringLiteral("--group"),
                              QStringLiteral("Working"), QStringLiteral("--new"),  QStringLiteral("--to"), out};
    BatchRun r = RunBatch(args);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("4 accounts written to %1.\n").arg(QDir::toNativeSeparators(out)));

    const QString other = data.file(QStringLiteral("other/Data"));
    const QString back = writeSet(QStringLiteral("back.set"), 1,
                                  {QStringLiteral("Account Number"), QStringLiteral("Patient Name"),
                                   QStringLiteral("Total Charges"), QStringLiteral("Discharge Date")});
    r = RunBatch({QStringLiteral("import-text"), QStringLiteral("--data"), other, QStringLiteral("--set"), back, out});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString same = QStringLiteral("SELECT group_concat(ACTNUMBER || '|' || PATNAME || '|' || TOTALCHGS || '|' || "
                                        "DISCGDATE, ';') FROM (SELECT * FROM Accounts WHERE ACTNUMBER LIKE 'B%' "
                                        "ORDER BY ACTNUMBER)");
    EXPECT_EQ(sqlValue(other + QStringLiteral("/Accounts.ADT"), same).toString(),
              sql("Accounts.ADT", same).toString());
    EXPECT_FALSE(sql("Accounts.ADT", same).toString().isEmpty());

    r = RunBatch(args);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QFile second(out);
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_EQ(second.readAll(), QByteArray("\"ACTNUMBER\",\"PATNAME\",\"TOTALCHGS\",\"DISCGDATE\"\r\n"));
}
