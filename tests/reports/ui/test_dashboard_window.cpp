// The Denial Dashboard window driven as a user would: it calculates once shown, and
// Configure Settings changes the groups it sums only when the dialog ends with OK.
#include "core/process_state.h"
#include "core/settings/ini_file.h"
#include "reports/ui/dashboard.h"
#include "support/data_folder.h"
#include "support/scripted_messages.h"
#include "support/window_test_util.h"

#include <QButtonGroup>
#include <QChart>
#include <QLabel>
#include <QListWidget>
#include <QPieSeries>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedBarSeries>
#include <gtest/gtest.h>

using namespace qvr;
using namespace qvr::test;

namespace {

struct DashboardWindowTest : ::testing::Test {
    TestDataFolder data;
    ScriptedMessages messages;
    DashboardWindowTest()
    {
        CurrentGroupName = QStringLiteral("Working");
        CurrentGroupNo = 1;
    }
    ~DashboardWindowTest() override
    {
        CurrentGroupName.clear();
        CurrentGroupNo = 0;
    }
    QString text(QWidget* w, const char* name) { return w->findChild<QLabel*>(QString::fromLatin1(name))->text(); }
    QString accountsIn(int group)
    {
        return sqlValue(data.file(QStringLiteral("Accounts.ADT")),
                        QStringLiteral("SELECT count(*) FROM Accounts WHERE ACTGRPORD = %1").arg(group))
            .toString();
    }
    // Runs Configure Settings, letting `act` set the dialog, then presses `button`.
    void configure(TFrmDashboard& w, std::function<void(TFrmDashboardCfg*)> act, const char* button)
    {
        onModal(QStringLiteral("FrmDashboardCfg"), [act, button](QWidget* d) {
            act(static_cast<TFrmDashboardCfg*>(d));
            d->findChild<QPushButton*>(QString::fromLatin1(button))->click();
        });
        w.configure();
    }
};

} // namespace

TEST_F(DashboardWindowTest, CalculatesOnShowAndAfterSettings)
{
    TFrmDashboard w(data.connection(), QStringLiteral("000"));
    w.resize(800, 600);
    w.show();
    QTRY_COMPARE(text(&w, "LblHeading"), QStringLiteral("Denial Recovery Overview for Working"));
    EXPECT_EQ(text(&w, "Lbl1"), accountsIn(1));
    ASSERT_EQ(w.chart("ChartAging")->series().size(), 1);
    EXPECT_EQ(static_cast<QStackedBarSeries*>(w.chart("ChartAging")->series().front())->count(), 7);
    auto* payers = static_cast<QPieSeries*>(w.chart("ChartPayers")->series().front());
    EXPECT_EQ(payers->slices().back()->label(), QStringLiteral("Others ($0.00)"));

    // The list is usable only with the third choice; Cancel writes nothing.
    configure(
        w,
        [](TFrmDashboardCfg* d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Dashboard Settings"));
            EXPECT_EQ(d->choice()->checkedButton()->text(), QStringLiteral("Include Only Working in Calculations"));
            EXPECT_FALSE(d->groups()->isEnabled());
            d->choice()->button(3)->click();
            EXPECT_TRUE(d->groups()->isEnabled());
        },
        "BtnCancel");
    EXPECT_FALSE(QFile::exists(data.file(QStringLiteral("Users/000Dashboard.cfg"))));

    configure(
        w,
        [](TFrmDashboardCfg* d) {
            d->choice()->button(3)->click();
            d->groups()->findItems(QStringLiteral("Resolved"), Qt::MatchExactly).front()->setCheckState(Qt::Checked);
        },
        "BtnOK");
    EXPECT_EQ(text(&w, "LblHeading"), QStringLiteral("Denial Recovery Overview for Selected Account Groups"));
    EXPECT_EQ(text(&w, "Lbl1"), accountsIn(2));
    const IniFile saved(data.file(QStringLiteral("Users/000Dashboard.cfg")));
    EXPECT_EQ(saved.readInt(QStringLiteral("Dashboard"), QStringLiteral("INCLUDETYPE"), 0), 3);
    EXPECT_EQ(saved.readString(QStringLiteral("INCLUDEMEMO"), QStringLiteral("Line1")), QStringLiteral("Resolved"));

    // Reopened, the dialog shows what was saved.
    configure(
        w,
        [](TFrmDashboardCfg* d) {
            EXPECT_EQ(d->choice()->checkedId(), 3);
            EXPECT_EQ(d->groups()->findItems(QStringLiteral("Resolved"), Qt::MatchExactly).front()->checkState(),
                      Qt::Checked);
            EXPECT_EQ(d->groups()->findItems(QStringLiteral("Working"), Qt::MatchExactly).front()->checkState(),
                      Qt::Unchecked);
        },
        "BtnCancel");
}
