/*
 * Runs whole remittance imports against a test data folder and checks what lands in the tables.
 * The fixture puts claim segments between a fixed header and trailer, writes the file, reads it
 * with ReadRemit835 and hands the result, with one tick per claim, to ImportRemit835. The outcome
 * is then checked partly through the table layer and partly by SQL on the table files. The clock
 * is pinned because follow-up dates, memos and log rows are taken from it.
 */
#include "imports/x12_835_generator.h"
#include "imports/x12_835_import.h"

#include "core/helpers/date_helpers.h"
#include "core/storage/table_files.h"
#include "support/data_folder.h"
#include "support/qt_print.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace qvr;
using namespace qvr::test;

namespace {

// The fixture imports into this group, and the default filter of count() has the same number
// written into its text, so the two must change together.
constexpr double kGroup = 77;

// The dates differ on purpose of checking: DTM*405 carries the 8th, the interchange and the
// payment the 10th, and the pinned clock stands at the 9th. A production date taken from the wrong
// place therefore shows up in the log row.
const QByteArray kHeader = "ISA*00*          *00*          *ZZ*SENDERID       *ZZ*RECEIVERID     *260310*1200*^*"
                           "00501*000000007*0*P*:~\n"
                           "GS*HP*SENDERID*RECEIVERID*20260310*1200*7*X*005010X221A1~\n"
                           "ST*835*0001~\n"
                           "BPR*I*100*C*CHK************20260310~\n"
                           "TRN*1*CHECK77*1999999999~\n"
                           "DTM*405*20260308~\n"
                           "N1*PR*TALLBROOK MUTUAL~\n"
                           "N3*12 QUARRY ROAD*FLOOR 3~\n"
                           "N4*OAKHOLLOW*NM*87001~\n"
                           "PER*CX*RHONDA VALE*EM*remits@example.test~\n"
                           "N1*PE*SANDMERE GENERAL*XX*1234567893~\n"
                           "LX*1~\n";
// These closing segments mark the file as complete. Without them the reader leaves the last claim
// unticked, and the default ticks would then skip it.
const QByteArray kTrailer = "SE*20*0001~\nGE*1*7~\nIEA*1*000000007~\n";

// The first remittance for claim A100 (with a second claim paid in full).
const QByteArray kFirst = "CLP*A100*1*250*180*30*MC*PCN1*13*1**DRG470~\n"
                          "CAS*CO*45*40~\n"
                          "NM1*QC*1*WELLBY*ANNA*R***34*555001234~\n"
                          "NM1*IL*1*WELLBY*TOMAS****MI*W77~\n"
                          "REF*1L*POLICY9~\n"
                          "SVC*HC:99213:25*200*150**1~\n"
                          "DTM*472*20260105~\n"
                          "CAS*CO*50*20~\n"
                          "LQ*HE*M15~\n"
                          "SVC*HC:80053*50*30**1~\n"
                          "DTM*150*20260105~\nDTM*151*20260106~\n"
                          "CAS*PR*2*20~\n"
                          "CLP*B200*1*90*90*0~\n"
                          "NM1*QC*1*ORLAND*BEA****MI*MEMB2~\n";
// A later remittance for A100: new amounts, one service line, no insured or policy.
const QByteArray kSecond = "CLP*A100*2*250*220*10~\n"
                           "CAS*OA*23*20~\n"
                           "NM1*QC*1*WELLBY*ANNA*R***34*555001234~\n"
                           "SVC*HC:99213*250*220**1~\n";

// GoogleTest builds a new fixture for each test, so the members below start afresh and a test can
// count rows without allowing for those of another.
struct Remit835ImportTest : ::testing::Test {
    TestDataFolder data;
    // The clock must be declared before the ScopedClock that is built from it: members are
    // constructed in this order and destroyed in reverse.
    FixedClock clock{QDateTime(QDate(2026, 3, 9), QTime(10, 0))};
    ScopedClock pinned{clock};

