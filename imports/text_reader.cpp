/*
 * Turns the raw bytes of a text file into decoded lines, and lines into field values. The reader
 * pulls in blocks, joins a line that crosses them, and decodes it only when it is whole, so a
 * UTF-8 character split between two blocks stays intact. Counting applies the same line-end rules,
 * so its result matches the number of lines the reader hands out. Splitting works on one decoded
 * line in memory and does not touch the file.
 */
#include "imports/text_reader.h"

#include <QStringDecoder>

namespace qvr {

namespace {

constexpr qint64 kBlockSize = 64 * 1024;

// 0x80..0x9F of Windows-1252; 0 where the code page leaves the byte undefined.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

bool isAscii(QByteArrayView bytes)
{
    for (char c : bytes) {
        if (uchar(c) >= 0x80)
            return false;
    }
    return true;
}

} // namespace

// Bytes outside 0x80..0x9F, and those the table holds as 0, become the character of the same
// number: 0x80 gives U+20AC, 0x81 stays U+0081 and 0xE9 gives U+00E9.
QString FromWindows1252(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar b = uchar(bytes[i]);
        const char16_t mapped = (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : 0;
        out[i] = QChar(mapped ? mapped : char16_t(b));
    }
    return text;
}

bool TextLineReader::open(const QString& path)
{
    close();
    m_file.setFileName(path);
    return m_file.open(QIODevice::ReadOnly);
}

// Resets the counters and flags too; open() relies on this to start a second file at line number
// 0, with a fresh byte-order-mark check and no failure carried over.
void TextLineReader::close()
{
    if (m_file.isOpen())
        m_file.close();
    m_block.clear();
    m_pos = 0;
    m_consumed = 0;
    m_lineNumber = 0;
    m_skipLf = false;
    m_atStart = true;
    m_failed = false;
}

bool TextLineReader::fill()
{
    m_block = m_file.read(kBlockSize);
    m_pos = 0;
    // An empty block means either the end or an error; only the file's error state tells them
    // apart.
    if (m_block.isEmpty() && m_file.error() != QFileDevice::NoError)
        m_failed = true;
    return !m_block.isEmpty();
}

QString TextLineReader::decode(const QByteArray& bytes) const
{
    // Plain ASCII reads the same in either encoding, so such a line needs no UTF-8 decoder.
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    // A BOM is dropped only at the start of the file (above), not at the start of every line.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return FromWindows1252(bytes);
}

bool TextLineReader::readLine(QString* line)
{
    if (!m_file.isOpen() || m_failed)
        return false;
    QByteArray bytes;
    bool any = false;
    for (;;) {
        if (m_pos >= m_block.size() && !fill())
            break;
        // The LF of a CR LF pair may lie in the next block, so the flag outlives both the block
        // and the call. Skipping it before any is set keeps a file that ends in CR LF from
        // yielding an extra empty line.
        if (m_skipLf) {
            m_skipLf = false;
            if (m_block[m_pos] == '\n') {
                ++m_pos;
                ++m_consumed;
                continue;
            }
        }
        any = true;
        const char* data = m_block.constData() + m_pos;
        const qsizetype left = m_block.size() - m_pos;
        qsizetype end = 0;
        while (end < left && data[end] != '\n' && data[end] != '\r')
            ++end;
        bytes.append(data, end);
        m_pos += end;
        m_consumed += end;
        if (end < left) {
            m_skipLf = data[end] == '\r';
            ++m_pos;
            ++m_consumed;
            break;
        }
    }
    // any tells an empty line, which is returned, from the end of the file. After a read error the
    // part already collected is discarded.
    if (!any || m_failed)
        return false;
    if (m_atStart) {
        m_atStart = false;
        if (bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
    }
    *line = decode(bytes);
    ++m_lineNumber;
    return true;
}

qint64 CountTextLines(const QString& path, QString* errorText)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (errorText)
            *errorText = file.errorString();
        return -1;
    }
    qint64 lines = 0;
    bool pendingText = false; // bytes since the last line end
    bool lastCr = false;
    QByteArray block;
    for (;;) {
        block = file.read(kBlockSize);
        if (block.isEmpty()) {
            if (file.error() != QFileDevice::NoError) {
                if (errorText)
                    *errorText = file.errorString();
                return -1;
            }
            break;
        }
        for (char c : block) {
            if (c == '\n') {
                // The CR before it was already counted: a, CR, LF, b makes one line end plus
                // pending text, so 2 lines.
                if (!lastCr)
                    ++lines;
                pendingText = false;
                lastCr = false;
            } else if (c == '\r') {
                ++lines;
                pendingText = false;
                lastCr = true;
            } else {
                pendingText = true;
                lastCr = false;
            }
        }
    }
    return lines + (pendingText ? 1 : 0);
}

bool DelimitedLine::next(QString* field)
{
    if (m_rest.isEmpty())
        return false;
    // An empty field: in A,,B the second call finds the separator in front and leaves B.
    if (m_rest.front() == m_separator) {
        field->clear();
        m_rest = m_rest.mid(1);
        return true;
    }
    if (m_qualifier && m_rest.front() == *m_qualifier) {
        const QChar q = *m_qualifier;
        QString value;
        qsizetype i = 1;
        bool closed = false;
        while (i < m_rest.size()) {
            const qsizetype at = m_rest.indexOf(q, i);
            if (at < 0)
                break;
            value += m_rest.sliced(i, at - i);
            // With comma and double quote, "a ""b"""x,c gives a "b"x and leaves c for the next
            // call.
            if (at + 1 < m_rest.size() && m_rest[at + 1] == q) {
                value += q;
                i = at + 2;
                continue;
            }
            i = at + 1;
            closed = true;
            break;
        }
        if (!closed) {
            value += m_rest.sliced(std::min(i, m_rest.size()));
            m_unclosed = true;
            m_rest = {};
            *field = value;
            return true;
        }
        // Text between the closing qualifier and the separator is kept, not lost.
        const qsizetype sep = m_rest.indexOf(m_separator, i);
        value += m_rest.sliced(i, (sep < 0 ? m_rest.size() : sep) - i);
        m_rest = sep < 0 ? QStringView() : m_rest.sliced(sep + 1);
        *field = value;
        return true;
    }
    const qsizetype sep = m_rest.indexOf(m_separator);
    if (sep < 0) {
        *field = m_rest.toString();
        m_rest = {};
    } else {
        *field = m_rest.first(sep).toString();
        m_rest = m_rest.sliced(sep + 1);
    }
    return true;
}

QString FixedWidthField(QStringView line, int start, int end)
{
    if (start < 1 || end < start || start > line.size())
        return {};
    // Characters 3..10 of ABCDE: the 8 asked for are cut to the 3 that remain, CDE.
    return line.sliced(start - 1, std::min<qsizetype>(end - start + 1, line.size() - start + 1)).toString();
}

} // namespace qvr
