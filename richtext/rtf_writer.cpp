/*
 * Turns a QTextDocument into RTF held in one byte array. The body is written first by walking
 * frames, tables, blocks and fragments, and on the way each new font, colour and picture is
 * entered in tables shared by the whole run. Only then are the fonts and colours for the header
 * known, so write() sets the body aside and appends it after the header. Each paragraph and each
 * run starts from reset properties, so formatting does not leak from one into the next. A writer
 * serves one document and one call of write().
 */
#include "richtext/rtf_writer.h"

#include "richtext/code_page.h"
#include "richtext/document_properties.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <cmath>

namespace qvr {
namespace {

// Rounds to the nearest twip, so that a length of 0.9 twip becomes 1 and is not cut to 0.
int twips(double pixels)
{
    return int(std::lround(pixels * kTwipsPerPixel));
}

class RtfWriter {
public:
    // The document is held by reference and must outlive the writer. Its default font is entered
    // first and so gets index 0, which \deff0 in the header and the fallback in fontIndex count
    // on. A font sized in pixels reports no positive point size; 24 half-points, or 12 points,
    // stand in for it.
    explicit RtfWriter(const QTextDocument& document) : m_document(document), m_page(pageSettings(document))
    {
        const QFont font = document.defaultFont();
        m_defaultFamily = font.family();
        m_defaultHalfPoints = font.pointSizeF() > 0 ? int(std::lround(font.pointSizeF() * 2)) : 24;
        m_fonts.insert(m_defaultFamily, 0);
        m_fontOrder.append(m_defaultFamily);
    }

    QByteArray write();

private:
    void writeFrame(const QTextFrame* frame);
    void writeTable(const QTextTable* table);
    void writeBlock(const QTextBlock& block, bool inTable, bool lastInCell);
    void writeBlockFormat(const QTextBlock& block);
    void writeCharProps(const QTextCharFormat& format);
    void writeRunStart(const QTextCharFormat& format);
    void writeImage(const QTextImageFormat& format);
    void writeText(QStringView text);
    void writeNumber(const char* word, qint64 value);
    int fontIndex(const QTextCharFormat& format);
    int colorIndex(const QColor& color);

