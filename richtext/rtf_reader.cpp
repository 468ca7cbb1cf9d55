#include "richtext/rtf_reader.h"

#include "richtext/code_page.h"

#include <QBuffer>
#include <QColor>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qvr {
namespace {

// Word nests a few dozen groups at most; anything deeper is junk or an attack.
constexpr int kMaxGroupDepth = 200;
constexpr int kMaxTableColumns = 64;
// Cells and merged cells of all tables together; a letter has a few hundred cells. Each
// merge re-indexes the whole table in Qt, so merges get the tighter budget.
constexpr qsizetype kMaxTableCells = 20000;
constexpr qsizetype kMaxMerges = 1000;
constexpr int kMaxTwips = 31680; // 22 inches, the largest page RTF writers offer
constexpr qsizetype kMaxFieldInstruction = 4096;
constexpr qsizetype kMaxFonts = 4096;
constexpr qsizetype kMaxFontName = 256;
constexpr qint64 kMaxImagePixels = 4096LL * 4096LL;
// Splits of paragraphs longer than kMaxParagraphChars are made at a blank this close to the
// limit when there is one, where the line would have wrapped anyway.
constexpr qsizetype kSplitSearch = 200;

enum class Dest : quint8 {
    Text,      // body text
    Skip,      // a destination whose content is ignored
    Container, // text dropped, but pictures and results inside it are read
    FontTable,
    ColorTable,
    FieldInst,
    Pict,
};

enum class Kw : quint16 {
    Unknown,
    // destinations
    FontTable,
    ColorTable,
    SkipDest,
    Field,
    FldInst,
    FldRslt,
    Pict,
    ShpPict,
    Container,
    Result,
    TextDest,
    // document
    Ansi,
    Mac,
    Pc,
    Pca,
    AnsiCpg,
    Deff,
    PaperW,
    PaperH,
    MargL,
    MargR,
    MargT,
    MargB,
    Landscape,
    PgWSxn,
    PgHSxn,
    MargLSxn,
    MargRSxn,
    MargTSxn,
    MargBSxn,
    LndscpSxn,
    Sectd,
    Sect,
    SbkNone,
    SbkPage,
    // font and colour tables
    F,
    FCharset,
    Cpg,
    Red,
    Green,
    Blue,
    // character
    Plain,
    B,
    I,
    Ul,
    UlNone,
    UlDot,
    UlDash,
    UlDashDot,
    UlDashDotDot,
    UlWave,
    Strike,
    Fs,
    Cf,
    Cb,
    Highlight,
    Super,
    Sub,
    NoSuperSub,
    Up,
    Dn,
    V,
    // paragraph
    Pard,
    Ql,
    Qc,
    Qr,
    Qj,
    Li,
    Ri,
    Fi,
    Sb,
    Sa,
    Sl,
    SlMult,
    Tx,
    Tqr,
    Tqc,
    Tqdec,
    PageBb,
    InTbl,
    // content
    Par,
    Line,
    Tab,
    Page,
    Cell,
    Row,
    NestCell,
    NestRow,
    U,
    Uc,
    Bin,
    Char,
    // tables
    Trowd,
    Trleft,
    Cellx,
    ClMgf,
    ClMrg,
    ClVmgf,
    ClVmrg,
    Brdrs,
    // pictures
    PngBlip,
    JpegBlip,
    DibBitmap,
    OtherPict,
    PicWGoal,
    PicHGoal,
    PicScaleX,
    PicScaleY,
};

struct KeywordEntry {
    std::string_view name;
    Kw kw;
    char16_t ch = 0; // for Kw::Char
};

// clang-format off
constexpr KeywordEntry kKeywords[] = {
    {"fonttbl", Kw::FontTable}, {"colortbl", Kw::ColorTable}, {"field", Kw::Field},
    {"fldinst", Kw::FldInst}, {"fldrslt", Kw::FldRslt}, {"pict", Kw::Pict}, {"shppict", Kw::ShpPict},
    {"object", Kw::Container}, {"shp", Kw::Container}, {"shpinst", Kw::Container}, {"sp", Kw::Container},
    {"sv", Kw::Container}, {"upr", Kw::Container}, {"result", Kw::Result}, {"ud", Kw::TextDest},
    {"listtext", Kw::TextDest}, {"pntext", Kw::TextDest},
    {"stylesheet", Kw::SkipDest}, {"info", Kw::SkipDest}, {"header", Kw::SkipDest}, {"headerl", Kw::SkipDest},
    {"headerr", Kw::SkipDest}, {"headerf", Kw::SkipDest}, {"footer", Kw::SkipDest}, {"footerl", Kw::SkipDest},
    {"footerr", Kw::SkipDest}, {"footerf", Kw::SkipDest}, {"footnote", Kw::SkipDest}, {"ftnsep", Kw::SkipDest},
    {"ftnsepc", Kw::SkipDest}, {"ftncn", Kw::SkipDest}, {"aftnsep", Kw::SkipDest}, {"aftnsepc", Kw::SkipDest},
    {"aftncn", Kw::SkipDest}, {"annotation", Kw::SkipDest}, {"atnid", Kw::SkipDest}, {"atnauthor", Kw::SkipDest},
    {"author", Kw::SkipDest}, {"buptim", Kw::SkipDest}, {"comment", Kw::SkipDest}, {"creatim", Kw::SkipDest},
    {"doccomm", Kw::SkipDest}, {"keywords", Kw::SkipDest}, {"operator", Kw::SkipDest}, {"printim", Kw::SkipDest},
    {"revtim", Kw::SkipDest}, {"subject", Kw::SkipDest}, {"title", Kw::SkipDest}, {"xe", Kw::SkipDest},
    {"tc", Kw::SkipDest}, {"txe", Kw::SkipDest}, {"rxe", Kw::SkipDest}, {"pn", Kw::SkipDest},
    {"pntxta", Kw::SkipDest}, {"pntxtb", Kw::SkipDest}, {"nonshppict", Kw::SkipDest}, {"objdata", Kw::SkipDest},
    {"objclass", Kw::SkipDest}, {"objname", Kw::SkipDest}, {"sn", Kw::SkipDest}, {"shprslt", Kw::SkipDest},
    {"private", Kw::SkipDest}, {"revtbl", Kw::SkipDest}, {"listtable", Kw::SkipDest},
    {"listoverridetable", Kw::SkipDest}, {"rsidtbl", Kw::SkipDest}, {"pgdsctbl", Kw::SkipDest},
    {"fldtype", Kw::SkipDest}, {"bkmkstart", Kw::SkipDest}, {"bkmkend", Kw::SkipDest},
    {"ansi", Kw::Ansi}, {"mac", Kw::Mac}, {"pc", Kw::Pc}, {"pca", Kw::Pca}, {"ansicpg", Kw::AnsiCpg},
    {"deff", Kw::Deff}, {"paperw", Kw::PaperW}, {"paperh", Kw::PaperH}, {"margl", Kw::MargL},
    {"margr", Kw::MargR}, {"margt", Kw::MargT}, {"margb", Kw::MargB}, {"landscape", Kw::Landscape},
    {"pgwsxn", Kw::PgWSxn}, {"pghsxn", Kw::PgHSxn}, {"marglsxn", Kw::MargLSxn}, {"margrsxn", Kw::MargRSxn},
    {"margtsxn", Kw::MargTSxn}, {"margbsxn", Kw::MargBSxn}, {"lndscpsxn", Kw::LndscpSxn}, {"sectd", Kw::Sectd},
    {"sect", Kw::Sect}, {"sbknone", Kw::SbkNone}, {"sbkcol", Kw::SbkNone}, {"sbkpage", Kw::SbkPage},
    {"sbkodd", Kw::SbkPage}, {"sbkeven", Kw::SbkPage},
    {"f", Kw::F}, {"fcharset", Kw::FCharset}, {"cpg", Kw::Cpg}, {"red", Kw::Red}, {"green", Kw::Green},
    {"blue", Kw::Blue},
    {"plain", Kw::Plain}, {"b", Kw::B}, {"i", Kw::I}, {"ul", Kw::Ul}, {"ulw", Kw::Ul}, {"uldb", Kw::Ul},
    {"ulth", Kw::Ul}, {"ulnone", Kw::UlNone}, {"uld", Kw::UlDot}, {"ulthd", Kw::UlDot}, {"uldash", Kw::UlDash},
    {"ulthdash", Kw::UlDash}, {"ulldash", Kw::UlDash}, {"uldashd", Kw::UlDashDot}, {"ulthdashd", Kw::UlDashDot},
    {"uldashdd", Kw::UlDashDotDot}, {"ulthdashdd", Kw::UlDashDotDot}, {"ulwave", Kw::UlWave},
    {"ulhwave", Kw::UlWave}, {"ululdbwave", Kw::UlWave}, {"strike", Kw::Strike}, {"striked", Kw::Strike},
    {"fs", Kw::Fs}, {"cf", Kw::Cf}, {"cb", Kw::Cb}, {"chcbpat", Kw::Cb}, {"highlight", Kw::Highlight},
    {"super", Kw::Super}, {"sub", Kw::Sub}, {"nosupersub", Kw::NoSuperSub}, {"up", Kw::Up}, {"dn", Kw::Dn},
    {"v", Kw::V},
    {"pard", Kw::Pard}, {"ql", Kw::Ql}, {"qc", Kw::Qc}, {"qr", Kw::Qr}, {"qj", Kw::Qj}, {"qd", Kw::Qj},
    {"li", Kw::Li}, {"lin", Kw::Li}, {"ri", Kw::Ri}, {"rin", Kw::Ri}, {"fi", Kw::Fi}, {"sb", Kw::Sb},
    {"sa", Kw::Sa}, {"sl", Kw::Sl}, {"slmult", Kw::SlMult}, {"tx", Kw::Tx}, {"tqr", Kw::Tqr}, {"tqc", Kw::Tqc},
    {"tqdec", Kw::Tqdec}, {"pagebb", Kw::PageBb}, {"intbl", Kw::InTbl},
    {"par", Kw::Par}, {"line", Kw::Line}, {"lbr", Kw::Line}, {"tab", Kw::Tab}, {"page", Kw::Page},
    {"cell", Kw::Cell}, {"row", Kw::Row}, {"nestcell", Kw::NestCell}, {"nestrow", Kw::NestRow}, {"u", Kw::U},
    {"uc", Kw::Uc}, {"bin", Kw::Bin},
    {"emdash", Kw::Char, 0x2014}, {"endash", Kw::Char, 0x2013}, {"bullet", Kw::Char, 0x2022},
    {"lquote", Kw::Char, 0x2018}, {"rquote", Kw::Char, 0x2019}, {"ldblquote", Kw::Char, 0x201C},
    {"rdblquote", Kw::Char, 0x201D}, {"emspace", Kw::Char, 0x2003}, {"enspace", Kw::Char, 0x2002},
    {"qmspace", Kw::Char, 0x2005}, {"zwj", Kw::Char, 0x200D}, {"zwnj", Kw::Char, 0x200C},
    {"ltrmark", Kw::Char, 0x200E}, {"rtlmark", Kw::Char, 0x200F},
    {"trowd", Kw::Trowd}, {"trleft", Kw::Trleft}, {"cellx", Kw::Cellx}, {"clmgf", Kw::ClMgf},
    {"clmrg", Kw::ClMrg}, {"clvmgf", Kw::ClVmgf}, {"clvmrg", Kw::ClVmrg}, {"brdrs", Kw::Brdrs},
    {"pngblip", Kw::PngBlip}, {"jpegblip", Kw::JpegBlip}, {"dibitmap", Kw::DibBitmap},
    {"emfblip", Kw::OtherPict}, {"wmetafile", Kw::OtherPict}, {"wbitmap", Kw::OtherPict},
    {"macpict", Kw::OtherPict}, {"pmmetafile", Kw::OtherPict}, {"picwgoal", Kw::PicWGoal},
    {"pichgoal", Kw::PicHGoal}, {"picscalex", Kw::PicScaleX}, {"picscaley", Kw::PicScaleY},
};
// clang-format on

const KeywordEntry* findKeyword(std::string_view word)
{
    static const auto table = [] {
        std::unordered_map<std::string_view, const KeywordEntry*> map;
        for (const KeywordEntry& entry : kKeywords)
            map.emplace(entry.name, &entry);
        return map;
    }();
    const auto it = table.find(word);
    return it == table.end() ? nullptr : it->second;
}

struct CharProps {
    int font = -1; // RTF font number; -1 = the document's default font
    int halfPoints = 24;
    int color = 0;
    int background = 0;
    int link = -1;
    quint8 underline = QTextCharFormat::NoUnderline;
    quint8 vertical = QTextCharFormat::AlignNormal;
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool hidden = false;
    friend bool operator==(const CharProps&, const CharProps&) = default;
};

size_t qHash(const CharProps& p, size_t seed = 0)
{
    return qHashMulti(seed, p.font, p.halfPoints, p.color, p.background, p.link, p.underline, p.vertical, p.bold,
                      p.italic, p.strike);
}

struct TabStop {
    int twips = 0;
    QTextOption::TabType type = QTextOption::LeftTab;
};

struct ParaProps {
    QList<TabStop> tabs;
    int left = 0;
    int right = 0;
    int first = 0;
    int before = 0;
    int after = 0;
    int line = 0;
    quint8 align = 0; // 0 left, 1 centre, 2 right, 3 justify
    QTextOption::TabType nextTabType = QTextOption::LeftTab;
    bool lineMultiple = false;
    bool pageBreakBefore = false;
    bool inTable = false;
};

struct State {
    CharProps chr;
    ParaProps para;
    Dest dest = Dest::Text;
    int uc = 1;
    int field = -1;
};

struct Run {
    CharProps props;
    QString text;
    int image = -1;
};

struct Para {
    ParaProps props;
    CharProps mark;
    std::vector<Run> runs;
    bool pageBreak = false;
};

struct CellDef {
    int right = 0;
    bool hMerge = false;
    bool vMerge = false;
};

struct Cell {
    std::vector<Para> paras;
};

struct Row {
    std::vector<Cell> cells;
    std::vector<CellDef> defs;
    int left = 0;
};

struct Table {
    std::vector<Row> rows;
    bool borders = false;
};

struct Item {
    Para para;
    int table = -1;
};

struct FontEntry {
    QString name;
    int codePage = 0;
};

struct Picture {
    QByteArray data;
    const char* format = nullptr;   // nullptr: a kind that is not shown
    const char* kindName = nullptr; // set for kinds that are known but not shown
    int goalWidth = 0;
    int goalHeight = 0;
    int scaleX = 100;
    int scaleY = 100;
    int nibble = -1;
    bool dib = false;
};

struct ImageEntry {
    QString resource;
    QSizeF size;
};

bool isAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int clampTwips(int value)
{
    return std::clamp(value, -kMaxTwips, kMaxTwips);
}

// The target of a HYPERLINK field instruction, or empty for any other field.
QString hyperlinkTarget(const QString& instruction)
{
    QStringList tokens;
    const qsizetype n = instruction.size();
    for (qsizetype i = 0; i < n;) {
        while (i < n && instruction.at(i).isSpace())
            ++i;
        if (i >= n)
            break;
        QString token;
        if (instruction.at(i) == u'"') {
            ++i;
            while (i < n && instruction.at(i) != u'"') {
                if (instruction.at(i) == u'\\' && i + 1 < n)
                    ++i;
                token += instruction.at(i++);
            }
            ++i;
            tokens.append(token.isEmpty() ? QStringLiteral("\"\"") : token);
        } else {
            while (i < n && !instruction.at(i).isSpace())
                token += instruction.at(i++);
            tokens.append(token);
        }
    }
    if (tokens.isEmpty() || tokens.first().compare(u"HYPERLINK", Qt::CaseInsensitive) != 0)
        return {};
    QString url;
    QString bookmark;
    for (qsizetype i = 1; i < tokens.size(); ++i) {
        const QString& token = tokens.at(i);
        if (token.startsWith(u'\\')) {
            const QString sw = token.mid(1).toLower();
            if (sw == u"l" && i + 1 < tokens.size())
                bookmark = tokens.at(++i);
            else if ((sw == u"o" || sw == u"t") && i + 1 < tokens.size())
                ++i;
        } else if (url.isEmpty() && token != u"\"\"") {
            url = token;
        }
    }
    if (!bookmark.isEmpty())
        url += u'#' + bookmark;
    // A quote cannot stand in the field that the link is written back into; in an address
    // it means what %22 means. Control characters (a \u0 in the instruction) mean nothing.
    url.replace(u'"', QStringLiteral("%22"));
    url.removeIf([](QChar ch) { return ch.unicode() < 0x20 || ch == QChar::ObjectReplacementCharacter; });
    return url;
}

// A DIB as RTF stores it lacks the file header that image readers expect.
QByteArray bitmapFileFromDib(const QByteArray& dib)
{
    if (dib.size() < 16)
        return {};
    const auto u32 = [&](int at) {
        return quint32(quint8(dib[at])) | quint32(quint8(dib[at + 1])) << 8 | quint32(quint8(dib[at + 2])) << 16 |
               quint32(quint8(dib[at + 3])) << 24;
    };
    const quint32 headerSize = u32(0);
    if (headerSize < 12 || headerSize > quint32(dib.size()))
        return {};
    quint32 paletteBytes = 0;
    if (headerSize >= 40 && dib.size() >= 36) {
        const int bitCount = quint8(dib[14]) | quint8(dib[15]) << 8;
        const quint32 compression = u32(16);
        quint32 colours = u32(32);
        if (colours == 0 && bitCount <= 8)
            colours = 1u << bitCount;
        paletteBytes = std::min<quint32>(colours, 256) * 4;
        if (compression == 3 && headerSize == 40)
            paletteBytes += 12;
    }
    const quint32 offset = 14 + headerSize + paletteBytes;
    const quint32 fileSize = 14 + quint32(dib.size());
    QByteArray file("BM", 2);
    for (quint32 v : {fileSize, 0u, offset}) {
        for (int i = 0; i < 4; ++i)
            file.append(char((v >> (8 * i)) & 0xFF));
    }
    file.append(dib);
    return file;
}

class RtfParser {
public:
    RtfParser(QByteArrayView data, QTextDocument& document)
        : m_pos(data.data()), m_end(data.data() + data.size()), m_document(document)
    {
    }

