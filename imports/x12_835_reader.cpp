/*
 * Reads an X12 835 remittance file into a Remit835File in one pass, so the file's text never has
 * to be held whole as segments. SegmentReader finds each interchange, takes the delimiters from
 * its ISA and hands out one segment at a time. Remit835Reader places each segment in a loop from
 * its identifier and the loop before it, then adds it to the open claim or to the current
 * transaction. Claims are kept in the result, passed to the caller's sink, or both, as the options
 * say. Checks that need the end of the file, such as missing closing segments and reversals with a
 * later correction, run after the last segment.
 */
#include "imports/x12_835.h"

#include "core/helpers/date_helpers.h"
#include "imports/text_reader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QStringDecoder>

#include <cstring>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace qvr {

const QString kInvalid835Text = QStringLiteral("Invalid file type.  Please select another 835 Transaction file.");
const QString kUnreadable835Text = QStringLiteral("Unable to open import file.");

namespace {

// The file is read in blocks of this many bytes (1 MiB); a segment that crosses a block boundary
// is completed by the next fill().
constexpr qsizetype kBlockSize = 1 << 20;
// An ISA runs to 106 characters; one whose elements are not padded is shorter. Past this
// many characters three letters "ISA" are not the start of an interchange.
constexpr qsizetype kMaxIsaLength = 512;
constexpr int kProgressMs = 40;
// A claim number longer than the accounts' claim number field would be cut when stored
// and then never found again by the next remittance for the same claim.
constexpr int kClaimNumberWidth = 50;

// Bytes are compared as unsigned, since a plain char may be signed and 0x80 and above would then
// be negative and pass.
bool isAscii(QByteArrayView bytes)
{
    for (char c : bytes) {
        if (uchar(c) >= 0x80)
            return false;
    }
    return true;
}

// Element text: ASCII as is, else UTF-8 when valid, else Windows-1252.
QString text(QByteArrayView bytes)
{
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    // UTF-8 is tried first because it can fail: a byte 0xE9 followed by a plain letter is not
    // valid UTF-8, so such an element falls through to Windows-1252, where 0xE9 is é. The choice
    // is made for each element separately.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The result must be a QString here, not auto: decode() returns a proxy that converts on
    // assignment, and hasError() means nothing before that.
    QString t = utf8.decode(bytes);
    if (!utf8.hasError())
        return t;
    return FromWindows1252(bytes);
}

bool isLineBreak(char c)
{
    return c == '\r' || c == '\n';
}

// Blanks, and the end-of-file mark (Ctrl-Z) and NUL padding older systems leave at the end.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' || c == '\x1A' || c == '\0';
}