    // The folder part of the relative path is created first, which lets a test put the same file
    // name into two folders.
    QString write(const QString& relative, const QByteArray& claims)
    {
        const QString path = data.file(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kHeader + claims + kTrailer);
        return path;
    }
    // An empty ticks list stands for the default choice of claims. To import nothing, a test has
    // to pass one false per claim instead. The read result stays in m_read for the length of the
    // test.
    Remit835ImportResult import(const QString& path, const Remit835ImportHooks& hooks = {},
                                std::vector<bool> ticks = {})
    {
        m_read = ReadRemit835(path);
        EXPECT_TRUE(m_read.error.isEmpty()) << m_read.error.toStdString();
        if (ticks.empty())
            ticks = DefaultRemit835Ticks(m_read);
        return ImportRemit835(data.connection(), m_read, ticks, kGroup, QStringLiteral("004"), path, hooks);
    }
    // Yields a single value, so queries that check several columns or rows join them into one text
    // with || or group_concat.
    QVariant sql(const char* file, const QString& query) { return sqlValue(data.file(QLatin1String(file)), query); }
    // For a table that is not to be filtered by group, pass a condition of its own; "1" holds for
    // every row.
    int count(const char* file, const char* table, const QString& where = QStringLiteral("ACTGRPORD=77"))
    {
        return sql(file, QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(QLatin1String(table), where)).toInt();
    }
    // Sets the denial type of reason codes in the shipped reason code table.
    void linkReason(const char* code, int denialType)
    {
        Table t(&data.connection());
        t.setIndexName(QStringLiteral("CODE"));
        // A failed ASSERT in a helper returns from the helper only, and the calling test goes on.
        // The index is named before the table is opened so that findKey searches by code.
        ASSERT_TRUE(OpenAnsiCAS02(t));
        ASSERT_TRUE(t.findKey({QString::fromLatin1(code)}));
        ASSERT_TRUE(t.edit());
        t["DenialType"].setValue(denialType);
        ASSERT_TRUE(t.post());
    }
    // The account of a claim, read through the table layer.
    void account(const char* claimNumber, Table* t)
    {
        t->setConnection(&data.connection());
        t->setIndexName(QStringLiteral("ORDCLAIMNUMBER"));
        ASSERT_TRUE(OpenGroupTable(*t, GroupTable::Accounts, kGroup));
        // The key has two parts, the group and then the claim number, because the same claim may
        // exist in several groups, as it does in the cancel test with groups 77 and 78.
        ASSERT_TRUE(t->findKey({kGroup, QString::fromLatin1(claimNumber)}));
    }

    Remit835File m_read;
};

TEST_F(Remit835ImportTest, NewClaimWithPayerDetailsAndLog)
{
    // The link has to be in place before the import, since the denial type is worked out when the
    // account is made.
    linkReason("50", 4);
    const Remit835ImportResult r = import(write(QStringLiteral("in/ERA0308.835"), kFirst));
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.claimsRead, 2);
    EXPECT_EQ(r.imported, 1);
    EXPECT_EQ(r.modified, 0);
    EXPECT_EQ(r.skipped, 1); // B200 was paid in full
    EXPECT_EQ(r.failed, 0);
    EXPECT_EQ(r.payersAdded, 1);

    // Street, second address line and the line with city, state and ZIP code end up in one ADDRESS
    // field, separated by line breaks.
    EXPECT_EQ(sql("Carriers.adt", QStringLiteral("SELECT CARRIER || '|' || GROUPID || '|' || NAME || '|' || ADDRESS "
                                                 "|| '|' || MISC5 || '|' || MISC1 FROM Carriers WHERE "
                                                 "CARRIER='1999999999'"))
                  .toString(),
              u"1999999999|1|TALLBROOK MUTUAL|12 QUARRY ROAD\nFLOOR 3\nOAKHOLLOW NM 87001|RHONDA "
              u"VALE|remits@example.test");