    const QTextDocument& m_document;
    const PageSettings m_page;
    // Collects the body first and then, after write() has moved that out, the finished file.
    QByteArray m_out;
    QString m_defaultFamily;
    int m_defaultHalfPoints = 24;
    // Family to \f number, which is also its place in m_fontOrder; the two must grow together.
    QHash<QString, int> m_fonts;
    QStringList m_fontOrder;
    // Colour without alpha to \cf number, which is its place in m_colorOrder plus one.
    QHash<QRgb, int> m_colors;
    QList<QRgb> m_colorOrder;
    // What all showings of one picture share. An entry with empty hex is kept too, so a picture
    // that cannot be had is tried only once.
    struct Picture {
        const char* kind = "\\pngblip";
        QSize size;
        QByteArray hex;
    };
    QHash<QString, Picture> m_pictures; // by resource name
    // Set by a block that wants a page break after it; the next block written turns it into its
    // own \pagebb.
    bool m_breakBeforeNext = false;
};

QByteArray RtfWriter::write()
{
    m_out.reserve(m_document.characterCount() * 2 + 4096);
    writeFrame(m_document.rootFrame());
    const QByteArray body = std::move(m_out);

    // A moved-from array is given a known empty value before it is filled again.
    m_out = QByteArray();
    m_out.reserve(body.size() + 1024);
    m_out += "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
    for (int i = 0; i < m_fontOrder.size(); ++i) {
        writeNumber("{\\f", i);
        m_out += "\\fnil\\fcharset0 ";
        // Family names go through writeText as well, so a brace or a non-ASCII letter in one
        // cannot break the table.
        writeText(m_fontOrder.at(i));
        m_out += ";}";
    }
    // The lone semicolon is entry 0, the automatic colour, so the listed colours count from 1, as
    // colorIndex hands them out.
    m_out += "}\n{\\colortbl;";
    for (QRgb rgb : m_colorOrder) {
        writeNumber("\\red", qRed(rgb));
        writeNumber("\\green", qGreen(rgb));
        writeNumber("\\blue", qBlue(rgb));
        m_out += ';';
    }
    m_out += "}\n{\\*\\generator Quorvane;}\n";
    writeNumber("\\paperw", m_page.paperWidth);
    writeNumber("\\paperh", m_page.paperHeight);
    writeNumber("\\margl", m_page.marginLeft);
    writeNumber("\\margr", m_page.marginRight);
    writeNumber("\\margt", m_page.marginTop);
    writeNumber("\\margb", m_page.marginBottom);
    if (m_page.landscape)
        m_out += "\\landscape";
    m_out += "\\viewkind1\n";
    m_out += body;
    m_out += "}\n";
    return m_out;
}

// Adds no delimiter after the number. Text that follows needs a space first: \fs24 and then the
// text "5" would read as \fs245.
void RtfWriter::writeNumber(const char* word, qint64 value)
{
    m_out += word;
    m_out += QByteArray::number(value);
}

// Walks the frame's children in document order. A child frame that is not a table has no
// counterpart in the output: the recursion writes its blocks as ordinary paragraphs.
void RtfWriter::writeFrame(const QTextFrame* frame)
{
    const bool root = frame == m_document.rootFrame();
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        if (const QTextFrame* child = it.currentFrame()) {
            if (const auto* table = qobject_cast<const QTextTable*>(child))
                writeTable(table);
            else
                writeFrame(child);
            continue;
        }
        const QTextBlock block = it.currentBlock();
        // QTextDocument cannot start with a table: an empty block always comes first.
        if (root && block.position() == 0 && block.length() == 1) {
            // A copy looks ahead, so the loop's own iterator stays put. The empty first block is
            // dropped only when a frame follows it; in an empty document it is kept and written.
            auto next = it;
            ++next;
            if (!next.atEnd() && next.currentFrame())
                continue;
        }
        writeBlock(block, false, false);
    }
}

// RTF has no table object, only rows: each one repeats its definition, with a \cellx for each
// cell, and then gives the cells' contents. The column edges are worked out once and used for all
// rows.
void RtfWriter::writeTable(const QTextTable* table)
{
    const QTextTableFormat format = table->format();
    const int rows = table->rows();
    const int columns = table->columns();
    if (rows <= 0 || columns <= 0)
        return;
    const QList<QTextLength> constraints = format.columnWidthConstraints();
    const int textWidth = std::max(1440, m_page.textWidth());
    QList<int> widths(columns, 0);
    int fixed = 0;
    int variable = 0;
    // A width of 0 marks a column without a constraint until the next loop, so constrained columns
    // are held to at least 1.
    for (int c = 0; c < columns; ++c) {
        const QTextLength length = c < constraints.size() ? constraints.at(c) : QTextLength();
        if (length.type() == QTextLength::FixedLength)
            widths[c] = std::max(1, twips(length.rawValue()));
        else if (length.type() == QTextLength::PercentageLength)
            widths[c] = std::max(1, int(textWidth * length.rawValue() / 100.0));
        else
            ++variable;
        fixed += widths[c];
    }
    // Free columns share evenly what the others leave. With 9360 twips of text width and one
    // column at 50 percent, that column gets 4680 and two free ones 2340 each. The minimum of 360
    // holds even when nothing is left, so the table may then be wider than the text.
    for (int c = 0; c < columns; ++c) {
        if (widths[c] == 0)
            widths[c] = std::max(360, (textWidth - fixed) / std::max(1, variable));
    }
    const int left = twips(format.leftMargin());
    // \cellx takes right edges, not widths: from a left of 0, widths of 4680, 2340 and 2340 give
    // 4680, 7020 and 9360.
    QList<int> rights(columns);
    int edge = left;
    for (int c = 0; c < columns; ++c)
        rights[c] = edge += widths[c];
    const bool borders = format.border() > 0 && format.borderStyle() != QTextFrameFormat::BorderStyle_None;

    for (int r = 0; r < rows; ++r) {
        writeNumber("\\trowd\\trgaph108\\trleft", left);
        for (int c = 0; c < columns;) {
            const QTextTableCell cell = table->cellAt(r, c);
            // A cell across several columns is written as one wide cell that ends at the right
            // edge of its last column.
            const int span = std::max(1, cell.column() + cell.columnSpan() - c);
            // cellAt returns the spanning cell for each grid place it covers, so a cell whose own
            // row is not r continues from above. Its first row is marked \clvmgf, the rows below
            // it \clvmrg.
            if (cell.row() != r)
                m_out += "\\clvmrg";
            else if (cell.rowSpan() > 1)
                m_out += "\\clvmgf";
            if (borders)
                m_out += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10"
                         "\\clbrdrr\\brdrs\\brdrw10";
            writeNumber("\\cellx", rights[std::min(columns, c + span) - 1]);
            c += span;
        }
        m_out += '\n';
        // Must step through the columns just as the loop above does: a row needs one \cell for
        // each \cellx it defined.
        for (int c = 0; c < columns;) {
            const QTextTableCell cell = table->cellAt(r, c);
            c += std::max(1, cell.column() + cell.columnSpan() - c);
            // The content went out in the row where the cell starts; an empty cell holds the place
            // here.
            if (cell.row() != r) {
                m_out += "\\pard\\plain\\intbl\\cell\n";
                continue;
            }
            // Nested tables are flattened into the cell's paragraphs.
            QList<QTextBlock> blocks;
            for (QTextBlock b = m_document.findBlock(cell.firstPosition());
                 b.isValid() && b.position() <= cell.lastPosition(); b = b.next())
                blocks.append(b);
            if (blocks.isEmpty()) {
                m_out += "\\pard\\plain\\intbl\\cell\n";
                continue;
            }
            for (qsizetype i = 0; i < blocks.size(); ++i)
                writeBlock(blocks.at(i), true, i + 1 == blocks.size());
        }
        m_out += "\\row\n";
    }
}

// Relies on the \pard that writeBlock has just written: the measurements are back at zero, so zero
// values can be left out.
void RtfWriter::writeBlockFormat(const QTextBlock& block)
{
    const QTextBlockFormat f = block.blockFormat();
    const QTextFormat::PageBreakFlags breaks = f.pageBreakPolicy();
    if ((breaks & QTextFormat::PageBreak_AlwaysBefore) || m_breakBeforeNext)
        m_out += "\\pagebb";
    // Assigned on each block, so a wish for a break lasts for one following block only.
    m_breakBeforeNext = breaks & QTextFormat::PageBreak_AlwaysAfter;

    // AlignLeading and AlignTrailing share the bits of AlignLeft and AlignRight.
    const Qt::Alignment align = f.alignment() & Qt::AlignHorizontal_Mask;
    if (align & Qt::AlignHCenter)
        m_out += "\\qc";
    else if (align & Qt::AlignRight)
        m_out += "\\qr";
    else if (align & Qt::AlignJustify)
        m_out += "\\qj";
    else
        m_out += "\\ql";

    // Margin, block indent and list indent add up: with an indent width of 40, a margin of 10 and
    // a list indent of 1 give 50 pixels.
    double left = f.leftMargin() + f.indent() * m_document.indentWidth();
    if (const QTextList* list = block.textList())
        left += list->format().indent() * m_document.indentWidth();
    if (const int li = twips(left))
        writeNumber("\\li", li);
    if (const int ri = twips(f.rightMargin()))
        writeNumber("\\ri", ri);
    if (const int fi = twips(f.textIndent()))
        writeNumber("\\fi", fi);
    if (const int sb = twips(f.topMargin()))
        writeNumber("\\sb", sb);
    if (const int sa = twips(f.bottomMargin()))
        writeNumber("\\sa", sa);
    // With \slmult1, 240 means single spacing, so 150 percent becomes \sl360. With \slmult0 the
    // sign tells the kind: a negative value is an exact height, a positive one a minimum.
    switch (f.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
        if (std::lround(f.lineHeight()) != 100) {
            writeNumber("\\sl", std::lround(f.lineHeight() * 240.0 / 100.0));
            m_out += "\\slmult1";
        }
        break;
    case QTextBlockFormat::FixedHeight:
        writeNumber("\\sl", -twips(f.lineHeight()));
        m_out += "\\slmult0";
        break;
    case QTextBlockFormat::MinimumHeight:
        writeNumber("\\sl", twips(f.lineHeight()));
        m_out += "\\slmult0";
        break;
    default:
        break;
    }
    // A \tq word applies to the \tx after it and has to come first; a left tab has none.
    for (const QTextOption::Tab& tab : f.tabPositions()) {
        if (tab.type == QTextOption::RightTab)
            m_out += "\\tqr";
        else if (tab.type == QTextOption::CenterTab)
            m_out += "\\tqc";
        else if (tab.type == QTextOption::DelimiterTab)
            m_out += "\\tqdec";
        writeNumber("\\tx", twips(tab.position));
    }
}

void RtfWriter::writeBlock(const QTextBlock& block, bool inTable, bool lastInCell)
{
    m_out += "\\pard\\plain";
    if (inTable)
        m_out += "\\intbl";
    writeBlockFormat(block);
    // The paragraph mark's own format decides the height of an empty line. Runs do not
    // inherit it: each run's group starts from \plain (see writeRunStart).
    writeCharProps(block.charFormat());
    m_out += ' ';
    // Numbering goes out as plain text and a tab, not as RTF list tables. Where the list has no
    // text for the item, a bullet is written.
    if (const QTextList* list = block.textList()) {
        QString marker = list->itemText(block);
        if (marker.isEmpty())
            marker = QString(QChar(0x2022));
        writeRunStart(block.charFormat());
        writeText(marker);
        m_out += "\\tab}";
    }
    QString openLink;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.isValid())
            continue;
        const QTextCharFormat format = fragment.charFormat();
        const QString link = format.isAnchor() ? format.anchorHref() : QString();
        // Neighbouring fragments with the same target, such as a link with one bold word, share
        // one field. On a change the open field is closed before another starts.
        if (link != openLink) {
            if (!openLink.isEmpty())
                m_out += "}}";
            if (!link.isEmpty()) {
                QString argument = link;
                // Backslashes are doubled here for the quoted field argument and again by
                // writeText for RTF, so one in the link ends up as four. A quote would end the
                // argument early.
                argument.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("%22"));
                m_out += "{\\field{\\*\\fldinst HYPERLINK \"";
                writeText(argument);
                m_out += "\"}{\\fldrslt ";
            }
            openLink = link;
        }
        const QString text = fragment.text();
        if (format.isImageFormat()) {
            // Equal pictures side by side can share one fragment, with one placeholder character
            // for each.
            for (QChar ch : text) {
                if (ch != QChar::ObjectReplacementCharacter)
                    continue;
                writeRunStart(format);
                writeImage(format.toImageFormat());
                m_out += '}';
            }
            continue;
        }
        writeRunStart(format);
        writeText(text);
        m_out += '}';
    }
    // A link that runs to the end of the block is still open, and its groups must close before the
    // paragraph mark.
    if (!openLink.isEmpty())
        m_out += "}}";
    // \cell itself ends a cell's last paragraph; a \par before it would add an empty one.
    m_out += lastInCell ? "\\cell\n" : "\\par\n";
}

