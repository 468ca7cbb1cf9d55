#include "letters/spell_checker.h"

#include "support/data_folder.h"
#include "support/qt_print.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace qvr {
namespace {

QStringList fileLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

class SpellCheckerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(InstallSpellFiles(m_folder.connection(), &error)) << error.toStdString();
        m_checker.load(m_folder.path(), QStringLiteral("001"));
        ASSERT_TRUE(m_checker.isReady());
        ASSERT_EQ(m_checker.loadError(), QString());
    }

    test::TestDataFolder m_folder;
    SpellChecker m_checker;
};

TEST_F(SpellCheckerTest, JudgesWordsOfLetters)
{
    struct Case {
        const char16_t* word;
        bool correct;
    };
    const Case cases[] = {
        {u"patient", true},
        {u"Patient", true},
        {u"PATIENT", true},
        {u"patient's", true},
        {u"patient\u2019s", true},
        {u"pateint", false},
        {u"reimbursment", false},
        {u"teh", false},
        // Only in the medical word list.
        {u"hyperlipidemia", true},
        {u"esophagogastroduodenoscopy", true},
        // Only in the office's shared list shipped with the program.
        {u"preauthorization", true},
        {u"HIPAA", true},
        {u"Medicare", true},
        {u"x", true},
        {u"A1c", true},
        {u"2nd", true},
        {u"[~Patient~]", true},
        {u"billing@example.com", true},
        {u"www.examplehospital.org", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_checker.isCorrect(QStringView(c.word)), c.correct) << QString::fromUtf16(c.word).toStdString();
}

TEST_F(SpellCheckerTest, SuggestsTheIntendedWordForCommonSlips)
{
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"pateint", u"patient"},
        {u"reimbursment", u"reimbursement"},
        {u"recieve", u"receive"},
        {u"teh", u"the"},
        {u"insurence", u"insurance"},
        {u"Pateint", u"Patient"},
        {u"hyperlipidema", u"hyperlipidemia"},
    };
    for (const auto& [wrong, right] : cases) {
        const QStringList suggestions = m_checker.suggest(QStringView(wrong));
        EXPECT_LE(suggestions.size(), 10);
        EXPECT_TRUE(suggestions.mid(0, 5).contains(QString::fromUtf16(right)))
            << QString::fromUtf16(wrong).toStdString() << ": " << suggestions.join(u", ").toStdString();
    }
    EXPECT_EQ(m_checker.suggest(u"pateint", 2).size(), 2);
}

TEST_F(SpellCheckerTest, FindsOnlyRealWordsOfAParagraph)
{
    const QString text = QStringLiteral(
        "Dear [~Insurence Polciy #1 Carrier~], the pateint's claim 12-3456 (UB-04) was sent to "
        "claims@payer-exmaple.com and www.payer-exmaple.com on 03/04/2026; an [~open marker was recieved.");
    const QList<Misspelling> found = m_checker.misspellings(text);
    QStringList words;
    for (const Misspelling& m : found) {
        words << m.word;
        EXPECT_EQ(text.mid(m.position, m.length), m.word);
    }
    EXPECT_EQ(words, (QStringList{u"pateint's"_qs, u"recieved"_qs}));
}

TEST_F(SpellCheckerTest, WalksTheDocumentFromAPosition)
{
    QTextDocument document;
    document.setPlainText(u"The pateint was seen.\nAll good here.\nWe recieved teh claim."_qs);
    const QList<std::pair<int, const char16_t*>> expected = {{4, u"pateint"}, {40, u"recieved"}, {49, u"teh"}};
    int from = 0;
    for (const auto& [position, word] : expected) {
        const std::optional<Misspelling> m = m_checker.nextMisspelling(document, from);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->position, position);
        EXPECT_EQ(m->word, QString::fromUtf16(word));
        from = m->position + m->length;
    }
    EXPECT_FALSE(m_checker.nextMisspelling(document, from));
    // A position inside a word does not find that word again.
    EXPECT_EQ(m_checker.nextMisspelling(document, 5)->word, u"recieved");
}