    Table log(&data.connection());
    ASSERT_TRUE(OpenTransImport(log));
    ASSERT_TRUE(log.first());
    // The log keeps the bare file name without its folder, which is what a later search for an
    // earlier import relies on.
    EXPECT_EQ(log["FILENAME"].asString(), u"ERA0308.835");
    EXPECT_EQ(log["DATEIMPORTED"].asDate(), QDate(2026, 3, 9));
    EXPECT_EQ(log["DATEPRODUCTION"].asDate(), QDate(2026, 3, 8));
    EXPECT_EQ(log["PAYERNAME"].asString(), u"TALLBROOK MUTUAL");
    EXPECT_EQ(log["USER"].asString(), u"004");
    // Only the saved claim gets a line; the skipped B200 leaves none. The amounts balance: 250
    // charged is 180 paid, 30 owed by the patient and 40 adjusted.
    EXPECT_EQ(log["DETAILMEMO"].asString(),
              u"[TRAN TYPE],[CLAIM #],[PATIENT NAME],[TOT CHARGES],[PATIENT RESP],[OTHER ADJ],[TOT PAID]\r\n"
              u"Imported Claim,\"A100\",\"WELLBY, ANNA R\",\"$250.00\",\"$30.00\",\"$40.00\",\"$180.00\"");

    Table a;
    account("A100", &a);
    // The account number is the patient's identification, a colon and the claim number. Here the
    // identification is the SSN; other tests show the member number in its place, or the claim
    // number alone.
    EXPECT_EQ(a["ACTNUMBER"].asString(), u"555001234:A100");
    EXPECT_EQ(a["PATSSN"].asString(), u"555001234");
    EXPECT_EQ(a["PATNAME"].asString(), u"WELLBY, ANNA R");
    EXPECT_EQ(a["POLICY1INSURED"].asString(), u"WELLBY, TOMAS");
    EXPECT_EQ(a["POLICY1"].asString(), u"POLICY9");
    EXPECT_EQ(a["POLICY1CAR"].asString(), u"1999999999");
    EXPECT_EQ(a["TOTALCHGS"].asMoney(), Money::fromCents(25000));
    EXPECT_EQ(a["TOTALPAID"].asMoney(), Money::fromCents(18000));
    EXPECT_EQ(a["TOTALPATIENT"].asMoney(), Money::fromCents(3000));
    EXPECT_EQ(a["TOTALADJ"].asMoney(), Money::fromCents(4000));
    EXPECT_EQ(a["DISCGDIAG"].asString(), u"DRG470");
    EXPECT_EQ(a["CLP02STATUS"].asString(), u"1");
    // The follow-up falls two days after the day of the import, so the 9th gives the 11th. The
    // reimport on the 12th gives the 14th, a Saturday, so weekends are not skipped.
    EXPECT_EQ(a["FUDATE"].asDate(), QDate(2026, 3, 11));
    EXPECT_EQ(a["PLACEDATE"].asDate(), QDate(2026, 3, 9));
    EXPECT_EQ(a["USER"].asString(), u"004");
    EXPECT_EQ(a["STATTYPE"].asInteger(), 1);
    EXPECT_EQ(a["PRIORITY"].asInteger(), 1);
    EXPECT_EQ(a["DENIALTYPE"].asInteger(), 4); // from the service line's reason 50
    EXPECT_TRUE(a["ACTIVE"].asBoolean());
    EXPECT_TRUE(a["CLAIMMEMO"].asString().startsWith(u"[ADDITIONAL CLAIM INFO]\r\nClaim Status: Processed as Primary"))
        << a["CLAIMMEMO"].asString().toStdString();