    RtfReadResult run();

private:
    State& top() { return m_states.back(); }

    void parse();
    void parseControl();
    void parseText();
    void parsePictData();
    void pushGroup();
    void popGroup();
    void handleWord(std::string_view word, bool hasParam, int param);
    void handleSymbol(char c);
    void skipBinary(qint64 count);

    int currentCodePage();
    void appendByte(char c);
    void flushBytes();
    void deliver(const QString& text);
    void deliverChar(char16_t c) { deliver(QString(QChar(c))); }
    void appendRunText(const QString& text);
    void commitFont();
    void commitColor();

    void endParagraph(bool intoCell, bool split = false);
    void splitParagraph();
    void endCell();
    void endRow();
    void closeTable();
    void finishPicture();
    void warn(const QString& text);

    void build();
    void emitParagraph(QTextCursor& cursor, const Para& para, bool& fresh);
    void emitTable(const Table& table);
    void emitTableAsText(const Table& table);
    QTextCharFormat charFormat(const CharProps& props);
    QTextBlockFormat blockFormat(const Para& para) const;

    const char* m_pos;
    const char* m_end;
    QTextDocument& m_document;
    RtfReadResult m_result;

    std::vector<State> m_states;
    int m_ignoredDepth = 0;
    bool m_done = false;
    bool m_star = false;
    int m_skipChars = 0;

