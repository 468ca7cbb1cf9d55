#include "letters/ui/editor.h"

#include "accounts/ui/group_properties.h"
#include "admin/session_user.h"

#include "core/process_state.h"
#include "core/storage/table.h"
#include "core/storage/table_files.h"
#include "letters/letter_editing.h"
#include "letters/merge_keywords.h"
#include "letters/spell_checker.h"
#include "richtext/page_layout.h"
#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"
#include "richtext/ui/page_view.h"
#include "support/data_folder.h"
#include "support/qt_print.h"
#include "support/scripted_dialogs.h"
#include "support/scripted_messages.h"
#include "support/window_test_util.h"

#include <QDir>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

#include <gtest/gtest.h>

using namespace qvr;
using qvr::test::ScriptedDialogs;
using qvr::test::ScriptedMessages;

namespace {

QString pdfText(const QString& path, int page = 0)
{
    QProcess p;
    QStringList args;
    if (page > 0)
        args << u"-f"_qs << QString::number(page) << u"-l"_qs << QString::number(page);
    args << path << u"-"_qs;
    p.start(u"pdftotext"_qs, args);
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pdfPages(const QString& path)
{
    QProcess p;
    p.start(u"pdfinfo"_qs, {path});
    p.waitForFinished(20000);
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n'))
        if (line.startsWith(u"Pages:"))
            return line.mid(6).trimmed().toInt();
    return -1;
}

QByteArray rtfOf(const QString& text)
{
    return "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs22 " + text.toLatin1() + "\\par}";
}

// Where the print dialog of the test sends the pages; empty: the dialog is cancelled.
QString g_printTo;
int g_dialogs = 0;
bool printToFile(QPrinter& printer, int, QWidget*)
{
    ++g_dialogs;
    if (g_printTo.isEmpty())
        return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(g_printTo);
    return true;
}

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClosingDown = false;
        g_printTo.clear();
        g_dialogs = 0;
        TFrmEditor::PrintDialog = printToFile;
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_data.file(u"config"_qs).toUtf8());
        QDir().mkpath(m_data.file(u"Users"_qs));
        letters.setConnection(&m_data.connection());
        ASSERT_TRUE(OpenMasterLetters(letters));
        MergeValues.clear();
        LetterPayer = 1;
        MergeValues.set(3, u"Pat {\\b} Smith"_qs);
        MergeValues.set(1, u"A-100"_qs);
    }
    void TearDown() override
    {
        ClosingDown = false;
        if (m_oldConfig.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_oldConfig);
    }

    void addLetter(const QByteArray& rtf)
    {
        ASSERT_TRUE(letters.append());
        letters[u"LETTERNAME"].setValue(u"Test letter"_qs);
        letters[u"LETTER"].setValue(QString::fromLatin1(rtf));
        ASSERT_TRUE(letters.post()) << letters.lastError().toStdString();
    }

    QString storedText()
    {
        letters.refresh();
        QTextDocument doc;
        readRtf(letters[u"LETTER"].asString().toLatin1(), doc);
        return doc.toPlainText();
    }

    // Runs the editor in `mode` on the current letter; `act` works on it once it is shown.
    int run(int mode, std::function<void(TFrmEditor&)> act)
    {
        TFrmEditor editor;
        EditorMode = mode;
        editor.setDataSource(&letters);
        editor.setStatusText(u"Letter: Test letter"_qs);
        QTimer::singleShot(0, &editor, [&] {
            if (editor.isVisible())
                act(editor);
        });
        return editor.exec();
    }

    qvr::test::TestDataFolder m_data;
    Table letters;
    QByteArray m_oldConfig;
};