    // In SQL, NOT of a null is null, so this row is counted only if both flags were stored as
    // false and not left empty.
    EXPECT_EQ(count("Fields.ADT", "Fields",
                    QStringLiteral("ACTGRPORD=77 AND ACTNUMBER='555001234:A100' AND NOT BOOL1 AND NOT BOOL5")),
              1);
    // Amounts are stored as whole ten-thousandths, so 40.00 reads as 400000 when the table layer
    // does not convert it.
    EXPECT_EQ(sql("AdjClaim.ADT", QStringLiteral("SELECT CLAIMNUMBER || '|' || CAS01 || '|' || CAS02 || '|' || CAS03 "
                                                 "FROM AdjClaim WHERE ACTGRPORD=77"))
                  .toString(),
              u"A100|CO|45|400000");
    // The inner query fixes the order of insertion before group_concat joins the rows. SVCNUMBER
    // ties each adjustment to its service line, and the claim-level CO 45 is absent because it
    // goes to AdjClaim.
    EXPECT_EQ(sql("AdjSvc.ADT", QStringLiteral("SELECT group_concat(SVCNUMBER || ':' || CAS01 || CAS02, ' ') FROM "
                                               "(SELECT * FROM AdjSvc WHERE ACTGRPORD=77 ORDER BY rowid)"))
                  .toString(),
              u"1:CO50 2:PR2");
    Table services(&data.connection());
    services.setIndexName(QStringLiteral("ORDCLAIMNUMBER"));
    ASSERT_TRUE(OpenGroupTable(services, GroupTable::Services, kGroup));
    ASSERT_EQ(services.recordCount(), 2);
    ASSERT_TRUE(services.first());
    EXPECT_EQ(services["PROCCODE"].asString() + u'/' + services["MOD1"].asString(), u"99213/25");
    EXPECT_EQ(services["LINECHGAMT"].asMoney(), Money::fromCents(20000));
    EXPECT_EQ(services["DATESVC"].asDate(), QDate(2026, 1, 5));
    // The expected remark is looked up in the shipped table when the test runs, so a change to
    // that table's wording does not break this check.
    EXPECT_EQ(
        services["MEMO"].asString(), QStringLiteral("[REMARK CODES]\r\n") + [&] {
            Table lq(&data.connection());
            lq.setIndexName(QStringLiteral("CODE"));
            EXPECT_TRUE(OpenAnsiLQ02(lq));
            EXPECT_TRUE(lq.findKey({QStringLiteral("M15")}));
            return lq["REMARK"].asString();
        }());
    ASSERT_TRUE(services.next());
    EXPECT_EQ(services["SVCNUMBER"].asString(), u"2");
    // A 150 and 151 pair fills the start and end dates and leaves DATESVC empty, whereas the
    // single 472 date of the first line fills DATESVC.
    EXPECT_EQ(services["DATESVCSTART"].asDate(), QDate(2026, 1, 5));
    EXPECT_EQ(services["DATESVCEND"].asDate(), QDate(2026, 1, 6));
    EXPECT_FALSE(services["DATESVC"].asDate().isValid());
}

