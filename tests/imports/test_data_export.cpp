// The export of a group's accounts and notes: columns, escaping, fixed widths, detail lines,
// the exported marks of incremental exports, and a failed write that marks nothing.
#include "imports/data_export.h"

#include "core/storage/money.h"
#include "core/storage/table_files.h"
#include "core/storage/transaction.h"
#include "support/data_folder.h"
#include "support/qt_print.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace qvr;
using namespace qvr::test;

namespace {

constexpr double kGroup = 7;

struct DataExportTest : ::testing::Test {
    TestDataFolder data;
    Connection& connection = data.connection();

    void SetUp() override
    {
        Table a(&connection), n(&connection), p(&connection);
        a.setIndexName(QStringLiteral("ORDACTNUMBER"));
        n.setIndexName(QStringLiteral("ORDACTNUMBER"));
        ASSERT_TRUE(OpenGroupTable(a, GroupTable::Accounts, kGroup));
        ASSERT_TRUE(OpenGroupTable(n, GroupTable::Notes, kGroup));
        ASSERT_TRUE(OpenCarriers(p));
        Transaction tx({&a, &n});
        const struct {
            const char* number;
            const char* name;
            const char* address;
            qint64 status;
            qint64 denial;
            const char* payer;
        } accounts[] = {
            {"A2", "Baker, \"Bo\"", "1 Main St\r\nSpringfield", 0, 99, "MCR"},
            {"A1", "Adams", "", 21, 1, ""},
            {"A3", "Carter", "", 3, 2, "NONE"},
        };
        for (const auto& r : accounts) {
            ASSERT_TRUE(a.append());
            a["ACTGRPORD"].setValue(kGroup);
            a["ACTNUMBER"].setValue(QString::fromUtf8(r.number));
            a["PATNAME"].setValue(QString::fromUtf8(r.name));
            a["PATADDRESS"].setValue(QString::fromUtf8(r.address));
            a["STATTYPE"].setValue(r.status);
            a["DENIALTYPE"].setValue(r.denial);
            a["POLICY1CAR"].setValue(QString::fromUtf8(r.payer));
            a["TOTALCHGS"].setValue(QVariant::fromValue(Money::fromCents(123456)));
            ASSERT_TRUE(a.post());
        }
        // Another group's account never shows.
        ASSERT_TRUE(a.append());
        a["ACTGRPORD"].setValue(kGroup + 1);
        a["ACTNUMBER"].setValue(QStringLiteral("Z9"));
        a["PATNAME"].setValue(QStringLiteral("Elsewhere"));
        ASSERT_TRUE(a.post());
        ASSERT_TRUE(n.append());
        n["ACTGRPORD"].setValue(kGroup);
        n["ACTNUMBER"].setValue(QStringLiteral("A2"));
        n["NOTEDESC"].setValue(QStringLiteral("Called, twice"));
        n["NOTE"].setValue(QStringLiteral("line one\r\nline two\r\nline three"));
        ASSERT_TRUE(n.post());
        ASSERT_TRUE(tx.commit());
        ASSERT_TRUE(p.append());
        p["CARRIER"].setValue(QStringLiteral("MCR"));
        p["NAME"].setValue(QStringLiteral("Medicare Part A"));
        p["ADDRESS"].setValue(QStringLiteral("PO Box 1\nCapital City"));
        ASSERT_TRUE(p.post());
    }