TEST_F(EditorTest, ModesMergeOrNotAndClosingUntouchedAsksNothing)
{
    struct Case {
        int mode;
        bool merged;
    };
    for (const Case c : {Case{kEditAccountLetter, true}, Case{kEditMasterLetter, false}, Case{kEditBatchLetter, false},
                         Case{kNewAccountLetter, true}, Case{kEditForm, false}, Case{kEditHeaderFooter, false}}) {
        SCOPED_TRACE(c.mode);
        addLetter(rtfOf(u"Dear [~Patient Name~], account [~Account Number~]."_qs));
        ScriptedMessages messages; // any question fails the test
        QString shown;
        const int result = run(c.mode, [&](TFrmEditor& e) {
            shown = e.textArea()->toPlainText();
            EXPECT_FALSE(EditorModified);
            e.findChild<QAction*>(u"MnuExit"_qs)->trigger();
        });
        EXPECT_EQ(result, QDialog::Rejected);
        EXPECT_EQ(shown, c.merged ? u"Dear Pat {\\b} Smith, account A-100."_qs
                                  : u"Dear [~Patient Name~], account [~Account Number~]."_qs);
        // Nothing is stored by opening, merged or not.
        EXPECT_EQ(storedText(), u"Dear [~Patient Name~], account [~Account Number~]."_qs);
        EXPECT_EQ(letters.state(), Table::State::Browse);
    }
}

TEST_F(EditorTest, NewAccountLetterTakesTheLetterMargins)
{
    addLetter("{\\rtf1\\ansi\\margl720\\margr720\\margt720\\margb720 Text\\par}");
    NewLetterMargins = {1.5, 0.5, 2.0, 0.75};
    PageSettings page;
    run(kNewAccountLetter, [&](TFrmEditor& e) {
        page = e.textArea()->pageSettings();
        e.Cancel();
    });
    EXPECT_EQ(page.marginLeft, 2160);
    EXPECT_EQ(page.marginRight, 720);
    EXPECT_EQ(page.marginTop, 2880);
    EXPECT_EQ(page.marginBottom, 1080);
    NewLetterMargins = {};
}