// The same file name from another folder is found in the log; importing it modifies the
// account made the first time.
TEST_F(Remit835ImportTest, ReimportModifiesTheAccount)
{
    const QString first = write(QStringLiteral("monday/ERA.835"), kFirst);
    ASSERT_TRUE(import(first).error.isEmpty());
    Table seed;
    account("A100", &seed);
    ASSERT_TRUE(seed.edit());
    // This stands for a note typed by a user. The modification has to add its text after it,
    // separated by a blank line, and must not replace it.
    seed["CLAIMMEMO"].setValue(QStringLiteral("Called the payer."));
    ASSERT_TRUE(seed.post());
    seed.close();

    // Folder and letter case both differ from the first file, so the search is shown to ignore
    // both.
    const QString second = write(QStringLiteral("tuesday/era.835"), kSecond);
    QDate when;
    EXPECT_TRUE(FindEarlierRemit835Import(data.connection(), second, &when));
    EXPECT_EQ(when, QDate(2026, 3, 9));
    EXPECT_FALSE(FindEarlierRemit835Import(data.connection(), QStringLiteral("/x/other.835"), &when));
    EXPECT_EQ(Remit835ReimportQuestion(second, when),
              QStringLiteral("A file named era.835 was imported on %1.  Are you sure you want to continue?")
                  .arg(DisplayDate(QDate(2026, 3, 9))));

    // Moving the clock three days on lets the new memo and follow-up dates be told from those of
    // the first import.
    clock.setNow(QDateTime(QDate(2026, 3, 12), QTime(9, 0)));
    // If a modification worked out the denial type again, reason 23 would now turn the account's
    // type into 6.
    linkReason("23", 6);
    const Remit835ImportResult r = import(second);
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.imported, 0);
    EXPECT_EQ(r.modified, 1);

    Table a;
    account("A100", &a);
    EXPECT_EQ(a["ACTNUMBER"].asString(), u"555001234:A100");
    EXPECT_EQ(a["CLAIMMEMO"].asString(),
              QStringLiteral("Called the payer.\r\n\r\n%1 Claim Modification Received via 835 Import:\r\n"
                             "  Total Charges - Original: $250.00  Modified: $250.00\r\n"
                             "  Patient Resp. - Original: $30.00  Modified: $10.00\r\n"
                             "  Other Adjust. - Original: $40.00  Modified: $20.00\r\n"
                             "  Total Paid    - Original: $180.00  Modified: $220.00")
                  .arg(DisplayDate(QDate(2026, 3, 12))));
    EXPECT_EQ(a["TOTALPAID"].asMoney(), Money::fromCents(22000));
    EXPECT_EQ(a["CLP02STATUS"].asString(), u"2");
    EXPECT_EQ(a["DENIALTYPE"].asInteger(), 1); // a modified claim is not sorted again
    EXPECT_EQ(a["FUDATE"].asDate(), QDate(2026, 3, 14));
    // The second remittance names no insured and no policy: the stored ones stay.
    EXPECT_EQ(a["POLICY1INSURED"].asString(), u"WELLBY, TOMAS");
    EXPECT_EQ(a["POLICY1"].asString(), u"POLICY9");

    EXPECT_EQ(count("Accounts.ADT", "Accounts"), 1);
    EXPECT_EQ(count("Fields.ADT", "Fields"), 1);
    // The adjustments of a modified claim are replaced, not added to: CO 45 is gone and OA 23 is
    // left. In the same way two service lines become one, and two service adjustments become none.
    EXPECT_EQ(sql("AdjClaim.ADT", QStringLiteral("SELECT group_concat(CAS01 || CAS02) FROM AdjClaim")).toString(),
              u"OA23");
    EXPECT_EQ(count("Services.ADT", "Services"), 1);
    EXPECT_EQ(count("AdjSvc.ADT", "AdjSvc"), 0);
    EXPECT_EQ(count("TransImport.adt", "TransImport", QStringLiteral("1")), 2);
    // Both runs have a log row, so the newest is put first and the value read belongs to the
    // second.
    EXPECT_EQ(
        sql("TransImport.adt", QStringLiteral("SELECT DETAILMEMO FROM TransImport ORDER BY rowid DESC")).toString(),
        u"[TRAN TYPE],[CLAIM #],[PATIENT NAME],[TOT CHARGES],[PATIENT RESP],[OTHER ADJ],[TOT PAID]\r\n"
        u"Modified Claim,\"A100\",\"WELLBY, ANNA R\",\"$250.00\",\"$10.00\",\"$20.00\",\"$220.00\"");
}

TEST_F(Remit835ImportTest, DenialTypeOfNewClaims)
{
    linkReason("50", 4);
    linkReason("16", 7);
    struct Case {
        const char* claimReason;
        const char* serviceReason;
        int expected;
    };
    const Case cases[] = {
        {"45", "50", 4}, // a service reason when no claim reason has a type
        {"16", "50", 7}, // claim-level reasons first
        {"45", "97", 0}, // none linked
        {"", "", 0},     // no adjustments at all
    };
    QByteArray claims;
    int n = 0;
    for (const Case& c : cases) {
        const QByteArray number = QByteArray::number(++n);
        // The claims pay 0 of 100, so the default ticks take all of them.
        claims += "CLP*DT" + number + "*4*100*0*0~\nNM1*QC*1*DOE*JO****MI*M" + number + "~\n";
        // Position decides what a CAS segment belongs to: written before the SVC it adjusts the
        // claim, written after it the service line. An empty reason leaves the segment out
        // altogether.
        if (*c.claimReason)
            claims += "CAS*CO*" + QByteArray(c.claimReason) + "*60~\n";
        claims += "SVC*HC:99213*100*0~\n";
        if (*c.serviceReason)
            claims += "CAS*CO*" + QByteArray(c.serviceReason) + "*40~\n";
    }
    ASSERT_EQ(import(write(QStringLiteral("denials.835"), claims)).imported, qint64(std::size(cases)));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        Table a;
        // The temporary byte array lives until the end of this statement, so its pointer stays
        // valid for the whole call.
        account(QStringLiteral("DT%1").arg(i + 1).toLatin1().constData(), &a);
        EXPECT_EQ(a["DENIALTYPE"].asInteger(), cases[i].expected) << "case " << i;
        EXPECT_EQ(a["ACTNUMBER"].asString(), QStringLiteral("M%1:DT%1").arg(i + 1));
    }
}

