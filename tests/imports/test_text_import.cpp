#include "imports/text_import.h"

#include "admin/session_user.h"
#include "core/helpers/date_helpers.h"
#include "core/storage/table_files.h"
#include "support/data_folder.h"
#include "support/scripted_messages.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace qvr;
using namespace qvr::test;

namespace {

constexpr double kGroup = 77;

struct TextImportTest : ::testing::Test {
    TestDataFolder data;
    FixedClock clock{QDateTime(QDate(2026, 3, 9), QTime(10, 0))};
    ScopedClock pinned{clock};
    int files = 0;

    void SetUp() override
    {
        SessionUser = TSessionUser();
        SessionUser.UserNo = QStringLiteral("004");
        Table payers(&data.connection());
        ASSERT_TRUE(OpenCarriers(payers));
        ASSERT_TRUE(payers.append());
        payers["CARRIER"].setValue(QStringLiteral("KNOWNPAY"));
        payers["NAME"].setValue(QStringLiteral("Known Payer Inc"));
        ASSERT_TRUE(payers.post());
    }

    QString writeFile(const QByteArray& bytes)
    {
        const QString path = data.file(QStringLiteral("import%1.txt").arg(++files));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    static ConfigSet accountSet(const QStringList& names, int overwrite = 1)
    {
        ConfigSet set;
        set.Overwrite = overwrite;
        set.FieldDelimiter = QStringLiteral("Comma");
        for (const QString& n : names)
            set.Fields.append(n + QStringLiteral(",0,0,"));
        return set;
    }

    QVariant sql(const char* file, const QString& query)
    {
        return sqlValue(data.file(QString::fromLatin1(file)), query);
    }
    QString account(const char* number, const char* field)
    {
        return sql("Accounts.ADT", QStringLiteral("SELECT %1 FROM Accounts WHERE ACTGRPORD=77 AND ACTNUMBER='%2'")
                                       .arg(QLatin1String(field), QLatin1String(number)))
            .toString();
    }
    int count(const char* file, const char* table, const QString& where = QStringLiteral("ACTGRPORD=77"))
    {
        return sql(file, QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(QLatin1String(table), where)).toInt();
    }
};

const QStringList kAccountColumns = {
    QStringLiteral("Account Number"),
    QStringLiteral("Patient First Name"),
    QStringLiteral("Patient Last Name"),
    QStringLiteral("Total Charges"),
    QStringLiteral("Discharge Date"),
    QStringLiteral("Insurance Policy 1 Payer ID"),
    QStringLiteral("Insurance Policy 1 Phone"),
    QStringLiteral("Patient Address Line One"),
    QStringLiteral("Patient City"),
    QStringLiteral("Patient State"),
    QStringLiteral("Patient Zip"),
    QStringLiteral("User Defined String Field 1"),
    QStringLiteral("User Defined Numeric Field 1"),
    QStringLiteral("Blank Field 1"),
    QStringLiteral("User Defined On/Off Field 2"),
};

const QByteArray kAccountFile = "ACCT,FIRST,LAST,CHARGES,DISCHARGE,PAYER,PHONE,ADDR,CITY,ST,ZIP,S1,N1,X,B2\r\n"
                                "A1,John,Smith,\"($1,234.50)\",20080315,NEWPAY,555-0100,1 Main St,Austin,TX,78701,"
                                "red,12.5,ignored,T\r\n"
                                "A2,Jos\xE9,Garc\xED"
                                "a,,080315,NEWPAY,555-0199,,,,,blue,,,no\r\n"
                                "A3,Ann,Lee,99,3/15/99,KNOWNPAY\r\n";

} // namespace

TEST_F(TextImportTest, AccountsWithDefaultsPayersAndUserFields)
{
    ConfigSet set = accountSet(kAccountColumns);
    set.HeaderRow = true;
    const TextImportResult r = RunTextImport(data.connection(), set, writeFile(kAccountFile), kGroup);
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.linesRead, 4);
    EXPECT_EQ(r.added, 3);
    EXPECT_EQ(r.payersAdded, 1);
    EXPECT_TRUE(r.dropped.isEmpty());