    QByteArray m_bytes;
    int m_bytesCodePage = 0;
    CodePageDecoder m_decoder;
    int m_ansiCodePage = 1252;

    std::unordered_map<int, FontEntry> m_fonts;
    int m_defaultFont = 0;
    int m_fontNumber = -1;
    int m_fontCodePage = 0;
    QString m_fontName;

    std::vector<QColor> m_colors;
    int m_red = -1;
    int m_green = -1;
    int m_blue = -1;

    struct Field {
        QString instruction;
        int link = kLinkNotParsed; // index into m_links, -1 when the field is no link
    };
    static constexpr int kLinkNotParsed = -2;
    std::vector<Field> m_fields;
    std::vector<QString> m_links;

    Picture m_picture;
    std::vector<ImageEntry> m_images;

    PageSettings m_page;
    PageSettings m_sectionPage;
    bool m_hasPage = false;
    bool m_hasSectionPage = false;
    int m_sectionCount = 0;

    Para m_para;
    qsizetype m_paraChars = 0;
    bool m_paraContinues = false; // m_para continues a paragraph that was split
    bool m_pageBreakPending = false;
    bool m_sectionBreakPending = false;
    Cell m_cell;
    Row m_row;
    Table m_table;
    std::vector<CellDef> m_rowDefs;
    int m_rowLeft = 0;
    bool m_rowBorders = false;
    CellDef m_nextCell;
    std::vector<Table> m_tables;
    std::vector<Item> m_items;
    qsizetype m_cellsUsed = 0;
    qsizetype m_mergesUsed = 0;