    ExportSettings settings(const std::vector<QString>& accountChoices)
    {
        ExportSettings s;
        s.outputFile = data.file(QStringLiteral("out.txt"));
        s.accountFields.assign(size_t(AccountExportChoices().size()), false);
        for (const QString& c : accountChoices)
            s.accountFields[size_t(AccountExportChoices().indexOf(c))] = true;
        s.noteFields.assign(5, true);
        return s;
    }
    QList<QByteArray> lines(const ExportResult& r)
    {
        EXPECT_TRUE(r.completed) << r.error.toStdString();
        QFile f(r.file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        QList<QByteArray> out = f.readAll().split('\n');
        EXPECT_TRUE(out.takeLast().isEmpty()); // every line ends with CR LF
        for (QByteArray& l : out) {
            EXPECT_TRUE(l.endsWith('\r'));
            l.chop(1);
        }
        return out;
    }
};

} // namespace

TEST_F(DataExportTest, AccountColumnsInPatientNameOrder)
{
    const ExportSettings s = settings({QStringLiteral("Account Number"), QStringLiteral("Patient Name"),
                                       QStringLiteral("Patient Address"), QStringLiteral("Responsible Party"),
                                       QStringLiteral("Total Charges "), QStringLiteral("Insurance Policy 1 Payer Name"),
                                       QStringLiteral("Insurance Policy 1 Address"),
                                       QStringLiteral("Account Status Type"), QStringLiteral("Denial Type")});
    const ExportResult r = RunExport(connection, kGroup, s);
    EXPECT_EQ(r.records, 3);
    const QList<QByteArray> expected = {
        R"("ACTNUMBER","PATNAME","PATADDRESS","TOTALCHGS","POLICY1NAME","POLICY1ADD","STATTYPE","DENIALTYPE")",
        R"("A1","Adams","","1234.56","","","NOT SET","Not Yet Determined")",
        R"("A2","Baker, ""Bo""","1 Main St  Springfield","1234.56","Medicare Part A","PO Box 1 Capital City","NOT SET","NOT SET")",
        R"("A3","Carter","","1234.56","","","Appeal Sent","Medical Necessity")",
    };
    EXPECT_EQ(lines(r), expected);
}

TEST_F(DataExportTest, FixedWidthColumnsArePaddedAndCut)
{
    ASSERT_TRUE(sqlExec(data.file(QStringLiteral("Accounts.ADT")),
                        QStringLiteral("UPDATE Accounts SET PATPHONE = '555-0100 ext 12345' WHERE ACTNUMBER = 'A2'")));
    ExportSettings s = settings({QStringLiteral("Account Number"), QStringLiteral("Patient Phone")});
    s.type = ExportSettings::FixedFormat;
    const QList<QByteArray> out = lines(RunExport(connection, kGroup, s));
    ASSERT_EQ(out.size(), 4);
    // ACTNUMBER is 80 wide, PATPHONE 15.
    EXPECT_EQ(out[0], QByteArray("ACTNUMBER").leftJustified(80, ' ') + QByteArray("PATPHONE").leftJustified(15, ' '));
    EXPECT_EQ(out[1], QByteArray("A1").leftJustified(95, ' '));
    EXPECT_EQ(out[2], QByteArray("A2").leftJustified(80, ' ') + "555-0100 ext 12");
}

TEST_F(DataExportTest, NotesWriteOneLinePerDetailLine)
{
    ExportSettings s = settings({});
    s.database = ExportSettings::Notes;
    s.noteFields = {true, true, false, false, true};
    const QList<QByteArray> expected = {"ACTNUMBER,NOTEDESC", "A2,\"Called, twice\",line one", ",,line two",
                                        ",,line three"};
    EXPECT_EQ(lines(RunExport(connection, kGroup, s)), expected);
}

TEST_F(DataExportTest, IncrementalExportsAndAFailedWrite)
{
    ExportSettings s = settings({QStringLiteral("Account Number")});
    s.records = ExportSettings::NotExported;
    // A file that cannot be written marks nothing and says so.
    s.outputFile = data.path();
    ExportResult r = RunExport(connection, kGroup, s);
    EXPECT_FALSE(r.completed);
    EXPECT_EQ(r.error, QStringLiteral("Unable to create export file."));
    s.outputFile = data.file(QStringLiteral("out.txt"));
    EXPECT_EQ(lines(RunExport(connection, kGroup, s)).size(), 4);
    // The second time only the header line is left; the exported ones are there to take.
    EXPECT_EQ(lines(RunExport(connection, kGroup, s)), QList<QByteArray>{"\"ACTNUMBER\""});
    s.records = ExportSettings::MarkedExported;
    EXPECT_EQ(lines(RunExport(connection, kGroup, s)).size(), 4);
    QString error;
    EXPECT_EQ(ResetExportMarks(connection, kGroup, &error), 3);
    s.records = ExportSettings::NotExported;
    EXPECT_EQ(lines(RunExport(connection, kGroup, s)).size(), 4);
}

TEST_F(DataExportTest, SettingsAreKeptBetweenRuns)
{
    ExportSettings s = settings({QStringLiteral("Patient Name")});
    s.records = ExportSettings::MarkedExported;
    s.type = ExportSettings::FixedFormat;
    QString error;
    ASSERT_TRUE(WriteExportSettings(connection, s, &error)) << error.toStdString();
    const ExportSettings back = ReadExportSettings(connection);
    EXPECT_EQ(back.records, s.records);
    EXPECT_EQ(back.type, s.type);
    EXPECT_EQ(back.outputFile, s.outputFile);
    EXPECT_EQ(back.accountFields, s.accountFields);
    EXPECT_EQ(back.delimiter, QChar(u'"'));
    EXPECT_EQ(AccountExportChoices().size(), 77);
}
