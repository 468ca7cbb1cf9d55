#include "letters/batch_letters.h"

#include "admin/session_user.h"
#include "core/helpers/date_helpers.h"
#include "core/storage/table_files.h"
#include "letters/merge_keywords.h"
#include "richtext/rtf_plain_text.h"
#include "support/data_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QProcess>

#include <gtest/gtest.h>

#include <initializer_list>

namespace qvr {
namespace {

using Fields = std::initializer_list<std::pair<const char*, QVariant>>;
constexpr double kGroup = 5;

class BatchLettersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SessionUser = TSessionUser{};
        SessionUser.UserNo = u"007"_qs;
        LetterPayer = 1;
        Table groups(&m_data.connection()), config(&m_data.connection()), accounts(&m_data.connection()),
            fields(&m_data.connection());
        ASSERT_TRUE(OpenAccountGroups(groups));
        ASSERT_TRUE(OpenConfig(config));
        ASSERT_TRUE(OpenTableFile(accounts, u"Accounts"_qs, u"Accounts"_qs, u"adt, adi, adm"_qs));
        ASSERT_TRUE(OpenTableFile(fields, u"Fields"_qs, u"Fields"_qs, u"adt, adi"_qs));
        add(groups, {{"ACTGRPNAME", u"Denials"_qs}, {"ACTGRPORD", kGroup}, {"DEFLETTER", true}, {"DEFPROVIDE", true}});
        config.first();
        if (config.isEmpty())
            ASSERT_TRUE(config.append());
        else
            ASSERT_TRUE(config.edit());
        config["HEADER"].setValue(u"{\\rtf1 CLINIC HEADER\\par}"_qs);
        config["FOOTER"].setValue(u"{\\rtf1 CLINIC FOOTER\\par}"_qs);
        for (const char* m : {"MARGINL", "MARGINR", "MARGINT", "MARGINB"})
            config[m].setValue(0.5);
        ASSERT_TRUE(config.post());
        add(accounts, {{"ACTGRPORD", kGroup},
                       {"ACTNUMBER", u"A-1"_qs},
                       {"PATNAME", u"Ann Able"_qs},
                       {"POLICY1DAT", QDate(2026, 1, 2)},
                       {"MISC3", u"misc three"_qs}});
        add(accounts, {{"ACTGRPORD", kGroup}, {"ACTNUMBER", u"A-2"_qs}, {"PATNAME", u"Bob Baker"_qs}});
        add(accounts, {{"ACTGRPORD", kGroup}, {"ACTNUMBER", u"A-3"_qs}, {"PATNAME", u"Cy Cole"_qs}});
        // Another group's account with a new patient's number: no clash.
        add(accounts, {{"ACTGRPORD", 6.0}, {"ACTNUMBER", u"N-1"_qs}, {"PATNAME", u"Elsewhere"_qs}});
        add(fields, {{"ACTGRPORD", kGroup}, {"ACTNUMBER", u"A-2"_qs}, {"STRING1", u"user value"_qs}});
    }

    void add(Table& table, Fields values)
    {
        ASSERT_TRUE(table.append());
        for (const auto& [field, value] : values)
            ASSERT_TRUE(table[field].setValue(value)) << field;
        ASSERT_TRUE(table.post()) << table.lastError().toStdString();
    }

    // A batch of A-1 and A-2 (marked) and two new patients.
    void prepare(BatchLetters& batch)
    {
        ASSERT_TRUE(batch.start(u"Denials"_qs, kGroup));
        ASSERT_TRUE(batch.setTemplate(
            u"{\\rtf1 Dear [~Patient Name~] of [~Account Number~]. Filed:[~Insurance Policy #1 File Date~]. "
            "Field:[~String Field 1~].\\par}"_qs));
        ASSERT_TRUE(batch.setMark(u"A-1"_qs, true));
        ASSERT_TRUE(batch.setMark(u"A-2"_qs, true));
        add(batch.newPatients(), {{"ACTNUMBER", u"N-1"_qs},
                                  {"PATNAME", u"New One"_qs},
                                  {"POLICY1", u"P-9"_qs},
                                  {"MISC1", u"One Account"_qs},
                                  {"MISCBOOL", true}});
        add(batch.newPatients(), {{"ACTNUMBER", u"N-2"_qs}, {"PATNAME", u"New Two"_qs}, {"MISCBOOL", true}});
        // Unticked: left out, also from the duplicate check.
        add(batch.newPatients(), {{"ACTNUMBER", u"A-3"_qs}, {"PATNAME", u"Cy Cole"_qs}, {"MISCBOOL", false}});
    }

