// Print Labels & Envelopes and Add Label to Print Queue driven as a user would: the queue's
// tick boxes and buttons, the paper and stock choices, the envelope boxes' check, a print
// to PDF that keeps the settings, and queueing an account's addresses.
#include "core/storage/table_files.h"
#include "reports/ui/print_labels.h"
#include "support/data_folder.h"
#include "support/qt_print.h"
#include "support/scripted_messages.h"
#include "support/window_test_util.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <gtest/gtest.h>

using namespace qvr;
using namespace qvr::test;

namespace {

struct PrintLabelsTest : ::testing::Test {
    TestDataFolder data;
    ScriptedMessages messages;
    PrintLabelsTest()
    {
        QString error;
        EXPECT_TRUE(AddToLabelQueue(
            data.connection(),
            {{QStringLiteral("Claims"), QStringLiteral("Acme Health"), QStringLiteral("PO Box 1\r\nDallas, TX  75201")},
             {{}, QStringLiteral("Pat Smith"), QStringLiteral("9 Elm St")}},
            &error));
    }
    QString ticks()
    {
        return sqlValue(
                   data.file(QStringLiteral("labels.adt")),
                   QStringLiteral("SELECT group_concat(INCLUDE, '') FROM (SELECT INCLUDE FROM Labels ORDER BY _ROWID)"))
            .toString();
    }
    template <typename T> T* child(QWidget* w, const char* name)
    {
        T* c = w->findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(c) << name;
        return c;
    }
    void choose(QComboBox* combo, const QString& text)
    {
        combo->setCurrentText(text);
        Q_EMIT combo->textActivated(text);
    }
};

} // namespace

