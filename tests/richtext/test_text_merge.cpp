/*
 * Checks the replacement of markers in a document: RTF is loaded, one or more search and value
 * pairs are applied, and the resulting text, number of replacements and formats are compared. A
 * table of cases covers matching rules and odd values. Separate tests cover the format a value
 * takes, the order of several passes and undo.
 */
#include "richtext/text_merge.h"

#include "richtext/richtext_test_util.h"
#include "richtext/rtf_reader.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace qvr {
namespace {

void load(QTextDocument& doc, const char* rtf)
{
    ASSERT_TRUE(readRtf(QByteArray(rtf), doc).ok);
}

// The text must occur in the document. The cursor goes one past its start because charFormat
// describes the character before the cursor; at the start itself it would report the preceding
// run.
QTextCharFormat formatAt(QTextDocument& doc, const QString& text)
{
    const QTextCursor found = doc.find(text, 0, QTextDocument::FindCaseSensitively);
    QTextCursor cursor(&doc);
    cursor.setPosition(found.selectionStart() + 1);
    return cursor.charFormat();
}

// One row of the case table. The name doubles as test name, so it is limited to letters, digits
// and underscores; count is the expected number of replacements and text the whole document
// afterwards.
struct MergeCase {
    const char* name;
    const char* rtf;
    const char16_t* search;
    const char16_t* value;
    int count;
    const char16_t* text;
};

// GoogleTest finds this function through the argument's namespace and prints the name in place of
// the raw bytes of the struct.
void PrintTo(const MergeCase& item, std::ostream* out)
{
    *out << item.name;
}

class ReplaceInParagraphs : public ::testing::TestWithParam<MergeCase> {};

TEST_P(ReplaceInParagraphs, ReplacesAsTheMergeRequires)
{
    const MergeCase& c = GetParam();
    QTextDocument doc;
    load(doc, c.rtf);
    EXPECT_EQ(replaceInParagraphs(doc, QString::fromUtf16(c.search), QString::fromUtf16(c.value)), c.count);
    EXPECT_EQ(doc.toPlainText().toStdU16String(), std::u16string(c.text));
}

// Line breaks show the rules best: a paragraph end inside a marker prevents the match, whereas
// line feeds in a value become breaks within the paragraph, CRLF counting once. With "<[~A~]>" for
// "[~A~]" the count stays 2, since the text just inserted is not searched again in the same pass.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceInParagraphs,
    ::testing::Values(
        MergeCase{"IgnoresCase", R"({\rtf1 Dear [~patient NAME~], [~Patient Name~].})", u"[~Patient Name~]", u"Ann Lee",
                  2, u"Dear Ann Lee, Ann Lee."},
        MergeCase{"BlankBeforeCloseIsNoMarker", R"({\rtf1 [~Patient Name ~]})", u"[~Patient Name~]", u"x", 0,
                  u"[~Patient Name ~]"},
        MergeCase{"NeverAcrossParagraphs", R"({\rtf1 [~Patient\par Name~] [~Patient Name~]\line x})",
                  u"[~Patient Name~]", u"v", 1, u"[~Patient\nName~] v\nx"},
        MergeCase{"MarkerSplitAcrossRuns", R"({\rtf1 a [~Pat{\b ient} N{\i ame~]} b})", u"[~Patient Name~]", u"Bo", 1,
                  u"a Bo b"},
        MergeCase{"BracesAndBackslashesStandAsTyped", R"({\rtf1 x[~Claim Number~]y})", u"[~Claim Number~]",
                  u"{\\b 12}\\par", 1, u"x{\\b 12}\\pary"},
        MergeCase{"ValueHoldingTheMarkerDoesNotLoop", R"({\rtf1 [~A~] and [~a~]})", u"[~A~]", u"<[~A~]>", 2,
                  u"<[~A~]> and <[~A~]>"},
        MergeCase{"EmptyValueRemovesTheMarker", R"({\rtf1 a[~Account Name~]b})", u"[~Account Name~]", u"", 1, u"ab"},
        MergeCase{"LineFeedsStayInsideTheParagraph", R"({\rtf1 To: [~Provider Address~]\par next})",
                  u"[~Provider Address~]", u"\nSuite 4\r\nTown", 1, u"To: \nSuite 4\nTown\nnext"},
        MergeCase{"InsideTableCells", R"({\rtf1\trowd\cellx900\cellx1800\intbl [~X~]\cell [~x~]\cell\row})", u"[~X~]",
                  u"1", 2, u"\n1\n1\n"},
        MergeCase{"EmptySearchDoesNothing", R"({\rtf1 abc})", u"", u"x", 0, u"abc"}),
    [](const auto& item) { return std::string(item.param.name); });

