#include "letters/ui/master_letters.h"
#include "letters/ui/print_forms.h"

#include "core/process_state.h"
#include "core/storage/table.h"
#include "core/storage/table_files.h"
#include "letters/letter_editing.h"
#include "letters/master_library.h"
#include "letters/ui/editor.h"
#include "support/data_folder.h"
#include "support/scripted_messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace qvr;
using qvr::test::ScriptedMessages;

namespace {

QString g_printTo;
bool printToFile(QPrinter& printer, int, QWidget*)
{
    if (g_printTo.isEmpty())
        return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(g_printTo);
    return true;
}

QString pdfText(const QString& path)
{
    QProcess p;
    p.start(u"pdftotext"_qs, {u"-layout"_qs, path, u"-"_qs});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Runs `act` on the next modal dialog of type T once it is up.
template <typename T> void onDialog(std::function<void(T&)> act)
{
    QTimer::singleShot(0, [act] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget()))
            act(*dialog);
    });
}

class LibraryWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClosingDown = false;
        TFrmEditor::PrintDialog = printToFile;
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_data.file(u"config"_qs).toUtf8());
        QDir().mkpath(m_data.file(u"Users"_qs));
        g_printTo = m_data.file(u"out.pdf"_qs);
    }
    void TearDown() override
    {
        if (m_oldConfig.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_oldConfig);
    }
    void select(QListWidget* list, const QString& text)
    {
        const auto found = list->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        list->setCurrentItem(found.front());
    }

    test::TestDataFolder m_data;
    QByteArray m_oldConfig;
};

TEST_F(LibraryWindows, MasterLettersBrowseAndPrintASystemLetterUnmerged)
{
    TFrmMasterLetter window(m_data.connection());
    window.show();
    // Categories in name order, the first one chosen with its first subcategory.
    EXPECT_EQ(window.CmBxCategory->currentText(), u"Coding and Bundling"_qs);
    EXPECT_EQ(window.CmBxSubCategory->currentText(), u"Bundling and Code Edits"_qs);
    window.CmBxCategory->setCurrentIndex(window.CmBxCategory->findText(u"Reconsideration and Further Appeal"_qs));
    window.CmBxSubCategory->setCurrentIndex(window.CmBxSubCategory->findText(u"Second-Level Appeal"_qs));
    EXPECT_EQ(window.LBLetters->count(), 2);
    select(window.LBLetters, u"Second-Level Appeal"_qs);
    EXPECT_TRUE(window.ChkDefault->isChecked());
    EXPECT_FALSE(window.BtnEditLetter->isEnabled());
    EXPECT_FALSE(window.BtnRemoveLetter->isEnabled());
    EXPECT_TRUE(window.BtnPrintLetter->isEnabled());

    ScriptedMessages messages;
    messages.expect(MsgKind::Information, QString::fromUtf8(librarytext::LetterNotEditable));
    window.BtnEditLetterClick(); // a double-click reaches here as well
    messages.verify();

    // Quick View steps through the whole library, across subcategories and categories, and
    // the chosen letter stays chosen afterwards.
    QStringList seen;
    onDialog<TFrmQckView>([&seen](TFrmQckView& view) {
        seen << view.shownLetter();
        view.BtnNext->click();
        seen << view.shownLetter();
        view.BtnNext->click();
        seen << view.shownLetter();
        view.BtnPrevious->click();
        seen << view.shownLetter();
        view.accept();
    });
    window.BtnQuickView->click();
    const QString nextCategory = u"Timely Filing - Delay Caused by Another Payer"_qs;
    EXPECT_EQ(seen, (QStringList{u"Second-Level Appeal"_qs, nextCategory, u"Timely Filing - Retroactive Eligibility"_qs,
                                 nextCategory}));
    EXPECT_EQ(window.LBLetters->currentItem()->text(), u"Second-Level Appeal"_qs);

    window.BtnPrintLetter->click();
    const QString text = pdfText(g_printTo);
    EXPECT_TRUE(text.contains(u"Dear Appeals Reviewer:"_qs)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"[~Patient Name~]"_qs)) << text.toStdString();
}

TEST_F(LibraryWindows, MasterLettersNewLetterCopiesIntoAnEditableOfficeLetter)
{
    TFrmMasterLetter window(m_data.connection());
    window.show();
    window.CmBxCategory->setCurrentIndex(window.CmBxCategory->findText(u"Timely Filing"_qs));
    onDialog<TFrmNewCat>([](TFrmNewCat& dialog) {
        dialog.EdName->setText(u"Our Timely Filing Letter"_qs);
        dialog.CmBxCopy->setCurrentIndex(dialog.CmBxCopy->findText(u"Timely Filing - Corrected Claim"_qs));
        // The new letter opens in the editor at once; close it unchanged.
        onDialog<TFrmEditor>([](TFrmEditor& editor) { editor.reject(); });
        dialog.accept();
    });
    window.BtnNewLetter->click();
    select(window.LBLetters, u"Our Timely Filing Letter"_qs);
    EXPECT_FALSE(window.ChkDefault->isChecked());
    EXPECT_TRUE(window.BtnEditLetter->isEnabled());
    EXPECT_TRUE(window.BtnRemoveLetter->isEnabled());

    ScriptedMessages messages;
    messages.expect(MsgKind::Confirmation,
                    u"Are you sure you want to delete the letter titled, Our Timely Filing Letter ?"_qs,
                    MsgAnswer::Yes);
    window.BtnRemoveLetter->click();
    EXPECT_TRUE(window.LBLetters->findItems(u"Our Timely Filing Letter"_qs, Qt::MatchExactly).isEmpty());
}

TEST_F(LibraryWindows, PrintFormsGuardSystemFormsAndPrintThem)
{
    TFrmForms window(m_data.connection());
    window.show();
    ASSERT_EQ(window.LBLetters->count(), 2);
    EXPECT_EQ(window.LBLetters->item(0)->text(), u"Appeal Tracking Sheet"_qs);
    select(window.LBLetters, u"Benefits Verification Form"_qs);
    EXPECT_FALSE(window.BtnEdit->isEnabled());
    EXPECT_FALSE(window.BtnDelete->isEnabled());
    EXPECT_TRUE(window.BtnPrint->isEnabled());
    window.BtnEditClick(); // a double-click on a system form does nothing

    window.BtnPrint->click();
    const QString text = pdfText(g_printTo);
    EXPECT_TRUE(text.contains(u"Insurance Benefits Verification"_qs)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Authorization number:"_qs)) << text.toStdString();

    // A name used already, in the same letters and case, is refused.
    ScriptedMessages messages;
    messages.expect(MsgKind::Warning, u"A Form named Appeal Tracking Sheet already exists."_qs);
    onDialog<TFrmNewForm>([](TFrmNewForm& dialog) {
        dialog.EdName->setText(u"Appeal Tracking Sheet"_qs);
        dialog.accept();
    });
    window.BtnNew->click();
    messages.verify();
    EXPECT_EQ(window.LBLetters->count(), 2);
}

} // namespace
