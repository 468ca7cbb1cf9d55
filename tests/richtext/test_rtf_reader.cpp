/*
 * Tests of the RTF reader from three sides: whole fixture documents whose text, formats, tables,
 * pictures and page are looked up after reading; short literals that pin down the escape rules;
 * and small documents for format scoping, line spacing, table grids and the splitting of very long
 * paragraphs. The lookup helpers find a run by its text, so a check names a phrase and not a
 * position. Where soffice is installed, the plain text of several fixtures is also compared with
 * LibreOffice's. readRtf fills the document it is given and returns ok, error, warnings and page
 * data beside it.
 */
#include "richtext/rtf_reader.h"

#include "richtext/rtf_writer.h"

#include "richtext/richtext_test_util.h"

#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <gtest/gtest.h>

namespace qvr {
namespace {

using test::imageCount;
using test::readLetterFixture;

// The format of the first character of the first occurrence of `text`.
QTextCharFormat formatAt(const QTextDocument& document, const QString& text)
{
    // The search is case sensitive, which keeps a check on Guidelines from landing in the link
    // text "appeal guidelines".
    QTextCursor found = document.find(text, 0, QTextDocument::FindCaseSensitively);
    // Text that is not found gives an empty format without colour, link or bold.
    if (found.isNull())
        return {};
    QTextCursor cursor(const_cast<QTextDocument*>(&document));
    // charFormat() describes the character before the cursor, so the cursor goes one past the
    // start: for a match at 10 it stands at 11 and reports the character at 10.
    cursor.setPosition(found.selectionStart() + 1);
    return cursor.charFormat();
}

QTextBlockFormat blockFormatAt(const QTextDocument& document, const QString& text)
{
    // find() matches within one paragraph, so the text must not cross a paragraph end.
    const QTextCursor found = document.find(text, 0, QTextDocument::FindCaseSensitively);
    return found.isNull() ? QTextBlockFormat() : found.block().blockFormat();
}

QString family(const QTextCharFormat& format)
{
    return format.fontFamilies().toStringList().value(0);
}

RtfReadResult readFixture(const QString& name, QTextDocument& document)
{
    const QByteArray data = readLetterFixture(name);
    // EXPECT and not ASSERT, because ASSERT needs a function that returns void. With no data the
    // reader goes on to refuse the empty input, so a caller's check of ok fails as well.
    EXPECT_FALSE(data.isEmpty()) << "missing fixture " << name.toStdString();
    return readRtf(data, document);
}

TEST(RtfReaderFixtures, LibreOfficeLetterKeepsTextFormatsLayoutAndPage)
{
    QTextDocument doc;
    const RtfReadResult result = readFixture(QStringLiteral("lo_letter.rtf"), doc);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_TRUE(result.warnings.isEmpty()) << result.warnings.join(u'|').toStdString();

    const QString text = doc.toPlainText();
    EXPECT_TRUE(text.contains(u"Re: Claim [~Claim Number~] for [~Patient Name~]"));
    EXPECT_TRUE(text.contains(u"Café résumé — naïve “quotes” € 5 bigger"));

    EXPECT_EQ(family(formatAt(doc, u"Riverside"_qs)), u"Liberation Sans");
    EXPECT_EQ(formatAt(doc, u"Riverside"_qs).fontPointSize(), 16);
    EXPECT_EQ(formatAt(doc, u"Riverside"_qs).fontWeight(), QFont::Bold);
    EXPECT_EQ(family(formatAt(doc, u"We appeal"_qs)), u"Liberation Serif");
    EXPECT_NE(formatAt(doc, u"We appeal"_qs).fontWeight(), QFont::Bold);
    EXPECT_EQ(formatAt(doc, u"denial"_qs).fontWeight(), QFont::Bold);
    EXPECT_TRUE(formatAt(doc, u"services"_qs).fontItalic());
    // The leading blank is the character looked at, as formatAt reports the first one of the
    // match.
    EXPECT_FALSE(formatAt(doc, u" were"_qs).fontItalic());
    EXPECT_EQ(formatAt(doc, u"medically"_qs).underlineStyle(), QTextCharFormat::SingleUnderline);
    EXPECT_EQ(formatAt(doc, u"payment is"_qs).foreground().color(), QColor(0xc0, 0, 0));
    EXPECT_EQ(formatAt(doc, u"review"_qs).background().color(), QColor(0xff, 0xff, 0));
    EXPECT_EQ(family(formatAt(doc, u"$1,234"_qs)), u"DejaVu Sans Mono");
    EXPECT_EQ(formatAt(doc, u"$1,234"_qs).fontPointSize(), 10);
    EXPECT_EQ(formatAt(doc, u"bigger"_qs).fontPointSize(), 14);

    const QTextCharFormat link = formatAt(doc, u"appeal guidelines"_qs);
    EXPECT_TRUE(link.isAnchor());
    EXPECT_EQ(link.anchorHref(), u"https://www.example.org/appeals?id=7");
    EXPECT_FALSE(formatAt(doc, u"Guidelines"_qs).isAnchor());

    EXPECT_EQ(blockFormatAt(doc, u"Riverside"_qs).alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(blockFormatAt(doc, u"Patient Business"_qs).alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    const QTextBlockFormat justified = blockFormatAt(doc, u"We appeal"_qs);
    EXPECT_EQ(justified.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
    // Margins are held in pixels; multiplied back they give the twips of the file: 720 is half an
    // inch, 360 a quarter, 144 a tenth.
    EXPECT_DOUBLE_EQ(justified.leftMargin() * kTwipsPerPixel, 720);
    EXPECT_DOUBLE_EQ(justified.rightMargin() * kTwipsPerPixel, 360);
    EXPECT_DOUBLE_EQ(justified.textIndent() * kTwipsPerPixel, 360);
    EXPECT_DOUBLE_EQ(justified.topMargin() * kTwipsPerPixel, 144);
    const QList<QTextOption::Tab> tabs = blockFormatAt(doc, u"Total charges"_qs).tabPositions();
    ASSERT_EQ(tabs.size(), 1);
    EXPECT_EQ(tabs.first().type, QTextOption::RightTab);
    EXPECT_DOUBLE_EQ(tabs.first().position * kTwipsPerPixel, 4320);
    EXPECT_EQ(blockFormatAt(doc, u"Second page"_qs).pageBreakPolicy(), QTextFormat::PageBreak_AlwaysBefore);
    EXPECT_EQ(blockFormatAt(doc, u"Guidelines"_qs).pageBreakPolicy(), QTextFormat::PageBreak_Auto);

    EXPECT_EQ(imageCount(doc), 1);
    const PageSettings page = pageSettings(doc);
    // The reader reports the page both in its result and in the document; the two must agree.
    EXPECT_EQ(page, result.page);
    EXPECT_TRUE(result.hasPageSettings);
    // 8.5 by 11 inches, with margins of 1 inch at the left and 0.75 inch at top and bottom.
    EXPECT_EQ(page.paperWidth, 12240);
    EXPECT_EQ(page.paperHeight, 15840);
    EXPECT_EQ(page.marginLeft, 1440);
    EXPECT_EQ(page.marginTop, 1080);
    EXPECT_EQ(page.marginBottom, 1080);
}

TEST(RtfReaderFixtures, LibreOfficeTablesKeepCellsAndSpans)
{
    QTextDocument doc;
    ASSERT_TRUE(readFixture(QStringLiteral("lo_tables.rtf"), doc).ok);
    const QList<QTextTable*> tables = test::tables(doc);
    ASSERT_EQ(tables.size(), 2);
    EXPECT_EQ(tables[0]->rows(), 4);
    EXPECT_EQ(tables[0]->columns(), 3);
    // Eleven texts for 4 times 3 positions: Total spans two columns in the last row and is listed
    // once.
    EXPECT_EQ(test::cellTexts(*tables[0]),
              QStringList({u"Date"_qs, u"Code"_qs, u"Amount"_qs, u"01/05/2024"_qs, u"99213"_qs, u"$125.00"_qs,
                           u"01/09/2024"_qs, u"80053"_qs, u"$48.10"_qs, u"Total"_qs, u"$173.10"_qs}));
    EXPECT_EQ(tables[0]->cellAt(3, 0).columnSpan(), 2);
    EXPECT_EQ(tables[0]->format().border(), 1);
    EXPECT_EQ(formatAt(doc, u"Amount"_qs).fontWeight(), QFont::Bold);
    EXPECT_EQ(test::cellTexts(*tables[1]),
              QStringList({u"Payer"_qs, u"Acme Health Plan"_qs, u"Status"_qs, u"Denied — resubmitted"_qs}));
    const QString text = doc.toPlainText();
    // toPlainText() runs through tables in document order, so rising positions show that each
    // table stands in its place between the paragraphs.
    EXPECT_LT(text.indexOf(u"Itemized"), text.indexOf(u"Date"));
    EXPECT_LT(text.indexOf(u"$173.10"), text.indexOf(u"Between the tables."));
    EXPECT_LT(text.indexOf(u"Between the tables."), text.indexOf(u"Payer"));
    EXPECT_TRUE(text.endsWith(u"End of statement."));
    EXPECT_EQ(pageSettings(doc).marginLeft, 1800);
}

TEST(RtfReaderFixtures, PicturesBecomeImageResourcesAtTheirShownSize)
{
    QTextDocument doc;
    ASSERT_TRUE(readFixture(QStringLiteral("lo_pictures.rtf"), doc).ok);
    EXPECT_EQ(imageCount(doc), 3);
    QStringList names;
    // Goes through the fragments in document order, so names[0] to names[2] are the pictures from
    // first to last.
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat())
                continue;
            const QTextImageFormat image = f.toImageFormat();
            const QImage resource = doc.resource(QTextDocument::ImageResource, QUrl(image.name())).value<QImage>();
            EXPECT_FALSE(resource.isNull()) << image.name().toStdString();
            EXPECT_GT(image.width(), 0);
            names << image.name();
            // True just for the second picture, whose name was added above. Its decoded size and
            // its kept source bytes are both checked.
            if (names.size() == 2) {
                EXPECT_EQ(resource.size(), QSize(64, 40)); // the JPEG
                EXPECT_TRUE(imageSourceData(doc, image.name()).startsWith("\xFF\xD8"));
            }
        }
    }
    ASSERT_EQ(names.size(), 3);
    // The same logo twice is one resource, shown at two sizes.
    EXPECT_EQ(names[0], names[2]);
    EXPECT_NE(names[0], names[1]);
}

TEST(RtfReaderFixtures, StyledDocumentSkipsWhatIsNotBodyText)
{
    QTextDocument doc;
    const RtfReadResult result = readFixture(QStringLiteral("hw_styled.rtf"), doc);
    ASSERT_TRUE(result.ok);
    const QString text = doc.toPlainText();
    EXPECT_TRUE(text.startsWith(u"Appeal of Denied Claim\n"));
    // Phrases that stand outside the body, such as header, hidden text and field instructions; one
    // of them in the result means that a group was not skipped.
    for (const char16_t* absent : {u"Header text", u"hidden remark", u"Old ansi text", u"Business Office;",
                                   u"heading 1", u"Appeal letter", u"PAGE", u"HYPERLINK", u"Segoe"})
        EXPECT_FALSE(text.contains(QStringView(absent))) << QString::fromUtf16(absent).toStdString();
    EXPECT_TRUE(text.contains(u"denied on 02/14/2024 — we disagree. Résumé of care attached."));
    EXPECT_TRUE(text.contains(u"Unicode text ★ star"));
    EXPECT_TRUE(text.contains(u"the page number 1."));
    EXPECT_TRUE(text.contains(u"Sincerely,\nBusiness Office")); // \line

    EXPECT_EQ(formatAt(doc, u"the payer policy"_qs).anchorHref(), u"http://www.example.com/policy");
    EXPECT_EQ(formatAt(doc, u"the payer policy"_qs).foreground().color(), QColor(0, 0, 255));
    // A link to a place inside the document is given as # and the name of that place.
    EXPECT_EQ(formatAt(doc, u"the reference"_qs).anchorHref(), u"#ref1");
    EXPECT_FALSE(formatAt(doc, u" and the page"_qs).isAnchor());
    EXPECT_EQ(family(formatAt(doc, u"Patient:"_qs)), u"Calibri");
    EXPECT_EQ(formatAt(doc, u"Patient:"_qs).fontPointSize(), 11);
    EXPECT_EQ(formatAt(doc, u"Appeal of"_qs).fontPointSize(), 16);
    EXPECT_EQ(blockFormatAt(doc, u"The claim"_qs).alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
    EXPECT_EQ(blockFormatAt(doc, u"Attachment page"_qs).pageBreakPolicy(), QTextFormat::PageBreak_Auto);

    EXPECT_EQ(imageCount(doc), 1); // the PNG; the metafile fallback beside it is not read
    const QList<QTextTable*> tables = test::tables(doc);
    ASSERT_EQ(tables.size(), 1);
    EXPECT_EQ(tables[0]->rows(), 2);
    EXPECT_EQ(tables[0]->columns(), 2);
    // The cell spans both rows, so the 2 by 2 grid has three texts, with Service listed once.
    EXPECT_EQ(tables[0]->cellAt(0, 0).rowSpan(), 2);
    EXPECT_EQ(test::cellTexts(*tables[0]), QStringList({u"Service"_qs, u"Billed"_qs, u"$980.00"_qs}));

    // The first section's page wins over the document's.
    EXPECT_EQ(result.page.marginLeft, 1800);
    EXPECT_EQ(result.page.marginBottom, 1296);
}

TEST(RtfReaderFixtures, CodePagesFollowTheDocumentAndTheFont)
{
    QTextDocument doc;
    ASSERT_TRUE(readFixture(QStringLiteral("hw_cp1251.rtf"), doc).ok);
    // The whole text is compared, so a wrong code page in one of the three lines shows, as does a
    // stray paragraph.
    EXPECT_EQ(doc.toPlainText(), u"Привет, мир!\nCafé\nźá");

    QTextDocument simple;
    ASSERT_TRUE(readFixture(QStringLiteral("hw_simple.rtf"), simple).ok);
    EXPECT_TRUE(simple.toPlainText().contains(u"Café € 12 — em dash"));
    EXPECT_TRUE(simple.toPlainText().contains(u"The patient’s stay"));
    EXPECT_TRUE(formatAt(simple, u"4471"_qs).fontItalic());
    EXPECT_FALSE(formatAt(simple, u". The"_qs).fontItalic());
    EXPECT_EQ(formatAt(simple, u"AUTH"_qs).foreground().color(), QColor(0, 0, 255));
    EXPECT_EQ(formatAt(simple, u"Tabs"_qs).foreground().color(), QColor(0, 128, 0));
    EXPECT_EQ(blockFormatAt(simple, u"Notice"_qs).lineHeightType(), QTextBlockFormat::ProportionalHeight);
    EXPECT_NEAR(blockFormatAt(simple, u"Notice"_qs).lineHeight(), 115, 0.01);
}

// Reader and LibreOffice agree on the text of every fixture that LibreOffice reads
// faithfully (its text export keeps hidden text and both halves of \upr).
TEST(RtfReaderFixtures, TextMatchesLibreOffice)
{
    // Skips rather than fails where LibreOffice is missing, so the suite also runs on machines
    // without it.
    if (test::sofficeProgram().isEmpty())
        GTEST_SKIP() << "soffice (libreoffice-writer-nogui) is not installed";
    const QStringList names{u"lo_letter.rtf"_qs, u"lo_tables.rtf"_qs, u"lo_pictures.rtf"_qs, u"lo_international.rtf"_qs,
                            u"lo_notice.rtf"_qs, u"hw_simple.rtf"_qs, u"hw_cp1251.rtf"_qs};
    QTemporaryDir dir;
    QStringList paths;
    for (const QString& name : names)
        paths << test::letterFixturePath(name);
    QString error;
    // One call converts all seven files; the export is asked for as UTF-8, the encoding readText
    // decodes.
    ASSERT_TRUE(test::convertWithSoffice(paths, u"txt:Text (encoded):UTF8"_qs, dir.path(), &error))
        << error.toStdString();
    for (const QString& name : names) {
        QTextDocument doc;
        readFixture(name, doc);
        // LibreOffice keeps the base name, so lo_letter.rtf becomes lo_letter.txt in the output
        // folder. replace() changes its string in place, hence the copy of the const name.
        const QString expected = test::readText(dir.filePath(QString(name).replace(u".rtf"_qs, u".txt"_qs)));
        // Both sides are normalised first, so picture placeholders, blank lines and the kind of
        // line break do not count as differences.
        EXPECT_EQ(test::normalisedText(doc.toPlainText()).toStdString(), test::normalisedText(expected).toStdString())
            << name.toStdString();
    }
}

// rtf is a C string that ends at its first NUL byte, so an input with NULs cannot be written as
// such a case.
struct TextCase {
    const char* name;
    const char* rtf;
    const char16_t* text;
};

void PrintTo(const TextCase& item, std::ostream* out)
{
    *out << item.name;
}

class RtfReaderText : public ::testing::TestWithParam<TextCase> {};

TEST_P(RtfReaderText, GivesTheText)
{
    QTextDocument doc;
    const RtfReadResult result = readRtf(QByteArray(GetParam().rtf), doc);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(doc.toPlainText().toStdU16String(), std::u16string(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(
    Escapes, RtfReaderText,
    ::testing::Values(TextCase{"UnicodeSkipsOneFallback", R"({\rtf1 a\u8364?b})", u"a€b"},
                      TextCase{"UnicodeSkipCountFromUc", R"({\rtf1\uc2 a\u8364\'80\'80b})", u"a€b"},
                      TextCase{"UcZeroSkipsNothing", R"({\rtf1\uc0 a\u233 b})", u"aéb"},
                      TextCase{"SkipCountsControlWordAsOne", R"({\rtf1 a\u233\'e9b})", u"aéb"},
                      TextCase{"GroupEndStopsSkipping", R"({\rtf1\uc3 {a\u233}bc})", u"aébc"},
                      TextCase{"NegativeUnicode", R"({\rtf1 \u-4064?})", u"\uF020"},
                      TextCase{"SurrogatePair", R"({\rtf1 \u-10179?\u-8704?})", u"\U0001F600"},
                      TextCase{"UcIsScopedToGroup", R"({\rtf1 {\uc2 \u233 xx}\u233 y})", u"éé"},
                      TextCase{"HexInDocumentCodePage", R"({\rtf1\ansi\ansicpg1250 \'9f})", u"ź"},
                      TextCase{"HexDefaultsTo1252", R"({\rtf1 \'93q\'94})", u"“q”"},
                      TextCase{"EscapedSpecials", R"({\rtf1 \{x\}\\})", u"{x}\\"},
                      TextCase{"SymbolWords", R"({\rtf1 \emdash\endash\bullet\lquote\rquote\ldblquote\rdblquote})",
                               u"—–•‘’“”"},
                      TextCase{"SpacesAndHyphens", R"({\rtf1 a\~b\-c\_d})", u"a b\u00ADc\u2011d"},
                      TextCase{"DelimiterSpaceIsEaten", R"({\rtf1\b bold\b0  two})", u"bold two"},
                      TextCase{"LineAndTab", R"({\rtf1 a\line b\tab c})", u"a\nb\tc"},
                      TextCase{"ParagraphsAndEmptyOnes", R"({\rtf1 a\par\par b\par})", u"a\n\nb"},
                      TextCase{"CrLfInSourceIgnored", "{\\rtf1 a\r\nb}", u"ab"},
                      TextCase{"StarredUnknownSkipped", R"({\rtf1 a{\*\unknowndest hidden {nested}}b})", u"ab"},
                      TextCase{"UnknownWordIgnored", R"({\rtf1 a\madeupword42 b})", u"ab"},
                      TextCase{"BinarySkippedWithBraces", "{\\rtf1 a{\\*\\x\\bin4 }}{\\}b}", u"ab"},
                      TextCase{"BinOutsideDestinationSkipped", "{\\rtf1 a\\bin3 {}\\b}", u"ab"},
                      TextCase{"FieldWithoutResultShowsNothing", R"({\rtf1 a{\field{\*\fldinst PAGE}}b})", u"ab"},
                      TextCase{"ObjectShowsItsResult",
                               R"({\rtf1 a{\object\objemb{\*\objclass Paint}{\*\objdata 0102}{\result r}}b})", u"arb"},
                      TextCase{"ParagraphSeparatorBecomesLineBreak", R"({\rtf1 a\u8233?b})", u"a\nb"},
                      TextCase{"ControlCharactersDropped", "{\\rtf1 a\x01\x02\\u1?\\u65279?b}", u"ab"},
                      TextCase{"TextAfterDocumentIgnored", R"({\rtf1 a}trailing junk)", u"a"},
                      TextCase{"PageInParagraphSplitsIt", R"({\rtf1 a\page b})", u"a\nb"}),
    [](const auto& item) { return std::string(item.param.name); });

TEST(RtfReaderFormats, PlainResetsAndGroupsRestoreCharacterFormat)
{
    QTextDocument doc;
    // Sizes are in half points, so \fs40 gives 20. The first colour entry is empty and stands for
    // the automatic colour, which makes \cf1 red.
    ASSERT_TRUE(readRtf(QByteArray(R"({\rtf1{\fonttbl{\f0 Arial;}{\f1 Courier New;}}{\colortbl;\red255\green0\blue0;})"
                                   R"(\f1\fs40\b\i\cf1 A{\b0\ul B}C\plain D\super E\nosupersub\strike F})"),
                        doc)
                    .ok);
    const QTextCharFormat a = formatAt(doc, u"A"_qs);
    EXPECT_EQ(family(a), u"Courier New");
    EXPECT_EQ(a.fontPointSize(), 20);
    EXPECT_EQ(a.fontWeight(), QFont::Bold);
    EXPECT_TRUE(a.fontItalic());
    EXPECT_EQ(a.foreground().color(), QColor(Qt::red));
    // Inside the group bold is switched off and underline on; italic is inherited from outside.
    const QTextCharFormat b = formatAt(doc, u"B"_qs);
    EXPECT_NE(b.fontWeight(), QFont::Bold);
    EXPECT_TRUE(b.fontUnderline());
    EXPECT_TRUE(b.fontItalic());
    // The closing brace brings back the state before the group: bold again, no underline.
    const QTextCharFormat c = formatAt(doc, u"C"_qs);
    EXPECT_EQ(c.fontWeight(), QFont::Bold);
    EXPECT_FALSE(c.fontUnderline());
    // \plain goes back to the default font, here f0 Arial as no \deff is given, at 12 points and
    // with no colour.
    const QTextCharFormat d = formatAt(doc, u"D"_qs);
    EXPECT_EQ(family(d), u"Arial");
    EXPECT_EQ(d.fontPointSize(), 12);
    EXPECT_FALSE(d.fontItalic());
    EXPECT_EQ(d.foreground().style(), Qt::NoBrush);
    EXPECT_EQ(formatAt(doc, u"E"_qs).verticalAlignment(), QTextCharFormat::AlignSuperScript);
    EXPECT_TRUE(formatAt(doc, u"F"_qs).fontStrikeOut());
    EXPECT_EQ(formatAt(doc, u"F"_qs).verticalAlignment(), QTextCharFormat::AlignNormal);
}

TEST(RtfReaderFormats, PageBreaksLineSpacingAndDefaults)
{
    QTextDocument doc;
    const RtfReadResult result =
        readRtf(QByteArray(R"({\rtf1 one\par\page two\par\pard\pagebb three\par\pard\sl-360\slmult0 four\par)"
                           R"(\pard\sl480\slmult1 five\sect\sectd\sbknone six\sect seven})"),
                doc);
    ASSERT_TRUE(result.ok);
    // The input names no paper size or margins, so the page stays at its defaults and is marked as
    // not given.
    EXPECT_FALSE(result.hasPageSettings);
    EXPECT_EQ(result.page, PageSettings{});
    const QStringList expected{u"one"_qs, u"two"_qs, u"three"_qs, u"four"_qs, u"five"_qs, u"six"_qs, u"seven"_qs};
    // Seven paragraphs and no empty ones: \par followed by \page starts one new paragraph, not
    // two.
    EXPECT_EQ(doc.toPlainText().split(u'\n'), expected);
    const auto policy = [&](const QString& text) { return blockFormatAt(doc, text).pageBreakPolicy(); };
    EXPECT_EQ(policy(u"one"_qs), QTextFormat::PageBreak_Auto);
    EXPECT_EQ(policy(u"two"_qs), QTextFormat::PageBreak_AlwaysBefore);
    EXPECT_EQ(policy(u"three"_qs), QTextFormat::PageBreak_AlwaysBefore);
    EXPECT_EQ(policy(u"four"_qs), QTextFormat::PageBreak_Auto);
    EXPECT_EQ(policy(u"six"_qs), QTextFormat::PageBreak_Auto);           // continuous section
    EXPECT_EQ(policy(u"seven"_qs), QTextFormat::PageBreak_AlwaysBefore); // a new page section
    // A negative \sl is an exact height: 360 twips come out as 24, which is 15 twips to the pixel.
    EXPECT_EQ(blockFormatAt(doc, u"four"_qs).lineHeightType(), QTextBlockFormat::FixedHeight);
    EXPECT_DOUBLE_EQ(blockFormatAt(doc, u"four"_qs).lineHeight(), 24);
    // With \slmult1 the number counts 240ths of a line: 480 / 240 = 2 lines, or 200 percent.
    EXPECT_EQ(blockFormatAt(doc, u"five"_qs).lineHeightType(), QTextBlockFormat::ProportionalHeight);
    EXPECT_DOUBLE_EQ(blockFormatAt(doc, u"five"_qs).lineHeight(), 200);
}

TEST(RtfReaderFormats, RowsWithDifferentCellsShareOneGrid)
{
    QTextDocument doc;
    ASSERT_TRUE(readRtf(QByteArray(R"({\rtf1\trowd\cellx2000\cellx6000\intbl a\cell b\cell\row)"
                                   R"(\trowd\cellx2000\cellx4000\cellx6000\intbl c\cell d\cell e\cell\row)"
                                   R"(\pard after\par})"),
                        doc)
                    .ok);
    const QList<QTextTable*> tables = test::tables(doc);
    ASSERT_EQ(tables.size(), 1);
    // The grid takes its columns from the edges of both rows together: 2000, 4000 and 6000. In the
    // first row b runs from 2000 to 6000 and so covers columns 1 and 2.
    EXPECT_EQ(tables[0]->columns(), 3);
    EXPECT_EQ(tables[0]->cellAt(0, 1).columnSpan(), 2);
    EXPECT_EQ(test::cellTexts(*tables[0]), QStringList({u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs, u"e"_qs}));
    const QList<QTextLength> widths = tables[0]->format().columnWidthConstraints();
    ASSERT_EQ(widths.size(), 3);
    // The middle column lies between the edges 2000 and 4000, hence a width of 2000 twips.
    EXPECT_DOUBLE_EQ(widths[1].rawValue() * kTwipsPerPixel, 2000);
    EXPECT_TRUE(doc.toPlainText().endsWith(u"after"));
}

// A paragraph that Qt could not lay out in reasonable time and memory is split, at blanks
// where there are any, without losing or changing a character; its first line indent,
// space before and page break stay with its first part, its space after with its last.
TEST(RtfReaderFormats, ParagraphOfMegabytesIsSplitWithAWarning)
{
    // 19 characters 3000 times are 57000, followed by 50000 digits without a blank: the input has
    // a stretch that can be split at blanks and one that cannot.
    const QString words = u"claim denied again "_qs.repeated(3000);
    const QString solid = u"0123456789"_qs.repeated(5000);
    QTextDocument doc;
    const RtfReadResult result = readRtf(u"{\\rtf1 first\\par\\pard\\qj\\fi300\\sb100\\sa200\\pagebb "_qs.toLatin1() +
                                             words.toLatin1() + "{\\b " + solid.toLatin1() + "}\\par last}",
                                         doc);
    ASSERT_TRUE(result.ok);
    ASSERT_EQ(result.warnings.size(), 1);
    EXPECT_TRUE(result.warnings.first().contains(u"was split")) << result.warnings.first().toStdString();

    QString joined;
    QList<QTextBlock> parts;
    // Leaves out the first and last paragraphs, which are not part of the long one.
    for (QTextBlock block = doc.firstBlock().next(); block != doc.lastBlock(); block = block.next()) {
        // length() counts the paragraph separator too, hence the minus one. With 107000 characters
        // and at most 20000 a part there are at least six parts.
        EXPECT_LE(block.length() - 1, 20000);
        joined += block.text();
        parts << block;
    }
    // Joined without anything between them, the parts must give back the input, so the blank at a
    // cut stays with the part before it.
    EXPECT_EQ(joined, words + solid);
    ASSERT_GE(parts.size(), 4);
    EXPECT_TRUE(parts[0].text().endsWith(u' ')) << "split at a blank";
    EXPECT_TRUE(QStringList({u"claim"_qs, u"denied"_qs, u"again"_qs}).contains(parts[1].text().section(u' ', 0, 0)));
    for (const QTextBlock& part : parts) {
        const QTextBlockFormat f = part.blockFormat();
        const bool first = part == parts.first();
        const bool last = part == parts.last();
        EXPECT_EQ(f.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
        // An indent, space or page break repeated on later parts would make the split visible as
        // separate paragraphs.
        EXPECT_EQ(test::twipsText(f.textIndent()), first ? u"300" : u"0");
        EXPECT_EQ(test::twipsText(f.topMargin()), first ? u"100" : u"0");
        EXPECT_EQ(f.pageBreakPolicy(), first ? QTextFormat::PageBreak_AlwaysBefore : QTextFormat::PageBreak_Auto);
        EXPECT_EQ(test::twipsText(f.bottomMargin()), last ? u"200" : u"0");
    }
    EXPECT_EQ(doc.lastBlock().text(), u"last");

    // Written and read again, the parts stay as they are.
    QTextDocument again;
    const RtfReadResult reread = readRtf(writeRtf(doc), again);
    EXPECT_TRUE(reread.warnings.isEmpty()) << reread.warnings.join(u'|').toStdString();
    EXPECT_EQ(test::describeDocument(again), test::describeDocument(doc));
}

TEST(RtfReaderFormats, NotRtfIsAnErrorAndLeavesAnEmptyDocument)
{
    for (const char* data : {"", "plain note text", "{\\rtg1 x}", "\x89PNG\r\n"}) {
        QTextDocument doc;
        // Set before reading, so that the check below can tell an untouched document from a
        // cleared one.
        doc.setPlainText(u"old"_qs);
        const RtfReadResult result = readRtf(QByteArray(data), doc);
        EXPECT_FALSE(result.ok) << data;
        EXPECT_FALSE(result.error.isEmpty());
        EXPECT_EQ(doc.toPlainText(), u"old") << "a refused text must not touch the document";
    }
    // A UTF-8 byte order mark and blank space before the opening brace are accepted.
    EXPECT_TRUE(looksLikeRtf("\xEF\xBB\xBF \r\n{\\rtf1}"));
}

} // namespace
} // namespace qvr
