/*
 * Drives the rich text box as a user would, with key presses, button clicks and mouse events on a
 * shown widget, then inspects its document or the RTF it gives back. Controls are found by object
 * name, and places in the text by searching for words. The tests cover loading and the modified
 * state, formatting, splitting of long paragraphs, and the editing and clicking of links. Several
 * save the note and read it again, since a format that looks right on screen must also survive in
 * the RTF.
 */
#include "richtext/ui/rich_text_box.h"

#include "richtext/rtf_reader.h"
#include "richtext/richtext_test_util.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

namespace qvr {
namespace {

// The link sits between plain words, so tests can click or look on either side of it.
const QByteArray
    kNote(R"({\rtf1{\fonttbl{\f0 DejaVu Sans;}}\f0\fs24 Call the payer at )"
          R"({\field{\*\fldinst HYPERLINK "https://payer.example/contact"}{\fldrslt contact page}} today.\par})");

// Each test gets a fresh box holding the same note. The window is sized, filled and shown before
// the test body runs, because text positions and mouse events depend on a finished layout.
class RichTextBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_box.resize(500, 300);
        m_box.setRtf(kNote);
        m_box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_box));
    }

    // Gives a point in viewport coordinates, two characters into the first occurrence of the text
    // and so well inside a link rather than on its edge. The text must be present and visible.
    QPoint pointOf(const QString& text) const
    {
        QTextCursor cursor = m_box.document()->find(text);
        cursor.setPosition(cursor.selectionStart() + 2);
        return m_box.textArea()->cursorRect(cursor).center();
    }

    // Yields null if no child has that name and type, so a renamed control breaks the tests that
    // look it up.
    template <typename T> T* child(const char* name) const { return m_box.findChild<T*>(QString::fromLatin1(name)); }

    RichTextBox m_box;
};

TEST_F(RichTextBoxTest, LoadsRtfUnmodifiedAndGivesItBack)
{
    // The closing paragraph mark of the note adds no empty line to the plain text.
    EXPECT_EQ(m_box.plainText(), u"Call the payer at contact page today.");
    EXPECT_FALSE(m_box.isModified());
    QTextDocument copy;
    ASSERT_TRUE(readRtf(m_box.rtf(), copy).ok);
    EXPECT_EQ(copy.toPlainText(), m_box.plainText());

    // Text without an RTF header is shown literally, braces included, and loading it does not
    // count as a change either.
    m_box.setRtf("A plain memo {not rtf}");
    EXPECT_EQ(m_box.plainText(), u"A plain memo {not rtf}");
    EXPECT_FALSE(m_box.isModified());
}

TEST_F(RichTextBoxTest, ViewModeIsReadOnlyAndEditModeSetsModified)
{
    QSignalSpy modified(&m_box, &RichTextBox::modifiedChanged);
    EXPECT_FALSE(m_box.isEditable());
    EXPECT_FALSE(child<QToolBar>("FormatBar")->isEnabled());
    m_box.textArea()->setFocus();
    // The keys go straight to the text area, so it is the read-only state that must reject them,
    // not a lack of focus.
    QTest::keyClicks(m_box.textArea(), u"xyz"_qs);
    EXPECT_FALSE(m_box.isModified());
    EXPECT_FALSE(m_box.plainText().contains(u"xyz"));

    m_box.setEditable(true);
    EXPECT_TRUE(child<QToolBar>("FormatBar")->isEnabled());
    QTest::keyClicks(m_box.textArea(), u"xyz"_qs);
    EXPECT_TRUE(m_box.plainText().contains(u"xyz"));
    EXPECT_TRUE(m_box.isModified());
    // Three keystrokes give one signal: it reports the change of state, not each edit.
    ASSERT_EQ(modified.count(), 1);
    EXPECT_TRUE(modified.first().first().toBool());
    m_box.setModified(false);
    EXPECT_FALSE(m_box.isModified());
}

