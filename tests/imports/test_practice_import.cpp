#include "imports/practice_import.h"

#include "core/helpers/date_helpers.h"
#include "core/storage/table_files.h"
#include "support/data_folder.h"
#include "support/qt_print.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qvr;
using namespace qvr::test;

namespace {

constexpr double kGroup = 42;

// The exports of a small practice. Claim 1 and 2 share case 10 of chart P001 (a
// transaction of another chart in the same case must not count); claim 3 is not denied;
// claim 4 has no transactions; claim 5's case is not in the case table; claim 6, the last,
// has a status of its own. Values carry commas, doubled quotes and line breaks.
const QByteArray kPat = "Chart Number,Last Name,First Name,Middle Initial,Street 1,Street 2,City,State,Zip Code,"
                        "Phone 1,Social Security Number,Assigned Provider\r\n"
                        "P001,Wellby,\"Anna \"\"Annie\"\"\",R,\"12 Elm St, Apt 4\",\"Building B\nRear\",Springfield,IL,"
                        "62701,(217)555-0101,123-45-6789,D1\r\n"
                        "P002,Wellby,Tomas,Q,12 Elm St,,Springfield,IL,62701,,,\r\n"
                        "P003,Orland,Bea,,9 Pine Rd,,Dover,DE,19901,,,ZZ\r\n";
const QByteArray kPhy = "Code,Last Name,First Name,Middle Initial\r\nD1,Ng,Lee,K\r\n";
const QByteArray kIns = "Code,Name,Street 1,Street 2,City,State,Zip Code,Phone,Fax,Contact\r\n"
                        "C1,\"Tallbrook Mutual, Inc.\",1 Quarry Rd,Floor 3,Oakhollow,NM,87001,(505)555-0100,"
                        "(505)555-0199,Rhonda Vale\r\n"
                        "C2,Other Name,2 Main St,,Dover,DE,19901,,,\r\n";
const QByteArray kCla = "Claim Number,Chart Number,Case Number,Claim Status 1,Insurance Carrier 1,Insurance Carrier 2,"
                        "Insurance Carrier 3,Diagnosis Code 1,Initial Billing Date 1,Initial Billing Date 2,"
                        "Initial Billing Date 3\r\n"
                        "5,P003,30,3,C2,,,M54.5,02/03/2026,,\r\n"
                        "1,P001,10,3,C1,C2,,J45.909,01/15/2026,01/20/2026,\r\n"
                        "2,P001,10,4,C1,,,J45.909,01/16/2026,,\r\n"
                        "3,P002,20,1,C1,,,,,,\r\n"
                        "4,P001,10,3,C1,,,,,,\r\n"
                        "6,P001,10,2,C1,,,,,,\r\n";
const QByteArray kTrn = "Claim Number,Case Number,Chart Number,Amount,Procedure Code,Date From,Date To\r\n"
                        "1,10,P001,200.00,99213,01/05/2026,01/05/2026\r\n"
                        "1,10,P001,-50.00,,01/10/2026,01/10/2026\r\n"
                        "2,10,P001,\"1,100.00\",80053,01/03/2026,01/04/2026\r\n"
                        "2,10,P001,0,COMMENT ,01/12/2026,01/12/2026\r\n"
                        "7,10,P999,999.00,11111,01/01/2026,01/01/2026\r\n"
                        "3,20,P002,80.00,99212,01/07/2026,01/07/2026\r\n"
                        "5,30,P003,75.00,99214,02/01/2026,02/02/2026\r\n";
const QByteArray kCas = "Chart Number,Case Number,Insured #1,Policy Number #1,Policy Number #2,Policy Number #3\r\n"
                        "P001,10,P002,POL-1,POL-2,\r\n"
                        "P002,20,P002,POL-9,,\r\n";

struct PracticeImportTest : ::testing::Test {
    TestDataFolder data;
    FixedClock clock{QDateTime(QDate(2026, 3, 9), QTime(10, 0))};
    std::unique_ptr<ScopedClock> pinned = std::make_unique<ScopedClock>(clock);
    FixedClock later{QDateTime(QDate(2026, 4, 1), QTime(9, 0))};
    QString folder = data.file(QStringLiteral("practice"));
    double group = kGroup;

