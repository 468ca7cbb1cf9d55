/*
 * Checks the RTF writer by reading its output back: a document is written, parsed again by the
 * reader, and both documents are compared through their textual descriptions, page settings and
 * picture counts. The sources are fixture files, small RTF strings in which paragraph marks and
 * runs differ in format, and a document built in code. Further tests pin the exact escapes, link
 * encoding, page breaks and the plain text conversions. The last test passes the written files to
 * LibreOffice, so that an error shared by reader and writer can still show up.
 */
#include "richtext/rtf_writer.h"

#include "richtext/richtext_test_util.h"
#include "richtext/rtf_plain_text.h"
#include "richtext/rtf_reader.h"

#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <gtest/gtest.h>

namespace qvr {
namespace {

using test::describeDocument;

// Both the round trip suite and the LibreOffice test run over this list. The name without ".rtf"
// becomes a test name in the first and an output file name in the second, so entries must stay
// unique and keep to letters, digits and underscores.
const QStringList kFixtures{u"lo_letter.rtf"_qs, u"lo_tables.rtf"_qs, u"lo_pictures.rtf"_qs, u"lo_international.rtf"_qs,
                            u"lo_notice.rtf"_qs, u"hw_styled.rtf"_qs, u"hw_simple.rtf"_qs,   u"hw_cp1251.rtf"_qs};

// The cast matters because plain char may be signed: 0xE9 would then be negative and pass the
// comparison with 0x80. Empty data counts as ASCII.
bool isAscii(const QByteArray& data)
{
    return std::all_of(data.begin(), data.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A document as the editor would make it, with what RTF from files rarely has: a merged
// table built in code, a picture without file data, odd characters in a link.
void buildEditorDocument(QTextDocument& doc)
{
    QFont font(u"DejaVu Sans"_qs);
    font.setPointSizeF(11);
    doc.setDefaultFont(font);
    PageSettings page;
    // The width exceeds the height, in agreement with the landscape flag below. The two margins
    // differ from each other, so swapped values would show in the comparison.
    page.paperWidth = 20160;
    page.paperHeight = 12240;
    page.landscape = true;
    page.marginLeft = 720;
    page.marginTop = 1000;
    setPageSettings(doc, page);

    QTextCursor cursor(&doc);
    // The other character formats start as copies of this one, so each run names its family and
    // size explicitly and does not lean on the default font.
    QTextCharFormat plain;
    plain.setFontFamilies({u"DejaVu Sans"_qs});
    plain.setFontPointSize(11);
    QTextCharFormat title = plain;
    title.setFontFamilies({u"DejaVu Serif"_qs});
    title.setFontPointSize(18);
    title.setFontWeight(QFont::Bold);
    title.setForeground(QColor(0x12, 0x34, 0x56));
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    // A new document already has one empty paragraph, so the first one is formatted in place; the
    // later paragraphs come from insertBlock. The block character format is that of the paragraph
    // mark, kept apart from the format of the text.
    cursor.setBlockFormat(centred);
    cursor.setBlockCharFormat(title);
    // Braces and the backslash are RTF syntax and come back as text only if the writer escapes
    // them.
    cursor.insertText(u"Statement {draft} \\ final"_qs, title);

    QTextBlockFormat indented;
    indented.setLeftMargin(48);
    indented.setRightMargin(24);
    // A negative indent makes a hanging first line: it starts at 48 - 24 = 24, while the following
    // lines start at 48.
    indented.setTextIndent(-24);
    indented.setTopMargin(6);
    indented.setBottomMargin(12);
    // The stops are given out of ascending order (96, 400, 250), each with a different alignment,
    // so both position and kind have to survive.
    indented.setTabPositions({QTextOption::Tab(96, QTextOption::LeftTab), QTextOption::Tab(400, QTextOption::RightTab),
                              QTextOption::Tab(250, QTextOption::CenterTab)});
    cursor.insertBlock(indented, plain);
    QTextCharFormat emphasis = plain;
    emphasis.setFontItalic(true);
    emphasis.setUnderlineStyle(QTextCharFormat::DashUnderline);
    emphasis.setBackground(QColor(0xff, 0xee, 0x88));
    QTextCharFormat small = plain;
    // RTF stores font sizes in half points, so 7.5 is still exact: it is written as 15.
    small.setFontPointSize(7.5);
    small.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    small.setFontStrikeOut(true);
    // Mixes characters that need different treatment: a tab, letters inside and outside code page
    // 1252, a surrogate pair, and the no-break space, soft hyphen and non-breaking hyphen, for
    // which RTF has control symbols of its own.
    cursor.insertText(u"Café\tÆgir — Ж 😀 \u00A0nbsp soft\u00ADhyphen\u2011x"_qs, plain);
    cursor.insertText(u" emphasised"_qs, emphasis);
    cursor.insertText(u" small"_qs, small);
    // A line separator breaks the line without starting a new paragraph, so it must not come back
    // as a second block.
    cursor.insertText(QString(QChar::LineSeparator) + u"next line"_qs, plain);

    QTextCharFormat link = plain;
    link.setAnchor(true);
    // The space and the backslash test the quoting of the target inside the field instruction.
    link.setAnchorHref(u"https://example.org/a b?q=x&p=C:\\dir"_qs);
    link.setForeground(QColor(Qt::blue));
    link.setFontUnderline(true);
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    right.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
    cursor.insertBlock(right, plain);
    cursor.insertText(u"See "_qs, plain);
    cursor.insertText(u"the guide"_qs, link);
    // Same target, different weight: one link spread over two runs, in which neither the address
    // nor the change of format may get lost.
    QTextCharFormat boldLink = link;
    boldLink.setFontWeight(QFont::Bold);
    cursor.insertText(u" now"_qs, boldLink);

    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(QColor(10, 200, 30));
    // The painter is a temporary that is destroyed at the end of this statement, so painting is
    // finished before the image is handed on.
    QPainter(&image).fillRect(5, 5, 10, 10, Qt::white);
    QTextImageFormat picture;
    // The format refers to the picture by the name returned here. The display size of 60 by 40 is
    // twice the 30 by 20 pixels, so a reader that took the size from the pixels would be noticed.
    picture.setName(addImageResource(doc, image));
    picture.setWidth(60);
    picture.setHeight(40);
    QTextBlockFormat breakBefore;
    breakBefore.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    breakBefore.setAlignment(Qt::AlignJustify);
    cursor.insertBlock(breakBefore, plain);
    cursor.insertText(u"Picture: "_qs, plain);
    cursor.insertImage(picture);

    QTextTableFormat tableFormat;
    tableFormat.setBorder(1);
    tableFormat.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 100),
                                           QTextLength(QTextLength::FixedLength, 150),
                                           QTextLength(QTextLength::FixedLength, 80)});
    // Inserting the table moves the cursor into its first cell, which is why the cursor is
    // repositioned before the closing text.
    QTextTable* table = cursor.insertTable(3, 3, tableFormat);
    const char16_t* texts[3][3] = {{u"h1", u"h2", u"h3"}, {u"a", u"b", u"c"}, {u"d", u"e", u"f"}};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            table->cellAt(r, c).firstCursorPosition().insertText(QString::fromUtf16(texts[r][c]), plain);
    }
    // The first merge joins the two left cells of the top row, the second joins rows 1 and 2 of
    // the last column. The cells are filled beforehand, so the merged ones hold the text of both
    // parts.
    table->mergeCells(0, 0, 1, 2);
    table->mergeCells(1, 2, 2, 1);
    QTextCursor inCell = table->cellAt(1, 0).lastCursorPosition();
    inCell.insertBlock(centred, plain);
    inCell.insertText(u"second paragraph in a cell"_qs, plain);
    // One position past the table's last lies the paragraph that follows it; without this step the
    // text would land in the first cell.
    cursor.setPosition(table->lastPosition() + 1);
    cursor.insertText(u"After the table."_qs, plain);
}