// Only the first family of a list is used. A format that names no family gets 0, the default font.
int RtfWriter::fontIndex(const QTextCharFormat& format)
{
    QString family;
    if (format.hasProperty(QTextFormat::FontFamilies))
        family = format.fontFamilies().toStringList().value(0);
    if (family.isEmpty() && format.hasProperty(QTextFormat::FontFamily))
        family = format.property(QTextFormat::FontFamily).toString();
    if (family.isEmpty())
        return 0;
    const auto it = m_fonts.constFind(family);
    if (it != m_fonts.cend())
        return *it;
    const int index = int(m_fontOrder.size());
    m_fonts.insert(family, index);
    m_fontOrder.append(family);
    return index;
}

// Alpha is masked off, so one colour at two opacities shares an entry. The number is the size
// after the append, unlike in fontIndex, because 0 is taken by the automatic colour.
int RtfWriter::colorIndex(const QColor& color)
{
    const QRgb rgb = color.rgb() & 0xFFFFFF;
    const auto it = m_colors.constFind(rgb);
    if (it != m_colors.cend())
        return *it;
    m_colorOrder.append(rgb);
    const int index = int(m_colorOrder.size());
    m_colors.insert(rgb, index);
    return index;
}

// Opens a run's group with its whole character format. The writer names only what is on,
// so the group first drops what it would inherit (the paragraph mark's bold, a colour):
// without \plain a plain line after a bold paragraph mark reads back bold.
void RtfWriter::writeRunStart(const QTextCharFormat& format)
{
    m_out += "{\\plain";
    writeCharProps(format);
    // The space ends the last control word and is not part of the text. The caller closes the
    // group.
    m_out += ' ';
}

