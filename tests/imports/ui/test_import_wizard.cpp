// The Import Wizard over a fresh data folder: the pages each kind walks, the checks before
// an import, a real import with what it did shown on the finish page, the wizard's and the
// set's settings written afterwards, Cancel during an import keeping what was saved, and
// the set written back by Edit Configuration Set.
#include "imports/ui/config_set_editor.h"
#include "imports/ui/import_wizard.h"

#include "admin/session_user.h"
#include "core/process_state.h"
#include "core/settings/ini_file.h"
#include "core/storage/table_files.h"
#include "imports/field_vocabulary.h"
#include "imports/ui/remit835_preview_model.h"
#include "imports/x12_835_generator.h"
#include "support/data_folder.h"
#include "support/scripted_dialogs.h"
#include "support/scripted_messages.h"
#include "support/window_test_util.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace qvr;
using namespace qvr::test;

namespace {

// The shipped groups: 1 Working, 2 Resolved, 3 Sample.
struct WizardTest : ::testing::Test {
    TestDataFolder data;
    ScriptedMessages messages;
    QString setPath;

    void SetUp() override
    {
        ResetProcessState();
        SessionUser = TSessionUser();
        SessionUser.UserNo = QStringLiteral("001");
        CurrentGroupName = QStringLiteral("Working");
        setPath = data.file(QStringLiteral("ImportExport/Accounts.set"));
        ASSERT_TRUE(QDir().mkpath(data.file(QStringLiteral("ImportExport"))));
    }
    void TearDown() override { ResetProcessState(); }

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = data.file(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // A set of the given kind and fields that the wizard opens with, importing `file`.
    void useSet(int database, const QStringList& fields, const QString& file, int kind = 1)
    {
        ConfigSet set;
        set.Database = database;
        set.FieldDelimiter = QStringLiteral("Comma");
        set.HeaderRow = true;
        set.InputFile = file;
        set.GroupName = QStringLiteral("Sample");
        ASSERT_TRUE(SaveConfigSetSettings(setPath, set));
        QStringList entries;
        for (const QString& f : fields)
            entries << f + QStringLiteral(",0,0,");
        ASSERT_TRUE(SaveConfigSetFields(setPath, entries));
        IniFile state(data.file(QStringLiteral("ImportExport/QVRImport.CFG")));
        ASSERT_TRUE(state.writeString(QStringLiteral("Settings"), QStringLiteral("ConfigSet"), setPath));
        ASSERT_TRUE(state.writeInt(QStringLiteral("Settings"), QStringLiteral("ImportType"), kind));
    }
    QString page(const TFrmImport& w) const { return w.Notebook1->currentWidget()->objectName(); }
    // A generated remittance of `claims` claims with two service lines each, with the
    // claim statuses changed as given ("CLM2" -> "22"), that the wizard opens with.
    QString write835(const QString& name, qint64 claims = 3, const QHash<QByteArray, QByteArray>& statuses = {})
    {
        Remit835SampleShape shape;
        shape.claims = claims;
        shape.servicesPerClaim = 2;
        QByteArray bytes = Remit835Sample(shape);
        for (auto it = statuses.begin(); it != statuses.end(); ++it)
            bytes.replace("CLP*" + it.key() + "*1*", "CLP*" + it.key() + '*' + it.value() + '*');
        const QString path = writeFile(name, bytes);
        IniFile state(data.file(QStringLiteral("ImportExport/QVRImport.CFG")));
        EXPECT_TRUE(state.writeString(QStringLiteral("Settings"), QStringLiteral("835FileName"), path));
        EXPECT_TRUE(state.writeInt(QStringLiteral("Settings"), QStringLiteral("ImportType"), 3));
        return path;
    }
    // Next from the first page to the 835 preview.
    void walkToPreview(TFrmImport& w)
    {
        w.rdImport835Trans->setChecked(true);
        while (w.step() < 4)
            w.BtnNext->click();
        w.BtnNext->click();
    }
    QStringList previewRow(const TFrmImport& w, int row) const
    {
        QStringList cells;
        const QAbstractItemModel* m = w.Grid835List->model();
        cells << (m->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStringLiteral("[x]")
                                                                                   : QStringLiteral("[ ]"));
        for (int c = 1; c < m->columnCount(); ++c)
            cells << m->index(row, c).data().toString();
        return cells;
    }
    // Next up to the finish page of a text import.
    void walkToFinish(TFrmImport& w)
    {
        while (w.step() < 6)
            w.BtnNext->click();
        ASSERT_EQ(w.BtnNext->text(), QStringLiteral("&Finish"));
    }
    qint64 accounts(const QString& where = QStringLiteral("1"))
    {
        return sqlValue(data.file(QStringLiteral("Accounts.ADT")),
                        QStringLiteral("SELECT COUNT(*) FROM Accounts WHERE ") + where)
            .toLongLong();
    }
};

TEST_F(WizardTest, EachKindWalksItsPages)
{
    const struct {
        QRadioButton* TFrmImport::*kind;
        QStringList forward; // pages from the first, Next by Next
        QStringList back;    // from the finish page, Back by Back
    } kinds[] = {
        {&TFrmImport::rdImportASCII,
         {"Step1", "Select", "Step2", "Step3", "Step6"},
         {"Step3", "Step2", "Select", "Step1"}},
        {&TFrmImport::rdImportMedisoft,
         {"Step1", "Select", "Step2", "Step3", "Step6"},
         {"Step3", "Step2", "Select", "Step1"}},
        {&TFrmImport::rdImport835Trans,
         {"Step1", "Step2", "Step3", "Step5", "Step6"},
         {"Step5", "Step3", "Step2", "Step1"}},
    };
    write835(QStringLiteral("walk.835"));
    for (const auto& k : kinds) {
        TFrmImport w(data.connection());
        w.show();
        (w.*k.kind)->setChecked(true);
        const QString kind = (w.*k.kind)->objectName();
        QStringList forward{page(w)};
        EXPECT_FALSE(w.BtnBack->isEnabled()) << kind.toStdString();
        while (w.step() < 6) {
            EXPECT_EQ(w.BtnNext->text(), QStringLiteral("&Next  >"));
            w.BtnNext->click();
            forward << page(w);
        }
        EXPECT_EQ(forward, k.forward) << kind.toStdString();
        EXPECT_EQ(w.BtnNext->text(), QStringLiteral("&Finish"));
        EXPECT_TRUE(w.BtnNext->isEnabled()) << kind.toStdString();
        QStringList back;
        while (w.step() > 1) {
            w.BtnBack->click();
            back << page(w);
            EXPECT_EQ(w.BtnNext->text(), QStringLiteral("&Next  >"));
        }
        EXPECT_EQ(back, k.back) << kind.toStdString();
        EXPECT_FALSE(w.BtnBack->isEnabled());
    }
}

TEST_F(WizardTest, KindPagesShowTheirOwnControls)
{
    useSet(0, {QStringLiteral("Account Number")}, data.file(QStringLiteral("in.txt")));
    IniFile state(data.file(QStringLiteral("ImportExport/QVRImport.CFG")));
    ASSERT_TRUE(state.writeString(QStringLiteral("Settings"), QStringLiteral("MedisoftFolder"), data.path()));
    ASSERT_TRUE(state.writeInt(QStringLiteral("Settings"), QStringLiteral("LastClaimNumber"), 812));
    ASSERT_TRUE(state.writeString(QStringLiteral("Settings"), QStringLiteral("835FileName"), QStringLiteral("/r.835")));
    TFrmImport w(data.connection());
    w.show();
    EXPECT_TRUE(w.rdImportASCII->isChecked());
    EXPECT_EQ(w.targetGroupName(), QStringLiteral("Sample")) << "the set's group";
    EXPECT_EQ(w.ConfigSet->text(), setPath);
    EXPECT_EQ(w.EdStartClaimNumber->text(), QStringLiteral("812"));
    const struct {
        QRadioButton* TFrmImport::*kind;
        bool setBox, claimBox, overwrite;
        QString file, caption;
    } kinds[] = {
        {&TFrmImport::rdImportASCII, true, false, true, data.file(QStringLiteral("in.txt")),
         QStringLiteral("File to import:")},
        {&TFrmImport::rdImportMedisoft, false, true, false, data.path(), QStringLiteral("Medisoft Data Location:")},
        {&TFrmImport::rdImport835Trans, false, false, false, QStringLiteral("/r.835"),
         QStringLiteral("File to import:")},
    };
    for (const auto& k : kinds) {
        while (w.step() > 1)
            w.BtnBack->click();
        (w.*k.kind)->setChecked(true);
        const std::string kind = (w.*k.kind)->objectName().toStdString();
        w.BtnNext->click();
        EXPECT_EQ(w.ConfigSet->isVisible(), k.setBox) << kind;
        EXPECT_EQ(w.EdStartClaimNumber->isVisible(), k.claimBox) << kind;
        while (w.step() < 3)
            w.BtnNext->click();
        EXPECT_EQ(w.GroupOverwrite->isVisible(), k.overwrite) << kind;
        w.BtnNext->click();
        EXPECT_EQ(w.ImportFile->text(), k.file) << kind;
        EXPECT_EQ(w.GroupBox1->title(), k.caption) << kind;
    }
}

TEST_F(WizardTest, FinishChecksTheFileAndTheAccountNumberField)
{
    const QString file = writeFile(QStringLiteral("in.txt"), "h\nA1,Smith\n");
    const struct {
        int database;
        QStringList fields;
        QString file;
        QString warning;
    } cases[] = {
        {0,
         {QStringLiteral("Account Number")},
         QStringLiteral("  "),
         QStringLiteral("Invalid Import File.  Please select the name of the file to import.")},
        {0,
         {QStringLiteral("Patient Name")},
         file,
         QStringLiteral("The field called, Account Number, is required on each record being imported.")},
        {1,
         {QStringLiteral("Note Detail")},
         file,
         QStringLiteral("The field called, Patient Account Number, is required on each record being imported.")},
    };
    for (const auto& c : cases) {
        useSet(c.database, c.fields, c.file);
        TFrmImport w(data.connection());
        w.show();
        walkToFinish(w);
        messages.expect(MsgKind::Warning, c.warning);
        w.BtnNext->click();
        messages.verify();
        EXPECT_EQ(w.step(), 6);
        EXPECT_TRUE(w.BtnNext->isEnabled()) << "still on the finish page, ready for another try";
        EXPECT_FALSE(w.imported());
    }
    EXPECT_EQ(accounts(QStringLiteral("ACTNUMBER = 'A1'")), 0);

    // A file that cannot be read: nothing to show, the wizard closes after the warning.
    useSet(0, {QStringLiteral("Account Number")}, data.file(QStringLiteral("missing.txt")));
    TFrmImport w(data.connection());
    w.show();
    walkToFinish(w);
    messages.expect(MsgKind::Warning, QStringLiteral("Unable to open import file."));
    w.BtnNext->click();
    messages.verify();
    EXPECT_FALSE(w.isVisible());
}

TEST_F(WizardTest, FinishImportsAndShowsWhatWasLeftOut)
{
    const QString file =
        writeFile(QStringLiteral("accounts.txt"), "Acct,Name,Charges\nA1,Smith,10\n,Nobody,5\nA2,Jones,x\n");
    useSet(0, {QStringLiteral("Account Number"), QStringLiteral("Patient Name"), QStringLiteral("Total Charges")},
           data.file(QStringLiteral("old.txt")));
    ScriptedDialogs dialogs;
    TFrmImport w(data.connection());
    w.show();
    while (w.step() < 4)
        w.BtnNext->click();
    dialogs.expect(ScriptedDialogs::OpenFile, QStringLiteral("Select File to import"), file);
    w.BtnBrowse->click();
    w.BtnNext->click();
    w.BtnNext->click();

    // The set named the Sample group (3); the template's own accounts are not counted.
    EXPECT_EQ(accounts(QStringLiteral("ACTGRPORD = 3 AND ACTNUMBER IN ('A1', 'A2')")), 2);
    EXPECT_EQ(accounts(QStringLiteral("PATNAME IN ('Smith', 'Nobody', 'Jones')")), 2);
    EXPECT_EQ(sqlValue(data.file(QStringLiteral("Accounts.ADT")),
                       QStringLiteral("SELECT PATNAME FROM Accounts WHERE ACTNUMBER = 'A1'"))
                  .toString(),
              QStringLiteral("Smith"));
    EXPECT_EQ(w.LblFinish->text(), QStringLiteral("The import process is complete."));
    const QString shown = w.MemoResult->toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("2 accounts added."))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("1 line gives no account number and was not imported.")))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("could not be read in Total Charges"))) << shown.toStdString();
    EXPECT_EQ(w.BtnCancel->text(), QStringLiteral("&Close"));
    EXPECT_FALSE(w.BtnNext->isEnabled());
    EXPECT_FALSE(w.BtnBack->isEnabled());
    EXPECT_FALSE(w.ProgressBar1->isVisible());

    // The wizard's choices and the set's settings are written after the import.
    const ImportWizardState state = LoadImportWizardState(data.connection());
    EXPECT_EQ(state.ImportType, int(ImportWizardState::TextFile));
    EXPECT_EQ(state.ConfigSet, setPath);
    const ConfigSet set = LoadConfigSet(setPath);
    EXPECT_EQ(set.InputFile, file);
    EXPECT_EQ(set.GroupName, QStringLiteral("Sample"));
    EXPECT_EQ(set.Fields.size(), 3);
}

