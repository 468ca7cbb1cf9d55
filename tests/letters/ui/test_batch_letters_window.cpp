#include "letters/ui/batch_letters_window.h"

#include "admin/session_user.h"
#include "core/data_module.h"
#include "core/helpers/date_helpers.h"
#include "core/process_state.h"
#include "core/storage/table_files.h"
#include "letters/ui/master_letters.h"
#include "letters/ui/select_letter.h"
#include "support/data_folder.h"
#include "support/scripted_messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

using namespace qvr;
using qvr::test::ScriptedMessages;

namespace {

QString g_printTo;
bool printToFile(QPrinter& printer, QWidget*)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(g_printTo);
    return true;
}

// Runs `act` on the dialog of type T once it is the active modal window (a progress
// window may come first), checking every 20 ms for up to five seconds.
template <typename T> void whenShown(std::function<void(T&)> act)
{
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, act] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(*dialog);
        } else if (++*tries > 250) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "the dialog never came";
        }
    });
    timer->start(20);
}

QTreeWidgetItem* findLetter(QTreeWidgetItem* item, const QString& name)
{
    if (item->text(0).startsWith(name + u" (ID:"_qs))
        return item;
    for (int i = 0; i < item->childCount(); ++i) {
        if (QTreeWidgetItem* found = findLetter(item->child(i), name))
            return found;
    }
    return nullptr;
}

class BatchLettersWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProcessState();
        m_dm = std::make_unique<TDM1>();
        m_dm->AdsConnection1 = Connection(m_data.path(), QStringLiteral(QVR_PROGRAM_DIR));
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_data.file(u"config"_qs).toUtf8());
        QDir().mkpath(m_data.file(u"Users"_qs));
        SessionUser = TSessionUser{};
        SessionUser.UserNo = u"004"_qs;
        CurrentGroupName = u"Denials"_qs;
        CurrentGroupNo = 5;
        TFrmBatchLetters::PrintDialog = printToFile;
        g_printTo = m_data.file(u"letters.pdf"_qs);
        Table groups(&conn()), accounts(&conn());
        ASSERT_TRUE(OpenAccountGroups(groups));
        ASSERT_TRUE(OpenTableFile(accounts, u"Accounts"_qs, u"Accounts"_qs, u"adt, adi, adm"_qs));
        add(groups, {{"ACTGRPNAME", u"Denials"_qs}, {"ACTGRPORD", 5.0}, {"DEFLETTER", true}, {"DEFPROVIDE", true}});
        add(groups, {{"ACTGRPNAME", u"Refunds"_qs}, {"ACTGRPORD", 6.0}, {"DEFLETTER", true}, {"DEFPROVIDE", true}});
        add(accounts, {{"ACTGRPORD", 5.0}, {"ACTNUMBER", u"A-1"_qs}, {"PATNAME", u"Ann Able"_qs}});
        add(accounts, {{"ACTGRPORD", 5.0}, {"ACTNUMBER", u"A-2"_qs}, {"PATNAME", u"Bob Baker"_qs}});
        add(accounts, {{"ACTGRPORD", 6.0}, {"ACTNUMBER", u"R-1"_qs}, {"PATNAME", u"Rae Refund"_qs}});
    }
    void TearDown() override
    {
        m_dm.reset();
        ResetProcessState();
        TFrmBatchLetters::SelectLetter = m_selectLetter;
        if (m_oldConfig.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_oldConfig);
    }
    Connection& conn() { return m_dm->AdsConnection1; }
    void add(Table& table, std::initializer_list<std::pair<const char*, QVariant>> values)
    {
        ASSERT_TRUE(table.append());
        for (const auto& [field, value] : values)
            ASSERT_TRUE(table[field].setValue(value)) << field;
        ASSERT_TRUE(table.post()) << table.lastError().toStdString();
    }
    // Ticks or unticks "Include" of the row with this account number by a click.
    static void clickInclude(QTableView* grid, const QString& number)
    {
        QAbstractItemModel* model = grid->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, 1).data().toString() == number) {
                const QRect cell = grid->visualRect(model->index(row, 0));
                // On the check box, where a user clicks.
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 10, cell.center().y()));
                return;
            }
        }
        ADD_FAILURE() << "no row " << number.toStdString();
    }
    static bool included(QTableView* grid, const QString& number)
    {
        QAbstractItemModel* model = grid->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, 1).data().toString() == number)
                return model->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
        }
        return false;
    }
    qint64 rows(const QString& file, const QString& where)
    {
        return test::sqlValue(m_data.file(file + u".ADT"_qs),
                              u"SELECT count(*) FROM "_qs + file + u" WHERE "_qs + where)
            .toLongLong();
    }

    test::TestDataFolder m_data;
    std::unique_ptr<TDM1> m_dm;
    QByteArray m_oldConfig;
    TFrmBatchLetters::SelectLetterFunction m_selectLetter = TFrmBatchLetters::SelectLetter;
};