    EXPECT_EQ(count("Accounts.ADT", "Accounts"), 3);
    EXPECT_EQ(account("A1", "PATNAME"), u"John Smith");
    EXPECT_EQ(account("A2", "PATNAME"), QStringLiteral("Jos\u00e9 Garc\u00eda")); // Windows-1252 line
    EXPECT_EQ(account("A1", "PATADDRESS"), u"1 Main St\r\nAustin, TX 78701");
    EXPECT_EQ(sql("Accounts.ADT", "SELECT TOTALCHGS FROM Accounts WHERE ACTNUMBER='A1'").toLongLong(), -12345000);
    EXPECT_EQ(sql("Accounts.ADT", "SELECT TOTALCHGS FROM Accounts WHERE ACTNUMBER='A2'").toLongLong(), 0);
    // CCYYMMDD, YYMMDD and a slashed two-digit year give the dates they mean.
    Table accounts(&data.connection());
    accounts.setIndexName(QStringLiteral("ORDACTNUMBER"));
    ASSERT_TRUE(OpenGroupTable(accounts, GroupTable::Accounts, kGroup));
    ASSERT_TRUE(accounts.findKey({kGroup, QStringLiteral("A1")}));
    EXPECT_EQ(accounts["DISCGDATE"].asDate(), QDate(2008, 3, 15));
    ASSERT_TRUE(accounts.findKey({kGroup, QStringLiteral("A2")}));
    EXPECT_EQ(accounts["DISCGDATE"].asDate(), QDate(2008, 3, 15));
    ASSERT_TRUE(accounts.findKey({kGroup, QStringLiteral("A3")}));
    EXPECT_EQ(accounts["DISCGDATE"].asDate(), QDate(1999, 3, 15));
    for (const char* field : {"STATTYPE", "DENIALTYPE", "PRIORITY", "ACTIVE"})
        EXPECT_EQ(account("A3", field), u"1") << field;
    EXPECT_EQ(account("A3", "EXPORTED"), u"0");
    EXPECT_EQ(account("A3", "USER"), u"004");

    // The new payer once, with what its first line gave; the known one only linked.
    EXPECT_EQ(count("Carriers.adt", "Carriers", QStringLiteral("CARRIER='NEWPAY'")), 1);
    EXPECT_EQ(sql("Carriers.adt", "SELECT PHONE FROM Carriers WHERE CARRIER='NEWPAY'").toString(), u"555-0100");
    EXPECT_EQ(sql("Carriers.adt", "SELECT NAME FROM Carriers WHERE CARRIER='KNOWNPAY'").toString(), u"Known Payer Inc");
    EXPECT_EQ(account("A2", "POLICY1CAR"), u"NEWPAY");
    EXPECT_EQ(account("A3", "POLICY1CAR"), u"KNOWNPAY");

    EXPECT_EQ(count("Fields.ADT", "Fields"), 3);
    EXPECT_EQ(sql("Fields.ADT", "SELECT STRING1 FROM Fields WHERE ACTNUMBER='A2'").toString(), u"blue");
    EXPECT_EQ(sql("Fields.ADT", "SELECT NUM1 FROM Fields WHERE ACTNUMBER='A1'").toDouble(), 12.5);
    EXPECT_EQ(sql("Fields.ADT", "SELECT BOOL2 FROM Fields WHERE ACTNUMBER='A1'").toInt(), 1);
    EXPECT_EQ(sql("Fields.ADT", "SELECT BOOL2 FROM Fields WHERE ACTNUMBER='A2'").toInt(), 0);
}

