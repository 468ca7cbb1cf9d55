#include "letters/merge_keywords.h"

#include "admin/session_user.h"
#include "core/helpers/date_helpers.h"
#include "core/storage/table.h"
#include "core/storage/table_files.h"
#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"
#include "support/data_folder.h"

#include <QLocale>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace qvr {
namespace {

using Fields = std::initializer_list<std::pair<const char*, QVariant>>;

// One account with every kind of value: a negative, an empty and a tiny amount, dates
// present and missing, a policy 3 payer code that the payer list lacks, and the account's
// own payer copies (which the merge must not use).
const Fields kAccount{
    {"ACTGRPORD", 77.0},
    {"ACTNUMBER", u"A-100"_qs},
    {"PATNAME", u"Ann Lee"_qs},
    {"PATADDRESS", u"12 Elm St\nSpringfield"_qs},
    {"PATPHONE", u"555-0100"_qs},
    {"PATSSN", u"123-45-6789"_qs},
    {"CLAIMNUMBER", u"CLM-9"_qs},
    {"TOTALCHGS", -1234.5},
    {"TOTALADJ", 1000000.0},
    {"TOTALPAID", 0.07},
    {"ADMITDATE", QDate(2026, 3, 5)},
    {"PROCCODE", u"99213"_qs},
    {"DISCGDIAG", u"J18.9"_qs},
    {"ATTENDPHY", u"Dr. Ray"_qs},
    {"POLICY1", u"P1"_qs},
    {"POLICY2", u"P2"_qs},
    {"POLICY3", u"P3"_qs},
    {"POLICY1CAR", u"NP"_qs},
    {"POLICY2CAR", u"SP"_qs},
    {"POLICY3CAR", u"GONE"_qs},
    {"POLICY1ADD", u"own copy"_qs},
    {"POLICY1PH", u"own phone"_qs},
    {"POLICY1DAT", QDate(2026, 1, 2)},
    {"POLICY2DAT", QDate(2026, 2, 3)},
    {"POLICY1EFF", QDate(2025, 7, 1)},
    {"POLICY3EFF", QDate(2024, 12, 31)},
    {"POLICY1EMP", u"Acme"_qs},
    {"POLICY2EMP", u"Beta Co"_qs},
    {"POLICY1INSURED", u"Ins One"_qs},
    {"POLICY2INSURED", u"Ins Two"_qs},
    {"POLICY3INSURED", u"Ins Three"_qs},
    {"MISC3", u"M3-VALUE"_qs},
};

class MergeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LetterPayer = 1;
        UseConfigProvider = true;
        MergeValues.clear();
        SessionUser = TSessionUser{};
        SessionUser.UserName = u"Pat Clerk"_qs;
        SessionUser.UserTitle = u"Biller"_qs;
        account.setIndexName(u"ORDACTNUMBER"_qs);
        fields.setIndexName(u"ORDACTNUMBER"_qs);
        ASSERT_TRUE(OpenGroupTable(account, GroupTable::Accounts, 77));
        ASSERT_TRUE(OpenGroupTable(fields, GroupTable::Fields, 77));
        ASSERT_TRUE(OpenCarriers(payers));
        ASSERT_TRUE(OpenConfig(config));
        ASSERT_TRUE(OpenAccountGroups(groups));
        add(payers, {{"CARRIER", u"NP"_qs},
                     {"NAME", u"North Payer"_qs},
                     {"ADDRESS", u"PO Box 1\nDallas"_qs},
                     {"PHONE", u"800-1"_qs},
                     {"FAX", u"800-2"_qs},
                     {"MISC5", u"Claims Desk"_qs}});
        add(payers, {{"CARRIER", u"SP"_qs},
                     {"NAME", u"South Payer"_qs},
                     {"ADDRESS", u"PO Box 2"_qs},
                     {"PHONE", u"800-3"_qs},
                     {"FAX", u"800-4"_qs},
                     {"MISC5", u"Appeals Unit"_qs}});
        add(config, {{"NAME", u"Config Clinic"_qs},
                     {"NUMBER", u"CFG-1"_qs},
                     {"ADDRESS1", u"1 Main"_qs},
                     {"ADDRESS2", u"Floor 2"_qs},
                     {"CITY", u"Austin"_qs},
                     {"STATE", u"TX"_qs},
                     {"ZIP", u"78701"_qs},
                     {"PHONE", u"512-1"_qs},
                     {"FAX", u"512-2"_qs}});
        add(groups, {{"ACTGRPNAME", u"Denials"_qs},
                     {"ACTGRPORD", 77.0},
                     {"NAME", u"Group Clinic"_qs},
                     {"NUMBER", u"GRP-1"_qs},
                     {"ADDRESS2", u"Suite 9"_qs},
                     {"ADDRESS3", u"Back Door"_qs},
                     {"CITY", u"Waco"_qs},
                     {"STATE", u"TX"_qs},
                     {"ZIP", u"76701"_qs},
                     {"PHONE", u"254-1"_qs},
                     {"FAX", u"254-2"_qs}});
        add(fields, {{"ACTGRPORD", 77.0},
                     {"ACTNUMBER", u"A-100"_qs},
                     {"STRING1", u"s one"_qs},
                     {"STRING5", u"s five"_qs},
                     {"LONG3", u"long three"_qs},
                     {"NUM1", 12.5},
                     {"NUM5", -3.0}});
        add(account, kAccount);
    }

    void add(Table& table, Fields values)
    {
        ASSERT_TRUE(table.append());
        for (const auto& [field, value] : values)
            ASSERT_TRUE(table[field].setValue(value)) << field;
        ASSERT_TRUE(table.post()) << table.lastError().toStdString();
    }

    void load(const QString& group = u"Denials"_qs) { LoadMergeValues(account, payers, config, group, fields, groups); }

    QString valueOf(const char* keyword)
    {
        QString name = QString::fromLatin1(keyword);
        QString value = u"(not found)"_qs;
        EXPECT_TRUE(LookupMergeKeyword(0, &name, &value)) << keyword;
        return value;
    }

    test::TestDataFolder folder;
    ScopedClock clock{fixedNow};
    static inline FixedClock fixedNow{QDateTime(QDate(2026, 12, 16), QTime(14, 5, 9))};
    Table account{&folder.connection()};
    Table payers{&folder.connection()};
    Table config{&folder.connection()};
    Table fields{&folder.connection()};
    Table groups{&folder.connection()};
};

