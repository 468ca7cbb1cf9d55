// The Backup/Restore window driven as a user would: back up, refuse to overwrite without
// a Yes, restore, and the messages for what is missing or wrong.
#include "admin/ui/backup_window.h"

#include "admin/backup.h"
#include "core/helpers/date_helpers.h"
#include "core/settings/settings.h"
#include "core/storage/table_files.h"
#include "support/data_folder.h"
#include "support/qt_print.h"
#include "support/scripted_messages.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

using namespace qvr;
using namespace qvr::test;

namespace {

int payerCount(TestDataFolder& data)
{
    return sqlValue(data.file(QStringLiteral("Carriers.adt")), QStringLiteral("SELECT count(*) FROM Carriers")).toInt();
}

void addPayer(TestDataFolder& data, const QString& name)
{
    Table payers(&data.connection());
    ASSERT_TRUE(OpenCarriers(payers));
    ASSERT_TRUE(payers.append());
    payers["CARRIER"].setValue(name);
    ASSERT_TRUE(payers.post());
}

template <typename T> T* child(QWidget* w, const char* name)
{
    return w->findChild<T*>(QString::fromLatin1(name));
}

struct BackupWindowTest : ::testing::Test {
    TestDataFolder data;
    ScriptedMessages messages;
    void SetUp() override
    {
        ASSERT_FALSE(PrepareDataFolder(data.path()).isEmpty());
        addPayer(data, QStringLiteral("Before"));
    }
};

TEST_F(BackupWindowTest, BackUpAskBeforeOverwritingAndRestore)
{
    const int before = payerCount(data);
    const QString archive = data.path() + QStringLiteral("Backup/") + DefaultBackupName(Today());
    {
        TFrmBackup dialog(data.connection(), QStringLiteral("000"));
        dialog.show();
        EXPECT_EQ(child<QLineEdit>(&dialog, "EdBackupFileName")->text(), DefaultBackupName(Today()));
        EXPECT_EQ(QDir::fromNativeSeparators(child<QLineEdit>(&dialog, "EdBackupLocation")->text()),
                  data.path() + QStringLiteral("Backup/"));
        child<QLineEdit>(&dialog, "EdBackupPassword")->setText(QStringLiteral("pw"));
        messages.expect(MsgKind::Information, QStringLiteral("Backup Complete."));
        child<QPushButton>(&dialog, "BtnAction")->click();
        messages.verify();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        ASSERT_TRUE(QFileInfo::exists(archive));
    }
    EXPECT_EQ(QDir::fromNativeSeparators(UserSettings(data.path(), QStringLiteral("000")).lastBackupLocation()),
              data.path() + QStringLiteral("Backup/"));
    QFile f(archive);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray first = f.readAll();
    f.close();

    addPayer(data, QStringLiteral("After"));
    {
        // No to the question leaves the file and the dialog as they were.
        TFrmBackup dialog(data.connection(), QStringLiteral("000"));
        dialog.show();
        messages.expect(MsgKind::Confirmation,
                        QStringLiteral("The selected backup file name already exists.  Overwrite?"), MsgAnswer::No);
        child<QPushButton>(&dialog, "BtnAction")->click();
        messages.verify();
        EXPECT_TRUE(dialog.isVisible());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), first);
        f.close();

        child<QTabWidget>(&dialog, "PageControl1")->setCurrentIndex(1);
        EXPECT_EQ(child<QPushButton>(&dialog, "BtnAction")->text(), QStringLiteral("Restore"));
        child<QLineEdit>(&dialog, "EdRestoreFileName")->setText(QDir::toNativeSeparators(archive));
        child<QLineEdit>(&dialog, "EdRestorePassword")->setText(QStringLiteral("wrong"));
        messages.expect(MsgKind::Warning,
                        QStringLiteral("The password is not correct for this backup.  The data was left as it was."));
        child<QPushButton>(&dialog, "BtnAction")->click();
        messages.verify();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(payerCount(data), before + 1);

        child<QLineEdit>(&dialog, "EdRestorePassword")->setText(QStringLiteral("pw"));
        messages.expect(MsgKind::Information, QStringLiteral("Restore Complete."));
        child<QPushButton>(&dialog, "BtnAction")->click();
        messages.verify();
        EXPECT_TRUE(dialog.restored());
        EXPECT_FALSE(dialog.isVisible());
    }
    EXPECT_EQ(payerCount(data), before);
}

TEST_F(BackupWindowTest, MissingNamesAreAskedFor)
{
    const struct {
        int page;
        const char* box;
        const char* value;
        const char* message;
    } cases[] = {
        {0, "EdBackupFileName", "", "You must first define a filename for this backup."},
        {1, "EdRestoreFileName", "", "You must first select a backup file to be restored."},
        {1, "EdRestoreFileName", "/nowhere/none.zip", "Invalid backup file."},
    };
    for (const auto& c : cases) {
        TFrmBackup dialog(data.connection(), QStringLiteral("000"));
        dialog.show();
        child<QTabWidget>(&dialog, "PageControl1")->setCurrentIndex(c.page);
        child<QLineEdit>(&dialog, c.box)->setText(QString::fromLatin1(c.value));
        messages.expect(MsgKind::Warning, QString::fromLatin1(c.message));
        child<QPushButton>(&dialog, "BtnAction")->click();
        messages.verify();
        EXPECT_TRUE(dialog.isVisible()) << c.message;
    }
}

} // namespace
