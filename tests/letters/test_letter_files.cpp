// Files made from the master letter library: one RTF file per letter, one document of a
// state's letters with its contents, and the import lines of letters and subcategories.
#include "letters/letter_files.h"

#include "core/storage/table.h"
#include "core/storage/table_files.h"
#include "richtext/rtf_plain_text.h"
#include "support/data_folder.h"
#include "support/qt_print.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qvr;
using namespace qvr::test;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct LetterFilesTest : ::testing::Test {
    TestDataFolder data;
    Table letters{&data.connection()}, categories{&data.connection()}, subcategories{&data.connection()},
        config{&data.connection()};
    QTemporaryDir out;

    void SetUp() override
    {
        ASSERT_TRUE(OpenMasterLetters(letters));
        ASSERT_TRUE(OpenCategories(categories));
        ASSERT_TRUE(OpenSubCategories(subcategories));
        ASSERT_TRUE(OpenConfig(config));
        if (config.isEmpty()) {
            ASSERT_TRUE(config.append());
            ASSERT_TRUE(config.post());
        }
        ASSERT_TRUE(config.first());
        ASSERT_TRUE(config.edit());
        config["HEADER"].setValue(QStringLiteral("Riverside Clinic letterhead"));
        config["FOOTER"].setValue(QStringLiteral("Page footer"));
        config["MARGINL"].setValue(1.5);
        ASSERT_TRUE(config.post());
        // Three letters of the shipped library get state codes; the others keep theirs.
        ASSERT_TRUE(sqlExec(data.file(QStringLiteral("MasterLetters.adt")),
                            QStringLiteral("UPDATE MasterLetters SET LETTERTYPE = 'CA'")));
        ASSERT_TRUE(sqlExec(data.file(QStringLiteral("MasterLetters.adt")),
                            QStringLiteral("UPDATE MasterLetters SET LETTERTYPE = CASE _ROWID WHEN 1 THEN 'TX' "
                                           "WHEN 2 THEN 'fed' WHEN 3 THEN 'TX' ELSE LETTERTYPE END")));
    }
};

} // namespace

TEST_F(LetterFilesTest, OneFilePerLetterInTheRange)
{
    int written = 0;
    QString error;
    ASSERT_TRUE(WriteLetterFiles(letters, config, 0, 0, out.path(), &written, &error)) << error.toStdString();
    const int all = int(QDir(out.path()).entryList(QDir::Files).size());
    EXPECT_EQ(written, all);
    EXPECT_GE(all, 25);
    const QStringList files = QDir(out.path()).entryList(QDir::Files, QDir::Name);
    const QByteArray first = readAll(QDir(out.path()).filePath(files.constFirst()));
    EXPECT_TRUE(first.startsWith("{\\rtf")) << first.left(40).constData();
    EXPECT_TRUE(first.contains("\\margl2160"));
    EXPECT_TRUE(rtfToPlainText(first).startsWith(QStringLiteral("Riverside Clinic letterhead")));
    EXPECT_TRUE(rtfToPlainText(first).trimmed().endsWith(QStringLiteral("Page footer")));

    // A range takes the letters numbered within it.
    const int firstId = files.constFirst().section(u'.', 0, 0).toInt();
    QTemporaryDir two;
    ASSERT_TRUE(WriteLetterFiles(letters, config, firstId, firstId + 1, two.path(), &written, &error));
    EXPECT_EQ(QDir(two.path()).entryList(QDir::Files).size(), written);
    EXPECT_LE(written, 2);
    EXPECT_GE(written, 1);
}

TEST_F(LetterFilesTest, StateDocumentTakesTheStateAndFederalLetters)
{
    const QString document = QDir(out.path()).filePath(QStringLiteral("QVRLetters.rtf"));
    const QString contents = QDir(out.path()).filePath(QStringLiteral("QVRContents.rtf"));
    QStringList listed;
    QString error;
    ASSERT_TRUE(WriteStateLetterFile(letters, categories, config, QStringLiteral("tx"), document, contents, &listed,
                                     &error))
        << error.toStdString();
    ASSERT_EQ(listed.size(), 3);
    for (const QString& line : listed)
        EXPECT_TRUE(line.startsWith(QStringLiteral("Category: ")) && line.contains(QStringLiteral("   Letter: ")))
            << line.toStdString();
    const QByteArray rtf = readAll(document);
    EXPECT_EQ(rtfToPlainText(rtf).count(QStringLiteral("Riverside Clinic letterhead")), 3);
    EXPECT_EQ(rtf.count("\\pagebb"), 2) << "every letter after the first starts a page";
    EXPECT_EQ(rtfToPlainText(readAll(contents)).trimmed(), listed.join(u'\n'));

    // No state: every letter.
    ASSERT_TRUE(
        WriteStateLetterFile(letters, categories, config, QString(), document, contents, &listed, &error));
    EXPECT_GE(listed.size(), 25);
}

TEST_F(LetterFilesTest, ImportFilesQuoteEveryField)
{
    ASSERT_TRUE(sqlExec(data.file(QStringLiteral("MasterLetters.adt")),
                        QStringLiteral("UPDATE MasterLetters SET LETTERNAME = 'Say \"no\"; then' WHERE _ROWID = 1")));
    QStringList lines;
    QString error;
    ASSERT_TRUE(WriteLibraryImportFiles(letters, subcategories, categories, out.path(), &lines, &error))
        << error.toStdString();
    const QList<QByteArray> letterLines =
        readAll(QDir(out.path()).filePath(QStringLiteral("MasterLetters.txt"))).trimmed().split('\n');
    ASSERT_FALSE(letterLines.isEmpty());
    EXPECT_TRUE(letterLines[0].contains("\"Say \"\"no\"\"; then\";\"TX\";\"\";\"\";\"\";\"\";\"\""))
        << letterLines[0].constData();
    const QList<QByteArray> subLines =
        readAll(QDir(out.path()).filePath(QStringLiteral("SubCategory.txt"))).trimmed().split('\n');
    ASSERT_FALSE(subLines.isEmpty());
    EXPECT_TRUE(subLines[0].startsWith("\"1\";")) << subLines[0].constData();
    EXPECT_EQ(subLines[0].count(';'), 8);
    EXPECT_EQ(lines.size(), letterLines.size() + subLines.size());
}