struct KeywordCase {
    const char* keyword;
    const char16_t* primary;
    const char16_t* secondary; // nullptr: the same as with the primary payer
};

// Every keyword of the account above, with the letter payer primary and secondary.
const KeywordCase kKeywordCases[] = {
    {"Account Number", u"A-100", nullptr},
    {"Account Name", u"", nullptr},
    {"Patient Name", u"Ann Lee", nullptr},
    {"Patient Address", u"12 Elm St\nSpringfield", nullptr},
    {"Patient Phone", u"555-0100", nullptr},
    {"Responsible Party Name", u"Ins One", u"Ins Two"},
    {"Responsible Party Phone", u"", nullptr},
    {"Total Charges", u"($1,234.50)", nullptr},
    {"Admission Date", u"3/5/2026", nullptr},
    {"Discharge Date", u"", nullptr},
    {"Procedure Codes", u"99213", nullptr},
    {"Discharge Diagnosis", u"J18.9", nullptr},
    {"Attending Physician", u"Dr. Ray", nullptr},
    {"Insurance Policy #1 Number", u"P1", u"P2"},
    {"Insurance Policy #1 Carrier", u"North Payer", u"South Payer"},
    {"Insurance Policy #1 Address", u"PO Box 1\nDallas", u"PO Box 2"},
    {"Insurance Policy #1 Phone", u"800-1", u"800-3"},
    {"Insurance Policy #1 Fax", u"800-2", u"800-4"},
    {"Insurance Policy #1 File Date", u"Friday, January 2, 2026", u"Tuesday, February 3, 2026"},
    {"Insurance Policy #2 Number", u"P2", u"M3-VALUE"},
    {"Insurance Policy #2 Carrier", u"South Payer", nullptr},
    {"Insurance Policy #2 Address", u"PO Box 2", nullptr},
    {"Insurance Policy #2 Phone", u"800-3", nullptr},
    {"Insurance Policy #2 Fax", u"800-4", nullptr},
    {"Insurance Policy #2 File Date", u"Tuesday, February 3, 2026", nullptr},
    {"Insurance Policy #3 Number", u"P3", nullptr},
    {"Insurance Policy #3 Carrier", u"", nullptr},
    {"Insurance Policy #3 Address", u"", nullptr},
    {"Insurance Policy #3 Phone", u"", nullptr},
    {"Insurance Policy #3 Fax", u"", nullptr},
    {"Insurance Policy #3 File Date", u"", nullptr},
    {"Provider Number", u"CFG-1", nullptr},
    {"Provider Name", u"Config Clinic", nullptr},
    {"Provider Address", u"1 Main\nFloor 2", nullptr},
    {"Provider City", u"Austin", nullptr},
    {"Provider State", u"TX", nullptr},
    {"Provider Zip", u"78701", nullptr},
    {"Provider Phone", u"512-1", nullptr},
    {"Provider Fax", u"512-2", nullptr},
    {"Current Date", u"Wednesday, December 16, 2026", nullptr},
    {"Current Time", u"2:05:09 PM", nullptr},
    {"User Name", u"Pat Clerk", nullptr},
    {"User Title", u"Biller", nullptr},
    {"Insurance Policy #1 Effective Date", u"Tuesday, July 1, 2025", u""},
    {"Insurance Policy #2 Effective Date", u"", nullptr},
    {"Insurance Policy #3 Effective Date", u"Tuesday, December 31, 2024", nullptr},
    {"Insurance Policy #1 Employer", u"Acme", u"Beta Co"},
    {"Insurance Policy #2 Employer", u"Beta Co", nullptr},
    {"Insurance Policy #3 Employer", u"", nullptr},
    {"String Field 1", u"s one", nullptr},
    {"String Field 2", u"", nullptr},
    {"String Field 5", u"s five", nullptr},
    {"Long String Field 1", u"", nullptr},
    {"Long String Field 3", u"long three", nullptr},
    {"Numeric Field 1", u"12.5", nullptr},
    {"Numeric Field 2", u"0", nullptr}, // a number field holds zero until one is typed
    {"Numeric Field 5", u"-3", nullptr},
    {"Insurance Policy #1 Contact", u"Claims Desk", nullptr},
    {"Insurance Policy #2 Contact", u"Appeals Unit", nullptr},
    {"Insurance Policy #3 Contact", u"", nullptr},
    {"Patient SSN", u"123-45-6789", nullptr},
    {"Claim Number", u"CLM-9", nullptr},
    {"Total Patient Resp", u"$0.00", nullptr},
    {"Total Adjustments", u"$1,000,000.00", nullptr},
    {"Total Paid", u"$0.07", nullptr},
    {"Insurance Policy #1 Insured", u"Ins One", u"Ins Two"},
    {"Insurance Policy #2 Insured", u"Ins Two", nullptr},
    {"Insurance Policy #3 Insured", u"Ins Three", nullptr},
};