// A claim without any patient identification is named by its claim number alone.
TEST_F(Remit835ImportTest, ClaimWithoutPatient)
{
    // The NM1*IL segment names the insured only. It must not be taken for the patient, yet its
    // name still reaches the account.
    ASSERT_EQ(import(write(QStringLiteral("nopat.835"), "CLP*NP1*4*100*0*0~\nNM1*IL*1*INSURED*IVY~\n")).imported, 1);
    Table a;
    account("NP1", &a);
    EXPECT_EQ(a["ACTNUMBER"].asString(), u"NP1");
    EXPECT_EQ(a["POLICY1INSURED"].asString(), u"INSURED, IVY");
}

TEST_F(Remit835ImportTest, NothingTickedStillLogsTheFile)
{
    // The PLB segment follows the last claim and comes before the SE of the trailer. It belongs to
    // the provider and not to a claim, so it is logged even though both claims are unticked, and
    // no claim heading is written.
    const QString path = write(QStringLiteral("none.835"), kFirst + "PLB*1234567893*20261231*WO:INV77*-15.5~\n");
    const Remit835ImportResult r = import(path, {}, {false, false});
    EXPECT_TRUE(r.error.isEmpty());
    EXPECT_EQ(r.skipped, 2);
    EXPECT_EQ(count("Accounts.ADT", "Accounts"), 0);
    EXPECT_EQ(sql("TransImport.adt", QStringLiteral("SELECT DETAILMEMO FROM TransImport")).toString(),
              QStringLiteral("[PROVIDER ADJ],[PROVIDER],[FISCAL PERIOD],[REASON],[REFERENCE],[AMOUNT]\r\n"
                             "Provider Adjustment,\"1234567893\",\"%1\",\"WO\",\"INV77\",\"-15.5\"")
                  .arg(DisplayDate(QDate(2026, 12, 31))));

    const Remit835ImportResult plain = import(write(QStringLiteral("none2.835"), kFirst), {}, {false, false});
    EXPECT_TRUE(plain.error.isEmpty());
    // ifnull turns a null memo into empty text, so either form of "nothing to report" passes.
    EXPECT_EQ(sql("TransImport.adt", QStringLiteral("SELECT ifnull(DETAILMEMO, '') FROM TransImport WHERE "
                                                    "FILENAME='none2.835'"))
                  .toString(),
              u"");
}