TEST_F(SpellCheckerTest, AddedWordsPersistPerUser)
{
    QSignalSpy changed(&m_checker, &SpellChecker::wordsChanged);
    QString error;
    ASSERT_FALSE(m_checker.isCorrect(u"Quorvanex"));
    ASSERT_TRUE(m_checker.addWord(u"Quorvanex"_qs, &error)) << error.toStdString();
    ASSERT_TRUE(m_checker.addWord(u"zentrophil"_qs, &error)) << error.toStdString();
    ASSERT_TRUE(m_checker.addWord(u"zentrophil"_qs, &error)) << error.toStdString();
    EXPECT_EQ(changed.size(), 3);
    EXPECT_TRUE(m_checker.isCorrect(u"Quorvanex"));
    EXPECT_TRUE(m_checker.isCorrect(u"Zentrophil"));
    EXPECT_EQ(fileLines(m_folder.file(u"Users/001USERDCT.TXT"_qs)), (QStringList{u"Quorvanex"_qs, u"zentrophil"_qs}));

    SpellChecker again;
    again.load(m_folder.path(), QStringLiteral("001"));
    EXPECT_TRUE(again.isCorrect(u"Quorvanex"));
    EXPECT_TRUE(again.isCorrect(u"ZENTROPHIL"));

    SpellChecker other;
    other.load(m_folder.path(), QStringLiteral("002"));
    EXPECT_FALSE(other.isCorrect(u"Quorvanex"));
    EXPECT_FALSE(QFile::exists(m_folder.file(u"Users/002USERDCT.TXT"_qs)));

    // A word added by the same user elsewhere in the meantime is kept.
    ASSERT_TRUE(other.addWord(u"plinthomar"_qs, &error));
    SpellChecker secondDesk;
    secondDesk.load(m_folder.path(), QStringLiteral("002"));
    ASSERT_TRUE(secondDesk.addWord(u"gravelund"_qs, &error));
    ASSERT_TRUE(other.addWord(u"trovisk"_qs, &error));
    EXPECT_EQ(fileLines(m_folder.file(u"Users/002USERDCT.TXT"_qs)),
              (QStringList{u"plinthomar"_qs, u"gravelund"_qs, u"trovisk"_qs}));
}

TEST_F(SpellCheckerTest, RefusesWhatCannotBeAdded)
{
    QString error;
    EXPECT_FALSE(m_checker.addWord(u"two words"_qs, &error));
    EXPECT_EQ(error, u"\"two words\" is not a single word, so it cannot be added to your dictionary.");
    EXPECT_FALSE(QFile::exists(m_folder.file(u"Users/001USERDCT.TXT"_qs)));

    // A file standing where the Users folder belongs makes the list unwritable.
    test::TestDataFolder blocked;
    QFile users(blocked.file(u"Users"_qs));
    ASSERT_TRUE(users.open(QIODevice::WriteOnly));
    users.close();
    SpellChecker checker;
    checker.load(blocked.path(), QStringLiteral("001"));
    EXPECT_FALSE(checker.addWord(u"Quorvanex"_qs, &error));
    EXPECT_TRUE(error.startsWith(u"Your dictionary "_qs +
                                 QDir::toNativeSeparators(blocked.file(u"Users/001USERDCT.TXT"_qs)) +
                                 u" could not be written: "_qs))
        << error.toStdString();
    EXPECT_FALSE(checker.isCorrect(u"Quorvanex"));
}

