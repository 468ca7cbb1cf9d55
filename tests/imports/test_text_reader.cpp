/*
 * Checks how imported text is cut up: files into lines, delimited lines into fields, and
 * fixed-width lines into column ranges. The file tests write raw bytes to a temporary folder and
 * send the same path through TextLineReader and CountTextLines, which must agree on the number of
 * lines. The field tests work on strings in memory. Where samples sit in a table, the row's name
 * is printed on failure.
 */
#include "imports/text_reader.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qvr;

namespace {

// The static counter gives each call a new file name, so samples sharing one folder do not
// overwrite each other.
QString writeFile(const QTemporaryDir& dir, const QByteArray& bytes)
{
    static int n = 0;
    const QString path = dir.filePath(QStringLiteral("f%1.txt").arg(++n));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

// A false from readLine can mean the end or an error, so readFailed is asked after the loop. By
// then lineNumber must equal the lines returned, empty ones included.
QStringList readLines(const QString& path)
{
    TextLineReader reader;
    EXPECT_TRUE(reader.open(path));
    QStringList lines;
    QString line;
    while (reader.readLine(&line))
        lines.append(line);
    EXPECT_FALSE(reader.readFailed());
    EXPECT_EQ(reader.lineNumber(), lines.size());
    return lines;
}

struct FileCase {
    const char* name;
    QByteArray bytes;
    QStringList lines;
};

} // namespace

// Line ends, character sets and the counting that drives the progress bar, which must
// agree with the lines the import then reads.
TEST(TextLineReader, FilesOfEveryKind)
{
    const QString bigField(10000, u'x');
    // A line end closes a line and does not open another, so "a\r\nb\r\n" is two lines, while
    // "\r\r" holds an empty one. The character set is settled line by line: a lone E9 byte is not
    // valid UTF-8, so that line is read as Windows-1252 while its neighbours stay UTF-8.
    const std::vector<FileCase> cases = {
        {"empty file", "", {}},
        {"header only, no line end", "ACCT,NAME", {"ACCT,NAME"}},
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"LF with an empty line", "a\n\nb\n", {"a", "", "b"}},
        {"lone CR", "a\rb\rc", {"a", "b", "c"}},
        {"mixed ends", "a\r\rb\n\r\nc", {"a", "", "b", "", "c"}},
        {"UTF-8 with BOM",
         "\xEF\xBB\xBFJos\xC3\xA9\r\nM\xC3\xBCller",
         {QStringLiteral("Jos\u00e9"), QStringLiteral("M\u00fcller")}},
        {"Windows-1252 line among UTF-8 ones",
         "Jos\xC3\xA9\r\nJos\xE9 \x93quoted\x94 \x80\r\nplain",
         {QStringLiteral("Jos\u00e9"), QStringLiteral("Jos\u00e9 \u201cquoted\u201d \u20ac"), QStringLiteral("plain")}},
        {"BOM bytes only at the start are dropped",
         "a\n\xEF\xBB\xBF"
         "b",
         {"a", QStringLiteral("\ufeffb")}},
        {"10,000-character field", "1,\"" + bigField.toLatin1() + "\",2\n", {"1,\"" + bigField + "\",2"}},
    };
    QTemporaryDir dir;
    for (const FileCase& c : cases) {
        const QString path = writeFile(dir, c.bytes);
        EXPECT_EQ(readLines(path), c.lines) << c.name;
        EXPECT_EQ(CountTextLines(path), c.lines.size()) << c.name;
    }
    // Minus one tells a missing file from an empty one, which counts 0.
    EXPECT_EQ(CountTextLines(dir.filePath(QStringLiteral("missing.txt"))), -1);
    TextLineReader reader;
    EXPECT_FALSE(reader.open(dir.filePath(QStringLiteral("missing.txt"))));
}

