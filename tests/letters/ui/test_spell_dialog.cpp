#include "letters/ui/spell_dialog.h"

#include "spell_fixture.h"
#include "support/scripted_messages.h"
#include "support/window_test_util.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextEdit>

namespace {

using qvr::MsgAnswer;
using qvr::MsgKind;

const QString kComplete = QStringLiteral("The spelling check is complete.");

QPushButton* button(QWidget* dialog, const char* name)
{
    auto* b = dialog->findChild<QPushButton*>(QString::fromLatin1(name));
    EXPECT_TRUE(b) << name;
    return b;
}

// The unknown word the dialog shows, and the word selected in the area: they must agree.
QString shownWord(QWidget* dialog, QTextEdit& area)
{
    const QString shown = dialog->findChild<QLabel*>(QStringLiteral("LblWord"))->text();
    EXPECT_EQ(area.textCursor().selectedText(), shown);
    return shown;
}

using SpellDialogTest = SpellUiTest;

TEST_F(SpellDialogTest, ChangeAllIgnoreAndAddGoThroughTheLetter)
{
    QTextEdit area;
    area.setPlainText(u"Dear Sir, the pateint saw teh doctor.\nAnother pateint came; zorblat was given.\n"
                      u"Zorblat helped the pateint."_qs);
    area.show();
    qvr::test::ScriptedMessages messages;
    messages.expect(MsgKind::Confirmation, u"Add \"zorblat\" to your dictionary?"_qs, MsgAnswer::Yes);
    messages.expect(MsgKind::Information, kComplete);

    bool reached = false;
    qvr::test::onModal(u"FrmSpellCheck"_qs, [&](QWidget* dialog) {
        reached = true;
        EXPECT_EQ(dialog->windowTitle(), u"Spell Check");
        EXPECT_EQ(qvr::test::buttonsOutOfSight(dialog), QStringList());
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        EXPECT_EQ(qvr::test::tabWalk(dialog->findChild<QLineEdit*>(u"EdChangeTo"_qs)),
                  (QStringList{u"EdChangeTo"_qs, u"LBSuggestions"_qs, u"BtnIgnore"_qs, u"BtnIgnoreAll"_qs,
                               u"BtnChange"_qs, u"BtnChangeAll"_qs, u"BtnAdd"_qs, u"BtnCancel"_qs}));

        EXPECT_EQ(shownWord(dialog, area), u"pateint");
        auto* suggestions = dialog->findChild<QListWidget*>(u"LBSuggestions"_qs);
        EXPECT_LE(suggestions->count(), 10);
        ASSERT_EQ(suggestions->currentRow(), 0);
        EXPECT_EQ(suggestions->currentItem()->text(), u"patient");
        EXPECT_EQ(dialog->findChild<QLineEdit*>(u"EdChangeTo"_qs)->text(), u"patient");
        button(dialog, "BtnChangeAll")->click();

        EXPECT_EQ(shownWord(dialog, area), u"teh");
        button(dialog, "BtnIgnore")->click();
        EXPECT_EQ(shownWord(dialog, area), u"zorblat");
        button(dialog, "BtnAdd")->click();
        EXPECT_FALSE(dialog->isVisible());
    });
    EXPECT_TRUE(TFrmSpellCheck::run(&area, nullptr));
    EXPECT_TRUE(reached);
    messages.verify();
    EXPECT_EQ(area.toPlainText(), u"Dear Sir, the patient saw teh doctor.\nAnother patient came; zorblat was given.\n"
                                  u"Zorblat helped the patient.");
    EXPECT_TRUE(checker().isCorrect(u"zorblat"));
    QFile own(m_folder.file(u"Users/001USERDCT.TXT"_qs));
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    EXPECT_EQ(own.readAll(), "zorblat\n");

    // Change All was one step of the area's undo.
    area.undo();
    EXPECT_EQ(area.toPlainText(), u"Dear Sir, the pateint saw teh doctor.\nAnother pateint came; zorblat was given.\n"
                                  u"Zorblat helped the pateint.");
}

TEST_F(SpellDialogTest, DeclinedAddStaysOnTheWordAndCancelKeepsChangesMade)
{
    QTextEdit area;
    area.setPlainText(u"We recieved teh claim and teh bill for zorblat."_qs);
    area.show();
    qvr::test::ScriptedMessages messages;
    messages.expect(MsgKind::Confirmation, u"Add \"zorblat\" to your dictionary?"_qs, MsgAnswer::No);

    qvr::test::onModal(u"FrmSpellCheck"_qs, [&](QWidget* dialog) {
        EXPECT_EQ(shownWord(dialog, area), u"recieved");
        // A double-click on a suggestion changes at once.
        auto* suggestions = dialog->findChild<QListWidget*>(u"LBSuggestions"_qs);
        const auto found = suggestions->findItems(u"received"_qs, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        const QRect rect = suggestions->visualItemRect(found.first());
        QTest::mouseClick(suggestions->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(suggestions->viewport(), Qt::LeftButton, {}, rect.center());

        EXPECT_EQ(shownWord(dialog, area), u"teh");
        button(dialog, "BtnIgnoreAll")->click();
        EXPECT_EQ(shownWord(dialog, area), u"zorblat");
        button(dialog, "BtnAdd")->click();
        EXPECT_EQ(shownWord(dialog, area), u"zorblat");
        // A typed replacement, not a suggestion.
        dialog->findChild<QLineEdit*>(u"EdChangeTo"_qs)->setText(u"Zorblat"_qs);
        button(dialog, "BtnCancel")->click();
    });
    EXPECT_TRUE(TFrmSpellCheck::run(&area, nullptr));
    messages.verify();
    EXPECT_EQ(area.toPlainText(), u"We received teh claim and teh bill for zorblat.");
    EXPECT_FALSE(QFile::exists(m_folder.file(u"Users/001USERDCT.TXT"_qs)));
}

TEST_F(SpellDialogTest, CleanLetterOnlyReportsCompletion)
{
    QTextEdit area;
    area.setPlainText(u"Dear [~Patient Nmae~], the claim 12-345 (UB-04) was paid."_qs);
    qvr::test::ScriptedMessages messages;
    messages.expect(MsgKind::Information, kComplete);
    qvr::test::ModalCounter dialogs(u"FrmSpellCheck"_qs,
                                    [](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
    EXPECT_FALSE(TFrmSpellCheck::run(&area, nullptr));
    messages.verify();
    EXPECT_EQ(dialogs.count(), 0);
}

TEST_F(SpellDialogTest, SaysWhyWhenTheDictionariesCannotCheck)
{
    QTemporaryDir noDictionary;
    QTextEdit area;
    area.setPlainText(u"The pateint."_qs);
    qvr::test::ModalCounter dialogs(u"FrmSpellCheck"_qs,
                                    [](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
    {
        qvr::test::ScriptedMessages messages;
        messages.expect(MsgKind::Information,
                        u"The dictionaries are still being loaded. Please try again in a moment."_qs);
        checker().loadInBackground(m_folder.path(), QStringLiteral("001"), noDictionary.path());
        EXPECT_FALSE(TFrmSpellCheck::run(&area, nullptr));
        messages.verify();
    }
    QSignalSpy ready(&checker(), &qvr::SpellChecker::ready);
    ASSERT_TRUE(ready.wait(20000));
    qvr::test::ScriptedMessages messages;
    messages.expect(MsgKind::Error, checker().loadError());
    EXPECT_FALSE(TFrmSpellCheck::run(&area, nullptr));
    messages.verify();
    EXPECT_TRUE(checker().loadError().startsWith(u"The English dictionary "));
    EXPECT_EQ(dialogs.count(), 0);
    EXPECT_EQ(area.toPlainText(), u"The pateint.");
}

} // namespace