TEST_F(WizardTest, CancelDuringAnImportKeepsWhatWasSaved)
{
    constexpr int kLines = 20000;
    QByteArray lines = "Acct\n";
    for (int i = 1; i <= kLines; ++i)
        lines += "N" + QByteArray::number(i) + "\n";
    useSet(0, {QStringLiteral("Account Number")}, writeFile(QStringLiteral("many.txt"), lines));
    TFrmImport w(data.connection());
    w.show();
    walkToFinish(w);
    // The import lets events through at its first line and then every few dozen
    // milliseconds: Cancel is clicked the second time, with lines saved by then.
    int turns = 0;
    QTimer clicker;
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        if (++turns == 2)
            w.BtnCancel->click();
    });
    clicker.start(0);
    w.BtnNext->click();
    clicker.stop();

    EXPECT_TRUE(w.result().cancelled);
    EXPECT_FALSE(w.isVisible()) << "Cancel closes the wizard once the import has stopped";
    const qint64 kept = accounts(QStringLiteral("ACTNUMBER LIKE 'N%'"));
    EXPECT_EQ(kept, w.result().added);
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, kLines);
}

TEST_F(WizardTest, ANewSetIsMadeWhereItIsNamed)
{
    ScriptedDialogs dialogs;
    TFrmImport w(data.connection());
    w.show();
    // A name without an extension, in a folder that is not there yet.
    const QString named = data.file(QStringLiteral("Sets/Mine"));
    dialogs.expect(ScriptedDialogs::SaveFile, QStringLiteral("Select Configuration Set"), named);
    w.BtnSelectSet->click();
    dialogs.verify();
    EXPECT_EQ(w.ConfigSet->text(), named + QStringLiteral(".SET"));
    EXPECT_TRUE(w.BtnEditSet->isEnabled());

    QString separator;
    onModal(QStringLiteral("FrmConfigSet"), [&](QWidget* dialog) {
        auto* shown = static_cast<TFrmConfigSet*>(dialog);
        separator = shown->CmBxDelimiter->currentText();
        shown->LBAvailable->findItems(QStringLiteral("Account Number"), Qt::MatchExactly).front()->setSelected(true);
        shown->BtnRight->click();
        shown->findChild<QPushButton*>(QStringLiteral("BtnOK"))->click();
    });
    w.BtnEditSet->click();
    EXPECT_EQ(separator, QStringLiteral("Comma")) << "a new set reads commas, and says so";
    const ConfigSet set = LoadConfigSet(named + QStringLiteral(".SET"));
    EXPECT_EQ(set.Fields, QStringList{QStringLiteral("Account Number,0,0")});
    EXPECT_EQ(set.FieldDelimiter, QStringLiteral("Comma"));
}

