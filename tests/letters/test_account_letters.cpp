#include "letters/account_letters.h"

#include "core/helpers/date_helpers.h"
#include "core/storage/table.h"
#include "core/storage/table_files.h"
#include "letters/letter_editing.h"
#include "letters/merge_keywords.h"
#include "richtext/rtf_reader.h"
#include "support/data_folder.h"

#include <QTextDocument>

#include <gtest/gtest.h>

namespace qvr {
namespace {

class AccountLetters : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(OpenAccountGroups(groups));
        ASSERT_TRUE(OpenConfig(config));
        if (config.isEmpty()) {
            ASSERT_TRUE(config.append());
            ASSERT_TRUE(config.post());
        }
        ASSERT_TRUE(config.first());
        ASSERT_TRUE(config.edit());
        setMargins(config, 0.5, 0.75, 1.25, 1.5);
        config["HEADER"].setValue(u"Config header"_qs);
        config["FOOTER"].setValue(u"Config footer"_qs);
        ASSERT_TRUE(config.post());
        addGroup(u"Own Settings"_qs, 11, false, false);
        addGroup(u"Defaults"_qs, 12, true, true);
    }
    static void setMargins(Table& t, double l, double r, double top, double b)
    {
        t["MARGINL"].setValue(l);
        t["MARGINR"].setValue(r);
        t["MARGINT"].setValue(top);
        t["MARGINB"].setValue(b);
    }
    void addGroup(const QString& name, double no, bool defLetter, bool defProvide)
    {
        ASSERT_TRUE(groups.append());
        groups["ACTGRPNAME"].setValue(name);
        groups["ACTGRPORD"].setValue(no);
        groups["DEFLETTER"].setValue(defLetter);
        groups["DEFPROVIDE"].setValue(defProvide);
        setMargins(groups, 2, 2.25, 2.5, 2.75);
        groups["HEADER"].setValue(u"{\\rtf1\\ansi Group header\\par}"_qs);
        groups["FOOTER"].setValue(u"Group footer"_qs);
        ASSERT_TRUE(groups.post()) << groups.lastError().toStdString();
    }

    test::TestDataFolder folder;
    Table groups{&folder.connection()};
    Table config{&folder.connection()};
};