void RtfWriter::writeCharProps(const QTextCharFormat& f)
{
    writeNumber("\\f", fontIndex(f));
    // Sizes are in half-points: 11.5 points is \fs23. Pixels count 96 to the inch, so 16 pixels
    // are 12 points, or \fs24.
    int halfPoints = m_defaultHalfPoints;
    if (f.hasProperty(QTextFormat::FontPointSize) && f.fontPointSize() > 0)
        halfPoints = int(std::lround(f.fontPointSize() * 2));
    else if (f.hasProperty(QTextFormat::FontPixelSize) && f.intProperty(QTextFormat::FontPixelSize) > 0)
        halfPoints = int(std::lround(f.intProperty(QTextFormat::FontPixelSize) * 1.5));
    writeNumber("\\fs", halfPoints);
    if (f.hasProperty(QTextFormat::FontWeight) && f.fontWeight() >= QFont::DemiBold)
        m_out += "\\b";
    if (f.fontItalic())
        m_out += "\\i";
    switch (f.underlineStyle()) {
    case QTextCharFormat::NoUnderline:
    case QTextCharFormat::SpellCheckUnderline:
        // A format may hold just the plain underline flag and no style; it then reports
        // NoUnderline although its text is underlined.
        if (f.fontUnderline())
            m_out += "\\ul";
        break;
    case QTextCharFormat::DotLine:
        m_out += "\\uld";
        break;
    case QTextCharFormat::DashUnderline:
        m_out += "\\uldash";
        break;
    case QTextCharFormat::DashDotLine:
        m_out += "\\uldashd";
        break;
    case QTextCharFormat::DashDotDotLine:
        m_out += "\\uldashdd";
        break;
    case QTextCharFormat::WaveUnderline:
        m_out += "\\ulwave";
        break;
    default:
        m_out += "\\ul";
        break;
    }
    if (f.fontStrikeOut())
        m_out += "\\strike";
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        m_out += "\\super";
    else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
        m_out += "\\sub";
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
        writeNumber("\\cf", colorIndex(f.foreground().color()));
    if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
        writeNumber("\\highlight", colorIndex(f.background().color()));
}