TEST_F(WizardTest, NinetyFiveFieldsSurviveAnEditOfTheSet)
{
    // Every account field, in reverse order, with positions and samples that hold commas.
    QStringList entries;
    const QStringList all = ImportFieldNames(false);
    ASSERT_EQ(all.size(), ConfigSet::kMaxFields);
    for (qsizetype i = all.size() - 1; i >= 0; --i)
        entries << MakeFieldEntry(all[i], int(i) + 1, int(i) + 3, QStringLiteral("v%1, x").arg(i));
    useSet(0, {}, QString());
    ASSERT_TRUE(SaveConfigSetFields(setPath, entries));
    const QString path = setPath;

    TFrmImport wizard(data.connection());
    wizard.show();
    onModal(QStringLiteral("FrmConfigSet"),
            [](QWidget* dialog) { dialog->findChild<QPushButton*>(QStringLiteral("BtnOK"))->click(); });
    EXPECT_TRUE(wizard.EditSet());
    EXPECT_EQ(LoadConfigSet(path).Fields, entries);

    // A shorter list over it: the keys after it are present and empty.
    onModal(QStringLiteral("FrmConfigSet"), [](QWidget* dialog) {
        auto* shown = static_cast<TFrmConfigSet*>(dialog);
        while (shown->LBSelected->count() > 3) {
            shown->LBSelected->setCurrentRow(0);
            shown->BtnLeft->click();
        }
        shown->findChild<QPushButton*>(QStringLiteral("BtnOK"))->click();
    });
    EXPECT_TRUE(wizard.EditSet());
    EXPECT_EQ(LoadConfigSet(path).Fields, entries.mid(92));
    const IniFile ini(path);
    EXPECT_TRUE(ini.valueExists(QStringLiteral("Fields"), QStringLiteral("Field95")));
    EXPECT_EQ(ini.readString(QStringLiteral("Fields"), QStringLiteral("Field4"), QStringLiteral("-")), QString());
}

} // namespace

