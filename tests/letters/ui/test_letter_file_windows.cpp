// The library's maintenance windows: Admin Letters saves a letter's administrative fields
// (system letters included) and Create Letter File writes a state's letters.
#include "letters/ui/letter_file_windows.h"

#include "core/storage/table_files.h"
#include "support/data_folder.h"
#include "support/qt_print.h"
#include "support/scripted_messages.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qvr;
using namespace qvr::test;

TEST(LetterFileWindows, AdminLettersSavesAndCreateLetterFileWrites)
{
    TestDataFolder data;
    ScriptedMessages messages;
    Table letters(&data.connection()), categories(&data.connection()), subcategories(&data.connection());
    letters.setIndexName(QStringLiteral("CATSUBLET"));
    ASSERT_TRUE(OpenMasterLetters(letters));
    ASSERT_TRUE(OpenCategories(categories));
    ASSERT_TRUE(OpenSubCategories(subcategories));
    ASSERT_TRUE(letters.first());
    ASSERT_TRUE(letters["DEFAULT"].asBoolean()) << "a shipped letter";
    const qint64 id = letters["LETTERID"].asInteger();
    {
        TFrmAdminLetters window(letters, categories, subcategories, data.connection());
        EXPECT_EQ(window.EdLetterId->text(), QString::number(id));
        window.EdStateCode->setText(QStringLiteral("TX"));
        window.EdLink->setText(QStringLiteral("https://example.org/policy"));
        ASSERT_TRUE(window.saveChanges());
    }
    EXPECT_EQ(letters.indexName(), QStringLiteral("CATSUBLET"));
    ASSERT_TRUE(letters.first());
    EXPECT_EQ(letters["LETTERTYPE"].asString(), QStringLiteral("TX"));
    EXPECT_EQ(letters["LINK"].asString(), QStringLiteral("https://example.org/policy"));

    QTemporaryDir out;
    TFrmCreateLetterFile dialog(data.connection());
    dialog.EdFolder->setText(out.path());
    // The state's letters and the federal ones.
    const int expected = sqlValue(data.file(QStringLiteral("MasterLetters.adt")),
                                  QStringLiteral("SELECT count(*) FROM MasterLetters WHERE upper(trim(LETTERTYPE)) "
                                                 "IN ('TX', 'FED')"))
                             .toInt();
    ASSERT_GE(expected, 1);
    messages.expect(MsgKind::Information, QStringLiteral("%1 letters written to %2.")
                                              .arg(expected)
                                              .arg(QDir::toNativeSeparators(dialog.documentPath())));
    ASSERT_TRUE(dialog.create());
    messages.verify();
    EXPECT_GT(QFileInfo(dialog.documentPath()).size(), 0);
    EXPECT_GT(QFileInfo(dialog.contentsPath()).size(), 0);
}
