#include "richtext/ui/text_dialogs.h"

#include "richtext/page_layout.h"
#include "richtext/ui/page_view.h"
#include "support/qt_print.h"
#include "support/scripted_messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace qvr;

namespace {

TEST(FindReplaceTest, ReplaceAllHonoursCaseAndWholeWordsAsOneUndoStep)
{
    struct Case {
        bool matchCase;
        bool wholeWords;
        const char16_t* result;
        int count;
    };
    const Case cases[] = {
        {false, false, u"X X, X. ReX? no: rex.", 4},
        {true, false, u"Claim X, CLAIM. ReX? no: rex.", 2},
        {false, true, u"X X, X. Reclaim? no: rex.", 3},
    };
    const QString text = u"Claim claim, CLAIM. Reclaim? no: rex."_qs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        QTextEdit area;
        area.setPlainText(text);
        TFrmFindReplace dialog(&area, true);
        dialog.findChild<QLineEdit*>(u"EdFind"_qs)->setText(u"claim"_qs);
        dialog.findChild<QLineEdit*>(u"EdReplace"_qs)->setText(u"X"_qs);
        dialog.findChild<QCheckBox*>(u"CkBxCase"_qs)->setChecked(c.matchCase);
        dialog.findChild<QCheckBox*>(u"CkBxWords"_qs)->setChecked(c.wholeWords);
        EXPECT_EQ(dialog.replaceAll(), c.count);
        EXPECT_EQ(area.toPlainText(), QString::fromUtf16(c.result));
        area.undo();
        EXPECT_EQ(area.toPlainText(), text);
    }
}

TEST(FindReplaceTest, FindGoesRoundOnceAndSaysWhenNothingIsThere)
{
    QTextEdit area;
    area.setPlainText(u"alpha beta alpha"_qs);
    QTextCursor end(area.document());
    end.movePosition(QTextCursor::End);
    area.setTextCursor(end);
    TFrmFindReplace dialog(&area, false);
    dialog.findChild<QLineEdit*>(u"EdFind"_qs)->setText(u"alpha"_qs);
    EXPECT_TRUE(dialog.findNext());
    EXPECT_EQ(area.textCursor().selectionStart(), 0);
    EXPECT_TRUE(dialog.findNext());
    EXPECT_EQ(area.textCursor().selectionStart(), 11);
    test::ScriptedMessages messages;
    messages.expect(MsgKind::Information, u"Cannot find \"gamma\"."_qs);
    dialog.findChild<QLineEdit*>(u"EdFind"_qs)->setText(u"gamma"_qs);
    EXPECT_FALSE(dialog.findNext());
    messages.verify();
}

TEST(PageSetupTest, KeepsPaperAndOrientationAndRefusesMarginsThatLeaveNoText)
{
    PageSettings legal;
    legal.paperWidth = 20160; // legal, lying
    legal.paperHeight = 12240;
    legal.landscape = true;
    legal.marginLeft = 720;
    TFrmPageSetup dialog(legal);
    EXPECT_EQ(dialog.settings(), legal);

    test::ScriptedMessages messages;
    messages.expect(MsgKind::Warning, u"The margins leave less than one inch for the text. Make them smaller or "
                                      u"choose a larger paper."_qs);
    dialog.findChild<QDoubleSpinBox*>(u"EdMarginTop"_qs)->setValue(6.0);
    dialog.findChild<QDoubleSpinBox*>(u"EdMarginBottom"_qs)->setValue(2.0);
    dialog.show();
    dialog.findChild<QPushButton*>(u"BtnOK"_qs)->click();
    messages.verify();
    EXPECT_TRUE(dialog.isVisible());
}

TEST(PageViewTest, AParagraphSplitOffAPageStartDoesNotStartAPageToo)
{
    PageTextEdit view;
    view.resize(900, 700);
    view.show();
    view.setPlainText(u"First page"_qs);
    view.relayoutPages();
    view.moveCursor(QTextCursor::End);
    view.insertPageBreak();
    QTest::keyClicks(&view, u"Second page"_qs);
    EXPECT_EQ(view.pageCount(), 2);
    // Enter in the paragraph that starts page 2: still two pages.
    QTest::keyClick(&view, Qt::Key_Return);
    QTest::keyClicks(&view, u"still page two"_qs);
    EXPECT_EQ(view.pageCount(), 2);
    // The pages survive a change of width (QTextEdit lays out again then).
    view.resize(500, 400);
    QApplication::processEvents();
    EXPECT_EQ(view.pageCount(), 2);
    EXPECT_EQ(view.document()->pageSize(), pagePixelSize(view.pageSettings()));
}

} // namespace