TEST_F(WizardTest, Remit835PreviewShowsEveryClaimWithItsTick)
{
    // CLM2 a reversal, CLM3 priced only (never ticked), CLM4 paid in full, CLM5 with an SSN.
    write835(QStringLiteral("preview.835"), 5, {{"CLM2", "22"}, {"CLM3", "25"}});
    TFrmImport w(data.connection());
    w.show();
    walkToPreview(w);
    ASSERT_EQ(page(w), QStringLiteral("Step5"));
    EXPECT_EQ(w.LblDate->text(), QStringLiteral("3/10/2026"));
    EXPECT_EQ(w.LblPayer->text(), QStringLiteral("MERIDALE HEALTH PLAN 2"));
    const QAbstractItemModel* m = w.Grid835List->model();
    QStringList headers;
    for (int c = 0; c < m->columnCount(); ++c)
        headers << m->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{"Import", "Claim Number", "Total Charged", "Total Paid", "Claim Status",
                                    "Patient Name", "Patient No."}));
    ASSERT_EQ(m->rowCount(), 5);
    const QStringList rows[] = {
        {"[x]", "CLM1", "82.50", "40.50", "Processed as Primary", "BELLWEN, CASSIA", "M1"},
        {"[x]", "CLM2", "85", "42", "Reversal of Previous Payment", "BELLWEN, BRYN", "M2"},
        {"[ ]", "CLM3", "87.50", "43.50", "Predetermination Pricing Only - No Payment", "BELLWEN, ARLO", "M3"},
        {"[ ]", "CLM4", "90", "90", "Processed as Primary", "BELLWEN, HOLLIS", "M4"},
        {"[x]", "CLM5", "92.50", "46.50", "Processed as Primary", "BELLWEN, GARRET Q", ""},
    };
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(previewRow(w, r).join(u'|'), rows[r].join(u'|'));
    // The reversal comes without its correction: the user is told, under the grid and on the row.
    const QString reversal = QStringLiteral("Reversal of an earlier payment, without a correction in this file.");
    EXPECT_TRUE(w.LblWarnings->isVisible());
    EXPECT_EQ(w.LblWarnings->text(), QStringLiteral("Claim CLM2: ") + reversal);
    EXPECT_EQ(m->index(1, 1).data(Qt::ToolTipRole).toString(), reversal);
    EXPECT_FALSE(m->index(0, 1).data(Qt::ToolTipRole).isValid());

    // A click anywhere in the tick's cell turns it, and once only; other cells leave it.
    const auto click = [&](int row, int column) {
        const QModelIndex cell = m->index(row, column);
        w.Grid835List->scrollTo(cell);
        QTest::mouseClick(w.Grid835List->viewport(), Qt::LeftButton, {}, w.Grid835List->visualRect(cell).center());
    };
    click(0, 0);
    click(3, 0);
    click(4, 1);
    EXPECT_EQ(previewRow(w, 0)[0], QStringLiteral("[ ]"));
    EXPECT_EQ(previewRow(w, 3)[0], QStringLiteral("[x]"));
    EXPECT_EQ(previewRow(w, 4)[0], QStringLiteral("[x]"));

    // Back and forward again reads the file afresh, with its own ticks.
    w.BtnBack->click();
    w.BtnNext->click();
    EXPECT_EQ(previewRow(w, 0)[0], QStringLiteral("[x]"));
    EXPECT_EQ(previewRow(w, 3)[0], QStringLiteral("[ ]"));
}