TEST_F(MergeTest, EveryKeywordOfATrickyAccountWithEitherLetterPayer)
{
    load();
    for (int payer : {1, 2}) {
        LetterPayer = payer;
        for (const KeywordCase& c : kKeywordCases) {
            const char16_t* expected = payer == 2 && c.secondary ? c.secondary : c.primary;
            EXPECT_EQ(valueOf(c.keyword), QString::fromUtf16(expected)) << c.keyword << ", letter payer " << payer;
        }
    }
}

TEST_F(MergeTest, GroupProviderAndWhatIsMissingGiveEmptyValues)
{
    UseConfigProvider = false;
    add(account, {{"ACTGRPORD", 77.0},
                  {"ACTNUMBER", u"A-200"_qs},
                  {"POLICY2", u"Q2"_qs},
                  {"POLICY1CAR", u""_qs},
                  {"POLICY2CAR", u"np"_qs}});
    fields.first(); // stands on A-100's user fields, which must not leak into A-200's letter
    load();
    EXPECT_EQ(valueOf("Provider Name"), u"Group Clinic");
    EXPECT_EQ(valueOf("Provider Number"), u"GRP-1");
    EXPECT_EQ(valueOf("Provider Address"), u"\nSuite 9\nBack Door") << "an empty line 1 still leads with a line break";
    EXPECT_EQ(valueOf("Provider City"), u"Waco");
    for (const char* keyword : {"Insurance Policy #1 Carrier", "Insurance Policy #1 Contact",
                                "Insurance Policy #2 Carrier", "Insurance Policy #2 Fax", "String Field 1",
                                "Numeric Field 1", "Admission Date", "Insurance Policy #1 File Date"})
        EXPECT_EQ(valueOf(keyword), u"") << keyword << " (payer codes match exactly; no user fields; no dates)";
    for (const char* keyword : {"Total Charges", "Total Patient Resp", "Total Adjustments", "Total Paid"})
        EXPECT_EQ(valueOf(keyword), u"$0.00") << keyword;

    LetterPayer = 2;
    EXPECT_EQ(valueOf("Insurance Policy #1 Number"), u"Q2");
    EXPECT_EQ(valueOf("Insurance Policy #2 Number"), u"") << "MISC3 is empty";

    // A group that is not there, with the group named as the source: no provider at all.
    load(u"No Such Group"_qs);
    EXPECT_EQ(valueOf("Provider Name"), u"");
    EXPECT_EQ(valueOf("Provider Address"), u"");
    EXPECT_EQ(valueOf("Account Number"), u"A-200") << "the gathering cleared the previous account's values";
}

