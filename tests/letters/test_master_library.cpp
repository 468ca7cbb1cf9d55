#include "letters/master_library.h"

#include "core/settings/settings.h"
#include "core/storage/table.h"
#include "core/storage/table_files.h"
#include "letters/merge_keywords.h"
#include "richtext/rtf_reader.h"
#include "support/data_folder.h"

#include <QRegularExpression>
#include <QSet>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace qvr {
namespace {

class MasterLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(OpenCategories(categories));
        ASSERT_TRUE(OpenSubCategories(subcategories));
        ASSERT_TRUE(OpenMasterLetters(letters));
        letters.setIndexName(u"LETTERNAME"_qs);
        categories.setIndexName(u"CATIDENT"_qs);
    }
    qint64 rows(const QString& table, const QString& where = u"1"_qs)
    {
        return test::sqlValue(folder.file(table + u".adt"_qs),
                              u"SELECT COUNT(*) FROM \""_qs + table + u"\" WHERE "_qs + where)
            .toLongLong();
    }
    bool goToLetter(const QString& name) { return letters.findKey({name}) && letters["LETTERNAME"].asString() == name; }

    test::TestDataFolder folder;
    Table categories{&folder.connection()};
    Table subcategories{&folder.connection()};
    Table letters{&folder.connection()};
};

// Every shipped letter is filed under a shipped subcategory of its own category (else no
// list shows it), and every marker in it is a keyword the merge knows, so that a merged
// letter never reaches a payer with "[~" left in it.
TEST_F(MasterLibrary, ShippedLettersAreFiledAndMergeCompletely)
{
    QSet<QString> filing;
    for (bool ok = subcategories.first(); ok && !subcategories.eof(); ok = subcategories.next())
        filing.insert(subcategories["CATIDENT"].asString() + u'/' + subcategories["SUBIDENT"].asString());
    for (int slot = 1; slot <= kMergeSlotCount; ++slot)
        MergeValues.set(slot, u"value"_qs);
    static const QRegularExpression marker(u"\\[~([^\\]]*)~\\]"_qs);
    int shipped = 0;
    for (bool ok = letters.first(); ok && !letters.eof(); ok = letters.next()) {
        const QString name = letters["LETTERNAME"].asString();
        EXPECT_TRUE(letters["DEFAULT"].asBoolean()) << name.toStdString();
        EXPECT_LT(letters["LETTERID"].asInteger(), kFirstUserLetterId) << name.toStdString();
        EXPECT_TRUE(filing.contains(letters["CATIDENT"].asString() + u'/' + letters["SUBIDENT"].asString()))
            << name.toStdString();
        QTextDocument document;
        readRtf(letters["LETTER"].asString().toLatin1(), document);
        const QString before = document.toPlainText();
        for (auto it = marker.globalMatch(before); it.hasNext();) {
            QString keyword = it.next().captured(1);
            QString value;
            EXPECT_TRUE(LookupMergeKeyword(0, &keyword, &value)) << name.toStdString() << ": " << keyword.toStdString();
        }
        EXPECT_GT(MergeLetter(document), 0) << name.toStdString();
        EXPECT_FALSE(document.toPlainText().contains(u"[~"_qs)) << name.toStdString();
        EXPECT_FALSE(document.toPlainText().contains(u"~]"_qs)) << name.toStdString();
        ++shipped;
    }
    EXPECT_GE(shipped, 25);
}

TEST_F(MasterLibrary, SystemEntriesRefuseChangeAndDeleteButCopyToOfficeLetters)
{
    ASSERT_TRUE(goToLetter(u"Request for Reconsideration"_qs));
    const QString systemText = letters["LETTER"].asString();
    EXPECT_FALSE(LetterEditRefusal(letters, false).isEmpty());
    EXPECT_TRUE(LetterEditRefusal(letters, true).isEmpty());
    EXPECT_EQ(LetterDeleteRefusal(letters), QString::fromUtf8(librarytext::LetterNotDeletable));
    ASSERT_TRUE(categories.findKey({u"RECON"_qs}));
    EXPECT_EQ(CategoryDeleteRefusal(categories), QString::fromUtf8(librarytext::CategoryNotDeletable));
    subcategories.setIndexName(u"SUBIDENT"_qs);
    ASSERT_TRUE(subcategories.findKey({u"RECON-FIRST"_qs}));
    EXPECT_EQ(SubcategoryDeleteRefusal(subcategories), QString::fromUtf8(librarytext::SubcategoryNotDeletable));

    QString message;
    ASSERT_TRUE(AddOfficeLetter(letters, u"RECON"_qs, u"RECON-FIRST"_qs, u"Our Reconsideration"_qs,
                                u"Request for Reconsideration"_qs, &message))
        << message.toStdString();
    ASSERT_TRUE(goToLetter(u"Our Reconsideration"_qs));
    EXPECT_EQ(letters["LETTER"].asString(), systemText);
    EXPECT_EQ(letters["LETTERID"].asInteger(), kFirstUserLetterId);
    EXPECT_TRUE(LetterEditRefusal(letters, false).isEmpty());
    EXPECT_TRUE(LetterDeleteRefusal(letters).isEmpty());

    // Names are unique over the whole library; a blank copy has an empty template.
    EXPECT_FALSE(AddOfficeLetter(letters, u"AUTH"_qs, u"AUTH-RETRO"_qs, u"Our Reconsideration"_qs, {}, &message));
    EXPECT_EQ(message, QString::fromUtf8(librarytext::LetterNameTaken));
    ASSERT_TRUE(AddOfficeLetter(letters, u"AUTH"_qs, u"AUTH-RETRO"_qs, u"Blank"_qs, {}, &message));
    ASSERT_TRUE(goToLetter(u"Blank"_qs));
    EXPECT_TRUE(letters["LETTER"].asString().isEmpty());
    EXPECT_EQ(letters["LETTERID"].asInteger(), kFirstUserLetterId + 1);
}