TEST_F(WizardTest, Remit835ArrivalChecksTheFile)
{
    const QString good = write835(QStringLiteral("good.835"));
    const QString bad = writeFile(QStringLiteral("bad.835"), "HDR*not a remittance~\r\n");
    const QString missing = data.file(QStringLiteral("none.835"));
    const struct {
        QString file;
        QString warning;
    } cases[] = {
        {missing, QStringLiteral("Unable to locate the specified file(") + missing +
                      QStringLiteral(").  Please select a valid file to import.")},
        {bad, QStringLiteral("Invalid file type.  Please select another 835 Transaction file.")},
    };
    for (const auto& c : cases) {
        TFrmImport w(data.connection());
        w.show();
        w.rdImport835Trans->setChecked(true);
        while (w.step() < 4)
            w.BtnNext->click();
        w.ImportFile->setText(c.file);
        messages.expect(MsgKind::Warning, c.warning);
        w.BtnNext->click();
        messages.verify();
        EXPECT_EQ(page(w), QStringLiteral("Step3")) << c.file.toStdString();
        EXPECT_EQ(w.previewModel()->rowCount(), 0);
    }

    // A file of a name imported before (from any folder) asks first; No stays on the file page.
    {
        Table log(&data.connection());
        ASSERT_TRUE(OpenTransImport(log));
        ASSERT_TRUE(log.append());
        log["FILENAME"].setString(QStringLiteral("GOOD.835"));
        log["DATEIMPORTED"].setValue(QDate(2026, 2, 3));
        ASSERT_TRUE(log.post());
    }
    for (const MsgAnswer answer : {MsgAnswer::No, MsgAnswer::Yes}) {
        TFrmImport w(data.connection());
        w.show();
        messages.expect(MsgKind::Confirmation,
                        QStringLiteral("A file named good.835 was imported on 2/3/2026.  Are you sure you want to "
                                       "continue?"),
                        answer);
        walkToPreview(w);
        messages.verify();
        EXPECT_EQ(page(w), answer == MsgAnswer::No ? QStringLiteral("Step3") : QStringLiteral("Step5"));
        EXPECT_EQ(w.previewModel()->rowCount(), answer == MsgAnswer::No ? 0 : 3);
        EXPECT_EQ(w.ImportFile->text(), good);
    }
}