void RtfWriter::writeImage(const QTextImageFormat& format)
{
    const QString name = format.name();
    auto cached = m_pictures.constFind(name);
    if (cached == m_pictures.cend()) {
        Picture picture;
        QByteArray data = imageSourceData(m_document, name);
        QImage image;
        const QVariant resource = m_document.resource(QTextDocument::ImageResource, QUrl(name));
        if (resource.userType() == QMetaType::QImage)
            image = resource.value<QImage>();
        else if (resource.userType() == QMetaType::QPixmap)
            image = resource.value<QPixmap>().toImage();
        else if (resource.userType() == QMetaType::QByteArray)
            image.loadFromData(resource.toByteArray());
        // JPEG and PNG data, known by their first bytes, go out unchanged, without a second
        // encoding. Other data is replaced by a PNG made from the resource's image; if there is
        // none, it stays empty and no picture is written.
        if (data.startsWith("\xFF\xD8\xFF")) {
            picture.kind = "\\jpegblip";
        } else if (!data.startsWith("\x89PNG")) {
            data.clear();
            if (!image.isNull()) {
                QBuffer buffer(&data);
                buffer.open(QIODevice::WriteOnly);
                image.save(&buffer, "PNG");
            }
        }
        if (!data.isEmpty()) {
            if (image.isNull())
                image.loadFromData(data);
            picture.size = image.size();
            const QByteArray hex = data.toHex();
            picture.hex.reserve(hex.size() + hex.size() / 128 + 4);
            // Each line takes 128 digits, or 64 bytes: 100 bytes make one line of 128 digits and
            // one of 72.
            for (qsizetype i = 0; i < hex.size(); i += 128) {
                picture.hex.append(hex.constData() + i, std::min<qsizetype>(128, hex.size() - i));
                picture.hex.append('\n');
            }
        }
        cached = m_pictures.insert(name, picture);
    }
    const Picture& picture = *cached;
    // The size check also keeps the division below from a height of 0.
    if (picture.hex.isEmpty() || picture.size.isEmpty())
        return;
    // One picture may be shown at several sizes; only the data is shared.
    QSizeF shown(format.width(), format.height());
    const double aspect = double(picture.size.width()) / picture.size.height();
    // A missing side follows from the picture's shape: 400 by 200 pixels with only a height of 100
    // set is shown 200 wide. With neither side set, the pixel size is used.
    if (shown.width() <= 0 && shown.height() > 0)
        shown.setWidth(shown.height() * aspect);
    if (shown.height() <= 0 && shown.width() > 0)
        shown.setHeight(shown.width() / aspect);
    if (shown.width() <= 0 || shown.height() <= 0)
        shown = QSizeF(picture.size);
    m_out += "{\\pict";
    m_out += picture.kind;
    writeNumber("\\picw", picture.size.width());
    writeNumber("\\pich", picture.size.height());
    writeNumber("\\picwgoal", twips(shown.width()));
    writeNumber("\\pichgoal", twips(shown.height()));
    m_out += '\n';
    m_out += picture.hex;
    m_out += '}';
}