// A CR LF split across two reading blocks is still one line end.
TEST(TextLineReader, LineEndAcrossBlocks)
{
    // 65,535 letters make the CR the last byte of the first 64 KiB and the LF the first byte after
    // it. Treating the two as separate ends would give three lines, the second one empty.
    QByteArray bytes(64 * 1024 - 1, 'a');
    bytes += "\r\nb\r\n";
    QTemporaryDir dir;
    const QString path = writeFile(dir, bytes);
    const QStringList lines = readLines(path);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].size(), 64 * 1024 - 1);
    EXPECT_EQ(lines[1], u"b");
    EXPECT_EQ(CountTextLines(path), 2);
}

namespace {

struct SplitCase {
    const char* name;
    QString line;
    QChar separator;
    std::optional<QChar> qualifier;
    QStringList fields;
    bool unclosed = false;
};

} // namespace

TEST(DelimitedLine, Splitting)
{
    const std::optional<QChar> dq = QChar(u'"');
    const std::optional<QChar> none;
    const QString bigField(10000, u'y');
    // An empty field between separators is kept, but a separator at the very end opens none:
    // "a,,b" would be three fields, "a,b," is two. An empty line has no fields at all.
    const std::vector<SplitCase> cases = {
        {"quoted separator", QStringLiteral("\"Smith, John\",42,,x"), u',', dq, {"Smith, John", "42", "", "x"}},
        {"no qualifier cuts at the comma",
         QStringLiteral("\"Smith, John\",42,,x"),
         u',',
         none,
         {"\"Smith", " John\"", "42", "", "x"}},
        {"doubled quote is one quote", QStringLiteral("\"say \"\"hi\"\"\",b"), u',', dq, {"say \"hi\"", "b"}},
        {"empty quoted field", QStringLiteral("\"\",b"), u',', dq, {"", "b"}},
        {"tab separated", QStringLiteral("a\tb c\t\td"), u'\t', dq, {"a", "b c", "", "d"}},
        {"trailing separator gives no extra field", QStringLiteral("a,b,"), u',', dq, {"a", "b"}},
        {"short line", QStringLiteral("only"), u',', dq, {"only"}},
        {"empty line", QString(), u',', dq, {}},
        {"text after the closing quote is kept", QStringLiteral("\"ab\"cd,e"), u',', dq, {"abcd", "e"}},
        {"apostrophe qualifier", QStringLiteral("'O''Brien, Pat';1"), u';', QChar(u'\''), {"O'Brien, Pat", "1"}},
        {"unclosed quote takes the rest of the line",
         QStringLiteral("1,\"open, never closed,3"),
         u',',
         dq,
         {"1", "open, never closed,3"},
         true},
        {"10,000 characters",
         QStringLiteral("1,\"") + bigField + QStringLiteral("\",2"),
         u',',
         dq,
         {"1", bigField, "2"}},
    };
    for (const SplitCase& c : cases) {
        DelimitedLine line(c.line, c.separator, c.qualifier);
        QStringList fields;
        QString f;
        while (line.next(&f))
            fields.append(f);
        EXPECT_EQ(fields, c.fields) << c.name;
        EXPECT_EQ(line.unclosedQualifier(), c.unclosed) << c.name;
    }
}

TEST(FixedWidthField, Positions)
{
    // Positions count from 1 and include both ends. The line has 18 characters, so 15 to 40 yields
    // the last four, with their padding.
    const QString line = QStringLiteral("A100  SMITH JOHN  ");
    EXPECT_EQ(FixedWidthField(line, 1, 6), u"A100  ");
    EXPECT_EQ(FixedWidthField(line, 7, 16), u"SMITH JOHN");
    EXPECT_EQ(FixedWidthField(line, 15, 40), u"HN  "); // a short line gives what it has
    EXPECT_EQ(FixedWidthField(line, 30, 40), u"");     // nothing past its end
    EXPECT_EQ(FixedWidthField(line, 0, 0), u"");       // positions never set
    EXPECT_EQ(FixedWidthField(line, 5, 4), u"");
}