class RtfRoundTrip : public ::testing::TestWithParam<QString> {};

// Starts from a file and not from a built document, so the first reading only has to succeed,
// while the second, of the writer's own output, must also give no warnings. The final comparison
// of bytes catches differences that the document description does not cover.
TEST_P(RtfRoundTrip, WriterOutputReadsBackToTheSameDocument)
{
    QTextDocument original;
    ASSERT_TRUE(readRtf(test::readLetterFixture(GetParam()), original).ok);
    const QByteArray written = writeRtf(original);
    EXPECT_TRUE(isAscii(written));

    QTextDocument copy;
    const RtfReadResult result = readRtf(written, copy);
    ASSERT_TRUE(result.ok);
    EXPECT_TRUE(result.warnings.isEmpty()) << result.warnings.join(u'|').toStdString();
    EXPECT_EQ(describeDocument(copy), describeDocument(original));
    EXPECT_EQ(pageSettings(copy), pageSettings(original));
    EXPECT_EQ(test::imageCount(copy), test::imageCount(original));
    // What the writer wrote once it writes again unchanged.
    EXPECT_EQ(writeRtf(copy), written);
}

// Test names may hold only letters, digits and underscores, so the extension with its dot is cut
// off: "lo_letter.rtf" runs as "lo_letter".
INSTANTIATE_TEST_SUITE_P(Fixtures, RtfRoundTrip, ::testing::ValuesIn(kFixtures),
                         [](const auto& item) { return QString(item.param).remove(u".rtf"_qs).toStdString(); });