TEST_F(WizardTest, Remit835FinishImportsTheTickedClaims)
{
    write835(QStringLiteral("remit.835"), 5);
    TFrmImport w(data.connection());
    w.show();
    walkToPreview(w);
    w.previewModel()->toggle(1); // CLM2 left out; CLM4 (paid in full) stays out
    w.BtnNext->click();
    ASSERT_EQ(w.BtnNext->text(), QStringLiteral("&Finish"));
    EXPECT_TRUE(w.BtnNext->isEnabled());
    w.BtnNext->click();

    const QString group = QString::number(w.targetGroupNo());
    EXPECT_EQ(sqlValue(data.file(QStringLiteral("Accounts.ADT")),
                       QStringLiteral("SELECT group_concat(CLAIMNUMBER, ' ') FROM (SELECT CLAIMNUMBER FROM Accounts "
                                      "WHERE CLAIMNUMBER LIKE 'CLM%' AND ACTGRPORD = ") +
                           group + QStringLiteral(" ORDER BY CLAIMNUMBER)"))
                  .toString(),
              QStringLiteral("CLM1 CLM3 CLM5"));
    EXPECT_EQ(sqlValue(data.file(QStringLiteral("Services.ADT")),
                       QStringLiteral("SELECT COUNT(*) FROM Services WHERE ACTGRPORD = ") + group)
                  .toInt(),
              6);
    EXPECT_EQ(w.LblFinish->text(),
              QStringLiteral("The import process is complete.  Details on the items imported can be viewed via the "
                             "[Import/Export|View Import Logs] File menu option."));
    EXPECT_EQ(w.MemoResult->toPlainText(), QStringLiteral("3 claims imported as new accounts.\n"
                                                          "0 claims updated accounts of earlier remittances.\n"
                                                          "2 claims not ticked and left out.\n"
                                                          "1 new payer added."));
    EXPECT_FALSE(w.BtnNext->isEnabled());
    EXPECT_FALSE(w.BtnBack->isEnabled());
    EXPECT_EQ(w.BtnCancel->text(), QStringLiteral("&Close"));
    EXPECT_TRUE(w.imported());
    // The file is remembered for the next time.
    EXPECT_EQ(LoadImportWizardState(data.connection()).FileName835, data.file(QStringLiteral("remit.835")));
}

