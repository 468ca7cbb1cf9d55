// The letters pane of the Account Center with the letter editor installed: New Letter,
// opening, printing and deleting a letter, as a user would.
#include "accounts/accounts_test_util.h"

#include "support/scripted_messages.h"
#include "support/window_test_util.h"

#include "accounts/account_model.h"
#include "accounts/ui/account_center.h"
#include "accounts/ui/letter_commands.h"
#include "admin/menu_access.h"
#include "letters/account_letters.h"
#include "letters/letter_editing.h"
#include "letters/master_library.h"
#include "letters/merge_keywords.h"
#include "letters/ui/editor.h"
#include "letters/ui/select_letter.h"
#include "richtext/ui/page_view.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTreeWidget>

using namespace qvr;
using namespace qvr::test;

namespace {

QString g_printTo;
bool printToFile(QPrinter& printer, int, QWidget*)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(g_printTo);
    return true;
}

QString pdfText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

const QString kTemplate = QStringLiteral(
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Attn: Appeals Unit\\par [~Insurance Policy #1 Carrier~]\\par "
    "[~Insurance Policy #1 Address~]\\par\\par Policy [~Insurance Policy #1 Number~] of [~Patient Name~]\\par}");

struct LettersPane : AccountsFixture {
    QPointer<TFrmPatientCenter> window;
    QByteArray oldConfig;

    void SetUp() override
    {
        AccountsFixture::SetUp();
        Hipaa.AuditTrailOn = true;
        LetterPayer = 1;
        oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", data.file(QStringLiteral("config")).toUtf8());
        g_printTo = data.file(QStringLiteral("letter.pdf"));
        TFrmEditor::PrintDialog = printToFile;
        InstallLetterEditor();
        // The second payer has a two-line address.
        Table payers(&data.connection());
        payers.setIndexName(QStringLiteral("CARRIER"));
        ASSERT_TRUE(OpenCarriers(payers));
        ASSERT_TRUE(payers.findKey({QStringLiteral("OBR")}));
        ASSERT_TRUE(payers.edit());
        payers["ADDRESS"].setValue(QStringLiteral("PO Box 77\nDallas, TX 75201"));
        ASSERT_TRUE(payers.post());
        addAccounts({{{QStringLiteral("ACTNUMBER"), QStringLiteral("2001")},
                      {QStringLiteral("PATNAME"), QStringLiteral("DOE, JANE")},
                      {QStringLiteral("POLICY1"), QStringLiteral("P1-111")},
                      {QStringLiteral("POLICY1CAR"), QStringLiteral("ACME")},
                      {QStringLiteral("POLICY2"), QStringLiteral("P2-222")},
                      {QStringLiteral("POLICY2CAR"), QStringLiteral("OBR")}}});
        // An office letter of the library, filed under the first shipped subcategory.
        Table subs(&data.connection());
        ASSERT_TRUE(OpenSubCategories(subs));
        ASSERT_TRUE(subs.first());
        Table library(&data.connection());
        library.setIndexName(QStringLiteral("LETTERNAME"));
        ASSERT_TRUE(OpenMasterLetters(library));
        QString message;
        ASSERT_TRUE(AddOfficeLetter(library, subs["CATIDENT"].asString(), subs["SUBIDENT"].asString(),
                                    QStringLiteral("Pane Letter"), QString(), &message));
        ASSERT_TRUE(library.edit());
        library["LETTER"].setValue(kTemplate);
        ASSERT_TRUE(library.post());
    }
    void TearDown() override
    {
        delete window;
        setAccountLetterCommands({});
        if (oldConfig.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldConfig);
        AccountsFixture::TearDown();
    }

    void open()
    {
        window = new TFrmPatientCenter(data.connection(), QStringLiteral("Working"), kGroup);
        window->resize(1000, 700);
        window->show();
        waitFor([this] { return window->accountModel()->isCountComplete(); });
    }
    QPushButton* button(const char* name) { return window->findChild<QPushButton*>(QString::fromLatin1(name)); }
    QTableView* letterGrid() { return window->findChild<QTableView*>(QStringLiteral("GridLetters")); }
    QVariant letterValue(const QString& column)
    {
        return sqlValue(data.file(QStringLiteral("Letters.ADT")),
                        QStringLiteral("SELECT %1 FROM Letters ORDER BY rowid DESC LIMIT 1").arg(column));
    }
    QString auditRows()
    {
        return sqlValue(data.file(QStringLiteral("PatientTracking.adt")),
                        QStringLiteral("SELECT group_concat(TRDESC || '/' || TRDESCL || '/' || TRACCOUNT, '|') FROM "
                                       "(SELECT * FROM PatientTracking ORDER BY rowid)"))
            .toString();
    }
    qint64 labelRows()
    {
        return sqlValue(data.file(QStringLiteral("labels.adt")), QStringLiteral("SELECT COUNT(*) FROM labels"))
            .toLongLong();
    }
    // Answers New Letter with the office letter; `editor` acts on the editor then opened.
    void newLetter(const QString& description, bool blank, bool secondary, std::function<void(TFrmEditor&)> editor)
    {
        onModal(QStringLiteral("FrmSelectLetter"), [=](QWidget* w) {
            auto& dialog = *static_cast<TFrmSelectLetter*>(w);
            dialog.EdLetterDesc->setText(description);
            dialog.CkBxBlank->setChecked(blank);
            (secondary ? dialog.RdSecondary : dialog.RdPrimary)->setChecked(true);
            const auto found = dialog.TreeViewType->findItems(QStringLiteral("Pane Letter (ID:"),
                                                              Qt::MatchStartsWith | Qt::MatchRecursive);
            ASSERT_EQ(found.size(), 1);
            dialog.TreeViewType->setCurrentItem(found.front());
            onModal(QStringLiteral("FrmEditor"), [editor](QWidget* e) { editor(*static_cast<TFrmEditor*>(e)); });
            dialog.BtnOKClick();
        });
        button("BtnNewLetter")->click();
    }
};

TEST_F(LettersPane, NewLetterMergesTheChosenPolicyAndKeepsItsMarkersWhenCancelled)
{
    open();
    EXPECT_TRUE(button("BtnNewLetter")->isEnabled());
    for (const char* name : {"BtnEditLetter", "BtnPrintLetter", "BtnDeleteLetter"})
        EXPECT_FALSE(button(name)->isEnabled()) << name;
    QString shown;
    QString status;
    int mode = -1;
    newLetter(QStringLiteral("First appeal"), false, true, [&](TFrmEditor& editor) {
        shown = editor.textArea()->document()->toPlainText();
        status = editor.findChild<QLabel*>(QStringLiteral("StatusText"))->text();
        mode = EditorMode;
        editor.Cancel();
    });
    EXPECT_EQ(mode, int(kNewAccountLetter));
    EXPECT_EQ(status, QStringLiteral("Letter: Pane Letter"));
    // The secondary policy fills the policy #1 keywords.
    EXPECT_TRUE(shown.contains(QStringLiteral("O'Brien Care"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Policy P2-222 of DOE, JANE"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("[~"))) << shown.toStdString();

    EXPECT_EQ(letterValue(QStringLiteral("DESC || '|' || LETTERNAME || '|' || ACTNUMBER || '|' || ACTGRPORD")),
              QStringLiteral("First appeal|Pane Letter|2001|7.0"));
    EXPECT_TRUE(letterValue(QStringLiteral("LETTER")).toString().contains(QStringLiteral("[~Patient Name~]")));
    EXPECT_EQ(auditRows(), QStringLiteral("New Letter Added/New Letter Added: Pane Letter/2001"));
    EXPECT_EQ(letterGrid()->model()->rowCount(), 1);
    EXPECT_EQ(letterGrid()->currentIndex().row(), 0);
    for (const char* name : {"BtnEditLetter", "BtnPrintLetter", "BtnDeleteLetter"})
        EXPECT_TRUE(button(name)->isEnabled()) << name;

    // Opened again it is merged with today's values; leaving it unchanged is a view.
    LetterPayer = 1;
    onModal(QStringLiteral("FrmEditor"), [&](QWidget* e) {
        auto& editor = *static_cast<TFrmEditor*>(e);
        shown = editor.textArea()->document()->toPlainText();
        mode = EditorMode;
        editor.Cancel();
    });
    window->GridLettersDblClick();
    EXPECT_EQ(mode, int(kEditAccountLetter));
    EXPECT_TRUE(shown.contains(QStringLiteral("Policy P1-111 of DOE, JANE"))) << shown.toStdString();
    // Saved, it keeps the merged values.
    onModal(QStringLiteral("FrmEditor"), [](QWidget* e) { static_cast<TFrmEditor*>(e)->Save(); });
    button("BtnEditLetter")->click();
    EXPECT_FALSE(letterValue(QStringLiteral("LETTER")).toString().contains(QStringLiteral("[~")));
    EXPECT_EQ(auditRows(), QStringLiteral("New Letter Added/New Letter Added: Pane Letter/2001|"
                                          "Letter Viewed/Letter Viewed: Pane Letter/2001|"
                                          "Letter Changed/Letter Changed: Pane Letter/2001"));
    EXPECT_EQ(labelRows(), 0);
}

TEST_F(LettersPane, ABlankLetterKeepsTheChosenNameAndStartsEmpty)
{
    open();
    QString shown = QStringLiteral("not opened");
    newLetter(QStringLiteral("Blank one"), true, false, [&](TFrmEditor& editor) {
        shown = editor.textArea()->document()->toPlainText();
        editor.Cancel();
    });
    EXPECT_TRUE(shown.trimmed().isEmpty()) << shown.toStdString();
    EXPECT_EQ(letterValue(QStringLiteral("LETTERNAME")), QStringLiteral("Pane Letter"));
    EXPECT_EQ(letterValue(QStringLiteral("LETTER")), QString());
}

TEST_F(LettersPane, PrintingFromTheListRecordsItsDatesAndQueuesTheLabel)
{
    {
        Table letters(&data.connection());
        letters.setIndexName(QStringLiteral("ORDACTNUMBER"));
        ASSERT_TRUE(OpenGroupTable(letters, GroupTable::Letters, kGroup));
        QString failure;
        ASSERT_TRUE(AddAccountLetter(letters,
                                     {kGroup,
                                      QStringLiteral("2001"),
                                      QStringLiteral("To print"),
                                      {},
                                      {},
                                      QStringLiteral("Pane Letter"),
                                      kTemplate.toLatin1()},
                                     &failure));
    }
    LetterPayer = 2;
    open();
    const QString stored = letterValue(QStringLiteral("LETTER")).toString();
    button("BtnPrintLetter")->click();
    const QString printed = pdfText(g_printTo);
    EXPECT_TRUE(printed.contains(QStringLiteral("O'Brien Care"))) << printed.toStdString();
    EXPECT_EQ(letterValue(QStringLiteral("LETTER")).toString(), stored);
    EXPECT_EQ(letterValue(QStringLiteral("DATEFPRINT || '|' || DATELPRINT")), QStringLiteral("2026-03-09|2026-03-09"));
    EXPECT_EQ(sqlValue(data.file(QStringLiteral("labels.adt")),
                       QStringLiteral("SELECT CONTACT || '|' || NAME || '|' || ADDRESS || '|' || INCLUDE FROM labels")),
              QStringLiteral("Appeals Unit|O'Brien Care|PO Box 77\nDallas, TX 75201|1"));

    clock.setNow(QDateTime(QDate(2026, 3, 12), QTime(8, 0)));
    window->findChild<QAction*>(QStringLiteral("MnuPrintLetter"))->trigger();
    EXPECT_EQ(letterValue(QStringLiteral("DATEFPRINT || '|' || DATELPRINT")), QStringLiteral("2026-03-09|2026-03-12"));
    EXPECT_EQ(labelRows(), 2);
    EXPECT_EQ(auditRows(), QStringLiteral("Letter Reprinted/Letter Reprinted: Pane Letter/2001|"
                                          "Letter Reprinted/Letter Reprinted: Pane Letter/2001"));
    EXPECT_EQ(letterGrid()->model()->data(letterGrid()->model()->index(0, 4)).toString(),
              DisplayDate(QDate(2026, 3, 12)));
}

TEST_F(LettersPane, DeleteAsksAfterTheMenuSecurityCheck)
{
    {
        Table letters(&data.connection());
        letters.setIndexName(QStringLiteral("ORDACTNUMBER"));
        ASSERT_TRUE(OpenGroupTable(letters, GroupTable::Letters, kGroup));
        QString failure;
        ASSERT_TRUE(AddAccountLetter(
            letters, {kGroup, QStringLiteral("2001"), QStringLiteral("Old one"), {}, {}, QStringLiteral("X"), {}},
            &failure));
    }
    open();
    ScriptedMessages messages;
    SessionUser.UserLevel = 3;
    messages.expect(MsgKind::Information, QString::fromLatin1(kNoAccessMessage));
    button("BtnDeleteLetter")->click();
    messages.verify();
    SessionUser.UserLevel = 5;
    messages.expect(MsgKind::Confirmation, QStringLiteral("Delete Letter titled, Old one?"), MsgAnswer::Cancel);
    messages.expect(MsgKind::Confirmation, QStringLiteral("Delete Letter titled, Old one?"), MsgAnswer::Yes);
    button("BtnDeleteLetter")->click();
    EXPECT_EQ(letterGrid()->model()->rowCount(), 1);
    window->findChild<QAction*>(QStringLiteral("MnuDeleteLetter"))->trigger();
    messages.verify();
    EXPECT_EQ(letterGrid()->model()->rowCount(), 0);
    EXPECT_FALSE(button("BtnDeleteLetter")->isEnabled());
    EXPECT_EQ(auditRows(), QString());
}

} // namespace