TEST_F(AccountLetters, DefaultLetterSettingsComeFromTheGroupOrTheConfiguration)
{
    struct Case {
        const char* group;
        bool fromConfig;
        bool configProvider;
        double left, right, top, bottom;
        const char* header;
    };
    const Case cases[] = {
        {"Own Settings", false, false, 2, 2.25, 2.5, 2.75, "Group header"},
        {"Defaults", true, true, 0.5, 0.75, 1.25, 1.5, "Config header"},
        {"No Such Group", true, true, 0.5, 0.75, 1.25, 1.5, "Config header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        LetterSettingsFromConfig = !c.fromConfig;
        UseConfigProvider = !c.configProvider;
        NewLetterMargins = {};
        config.first();
        SetDefaultLetter(groups, config, QString::fromUtf8(c.group));
        EXPECT_EQ(LetterSettingsFromConfig, c.fromConfig);
        EXPECT_EQ(UseConfigProvider, c.configProvider);
        EXPECT_DOUBLE_EQ(NewLetterMargins.left, c.left);
        EXPECT_DOUBLE_EQ(NewLetterMargins.right, c.right);
        EXPECT_DOUBLE_EQ(NewLetterMargins.top, c.top);
        EXPECT_DOUBLE_EQ(NewLetterMargins.bottom, c.bottom);
        const LetterFrame frame = CurrentLetterFrame(groups, config, QString::fromUtf8(c.group));
        EXPECT_TRUE(frame.header.contains(QString::fromUtf8(c.header))) << frame.header.toStdString();
    }
}

TEST_F(AccountLetters, ANewLetterIsHeaderTemplateAndFooterWithItsMarkers)
{
    const QByteArray rtf = ComposeLetter(u"{\\rtf1\\ansi {\\b Clinic Letterhead}\\par}"_qs,
                                         u"{\\rtf1\\ansi Dear [~Patient Name~],\\par Regards}"_qs, u"Page footer"_qs);
    QTextDocument document;
    ASSERT_TRUE(readRtf(rtf, document).ok);
    const QString text = document.toPlainText();
    const qsizetype header = text.indexOf(u"Clinic Letterhead"_qs);
    const qsizetype body = text.indexOf(u"Dear [~Patient Name~],"_qs);
    const qsizetype footer = text.indexOf(u"Page footer"_qs);
    EXPECT_TRUE(header >= 0 && body > header && footer > body) << text.toStdString();
    EXPECT_TRUE(text.mid(header, body - header).contains(u'\n'));
    EXPECT_TRUE(text.mid(body, footer - body).contains(u'\n'));

    // Missing parts are empty parts.
    QTextDocument bare;
    ASSERT_TRUE(readRtf(ComposeLetter({}, u"Only the body"_qs, {}), bare).ok);
    EXPECT_EQ(bare.toPlainText().trimmed(), u"Only the body"_qs);
}

TEST_F(AccountLetters, AddedLetterIsStoredAndItsPrintsAreRecorded)
{
    FixedClock day1(QDateTime(QDate(2026, 4, 1), QTime(9, 0)));
    std::optional<ScopedClock> pinned(std::in_place, day1);
    Table letters(&folder.connection());
    letters.setIndexName(u"ORDACTNUMBER"_qs);
    ASSERT_TRUE(OpenGroupTable(letters, GroupTable::Letters, 11));
    QString error;
    ASSERT_TRUE(AddAccountLetter(letters,
                                 {11, u"A-100"_qs, u"First appeal"_qs, u"CAT"_qs, u"SUB"_qs, u"Timely Filing"_qs,
                                  QByteArray("{\\rtf1 [~Patient Name~]}")},
                                 &error))
        << error.toStdString();
    const QString file = folder.file(u"Letters.ADT"_qs);
    EXPECT_EQ(test::sqlValue(file, u"SELECT DESC || '|' || LETTERNAME || '|' || ACTNUMBER FROM Letters"_qs).toString(),
              u"First appeal|Timely Filing|A-100"_qs);
    EXPECT_TRUE(letters["DATEFPRINT"].asDate().isNull());
    EXPECT_EQ(letters["DATECREATE"].asDate(), QDate(2026, 4, 1));

    ASSERT_TRUE(RecordLetterPrint(letters, &error)) << error.toStdString();
    FixedClock day2(QDateTime(QDate(2026, 4, 9), QTime(9, 0)));
    pinned.emplace(day2);
    ASSERT_TRUE(RecordLetterPrint(letters, &error)) << error.toStdString();
    letters.refresh();
    EXPECT_EQ(letters["DATEFPRINT"].asDate(), QDate(2026, 4, 1));
    EXPECT_EQ(letters["DATELPRINT"].asDate(), QDate(2026, 4, 9));
    EXPECT_EQ(letters["LETTER"].asString(), u"{\\rtf1 [~Patient Name~]}"_qs);
}

TEST_F(AccountLetters, TheAttentionBlockGivesTheLabel)
{
    struct Case {
        const char* name;
        QString text;
        bool found;
        QString contact, payer, address;
    };
    const Case cases[] = {
        {"department, payer, two address lines, empty line",
         u"March 1, 2026\n\nAttn: Appeals Department \nAcme Health\n  1 Main St \nSpringfield, IL 62701\n\nDear Sir"_qs,
         true, u"Appeals Department"_qs, u"Acme Health"_qs, u"1 Main St\nSpringfield, IL 62701"_qs},
        {"three address lines, paragraph separators",
         u"Attn:Claims"_qs + QChar(QChar::ParagraphSeparator) + u" Payer Name "_qs + QChar(QChar::LineSeparator) +
             u"Suite 5\r\nPO Box 9\r\nCity, ST 00000\r\nmore"_qs,
         true, u"Claims"_qs, u" Payer Name "_qs, u"Suite 5\nPO Box 9\nCity, ST 00000"_qs},
        {"an empty middle line is skipped", u"Attn: Billing\nPayer\nLine one\n\nLine three"_qs, true, u"Billing"_qs,
         u"Payer"_qs, u"Line one\nLine three"_qs},
        {"indented marker, text ends early", u"\tATTN: Review Unit\nPayer Only"_qs, true, u"Review Unit"_qs,
         u"Payer Only"_qs, QString()},
        {"no attention line", u"Dear Reviewer,\nAttention please: nothing here"_qs, false, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LetterLabel label;
        ASSERT_EQ(ExtractLetterLabel(c.text, &label), c.found);
        if (!c.found)
            continue;
        EXPECT_EQ(label.contact, c.contact);
        EXPECT_EQ(label.name, c.payer);
        EXPECT_EQ(label.address, c.address);
    }

    Table labels(&folder.connection());
    ASSERT_TRUE(OpenLabels(labels));
    LetterLabel label;
    ASSERT_TRUE(ExtractLetterLabel(cases[0].text, &label));
    QString error;
    ASSERT_TRUE(QueueLetterLabel(labels, label, &error)) << error.toStdString();
    EXPECT_EQ(test::sqlValue(folder.file(u"labels.adt"_qs),
                             u"SELECT CONTACT || '|' || NAME || '|' || ADDRESS || '|' || INCLUDE FROM labels"_qs)
                  .toString(),
              u"Appeals Department|Acme Health|1 Main St\nSpringfield, IL 62701|1"_qs);
}

} // namespace
} // namespace qvr