    QHash<CharProps, QTextCharFormat> m_formats;
    QTextCursor m_cursor;
    bool m_fresh = true; // the cursor's block is empty and not yet given a paragraph
};

RtfReadResult RtfParser::run()
{
    // Cleared first: pictures are added to the document's resources while parsing.
    clearDocument(m_document);
    m_states.reserve(64);
    m_states.emplace_back();
    m_states.back().dest = Dest::Skip; // nothing counts before the opening brace
    parse();
    flushBytes();
    if (!m_done) {
        if (m_states.size() > 1)
            warn(QObject::tr("The document ends before all of its groups are closed; it was read as far as it goes."));
    }
    if (m_sectionBreakPending)
        m_pageBreakPending = true;
    // Text after the last \par is a paragraph; a final \par opens none.
    if (!m_para.runs.empty())
        endParagraph(top().para.inTable);
    closeTable();
    build();
    m_result.ok = true;
    return m_result;
}

void RtfParser::warn(const QString& text)
{
    if (!m_result.warnings.contains(text))
        m_result.warnings.append(text);
}

void RtfParser::parse()
{
    while (m_pos < m_end && !m_done) {
        switch (*m_pos) {
        case '{':
            ++m_pos;
            flushBytes();
            m_skipChars = 0;
            pushGroup();
            break;
        case '}':
            ++m_pos;
            flushBytes();
            m_skipChars = 0;
            popGroup();
            break;
        case '\\':
            parseControl();
            break;
        case '\r':
        case '\n':
            ++m_pos;
            break;
        default:
            if (top().dest == Dest::Pict)
                parsePictData();
            else
                parseText();
            break;
        }
    }
}

void RtfParser::pushGroup()
{
    m_star = false;
    if (int(m_states.size()) > kMaxGroupDepth) {
        // Deeper groups are read as part of the deepest allowed one.
        ++m_ignoredDepth;
        warn(QObject::tr("The document nests its groups too deeply; the deepest ones were merged."));
        return;
    }
    State state = top();
    if (m_states.size() == 1)
        state.dest = Dest::Text;
    m_states.push_back(std::move(state));
}

void RtfParser::popGroup()
{
    m_star = false;
    if (m_ignoredDepth > 0) {
        --m_ignoredDepth;
        return;
    }
    if (m_states.size() <= 1)
        return;
    const State closing = std::move(m_states.back());
    m_states.pop_back();
    switch (closing.dest) {
    case Dest::FontTable:
        commitFont();
        break;
    case Dest::Pict:
        if (top().dest != Dest::Pict)
            finishPicture();
        break;
    default:
        break;
    }
    if (m_states.size() == 1)
        m_done = true; // the document's closing brace: whatever follows is not RTF
}

void RtfParser::parseControl()
{
    ++m_pos; // the backslash
    if (m_pos >= m_end)
        return;
    if (!isAlpha(*m_pos)) {
        const char c = *m_pos++;
        handleSymbol(c);
        return;
    }
    const char* start = m_pos;
    while (m_pos < m_end && isAlpha(*m_pos) && m_pos - start < 32)
        ++m_pos;
    const std::string_view word(start, size_t(m_pos - start));
    while (m_pos < m_end && isAlpha(*m_pos))
        ++m_pos;
    bool negative = false;
    if (m_pos + 1 < m_end && *m_pos == '-' && isDigit(m_pos[1])) {
        negative = true;
        ++m_pos;
    }
    bool hasParam = false;
    qint64 value = 0;
    int digits = 0;
    while (m_pos < m_end && isDigit(*m_pos)) {
        if (digits++ < 11)
            value = value * 10 + (*m_pos - '0');
        hasParam = true;
        ++m_pos;
    }
    if (negative)
        value = -value;
    value = std::clamp<qint64>(value, std::numeric_limits<int>::min() + 1, std::numeric_limits<int>::max());
    if (m_pos < m_end && *m_pos == ' ')
        ++m_pos;
    handleWord(word, hasParam, int(value));
}

void RtfParser::parseText()
{
    const Dest dest = top().dest;
    while (m_pos < m_end) {
        const char c = *m_pos;
        if (c == '\\' || c == '{' || c == '}' || c == '\r' || c == '\n')
            return;
        ++m_pos;
        m_star = false;
        if (m_skipChars > 0) {
            --m_skipChars;
            continue;
        }
        switch (dest) {
        case Dest::Text:
        case Dest::FieldInst:
            appendByte(c);
            break;
        case Dest::FontTable:
            if (c == ';')
                commitFont();
            else
                appendByte(c);
            break;
        case Dest::ColorTable:
            if (c == ';')
                commitColor();
            break;
        default:
            break;
        }
    }
}

void RtfParser::parsePictData()
{
    Picture& p = m_picture;
    while (m_pos < m_end) {
        const char c = *m_pos;
        if (c == '\\' || c == '{' || c == '}')
            return;
        ++m_pos;
        const int v = hexValue(c);
        if (v < 0)
            continue;
        if (p.nibble < 0) {
            p.nibble = v;
        } else {
            p.data.append(char(p.nibble << 4 | v));
            p.nibble = -1;
        }
    }
}

void RtfParser::skipBinary(qint64 count)
{
    const qint64 available = m_end - m_pos;
    const qint64 n = std::clamp<qint64>(count, 0, available);
    if (top().dest == Dest::Pict)
        m_picture.data.append(m_pos, qsizetype(n));
    m_pos += n;
}

// A font's character set decides over the document's code page: writers that mix
// scripts declare one font per script and keep \ansicpg at the system's value.
int RtfParser::currentCodePage()
{
    const State& s = top();
    if (s.dest == Dest::FontTable)
        return m_fontCodePage > 0 ? m_fontCodePage : m_ansiCodePage;
    const auto it = m_fonts.find(s.chr.font >= 0 ? s.chr.font : m_defaultFont);
    if (it != m_fonts.end() && it->second.codePage > 0)
        return it->second.codePage;
    return m_ansiCodePage;
}

void RtfParser::appendByte(char c)
{
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 && c != '\t')
        return;
    const int codePage = b >= 0x80 ? currentCodePage() : m_bytesCodePage;
    if (b >= 0x80 && codePage != m_bytesCodePage) {
        flushBytes();
        m_bytesCodePage = codePage;
    }
    m_bytes.append(c);
}

void RtfParser::flushBytes()
{
    if (m_bytes.isEmpty())
        return;
    QString text;
    m_decoder.decode(m_bytesCodePage, m_bytes, text);
    m_bytes.clear();
    m_bytesCodePage = 0;
    deliver(text);
}

void RtfParser::deliver(const QString& text)
{
    State& s = top();
    switch (s.dest) {
    case Dest::Text:
        appendRunText(text);
        break;
    case Dest::FieldInst:
        // Cut to the cap before appending: one chunk of text can be the whole file.
        if (s.field >= 0) {
            QString& instruction = m_fields[size_t(s.field)].instruction;
            instruction += QStringView(text).left(std::max<qsizetype>(0, kMaxFieldInstruction - instruction.size()));
        }
        break;
    case Dest::FontTable:
        // Cut at the same length however the name arrives (in one piece or escape by escape).
        m_fontName += QStringView(text).left(std::max<qsizetype>(0, kMaxFontName - m_fontName.size()));
        break;
    default:
        break;
    }
}

void RtfParser::appendRunText(const QString& text)
{
    const State& s = top();
    if (s.chr.hidden || text.isEmpty())
        return;
    std::vector<Run>& runs = m_para.runs;
    if (runs.empty() || runs.back().image >= 0 || !(runs.back().props == s.chr))
        runs.push_back(Run{s.chr, {}, -1});
    QString* out = &runs.back().text;
    for (const QChar ch : text) {
        // Characters that QTextDocument treats as structure must not arrive as text.
        const char16_t u = ch.unicode();
        QChar kept = ch;
        if (u == 0x2029)
            kept = QChar::LineSeparator;
        else if ((u < 0x20 && u != '\t') || u == 0xFDD0 || u == 0xFDD1 || u == 0xFFFC || u == 0xFEFF)
            continue;
        if (m_paraChars >= kMaxParagraphChars) {
            splitParagraph();
            if (runs.empty())
                runs.push_back(Run{s.chr, {}, -1});
            out = &runs.back().text;
        }
        out->append(kept);
        ++m_paraChars;
    }
    if (out->isEmpty())
        runs.pop_back();
}

void RtfParser::commitFont()
{
    flushBytes();
    if (m_fontNumber >= 0 && qsizetype(m_fonts.size()) < kMaxFonts) {
        // Control characters (a \u0, a stray \tab) are no part of a name and cannot be
        // written back into a font table.
        m_fontName.removeIf([](QChar ch) { return ch.unicode() < 0x20 || ch == QChar::ObjectReplacementCharacter; });
        const QString name = m_fontName.trimmed();
        if (!name.isEmpty() || !m_fonts.count(m_fontNumber))
            m_fonts[m_fontNumber] = FontEntry{name, m_fontCodePage};
    }
    m_fontNumber = -1;
    m_fontCodePage = 0;
    m_fontName.clear();
}

void RtfParser::commitColor()
{
    if (m_colors.size() < 4096) {
        if (m_red < 0 && m_green < 0 && m_blue < 0)
            m_colors.emplace_back(); // "auto"
        else
            m_colors.emplace_back(std::max(m_red, 0), std::max(m_green, 0), std::max(m_blue, 0));
    }
    m_red = m_green = m_blue = -1;
}

void RtfParser::handleSymbol(char c)
{
    m_star = false;
    State& s = top();
    if (c == '\'') {
        // The two hex digits belong to the escape even when skipped or in a picture.
        int value = 0;
        int digits = 0;
        while (digits < 2 && m_pos < m_end && hexValue(*m_pos) >= 0) {
            value = value * 16 + hexValue(*m_pos++);
            ++digits;
        }
        if (m_skipChars > 0) {
            --m_skipChars;
            return;
        }
        if (digits == 2 && (s.dest == Dest::Text || s.dest == Dest::FieldInst || s.dest == Dest::FontTable)) {
            if (value < 0x80) {
                appendByte(char(value));
            } else {
                const int codePage = currentCodePage();
                if (codePage != m_bytesCodePage && !m_bytes.isEmpty())
                    flushBytes();
                m_bytesCodePage = codePage;
                m_bytes.append(char(value));
            }
        }
        return;
    }
    if (c == '*') {
        m_star = s.dest != Dest::Skip;
        return;
    }
    if (s.dest == Dest::Skip)
        return;
    if (m_skipChars > 0) {
        --m_skipChars;
        return;
    }
    switch (c) {
    case '\\':
    case '{':
    case '}':
        if (s.dest == Dest::FontTable || s.dest == Dest::Text || s.dest == Dest::FieldInst)
            appendByte(c);
        break;
    case '~':
        flushBytes();
        deliverChar(0x00A0);
        break;
    case '-':
        flushBytes();
        deliverChar(0x00AD);
        break;
    case '_':
        flushBytes();
        deliverChar(0x2011);
        break;
    case '\r':
    case '\n':
        flushBytes();
        if (s.dest == Dest::Text)
            endParagraph(s.para.inTable);
        break;
    case '\t':
        flushBytes();
        deliverChar(u'\t');
        break;
    default:
        break;
    }
}

