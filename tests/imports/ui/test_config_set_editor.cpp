// The configuration-set editor driven as a user would: which stored fields it keeps, the
// button states, the "Your Data" preview for delimited and fixed-width files, positions
// typed into Field Position, and the file viewer.
#include "imports/ui/config_set_editor.h"
#include "imports/ui/field_position.h"

#include "admin/session_user.h"
#include "core/process_state.h"
#include "core/settings/ini_file.h"
#include "imports/field_vocabulary.h"
#include "support/data_folder.h"
#include "support/scripted_dialogs.h"
#include "support/scripted_messages.h"
#include "support/window_test_util.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

using namespace qvr;
using namespace qvr::test;

namespace {

struct EditorTest : ::testing::Test {
    TestDataFolder data;
    std::unique_ptr<TFrmConfigSet> editor;

    void SetUp() override
    {
        ResetProcessState();
        SessionUser = TSessionUser();
        SessionUser.UserNo = QStringLiteral("001");
        editor = std::make_unique<TFrmConfigSet>(data.file(QStringLiteral("user.ini")));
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
    // A set file with these Settings and Fields lines.
    QString writeSet(const QByteArray& settings, const QStringList& fields)
    {
        QByteArray text = "[Settings]\n" + settings + "\n[Fields]\n";
        for (int i = 0; i < fields.size(); ++i) {
            if (!fields[i].isNull())
                text += QStringLiteral("Field%1=%2\n").arg(i + 1).arg(fields[i]).toUtf8();
        }
        return writeFile(QStringLiteral("test.set"), text);
    }
    void open(const QString& setPath)
    {
        editor->setSetPath(setPath);
        editor->loadSettings(LoadConfigSet(setPath));
        editor->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
    }
    QStringList available() const
    {
        QStringList out;
        for (int i = 0; i < editor->LBAvailable->count(); ++i)
            out << editor->LBAvailable->item(i)->text();
        return out;
    }
    QStringList names() const
    {
        QStringList out;
        for (const QString& e : editor->selectedEntries())
            out << FieldEntryName(e);
        return out;
    }
    QStringList samples() const
    {
        QStringList out;
        for (const QString& e : editor->selectedEntries())
            out << FieldEntrySample(e);
        return out;
    }
    void selectAvailable(const QStringList& which)
    {
        editor->LBAvailable->clearSelection();
        for (const QString& name : which)
            editor->LBAvailable->findItems(name, Qt::MatchExactly).front()->setSelected(true);
    }
};

TEST_F(EditorTest, KeepsOnlyFieldsOfTheRecordKindEachOnce)
{
    // A note field in an account set, a name twice, a gap in the keys.
    const QString set =
        writeSet("Database=0", {QStringLiteral("Account Number,1,8,A1"), QStringLiteral("Note Detail,0,0,x"),
                                QStringLiteral("Patient Name,9,30,Smith"), QString(),
                                QStringLiteral("Account Number,31,40,dup"), QStringLiteral("Total Paid,0,0,")});
    open(set);
    // Walking up from the last entry, the later "Account Number" keeps its place.
    EXPECT_EQ(editor->selectedEntries(),
              (QStringList{QStringLiteral("Patient Name,9,30,Smith"), QStringLiteral("Account Number,31,40,dup"),
                           QStringLiteral("Total Paid,0,0,")}));
    QStringList rest = ImportFieldNames(false);
    rest.removeAll(QStringLiteral("Patient Name"));
    rest.removeAll(QStringLiteral("Account Number"));
    rest.removeAll(QStringLiteral("Total Paid"));
    EXPECT_EQ(available(), rest);

    // Switching to notes rereads the set for that kind: only the note field stays.
    editor->CmBxDatabase->setCurrentIndex(1);
    EXPECT_EQ(names(), QStringList{QStringLiteral("Note Detail")});
    EXPECT_EQ(editor->LBAvailable->count(), int(ImportFieldNames(true).size()) - 1);
}

TEST_F(EditorTest, ButtonsFollowTheListsAndMovesKeepOrder)
{
    open(
        writeSet("Database=0\nImportType=0", {QStringLiteral("Account Number,0,0,"),
                                              QStringLiteral("Patient Name,0,0,"), QStringLiteral("Total Paid,0,0,")}));
    const auto states = [this] {
        QString s;
        for (QPushButton* b :
             {editor->BtnRight, editor->BtnLeft, editor->BtnDelete, editor->BtnUp, editor->BtnDown, editor->BtnEdit})
            s += b->isEnabled() ? u'1' : u'0';
        return s;
    };
    const struct {
        const char* what;
        std::function<void()> act;
        const char* states; // add, remove, delete, up, down, edit
        QStringList order;
    } steps[] = {
        {"nothing chosen", [] {}, "000000", {"Account Number", "Patient Name", "Total Paid"}},
        {"an available field chosen",
         [&] { selectAvailable({QStringLiteral("Patient City")}); },
         "100000",
         {"Account Number", "Patient Name", "Total Paid"}},
        {"first selected focused",
         [&] { editor->LBSelected->setCurrentRow(0); },
         "111010",
         {"Account Number", "Patient Name", "Total Paid"}},
        {"moved down", [&] { editor->BtnDown->click(); }, "111110", {"Patient Name", "Account Number", "Total Paid"}},
        {"moved down to the end",
         [&] { editor->BtnDown->click(); },
         "111100",
         {"Patient Name", "Total Paid", "Account Number"}},
        {"moved up", [&] { editor->BtnUp->click(); }, "111110", {"Patient Name", "Account Number", "Total Paid"}},
        {"fixed structure",
         [&] { editor->CmBxStructure->setCurrentIndex(1); },
         "111111",
         {"Patient Name", "Account Number", "Total Paid"}},
        {"two added, in list order",
         [&] {
             selectAvailable({QStringLiteral("Patient Zip"), QStringLiteral("Patient City")});
             editor->BtnRight->click();
         },
         "011101", // the last one added is focused
         {"Patient Name", "Account Number", "Total Paid", "Patient City", "Patient Zip"}},
        {"the focused one removed",
         [&] {
             editor->LBSelected->setCurrentRow(1);
             editor->BtnDelete->click();
         },
         "", // the focus moves on; checked below
         {"Patient Name", "Total Paid", "Patient City", "Patient Zip"}},
    };
    for (const auto& step : steps) {
        step.act();
        if (*step.states) {
            EXPECT_EQ(states(), QString::fromLatin1(step.states)) << step.what;
        }
        EXPECT_EQ(names(), step.order) << step.what;
    }
    // Added entries are the bare name with no positions; a removed one is back in its sorted place.
    EXPECT_EQ(editor->selectedEntries()[2], QStringLiteral("Patient City,0,0"));
    EXPECT_EQ(available(), [] {
        QStringList all = ImportFieldNames(false);
        for (const char* n : {"Patient Name", "Total Paid", "Patient City", "Patient Zip"})
            all.removeAll(QString::fromLatin1(n));
        return all;
    }());

    // Up with nothing focused (from the keyboard) focuses the first entry, which has nothing above it.
    editor->LBSelected->setCurrentRow(-1);
    EXPECT_FALSE(editor->BtnUp->isEnabled());
    editor->BtnUpClick();
    EXPECT_EQ(editor->LBSelected->currentRow(), 0);
    EXPECT_EQ(names().front(), QStringLiteral("Patient Name"));
}

TEST_F(EditorTest, YourDataComesFromTheSampleLine)
{
    ScriptedDialogs dialogs;
    ScriptedMessages messages;
    const QString sample = writeFile(QStringLiteral("sample.txt"), "Acct,Name,Amount\n\"A-1\",\"Smith, Jo\",42\n");
    open(writeSet("Database=0\nFieldDelimiter=Comma\nHeaderRow=1",
                  {QStringLiteral("Account Number,2,4,old1"), QStringLiteral("Patient Name,8,12,old2"),
                   QStringLiteral("Total Charges,0,0,old3"), QStringLiteral("Total Paid,0,0,old4")}));
    dialogs.expect(ScriptedDialogs::OpenFile, QStringLiteral("Select File to import"), sample);
    editor->BtnSelect->click();
    dialogs.verify();
    EXPECT_EQ(editor->ImportFileSet->text(), sample);

    const struct {
        const char* what;
        std::function<void()> act;
        QStringList samples;
    } cases[] = {
        // The line runs out of fields before the fourth entry: it keeps its old sample.
        {"delimited, header skipped", [] {}, {"A-1", "Smith, Jo", "42", "old4"}},
        {"no qualifier: quotes stay and the name splits",
         [&] { editor->CmBxQualifier->setCurrentIndex(2); },
         {"\"A-1\"", "\"Smith", " Jo\"", "42"}},
        {"header line read as data",
         [&] {
             editor->CmBxQualifier->setCurrentIndex(0);
             editor->CkBxHeader->setChecked(false);
         },
         {"Acct", "Name", "Amount", "42"}},
        {"fixed: columns Start to End",
         [&] {
             editor->CkBxHeader->setChecked(true);
             editor->CmBxStructure->setCurrentIndex(1);
         },
         {"A-1", "Smith", "", ""}},
    };
    for (const auto& c : cases) {
        c.act();
        EXPECT_EQ(samples(), c.samples) << c.what;
    }
    EXPECT_FALSE(editor->CmBxDelimiter->isEnabled()) << "no separator in a fixed-width file";
    EXPECT_EQ(TFrmConfigSet::columnTexts(editor->selectedEntries()[1], true),
              (QStringList{QStringLiteral("Patient Name"), QStringLiteral("8"), QStringLiteral("12"),
                           QStringLiteral("Smith")}));
    EXPECT_EQ(TFrmConfigSet::columnTexts(editor->selectedEntries()[1], false),
              (QStringList{QStringLiteral("Patient Name"), QStringLiteral("N/A"), QStringLiteral("N/A"),
                           QStringLiteral("Smith")}));
}

TEST_F(EditorTest, PositionsTypedIntoFieldPositionSliceTheSample)
{
    ScriptedDialogs dialogs;
    const QString sample = writeFile(QStringLiteral("fixed.txt"), "00042JONES     1250.00\n");
    open(writeSet("Database=0\nImportType=1",
                  {QStringLiteral("Account Number,0,0,"), QStringLiteral("Patient Last Name,0,0,")}));
    dialogs.expect(ScriptedDialogs::OpenFile, QStringLiteral("Select File to import"), sample);
    editor->BtnSelect->click();

    const struct {
        int row;
        const char* start;
        const char* end;
        const char* entry;
    } edits[] = {
        {0, "1", "5", "Account Number,1,5,00042"},
        {1, "6", "15", "Patient Last Name,6,15,JONES     "},
        {1, "x6", "", "Patient Last Name,0,0,"}, // not numbers: 0, and nothing to slice
    };
    for (const auto& e : edits) {
        editor->LBSelected->setCurrentRow(e.row);
        onModal(QStringLiteral("FrmFieldPosition"), [&](QWidget* dialog) {
            auto* position = static_cast<TFrmFieldPosition*>(dialog);
            EXPECT_EQ(position->LblField->text(), FieldEntryName(editor->selectedEntries()[e.row]));
            for (auto [box, text] : {std::pair{position->EdStart, e.start}, std::pair{position->EdEnd, e.end}}) {
                box->setFocus();
                box->selectAll();
                QTest::keyClick(box, Qt::Key_Delete);
                QTest::keyClicks(box, QString::fromLatin1(text));
            }
            QTest::keyClick(position->EdEnd, Qt::Key_Return);
        });
        const QPoint at = editor->LBSelected->visualItemRect(editor->LBSelected->item(e.row)).center();
        QTest::mousePress(editor->LBSelected->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(editor->LBSelected->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(editor->LBSelected->viewport(), Qt::LeftButton, {}, at);
        EXPECT_EQ(editor->selectedEntries()[e.row], QString::fromLatin1(e.entry));
    }
}

TEST_F(EditorTest, ViewShowsTheFileOrAsksForOne)
{
    ScriptedMessages messages;
    open(writeSet("Database=0", {}));
    for (const QString& path : {QString(), data.file(QStringLiteral("missing.txt"))}) {
        editor->ImportFileSet->setText(path);
        messages.expect(MsgKind::Warning, QStringLiteral("Please select an import file."));
        editor->BtnView->click();
        messages.verify();
    }
    // Windows-1252 bytes (not UTF-8) read as such; long lines are not wrapped.
    editor->ImportFileSet->setText(writeFile(QStringLiteral("view.txt"), "Jos\xe9,1\r\nA,2\r\n"));
    QString shown;
    bool wraps = true;
    QString caption;
    onModal(QStringLiteral("FrmRTFDetail"), [&](QWidget* viewer) {
        auto* text = viewer->findChild<QPlainTextEdit*>(QStringLiteral("wwDBRichEdit1"));
        shown = text->toPlainText();
        wraps = text->lineWrapMode() != QPlainTextEdit::NoWrap;
        caption = viewer->windowTitle();
        EXPECT_TRUE(text->isReadOnly());
        viewer->close();
    });
    editor->BtnView->click();
    EXPECT_EQ(shown, QStringLiteral("Jos\u00e9,1\nA,2\n"));
    EXPECT_FALSE(wraps);
    EXPECT_EQ(caption, QStringLiteral("Contents of File to Import"));
    EXPECT_FALSE(IniFile(data.file(QStringLiteral("user.ini")))
                     .readString(QStringLiteral("Screens"), QStringLiteral("RTFDetail"))
                     .isEmpty())
        << "the viewer keeps its place";
}

} // namespace