TEST_F(BatchLettersWindow, AWholeBatchFromTheLibraryToStoredLetters)
{
    TFrmBatchLetters window(conn());
    ASSERT_TRUE(window.isReady());
    EXPECT_EQ(window.windowTitle(), u"Process Batch Letters"_qs);
    EXPECT_EQ(window.LblLetterName->text(), u"No Letter Selected"_qs);
    EXPECT_EQ(window.LblPatientsSelected->text(), u"0 Existing Patients Selected, 0 New Patients"_qs);
    for (QPushButton* b :
         {window.BtnEditLetter, window.BtnSelectPatients, window.BtnGenerate, window.BtnPrint, window.BtnFinalize})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(window.BtnSelectLetter->isEnabled());
    window.show();

    // The library's New Letter dialog, titled for the batch.
    whenShown<TFrmSelectLetter>([](TFrmSelectLetter& dialog) {
        EXPECT_EQ(dialog.windowTitle(), u"Select Letter"_qs);
        EXPECT_EQ(dialog.LblIntro->text(),
                  u"Select the Appeal Template that you want to copy from, or select a Blank Letter."_qs);
        dialog.EdLetterDesc->setText(u"Second look"_qs);
        QTreeWidgetItem* letter = nullptr;
        for (int i = 0; !letter && i < dialog.TreeViewType->topLevelItemCount(); ++i)
            letter = findLetter(dialog.TreeViewType->topLevelItem(i), u"Second-Level Appeal"_qs);
        ASSERT_NE(letter, nullptr);
        dialog.TreeViewType->setCurrentItem(letter);
        dialog.BtnOKClick();
    });
    window.BtnSelectLetter->click();
    EXPECT_EQ(window.LblLetterName->text(), u"Second-Level Appeal"_qs);
    EXPECT_TRUE(window.BtnEditLetter->isEnabled());
    EXPECT_TRUE(window.BtnSelectPatients->isEnabled());
    EXPECT_FALSE(window.BtnGenerate->isEnabled());

    whenShown<TFrmSelectPatients>([this](TFrmSelectPatients& dialog) {
        EXPECT_EQ(dialog.windowTitle(), u"Select Patients for Batch Letters"_qs);
        EXPECT_EQ(dialog.LupActGroup->currentText(), u"Denials"_qs);
        EXPECT_EQ(dialog.GridPatients->model()->rowCount(), 2);
        clickInclude(dialog.GridPatients, u"A-2"_qs);
        EXPECT_TRUE(included(dialog.GridPatients, u"A-2"_qs));
        whenShown<TFrmQuickAddPatients>([](TFrmQuickAddPatients& form) {
            EXPECT_EQ(form.windowTitle(), u"Quick Add New Patients"_qs);
            form.EdAccountNumber->setText(u"N-7"_qs);
            form.EdAccountNumber->setModified(true);
            form.EdPatientName->setText(u"Nell New"_qs);
            form.EdPolicyNumber->setText(u"POL-7"_qs);
            form.EdTotalCharges->setText(u"1,250.50"_qs);
            form.BtnPost->click();
            form.accept();
        });
        dialog.BtnAdd->click();
        EXPECT_EQ(dialog.GridNewPatients->model()->rowCount(), 1);
        EXPECT_TRUE(included(dialog.GridNewPatients, u"N-7"_qs));
        dialog.accept();
    });
    window.BtnSelectPatients->click();
    EXPECT_EQ(window.LblPatientsSelected->text(), u"1 Existing Patients Selected, 1 New Patients"_qs);
    EXPECT_EQ(rows(u"Accounts"_qs, u"MISCBOOL=1"_qs), 1) << "the tick is posted at once";
    EXPECT_TRUE(window.BtnGenerate->isEnabled());

    QStringList previewed;
    whenShown<TFrmQckView>([&previewed](TFrmQckView& preview) {
        EXPECT_EQ(preview.windowTitle(), u"Preview Batch Letters"_qs);
        previewed << preview.LblName->text();
        preview.BtnNext->click();
        previewed << preview.LblName->text();
        EXPECT_TRUE(preview.EdLetter->toPlainText().contains(u"Bob Baker"_qs));
        preview.accept();
    });
    window.BtnGenerate->click();
    EXPECT_EQ(previewed, (QStringList{u"Nell New"_qs, u"Bob Baker"_qs}));
    EXPECT_TRUE(window.BtnPrint->isEnabled());
    EXPECT_TRUE(window.BtnFinalize->isEnabled());

    window.BtnPrint->click();
    EXPECT_TRUE(window.printed());
    QProcess pdf;
    pdf.start(u"pdftotext"_qs, {g_printTo, u"-"_qs});
    ASSERT_TRUE(pdf.waitForFinished(20000));
    const QString printedText = QString::fromUtf8(pdf.readAllStandardOutput());
    EXPECT_LT(printedText.indexOf(u"Nell New"_qs), printedText.indexOf(u"Bob Baker"_qs));
    EXPECT_GE(printedText.indexOf(u"Nell New"_qs), 0);

    ScriptedMessages messages;
    messages.expect(MsgKind::Information, u"Process complete."_qs);
    window.BtnFinalize->click();
    messages.verify();
    EXPECT_TRUE(window.finalised());
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(rows(u"Letters"_qs, u"DESC='Second look' AND LETTERNAME='Second-Level Appeal' AND ACTGRPORD=5"_qs), 2);
    EXPECT_EQ(rows(u"Accounts"_qs, u"ACTNUMBER='N-7' AND PATNAME='Nell New' AND POLICY1='POL-7' AND ACTGRPORD=5"_qs),
              1);
    EXPECT_EQ(rows(u"Accounts"_qs, u"MISCBOOL=1"_qs), 0);
    EXPECT_EQ(QDir(m_data.file(u"Temp"_qs)).entryList(QDir::Files), QStringList());
}