void RtfParser::handleWord(std::string_view word, bool hasParam, int param)
{
    const bool star = std::exchange(m_star, false);
    const KeywordEntry* entry = findKeyword(word);
    const Kw kw = entry ? entry->kw : Kw::Unknown;
    State& s = top();
    if (s.dest == Dest::Skip) {
        if (kw == Kw::Bin)
            skipBinary(hasParam ? param : 0);
        return;
    }
    if (m_skipChars > 0) {
        --m_skipChars;
        if (kw == Kw::Bin)
            skipBinary(hasParam ? param : 0);
        return;
    }
    flushBytes();
    if (star && kw != Kw::FldInst && kw != Kw::ShpPict && kw != Kw::TextDest && kw != Kw::Container) {
        s.dest = Dest::Skip;
        return;
    }
    const bool on = !hasParam || param != 0;
    const bool text = s.dest == Dest::Text;
    switch (kw) {
    case Kw::Unknown:
        break;
    case Kw::FontTable:
        s.dest = Dest::FontTable;
        m_fontNumber = -1;
        m_fontName.clear();
        break;
    case Kw::ColorTable:
        s.dest = Dest::ColorTable;
        m_red = m_green = m_blue = -1;
        break;
    case Kw::SkipDest:
        s.dest = Dest::Skip;
        break;
    case Kw::Field:
        // The instruction is collected first; the result group then shows it.
        if (text) {
            m_fields.emplace_back();
            s.field = int(m_fields.size() - 1);
        }
        break;
    case Kw::FldInst:
        s.dest = s.field >= 0 && (text || s.dest == Dest::Container) ? Dest::FieldInst : Dest::Skip;
        break;
    case Kw::FldRslt:
        if (s.field >= 0) {
            s.dest = Dest::Text;
            // A field may have any number of result groups; its target is read once.
            Field& field = m_fields[size_t(s.field)];
            if (field.link == kLinkNotParsed) {
                const QString target = hyperlinkTarget(field.instruction);
                field.link = target.isEmpty() ? -1 : int(m_links.size());
                if (!target.isEmpty())
                    m_links.push_back(target);
                field.instruction = QString();
            }
            if (field.link >= 0)
                s.chr.link = field.link;
        }
        break;
    case Kw::Pict:
        if (text || s.dest == Dest::Container) {
            s.dest = Dest::Pict;
            m_picture = Picture{};
        } else {
            s.dest = Dest::Skip;
        }
        break;
    case Kw::ShpPict:
    case Kw::Container:
        if (text || s.dest == Dest::Container)
            s.dest = Dest::Container;
        else
            s.dest = Dest::Skip;
        break;
    case Kw::Result:
    case Kw::TextDest:
        if (text || s.dest == Dest::Container)
            s.dest = Dest::Text;
        else
            s.dest = Dest::Skip;
        break;

    case Kw::Ansi:
        m_ansiCodePage = 1252;
        break;
    case Kw::Mac:
        m_ansiCodePage = 10000;
        break;
    case Kw::Pc:
        m_ansiCodePage = 437;
        break;
    case Kw::Pca:
        m_ansiCodePage = 850;
        break;
    case Kw::AnsiCpg:
        if (param > 0 && param < 100000)
            m_ansiCodePage = param;
        break;
    case Kw::Deff:
        m_defaultFont = param;
        break;
    case Kw::PaperW:
        m_page.paperWidth = param;
        m_hasPage = true;
        break;
    case Kw::PaperH:
        m_page.paperHeight = param;
        m_hasPage = true;
        break;
    case Kw::MargL:
        m_page.marginLeft = param;
        m_hasPage = true;
        break;
    case Kw::MargR:
        m_page.marginRight = param;
        m_hasPage = true;
        break;
    case Kw::MargT:
        m_page.marginTop = param;
        m_hasPage = true;
        break;
    case Kw::MargB:
        m_page.marginBottom = param;
        m_hasPage = true;
        break;
    case Kw::Landscape:
        m_page.landscape = true;
        break;
    case Kw::PgWSxn:
    case Kw::PgHSxn:
    case Kw::MargLSxn:
    case Kw::MargRSxn:
    case Kw::MargTSxn:
    case Kw::MargBSxn:
    case Kw::LndscpSxn:
        // Only the first section's page counts: the document keeps one page layout.
        if (m_sectionCount == 0) {
            if (!m_hasSectionPage)
                m_sectionPage = m_page;
            m_hasSectionPage = true;
            switch (kw) {
            case Kw::PgWSxn:
                m_sectionPage.paperWidth = param;
                break;
            case Kw::PgHSxn:
                m_sectionPage.paperHeight = param;
                break;
            case Kw::MargLSxn:
                m_sectionPage.marginLeft = param;
                break;
            case Kw::MargRSxn:
                m_sectionPage.marginRight = param;
                break;
            case Kw::MargTSxn:
                m_sectionPage.marginTop = param;
                break;
            case Kw::MargBSxn:
                m_sectionPage.marginBottom = param;
                break;
            default:
                m_sectionPage.landscape = true;
                break;
            }
        }
        break;
    case Kw::Sectd:
        break;
    case Kw::Sect:
        if (text) {
            if (!m_para.runs.empty())
                endParagraph(s.para.inTable);
            ++m_sectionCount;
            m_sectionBreakPending = true;
        }
        break;
    case Kw::SbkNone:
        m_sectionBreakPending = false;
        break;
    case Kw::SbkPage:
        break;

    case Kw::F:
        if (s.dest == Dest::FontTable) {
            if (m_fontNumber >= 0)
                commitFont();
            m_fontNumber = std::max(param, 0);
        } else {
            s.chr.font = param;
        }
        break;
    case Kw::FCharset:
        // \fcharset1 means "the system's default", which here is the document's code page.
        if (s.dest == Dest::FontTable && param != 1)
            m_fontCodePage = codePageForCharset(param);
        break;
    case Kw::Cpg:
        if (s.dest == Dest::FontTable && param > 0 && param < 100000)
            m_fontCodePage = param;
        break;
    case Kw::Red:
        m_red = std::clamp(param, 0, 255);
        break;
    case Kw::Green:
        m_green = std::clamp(param, 0, 255);
        break;
    case Kw::Blue:
        m_blue = std::clamp(param, 0, 255);
        break;

    case Kw::Plain: {
        const int link = s.chr.link;
        s.chr = CharProps{};
        s.chr.link = link;
        break;
    }
    case Kw::B:
        s.chr.bold = on;
        break;
    case Kw::I:
        s.chr.italic = on;
        break;
    case Kw::Ul:
        s.chr.underline = on ? QTextCharFormat::SingleUnderline : QTextCharFormat::NoUnderline;
        break;
    case Kw::UlNone:
        s.chr.underline = QTextCharFormat::NoUnderline;
        break;
    case Kw::UlDot:
        s.chr.underline = on ? QTextCharFormat::DotLine : QTextCharFormat::NoUnderline;
        break;
    case Kw::UlDash:
        s.chr.underline = on ? QTextCharFormat::DashUnderline : QTextCharFormat::NoUnderline;
        break;
    case Kw::UlDashDot:
        s.chr.underline = on ? QTextCharFormat::DashDotLine : QTextCharFormat::NoUnderline;
        break;
    case Kw::UlDashDotDot:
        s.chr.underline = on ? QTextCharFormat::DashDotDotLine : QTextCharFormat::NoUnderline;
        break;
    case Kw::UlWave:
        s.chr.underline = on ? QTextCharFormat::WaveUnderline : QTextCharFormat::NoUnderline;
        break;
    case Kw::Strike:
        s.chr.strike = on;
        break;
    case Kw::Fs:
        s.chr.halfPoints = hasParam ? std::clamp(param, 2, 3276) : 24;
        break;
    case Kw::Cf:
        s.chr.color = std::max(param, 0);
        break;
    case Kw::Cb:
    case Kw::Highlight:
        s.chr.background = std::max(param, 0);
        break;
    case Kw::Super:
        s.chr.vertical = QTextCharFormat::AlignSuperScript;
        break;
    case Kw::Sub:
        s.chr.vertical = QTextCharFormat::AlignSubScript;
        break;
    case Kw::NoSuperSub:
        s.chr.vertical = QTextCharFormat::AlignNormal;
        break;
    case Kw::Up:
        s.chr.vertical = hasParam && param == 0 ? QTextCharFormat::AlignNormal : QTextCharFormat::AlignSuperScript;
        break;
    case Kw::Dn:
        s.chr.vertical = hasParam && param == 0 ? QTextCharFormat::AlignNormal : QTextCharFormat::AlignSubScript;
        break;
    case Kw::V:
        s.chr.hidden = on;
        break;

    case Kw::Pard:
        s.para = ParaProps{};
        break;
    case Kw::Ql:
        s.para.align = 0;
        break;
    case Kw::Qc:
        s.para.align = 1;
        break;
    case Kw::Qr:
        s.para.align = 2;
        break;
    case Kw::Qj:
        s.para.align = 3;
        break;
    case Kw::Li:
        s.para.left = clampTwips(param);
        break;
    case Kw::Ri:
        s.para.right = clampTwips(param);
        break;
    case Kw::Fi:
        s.para.first = clampTwips(param);
        break;
    case Kw::Sb:
        s.para.before = std::clamp(param, 0, kMaxTwips);
        break;
    case Kw::Sa:
        s.para.after = std::clamp(param, 0, kMaxTwips);
        break;
    case Kw::Sl:
        s.para.line = clampTwips(param);
        break;
    case Kw::SlMult:
        s.para.lineMultiple = on;
        break;
    case Kw::Tqr:
        s.para.nextTabType = QTextOption::RightTab;
        break;
    case Kw::Tqc:
        s.para.nextTabType = QTextOption::CenterTab;
        break;
    case Kw::Tqdec:
        s.para.nextTabType = QTextOption::DelimiterTab;
        break;
    case Kw::Tx:
        if (s.para.tabs.size() < 64)
            s.para.tabs.append(TabStop{std::clamp(param, 0, kMaxTwips), s.para.nextTabType});
        s.para.nextTabType = QTextOption::LeftTab;
        break;
    case Kw::PageBb:
        s.para.pageBreakBefore = on;
        break;
    case Kw::InTbl:
        s.para.inTable = on;
        break;

    case Kw::Par:
        if (text)
            endParagraph(s.para.inTable);
        break;
    case Kw::Line:
        deliverChar(QChar::LineSeparator);
        break;
    case Kw::Tab:
    case Kw::NestCell:
        deliverChar(u'\t');
        break;
    case Kw::NestRow:
        deliverChar(QChar::LineSeparator);
        break;
    case Kw::Char:
        deliverChar(entry->ch);
        break;
    case Kw::Page:
        // The break goes before the next paragraph; a \page right after \par adds no
        // empty paragraph, as it adds no empty line in a word processor.
        if (text && !s.para.inTable) {
            if (!m_para.runs.empty())
                endParagraph(false);
            m_pageBreakPending = true;
        }
        break;
    case Kw::Cell:
        if (text)
            endCell();
        break;
    case Kw::Row:
        if (text)
            endRow();
        break;
    case Kw::U: {
        // The characters after \uN are its fallback for older readers and are skipped.
        int code = param;
        if (code < 0)
            code += 65536;
        if (code >= 0 && code <= 0xFFFF)
            deliverChar(char16_t(code));
        m_skipChars = s.uc;
        break;
    }
    case Kw::Uc:
        s.uc = std::clamp(param, 0, 16);
        break;
    case Kw::Bin:
        skipBinary(hasParam ? param : 0);
        break;

    case Kw::Trowd:
        m_rowDefs.clear();
        m_rowLeft = 0;
        m_rowBorders = false;
        m_nextCell = CellDef{};
        break;
    case Kw::Trleft:
        m_rowLeft = clampTwips(param);
        break;
    case Kw::Cellx:
        if (m_rowDefs.size() < 1024) {
            m_nextCell.right = clampTwips(param);
            m_rowDefs.push_back(m_nextCell);
        }
        m_nextCell = CellDef{};
        break;
    case Kw::ClMgf:
        break;
    case Kw::ClMrg:
        m_nextCell.hMerge = true;
        break;
    case Kw::ClVmgf:
        break;
    case Kw::ClVmrg:
        m_nextCell.vMerge = true;
        break;
    case Kw::Brdrs:
        m_rowBorders = true;
        break;

    case Kw::PngBlip:
        m_picture.format = "png";
        break;
    case Kw::JpegBlip:
        m_picture.format = "jpeg";
        break;
    case Kw::DibBitmap:
        m_picture.format = "bmp";
        m_picture.dib = true;
        break;
    case Kw::OtherPict:
        m_picture.format = nullptr;
        m_picture.kindName = word == "emfblip"     ? "EMF"
                             : word == "wmetafile" ? "WMF"
                             : word == "macpict"   ? "PICT"
                                                   : "device-dependent";
        break;
    case Kw::PicWGoal:
        m_picture.goalWidth = std::clamp(param, 0, kMaxTwips);
        break;
    case Kw::PicHGoal:
        m_picture.goalHeight = std::clamp(param, 0, kMaxTwips);
        break;
    case Kw::PicScaleX:
        m_picture.scaleX = std::clamp(param, 1, 1000);
        break;
    case Kw::PicScaleY:
        m_picture.scaleY = std::clamp(param, 1, 1000);
        break;
    }
}