TEST(ReplaceInParagraphs, ValueTakesTheFormatOfTheMarkersFirstCharacter)
{
    QTextDocument doc;
    // The marker changes format halfway: "[~Patient" is bold Courier New, " Name~]" is not. Size
    // 30 is in half points, hence the 15 expected below.
    load(doc, R"({\rtf1{\fonttbl{\f0 Arial;}{\f1 Courier New;}}Name: {\f1\fs30\b [~Patient} Name~]{\i  end}})");
    ASSERT_EQ(replaceInParagraphs(doc, u"[~patient name~]"_qs, u"Ann Lee"_qs), 1);
    const QTextCharFormat value = formatAt(doc, u"Ann Lee"_qs);
    EXPECT_EQ(value.fontFamilies().toStringList().value(0), u"Courier New");
    EXPECT_EQ(value.fontPointSize(), 15);
    EXPECT_EQ(value.fontWeight(), QFont::Bold);
    QTextCursor last(&doc);
    // The end of the match reads the value's last letter, where the format of the marker's second
    // half would show if it were kept.
    last.setPosition(doc.find(u"Ann Lee"_qs).selectionEnd());
    EXPECT_EQ(last.charFormat().fontWeight(), QFont::Bold) << "the whole value has the marker's format";
    EXPECT_TRUE(formatAt(doc, u" end"_qs).fontItalic());
    EXPECT_EQ(doc.toPlainText(), u"Name: Ann Lee end");
}

// Later passes see what earlier passes inserted; earlier ones never see later values.
TEST(ReplaceInParagraphs, PassesInOrderMatchOneCallPerPass)
{
    // The account pass replaces one marker, the patient pass one, and the date pass two, one of
    // them brought in by the patient value: 1 + 1 + 2 = 4. The account marker inside that value
    // stays, because its pass is already over.
    const char* rtf = R"({\rtf1 [~Patient Name~] / [~Account Number~]\par [~Current Date~]})";
    const QList<std::pair<QString, QString>> passes{{u"[~Account Number~]"_qs, u"A-1"_qs},
                                                    {u"[~Patient Name~]"_qs, u"[~Account Number~] [~Current Date~]"_qs},
                                                    {u"[~Current Date~]"_qs, u"May 1"_qs}};
    QTextDocument together;
    load(together, rtf);
    EXPECT_EQ(replaceInParagraphs(together, passes), 4);
    EXPECT_EQ(together.toPlainText(), u"[~Account Number~] May 1 / A-1\nMay 1");

    QTextDocument oneByOne;
    load(oneByOne, rtf);
    for (const auto& [search, value] : passes)
        replaceInParagraphs(oneByOne, search, value);
    EXPECT_EQ(test::describeDocument(oneByOne), test::describeDocument(together));
}

TEST(ReplaceInParagraphs, IsOneUndoStep)
{
    QTextDocument doc;
    load(doc, R"({\rtf1 [~a~] [~a~]\par [~a~]})");
    doc.setUndoRedoEnabled(true);
    // Emptying the history leaves the replacement as the only thing to undo, so a single undo must
    // restore all three markers across both paragraphs.
    doc.clearUndoRedoStacks();
    ASSERT_EQ(replaceInParagraphs(doc, u"[~a~]"_qs, u"value"_qs), 3);
    doc.undo();
    EXPECT_EQ(doc.toPlainText(), u"[~a~] [~a~]\n[~a~]");
}

} // namespace
} // namespace qvr