TEST_F(SpellCheckerTest, IgnoreAllLastsUntilTheNextLoad)
{
    ASSERT_FALSE(m_checker.isCorrect(u"pateint"));
    m_checker.ignoreAll(u"pateint"_qs);
    EXPECT_TRUE(m_checker.isCorrect(u"pateint"));
    EXPECT_TRUE(m_checker.isCorrect(u"Pateint"));
    EXPECT_FALSE(QFile::exists(m_folder.file(u"Users/001USERDCT.TXT"_qs)));
    m_checker.load(m_folder.path(), QStringLiteral("001"));
    EXPECT_FALSE(m_checker.isCorrect(u"pateint"));
}

TEST_F(SpellCheckerTest, AutoCorrectionKeepsTheFirstLettersCase)
{
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"teh", u"the"},
        {u"Teh", u"The"},
        {u"TEH", u"The"},
        {u"pateint", u"patient"},
        {u"Reimbursment", u"Reimbursement"},
        {u"dont", u"don't"},
        {u"alot", u"a lot"},
        {u"the", nullptr},
        {u"hyperlipidemia", nullptr},
    };
    for (const auto& [typed, expected] : cases) {
        const std::optional<QString> fixed = m_checker.autoCorrection(QStringView(typed));
        if (expected)
            EXPECT_EQ(fixed.value_or(u"(none)"_qs), QString::fromUtf16(expected))
                << QString::fromUtf16(typed).toStdString();
        else
            EXPECT_FALSE(fixed) << QString::fromUtf16(typed).toStdString();
    }
}

TEST(SpellCheckerLoad, MissingDictionaryFlagsNothingAndSaysWhy)
{
    test::TestDataFolder folder;
    QTemporaryDir empty;
    SpellChecker checker;
    EXPECT_TRUE(checker.isCorrect(u"pateint"));
    checker.load(folder.path(), QStringLiteral("001"), empty.path());
    EXPECT_TRUE(checker.isReady());
    EXPECT_EQ(checker.loadError(), u"The English dictionary "_qs +
                                       QDir::toNativeSeparators(empty.filePath(u"en_US.dic"_qs)) +
                                       u" is missing, so spelling cannot be checked."_qs);
    EXPECT_TRUE(checker.isCorrect(u"pateint"));
    EXPECT_TRUE(checker.suggest(u"pateint").isEmpty());
    EXPECT_TRUE(checker.misspellings(u"The pateint"_qs).isEmpty());
    QTextDocument document(u"The pateint"_qs);
    EXPECT_FALSE(checker.nextMisspelling(document, 0));
}

TEST(SpellCheckerLoad, BackgroundLoadPassesEverythingUntilReady)
{
    test::TestDataFolder folder;
    SpellChecker checker;
    QSignalSpy ready(&checker, &SpellChecker::ready);
    checker.loadInBackground(folder.path(), QStringLiteral("001"));
    EXPECT_FALSE(checker.isReady());
    EXPECT_TRUE(checker.isCorrect(u"pateint"));
    ASSERT_TRUE(ready.wait(20000));
    EXPECT_TRUE(checker.isReady());
    EXPECT_FALSE(checker.isCorrect(u"pateint"));
}

TEST(SpellCheckerLoad, InstallsTheShippedListsWithoutReplacingTheOffices)
{
    test::TestDataFolder folder;
    QFile own(folder.file(u"USERDCT.TXT"_qs));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write("Quorvanex\n");
    own.close();
    QString error;
    ASSERT_TRUE(InstallSpellFiles(folder.connection(), &error)) << error.toStdString();
    EXPECT_EQ(fileLines(folder.file(u"USERDCT.TXT"_qs)), QStringList{u"Quorvanex"_qs});
    EXPECT_TRUE(fileLines(folder.file(u"AUTOFIX.TXT"_qs)).contains(u"teh=the"_qs));
    SpellChecker checker;
    checker.load(folder.path(), QStringLiteral("001"));
    EXPECT_TRUE(checker.isCorrect(u"Quorvanex"));
    EXPECT_FALSE(checker.isCorrect(u"HIPAA"));
}

} // namespace
} // namespace qvr