    QString text(Table& t, const char* field) { return rtfToPlainText(t[field].asString().toLatin1()); }

    qint64 count(const QString& file, const QString& where)
    {
        return test::sqlValue(m_data.file(file),
                              u"SELECT count(*) FROM "_qs + QFileInfo(file).baseName() + u" WHERE "_qs + where)
            .toLongLong();
    }

    test::TestDataFolder m_data;
};

TEST_F(BatchLettersTest, GenerateThenFinaliseStoresEveryLetterAndTheNewAccounts)
{
    BatchLetters batch(m_data.connection(), u"007"_qs);
    prepare(batch);
    EXPECT_TRUE(QFile::exists(m_data.file(u"Temp/007batch.adt"_qs)));
    EXPECT_EQ(batch.markedCount(), 2);
    EXPECT_EQ(batch.newPatientCount(), 2);

    const BatchLetters::Result made = batch.generate();
    ASSERT_EQ(made.outcome, BatchLetters::Outcome::Done) << made.message.toStdString();
    EXPECT_EQ(made.count, 4);
    // New patients first, then the marked accounts; each letter framed and merged, the
    // file date left empty although A-1 has one, the user field of A-2 filled.
    Table& letters = batch.generated();
    QStringList order;
    for (bool ok = letters.first(); ok && !letters.eof(); ok = letters.next())
        order << letters["ACTNUMBER"].asString() + (letters["MISCBOOL"].asBoolean() ? u"+"_qs : u"-"_qs);
    EXPECT_EQ(order, (QStringList{u"N-1-"_qs, u"N-2-"_qs, u"A-1+"_qs, u"A-2+"_qs}));
    letters.first();
    letters.next();
    letters.next();
    EXPECT_EQ(text(letters, "STATNOTE").trimmed(),
              u"CLINIC HEADER\n\nDear Ann Able of A-1. Filed:. Field:.\nCLINIC FOOTER"_qs);
    letters.next();
    EXPECT_TRUE(text(letters, "STATNOTE").contains(u"Dear Bob Baker of A-2. Filed:. Field:user value."_qs));
    EXPECT_TRUE(letters["STATNOTE"].asString().contains(u"\\margl720"_qs)) << "half-inch margins";

    const BatchLetters::Result stored = batch.finalise(u"Appeal batch"_qs, u"First Appeal"_qs);
    ASSERT_EQ(stored.outcome, BatchLetters::Outcome::Done) << stored.message.toStdString();
    EXPECT_EQ(count(u"Letters.ADT"_qs, u"ACTGRPORD=5 AND DESC='Appeal batch' AND LETTERNAME='First Appeal'"_qs), 4);
    Table kept(&m_data.connection());
    kept.setIndexName(u"ORDACTNUMBER"_qs);
    ASSERT_TRUE(OpenGroupTable(kept, GroupTable::Letters, kGroup));
    for (bool ok = kept.first(); ok && !kept.eof(); ok = kept.next()) {
        for (const char* f : {"DATECREATE", "DATEFPRINT", "DATELPRINT"})
            EXPECT_EQ(kept[f].asDate(), Today()) << f;
    }
    ASSERT_TRUE(kept.findKey({kGroup, u"A-2"_qs}));
    EXPECT_TRUE(text(kept, "LETTER").contains(u"Dear Bob Baker"_qs));
    EXPECT_EQ(count(u"Accounts.ADT"_qs, u"ACTGRPORD=5 AND ACTNUMBER IN ('N-1','N-2') AND ACTIVE=1"_qs), 2);
    EXPECT_EQ(
        count(u"Accounts.ADT"_qs, u"ACTGRPORD=5 AND ACTNUMBER='N-1' AND POLICY1='P-9' AND MISC1='One Account'"_qs), 1);
    EXPECT_EQ(count(u"Fields.ADT"_qs, u"ACTGRPORD=5 AND ACTNUMBER IN ('N-1','N-2')"_qs), 2);
    EXPECT_EQ(count(u"Accounts.ADT"_qs, u"MISCBOOL=1"_qs), 0);
    EXPECT_EQ(count(u"Accounts.ADT"_qs, u"ACTNUMBER IN ('N-1','N-2') AND STATTYPE=1 AND PRIORITY=1 AND "
                                        "DENIALTYPE=1 AND USER='000'"_qs),
              2);

    batch.finish();
    EXPECT_EQ(QDir(m_data.file(u"Temp"_qs)).entryList(QDir::Files), QStringList());
}