// RTF in which a run's format differs from its paragraph mark's: written and read again,
// every run keeps its own format and no mark's format leaks into its runs.
class RtfFormatRoundTrip : public ::testing::TestWithParam<std::string> {};

// Compares run by run as well as by the document description, so that a format moving between a
// mark and its neighbouring text is seen.
TEST_P(RtfFormatRoundTrip, RunsKeepTheirOwnFormat)
{
    QTextDocument original;
    ASSERT_TRUE(readRtf(QByteArray::fromStdString(GetParam()), original).ok);
    QTextDocument copy;
    ASSERT_TRUE(readRtf(writeRtf(original), copy).ok);
    EXPECT_EQ(test::describeRuns(copy), test::describeRuns(original));
    EXPECT_EQ(describeDocument(copy), describeDocument(original));
}

// In the first string, for example, "Dear Sir," is plain but its mark is bold, and the next
// paragraph is plain again; a writer that emitted the mark's format too early would turn text
// bold. The last string builds a font name of 250 + 20 = 270 characters, its tail made of hex
// escapes.
INSTANTIATE_TEST_SUITE_P(
    MarksAndRuns, RtfFormatRoundTrip,
    ::testing::Values<std::string>(
        R"({\rtf1 Dear Sir,{\b\par}plain note line\par})", R"({\rtf1 \b bold mark {\b0 plain}\par})",
        R"({\rtf1 {\i italic}{\ul\strike\super\par}plain{\i\par}})",
        R"({\rtf1{\colortbl;\red200\green0\blue0;\red0\green0\blue255;})"
        R"(black{\cf1\highlight2\fs40\par}{\cf2 blue}{\ulwave\par}})",
        R"({\rtf1{\fonttbl{\f0 DejaVu Sans;}{\f1 DejaVu Serif;}}\f1\fs18 serif{\f0\fs24 sans}\par})",
        R"({\rtf1 {\field{\*\fldinst HYPERLINK "https://x.example"}{\fldrslt\ul\cf0 link}}{\b\par}})",
        R"({\rtf1\trowd\cellx2000\cellx4000\intbl {\i a}{\b\cell}b\cell\row})",
        // What the fuzzer found: names and link targets that could not be written back.
        R"({\rtf1{\fonttbl{\f0 [Bold] Sans\u0 \tab;}}\f0 text\par})",
        R"({\rtf1 {\field{\*\fldinst HYPERLINK "a\u0 b\u10 c"}{\fldrslt link}} {\field)"
        R"({\*\fldinst HYPERLINK x"y}{\fldrslt q}}\par})",
        // A long name arrives in one piece and, written back, escape by escape.
        "{\\rtf1{\\fonttbl{\\f1 " + std::string(250, 'x') + QByteArray("\\'e9").repeated(20).toStdString() +
            ";}}\\f1 long name\\par}"));