TEST_F(BatchLettersWindow, QuestionsBeforeAnUnprintedFinaliseAndAnUnfinalisedClose)
{
    TFrmBatchLetters::SelectLetter = [](QWidget*) {
        return std::optional<BatchLetterChoice>(
            BatchLetterChoice{u"d"_qs, false, u"Mine"_qs, u"{\\rtf1 To [~Patient Name~].\\par}"_qs, 1});
    };
    {
        // Ticks made and cancelled stay for the next batch.
        TFrmBatchLetters window(conn());
        window.BtnSelectLetter->click();
        whenShown<TFrmSelectPatients>([](TFrmSelectPatients& dialog) {
            clickInclude(dialog.GridPatients, u"A-1"_qs);
            dialog.reject();
        });
        window.BtnSelectPatients->click();
        EXPECT_EQ(window.LblPatientsSelected->text(), u"0 Existing Patients Selected, 0 New Patients"_qs);
        EXPECT_FALSE(window.BtnGenerate->isEnabled());
        window.reject();
    }
    TFrmBatchLetters window(conn());
    window.show();
    window.BtnSelectLetter->click();
    whenShown<TFrmSelectPatients>([](TFrmSelectPatients& dialog) {
        EXPECT_TRUE(included(dialog.GridPatients, u"A-1"_qs));
        // Another group becomes the batch's group.
        dialog.LupActGroup->setCurrentIndex(dialog.LupActGroup->findText(u"Refunds"_qs));
        EXPECT_EQ(dialog.GridPatients->model()->rowCount(), 1);
        clickInclude(dialog.GridPatients, u"R-1"_qs);
        dialog.accept();
    });
    window.BtnSelectPatients->click();
    EXPECT_EQ(window.batch().groupName(), u"Refunds"_qs);
    whenShown<TFrmQckView>([](TFrmQckView& preview) { preview.accept(); });
    window.BtnGenerate->click();
    ASSERT_TRUE(window.BtnFinalize->isEnabled());

    ScriptedMessages messages;
    const QString notFinalised =
        u"This batch has not been finalized.  Exiting without finalizing this batch will result in the selected "
        "patient's account not being updated.  Do you want to exit without finalizing this batch?"_qs;
    messages.expect(MsgKind::Confirmation, notFinalised, MsgAnswer::No);
    window.BtnCancel->click();
    EXPECT_TRUE(window.isVisible());
    messages.expect(MsgKind::Confirmation,
                    u"This batch of letters has not been printed.  If you finalize this batch without printing the "
                    "letters first, you will be unable to print them later.  Do you want to print these letters "
                    "first?"_qs,
                    MsgAnswer::No);
    messages.expect(MsgKind::Information, u"Process complete."_qs);
    window.BtnFinalize->click();
    messages.verify();
    EXPECT_EQ(rows(u"Letters"_qs, u"ACTGRPORD=6 AND ACTNUMBER='R-1'"_qs), 1);
    EXPECT_EQ(rows(u"Accounts"_qs, u"MISCBOOL=1 AND ACTGRPORD=6"_qs), 0);
    EXPECT_EQ(rows(u"Accounts"_qs, u"MISCBOOL=1 AND ACTGRPORD=5"_qs), 1) << "the other group's marks stay";
}

} // namespace