TEST_F(WizardTest, Remit835CancelWhileReadingClosesTheWizard)
{
    // Large enough that the read lets events through before it ends.
    write835(QStringLiteral("large.835"), 40000);
    TFrmImport w(data.connection());
    w.show();
    w.rdImport835Trans->setChecked(true);
    while (w.step() < 4)
        w.BtnNext->click();
    bool busyWhenCancelled = false;
    QTimer::singleShot(0, &w, [&] {
        busyWhenCancelled = !w.BtnNext->isEnabled() && !w.BtnBack->isEnabled();
        w.BtnCancel->click();
    });
    w.BtnNext->click();
    EXPECT_TRUE(busyWhenCancelled) << "Back and Next wait while the file is read";
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.previewModel()->rowCount(), 0);
    EXPECT_FALSE(w.imported());
}

namespace {

TEST_F(WizardTest, PracticeKindImportsTheFolderAndRemembersTheLastClaim)
{
    const QString folder = data.file(QStringLiteral("pm"));
    ASSERT_TRUE(QDir().mkpath(folder));
    writeFile(QStringLiteral("pm/MWPAT.csv"), "Chart Number,Last Name,First Name,Middle Initial,Street 1,Street 2,"
                                              "City,State,Zip Code,Phone 1,Social Security Number,Assigned Provider\n"
                                              "P1,Orland,Bea,,9 Pine Rd,,Dover,DE,19901,,,\n");
    writeFile(QStringLiteral("pm/MWPHY.csv"), "Code,Last Name,First Name,Middle Initial\n");
    writeFile(QStringLiteral("pm/MWINS.csv"), "Code,Name,Street 1,Street 2,City,State,Zip Code,Phone,Fax,Contact\n");
    writeFile(QStringLiteral("pm/MWCLA.csv"),
              "Claim Number,Chart Number,Case Number,Claim Status 1,Insurance Carrier 1,Insurance Carrier 2,"
              "Insurance Carrier 3,Diagnosis Code 1,Initial Billing Date 1,Initial Billing Date 2,"
              "Initial Billing Date 3\n"
              "7,P1,3,4,,,,,,,\n8,P1,3,1,,,,,,,\n");
    writeFile(QStringLiteral("pm/MWTRN.csv"), "Claim Number,Case Number,Chart Number,Amount,Procedure Code,Date From,"
                                              "Date To\n7,3,P1,40,99211,01/02/2026,01/02/2026\n");
    writeFile(QStringLiteral("pm/MWCAS.csv"),
              "Chart Number,Case Number,Insured #1,Policy Number #1,Policy Number #2,Policy Number #3\n");
    const auto walk = [&](TFrmImport& w, const QString& location) {
        w.rdImportMedisoft->setChecked(true);
        w.BtnNext->click();
        w.EdStartClaimNumber->setText(QStringLiteral("0"));
        while (w.step() < 4)
            w.BtnNext->click();
        w.ImportFile->setText(location);
        w.BtnNext->click();
        ASSERT_EQ(w.BtnNext->text(), QStringLiteral("&Finish"));
    };

    {
        TFrmImport w(data.connection());
        w.show();
        walk(w, folder + QStringLiteral("/nowhere"));
        messages.expect(MsgKind::Warning, QStringLiteral("Invalid folder - ") + folder + QStringLiteral("/nowhere"));
        w.BtnNext->click();
        messages.verify();
        EXPECT_FALSE(w.isVisible());
    }
    TFrmImport w(data.connection());
    w.show();
    walk(w, folder);
    const QString group = QString::number(w.targetGroupNo());
    w.BtnNext->click();
    EXPECT_EQ(w.practiceResult().imported, 1);
    EXPECT_EQ(accounts(QStringLiteral("ACTNUMBER = 'P1:7' AND ACTGRPORD = ") + group), 1);
    EXPECT_EQ(w.BtnCancel->text(), QStringLiteral("&Close"));
    EXPECT_TRUE(w.MemoResult->toPlainText().contains(QStringLiteral("1 claim imported as a new account.")));
    const ImportWizardState state = LoadImportWizardState(data.connection());
    EXPECT_EQ(state.LastClaimNumber, 8) << "claim 8 is not denied but was looked at";
    EXPECT_EQ(state.MedisoftFolder, folder);
    EXPECT_EQ(state.ImportType, ImportWizardState::Medisoft);
}

} // namespace