TEST_F(EditorTest, SaveStoresTheTypedTextAndStampsAMasterLetter)
{
    addLetter(rtfOf(u"Body"_qs));
    const int result = run(kEditMasterLetter, [&](TFrmEditor& e) {
        QTest::keyClicks(e.textArea(), u"Hello "_qs);
        EXPECT_TRUE(EditorModified);
        EXPECT_EQ(e.findChild<QAction*>(u"MnuSave"_qs)->shortcut(), QKeySequence(u"Ctrl+S"_qs));
        e.findChild<QAction*>(u"MnuSave"_qs)->trigger();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_FALSE(EditorModified);
    EXPECT_EQ(storedText(), u"Hello Body"_qs);
    EXPECT_EQ(letters[u"DATECHANGED"].asString(), QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
}

TEST_F(EditorTest, TheCloseQuestionByModeAndItsAnswers)
{
    struct Case {
        int mode;
        const char16_t* question;
        MsgAnswer answer;
        const char16_t* stored;
        int result;
    };
    const Case cases[] = {
        {kEditMasterLetter, u"Save changes to this letter?", MsgAnswer::Yes, u"xBody", QDialog::Accepted},
        {kEditForm, u"Save changes to this form?", MsgAnswer::No, u"Body", QDialog::Rejected},
        {kEditHeaderFooter, u"Save changes?", MsgAnswer::Yes, u"xBody", QDialog::Accepted},
        // Cancel keeps the window open with the edit; the test then leaves by Cancel.
        {kEditAccountLetter, u"Save changes to this letter?", MsgAnswer::Cancel, u"Body", QDialog::Rejected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        addLetter(rtfOf(u"Body"_qs));
        ScriptedMessages messages;
        messages.expect(MsgKind::Confirmation, QString::fromUtf16(c.question), c.answer);
        bool stillOpen = false;
        const int result = run(c.mode, [&](TFrmEditor& e) {
            QTest::keyClicks(e.textArea(), u"x"_qs);
            e.close();
            stillOpen = e.isVisible();
            if (stillOpen) {
                EXPECT_EQ(e.textArea()->toPlainText(), u"xBody"_qs);
                e.Cancel();
            }
        });
        messages.verify();
        EXPECT_EQ(stillOpen, c.answer == MsgAnswer::Cancel);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(storedText(), QString::fromUtf16(c.stored));
    }
}

TEST_F(EditorTest, ClosingDownDropsChangesWithoutAsking)
{
    addLetter(rtfOf(u"Body"_qs));
    ScriptedMessages messages;
    const int result = run(kEditMasterLetter, [&](TFrmEditor& e) {
        QTest::keyClicks(e.textArea(), u"typed"_qs);
        ClosingDown = true;
        e.close();
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(storedText(), u"Body"_qs);
}

TEST_F(EditorTest, PrintModesPrintTheMergedLetterOnceAndStoreNothing)
{
    QTemporaryDir out;
    struct Case {
        int mode;
        bool confirm;
        const char16_t* expected;
    };
    const Case cases[] = {
        {kPrintAccountLetter, true, u"Dear Pat {\\b} Smith"},
        {kPrintMasterLetter, true, u"Dear [~Patient Name~]"},
        {kPrintForm, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        addLetter(rtfOf(u"Dear [~Patient Name~]"_qs));
        const QString pdf = out.filePath(u"print%1.pdf"_qs.arg(c.mode));
        g_printTo = c.confirm ? pdf : QString();
        g_dialogs = 0;
        TFrmEditor editor;
        EditorMode = c.mode;
        editor.setDataSource(&letters);
        EXPECT_EQ(editor.exec(), QDialog::Rejected);
        EXPECT_EQ(g_dialogs, 1);
        EXPECT_EQ(EditorPrinted, c.confirm);
        EXPECT_EQ(QFile::exists(pdf), c.confirm);
        if (c.expected) {
            EXPECT_TRUE(pdfText(pdf).contains(QString::fromUtf16(c.expected))) << pdfText(pdf).toStdString();
        }
        EXPECT_EQ(storedText(), u"Dear [~Patient Name~]"_qs);
    }
}

TEST_F(EditorTest, AFailedPrintIsReportedAndKeepsTheLetterOpen)
{
    addLetter(rtfOf(u"Body"_qs));
    ScriptedMessages messages;
    messages.expectStartsWith(MsgKind::Error, u"The letter was not printed."_qs);
    g_printTo = u"/nonexistent-folder/x/letter.pdf"_qs;
    bool open = false;
    run(kEditMasterLetter, [&](TFrmEditor& e) {
        QTest::keyClicks(e.textArea(), u"x"_qs);
        EXPECT_FALSE(e.Print());
        open = e.isVisible();
        EXPECT_EQ(e.textArea()->toPlainText(), u"xBody"_qs);
        EXPECT_TRUE(EditorModified);
        e.Cancel();
    });
    messages.verify();
    EXPECT_TRUE(open);
    EXPECT_FALSE(EditorPrinted);
}

TEST_F(EditorTest, KeywordsStayMarkersInTemplatesAndMergeAtOnceInAccountLetters)
{
    for (const int mode : {kEditMasterLetter, kEditAccountLetter}) {
        SCOPED_TRACE(mode);
        // A marker typed later is merged only by the keyword's insertion.
        addLetter(rtfOf(u"Re: "_qs));
        QString shown;
        run(mode, [&](TFrmEditor& e) {
            e.textArea()->moveCursor(QTextCursor::End);
            e.textArea()->insertPlainText(u" and [~patient name~] "_qs);
            qvr::test::onModal(u"FrmAddKeyword"_qs, [](QWidget* dialog) {
                auto* list = dialog->findChild<QListWidget*>();
                const auto items = list->findItems(u"Patient Name"_qs, Qt::MatchExactly);
                ASSERT_FALSE(items.isEmpty());
                list->setCurrentItem(items.first());
                dialog->findChild<QPushButton*>(u"BtnOK"_qs)->click();
            });
            e.InsertKeyword();
            shown = e.textArea()->toPlainText();
            EXPECT_TRUE(EditorModified);
            e.Cancel();
        });
        EXPECT_EQ(shown, mode == kEditMasterLetter ? u"Re:  and [~patient name~] [~Patient Name~]"_qs
                                                   : u"Re:  and Pat {\\b} Smith Pat {\\b} Smith"_qs);
    }
}

TEST_F(EditorTest, HeaderAndFooterModeHasNoPageSetup)
{
    addLetter(rtfOf(u"Body"_qs));
    for (const int mode : {kEditHeaderFooter, kEditMasterLetter}) {
        bool fileShows = false;
        bool popupShows = false;
        run(mode, [&](TFrmEditor& e) {
            auto* file = e.findChild<QMenu*>(u"MnuFileMenu"_qs);
            Q_EMIT file->aboutToShow();
            fileShows = e.findChild<QAction*>(u"MnuPageSetup"_qs)->isVisible();
            QTimer::singleShot(50, [&] {
                popupShows = e.findChild<QAction*>(u"PupPageSettings"_qs)->isVisible();
                if (QWidget* popup = QApplication::activePopupWidget())
                    popup->close();
            });
            Q_EMIT e.textArea()->customContextMenuRequested(QPoint(5, 5));
            e.Cancel();
        });
        EXPECT_EQ(fileShows, mode != kEditHeaderFooter) << mode;
        EXPECT_EQ(popupShows, mode != kEditHeaderFooter) << mode;
    }
}

TEST_F(EditorTest, ExportWritesEachFormatAndReportsAFailedWrite)
{
    QTemporaryDir out;
    addLetter(rtfOf(u"Exported body"_qs));
    ScriptedDialogs dialogs;
    ScriptedMessages messages;
    const QStringList names = {u"a.rtf"_qs, u"b.pdf"_qs, u"c.html"_qs, u"d.txt"_qs, u"e"_qs};
    for (const QString& name : names)
        dialogs.expect(ScriptedDialogs::SaveFile, u"Export Letter to File"_qs, out.filePath(name));
    dialogs.expect(ScriptedDialogs::SaveFile, u"Export Letter to File"_qs, u"/nonexistent-folder/f.rtf"_qs);
    messages.expectStartsWith(MsgKind::Error, u"The letter could not be written to /nonexistent-folder/f.rtf"_qs);
    run(kEditMasterLetter, [&](TFrmEditor& e) {
        for (int i = 0; i <= names.size(); ++i)
            e.ExportLetter();
        EXPECT_TRUE(e.isVisible());
        e.Cancel();
    });
    messages.verify();
    QTextDocument rtf;
    QFile a(out.filePath(u"a.rtf"_qs));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    readRtf(a.readAll(), rtf);
    EXPECT_EQ(rtf.toPlainText(), u"Exported body"_qs);
    EXPECT_TRUE(pdfText(out.filePath(u"b.pdf"_qs)).contains(u"Exported body"_qs));
    QFile c(out.filePath(u"c.html"_qs));
    ASSERT_TRUE(c.open(QIODevice::ReadOnly));
    EXPECT_TRUE(c.readAll().contains("Exported body"));
    QFile d(out.filePath(u"d.txt"_qs));
    ASSERT_TRUE(d.open(QIODevice::ReadOnly));
    EXPECT_EQ(d.readAll(), "Exported body");
    // No extension: written as RTF.
    EXPECT_TRUE(QFile::exists(out.filePath(u"e.rtf"_qs)));
}

TEST_F(EditorTest, PrintedPagesBreakWhereTheScreenBreaks)
{
    // Long enough for two pages, with a page break of its own before a third.
    QString text;
    for (int i = 0; i < 70; ++i)
        text += u"Line %1 of a letter that wraps on the page as the paper allows. "_qs.arg(i);
    addLetter(rtfOf(text + u"\\par\\page Last page"_qs));
    QTemporaryDir out;
    g_printTo = out.filePath(u"pages.pdf"_qs);
    int screenPages = 0;
    QStringList screenLines;
    run(kEditMasterLetter, [&](TFrmEditor& e) {
        screenPages = e.textArea()->pageCount();
        // Lines of the screen layout of the first paragraph, at 100%, and then printed
        // from a zoomed view: the paper follows the 100% layout.
        const QTextBlock block = e.textArea()->document()->begin();
        for (int i = 0; i < block.layout()->lineCount(); ++i) {
            const QTextLine line = block.layout()->lineAt(i);
            screenLines << block.text().mid(line.textStart(), line.textLength()).trimmed();
        }
        e.SetZoom(150);
        EXPECT_TRUE(e.Print());
        e.Cancel();
    });
    ASSERT_GE(screenPages, 3);
    EXPECT_EQ(pdfPages(g_printTo), screenPages);
    EXPECT_EQ(pdfText(g_printTo, screenPages).trimmed(), u"Last page"_qs);
    QStringList printed;
    for (int p = 1; p < screenPages; ++p)
        for (const QString& line : pdfText(g_printTo, p).split(u'\n', Qt::SkipEmptyParts))
            if (!line.trimmed().isEmpty() && line != u"\f")
                printed << line.trimmed();
    EXPECT_EQ(printed, screenLines);
}

TEST_F(EditorTest, SpellCheckFromTheEditorChangesTheLetterAndMarksItChanged)
{
    addLetter(rtfOf(u"The pateint was seen."_qs));
    ScriptedMessages messages;
    messages.expect(MsgKind::Information, u"The spelling check is complete."_qs);
    const int result = run(kEditMasterLetter, [&](TFrmEditor& e) {
        // The dictionaries load in the background when the editor opens.
        ASSERT_TRUE(QTest::qWaitFor([] { return SpellChecker::shared().isReady(); }, 10000));
        EXPECT_FALSE(EditorModified);
        qvr::test::onModal(u"FrmSpellCheck"_qs, [](QWidget* dialog) {
            dialog->findChild<QPushButton*>(u"BtnChange"_qs)->click();
        });
        e.SpellCheck();
        EXPECT_TRUE(EditorModified);
        e.Save();
    });
    messages.verify();
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(storedText(), u"The patient was seen."_qs);
}

TEST_F(EditorTest, BarSettingsAndPlaceAreKeptPerUser)
{
    addLetter(rtfOf(u"Body"_qs));
    run(kEditMasterLetter, [&](TFrmEditor& e) {
        e.findChild<QAction*>(u"MnuRuler"_qs)->trigger();
        e.findChild<QAction*>(u"MnuToolbar"_qs)->trigger();
        e.Cancel();
    });
    bool ruler = true, toolbar = true, format = false;
    run(kEditMasterLetter, [&](TFrmEditor& e) {
        ruler = e.findChild<QAction*>(u"MnuRuler"_qs)->isChecked();
        toolbar = e.findChild<QWidget*>(u"ToolBar1"_qs)->isVisible();
        format = e.findChild<QWidget*>(u"FormatBar1"_qs)->isVisible();
        e.Cancel();
    });
    EXPECT_FALSE(ruler);
    EXPECT_FALSE(toolbar);
    EXPECT_TRUE(format);
}

TEST_F(EditorTest, InsertedTextAndPicturesComeWithWhatTheyNeed)
{
    QTemporaryDir files;
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::red);
    ASSERT_TRUE(logo.save(files.filePath(u"logo.png"_qs)));
    QFile notPicture(files.filePath(u"broken.png"_qs));
    ASSERT_TRUE(notPicture.open(QIODevice::WriteOnly));
    notPicture.write("not a picture");
    notPicture.close();
    // A letter part with a picture of its own, and a text file in Windows-1252.
    QTextDocument part;
    part.setPlainText(u"Enclosure list "_qs);
    QTextCursor end(&part);
    end.movePosition(QTextCursor::End);
    QTextImageFormat image;
    image.setName(addImageResource(part, logo));
    end.insertImage(image);
    QFile partFile(files.filePath(u"part.rtf"_qs));
    ASSERT_TRUE(partFile.open(QIODevice::WriteOnly));
    partFile.write(writeRtf(part));
    partFile.close();
    QFile textFile(files.filePath(u"note.txt"_qs));
    ASSERT_TRUE(textFile.open(QIODevice::WriteOnly));
    textFile.write("Caf\xe9 ");
    textFile.close();

    addLetter(rtfOf(u"Body"_qs));
    ScriptedDialogs dialogs;
    dialogs.expect(ScriptedDialogs::OpenFile, u"Insert Text"_qs, files.filePath(u"part.rtf"_qs));
    dialogs.expect(ScriptedDialogs::OpenFile, u"Insert Text"_qs, files.filePath(u"note.txt"_qs));
    dialogs.expect(ScriptedDialogs::OpenFile, u"Insert Graphic"_qs, files.filePath(u"logo.png"_qs));
    dialogs.expect(ScriptedDialogs::OpenFile, u"Insert Graphic"_qs, files.filePath(u"broken.png"_qs));
    ScriptedMessages messages;
    messages.expectStartsWith(MsgKind::Error, u"The picture "_qs + files.filePath(u"broken.png"_qs));
    run(kEditMasterLetter, [&](TFrmEditor& e) {
        e.InsertText();
        e.InsertText();
        e.InsertGraphic();
        e.InsertGraphic();
        e.Save();
    });
    messages.verify();
    letters.refresh();
    QTextDocument stored;
    readRtf(letters[u"LETTER"].asString().toLatin1(), stored);
    EXPECT_TRUE(stored.toPlainText().startsWith(u"Enclosure list \uFFFCCaf\u00e9 \uFFFCBody"_qs))
        << stored.toPlainText().toStdString();
    // Both pictures were stored with the letter, not only their names.
    int pictures = 0;
    for (QTextBlock b = stored.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                const QString name = it.fragment().charFormat().toImageFormat().name();
                EXPECT_FALSE(stored.resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>().isNull());
                ++pictures;
            }
    EXPECT_EQ(pictures, 2);
}

TEST_F(EditorTest, GroupHeaderOpensTheEditorAndTheGroupKeepsEditing)
{
    InstallLetterEditor();
    SessionUser = TSessionUser();
    QString status;
    int mode = -1;
    qvr::test::onModal(u"FrmGroupProperties"_qs, [&](QWidget* dialog) {
        dialog->findChild<QCheckBox*>(u"CkBxDefaultLetter"_qs)->setChecked(false);
        auto* header = dialog->findChild<QPushButton*>(u"BtnHeader"_qs);
        ASSERT_TRUE(header->isEnabled());
        qvr::test::onModal(u"FrmEditor"_qs, [&](QWidget* w) {
            auto* editor = static_cast<TFrmEditor*>(w);
            status = editor->statusBar()->findChild<QLabel*>(u"StatusText"_qs)->text();
            mode = EditorMode;
            QTest::keyClicks(editor->textArea(), u"Group letterhead"_qs);
            editor->Save();
        });
        header->click();
        dialog->findChild<QLineEdit*>(u"EdDescription"_qs)->setText(u"After the header"_qs);
        dialog->findChild<QPushButton*>(u"BtnOK"_qs)->click();
    });
    EXPECT_TRUE(RunGroupProperties(m_data.connection(), u"Sample"_qs, nullptr));
    EXPECT_EQ(status, u"Header Detail"_qs);
    EXPECT_EQ(mode, kEditHeaderFooter);
    Table groups(&m_data.connection());
    groups.setIndexName(u"ACTGRPNAME"_qs);
    ASSERT_TRUE(OpenAccountGroups(groups));
    ASSERT_TRUE(groups.findKey({u"Sample"_qs}));
    QTextDocument header;
    readRtf(groups[u"HEADER"].asString().toLatin1(), header);
    EXPECT_EQ(header.toPlainText(), u"Group letterhead"_qs);
    EXPECT_EQ(groups[u"ACTGRPDESC"].asString(), u"After the header"_qs);
    EXPECT_FALSE(groups[u"DEFLETTER"].asBoolean());
}

} // namespace