TEST_F(BatchLettersTest, GenerationRefusesAKnownNewPatientAndAnEmptyBatch)
{
    const QString duplicate = u"One or more of the new patients you have added already exists in the Denials account "
                              "group.  Please return to the Select Patients screen and delete these patients."_qs;
    const QString empty = u"There are no patients selected for this batch.  At least one patient must be selected."_qs;
    struct Case {
        const char* number;
        const char* name;
        QString message;
    };
    for (const Case& c :
         {Case{"A-3", "Someone Else", duplicate}, Case{"Z-9", "CY COLE", duplicate}, Case{nullptr, nullptr, empty}}) {
        BatchLetters batch(m_data.connection(), u"007"_qs);
        ASSERT_TRUE(batch.start(u"Denials"_qs, kGroup));
        if (c.number)
            add(batch.newPatients(),
                {{"ACTNUMBER", QString::fromLatin1(c.number)},
                 {"PATNAME", QString::fromLatin1(c.name)},
                 {"MISCBOOL", true}});
        add(batch.newPatients(), {{"ACTNUMBER", u"U-1"_qs}, {"PATNAME", u"Left Out"_qs}, {"MISCBOOL", false}});
        const BatchLetters::Result r = batch.generate();
        EXPECT_EQ(r.outcome, BatchLetters::Outcome::Refused) << (c.number ? c.number : "empty");
        EXPECT_EQ(r.message, c.message);
        // The new-patient list shows the unticked one again, to be ticked or deleted.
        EXPECT_EQ(batch.newPatients().recordCount(), c.number ? 2 : 1);
    }
}

TEST_F(BatchLettersTest, AFinaliseCutShortResumesWithoutSecondLetters)
{
    BatchLetters batch(m_data.connection(), u"007"_qs);
    prepare(batch);
    ASSERT_EQ(batch.generate().outcome, BatchLetters::Outcome::Done);
    batch.stopFinaliseAfter = 3;
    EXPECT_EQ(batch.finalise(u"d"_qs, u"n"_qs).outcome, BatchLetters::Outcome::Failed);
    EXPECT_EQ(count(u"Letters.ADT"_qs, u"1"_qs), 3);
    EXPECT_EQ(count(u"Accounts.ADT"_qs, u"MISCBOOL=1"_qs), 2) << "marks stay until the batch is done";

    batch.stopFinaliseAfter = -1;
    ASSERT_EQ(batch.finalise(u"d"_qs, u"n"_qs).outcome, BatchLetters::Outcome::Done);
    EXPECT_EQ(count(u"Letters.ADT"_qs, u"1"_qs), 4);
    EXPECT_EQ(test::sqlValue(m_data.file(u"Letters.ADT"_qs), u"SELECT count(DISTINCT ACTNUMBER) FROM Letters"_qs),
              QVariant(4));
    EXPECT_EQ(count(u"Accounts.ADT"_qs, u"ACTNUMBER IN ('N-1','N-2') AND ACTGRPORD=5"_qs), 2);
    EXPECT_EQ(count(u"Fields.ADT"_qs, u"ACTNUMBER IN ('N-1','N-2')"_qs), 2);
    EXPECT_EQ(count(u"Accounts.ADT"_qs, u"MISCBOOL=1"_qs), 0);
}

TEST_F(BatchLettersTest, PrintingMakesOneDocumentWithEveryLetter)
{
    BatchLetters batch(m_data.connection(), u"007"_qs);
    prepare(batch);
    ASSERT_EQ(batch.generate().outcome, BatchLetters::Outcome::Done);
    const QString pdf = m_data.file(u"batch.pdf"_qs);
    {
        QPdfWriter writer(pdf);
        const BatchLetters::Result r = batch.print(writer);
        ASSERT_EQ(r.outcome, BatchLetters::Outcome::Done) << r.message.toStdString();
        EXPECT_EQ(r.count, 4);
    }
    QProcess p;
    p.start(u"pdftotext"_qs, {pdf, u"-"_qs});
    ASSERT_TRUE(p.waitForFinished(20000));
    const QString pages = QString::fromUtf8(p.readAllStandardOutput());
    // One page per letter, in batch order.
    const QStringList sheets = pages.split(u'\f', Qt::SkipEmptyParts);
    ASSERT_EQ(sheets.size(), 4) << pages.toStdString();
    const char* names[] = {"New One", "New Two", "Ann Able", "Bob Baker"};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(sheets[i].contains(QString::fromLatin1(names[i]))) << sheets[i].toStdString();
}

} // namespace
} // namespace qvr