TEST_F(TextImportTest, ExistingAccountsFollowTheOverwriteRule)
{
    ConfigSet set = accountSet(kAccountColumns);
    set.HeaderRow = true;
    const QString file = writeFile(kAccountFile);
    ASSERT_TRUE(RunTextImport(data.connection(), set, file, kGroup).error.isEmpty());
    ASSERT_TRUE(sqlExec(data.file(QStringLiteral("Accounts.ADT")),
                        QStringLiteral("UPDATE Accounts SET PATPHONE='kept', STATTYPE=5 WHERE ACTNUMBER='A1'")));

    // 2: never overwrite; nothing changes.
    set.Overwrite = 2;
    TextImportResult r = RunTextImport(data.connection(), set, file, kGroup);
    EXPECT_EQ(r.skipped, 3);
    EXPECT_EQ(r.added + r.overwritten, 0);
    EXPECT_EQ(account("A1", "STATTYPE"), u"5");

    // 3: asks for each; Yes replaces, No skips.
    set.Overwrite = 3;
    {
        ScriptedMessages messages;
        messages.expect(MsgKind::Confirmation, ExistingAccountQuestion(QStringLiteral("A1")), MsgAnswer::Yes)
            .expect(MsgKind::Confirmation, ExistingAccountQuestion(QStringLiteral("A2")), MsgAnswer::No)
            .expect(MsgKind::Confirmation, ExistingAccountQuestion(QStringLiteral("A3")), MsgAnswer::No);
        r = RunTextImport(data.connection(), set, file, kGroup);
        messages.verify();
    }
    EXPECT_EQ(r.overwritten, 1);
    EXPECT_EQ(r.skipped, 2);
    EXPECT_EQ(ExistingAccountQuestion(QStringLiteral("A1")),
              u"An existing Account Number A1 was found.\r\n\r\nClick Yes to replace the existing account, or No to "
              "skip this one.");

    // 1: always; a set without the amount columns writes 0 into them, other fields keep
    // their values, and no second user-field row appears.
    set = accountSet({QStringLiteral("Account Number"), QStringLiteral("Patient Name")});
    r = RunTextImport(data.connection(), set, writeFile("A1,SMITH JOHN Q\nA2,GARCIA\n"), kGroup);
    EXPECT_EQ(r.overwritten, 2);
    EXPECT_EQ(account("A1", "PATNAME"), u"SMITH JOHN Q");
    EXPECT_EQ(account("A1", "PATPHONE"), u"kept");
    EXPECT_EQ(account("A1", "STATTYPE"), u"5");
    EXPECT_EQ(sql("Accounts.ADT", "SELECT TOTALCHGS FROM Accounts WHERE ACTNUMBER='A1'").toLongLong(), 0);
    EXPECT_EQ(sql("Fields.ADT", "SELECT NUM1 FROM Fields WHERE ACTNUMBER='A1'").toDouble(), 0.0);
    EXPECT_EQ(count("Accounts.ADT", "Accounts"), 3);
    EXPECT_EQ(count("Fields.ADT", "Fields"), 3);
}

TEST_F(TextImportTest, UnreadableValuesAreDroppedAndCountedPerField)
{
    const ConfigSet set =
        accountSet({QStringLiteral("Account Number"), QStringLiteral("Discharge Date"), QStringLiteral("Total Paid"),
                    QStringLiteral("Priority Level"), QStringLiteral("Follow-up Date")});
    const TextImportResult r = RunTextImport(data.connection(), set,
                                             writeFile("B1,2/30/2008,N/A,High,03/01/2026\n"
                                                       "B2,someday,10,2,tomorrow\n"
                                                       "B3,,5,,\n"
                                                       "B4,1/2/2026,\"1.2.3\"\n"),
                                             kGroup);
    EXPECT_EQ(r.added, 4);
    EXPECT_EQ(
        r.droppedTexts(),
        QStringList({"2 dates could not be read in Discharge Date.", "2 amounts could not be read in Total Paid.",
                     "1 number could not be read in Priority Level.", "1 date could not be read in Follow-up Date."}));
    // The rest of each line is saved; a dropped value leaves its field as it was.
    EXPECT_EQ(account("B1", "PRIORITY"), u"1");
    EXPECT_EQ(account("B2", "PRIORITY"), u"2");
    EXPECT_EQ(sql("Accounts.ADT", "SELECT TOTALPAID FROM Accounts WHERE ACTNUMBER='B2'").toLongLong(), 100000);
    EXPECT_TRUE(account("B1", "DISCGDATE").isEmpty());
    EXPECT_FALSE(account("B4", "DISCGDATE").isEmpty());
}