    void SetUp() override
    {
        QDir().mkpath(folder);
        write("MWPAT.csv", kPat);
        write("MWPHY.csv", kPhy);
        write("MWINS.csv", kIns);
        write("mwcla.CSV", kCla); // the exports' names in any case
        write("MWTRN.csv", kTrn);
        write("MWCAS.csv", kCas);
    }
    void write(const char* name, const QByteArray& bytes)
    {
        QFile f(folder + u'/' + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    PracticeImportResult import(const QString& start, bool refresh = false)
    {
        PracticeImportOptions options;
        options.folder = folder;
        options.startText = start;
        options.refreshExisting = refresh;
        options.groupNo = group;
        return RunPracticeImport(data.connection(), options);
    }
    // The account's fields as text, through the table layer.
    QString field(const QString& accountNumber, const char* name)
    {
        Table t(&data.connection());
        t.setIndexName(QStringLiteral("ORDACTNUMBER"));
        EXPECT_TRUE(OpenGroupTable(t, GroupTable::Accounts, group));
        if (!t.findKey({group, accountNumber}))
            return QStringLiteral("<no account>");
        return t[name].asString();
    }
    QStringList accountNumbers()
    {
        Table t(&data.connection());
        t.setIndexName(QStringLiteral("ORDACTNUMBER"));
        EXPECT_TRUE(OpenGroupTable(t, GroupTable::Accounts, group));
        QStringList numbers;
        for (bool ok = t.first(); ok; ok = t.next())
            numbers << t["ACTNUMBER"].asString();
        return numbers;
    }
    void addPayer(const QString& code, const QString& name)
    {
        Table t(&data.connection());
        ASSERT_TRUE(OpenCarriers(t));
        ASSERT_TRUE(t.append());
        t["CARRIER"].setValue(code);
        t["NAME"].setValue(name);
        ASSERT_TRUE(t.post());
    }
    QString payer(const QString& code, const char* name)
    {
        Table t(&data.connection());
        t.setIndexName(QStringLiteral("CARRIER"));
        EXPECT_TRUE(OpenCarriers(t));
        return t.findKey({code}) ? t[name].asString() : QStringLiteral("<no payer>");
    }
};

TEST_F(PracticeImportTest, DeniedClaimsBecomeAccountsWithEveryField)
{
    addPayer(QStringLiteral("C2"), QStringLiteral("Kept Name"));
    const PracticeImportResult r = import(QString());
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.examined, 6);
    EXPECT_EQ(r.imported, 3);
    EXPECT_EQ(r.notDenied, 2);
    EXPECT_EQ(r.incomplete, 1); // claim 4: no transaction names it
    EXPECT_EQ(r.lastClaimNumber, 6);
    EXPECT_EQ(r.payersAdded, 1);
    EXPECT_EQ(accountNumbers(), (QStringList{"P001:1", "P001:2", "P003:5"}));

    const QString a = QStringLiteral("P001:1");
    EXPECT_EQ(field(a, "PATNAME"), u"Wellby, Anna \"Annie\" R");
    EXPECT_EQ(field(a, "PATADDRESS"), u"12 Elm St, Apt 4\r\nBuilding B\nRear\r\nSpringfield, IL  62701");
    EXPECT_EQ(field(a, "PATPHONE"), u"(217)555-0101");
    EXPECT_EQ(field(a, "PATSSN"), u"123-45-6789");
    EXPECT_EQ(field(a, "POLICY1INSURED"), u"Tomas Q Wellby");
    EXPECT_EQ(field(a, "ATTENDPHY"), u"Ng, Lee K");
    EXPECT_EQ(field(a, "DISCGDIAG"), u"J45.909");
    EXPECT_EQ(field(a, "POLICY1") + u'|' + field(a, "POLICY2") + u'|' + field(a, "POLICY3"), u"POL-1|POL-2|");
    EXPECT_EQ(field(a, "POLICY1CAR") + u'|' + field(a, "POLICY2CAR") + u'|' + field(a, "POLICY3CAR"), u"C1|C2|");
    EXPECT_EQ(field(a, "POLICY1DAT") + u'|' + field(a, "POLICY2DAT"), u"01/15/2026|01/20/2026");
    EXPECT_EQ(field(a, "FUDATE") + u'|' + field(a, "PLACEDATE"), u"03/09/2026|03/09/2026");
    EXPECT_EQ(field(a, "USER") + u'|' + field(a, "STATTYPE") + u'|' + field(a, "PRIORITY") + u'|' +
                  field(a, "DENIALTYPE"),
              u"000|1|1|1");

    // Both claims of case 10 carry all the case's transactions of chart P001.
    for (const QString& n : {QStringLiteral("P001:1"), QStringLiteral("P001:2")}) {
        SCOPED_TRACE(n.toStdString());
        EXPECT_EQ(field(n, "TOTALCHGS"), u"1300.00");
        EXPECT_EQ(field(n, "TOTALPAID"), u"50.00");
        EXPECT_EQ(field(n, "PROCCODE"), u"99213,80053");
        EXPECT_EQ(field(n, "ADMITDATE"), u"01/03/2026");
        EXPECT_EQ(field(n, "DISCGDATE"), u"01/12/2026");
    }

    // Claim 5's case is missing: no policies or insured carried over from claim 2; a
    // provider code not in the provider table is kept as it is.
    const QString b = QStringLiteral("P003:5");
    EXPECT_EQ(field(b, "POLICY1") + field(b, "POLICY2") + field(b, "POLICY1INSURED"), QString());
    EXPECT_EQ(field(b, "POLICY1CAR"), u"C2");
    EXPECT_EQ(field(b, "ATTENDPHY"), u"ZZ");
    EXPECT_EQ(field(b, "TOTALCHGS"), u"75.00");

    EXPECT_EQ(payer(QStringLiteral("C1"), "NAME"), u"Tallbrook Mutual, Inc.");
    EXPECT_EQ(payer(QStringLiteral("C1"), "ADDRESS"), u"1 Quarry Rd\r\nFloor 3\r\nOakhollow, NM  87001");
    EXPECT_EQ(payer(QStringLiteral("C1"), "FAX") + u'|' + payer(QStringLiteral("C1"), "MISC5"),
              u"(505)555-0199|Rhonda Vale");
    EXPECT_EQ(payer(QStringLiteral("C2"), "NAME"), u"Kept Name"); // linked, not changed
}

TEST_F(PracticeImportTest, StartingNumber)
{
    struct Case {
        const char* start;
        qint64 examined;
        int last;
        QStringList accounts;
    } cases[] = {
        {"", 6, 6, {"P001:1", "P001:2", "P003:5"}},
        {"0", 6, 6, {"P001:1", "P001:2", "P003:5"}},
        {" #2 ", 5, 6, {"P001:2", "P003:5"}}, // cleaned before it is read
        {"5", 2, 6, {"P003:5"}},
        {"6", 1, 6, {}}, // a status of its own still moves the last number on
        {"9", 0, 8, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        group += 1; // each start into a group of its own
        const PracticeImportResult r = import(QString::fromLatin1(c.start));
        ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        EXPECT_EQ(r.examined, c.examined);
        EXPECT_EQ(r.lastClaimNumber, c.last);
        EXPECT_EQ(accountNumbers(), c.accounts);
    }
}

TEST_F(PracticeImportTest, ImportingAgainChangesNothingUnlessRefreshing)
{
    ASSERT_EQ(import(QStringLiteral("1")).imported, 3);
    {
        Table t(&data.connection());
        t.setIndexName(QStringLiteral("ORDACTNUMBER"));
        ASSERT_TRUE(OpenGroupTable(t, GroupTable::Accounts, kGroup));
        ASSERT_TRUE(t.findKey({kGroup, QStringLiteral("P001:1")}));
        ASSERT_TRUE(t.edit());
        t["STATNOTE"].setValue(QStringLiteral("Called the payer"));
        ASSERT_TRUE(t.post());
    }
    pinned.reset();
    pinned = std::make_unique<ScopedClock>(later);

    PracticeImportResult r = import(QStringLiteral("1"));
    EXPECT_EQ(r.imported + r.refreshed, 0);
    EXPECT_EQ(r.existing, 3);
    EXPECT_EQ(field(QStringLiteral("P001:1"), "STATNOTE"), u"Called the payer");
    EXPECT_EQ(field(QStringLiteral("P001:1"), "PLACEDATE"), u"03/09/2026");

    r = import(QStringLiteral("1"), true);
    EXPECT_EQ(r.refreshed, 3);
    EXPECT_EQ(r.imported, 0);
    EXPECT_EQ(accountNumbers(), (QStringList{"P001:1", "P001:2", "P003:5"}));
    EXPECT_EQ(field(QStringLiteral("P001:1"), "STATNOTE"), QString());
    EXPECT_EQ(field(QStringLiteral("P003:5"), "FUDATE") + u'|' + field(QStringLiteral("P003:5"), "PLACEDATE"),
              u"04/01/2026|04/01/2026");
}

TEST_F(PracticeImportTest, FolderProblemsAreReportedAndImportNothing)
{
    const QString nowhere = data.file(QStringLiteral("nowhere"));
    EXPECT_EQ(CheckPracticeFolder(nowhere), QStringLiteral("Invalid folder - ") + nowhere);
    EXPECT_EQ(CheckPracticeFolder(QString()), u"Invalid folder - ");

    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/MWPHY.csv")));
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/MWCAS.csv")));
    const PracticeImportResult r = import(QStringLiteral("1"));
    EXPECT_EQ(r.error, QStringLiteral("A Medisoft data file is missing - ") + folder +
                           QStringLiteral("/MWCAS.csv")); // the last one missing
    EXPECT_FALSE(r.opened);

    write("MWCAS.csv", kCas);
    write("MWPHY.csv", "Provider,Last Name,First Name,Middle Initial\r\nD1,Ng,Lee,K\r\n");
    EXPECT_EQ(import(QStringLiteral("1")).error,
              u"Unable to open Medisoft MWPHY.csv file.  It has no column \"Code\".");
    write("MWPHY.csv", kPhy);
    write("MWINS.csv", "Code,Name,Street 1,Street 2,City,State,Zip Code,Phone,Fax,Contact\r\nC1,\"Unclosed,x\r\n");
    EXPECT_EQ(import(QStringLiteral("1")).error,
              u"Unable to open Medisoft MWINS.csv file.  A quoted value is not closed.");
    EXPECT_EQ(accountNumbers(), QStringList());
}

TEST(CsvTable, ReadsQuotedValuesAndLineEnds)
{
    QTemporaryDir dir;
    const auto read = [&](const QByteArray& bytes, QString* error = nullptr) {
        QFile f(dir.filePath(QStringLiteral("t.csv")));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        CsvTable t;
        QString why;
        const bool ok = ReadCsvTable(f.fileName(), &t, &why);
        if (error)
            *error = why;
        QStringList lines;
        if (ok) {
            lines << t.columns.join(u'|');
            for (const QStringList& row : t.rows)
                lines << row.join(u'|');
        }
        return lines.join(u'/');
    };
    struct Case {
        QByteArray bytes;
        QString expected;
    } cases[] = {
        {"a,b\r\n1,2\r\n", "a|b/1|2"},
        {"a,b\n1,2", "a|b/1|2"}, // LF only, no final line end
        {"\xEF\xBB\xBF"
         "a,b\r\n\"x, y\",\"say \"\"hi\"\"\"\r\n",
         "a|b/x, y|say \"hi\""},
        {"a,b\r\n\"one\r\ntwo\",3\r\n", "a|b/one\r\ntwo|3"},              // a line break inside quotes
        {"a,b,c\r\n1\r\n\r\n,\r\n", "a|b|c/1||/||"},                      // short rows padded, blank line skipped
        {"a\r\n\xE9t\xE9\r\n", QString::fromUtf8("a/\xC3\xA9t\xC3\xA9")}, // not UTF-8: Latin-1
        {"a\r\ncaf\xC3\xA9\r\n", QString::fromUtf8("a/caf\xC3\xA9")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        EXPECT_EQ(read(c.bytes), c.expected);
    }
    QString error;
    EXPECT_EQ(read("", &error), QString());
    EXPECT_EQ(error, u"It holds no column names.");
}

} // namespace
