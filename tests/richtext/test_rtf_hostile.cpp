/*
 * Feeds damaged, oversized and contradictory RTF to the reader and checks that it ends in good
 * time with either an error or a document that can be used. Each case pairs a function that builds
 * the input with a piece of text that must survive, if there is one. Cases go through readSafely,
 * which reads the input, writes the document out, reads that again and compares text and character
 * formats. Stored sample files take the same path and must also be read with at least one warning.
 */
#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"

#include "richtext/richtext_test_util.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <functional>

namespace qvr {
namespace {

QByteArray repeated(const QByteArray& unit, int times)
{
    return unit.repeated(times);
}

// The input is made by a function, so the big ones are built when their test runs and not at
// registration. The name becomes part of the gtest name and must therefore be unique and made of
// letters and digits.
struct HostileCase {
    const char* name;
    std::function<QByteArray()> make;
    const char16_t* mustContain; // text the best-effort document keeps, or nullptr
};

void PrintTo(const HostileCase& item, std::ostream* out)
{
    *out << item.name;
}

// Reads, writes and reads again: no crash, no hang, and a document that can be saved with
// its text and the character format of every run.
void readSafely(const QByteArray& data, const char* name, const char16_t* mustContain)
{
    QElapsedTimer timer;
    timer.start();
    QTextDocument doc;
    const RtfReadResult result = readRtf(data, doc);
    // A failure here leaves just this function; the calling test goes on.
    ASSERT_TRUE(result.ok || !result.error.isEmpty()) << name;
    if (mustContain) {
        EXPECT_TRUE(doc.toPlainText().contains(QStringView(mustContain)))
            << name << ": " << doc.toPlainText().toStdString();
    }
    QTextDocument again;
    // Holds for a refused input too: whatever the document then contains, even nothing, must come
    // out as RTF that the reader accepts.
    EXPECT_TRUE(readRtf(writeRtf(doc), again).ok) << name;
    EXPECT_EQ(again.toPlainText(), doc.toPlainText()) << name;
    // EXPECT_TRUE on the comparison prints the name alone on failure; EXPECT_EQ would print both
    // lists, which can run to megabytes.
    EXPECT_TRUE(test::describeRuns(again) == test::describeRuns(doc)) << name << ": formats changed";
    // Generous for sanitizer builds; the inputs are at most a few megabytes.
    EXPECT_LT(timer.elapsed(), 5000) << name;
}

class RtfHostileInput : public ::testing::TestWithParam<HostileCase> {};

TEST_P(RtfHostileInput, GivesAnErrorOrABestEffortDocument)
{
    readSafely(GetParam().make(), GetParam().name, GetParam().mustContain);
}

const QByteArray kHeader("{\\rtf1\\ansi ");

INSTANTIATE_TEST_SUITE_P(
    Cases, RtfHostileInput,
    ::testing::Values(
        HostileCase{"Truncated", [] { return QByteArray("{\\rtf1 {\\b kept text"); }, u"kept text"},
        HostileCase{"TruncatedInsideControlWord", [] { return QByteArray("{\\rtf1 abc\\u12"); }, u"abc"},
        HostileCase{"TruncatedHexEscape", [] { return QByteArray("{\\rtf1 abc\\'e"); }, u"abc"},
        HostileCase{"TruncatedPicture", [] { return QByteArray("{\\rtf1 a{\\pict\\pngblip 89504e470d0a1a0a0000"); },
                    u"a"},
        HostileCase{"TruncatedTable", [] { return QByteArray("{\\rtf1\\trowd\\cellx100\\intbl c1\\cell c2"); }, u"c2"},
        HostileCase{"ExtraClosingBraces", [] { return QByteArray("{\\rtf1 a}}}}}b"); }, u"a"},
        HostileCase{"OnlyOpeningBraces", [] { return QByteArray("{\\rtf1 ") + repeated("{", 200000); }, nullptr},
        HostileCase{"DeepNestingWithText",
                    [] { return QByteArray("{\\rtf1 ") + repeated("{x", 50000) + repeated("}", 50000) + "}"; },
                    u"xxxx"},
        HostileCase{"HugeParameters",
                    [] {
                        // \\uc is capped at 16, so the sixteen y are the fallback of \\u65.
                        return QByteArray("{\\rtf1\\paperw99999999999999999\\margl-99999999999\\fs999999999999"
                                          "\\li-2147483648\\sl99999999999 x\\u99999999999?\\uc2147483647 \\u65 "
                                          "yyyyyyyyyyyyyyyyz\\cf99999999 \\f-5 w\\tx99999999999\\ansicpg99999999 v}");
                    },
                    u"xAzwv"},
        HostileCase{"HugeBin", [] { return QByteArray("{\\rtf1 a\\bin9999999999999 bbbb}"); }, u"a"},
        HostileCase{"NegativeBin", [] { return QByteArray("{\\rtf1 a\\bin-5 b}"); }, u"ab"},
        HostileCase{"LongControlWord", [] { return QByteArray("{\\rtf1 a\\") + repeated("x", 100000) + " b}"; }, u"ab"},
        HostileCase{"LongDigits", [] { return QByteArray("{\\rtf1 a\\fs") + repeated("9", 100000) + " b}"; }, u"ab"},
        HostileCase{"ManyColumns",
                    [] {
                        QByteArray row("\\trowd");
                        for (int i = 1; i <= 2000; ++i)
                            row += "\\cellx" + QByteArray::number(i * 10);
                        return QByteArray("{\\rtf1 ") + row + repeated("\\intbl x\\cell", 2000) + "\\row}";
                    },
                    u"x"},
        HostileCase{"ManyRowsOfAWideGrid",
                    [] {
                        // The first row sets up 64 columns. Each of the 20000 later rows has one
                        // cell that ends at the same 6400, so it lies across the whole grid of
                        // about 1.28 million positions.
                        QByteArray wide("\\trowd");
                        for (int i = 1; i <= 64; ++i)
                            wide += "\\cellx" + QByteArray::number(i * 100);
                        return QByteArray("{\\rtf1 ") + wide + "\\intbl w\\cell\\row" +
                               repeated("\\trowd\\cellx6400\\intbl r\\cell\\row", 20000) + "}";
                    },
                    u"w"},
        HostileCase{"MergesEverywhere",
                    [] {
                        // The edges run 100, 50, 900, so the second lies left of the first. In the
                        // first row the first cell continues a merge that nothing began, and four
                        // texts meet three definitions.
                        return QByteArray("{\\rtf1 ") +
                               repeated("\\trowd\\clvmrg\\clmrg\\cellx100\\clvmgf\\clmrg\\cellx50\\clvmrg\\cellx900"
                                        "\\intbl a\\cell b\\cell c\\cell d\\cell\\row",
                                        300) +
                               "}";
                    },
                    u"a"},
        HostileCase{"PictureClaimingHugeSize",
                    [] {
                        // A PNG header that declares 100000 x 100000 pixels.
                        return QByteArray("{\\rtf1 a{\\pict\\pngblip 89504e470d0a1a0a0000000d49484452000186a0000186a0"
                                          "0806000000}b}");
                    },
                    u"ab"},
        HostileCase{"MetafileAndGarbagePictures",
                    [] {
                        // The five bytes after \bin5 are closing braces that belong to the picture
                        // data; the sixth closes the picture group, which leaves b as body text.
                        return QByteArray("{\\rtf1 a{\\pict\\wmetafile8 0102zz}{\\pict\\jpegblip ffd8ff00}"
                                          "{\\pict\\dibitmap0 280000000a000000}{\\pict\\pngblip\\bin5 }}}}}}b}");
                    },
                    u"ab"},
        HostileCase{"FieldsWithoutEnds",
                    [] { return QByteArray("{\\rtf1 ") + repeated("{\\field{\\*\\fldinst HYPERLINK \"", 3000) + "x}"; },
                    nullptr},
        HostileCase{"LongLinkInstructionWithManyResults",
                    [] {
                        // Reading the instruction again for each result group made this take a minute.
                        return QByteArray("{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"https://example.org/") +
                               repeated("x", 150000) + "\"}" + repeated("{\\fldrslt r}", 15000) + "}}";
                    },
                    u"rrrrrrrr"},
        HostileCase{"OneParagraphOfMegabytes",
                    [] { return QByteArray("{\\rtf1 ") + repeated("claim denied again ", 150000) + "end}"; },
                    u"again end"},
        HostileCase{"WideRowDefinitionOverManyRows",
                    [] {
                        // One definition of 1024 cells serves 20000 rows that fill a single cell
                        // each, since no later \trowd replaces it: a full grid would have over 20
                        // million positions.
                        QByteArray wide("\\trowd");
                        for (int i = 1; i <= 1024; ++i)
                            wide += "\\cellx" + QByteArray::number(i * 10);
                        return QByteArray("{\\rtf1 ") + wide + repeated("\\intbl x\\cell\\row", 20000) + "}";
                    },
                    u"x"},
        HostileCase{"HugeFontAndColourTables",
                    [] {
                        // All 20000 fonts claim number 7, and \cf19999 picks the last of the
                        // colours, which count from 0.
                        return QByteArray("{\\rtf1{\\fonttbl") + repeated("{\\f7 Name;}", 20000) + "}{\\colortbl" +
                               repeated("\\red1;", 20000) + "}\\f7\\cf19999 t}";
                    },
                    u"t"},
        HostileCase{"NulsAndBinaryJunk",
                    [] {
                        QByteArray junk = kHeader + "start ";
                        // A fixed seed gives the same bytes on each run, so a failure can be
                        // repeated.
                        QRandomGenerator random(4242);
                        for (int i = 0; i < 200000; ++i) {
                            const char c = char(random.bounded(256));
                            // A closing brace could end the document group and with it the body,
                            // and the remaining junk would then go unread.
                            junk += (c == '}' ? 'x' : c);
                        }
                        return junk;
                    },
                    u"start"},
        HostileCase{"UnicodeSkipIntoBraces", [] { return QByteArray("{\\rtf1\\uc9 \\u233{\\b x}y}"); }, u"éxy"}),
    [](const auto& item) { return std::string(item.param.name); });

// Damaged documents the fuzzer made (kept as seeds for it too): each is repaired with a
// warning. Inputs that crash or hang the reader under the fuzzer go here as well.
TEST(RtfHostileInput, FuzzerSamplesAreReadWithRepairs)
{
    const QDir dir(test::letterFixturePath(QStringLiteral("fuzz")));
    const QStringList files = dir.entryList({QStringLiteral("*.rtf")}, QDir::Files);
    // Without this an empty or misplaced folder would pass, as the loop would check nothing.
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray data = file.readAll();
        readSafely(data, qPrintable(name), nullptr);
        // readSafely keeps its result to itself, so the file is read once more to see ok and the
        // warnings.
        QTextDocument doc;
        const RtfReadResult result = readRtf(data, doc);
        EXPECT_TRUE(result.ok) << name.toStdString();
        EXPECT_FALSE(result.warnings.isEmpty()) << name.toStdString();
    }
}

} // namespace
} // namespace qvr