// ASCII letters and digits, independent of the locale. isaAt() uses it to refuse delimiters that
// could be part of ordinary text.
bool isAlnum(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Splits a segment (without its terminator) at the element separator into views.
void splitElements(QByteArrayView segment, char separator, std::vector<QByteArrayView>* out)
{
    // There is one more element than there are separators, so "CLP*1**" gives "CLP", "1" and two
    // empty ones, and an empty segment gives one empty element. The list is therefore never empty,
    // and the views live as long as the bytes they point into.
    out->clear();
    // Elements are a few characters long: a plain loop beats a library search per element.
    const char* p = segment.data();
    const char* const end = p + segment.size();
    const char* start = p;
    for (; p != end; ++p) {
        if (*p == separator) {
            out->emplace_back(start, p - start);
            start = p + 1;
        }
    }
    out->emplace_back(start, end - start);
}

// Streams the segments of a file, interchange by interchange.
class SegmentReader {
public:
    bool open(const QString& path)
    {
        m_file.setFileName(path);
        if (!m_file.open(QIODevice::ReadOnly))
            return false;
        m_size = m_file.size();
        return true;
    }

    enum class Step { Segment, End, Invalid, ReadError };

    // Returns the next non-empty segment. After Step::Segment, elements() and segment() describe
    // it until the next call, which overwrites the buffer the views point into. Segment also
    // covers the ISA itself, since findIsa() leaves the position on it.
    Step next()
    {
        for (;;) {
            if (!m_inInterchange) {
                const Step s = findIsa();
                if (s != Step::Segment)
                    return s;
            }
            qsizetype end = -1;
            for (;;) {
                // The offset is looked up again after each fill(), because fill() moves the unread
                // bytes to the front of the buffer and older offsets no longer fit.
                end = findTerminator();
                if (end >= 0)
                    break;
                if (!fill())
                    break;
            }
            // Checked before the tail is looked at, so that a read error is not mistaken for the
            // end of the file.
            if (m_failed)
                return Step::ReadError;
            if (end < 0) {
                QByteArrayView tail = QByteArrayView(m_buf).sliced(m_pos).trimmed();
                m_pos = m_buf.size();
                if (tail.isEmpty())
                    return Step::End;
                // With a line break as terminator the last line may simply lack its final break,
                // so it is taken as a whole segment. With another terminator the missing character
                // means the segment was cut.
                if (!m_lineTerminated) {
                    // Cut off mid-segment: its last values may be missing, so it is not used.
                    m_unterminated = text(tail.first(std::min<qsizetype>(60, tail.size())));
                    return Step::End;
                }
                takeSegment(tail);
            } else {
                takeSegment(QByteArrayView(m_buf).sliced(m_pos, end - m_pos));
                m_pos = end + 1;
            }
            // Blank lines end up here, and so does the second half of each CR LF pair when lines
            // end segments.
            if (m_segment.isEmpty())
                continue;
            splitElements(m_segment, m_elementSeparator, &m_elements);
            // After IEA the next call searches for a new ISA, so each interchange may bring its
            // own delimiters and text between interchanges is skipped.
            if (m_elements[0].size() == 3 && m_elements[0] == "IEA")
                m_inInterchange = false;
            return Step::Segment;
        }
    }

    const std::vector<QByteArrayView>& elements() const { return m_elements; }
    const QByteArray& segment() const { return m_segment; }
    char elementSeparator() const { return m_elementSeparator; }
    char componentSeparator() const { return m_componentSeparator; }
    bool inInterchange() const { return m_inInterchange; }
    // Bytes consumed so far: what was read from the file less what still waits in the buffer. Used
    // for progress.
    qint64 position() const { return m_file.pos() - (m_buf.size() - m_pos); }
    qint64 size() const { return m_size; }
    qint64 skippedText() const { return m_skipped; }
    const QString& unterminated() const { return m_unterminated; }

private:
    // Drops the consumed bytes and appends the next block. Returns false at the end of the file or
    // on a read error; m_failed tells the two apart. It sets m_pos back to 0, so offsets into
    // m_buf taken before the call must not be used after it.
    bool fill()
    {
        if (m_eof)
            return false;
        if (m_pos > 0) {
            m_buf.remove(0, m_pos);
            m_pos = 0;
        }
        const qsizetype old = m_buf.size();
        m_buf.resize(old + kBlockSize);
        const qint64 n = m_file.read(m_buf.data() + old, kBlockSize);
        if (n < 0) {
            m_failed = true;
            m_buf.resize(old);
            m_eof = true;
            return false;
        }
        // A read may return less than a block; the buffer is cut to what came, so the unfilled
        // rest is never searched.
        m_buf.resize(old + n);
        if (n == 0)
            m_eof = true;
        return n > 0;
    }

    qsizetype findTerminator() const
    {
        const char* base = m_buf.constData();
        const char* p = base + m_pos;
        const size_t n = size_t(m_buf.size() - m_pos);
        if (!m_lineTerminated) {
            const void* t = std::memchr(p, m_terminator, n);
            return t ? static_cast<const char*>(t) - base : -1;
        }
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', n));
        // The search for CR stops at the LF already found, so the earlier of the two wins and a
        // file without CR is not scanned to the end of the buffer for each segment. For CR LF the
        // segment ends at the CR, and the LF then yields an empty segment that next() skips.
        const char* cr = static_cast<const char*>(std::memchr(p, '\r', lf ? size_t(lf - p) : n));
        const char* t = cr ? cr : lf;
        return t ? t - base : -1;
    }

    // The segment without line breaks (a file wrapped at a fixed width breaks lines
    // anywhere, even inside a value) and without the blanks that pad it to a line.
    void takeSegment(QByteArrayView bytes)
    {
        // Sized for the worst case, then cut to the bytes kept. The source lies in m_buf, so
        // writing here cannot disturb it.
        m_segment.resize(bytes.size());
        char* out = m_segment.data();
        qsizetype n = 0;
        for (char c : bytes) {
            if (!isLineBreak(c))
                out[n++] = c;
        }
        qsizetype start = 0;
        while (start < n && isSpace(out[start]))
            ++start;
        if (start > 0) {
            std::memmove(out, out + start, size_t(n - start));
            n -= start;
        }
        m_segment.resize(n);
    }

    // Moves to the next ISA whose own separators make sense and takes its delimiters:
    // the element separator follows "ISA", the component separator follows the 16th
    // element separator, the segment terminator follows that.
    Step findIsa()
    {
        for (;;) {
            const qsizetype at = QByteArrayView(m_buf).sliced(m_pos).indexOf("ISA");
            if (at < 0) {
                // The last two bytes stay in the buffer because "ISA" may be split between two
                // blocks, for example "IS" at the end of one and "A" at the start of the next.
                const qsizetype keep = std::min<qsizetype>(2, m_buf.size() - m_pos);
                countSkipped(m_buf.size() - keep);
                m_pos = m_buf.size() - keep;
                // Running out of input is the normal end once an interchange has been read; if
                // none was found, the file is not an 835 file at all.
                if (!fill())
                    return m_failed ? Step::ReadError : (m_everFound ? Step::End : Step::Invalid);
                continue;
            }
            const qsizetype p = m_pos + at;
            // isaAt() needs the whole ISA in the buffer. Near the end of a block more is read
            // first; at the end of the file it has to do with what is there.
            if (m_buf.size() - p < kMaxIsaLength && !m_eof) {
                fill();
                continue; // the buffer moved: search again from the same place
            }
            if (isaAt(p)) {
                // Must come before m_everFound is set, since countSkipped() excuses a byte-order
                // mark only while no interchange has been found.
                countSkipped(p);
                m_pos = p;
                m_inInterchange = true;
                m_everFound = true;
                return Step::Segment;
            }
            // Not a usable ISA: the search goes on one byte further, so a real ISA shortly after a
            // false match is still found.
            countSkipped(p + 1);
            m_pos = p + 1;
        }
    }

    // Line breaks inside the ISA are passed over: a file wrapped at 80 characters breaks
    // its 106-character ISA too.
    bool isaAt(qsizetype p)
    {
        const char* b = m_buf.constData();
        const qsizetype size = m_buf.size();
        // "ISA" inside a longer word, as in "VISA", does not start an interchange.
        if (p > 0 && isAlnum(b[p - 1]))
            return false;
        if (p + 3 >= size)
            return false;
        const char sep = b[p + 3];
        if (isAlnum(sep) || isSpace(sep))
            return false;
        // The separator right after "ISA" counts as the first of the 16. In a padded ISA the 16th
        // is at offset 103, the component separator at 104 and the terminator at 105, which makes
        // the 106 characters.
        int count = 0;
        qsizetype i = p + 3;
        const qsizetype limit = std::min(size, p + kMaxIsaLength);
        for (; i < limit; ++i) {
            if (b[i] == sep && ++count == 16)
                break;
        }
        if (count != 16)
            return false;
        const auto nextNonBreak = [&](qsizetype from) {
            while (from < size && isLineBreak(b[from]))
                ++from;
            return from;
        };
        const qsizetype c = nextNonBreak(i + 1);
        if (c + 1 >= size)
            return false;
        char terminator = b[c + 1];
        // With ":", a line break and "~" the terminator is "~"; with ":", a line break and "GS"
        // the "G" cannot be one, so the line break itself ends segments.
        if (isLineBreak(terminator)) {
            // A line break right after the component separator: either the terminator
            // itself, or a wrap before a terminator on the next line.
            const qsizetype t = nextNonBreak(c + 1);
            if (t < size && !isAlnum(b[t]) && b[t] != sep && !isSpace(b[t]))
                terminator = b[t];
        }
        if (isAlnum(terminator) || terminator == sep || terminator == ' ')
            return false;
        // The delimiters are stored once every check has passed, so a false "ISA" leaves the
        // previous ones as they were.
        m_elementSeparator = sep;
        m_componentSeparator = b[c];
        m_terminator = terminator;
        m_lineTerminated = isLineBreak(terminator);
        return true;
    }

    // Counts the non-blank bytes passed over up to `upTo` (a byte-order mark at the
    // start of the file does not count).
    void countSkipped(qsizetype upTo)
    {
        for (qsizetype i = m_pos; i < upTo; ++i) {
            const char c = m_buf[i];
            if (isSpace(c))
                continue;
            // The expression before the comparison is the byte's offset in the file. The marks'
            // bytes (EF BB BF) are all 0xBB or higher.
            if (!m_everFound && m_file.pos() - m_buf.size() + i < 3 && uchar(c) >= 0xBB)
                continue;
            ++m_skipped;
        }
    }

    QFile m_file;
    qint64 m_size = 0;
    QByteArray m_buf;
    // Index in m_buf of the first byte not yet consumed.
    qsizetype m_pos = 0;
    bool m_eof = false;
    bool m_failed = false;
    bool m_inInterchange = false;
    bool m_everFound = false;
    char m_elementSeparator = '*';
    char m_componentSeparator = ':';
    char m_terminator = '~';
    bool m_lineTerminated = false;
    qint64 m_skipped = 0;
    QString m_unterminated;
    QByteArray m_segment;
    std::vector<QByteArrayView> m_elements;
};

// Asks the kernel to back a large buffer that fills from its start with 2 MiB pages:
// filling tens of megabytes page by page costs more in page faults than the copying.
void preferLargePages(void* start, size_t bytes)
{
#ifdef MADV_HUGEPAGE
    constexpr uintptr_t kLarge = 2 * 1024 * 1024;
    // The start is rounded up and the end down to 2 MiB, so the hint covers whole large pages
    // inside the buffer and no neighbouring memory. A buffer too small to hold one gives end <=
    // begin and is left alone.
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(start) + kLarge - 1) & ~(kLarge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(start) + bytes) & ~(kLarge - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    Q_UNUSED(start);
    Q_UNUSED(bytes);
#endif
}

// A segment identifier as one number (its length, then up to three characters), so that
// telling segments apart costs an integer comparison.
using SegmentId = quint32;

// "ST" becomes 0x02005354 and "CLP" 0x03434C50. The length in the top byte keeps identifiers of
// different length apart and is what loopOf() switches on. Must match segmentId().
constexpr SegmentId sid(const char* s)
{
    SegmentId id = 0;
    quint32 n = 0;
    for (; s[n] && n < 3; ++n)
        id = (id << 8) | uchar(s[n]);
    return (n << 24) | id;
}

// Empty identifiers and those over three characters give 0, which equals no sid() of a real
// identifier and which loopOf() maps to Loop::None.
SegmentId segmentId(QByteArrayView id)
{
    if (id.size() > 3 || id.isEmpty())
        return 0;
    SegmentId v = 0;
    for (char c : id)
        v = (v << 8) | uchar(c);
    return (quint32(id.size()) << 24) | v;
}

// None stands for segments without a place in the loops read here; a segment with it ends an open
// claim.
enum class Loop { None, L0001, L0002, L0003, L1000A, L1000B, L2000, L2100, L2110 };

// The loop a segment belongs to, from its identifier and the loop of the segment before.
Loop loopOf(SegmentId id, Loop previous)
{
    switch (id >> 24) {
    case 2:
        if (id == sid("ST") || id == sid("SE"))
            return Loop::L0003;
        if (id == sid("GS") || id == sid("GE"))
            return Loop::L0002;
        // N1 has no loop of its own: the first after the transaction's header segments is the
        // payer, the next one is L1000B, which is not stored.
        if (id == sid("N1"))
            return previous == Loop::L0003 ? Loop::L1000A : previous == Loop::L1000A ? Loop::L1000B : Loop::None;
        if (id == sid("N3") || id == sid("N4") || id == sid("LQ"))
            return previous;
        if (id == sid("LX"))
            return Loop::L2000;
        return Loop::None;
    case 3:
        // These occur in several loops and belong to the one they follow, so a REF after SVC is
        // the service's and a REF after CLP the claim's.
        if (id == sid("CAS") || id == sid("REF") || id == sid("DTM") || id == sid("NM1") || id == sid("AMT") ||
            id == sid("QTY") || id == sid("PER") || id == sid("MIA") || id == sid("MOA"))
            return previous;
        if (id == sid("SVC"))
            return Loop::L2110;
        if (id == sid("CLP"))
            return Loop::L2100;
        if (id == sid("BPR") || id == sid("TRN") || id == sid("NTE") || id == sid("CUR") || id == sid("PLB"))
            return Loop::L0003;
        if (id == sid("ISA") || id == sid("IEA"))
            return Loop::L0001;
        if (id == sid("TS3") || id == sid("TS2"))
            return Loop::L2000;
        return Loop::None;
    default:
        return Loop::None;
    }
}

QString joinName(const QString& last, const QString& first, const QString& middle)
{
    // "DOE", "JOHN", "Q" give "DOE, JOHN Q". The comma is also written when only a middle name is
    // present.
    QString name = last;
    if (!first.isEmpty() || !middle.isEmpty())
        name += QStringLiteral(", ") + first;
    if (!middle.isEmpty())
        name += u' ' + middle;
    return name;
}

// Doubles inner quotes and wraps the value, so commas and quotes inside it do not split the field
// of a log line.
QString quoted(const QString& value)
{
    QString v = value;
    v.replace(u'"', QStringLiteral("\"\""));
    return u'"' + v + u'"';
}

// Good for one read(): the result is moved out of m_file at the end and the state is not reset.
class Remit835Reader {
public:
    Remit835Reader(const Remit835ReadOptions& options) : m_options(options) {}

    Remit835File read(const QString& path);

private:
    // A missing element reads as empty, since segments may leave out trailing elements.
    QByteArrayView el(size_t i) const
    {
        const auto& e = m_reader.elements();
        return i < e.size() ? e[i] : QByteArrayView();
    }
    QString elText(size_t i) const { return text(el(i)); }

    // The current transaction, created if a segment needs one before an ST was seen. The reference
    // is valid until the next ST adds another.
    Remit835Transaction& transaction()
    {
        if (m_file.transactions.empty())
            m_file.transactions.emplace_back();
        return m_file.transactions.back();
    }
    void segment(Loop loop);
    void payerSegment(SegmentId id);
    void providerAdjustment();
    void startClaim();
    void claimSegment(SegmentId id, Loop loop);
    void endClaim();

    Remit835ReadOptions m_options;
    Remit835File m_file;
    SegmentReader m_reader;
    // Loop of the latest segment; loopOf() needs it to place the next one.
    Loop m_loop = Loop::None;
    bool m_gsOpen = false;
    bool m_stOpen = false;
    // Set by the first payer segment after an ST, so the ID from TRN is copied once per
    // transaction.
    bool m_payerStarted = false;
    QString m_trn03;
    bool m_inClaim = false;
    Remit835Claim m_claim;
    QByteArray m_scratch; // the current claim's segments when claims are not kept
};

void Remit835Reader::payerSegment(SegmentId id)
{
    Remit835Payer& p = transaction().payer;
    if (!m_payerStarted) {
        m_payerStarted = true;
        // The payer's ID comes from TRN element 3 if present, else from N1 element 4, else from a
        // REF with one of the listed qualifiers; a later source never replaces an earlier one.
        p.ID = m_trn03;
    }
    if (id == sid("N1")) {
        p.NAME = elText(2);
        if (p.ID.isEmpty())
            p.ID = elText(4);
    } else if (id == sid("N3")) {
        p.ADD1 = elText(1);
        p.ADD2 = elText(2);
    } else if (id == sid("N4")) {
        p.CITY = elText(1);
        p.STATE = elText(2);
        p.ZIP = elText(3);
    } else if (id == sid("REF")) {
        if (p.ID.isEmpty() && (el(1) == "HI" || el(1) == "NF" || el(1) == "2U"))
            p.ID = elText(2);
    } else if (id == sid("PER")) {
        if (el(2).isEmpty())
            return;
        p.MISC5 = elText(2);
        if (el(3) == "EM")
            p.EMAIL = elText(4);
        else if (el(3) == "FX")
            p.FAX = elText(4);
        else if (el(3) == "TE")
            p.PHONE = elText(4);
    }
}

// One log line per adjustment of the PLB segment (up to six reason/amount pairs).
void Remit835Reader::providerAdjustment()
{
    const QString provider = elText(1);
    const QString period = ShortDateFromText8(elText(2));
    // Pairs start at element 3. An empty pair is passed over without ending the loop, and a reason
    // with no element after it is not logged.
    for (size_t i = 3; i + 1 < m_reader.elements().size(); i += 2) {
        if (el(i).isEmpty() && el(i + 1).isEmpty())
            continue;
        const QString reason = elText(i);
        // "WO:123" is logged as "WO" and "123". Without a separator `colon` is -1, for which
        // left() returns the whole text, and the second field is empty.
        const qsizetype colon = reason.indexOf(QLatin1Char(m_reader.componentSeparator()));
        m_file.providerAdjustments.append(QStringLiteral("Provider Adjustment,") + quoted(provider) + u',' +
                                          quoted(period) + u',' + quoted(reason.left(colon)) + u',' +
                                          quoted(colon < 0 ? QString() : reason.mid(colon + 1)) + u',' +
                                          quoted(elText(i + 1)));
    }
}

void Remit835Reader::startClaim()
{
    m_inClaim = true;
    m_claim = Remit835Claim();
    m_claim.CLP01 = elText(1);
    m_claim.CLP02 = elText(2);
    m_claim.CLP03 = elText(3);
    m_claim.CLP04 = elText(4);
    m_claim.CLP05 = elText(5);
    m_claim.CLP11 = elText(11);
    // The two amounts are compared as text, so "100" and "100.00" count as different.
    m_claim.SELECTED = m_claim.CLP03 != m_claim.CLP04 && m_claim.CLP02 != u"25";
    // The warning is built before the cut, so it shows the full number; the reversal matching in
    // read() later works with the cut one.
    if (m_claim.CLP01.size() > kClaimNumberWidth) {
        m_claim.warnings.append(
            QStringLiteral("The claim number %1 is longer than %2 characters; it is stored cut to that length.")
                .arg(m_claim.CLP01)
                .arg(kClaimNumberWidth));
        m_claim.CLP01.truncate(kClaimNumberWidth);
    }
    if (m_file.transactions.empty())
        transaction();
    m_claim.transaction = int(m_file.transactions.size()) - 1;
    m_claim.elementSeparator = m_reader.elementSeparator();
    m_claim.componentSeparator = m_reader.componentSeparator();
    QByteArray& raw = m_options.keepClaims ? m_file.raw : m_scratch;
    if (!m_options.keepClaims)
        raw.clear();
    // An offset rather than a pointer, because the buffer may move as it grows. It is 0 when
    // claims are not kept, as the scratch buffer starts empty for each claim.
    m_claim.rawStart = raw.size();
}

void Remit835Reader::claimSegment(SegmentId id, Loop loop)
{
    QByteArray& raw = m_options.keepClaims ? m_file.raw : m_scratch;
    // Stored without the terminator and with '\n' after each segment. takeSegment() has removed
    // line breaks from the segment, so '\n' can only be a boundary.
    raw.append(m_reader.segment());
    raw.append('\n');
    if (id == sid("NM1")) {
        if (el(1) == "QC") {
            m_claim.PATIENTNAME = joinName(elText(3), elText(4), elText(5));
            (el(8) == "34" ? m_claim.SSN : m_claim.PATIENTNUMBER) = elText(9);
        } else if (el(1) == "IL") {
            m_claim.INSUREDNAME = joinName(elText(3), elText(4), elText(5));
        }
    } else if (id == sid("REF") && loop == Loop::L2100) {
        if (el(1) == "SY")
            m_claim.SSN = elText(2);
        else if (el(1) == "IG" || el(1) == "1L")
            m_claim.POLICYNUMBER = elText(2);
    } else if (id == sid("SVC")) {
        ++m_claim.serviceCount;
    }
}

// Does nothing when no claim is open, so callers need not check.
void Remit835Reader::endClaim()
{
    if (!m_inClaim)
        return;
    m_inClaim = false;
    const QByteArray& raw = m_options.keepClaims ? m_file.raw : m_scratch;
    m_claim.rawSize = raw.size() - m_claim.rawStart;
    if (m_claim.PATIENTNAME.isEmpty())
        m_claim.warnings.append(QStringLiteral("The claim names no patient (no NM1*QC segment)."));
    // The sink runs before the claim is moved into the list. When claims are kept, the buffer it
    // gets holds the earlier claims too, and rawStart and rawSize mark this one.
    if (m_options.sink)
        m_options.sink(m_claim, raw);
    if (m_options.keepClaims)
        m_file.claims.push_back(std::move(m_claim));
}

void Remit835Reader::segment(Loop loop)
{
    const SegmentId id = segmentId(el(0));
    // Leaving the claim loops ends the claim before the new segment is handled, so a PLB after the
    // last claim reaches the transaction branches below.
    if (m_inClaim && loop != Loop::L2100 && loop != Loop::L2110)
        endClaim();
    if (id == sid("CLP")) {
        endClaim();
        startClaim();
    }
    // A CLP comes through here as well, right after startClaim(), so the claim's raw text begins
    // with its CLP.
    if (m_inClaim) {
        claimSegment(id, loop);
        return;
    }
    if (id == sid("ST")) {
        m_file.transactions.emplace_back();
        m_file.transactions.back().controlNumber = elText(2);
        m_stOpen = true;
        m_payerStarted = false;
        m_trn03.clear();
    } else if (id == sid("SE")) {
        m_stOpen = false;
    } else if (id == sid("GS")) {
        m_gsOpen = true;
    } else if (id == sid("GE")) {
        m_gsOpen = false;
    } else if (loop == Loop::L0003) {
        if (id == sid("TRN"))
            m_trn03 = elText(3);
        else if (id == sid("DTM"))
            transaction().productionDate = elText(2).left(8);
        else if (id == sid("PLB"))
            providerAdjustment();
    } else if (loop == Loop::L1000A) {
        payerSegment(id);
    }
}

Remit835File Remit835Reader::read(const QString& path)
{
    if (!m_reader.open(path)) {
        m_file.error = kUnreadable835Text;
        return std::move(m_file);
    }
    if (m_options.keepClaims) {
        // The claims' segments are most of the file: one allocation, whose pages are only
        // touched as they fill, instead of copying the arena at every growth.
        m_file.raw.reserve(qsizetype(m_reader.size()));
        // A guess of one claim per 256 bytes: a file of 25,600,000 bytes reserves room for
        // 100,000. More claims still fit, at the cost of a reallocation.
        m_file.claims.reserve(size_t(m_reader.size() / 256));
        preferLargePages(m_file.raw.data(), m_file.raw.capacity());
        preferLargePages(m_file.claims.data(), m_file.claims.capacity() * sizeof(Remit835Claim));
    }
    QElapsedTimer progressClock;
    progressClock.start();
    bool versionChecked = false;
    for (;;) {
        if (m_options.cancel && *m_options.cancel) {
            // Breaks instead of returning, so the open claim is still closed and what was read is
            // returned, with `cancelled` set.
            m_file.cancelled = true;
            break;
        }
        const SegmentReader::Step step = m_reader.next();
        if (step == SegmentReader::Step::Invalid) {
            m_file = Remit835File();
            m_file.error = kInvalid835Text;
            return std::move(m_file);
        }
        if (step == SegmentReader::Step::ReadError) {
            // Unlike the invalid-file case, what was read so far stays in the result beside the
            // error.
            m_file.error = kUnreadable835Text;
            return std::move(m_file);
        }
        if (step == SegmentReader::Step::End)
            break;
        ++m_file.segments;
        const SegmentId id = segmentId(el(0));
        if (id == sid("ISA")) {
            // The first interchange decides whether the file is accepted; a later one of another
            // version is read all the same and gives a warning.
            if (!el(12).startsWith("004") && !el(12).startsWith("005")) {
                if (!versionChecked) {
                    m_file = Remit835File();
                    m_file.error = kInvalid835Text;
                    return std::move(m_file);
                }
                m_file.warnings.append(
                    QStringLiteral("An interchange of version %1 was read as 004010/005010.").arg(elText(12)));
            }
            versionChecked = true;
        }
        m_loop = loopOf(id, m_loop);
        segment(m_loop);
        // The clock is looked at every 256 segments, as asking for each would cost more than it
        // gives.
        if (m_options.progress && (m_file.segments & 255) == 0 && progressClock.elapsed() >= kProgressMs) {
            m_options.progress(m_reader.position(), m_reader.size());
            progressClock.restart();
        }
    }
    // Must be settled before endClaim(), which closes the open claim and may move it away; the
    // ticks, the warning and lastClaim below depend on it. A cancelled read stops early by
    // request, so it is not reported as cut short.
    const bool cutShort = !m_file.cancelled && (m_stOpen || m_gsOpen || m_reader.inInterchange());
    if (cutShort && m_inClaim)
        m_claim.SELECTED = false;
    if (cutShort && m_inClaim)
        m_claim.warnings.append(QStringLiteral("The file ends inside this claim; it may be incomplete."));
    const QString lastClaim = m_inClaim ? m_claim.CLP01 : QString();
    endClaim();
    if (cutShort) {
        QStringList missing;
        if (m_stOpen)
            missing << QStringLiteral("SE");
        if (m_gsOpen)
            missing << QStringLiteral("GE");
        if (m_reader.inInterchange())
            missing << QStringLiteral("IEA");
        // Three missing segments read "SE, GE and IEA", two "SE and GE".
        QString w = QStringLiteral("The file ends without its closing %1 segment%2; it may have been cut short.")
                        .arg(missing.size() == 1 ? missing[0]
                                                 : missing.mid(0, missing.size() - 1).join(QStringLiteral(", ")) +
                                                       QStringLiteral(" and ") + missing.last(),
                             missing.size() == 1 ? QString() : QStringLiteral("s"));
        if (!m_reader.unterminated().isEmpty())
            w += QStringLiteral(" Its last segment, \"%1\", is incomplete and was left out.")
                     .arg(m_reader.unterminated());
        if (!lastClaim.isEmpty())
            w += QStringLiteral(" The last claim read, %1, may be incomplete and is not ticked.").arg(lastClaim);
        m_file.warnings.append(w);
    }
    if (m_reader.skippedText() > 0)
        m_file.warnings.append(
            QStringLiteral("%1 characters of text outside the interchange were skipped.").arg(m_reader.skippedText()));
    if (m_options.progress)
        m_options.progress(m_reader.position(), m_reader.size());

    // A reversal (CLP02 22) followed in the same file by its correction: the correction
    // is the claim's new state, so only it starts ticked.
    if (m_options.keepClaims) {
        QHash<QString, int> lastIndex;
        // A later claim replaces an earlier one of the same number, so the map ends with the last
        // position of each.
        for (int i = 0; i < int(m_file.claims.size()); ++i)
            lastIndex.insert(m_file.claims[size_t(i)].CLP01, i);
        for (int i = 0; i < int(m_file.claims.size()); ++i) {
            Remit835Claim& c = m_file.claims[size_t(i)];
            if (c.CLP02 != u"22")
                continue;
            // With a reversal at index 3 and the same number last seen at index 7, the claim at 3
            // is unticked and both get a note. The match is by claim number alone.
            const int later = lastIndex.value(c.CLP01, i);
            if (later > i) {
                c.SELECTED = false;
                c.warnings.append(
                    QStringLiteral("Reversal of an earlier payment; its correction follows in this file."));
                m_file.claims[size_t(later)].warnings.append(
                    QStringLiteral("Corrects the payment reversed earlier in this file."));
            } else {
                c.warnings.append(QStringLiteral("Reversal of an earlier payment, without a correction in this file."));
            }
        }
    }
    return std::move(m_file);
}

} // namespace

QString Remit835File::productionDate() const
{
    // The first transaction with a date speaks for the file.
    for (const Remit835Transaction& t : transactions) {
        if (!t.productionDate.isEmpty())
            return t.productionDate;
    }
    return {};
}

QString Remit835File::payerNames() const
{
    QStringList names;
    for (const Remit835Transaction& t : transactions) {
        // Each name is listed once, in file order.
        if (!t.payer.NAME.isEmpty() && !names.contains(t.payer.NAME))
            names.append(t.payer.NAME);
    }
    return names.join(QStringLiteral("; "));
}

Remit835File ReadRemit835(const QString& path, const Remit835ReadOptions& options)
{
    Remit835Reader reader(options);
    return reader.read(path);
}

} // namespace qvr
