#include "letters/ui/auto_correct.h"

#include "spell_fixture.h"

#include <QTest>
#include <QTextEdit>

namespace {

using AutoCorrectTest = SpellUiTest;

TEST_F(AutoCorrectTest, FixesSlipsWhenTheWordIsEnded)
{
    const std::pair<const char*, const char16_t*> cases[] = {
        {"Dear teh patient", u"Dear the patient"},
        {"Teh.", u"The."},
        {"we recieved it", u"we received it"},
        {"the pateint's bill", u"the pateint's bill"}, // "pateint's" is not the listed slip
        {"dont!", u"don't!"},
        {"teh", u"teh"},                     // not ended yet
        {"tehx ", u"tehx "},                 // not in the list
        {"code 5teh ", u"code 5teh "},       // glued to a number
        {"[~teh Name~] ", u"[~teh Name~] "}, // inside a merge marker
    };
    for (const auto& [typed, expected] : cases) {
        QTextEdit area;
        AutoCorrector::attach(&area);
        area.show();
        QTest::keyClicks(&area, QString::fromLatin1(typed));
        EXPECT_EQ(area.toPlainText(), QString::fromUtf16(expected)) << typed;
    }
}

TEST_F(AutoCorrectTest, UndoRightAfterTakesBackOnlyTheCorrection)
{
    QTextEdit area;
    AutoCorrector::attach(&area);
    area.show();
    QTest::keyClicks(&area, u"Dear teh pateint,"_qs);
    ASSERT_EQ(area.toPlainText(), u"Dear the patient,");
    QTest::keyClick(&area, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(area.toPlainText(), u"Dear the pateint,");
    // Typing on after a correction is not folded into it.
    QTest::keyClicks(&area, u" ok"_qs);
    QTest::keyClick(&area, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(area.toPlainText(), u"Dear the pateint,");
}

} // namespace