TEST(RtfWriter, EditorDocumentRoundTrips)
{
    QTextDocument original;
    buildEditorDocument(original);
    const QByteArray written = writeRtf(original);
    EXPECT_TRUE(isAscii(written));
    QTextDocument copy;
    ASSERT_TRUE(readRtf(written, copy).ok);
    EXPECT_EQ(describeDocument(copy), describeDocument(original));
    EXPECT_EQ(pageSettings(copy), pageSettings(original));
    EXPECT_EQ(copy.defaultFont().family(), u"DejaVu Sans");

    const QList<QTextTable*> tables = test::tables(copy);
    ASSERT_EQ(tables.size(), 1);
    // Spans are checked directly as well, so the test does not rest on the description alone: two
    // columns from the first merge, two rows from the second.
    EXPECT_EQ(tables[0]->cellAt(0, 0).columnSpan(), 2);
    EXPECT_EQ(tables[0]->cellAt(1, 2).rowSpan(), 2);
    const QStringList cells = test::cellTexts(*tables[0]);
    // Nine grid cells less the two swallowed by the merges leave seven.
    EXPECT_EQ(cells.size(), 7);
    EXPECT_EQ(cells, test::cellTexts(*test::tables(original).first()));
    ASSERT_EQ(test::imageCount(copy), 1);
}

TEST(RtfWriter, EscapesTextAsAsciiWithFallbacks)
{
    QTextDocument doc;
    QTextCursor(&doc).insertText(u"{a}\\b é€Ж😀\tx"_qs);
    const QByteArray rtf = writeRtf(doc);
    // A character becomes its signed 16-bit code plus a fallback for readers without Unicode: é is
    // 233 with byte e9, € is 8364 with byte 80, and Ж, which code page 1252 lacks, gets a question
    // mark. The emoji is written as two surrogates: 0xD83D is 55357, less 65536 gives -10179, and
    // 0xDE00 gives -8704. The paper width is expected although the document has no page settings
    // of its own.
    for (const char* expected : {"\\{a\\}\\\\b", "\\u233\\'e9", "\\u8364\\'80", "\\u1046?", "\\u-10179?\\u-8704?",
                                 "\\tab x", "\\ansicpg1252", "\\paperw12240"})
        EXPECT_TRUE(rtf.contains(expected)) << expected << "\n" << rtf.constData();
}

// The target stands between quotes in the field, so a bare quote would end it early; the link
// therefore comes back with %22 in place of each quote.
TEST(RtfWriter, QuoteInALinkIsPercentEncoded)
{
    QTextDocument doc;
    QTextCharFormat link;
    link.setAnchor(true);
    link.setAnchorHref(u"https://example.org/?q=\"x\""_qs);
    QTextCursor(&doc).insertText(u"go"_qs, link);
    QTextDocument copy;
    ASSERT_TRUE(readRtf(writeRtf(doc), copy).ok);
    QTextCursor cursor(&copy);
    // charFormat describes the character before the cursor, so position 1 reads the first letter.
    cursor.setPosition(1);
    EXPECT_EQ(cursor.charFormat().anchorHref(), u"https://example.org/?q=%22x%22");
}

TEST(RtfWriter, PageBreakAfterBecomesBreakBeforeTheNextParagraph)
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    cursor.insertText(u"one"_qs);
    QTextBlockFormat after;
    after.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysAfter);
    cursor.setBlockFormat(after);
    // The explicit default format keeps the new paragraph from inheriting the break of the first,
    // so the break found on it later can come only from the conversion.
    cursor.insertBlock(QTextBlockFormat());
    cursor.insertText(u"two"_qs);
    QTextDocument copy;
    ASSERT_TRUE(readRtf(writeRtf(doc), copy).ok);
    EXPECT_EQ(copy.toPlainText(), u"one\ntwo");
    EXPECT_EQ(copy.lastBlock().blockFormat().pageBreakPolicy(), QTextFormat::PageBreak_AlwaysBefore);
    EXPECT_EQ(copy.firstBlock().blockFormat().pageBreakPolicy(), QTextFormat::PageBreak_Auto);
}