void RtfWriter::writeText(QStringView text)
{
    for (QChar qc : text) {
        const char16_t c = qc.unicode();
        switch (c) {
        case u'\\':
            m_out += "\\\\";
            continue;
        case u'{':
            m_out += "\\{";
            continue;
        case u'}':
            m_out += "\\}";
            continue;
        // The space after \tab and \line belongs to the control word. The symbols \~, \- and \_
        // take none; a space after them would show up as text.
        case u'\t':
            m_out += "\\tab ";
            continue;
        case 0x2028:
            m_out += "\\line ";
            continue;
        case 0x00A0:
            m_out += "\\~";
            continue;
        case 0x00AD:
            m_out += "\\-";
            continue;
        case 0x2011:
            m_out += "\\_";
            continue;
        // Pictures go out through writeImage, so their placeholder is dropped here.
        case QChar::ObjectReplacementCharacter:
            continue;
        default:
            break;
        }
        if (c < 0x20)
            continue;
        if (c < 0x80) {
            m_out += char(c);
            continue;
        }
        writeNumber("\\u", c < 0x8000 ? int(c) : int(c) - 65536);
        if (const char b = cp1252Byte(c)) {
            static constexpr char kHex[] = "0123456789abcdef";
            // char may be signed, and a byte above 0x7F would then give a negative index into
            // kHex.
            const auto v = static_cast<unsigned char>(b);
            m_out += "\\'";
            m_out += kHex[v >> 4];
            m_out += kHex[v & 15];
        } else {
            m_out += '?';
        }
    }
}

} // namespace

QByteArray writeRtf(const QTextDocument& document)
{
    return RtfWriter(document).write();
}

} // namespace qvr