TEST_F(MergeTest, ValuesAreCutTo255Characters)
{
    QString longAddress = QString(254, u'a') + QString::fromUtf16(u"\U0001F600") + u"tail"_qs;
    ASSERT_TRUE(account.edit());
    account["PATADDRESS"].setValue(longAddress);
    account["MISC3"].setValue(QString(50, u'm'));
    ASSERT_TRUE(account.post());
    SessionUser.UserName = QString(100, u'u');
    load();
    EXPECT_EQ(valueOf("Patient Address"), QString(254, u'a')) << "a character is never cut in half";
    EXPECT_EQ(valueOf("User Name"), QString(80, u'u'));

    MergeValues.set(3, QString(300, u'x') + u"!"_qs);
    EXPECT_EQ(valueOf("Patient Name"), QString(255, u'x'));
}

TEST_F(MergeTest, LookupByNumberAndByName)
{
    load();
    struct Case {
        int number;
        const char16_t* given;
        bool found;
        const char16_t* name;
    };
    const Case cases[] = {
        {3, u"", true, u"Patient Name"},
        {76, u"", true, u"Insurance Policy #3 Insured"},
        {0, u"Claim Number", true, u"Claim Number"},
        {0, u"[~Claim Number~]", true, u"Claim Number"},
        {0, u"claim number", false, u""},
        {0, u"Claim Number ", false, u""},
        {0, u"[~Claim Number ~]", false, u""},
        {0, u"No Such Keyword", false, u""},
        {0, u"", false, u""},
        {44, u"", false, u""},
        {45, u"", false, u""},
        {52, u"", false, u""},
        {77, u"", false, u""},
        {-1, u"", false, u""},
    };
    for (const Case& c : cases) {
        QString name = QString::fromUtf16(c.given);
        QString value = u"unchanged"_qs;
        EXPECT_EQ(LookupMergeKeyword(c.number, &name, &value), c.found) << c.number << " " << name.toStdString();
        if (c.found) {
            EXPECT_EQ(name, QString::fromUtf16(c.name));
            EXPECT_EQ(value, MergeValues.value(c.number ? c.number : 70));
        } else {
            EXPECT_EQ(value, u"unchanged");
        }
    }
}

void loadRtf(QTextDocument& doc, const char* rtf)
{
    ASSERT_TRUE(readRtf(QByteArray(rtf), doc).ok);
}

TEST_F(MergeTest, MergeLetterReplacesEveryKnownMarkerWhereverItStands)
{
    load();
    QTextDocument doc;
    loadRtf(doc, R"({\rtf1 Re: [~patient name~] / {\b [~Acc}ount Num{\i ber~]}\par)"
                 R"(\trowd\cellx2000\cellx4000\intbl [~Claim Number~]\cell [~Total Charges~]\cell\row )"
                 R"([~Account Name~]x[~Responsible Party Phone~]\par)"
                 R"([~Patient Name ~] [~Unknown~] [~Patient\par Name~] [~Patient Name})");
    EXPECT_EQ(MergeLetter(doc), 6);
    QTextDocument expected;
    loadRtf(expected, R"({\rtf1 Re: Ann Lee / A-100\par)"
                      R"(\trowd\cellx2000\cellx4000\intbl CLM-9\cell ($1,234.50)\cell\row )"
                      R"(x\par)"
                      R"([~Patient Name ~] [~Unknown~] [~Patient\par Name~] [~Patient Name})");
    EXPECT_EQ(doc.toPlainText(), expected.toPlainText());
    doc.undo();
    EXPECT_TRUE(doc.toPlainText().startsWith(u"Re: [~patient name~]")) << "the merge is one undo step";
}