TEST(RtfPlainText, PlainTextInAndOut)
{
    // Mixes CRLF, bare LF and an empty line. CRLF must count as a single break, and the empty line
    // must survive.
    const QString text = u"Line {one} \\ done\r\nSecond\tline\n\nÆ after an empty line"_qs;
    const QByteArray rtf = plainTextToRtf(text, u"Courier New"_qs, 10);
    EXPECT_TRUE(looksLikeRtf(rtf));
    EXPECT_TRUE(isAscii(rtf));
    EXPECT_EQ(rtfToPlainText(rtf), QString(text).replace(u"\r\n"_qs, u"\n"_qs));
    QTextDocument doc;
    ASSERT_TRUE(readRtf(rtf, doc).ok);
    EXPECT_EQ(doc.begin().charFormat().fontFamilies().toStringList().value(0), u"Courier New");
    EXPECT_EQ(doc.begin().charFormat().fontPointSize(), 10);

    // Input without an RTF header is returned unchanged, braces and backslash included.
    EXPECT_EQ(rtfToPlainText("not rtf {\\b at all}"), u"not rtf {\\b at all}");
    // The line break and the paragraph end each give a line feed, the picture's hex data gives
    // nothing, and the end of cell and row together add just one line feed after "c".
    EXPECT_EQ(rtfToPlainText(R"({\rtf1 a\line b{\pict\pngblip 00}\par\trowd\cellx100\intbl c\cell\row})"),
              u"a\nb\nc\n");
}

// Everything the writer produces opens in LibreOffice with the same text and pictures.
TEST(RtfWriterInterop, LibreOfficeReadsTheSameTextAndPictures)
{
    if (test::sofficeProgram().isEmpty())
        GTEST_SKIP() << "soffice (libreoffice-writer-nogui) is not installed";
    QTemporaryDir dir;
    QStringList files;
    QHash<QString, QTextDocument*> documents;
    // Owns the documents for the whole test, while the hash holds plain pointers. Moving a
    // unique_ptr does not move the document, so those pointers stay valid as the vector grows.
    std::vector<std::unique_ptr<QTextDocument>> keep;
    const auto add = [&](const QString& name, std::unique_ptr<QTextDocument> doc) {
        const QString path = dir.filePath(name + u".rtf"_qs);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(writeRtf(*doc));
        files << path;
        // The pointer has to be taken before the next line gives up ownership.
        documents.insert(name, doc.get());
        keep.push_back(std::move(doc));
    };
    for (const QString& fixture : kFixtures) {
        auto doc = std::make_unique<QTextDocument>();
        ASSERT_TRUE(readRtf(test::readLetterFixture(fixture), *doc).ok);
        add(QString(fixture).remove(u".rtf"_qs), std::move(doc));
    }
    auto built = std::make_unique<QTextDocument>();
    buildEditorDocument(*built);
    add(u"editor_document"_qs, std::move(built));

    QString error;
    // The results are looked up by the base name of the input, and the HTML goes to a subdirectory
    // of its own.
    ASSERT_TRUE(test::convertWithSoffice(files, u"txt:Text (encoded):UTF8"_qs, dir.path(), &error))
        << error.toStdString();
    ASSERT_TRUE(test::convertWithSoffice(files, u"html:HTML (StarWriter)"_qs, dir.filePath(u"html"_qs), &error))
        << error.toStdString();
    static const QRegularExpression imageTag(u"<img\\b"_qs, QRegularExpression::CaseInsensitiveOption);
    for (auto it = documents.cbegin(); it != documents.cend(); ++it) {
        const QString text = test::readText(dir.filePath(it.key() + u".txt"_qs));
        ASSERT_FALSE(text.isEmpty()) << it.key().toStdString();
        // Both sides go through the same normalisation, so only differences that outlast it count.
        EXPECT_EQ(test::normalisedText(text).toStdString(),
                  test::normalisedText(it.value()->toPlainText()).toStdString())
            << it.key().toStdString();
        const QString html = test::readText(dir.filePath(u"html/"_qs + it.key() + u".html"_qs));
        EXPECT_EQ(html.count(imageTag), test::imageCount(*it.value())) << it.key().toStdString();
    }
}

} // namespace
} // namespace qvr