TEST_F(MasterLibrary, OfficeLettersAreNumberedAfterTheHighest)
{
    QString message;
    for (const char16_t* name : {u"A", u"B"})
        ASSERT_TRUE(AddOfficeLetter(letters, u"RECON"_qs, u"RECON-FIRST"_qs, QString::fromUtf16(name), {}, &message));
    ASSERT_TRUE(goToLetter(u"B"_qs));
    ASSERT_TRUE(letters.edit());
    letters["LETTERID"].setValue(7000);
    ASSERT_TRUE(letters.post());
    EXPECT_EQ(NextUserLetterId(letters), 7001);
    EXPECT_EQ(letters.indexName(), u"LETTERNAME"_qs);
}

TEST_F(MasterLibrary, IdentifiersAreComparedExactly)
{
    QString message;
    EXPECT_FALSE(AddOfficeCategory(categories, u"RECON"_qs, u"Again"_qs, &message));
    EXPECT_EQ(message, QString::fromUtf8(librarytext::CategoryIdTaken));
    EXPECT_TRUE(AddOfficeCategory(categories, u"recon"_qs, u"Ours"_qs, &message)) << message.toStdString();
    EXPECT_FALSE(AddOfficeSubcategory(subcategories, u"recon"_qs, u"AUTH-RETRO"_qs, u"Again"_qs, &message));
    EXPECT_EQ(message, QString::fromUtf8(librarytext::SubcategoryIdTaken));
}

// Removing an office category takes its subcategories and every letter filed under them,
// system letters included, and leaves the rest of the library alone.
TEST_F(MasterLibrary, RemovingACategoryTakesItsSubcategoriesAndLetters)
{
    QString message;
    ASSERT_TRUE(AddOfficeCategory(categories, u"OURS"_qs, u"Ours"_qs, &message));
    ASSERT_TRUE(AddOfficeSubcategory(subcategories, u"OURS"_qs, u"OURS-1"_qs, u"One"_qs, &message));
    ASSERT_TRUE(AddOfficeLetter(letters, u"OURS"_qs, u"OURS-1"_qs, u"Mine"_qs, {}, &message));
    ASSERT_TRUE(goToLetter(u"Second-Level Appeal"_qs));
    ASSERT_TRUE(letters.edit());
    letters["CATIDENT"].setValue(u"OURS"_qs);
    letters["SUBIDENT"].setValue(u"OURS-1"_qs);
    ASSERT_TRUE(letters.post());
    const qint64 before = rows(u"MasterLetters"_qs);

    ASSERT_TRUE(categories.findKey({u"OURS"_qs}));
    EXPECT_TRUE(CategoryDeleteRefusal(categories).isEmpty());
    ASSERT_TRUE(RemoveCategoryAndContents(categories, subcategories, letters));
    EXPECT_FALSE(goToLetter(u"Mine"_qs));
    EXPECT_FALSE(goToLetter(u"Second-Level Appeal"_qs));
    EXPECT_TRUE(goToLetter(u"Request for Reconsideration"_qs));
    EXPECT_EQ(rows(u"MasterLetters"_qs), before - 2);
    EXPECT_EQ(rows(u"SubCategories"_qs, u"SUBIDENT = 'OURS-1'"_qs), 0);
}

TEST(MasterLettersPassword, DefaultsAndKeepsItsValue)
{
    test::TestDataFolder folder;
    GlobalSettings settings(folder.path());
    EXPECT_EQ(settings.get(globalkey::MasterLettersPassword), u"RAVENCLOCK7"_qs);
    ASSERT_TRUE(settings.set(globalkey::MasterLettersPassword, u"OTHER"_qs));
    EXPECT_EQ(GlobalSettings(folder.path()).get(globalkey::MasterLettersPassword), u"OTHER"_qs);
    ASSERT_TRUE(settings.set(globalkey::MasterLettersPassword, QString()));
    EXPECT_EQ(GlobalSettings(folder.path()).get(globalkey::MasterLettersPassword), u"RAVENCLOCK7"_qs);
}

} // namespace
} // namespace qvr