TEST_F(MergeTest, ValuesStandAsTextAndAreMergedOnlyByLaterPasses)
{
    ASSERT_TRUE(account.edit());
    account["PATNAME"].setValue(u"Smith {\\b} \\par [~Current Date~] [~Account Number~]"_qs);
    ASSERT_TRUE(account.post());
    load();
    QTextDocument doc;
    loadRtf(doc, R"({\rtf1 Dear {\b [~Patient Name~]}, ok\par next})");
    MergeLetter(doc);

    // Written out and read back, the name is still text: no bold switched on, no paragraph.
    QTextDocument reread;
    ASSERT_TRUE(readRtf(writeRtf(doc), reread).ok);
    EXPECT_EQ(reread.toPlainText(),
              u"Dear Smith {\\b} \\par Wednesday, December 16, 2026 [~Account Number~], ok\nnext");
    EXPECT_EQ(reread.blockCount(), 2);
    QTextCursor ok = reread.find(u", ok"_qs);
    ok.setPosition(ok.selectionEnd());
    EXPECT_NE(ok.charFormat().fontWeight(), QFont::Bold) << "the value cannot change the letter's formatting";
}

TEST_F(MergeTest, FormatsFollowTheLocaleInForce)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    load();
    QLocale::setDefault(before);
    EXPECT_EQ(valueOf("Total Charges"), u"-1.234,50\u00a0€");
    EXPECT_EQ(valueOf("Admission Date"), u"05.03.2026");
    EXPECT_EQ(valueOf("Insurance Policy #1 File Date"), u"Freitag, 2. Januar 2026");
    EXPECT_EQ(valueOf("Current Time"), u"14:05:09");
}

TEST(KeywordPicker, OffersEveryShownKeywordOnceAndOnlyThose)
{
    QStringList offered;
    for (const QString& item : KeywordPickerItems()) {
        if (KeywordMarkerForItem(item).isEmpty())
            continue;
        QString name = item;
        ASSERT_TRUE(LookupMergeKeyword(0, &name, nullptr)) << item.toStdString();
        offered << item;
    }
    QStringList shown;
    for (const MergeKeyword& keyword : MergeKeywords())
        if (!keyword.hidden)
            shown << QString::fromLatin1(keyword.name);
    offered.sort();
    shown.sort();
    EXPECT_EQ(offered, shown);
}

TEST_F(MergeTest, InsertingAKeywordMergesItOnlyInAnAccountLetter)
{
    load();
    struct Case {
        const char16_t* item;
        bool mergeNow;
        bool inserted;
        const char16_t* text;
    };
    const Case cases[] = {
        {u"Patient Name", true, true, u"Ann Lee: Ann Lee: Ann Lee"},
        {u"Patient Name", false, true, u"[~Patient Name~]: [~Patient Name~]: [~patient name~]"},
        {u"         [ Patient Keywords ]", true, false, u"[~Patient Name~]: : [~patient name~]"},
        {u"", true, false, u"[~Patient Name~]: : [~patient name~]"},
    };
    for (const Case& c : cases) {
        QTextDocument doc;
        loadRtf(doc, R"({\rtf1 [~Patient Name~]: {\b X}: [~patient name~]})");
        QTextCursor cursor = doc.find(u"X"_qs);
        cursor.removeSelectedText();
        EXPECT_EQ(InsertMergeKeyword(cursor, QString::fromUtf16(c.item), c.mergeNow), c.inserted);
        EXPECT_EQ(doc.toPlainText(), QString::fromUtf16(c.text)) << QString::fromUtf16(c.item).toStdString();
        if (c.inserted) {
            doc.undo();
            EXPECT_EQ(doc.toPlainText(), u"[~Patient Name~]: : [~patient name~]") << "one undo step";
        }
    }
}

} // namespace
} // namespace qvr
