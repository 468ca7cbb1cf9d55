// The Export Wizard walked as a clerk would: the group, the database, the fields, the
// records and the file; Finish writes it and keeps the choices for the next time.
#include "imports/ui/export_wizard.h"

#include "core/process_state.h"
#include "core/storage/table_files.h"
#include "support/data_folder.h"
#include "support/qt_print.h"
#include "support/scripted_dialogs.h"
#include "support/scripted_messages.h"

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include <gtest/gtest.h>

using namespace qvr;
using namespace qvr::test;

TEST(ExportWizard, FinishWritesTheFileAndKeepsTheChoices)
{
    TestDataFolder data;
    ScriptedMessages messages;
    ScriptedDialogs dialogs;
    CurrentGroupName = QStringLiteral("Working");
    {
        Table a(&data.connection());
        a.setIndexName(QStringLiteral("ORDACTNUMBER"));
        ASSERT_TRUE(OpenGroupTable(a, GroupTable::Accounts, 1));
        ASSERT_TRUE(a.append());
        a["ACTGRPORD"].setValue(1);
        a["ACTNUMBER"].setValue(QStringLiteral("W1"));
        a["PATNAME"].setValue(QStringLiteral("Winslow"));
        ASSERT_TRUE(a.post());
    }
    const QString file = data.file(QStringLiteral("export.csv"));
    {
        TFrmExport wizard(data.connection());
        EXPECT_FALSE(wizard.BtnBack->isEnabled());
        wizard.BtnNextClick();
        EXPECT_EQ(wizard.step(), 2);
        EXPECT_EQ(wizard.GridGroups->model()->data(wizard.GridGroups->currentIndex()).toString(),
                  QStringLiteral("Working"));
        wizard.BtnNextClick();
        wizard.findChild<QPushButton*>(QStringLiteral("BtnSelectNone"))->click();
        wizard.LBAccounts->item(0)->setCheckState(Qt::Checked);
        wizard.LBAccounts->item(1)->setCheckState(Qt::Checked);
        wizard.BtnNextClick();
        wizard.RdNotExported->setChecked(true);
        wizard.BtnNextClick();
        dialogs.expect(ScriptedDialogs::SaveFile, QStringLiteral("Select Export File Name"), file);
        wizard.BtnBrowseClick();
        wizard.BtnNextClick();
        EXPECT_EQ(wizard.BtnNext->text(), QStringLiteral("&Finish"));
        wizard.BtnNextClick();
        ASSERT_TRUE(wizard.result().completed) << wizard.result().error.toStdString();
        EXPECT_EQ(wizard.LblFinish->text(), QStringLiteral("The export process is complete.  A file called, ") +
                                                QDir::toNativeSeparators(file) + QStringLiteral(", has been created."));
        EXPECT_EQ(wizard.BtnCancel->text(), QStringLiteral("&Close"));
        EXPECT_FALSE(wizard.BtnNext->isEnabled());
        EXPECT_FALSE(wizard.BtnBack->isEnabled());
    }
    dialogs.verify();
    messages.verify();
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray text = written.readAll();
    EXPECT_TRUE(text.startsWith("\"ACTNUMBER\",\"PATNAME\"\r\n")) << text.constData();
    EXPECT_TRUE(text.endsWith("\"W1\",\"Winslow\"\r\n")) << text.constData();

    // The next wizard starts where this one ended.
    TFrmExport again(data.connection());
    EXPECT_TRUE(again.RdNotExported->isChecked());
    EXPECT_EQ(again.ExportFile->text(), QDir::toNativeSeparators(file));
    EXPECT_EQ(again.LBAccounts->item(2)->checkState(), Qt::Unchecked);
    CurrentGroupName.clear();
}
