// The User Audit Trail Log window: purge through its dialog, deleting the current record, export, and
// the grid's column layout.
#include "admin/ui/audit_trail.h"

#include "admin/audit_trail_log.h"
#include "core/helpers/date_helpers.h"
#include "core/settings/ini_file.h"
#include "core/storage/table_files.h"
#include "ui/export_grid.h"
#include "support/data_folder.h"
#include "support/qt_print.h"
#include "support/recording_desktop.h"
#include "support/scripted_dialogs.h"
#include "support/scripted_messages.h"
#include "support/window_test_util.h"

#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qvr;
using namespace qvr::test;

namespace {

int auditCount(TestDataFolder& data)
{
    return sqlValue(data.file(QStringLiteral("PatientTracking.adt")),
                    QStringLiteral("SELECT count(*) FROM PatientTracking"))
        .toInt();
}

TEST(AuditTrailWindow, PurgePriorToTodayThenDeleteTheCurrentRecord)
{
    TestDataFolder data;
    {
        Table audit(&data.connection());
        ASSERT_TRUE(OpenAuditTrail(audit));
        for (int days : {0, 0, 1, 30}) {
            ASSERT_TRUE(audit.append());
            audit["TRUSER"].setValue(QStringLiteral("001"));
            audit["TRDATE"].setValue(Today().addDays(-days));
            ASSERT_TRUE(audit.post());
        }
    }
    ScriptedMessages messages;
    TFrmAuditTrail window(data.connection());
    window.show();
    ASSERT_TRUE(window.isTableOpen());
    EXPECT_EQ(window.grid()->model()->rowCount(), 4);

    onModal(QStringLiteral("FrmDeleteAuditTrail"), [](QWidget* dialog) {
        EXPECT_TRUE(dialog->findChild<QRadioButton*>(QStringLiteral("RbDeletePrior"))->isChecked());
        dialog->findChild<QAbstractButton*>(QStringLiteral("BtnOK"))->click();
    });
    window.contextMenu()->findChild<QAction*>(QStringLiteral("MnuDeleteAuditTrail"))->trigger();
    EXPECT_EQ(auditCount(data), 2);
    EXPECT_EQ(window.grid()->model()->rowCount(), 2);

    window.grid()->setCurrentIndex(window.grid()->model()->index(1, 0));
    messages.expect(MsgKind::Confirmation, QStringLiteral("Delete record?"), MsgAnswer::Yes);
    window.DeleteCurrentClick();
    messages.verify();
    EXPECT_EQ(auditCount(data), 1);
    EXPECT_EQ(window.grid()->model()->rowCount(), 1);

    // Export asks for the kind of file and its name, refuses no name, writes the file and
    // hands it to the desktop.
    ScriptedDialogs dialogs;
    RecordingDesktop desktop;
    const QString target = data.file(QStringLiteral("audit.slk"));
    dialogs.expect(ScriptedDialogs::SaveFile, QStringLiteral("Select Export File Name"), target);
    onModal(QStringLiteral("FrmExportGrid"), [&messages](QWidget* w) {
        auto* dialog = static_cast<TFrmExportGrid*>(w);
        dialog->findChild<QRadioButton*>(QStringLiteral("RdType3"))->setChecked(true);
        messages.expect(MsgKind::Warning, QStringLiteral("Please select a file name to export to."));
        dialog->findChild<QAbstractButton*>(QStringLiteral("BtnOK"))->click();
        EXPECT_TRUE(dialog->isVisible());
        dialog->browse();
        dialog->findChild<QAbstractButton*>(QStringLiteral("BtnOK"))->click();
    });
    window.contextMenu()->findChild<QAction*>(QStringLiteral("MnuExportAuditTrail"))->trigger();
    messages.verify();
    dialogs.verify();
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray sylk = written.readAll();
    EXPECT_TRUE(sylk.startsWith("ID;")) << sylk.constData();
    EXPECT_TRUE(sylk.contains("C;Y2;X1;K\"001\"")) << sylk.constData();
    EXPECT_EQ(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(target)});
}

// The grid's columns keep their order and widths in the workstation's settings file.
TEST(AuditTrailWindow, ColumnLayoutIsKeptForTheNextOpening)
{
    QTemporaryDir config;
    const QByteArray before = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    TestDataFolder data;
    {
        TFrmAuditTrail window(data.connection());
        QHeaderView* header = window.grid()->horizontalHeader();
        header->moveSection(header->visualIndex(AuditTrailModel::Description), 0);
        header->resizeSection(AuditTrailModel::User, 137);
    }
    EXPECT_FALSE(IniFile(QStringLiteral("QVR.INI")).readString(QStringLiteral("Grids"), QStringLiteral("TRDESCL")).isEmpty());
    {
        TFrmAuditTrail window(data.connection());
        QHeaderView* header = window.grid()->horizontalHeader();
        EXPECT_EQ(header->logicalIndex(0), int(AuditTrailModel::Description));
        EXPECT_EQ(header->sectionSize(AuditTrailModel::User), 137);
    }
    qputenv("XDG_CONFIG_HOME", before);
}

} // namespace