void RtfParser::endParagraph(bool intoCell, bool split)
{
    const State& s = top();
    Para para;
    para.props = s.para;
    if (split)
        para.props.after = 0; // the space after goes below the paragraph's last part
    if (std::exchange(m_paraContinues, false)) {
        // The paragraph's first line, its space before and its page break went with its head.
        para.props.first = 0;
        para.props.before = 0;
        para.props.pageBreakBefore = false;
    }
    para.mark = s.chr;
    para.mark.link = -1;
    para.runs = std::move(m_para.runs);
    m_para = Para{};
    m_paraChars = 0;
    if (intoCell) {
        m_cell.paras.push_back(std::move(para));
        return;
    }
    closeTable();
    para.pageBreak = para.props.pageBreakBefore || m_pageBreakPending || m_sectionBreakPending;
    m_pageBreakPending = false;
    m_sectionBreakPending = false;
    m_items.push_back(Item{std::move(para), -1});
}

void RtfParser::splitParagraph()
{
    // The text after the last blank of the last run goes on into the next paragraph.
    Run tail;
    if (!m_para.runs.empty() && m_para.runs.back().image < 0) {
        Run& last = m_para.runs.back();
        const qsizetype from = std::max<qsizetype>(0, last.text.size() - kSplitSearch);
        const qsizetype blank = QStringView(last.text).sliced(from).lastIndexOf(u' ');
        if (blank >= 0 && from + blank + 1 < last.text.size()) {
            tail = Run{last.props, last.text.mid(from + blank + 1), -1};
            last.text.truncate(from + blank + 1);
        }
    }
    warn(QObject::tr("A paragraph longer than %1 characters was split into several so that it can be shown "
                     "and edited.")
             .arg(kMaxParagraphChars));
    endParagraph(top().para.inTable, true);
    m_paraContinues = true;
    m_paraChars = tail.text.size();
    if (!tail.text.isEmpty())
        m_para.runs.push_back(std::move(tail));
}