TEST_F(TextImportTest, UnclosedQuoteEndsAtTheLineEndAndIsCounted)
{
    const ConfigSet set =
        accountSet({QStringLiteral("Account Number"), QStringLiteral("Patient Name"), QStringLiteral("Patient Phone")});
    const TextImportResult r = RunTextImport(
        data.connection(), set, writeFile("C1,\"Doe, Jane,555\nC2,Roe,556\n\nC3,\"Poe, \"\"Ed\"\"\",557\n"), kGroup);
    EXPECT_EQ(r.added, 3);
    EXPECT_EQ(r.unclosedQuoteLines, 1);
    EXPECT_EQ(r.unclosedQuoteLineNumbers, QList<qint64>{1});
    EXPECT_EQ(r.withoutAccountNumber, 1); // the blank line
    EXPECT_EQ(account("C1", "PATNAME"), u"Doe, Jane,555");
    EXPECT_TRUE(account("C1", "PATPHONE").isEmpty());
    EXPECT_EQ(account("C2", "PATPHONE"), u"556");
    EXPECT_EQ(account("C3", "PATNAME"), u"Poe, \"Ed\"");
}

TEST_F(TextImportTest, FixedWidthLines)
{
    ConfigSet set;
    set.ImportType = 1;
    set.Fields = {MakeFieldEntry(QStringLiteral("Account Number"), 1, 6, {}),
                  MakeFieldEntry(QStringLiteral("Patient Name"), 7, 20, {}),
                  MakeFieldEntry(QStringLiteral("Total Charges"), 21, 30, {})};
    const TextImportResult r =
        RunTextImport(data.connection(), set, writeFile("F1    SMITH, JOHN       125.00\r\nF2    SHORT\r\n"), kGroup);
    EXPECT_EQ(r.added, 2);
    EXPECT_EQ(account("F1", "PATNAME"), u"SMITH, JOHN");
    EXPECT_EQ(sql("Accounts.ADT", "SELECT TOTALCHGS FROM Accounts WHERE ACTNUMBER='F1'").toLongLong(), 1250000);
    EXPECT_EQ(account("F2", "PATNAME"), u"SHORT");
}

TEST_F(TextImportTest, NotesAreAlwaysAdded)
{
    ConfigSet set;
    set.Database = 1;
    set.FieldDelimiter = QStringLiteral("Tab");
    for (const char* n : {"Patient Account Number", "Date Note Created", "Note Description", "Note Detail",
                          "Note Detail", "Note Exported Status"})
        set.Fields.append(QString::fromLatin1(n) + QStringLiteral(",0,0,"));
    const QString file = writeFile("N1\t20260301\tCalled payer\tSpoke to Ann\tResubmit\tF\n");
    for (int i = 0; i < 2; ++i) {
        const TextImportResult r = RunTextImport(data.connection(), set, file, kGroup);
        EXPECT_EQ(r.added, 1);
    }
    EXPECT_EQ(count("Notes.ADT", "Notes"), 2);
    EXPECT_EQ(sql("Notes.ADT", "SELECT NOTE FROM Notes WHERE ACTGRPORD=77 LIMIT 1").toString(),
              u"Spoke to Ann\r\nResubmit");
    EXPECT_EQ(sql("Notes.ADT", "SELECT NOTEDESC FROM Notes WHERE ACTGRPORD=77 LIMIT 1").toString(), u"Called payer");
    EXPECT_EQ(count("Accounts.ADT", "Accounts"), 0);
}

TEST_F(TextImportTest, RefusalsBeforeAnythingIsRead)
{
    ConfigSet set = accountSet({QStringLiteral("Patient Name")});
    EXPECT_EQ(RunTextImport(data.connection(), set, writeFile("x\n"), kGroup).error,
              u"The field called, Account Number, is required on each record being imported.");
    set.Database = 1;
    EXPECT_EQ(RunTextImport(data.connection(), set, writeFile("x\n"), kGroup).error,
              u"The field called, Patient Account Number, is required on each record being imported.");
    set = accountSet({QStringLiteral("Account Number")});
    EXPECT_EQ(RunTextImport(data.connection(), set, data.file(QStringLiteral("missing.txt")), kGroup).error,
              u"Unable to open import file.");
    // A header-only file imports nothing and completes.
    set.HeaderRow = true;
    const TextImportResult r = RunTextImport(data.connection(), set, writeFile("ACCOUNT\r\n"), kGroup);
    EXPECT_TRUE(r.error.isEmpty());
    EXPECT_EQ(r.linesRead, 1);
    EXPECT_EQ(r.added, 0);
}