TEST_F(RichTextBoxTest, FormatBarControlsAreNamedAndWork)
{
    m_box.setEditable(true);
    for (QWidget* control : child<QToolBar>("FormatBar")->findChildren<QWidget*>()) {
        // The tool bar also holds layout helpers and separators; just buttons and combo boxes need
        // a name for screen readers and a tool tip.
        if (!qobject_cast<QAbstractButton*>(control) && !qobject_cast<QComboBox*>(control))
            continue;
        if (control->objectName().isEmpty() || control->objectName().startsWith(u"qt_"))
            continue; // the tool bar's own extension button
        EXPECT_FALSE(control->accessibleName().isEmpty()) << control->objectName().toStdString();
        EXPECT_FALSE(control->toolTip().isEmpty()) << control->objectName().toStdString();
    }

    // This cursor keeps marking the word while the formats change, so its ends serve for the
    // checks below.
    QTextCursor select = m_box.document()->find(u"payer"_qs);
    m_box.textArea()->setTextCursor(select);
    child<QAbstractButton>("BoldButton")->click();
    child<QAbstractButton>("ItalicButton")->click();
    child<QAbstractButton>("AlignCenterButton")->click();
    QComboBox* size = child<QComboBox>("FontSize");
    size->setCurrentText(u"18"_qs);
    // Setting the text from code does not emit textActivated, which Qt reserves for a choice by
    // the user, so the signal is sent by hand.
    Q_EMIT size->textActivated(u"18"_qs);

    QTextCursor at(m_box.document());
    at.setPosition(select.selectionStart() + 1);
    EXPECT_EQ(at.charFormat().fontWeight(), QFont::Bold);
    EXPECT_TRUE(at.charFormat().fontItalic());
    EXPECT_EQ(at.charFormat().fontPointSize(), 18);
    // Two past the end skips the blank and reads the "a" of "at", the first letter outside the
    // selection.
    at.setPosition(select.selectionEnd() + 2);
    EXPECT_NE(at.charFormat().fontWeight(), QFont::Bold) << "only the selection changes";
    // Alignment belongs to the whole paragraph, unlike the character formats above. The mask drops
    // any vertical flags before the comparison.
    EXPECT_EQ(m_box.document()->firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_TRUE(child<QAbstractButton>("AlignCenterButton")->isChecked());
    EXPECT_FALSE(child<QAbstractButton>("AlignLeftButton")->isChecked());
    EXPECT_TRUE(m_box.isModified());
}

TEST_F(RichTextBoxTest, TypedFormatsSurviveSavingAndReopening)
{
    // Empty input gives an empty note, so the formats seen later come from typing alone.
    m_box.setRtf(QByteArray());
    m_box.setEditable(true);
    m_box.textArea()->setFocus();
    // With nothing selected, the button sets the format for the text typed next.
    child<QAbstractButton>("BoldButton")->click();
    QTest::keyClicks(m_box.textArea(), u"Bold heading"_qs);
    QTest::keyClick(m_box.textArea(), Qt::Key_Return);
    // The new paragraph carries on in bold, so a second click is needed to switch it off. This
    // leaves two paragraphs of different weight, a case in which the format of a mark could leak
    // into its neighbour.
    child<QAbstractButton>("BoldButton")->click();
    QTest::keyClicks(m_box.textArea(), u"plain note line"_qs);
    ASSERT_EQ(m_box.plainText(), u"Bold heading\nplain note line");

    RichTextBox reopened;
    reopened.setRtf(m_box.rtf());
    EXPECT_EQ(test::describeRuns(*reopened.document()), test::describeRuns(*m_box.document()));
    QTextCursor at(reopened.document());
    at.setPosition(2);
    EXPECT_EQ(at.charFormat().fontWeight(), QFont::Bold);
    // Reads the second letter of the last paragraph, clear of the mark before it.
    at.setPosition(reopened.document()->lastBlock().position() + 2);
    EXPECT_NE(at.charFormat().fontWeight(), QFont::Bold) << "the plain line stays plain";
}

// A note with a paragraph too long to lay out (RTF or plain text) opens split, and the box
// says so; the next note clears the notice.
TEST_F(RichTextBoxTest, LongParagraphOpensSplitWithANotice)
{
    const QLabel* notice = child<QLabel>("ReadNotice");
    ASSERT_TRUE(notice);
    EXPECT_FALSE(notice->isVisible());
    // The phrase has 19 characters with its blank, so the line comes to 95,000.
    const QString line = u"claim denied again "_qs.repeated(5000);
    // The first note is RTF, the second plain text with a short extra line; both have to take the
    // same route to the notice.
    for (const QByteArray& note : {"{\\rtf1 " + line.toLatin1() + "}", line.toLatin1() + "\r\nsecond line"}) {
        m_box.setRtf(note);
        EXPECT_GT(m_box.document()->blockCount(), 4);
        // With the line feeds removed the text must equal the source, so splitting neither drops
        // nor adds characters. Only the plain text note ends with "line", which decides whether
        // the second line is expected.
        EXPECT_EQ(m_box.plainText().remove(u'\n'), QString(line).append(note.endsWith("line") ? u"second line" : u""));
        EXPECT_TRUE(notice->isVisible());
        EXPECT_TRUE(notice->text().contains(u"was split")) << notice->text().toStdString();
        EXPECT_EQ(m_box.readWarnings().size(), 1);
        // An ordinary note in between resets the state, so the next turn of the loop cannot pass
        // on a notice left over from this one.
        m_box.setRtf(kNote);
        EXPECT_FALSE(notice->isVisible());
        EXPECT_TRUE(m_box.readWarnings().isEmpty());
    }
}

TEST_F(RichTextBoxTest, HyperlinkButtonLinksTheSelectionAndNormalClearsEmphasis)
{
    m_box.setEditable(true);
    QTextCursor select = m_box.document()->find(u"payer"_qs);
    m_box.textArea()->setTextCursor(select);
    child<QAbstractButton>("BoldButton")->click();

    // Answers the address dialog once it is up (it runs its own event loop).
    const auto answerLink = [](const QString& address) {
        // The click that opens the dialog does not return until the dialog closes, so the answer
        // has to be scheduled before the click. The address is captured by copy because the timer
        // fires after this function has returned.
        QTimer::singleShot(50, [address] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_TRUE(dialog);
            ASSERT_EQ(dialog->objectName(), u"FrmHyperlink");
            dialog->findChild<QLineEdit*>(QStringLiteral("EdAddress"))->setText(address);
            dialog->findChild<QAbstractButton*>(QStringLiteral("BtnOK"))->click();
        });
    };
    // The blanks around the address must be gone from the link.
    answerLink(u"  https://payer.example/appeals "_qs);
    child<QAbstractButton>("HyperlinkButton")->click();
    QTextCursor at(m_box.document());
    at.setPosition(select.selectionStart() + 1);
    EXPECT_EQ(at.charFormat().anchorHref(), u"https://payer.example/appeals");
    at.setPosition(select.selectionEnd() + 2);
    EXPECT_FALSE(at.charFormat().isAnchor()) << "only the selection is linked";
    QTextDocument copy;
    // Reading the saved RTF shows that the link is part of the note and not just of the display.
    ASSERT_TRUE(readRtf(m_box.rtf(), copy).ok);
    QTextCursor back = copy.find(u"payer"_qs);
    back.setPosition(back.selectionStart() + 1);
    EXPECT_EQ(back.charFormat().anchorHref(), u"https://payer.example/appeals") << "written as a HYPERLINK field";

    m_box.textArea()->setTextCursor(select);
    child<QAbstractButton>("NormalButton")->click();
    at.setPosition(select.selectionStart() + 1);
    EXPECT_NE(at.charFormat().fontWeight(), QFont::Bold);

    // An empty address makes the selection plain text again.
    m_box.textArea()->setTextCursor(select);
    answerLink(QString());
    child<QAbstractButton>("HyperlinkButton")->click();
    at.setPosition(select.selectionStart() + 1);
    EXPECT_FALSE(at.charFormat().isAnchor());
}