void RtfParser::endCell()
{
    endParagraph(true);
    m_row.cells.push_back(std::move(m_cell));
    m_cell = Cell{};
}

void RtfParser::endRow()
{
    if (!m_para.runs.empty() || !m_cell.paras.empty())
        endCell();
    if (m_row.cells.empty())
        return;
    // Only the cells the row has: a wide \trowd repeated over many short rows must not be
    // copied into each of them.
    m_row.defs.assign(m_rowDefs.begin(), m_rowDefs.begin() + std::min(m_rowDefs.size(), m_row.cells.size()));
    m_row.left = m_rowLeft;
    m_table.borders = m_table.borders || m_rowBorders;
    m_table.rows.push_back(std::move(m_row));
    m_row = Row{};
}

void RtfParser::closeTable()
{
    if (!m_cell.paras.empty())
        endCell();
    if (!m_row.cells.empty())
        endRow();
    if (m_table.rows.empty())
        return;
    m_tables.push_back(std::move(m_table));
    m_table = Table{};
    m_items.push_back(Item{Para{}, int(m_tables.size() - 1)});
}

void RtfParser::finishPicture()
{
    Picture p = std::move(m_picture);
    m_picture = Picture{};
    if (!p.format) {
        if (p.kindName)
            warn(QObject::tr("A picture in a format that cannot be shown (%1) was left out.")
                     .arg(QString::fromLatin1(p.kindName)));
        else
            warn(QObject::tr("A picture of an unknown kind was left out."));
        return;
    }
    QByteArray data = p.dib ? bitmapFileFromDib(p.data) : p.data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, p.format);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    QImage image;
    if (size.isValid() && qint64(size.width()) * size.height() <= kMaxImagePixels)
        image = reader.read();
    if (image.isNull()) {
        warn(QObject::tr("A picture could not be read and was left out."));
        return;
    }
    QSizeF shown(image.width(), image.height());
    if (p.goalWidth > 0 && p.goalHeight > 0)
        shown = QSizeF(p.goalWidth / kTwipsPerPixel, p.goalHeight / kTwipsPerPixel);
    shown = QSizeF(shown.width() * p.scaleX / 100.0, shown.height() * p.scaleY / 100.0);
    const double limit = kMaxTwips / kTwipsPerPixel;
    shown = QSizeF(std::min(shown.width(), limit), std::min(shown.height(), limit));
    // A bitmap is kept as PNG; PNG and JPEG keep their file data for the writer.
    const QString name = addImageResource(m_document, image, p.dib ? QByteArray() : p.data);
    m_images.push_back(ImageEntry{name, shown});
    if (m_paraChars >= kMaxParagraphChars)
        splitParagraph();
    m_para.runs.push_back(Run{top().chr, {}, int(m_images.size() - 1)});
    ++m_paraChars;
}

QTextCharFormat RtfParser::charFormat(const CharProps& p)
{
    const auto cached = m_formats.constFind(p);
    if (cached != m_formats.cend())
        return *cached;
    QTextCharFormat f;
    const auto font = m_fonts.find(p.font >= 0 ? p.font : m_defaultFont);
    if (font != m_fonts.end() && !font->second.name.isEmpty())
        f.setFontFamilies(QStringList{font->second.name});
    f.setFontPointSize(p.halfPoints / 2.0);
    if (p.bold)
        f.setFontWeight(QFont::Bold);
    if (p.italic)
        f.setFontItalic(true);
    if (p.underline != QTextCharFormat::NoUnderline)
        f.setUnderlineStyle(QTextCharFormat::UnderlineStyle(p.underline));
    if (p.strike)
        f.setFontStrikeOut(true);
    if (p.vertical != QTextCharFormat::AlignNormal)
        f.setVerticalAlignment(QTextCharFormat::VerticalAlignment(p.vertical));
    if (p.color > 0 && size_t(p.color) < m_colors.size() && m_colors[size_t(p.color)].isValid())
        f.setForeground(m_colors[size_t(p.color)]);
    if (p.background > 0 && size_t(p.background) < m_colors.size() && m_colors[size_t(p.background)].isValid())
        f.setBackground(m_colors[size_t(p.background)]);
    if (p.link >= 0 && size_t(p.link) < m_links.size()) {
        f.setAnchor(true);
        f.setAnchorHref(m_links[size_t(p.link)]);
    }
    m_formats.insert(p, f);
    return f;
}