// A line whose rows cannot all be saved leaves none of them; the lines around it are kept.
TEST_F(TextImportTest, EachLineIsAllOrNothing)
{
    {
        Table accounts(&data.connection()); // makes the file
        accounts.setIndexName(QStringLiteral("ORDACTNUMBER"));
        ASSERT_TRUE(OpenGroupTable(accounts, GroupTable::Accounts, kGroup));
    }
    ASSERT_TRUE(sqlExec(data.file(QStringLiteral("Accounts.ADT")),
                        QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Accounts WHEN NEW.ACTNUMBER='D2' "
                                       "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    const ConfigSet set = accountSet({QStringLiteral("Account Number"), QStringLiteral("Insurance Policy 1 Payer ID"),
                                      QStringLiteral("User Defined String Field 1")});
    const TextImportResult r = RunTextImport(data.connection(), set, writeFile("D1,P1,a\nD2,P2,b\nD3,P2,c\n"), kGroup);
    EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.added, 2);
    EXPECT_EQ(r.failedLines, 1);
    EXPECT_TRUE(r.firstFailure.startsWith(u"Line 2: ")) << r.firstFailure.toStdString();
    EXPECT_EQ(count("Accounts.ADT", "Accounts"), 2);
    EXPECT_EQ(count("Fields.ADT", "Fields", QStringLiteral("ACTNUMBER='D2'")), 0);
    // P2 was first met on the failed line: the next line creates it, once.
    EXPECT_EQ(count("Carriers.adt", "Carriers", QStringLiteral("CARRIER='P2'")), 1);
    EXPECT_EQ(r.payersAdded, 2);
}

TEST_F(TextImportTest, CancelKeepsWhatWasSaved)
{
    QByteArray bytes;
    for (int i = 1; i <= 50; ++i)
        bytes += "E" + QByteArray::number(i) + "\n";
    bool cancel = false;
    TextImportHooks hooks;
    hooks.cancel = &cancel;
    qint64 lastLine = 0;
    hooks.progress = [&](qint64 line, qint64 total) {
        EXPECT_EQ(total, 50);
        lastLine = line;
        cancel = true;
    };
    const TextImportResult r = RunTextImport(data.connection(), accountSet({QStringLiteral("Account Number")}),
                                             writeFile(bytes), kGroup, hooks);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.added, lastLine);
    EXPECT_GE(r.added, 1);
    EXPECT_LT(r.added, 50);
    EXPECT_EQ(count("Accounts.ADT", "Accounts"), r.added);
}

// Other workstations see the imported rows while the import is still running.
TEST_F(TextImportTest, RowsAreCommittedInGroupsWhileImporting)
{
    QByteArray bytes;
    for (int i = 1; i <= 1200; ++i)
        bytes +=
            "G" + QByteArray::number(i) + ",Name " + QByteArray::number(i) + ",P" + QByteArray::number(i % 7) + "\n";
    qint64 seenAtLastLine = -1;
    TextImportHooks hooks;
    hooks.groupLines = 500;
    hooks.progress = [&](qint64 line, qint64 total) {
        if (line == total)
            seenAtLastLine = count("Accounts.ADT", "Accounts");
    };
    const ConfigSet set = accountSet({QStringLiteral("Account Number"), QStringLiteral("Patient Name"),
                                      QStringLiteral("Insurance Policy 2 Payer ID")});
    const TextImportResult r = RunTextImport(data.connection(), set, writeFile(bytes), kGroup, hooks);
    EXPECT_EQ(r.added, 1200);
    EXPECT_EQ(r.payersAdded, 7);
    EXPECT_GE(seenAtLastLine, 1000);
    EXPECT_EQ(count("Accounts.ADT", "Accounts"), 1200);
    EXPECT_EQ(count("Carriers.adt", "Carriers", QStringLiteral("CARRIER LIKE 'P_'")), 7);
}
