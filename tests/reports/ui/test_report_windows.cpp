// The Report Center and the report settings window driven as a user would: choosing a
// standard report, changing it, memorizing it, and the questions on closing.
#include "core/process_state.h"
#include "core/storage/table_files.h"
#include "reports/report_store.h"
#include "reports/reports_test_util.h"
#include "reports/ui/filter_criteria.h"
#include "reports/ui/report_center.h"
#include "reports/ui/report_settings.h"
#include "reports/ui/report_viewer.h"
#include "support/data_folder.h"
#include "support/qt_print.h"
#include "support/scripted_dialogs.h"
#include "support/scripted_messages.h"
#include "support/window_test_util.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPdfDocument>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace qvr;
using namespace qvr::test;

namespace {

const QString kNoPrinter = QStringLiteral(
    "No default printer defined on this computer.  Please set a default printer in the system's printer settings.");

struct ReportWindowsTest : ::testing::Test {
    TestDataFolder data;
    Connection& connection = data.connection();
    ScriptedMessages messages;
    ScriptedDialogs dialogs;

    ReportWindowsTest()
    {
        CurrentGroupName = QStringLiteral("Working");
        CurrentGroupNo = 1;
    }
    ~ReportWindowsTest() override
    {
        CurrentGroupName.clear();
        CurrentGroupNo = 0;
    }
    ReportDefinition standard(const QString& name)
    {
        QList<ReportListEntry> list;
        EXPECT_TRUE(ListReports(connection, QStringLiteral("S"), &list));
        for (const ReportListEntry& e : list) {
            ReportDefinition d;
            if (e.name == name && LoadReport(connection, e.unique, &d))
                return d;
        }
        ADD_FAILURE() << name.toStdString();
        return {};
    }
    void expectPrinterWarning()
    {
        if (QPrinterInfo::defaultPrinterName().isEmpty())
            messages.expect(MsgKind::Warning, kNoPrinter);
    }
};

template <typename T> T* child(QWidget* w, const char* name)
{
    T* found = w->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

} // namespace

TEST_F(ReportWindowsTest, CenterListsBothKindsAndDeletesOnlyMemorized)
{
    ReportDefinition d = standard(QStringLiteral("Follow-up Report"));
    QString error;
    ASSERT_TRUE(SaveMemorizedReport(connection, &d, true, QStringLiteral("My Follow-ups"), &error));
    expectPrinterWarning();
    TFrmReportCenter center(connection, QStringLiteral("000"));
    EXPECT_EQ(center.grid(false)->rowCount(), 8);
    EXPECT_EQ(center.grid(false)->item(0, 0)->text(), QStringLiteral("Account Listing by Patient Name"));
    EXPECT_FALSE(child<QPushButton>(&center, "BtnDelete")->isEnabled());
    center.tabs()->setCurrentIndex(1);
    ASSERT_EQ(center.grid(true)->rowCount(), 1);
    EXPECT_TRUE(child<QPushButton>(&center, "BtnDelete")->isEnabled());
    messages.expect(MsgKind::Confirmation, QStringLiteral("Delete the Memorized Report titled, My Follow-ups?"),
                    MsgAnswer::Yes);
    center.deleteReport();
    EXPECT_EQ(center.grid(true)->rowCount(), 0);
    EXPECT_FALSE(child<QPushButton>(&center, "BtnDelete")->isEnabled());
    messages.verify();
}

TEST_F(ReportWindowsTest, SettingsRestoreTheStoredChoices)
{
    ReportDefinition d = standard(QStringLiteral("Accounts by Primary Payer"));
    d.singleUser = true;
    d.user = QStringLiteral("000");
    d.payerChoice = ReportDefinition::SecondaryPayer;
    d.statusFlags = FlagsFor({{1, true}, {2, false}, {3, true}});
    d.payerGroupFlags = FlagsFor({{1, false}, {2, true}, {3, true}, {4, false}});
    TFrmReportSettings settings(connection, d, QStringLiteral("000"));
    EXPECT_TRUE(child<QRadioButton>(&settings, "RbOneUser")->isChecked());
    EXPECT_TRUE(child<QRadioButton>(&settings, "RbSecondaryPayer")->isChecked());
    auto* status = child<QListWidget>(&settings, "LstStatus");
    EXPECT_EQ(status->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(status->item(1)->checkState(), Qt::Unchecked);
    auto* groups = child<QListWidget>(&settings, "LstPayerGroups");
    EXPECT_EQ(groups->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(groups->item(3)->checkState(), Qt::Unchecked);
    // Stored again unchanged, the definition is what it was.
    const ReportDefinition back = settings.storeWindow();
    EXPECT_EQ(back.statusFlags, d.statusFlags);
    EXPECT_EQ(back.payerGroupFlags, d.payerGroupFlags);
    EXPECT_EQ(back.payerChoice, int(ReportDefinition::SecondaryPayer));
    EXPECT_EQ(back.user, QStringLiteral("000"));
    EXPECT_EQ(back.columns, d.columns);

    // Sorting by Total Charges disables both subtotal boxes.
    child<QComboBox>(&settings, "CmbSortBy")->setCurrentText(QStringLiteral("Total Charges"));
    EXPECT_FALSE(child<QCheckBox>(&settings, "ChkSubtotal")->isEnabled());
    EXPECT_FALSE(child<QCheckBox>(&settings, "ChkSummary")->isEnabled());
    EXPECT_EQ(child<QCheckBox>(&settings, "ChkSubtotal")->text(), QStringLiteral("Subtotal not Available"));
    child<QComboBox>(&settings, "CmbSortBy")->setCurrentText(QStringLiteral("Claim Status"));
    EXPECT_EQ(child<QCheckBox>(&settings, "ChkSubtotal")->text(), QStringLiteral("Subtotal by Claim Status"));
    messages.expect(
        MsgKind::Warning,
        QStringLiteral("This report will be sorted by Claim Status, but this column is not selected in the "
                       "list of columns to be printed.  Please add this column to the list before printing."));
    EXPECT_FALSE(settings.exportText());
    ClosingDown = true; // no questions on the way out here
    settings.reject();
    ClosingDown = false;
    messages.verify();
}

TEST_F(ReportWindowsTest, ChangedStandardReportBecomesMemorizedOnClose)
{
    const ReportDefinition d = standard(QStringLiteral("Denial Type Summary"));
    {
        TFrmReportSettings settings(connection, d, QStringLiteral("000"));
        child<QLineEdit>(&settings, "EdtSubtitle")->setText(QStringLiteral("Declined"));
        messages.expect(MsgKind::Confirmation,
                        QStringLiteral("The settings for this report have been changed.  Do you want to create a "
                                       "Memorized report from these settings?"),
                        MsgAnswer::No);
        settings.reject();
        messages.verify();
    }
    EXPECT_EQ(standard(QStringLiteral("Denial Type Summary")).subtitle, d.subtitle);
    QList<ReportListEntry> memorized;
    ASSERT_TRUE(ListReports(connection, QStringLiteral("M"), &memorized));
    EXPECT_TRUE(memorized.isEmpty());

    TFrmReportSettings settings(connection, d, QStringLiteral("000"));
    child<QLineEdit>(&settings, "EdtSubtitle")->setText(QStringLiteral("Kept"));
    messages.expect(MsgKind::Confirmation,
                    QStringLiteral("The settings for this report have been changed.  Do you want to create a "
                                   "Memorized report from these settings?"),
                    MsgAnswer::Yes);
    onModal(QStringLiteral("DlgMemorizedName"), [](QWidget* w) {
        auto* dialog = static_cast<QInputDialog*>(w);
        dialog->setTextValue(QStringLiteral("Declined Summary"));
        dialog->accept();
    });
    settings.reject();
    messages.verify();
    ASSERT_TRUE(ListReports(connection, QStringLiteral("M"), &memorized));
    ASSERT_EQ(memorized.size(), 1);
    ReportDefinition saved;
    ASSERT_TRUE(LoadReport(connection, memorized[0].unique, &saved));
    EXPECT_EQ(saved.name, QStringLiteral("Declined Summary"));
    EXPECT_EQ(saved.subtitle, QStringLiteral("Kept"));
}

TEST_F(ReportWindowsTest, ExportWritesTheFileAndPreviewOpensTheViewer)
{
    TFrmReportSettings settings(connection, standard(QStringLiteral("Accounts by Account Status")),
                                QStringLiteral("000"));
    const QString file = data.file(QStringLiteral("status.txt"));
    dialogs.expect(ScriptedDialogs::SaveFile, QStringLiteral("Export Report to File"), file);
    messages.expect(MsgKind::Information, QDir::toNativeSeparators(file) + QStringLiteral(" created."));
    ASSERT_TRUE(settings.exportText());
    EXPECT_TRUE(QFileInfo(file).size() > 0);

    int pages = 0;
    onModal(QStringLiteral("PreviewForm"), [&pages](QWidget* w) {
        auto* viewer = static_cast<TPreviewForm*>(w);
        pages = viewer->pageCount();
        viewer->setZoomPercent(150);
        EXPECT_EQ(viewer->findChild<QComboBox*>(QStringLiteral("ZoomBox"))->currentText(), QStringLiteral("150%"));
        EXPECT_EQ(viewer->findChild<QLineEdit*>(QStringLiteral("PageField"))->text(), QStringLiteral("1 of 1"));
        viewer->accept();
    });
    ASSERT_TRUE(settings.preview());
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(QFileInfo(settings.previewFile()).isFile());
    messages.verify();

    // A report longer than the first pages: they are written first, and the viewer then
    // shows the whole report, with every command, on the page the reader was on.
    QList<TestAccount> many;
    for (int i = 1; i <= 400; ++i)
        many.append(
            {1, QStringLiteral("M%1").arg(i, 4, 10, QLatin1Char('0')), "", 100, 0, {}, {}, 1, "001", "", true, {}});
    AddAccounts(connection, many);
    bool preparing = true, saveEnabled = false;
    QString field;
    // The viewer is up while the rest is written; it is read once the whole report is in.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* viewer = qobject_cast<TPreviewForm*>(QApplication::activeModalWidget());
        if (!viewer || viewer->isPreparing())
            return;
        poll.stop();
        preparing = false;
        pages = viewer->pageCount();
        field = viewer->findChild<QLineEdit*>(QStringLiteral("PageField"))->text();
        saveEnabled = viewer->findChild<QAction*>(QStringLiteral("MnuSaveAs"))->isEnabled();
        viewer->accept();
    });
    poll.start(20);
    ASSERT_TRUE(settings.preview());
    EXPECT_FALSE(preparing);
    EXPECT_GT(pages, 3);
    EXPECT_EQ(field, QStringLiteral("1 of %1").arg(pages));
    EXPECT_TRUE(saveEnabled);
    QPdfDocument firstPages;
    firstPages.load(QFileInfo(settings.previewFile()).absolutePath() + QStringLiteral("/000RP1.pdf"));
    EXPECT_EQ(firstPages.pageCount(), 3);
    messages.verify();
    ClosingDown = true;
    settings.reject();
    ClosingDown = false;
}

TEST_F(ReportWindowsTest, PrintHandsTheCopiesToThePrinter)
{
    ReportDefinition d = standard(QStringLiteral("Follow-up Report"));
    d.copies = 3;
    TFrmReportSettings settings(connection, d, QStringLiteral("000"));
    child<QRadioButton>(&settings, "RbLandscape")->setChecked(true);
    settings.storeWindow();
    QPrinter& printer = settings.preparePrinter();
    EXPECT_EQ(printer.copyCount(), 3);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    ClosingDown = true;
    settings.reject();
    ClosingDown = false;
}

TEST_F(ReportWindowsTest, FilterDialogRefusesUnreadableValues)
{
    TFrmFilterCriteria dialog({}, {{QStringLiteral("NUM1"), QStringLiteral("Balance Due")}});
    child<QComboBox>(&dialog, "CmbField")
        ->setCurrentIndex(child<QComboBox>(&dialog, "CmbField")->findData(QStringLiteral("FUDATE")));
    child<QLineEdit>(&dialog, "EdtValue")->setText(QStringLiteral("13/45/2026"));
    messages.expect(MsgKind::Warning, QStringLiteral("The filter value \"13/45/2026\" for FUDATE cannot be read."));
    EXPECT_FALSE(dialog.addCriterion());
    auto* field = child<QComboBox>(&dialog, "CmbField");
    field->setCurrentIndex(field->findData(QStringLiteral("NUM1")));
    EXPECT_EQ(field->currentText(), QStringLiteral("Balance Due (NUM1)"));
    child<QLineEdit>(&dialog, "EdtValue")->setText(QStringLiteral("5"));
    child<QComboBox>(&dialog, "CmbJoin")->setCurrentIndex(1);
    EXPECT_TRUE(dialog.addCriterion());
    ASSERT_EQ(dialog.criteria().size(), 1);
    EXPECT_EQ(dialog.criteria()[0].field, QStringLiteral("NUM1"));

    // A criterion is changed in place: selecting it brings it back into the editor.
    field->setCurrentIndex(field->findData(QStringLiteral("PATNAME")));
    child<QLineEdit>(&dialog, "EdtValue")->setText(QStringLiteral("Smith"));
    ASSERT_TRUE(dialog.addCriterion());
    auto* grid = child<QTableWidget>(&dialog, "GridCriteria");
    grid->setCurrentCell(0, 1);
    EXPECT_EQ(field->currentData().toString(), QStringLiteral("NUM1"));
    EXPECT_EQ(child<QLineEdit>(&dialog, "EdtValue")->text(), QStringLiteral("5"));
    EXPECT_EQ(child<QComboBox>(&dialog, "CmbJoin")->currentIndex(), 1);
    child<QLineEdit>(&dialog, "EdtValue")->setText(QStringLiteral("7"));
    ASSERT_TRUE(dialog.replaceCriterion());
    ASSERT_EQ(dialog.criteria().size(), 2);
    EXPECT_EQ(dialog.criteria()[0].value, QStringLiteral("7"));
    EXPECT_EQ(dialog.criteria()[1].field, QStringLiteral("PATNAME"));
    EXPECT_EQ(grid->item(0, 3)->text(), QStringLiteral("7"));
    messages.verify();
}