// Typing right after a link, or after Enter at its end, writes plain text, and the note is
// saved with the one link it had; typing inside a link's text edits the link.
TEST_F(RichTextBoxTest, TypingAfterALinkIsPlainText)
{
    // The first link ends its paragraph and the second starts one, so both edges of a link can be
    // typed at.
    const QByteArray note(R"({\rtf1 Call the payer at {\field{\*\fldinst HYPERLINK "https://payer.example/contact"})"
                          R"({\fldrslt\ul\cf0 contact page}}\par )"
                          R"({\field{\*\fldinst HYPERLINK "https://payer.example/fax"}{\fldrslt fax}} first\par})");
    m_box.setRtf(note);
    m_box.setEditable(true);
    m_box.textArea()->setFocus();
    QTextCursor cursor(m_box.document());
    // At this position the character before the cursor belongs to the link, so plain typing would
    // inherit its format.
    cursor.setPosition(m_box.document()->find(u"contact page"_qs).selectionEnd());
    m_box.textArea()->setTextCursor(cursor);
    QTest::keyClicks(m_box.textArea(), u" today"_qs);
    QTest::keyClick(m_box.textArea(), Qt::Key_Return);
    QTest::keyClicks(m_box.textArea(), u"next line"_qs);
    // Before the link that starts the last paragraph, and inside a link.
    cursor.setPosition(m_box.document()->lastBlock().position());
    m_box.textArea()->setTextCursor(cursor);
    QTest::keyClicks(m_box.textArea(), u"Send "_qs);
    // The search ends after "contact", in the middle of "contact page", so the added letters must
    // take over the link's address.
    cursor.setPosition(m_box.document()->find(u"contact"_qs).selectionEnd());
    m_box.textArea()->setTextCursor(cursor);
    QTest::keyClicks(m_box.textArea(), u"-us"_qs);
    ASSERT_EQ(m_box.plainText(), u"Call the payer at contact-us page today\nnext line\nSend fax first");

    QTextDocument saved;
    const QByteArray rtf = m_box.rtf();
    // Two fields, as in the loaded note: neither the typing beside the links nor the typing inside
    // one has split or doubled them.
    EXPECT_EQ(rtf.count("HYPERLINK"), 2) << rtf.constData();
    ASSERT_TRUE(readRtf(rtf, saved).ok);
    const auto linkOf = [&saved](const QString& text) {
        QTextCursor at = saved.find(text);
        at.setPosition(at.selectionStart() + 1);
        return at.charFormat().anchorHref();
    };
    EXPECT_EQ(linkOf(u"contact-us page"_qs), u"https://payer.example/contact");
    EXPECT_EQ(linkOf(u"-us"_qs), u"https://payer.example/contact");
    EXPECT_EQ(linkOf(u"fax"_qs), u"https://payer.example/fax");
    for (const QString& typed : {u" today"_qs, u"next line"_qs, u"Send"_qs}) {
        QTextCursor at = saved.find(typed);
        // Runs from one past the start up to the end, so each typed character is examined once, as
        // the one before the cursor. Underlining is checked too, since it could stay behind after
        // the address is gone.
        for (int i = at.selectionStart() + 1; i <= at.selectionEnd(); ++i) {
            at.setPosition(i);
            EXPECT_FALSE(at.charFormat().isAnchor()) << typed.toStdString() << " at " << i;
            EXPECT_FALSE(at.charFormat().fontUnderline()) << typed.toStdString() << " at " << i;
        }
    }
}

// The formatting bar shows all of its buttons, the link button with them, at the width a
// box opens with.
TEST(RichTextBoxBar, EveryButtonFitsAtTheDefaultWidth)
{
    // A box of its own, without the fixture's resize, so that the default width is what gets
    // tested.
    RichTextBox box;
    box.setEditable(true);
    box.setFormatBarVisible(true);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    const auto* bar = box.findChild<QToolBar*>(u"FormatBar"_qs);
    const auto* link = box.findChild<QAbstractButton*>(u"HyperlinkButton"_qs);
    ASSERT_TRUE(bar && link);
    EXPECT_TRUE(link->isVisible()) << "box " << box.width() << " px, bar wants " << bar->sizeHint().width();
    // A button's geometry is given in its parent's coordinates, so it can be compared with the
    // bar's own rectangle.
    EXPECT_TRUE(bar->rect().contains(link->geometry()));
    // The overflow button is internal to Qt's tool bar; it may be missing or merely hidden, and
    // both mean that everything fits.
    const auto* overflow = bar->findChild<QWidget*>(u"qt_toolbar_ext_button"_qs);
    EXPECT_TRUE(!overflow || !overflow->isVisible()) << "nothing hides behind the overflow button";
}

TEST_F(RichTextBoxTest, OneClickOnALinkReportsItInBothModes)
{
    QSignalSpy links(&m_box, &RichTextBox::linkActivated);
    QWidget* viewport = m_box.textArea()->viewport();
    // A click on plain text comes first, to show that the signal depends on the link and not on
    // the click alone.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, pointOf(u"Call"_qs));
    EXPECT_EQ(links.count(), 0);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, pointOf(u"contact page"_qs));
    ASSERT_EQ(links.count(), 1);
    // Taking the signal out empties the spy, so the count of one after the click in edit mode
    // stands for a new signal.
    EXPECT_EQ(links.takeFirst().first().toString(), u"https://payer.example/contact");

    m_box.setEditable(true);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, pointOf(u"contact page"_qs));
    EXPECT_EQ(links.count(), 1);

    // A press on the link that drags away selects text instead.
    links.clear();
    QTest::mousePress(viewport, Qt::LeftButton, {}, pointOf(u"contact page"_qs));
    // The move event is built by hand so that it reports the left button as held down, which makes
    // it a drag. As usual for moves, no button is named as its cause.
    QMouseEvent move(QEvent::MouseMove, QPointF(pointOf(u"today"_qs)),
                     viewport->mapToGlobal(QPointF(pointOf(u"today"_qs))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    // sendEvent delivers at once, so the drag is handled before the release that follows.
    QCoreApplication::sendEvent(viewport, &move);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, pointOf(u"today"_qs));
    EXPECT_EQ(links.count(), 0);
}

} // namespace
} // namespace qvr
