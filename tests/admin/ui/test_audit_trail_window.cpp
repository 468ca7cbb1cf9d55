// The User Audit Trail Log window: purge through its dialog and deleting the current record.
#include "admin/ui/audit_trail.h"

#include "core/helpers/date_helpers.h"
#include "core/storage/table_files.h"
#include "support/data_folder.h"
#include "support/qt_print.h"
#include "support/scripted_messages.h"
#include "support/window_test_util.h"

#include <QAction>
#include <QMenu>
#include <QRadioButton>
#include <QTableView>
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
}

} // namespace