QTextBlockFormat RtfParser::blockFormat(const Para& para) const
{
    const ParaProps& p = para.props;
    QTextBlockFormat f;
    static constexpr Qt::Alignment kAlign[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};
    if (p.align != 0)
        f.setAlignment(kAlign[p.align & 3]);
    if (p.left != 0)
        f.setLeftMargin(p.left / kTwipsPerPixel);
    if (p.right != 0)
        f.setRightMargin(p.right / kTwipsPerPixel);
    if (p.first != 0)
        f.setTextIndent(p.first / kTwipsPerPixel);
    if (p.before != 0)
        f.setTopMargin(p.before / kTwipsPerPixel);
    if (p.after != 0)
        f.setBottomMargin(p.after / kTwipsPerPixel);
    if (p.line != 0) {
        if (p.lineMultiple)
            f.setLineHeight(std::abs(p.line) * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
        else if (p.line > 0)
            f.setLineHeight(p.line / kTwipsPerPixel, QTextBlockFormat::MinimumHeight);
        else
            f.setLineHeight(-p.line / kTwipsPerPixel, QTextBlockFormat::FixedHeight);
    }
    if (!p.tabs.isEmpty()) {
        QList<QTextOption::Tab> tabs;
        tabs.reserve(p.tabs.size());
        for (const TabStop& t : p.tabs) {
            tabs.append(QTextOption::Tab(t.twips / kTwipsPerPixel, t.type,
                                         t.type == QTextOption::DelimiterTab ? QChar(u'.') : QChar()));
        }
        f.setTabPositions(tabs);
    }
    if (para.pageBreak)
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    return f;
}

void RtfParser::emitParagraph(QTextCursor& cursor, const Para& para, bool& fresh)
{
    const QTextBlockFormat block = blockFormat(para);
    CharProps markProps = para.mark;
    markProps.link = -1;
    const QTextCharFormat mark = charFormat(markProps);
    if (fresh) {
        cursor.setBlockFormat(block);
        cursor.setBlockCharFormat(mark);
        fresh = false;
    } else {
        cursor.insertBlock(block, mark);
    }
    for (const Run& run : para.runs) {
        if (run.image >= 0) {
            const ImageEntry& image = m_images[size_t(run.image)];
            QTextImageFormat f;
            f.merge(charFormat(run.props));
            f.setName(image.resource);
            f.setWidth(image.size.width());
            f.setHeight(image.size.height());
            cursor.insertImage(f);
        } else {
            cursor.insertText(run.text, charFormat(run.props));
        }
    }
}

void RtfParser::emitTableAsText(const Table& table)
{
    for (const Row& row : table.rows) {
        Para line;
        bool first = true;
        qsizetype chars = 0;
        for (const Cell& cell : row.cells) {
            for (const Para& para : cell.paras) {
                qsizetype paraChars = 1;
                for (const Run& run : para.runs)
                    paraChars += run.image >= 0 ? 1 : run.text.size();
                // A row's line is kept as short as a read paragraph.
                if (!first && chars + paraChars > kMaxParagraphChars) {
                    emitParagraph(m_cursor, line, m_fresh);
                    line = Para{};
                    chars = 0;
                    first = true;
                }
                chars += paraChars;
                if (first) {
                    line.props = para.props;
                    line.mark = para.mark;
                } else {
                    const bool newCell = &para == &cell.paras.front();
                    line.runs.push_back(
                        Run{para.mark, newCell ? QStringLiteral("\t") : QString(QChar::LineSeparator), -1});
                }
                first = false;
                line.runs.insert(line.runs.end(), para.runs.begin(), para.runs.end());
            }
        }
        emitParagraph(m_cursor, line, m_fresh);
    }
}

void RtfParser::emitTable(const Table& table)
{
    // The column grid is the union of all rows' cell boundaries, so rows with different
    // divisions (as word processors write them) keep their cells where they were.
    struct Placed {
        int column = 0;
        int span = 1;
    };
    std::vector<std::vector<int>> rights(table.rows.size());
    std::vector<int> grid;
    for (size_t r = 0; r < table.rows.size(); ++r) {
        const Row& row = table.rows[r];
        int last = row.left;
        for (size_t c = 0; c < row.cells.size(); ++c) {
            int right = c < row.defs.size() ? row.defs[c].right : last + 1440;
            right = std::max(right, last + 1);
            rights[r].push_back(right);
            last = right;
        }
        grid.insert(grid.end(), rights[r].begin(), rights[r].end());
    }
    std::sort(grid.begin(), grid.end());
    grid.erase(std::unique(grid.begin(), grid.end()), grid.end());
    if (grid.size() > size_t(kMaxTableColumns)) {
        grid.resize(size_t(kMaxTableColumns));
    }
    const int columns = std::max<int>(1, int(grid.size()));
    const int rows = int(table.rows.size());
    if (qint64(rows) * columns + m_cellsUsed > kMaxTableCells) {
        warn(QObject::tr("A table is too large and was read as plain lines."));
        emitTableAsText(table);
        return;
    }
    m_cellsUsed += qsizetype(rows) * columns;

    QTextTableFormat format;
    QList<QTextLength> widths;
    int previous = table.rows.front().left;
    for (int right : grid) {
        widths.append(QTextLength(QTextLength::FixedLength, std::max(1, right - previous) / kTwipsPerPixel));
        previous = right;
    }
    format.setColumnWidthConstraints(widths);
    format.setBorder(table.borders ? 1 : 0);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderCollapse(true);
    format.setCellSpacing(0);
    format.setCellPadding(4);
    if (table.rows.front().left > 0)
        format.setLeftMargin(table.rows.front().left / kTwipsPerPixel);

    QTextTable* qtable = m_cursor.insertTable(rows, columns, format);
    struct Merge {
        int row, column, rowSpan, columnSpan;
    };
    std::vector<Merge> merges;
    std::vector<int> mergeAtColumn(size_t(columns), -1); // merge index whose cell covers the column
    for (int r = 0; r < rows; ++r) {
        const Row& row = table.rows[size_t(r)];
        int next = 0;
        int lastMerge = -1;
        std::vector<int> covering(size_t(columns), -1);
        for (size_t c = 0; c < row.cells.size(); ++c) {
            const Cell& cell = row.cells[c];
            const CellDef def = c < row.defs.size() ? row.defs[c] : CellDef{};
            const int start = next;
            if (start >= columns || (def.hMerge && lastMerge >= 0)) {
                // Cells past the grid, and old-style horizontal merges, join the cell before.
                if (lastMerge >= 0 && start < columns) {
                    Merge& m = merges[size_t(lastMerge)];
                    const int end =
                        int(std::lower_bound(grid.begin(), grid.end(), rights[size_t(r)][c]) - grid.begin());
                    m.columnSpan = std::max(m.columnSpan, std::min(end, columns - 1) - m.column + 1);
                    next = m.column + m.columnSpan;
                }
                if (lastMerge >= 0) {
                    const Merge& m = merges[size_t(lastMerge)];
                    QTextCursor into = qtable->cellAt(m.row, m.column).lastCursorPosition();
                    bool fresh = false;
                    for (const Para& para : cell.paras) {
                        if (!para.runs.empty())
                            emitParagraph(into, para, fresh);
                    }
                }
                continue;
            }
            int end = int(std::lower_bound(grid.begin(), grid.end(), rights[size_t(r)][c]) - grid.begin());
            end = std::clamp(end, start, columns - 1);
            next = end + 1;
            const int above = mergeAtColumn[size_t(start)];
            if (def.vMerge && above >= 0 && merges[size_t(above)].row + merges[size_t(above)].rowSpan == r) {
                Merge& m = merges[size_t(above)];
                ++m.rowSpan;
                for (int k = m.column; k < m.column + m.columnSpan && k < columns; ++k)
                    covering[size_t(k)] = above;
                next = std::max(next, m.column + m.columnSpan);
                lastMerge = -1;
                continue;
            }
            merges.push_back(Merge{r, start, 1, end - start + 1});
            lastMerge = int(merges.size() - 1);
            for (int k = start; k <= end; ++k)
                covering[size_t(k)] = lastMerge;
            QTextCursor into = qtable->cellAt(r, start).firstCursorPosition();
            bool fresh = true;
            for (const Para& para : cell.paras)
                emitParagraph(into, para, fresh);
        }
        mergeAtColumn = std::move(covering);
    }
    for (const Merge& m : merges) {
        const int rowSpan = std::min(m.rowSpan, rows - m.row);
        const int columnSpan = std::min(m.columnSpan, columns - m.column);
        if (rowSpan <= 1 && columnSpan <= 1)
            continue;
        if (m_mergesUsed >= kMaxMerges) {
            warn(QObject::tr("A table has too many merged cells; some were left unmerged."));
            break;
        }
        ++m_mergesUsed;
        qtable->mergeCells(m.row, m.column, rowSpan, columnSpan);
    }
    m_cursor.setPosition(qtable->lastPosition() + 1);
    m_fresh = true;
}

void RtfParser::build()
{
    PageSettings page = m_hasSectionPage ? m_sectionPage : m_page;
    page.paperWidth = std::clamp(page.paperWidth, 1440, kMaxTwips);
    page.paperHeight = std::clamp(page.paperHeight, 1440, kMaxTwips);
    for (int* margin : {&page.marginLeft, &page.marginRight, &page.marginTop, &page.marginBottom})
        *margin = std::clamp(*margin, 0, kMaxTwips);
    m_result.page = page;
    m_result.hasPageSettings = m_hasPage || m_hasSectionPage;
    setPageSettings(m_document, page);

    // RTF's defaults, whatever the document held before: text that names no font or size
    // (an empty line before a table) must not change size when written and read again.
    // The name is set as it is: QFont's constructor would read "[...]" as a foundry.
    const auto font = m_fonts.find(m_defaultFont);
    QFont defaultFont = QGuiApplication::font();
    if (font != m_fonts.end() && !font->second.name.isEmpty())
        defaultFont.setFamilies(QStringList{font->second.name});
    defaultFont.setPointSizeF(12);
    m_document.setDefaultFont(defaultFont);

    const bool undo = m_document.isUndoRedoEnabled();
    m_document.setUndoRedoEnabled(false);
    m_cursor = QTextCursor(&m_document);
    m_cursor.beginEditBlock();
    m_fresh = true;
    for (const Item& item : m_items) {
        if (item.table >= 0)
            emitTable(m_tables[size_t(item.table)]);
        else
            emitParagraph(m_cursor, item.para, m_fresh);
    }
    m_cursor.endEditBlock();
    m_document.setUndoRedoEnabled(undo);
    m_document.setModified(false);
}

} // namespace

bool looksLikeRtf(QByteArrayView data)
{
    qsizetype i = 0;
    if (data.startsWith("\xEF\xBB\xBF"))
        i = 3;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
        ++i;
    return data.sliced(i).startsWith("{\\rtf");
}

RtfReadResult readRtf(QByteArrayView rtf, QTextDocument& document)
{
    if (!looksLikeRtf(rtf)) {
        RtfReadResult result;
        result.error = QObject::tr("The text is not an RTF document.");
        return result;
    }
    RtfParser parser(rtf, document);
    return parser.run();
}

} // namespace qvr