TEST_F(Remit835ImportTest, EachClaimIsAllOrNothing)
{
    {
        // The trigger below needs the Services table in its file, so the table is opened once
        // beforehand. The block ends its life before the SQL runs.
        Table services(&data.connection());
        services.setIndexName(QStringLiteral("ORDCLAIMNUMBER"));
        ASSERT_TRUE(OpenGroupTable(services, GroupTable::Services, kGroup));
    }
    // The trigger refuses a service row of F2 alone, which puts the failure between two good
    // claims. The counts on Accounts, Fields and AdjClaim then show that nothing of F2 stays
    // behind in the other tables.
    ASSERT_TRUE(sqlExec(data.file(QStringLiteral("Services.ADT")),
                        QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Services WHEN NEW.CLAIMNUMBER='F2' "
                                       "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    QByteArray claims;
    for (int i = 1; i <= 3; ++i)
        claims += "CLP*F" + QByteArray::number(i) +
                  "*1*100*50*0~\nNM1*QC*1*DOE*JO~\nCAS*CO*45*50~\n"
                  "SVC*HC:99213*100*50~\n";
    const Remit835ImportResult r = import(write(QStringLiteral("fail.835"), claims));
    // One refused claim is not an error of the whole import: error stays empty, failed goes up and
    // firstFailure holds the message with the claim number.
    EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.imported, 2);
    EXPECT_EQ(r.failed, 1);
    EXPECT_TRUE(r.firstFailure.startsWith(u"Claim F2: ")) << r.firstFailure.toStdString();
    EXPECT_EQ(count("Accounts.ADT", "Accounts", QStringLiteral("CLAIMNUMBER='F2'")), 0);
    EXPECT_EQ(count("Fields.ADT", "Fields", QStringLiteral("ACTNUMBER='F2'")), 0);
    EXPECT_EQ(count("AdjClaim.ADT", "AdjClaim"), 2);
    const QString log = sql("TransImport.adt", QStringLiteral("SELECT DETAILMEMO FROM TransImport")).toString();
    EXPECT_TRUE(log.contains(u"\"F1\"") && log.contains(u"\"F3\"") && !log.contains(u"\"F2\"")) << log.toStdString();
}

// Other workstations see claims while the import runs; Cancel stops before the next
// claim and keeps the claims saved, with their log lines.
TEST_F(Remit835ImportTest, GroupedCommitsAndCancel)
{
    Remit835SampleShape shape;
    shape.claims = 600;
    // 600 claims at 250 to a check make three checks of 250, 250 and 100, hence the three payers
    // expected below.
    shape.claimsPerTransaction = 250;
    shape.servicesPerClaim = 1;
    const QString path = data.file(QStringLiteral("big.835"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(WriteRemit835Sample(&f, shape), 600);
    }
    m_read = ReadRemit835(path);
    // The ticks are set by hand so that all 600 claims go in, whatever the default rule would make
    // of the generated amounts.
    const std::vector<bool> all(600, true);

    // Starting at -1 makes the lower bound below fail if progress is not reported for the last
    // claim. The hook counts rows while the import is still running, so it sees what another
    // workstation would. With a commit at least every 200 claims, no more than 199 of the 599
    // saved ones can be uncommitted, which leaves 400.
    qint64 seenAtLastClaim = -1;
    Remit835ImportHooks watch;
    watch.progress = [&](qint64 claim, qint64 claims) {
        EXPECT_EQ(claims, 600);
        if (claim == claims)
            seenAtLastClaim = count("Accounts.ADT", "Accounts");
    };
    const Remit835ImportResult whole =
        ImportRemit835(data.connection(), m_read, all, kGroup, QStringLiteral("004"), path, watch);
    EXPECT_EQ(whole.imported, 600);
    EXPECT_EQ(whole.payersAdded, 3); // one per payer of the three checks
    // 599 claims were saved by then, committed at least every 200.
    EXPECT_GE(seenAtLastClaim, 400);
    EXPECT_LT(seenAtLastClaim, 600);

    bool cancel = false;
    qint64 cancelledAt = 0;
    Remit835ImportHooks hooks;
    hooks.cancel = &cancel;
    hooks.progress = [&](qint64 claim, qint64) {
        // The number of the claim is recorded and not assumed to be 2, since progress need not be
        // reported for each claim. Testing !cancel keeps the first number if the hook is called
        // again.
        if (claim > 1 && !cancel) {
            cancelledAt = claim;
            cancel = true;
        }
    };
    // Group 78 has no accounts yet, so the same claims count as imported and not as modified, and
    // the rows of the first run stay out of the count.
    const Remit835ImportResult r =
        ImportRemit835(data.connection(), m_read, all, 78, QStringLiteral("004"), path, hooks);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.imported, cancelledAt); // the claim being shown is still imported
    EXPECT_LT(r.imported, 600);
    EXPECT_EQ(count("Accounts.ADT", "Accounts", QStringLiteral("ACTGRPORD=78")), r.imported);
    const QString log =
        sql("TransImport.adt", QStringLiteral("SELECT DETAILMEMO FROM TransImport ORDER BY rowid DESC")).toString();
    EXPECT_EQ(log.count(u"Imported Claim,"), r.imported);
}

TEST(DollarText, Formats)
{
    // The minus sign goes before the dollar sign, cents are padded to two digits (5 gives $0.05),
    // and thousands are grouped. The largest value does not fit into 32 bits.
    const std::pair<qint64, const char*> cases[] = {
        {0, "$0.00"}, {5, "$0.05"}, {123450, "$1,234.50"}, {-1200, "-$12.00"}, {123456789012, "$1,234,567,890.12"}};
    for (const auto& [cents, text] : cases)
        EXPECT_EQ(DollarText(Money::fromCents(cents)), QLatin1String(text));
}

} // namespace