TEST_F(PrintLabelsTest, QueueTicksAndRemoveAll)
{
    TFrmPrintLabels w(data.connection(), QStringLiteral("000"));
    ASSERT_TRUE(w.isReady());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Print Labels & Envelopes"));
    ASSERT_EQ(w.grid()->rowCount(), 2);
    EXPECT_EQ(w.grid()->item(0, 1)->text(), QStringLiteral("Acme Health"));
    EXPECT_EQ(ticks(), QStringLiteral("11"));
    w.grid()->item(1, 0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(ticks(), QStringLiteral("10"));
    child<QPushButton>(&w, "BtnUnmarkAll")->click();
    EXPECT_EQ(ticks(), QStringLiteral("00"));
    child<QPushButton>(&w, "BtnMarkAll")->click();
    EXPECT_EQ(ticks(), QStringLiteral("11"));

    const QString question = QStringLiteral("This option will delete all records from the label queue.  Continue?");
    messages.expect(MsgKind::Confirmation, question, MsgAnswer::No);
    child<QPushButton>(&w, "BtnRemoveAll")->click();
    EXPECT_EQ(w.grid()->rowCount(), 2);
    messages.expect(MsgKind::Confirmation, question, MsgAnswer::Yes);
    child<QPushButton>(&w, "BtnRemoveAll")->click();
    EXPECT_EQ(w.grid()->rowCount(), 0);
    EXPECT_EQ(sqlValue(data.file(QStringLiteral("labels.adt")), QStringLiteral("SELECT count(*) FROM Labels")).toInt(),
              0);
    EXPECT_FALSE(child<QPushButton>(&w, "BtnMarkAll")->isEnabled());
    messages.verify();
}

TEST_F(PrintLabelsTest, PaperStockAndEnvelopeBoxes)
{
    TFrmPrintLabels w(data.connection(), QStringLiteral("000"));
    auto* width = child<QLineEdit>(&w, "EdtWidth");
    auto* height = child<QLineEdit>(&w, "EdtHeight");
    EXPECT_TRUE(child<QRadioButton>(&w, "RbTall")->isChecked());
    EXPECT_EQ(width->text(), QStringLiteral("8.5"));
    choose(child<QComboBox>(&w, "CmbPaper"), QStringLiteral("Envelope #10 (4 1/8in x 9 1/2in)"));
    EXPECT_TRUE(child<QRadioButton>(&w, "RbWide")->isChecked());
    EXPECT_EQ(width->text(), QStringLiteral("9.5"));
    EXPECT_EQ(height->text(), QStringLiteral("4.125"));
    EXPECT_EQ(child<QLineEdit>(&w, "EdtDelLeft")->text(), QStringLiteral("3.75"));
    EXPECT_EQ(child<QLineEdit>(&w, "EdtDelTop")->text(), QStringLiteral("2.25"));
    child<QRadioButton>(&w, "RbTall")->click();
    EXPECT_EQ(width->text(), QStringLiteral("4.125"));

    choose(child<QComboBox>(&w, "CmbLabelType"), QStringLiteral("Avery Shipping 5164"));
    EXPECT_EQ(child<QLineEdit>(&w, "EdtRows")->text(), QStringLiteral("3"));
    EXPECT_EQ(child<QLineEdit>(&w, "EdtSpacingV")->text(), QStringLiteral("3.333"));
    EXPECT_EQ(child<QLineEdit>(&w, "EdtMarginLeft")->text(), QStringLiteral("0.156"));

    auto* retTop = child<QLineEdit>(&w, "EdtRetTop");
    retTop->setText(QStringLiteral("1,5"));
    messages.expect(MsgKind::Warning, QStringLiteral("Invalid Value.  Please enter a numerical value."));
    Q_EMIT retTop->editingFinished();
    EXPECT_EQ(retTop->text(), QString());
    messages.verify();

    // Printing envelopes with the box still empty is refused.
    w.tabs()->setCurrentIndex(1);
    QPdfWriter pdf(data.file(QStringLiteral("env.pdf")));
    messages.expect(MsgKind::Warning, QStringLiteral("Invalid Value in Envelope settings."));
    EXPECT_EQ(w.printTo(&pdf), -1);
    messages.verify();
}

TEST_F(PrintLabelsTest, PrintKeepsTheSettingsForNextTime)
{
    {
        TFrmPrintLabels w(data.connection(), QStringLiteral("000"));
        choose(child<QComboBox>(&w, "CmbLabelType"), QStringLiteral("Avery Address 5161"));
        child<QLineEdit>(&w, "EdtMarginTop")->setText(QStringLiteral("0.6"));
        child<QCheckBox>(&w, "ChkDontPrint")->setChecked(false);
        QPdfWriter pdf(data.file(QStringLiteral("labels.pdf")));
        pdf.setPageSize(w.paperSize());
        EXPECT_EQ(w.printTo(&pdf), 1);
    }
    TFrmPrintLabels again(data.connection(), QStringLiteral("000"));
    EXPECT_EQ(child<QComboBox>(&again, "CmbLabelType")->currentText(), QStringLiteral("Avery Address 5161"));
    EXPECT_EQ(child<QLineEdit>(&again, "EdtMarginTop")->text(), QStringLiteral("0.6"));
    EXPECT_EQ(child<QLineEdit>(&again, "EdtSpacingH")->text(), QStringLiteral("4.188"));
    EXPECT_EQ(child<QLineEdit>(&again, "EdtColumns")->text(), QStringLiteral("2"));
    EXPECT_FALSE(child<QCheckBox>(&again, "ChkDontPrint")->isChecked());
}

TEST_F(PrintLabelsTest, AddLabelQueuesTheTickedAddressesInOrder)
{
    Table payers(&data.connection());
    ASSERT_TRUE(OpenCarriers(payers));
    ASSERT_TRUE(payers.append());
    payers["CARRIER"].setValue(QStringLiteral("BC"));
    payers["NAME"].setValue(QStringLiteral("Blue Cross"));
    payers["ADDRESS"].setValue(QStringLiteral("1 Blue Way\r\nChicago, IL"));
    ASSERT_TRUE(payers.post());
    Table account(&data.connection());
    account.setIndexName(QStringLiteral("ORDACTNUMBER"));
    ASSERT_TRUE(OpenGroupTable(account, GroupTable::Accounts, 1));
    ASSERT_TRUE(account.append());
    account["ACTGRPORD"].setValue(1);
    account["ACTNUMBER"].setValue(QStringLiteral("L1"));
    account["PATNAME"].setValue(QStringLiteral("DOE, JANE"));
    account["PATADDRESS"].setValue(QStringLiteral("5 Oak Ave"));
    account["POLICY1CAR"].setValue(QStringLiteral("BC"));
    account["POLICY2CAR"].setValue(QStringLiteral("NONE"));
    ASSERT_TRUE(account.post());

    TFrmAddLabel add(data.connection(), account);
    const auto& g = add.groups();
    ASSERT_EQ(g.size(), 4);
    EXPECT_EQ(g[0].name->text(), QStringLiteral("DOE, JANE"));
    EXPECT_EQ(g[1].name->text(), QStringLiteral("Blue Cross"));
    EXPECT_EQ(g[2].name->text(), QString());
    EXPECT_FALSE(g[0].add->isChecked());
    g[1].add->setChecked(true);
    g[1].contact->setText(QStringLiteral("Appeals"));
    g[0].add->setChecked(true);
    add.findChild<QPushButton*>(QStringLiteral("BtnOK"))->click();
    EXPECT_EQ(add.result(), QDialog::Accepted);
    QList<LabelEntry> queue;
    QString error;
    ASSERT_TRUE(ReadLabelQueue(data.connection(), false, &queue, &error));
    ASSERT_EQ(queue.size(), 4);
    EXPECT_EQ(queue[2].name, QStringLiteral("DOE, JANE"));
    EXPECT_EQ(queue[3].name, QStringLiteral("Blue Cross"));
    EXPECT_EQ(queue[3].contact, QStringLiteral("Appeals"));
    EXPECT_EQ(LabelLines(queue[3]).last(), QStringLiteral("  Chicago, IL"));
}
