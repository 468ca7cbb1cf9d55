/*
 * Builds a synthetic 835 remittance segment by segment and streams it to a QIODevice. The run loop
 * opens a transaction set, has writeClaim add claims until the set is full or the goal is met,
 * then closes it with its segment count. All text passes through segment, which counts it, applies
 * delimiters and line layout and collects it in a block that flush hands to the device. Content
 * depends only on the shape and running numbers, so equal shapes give equal bytes.
 */
#include "imports/x12_835_generator.h"

#include <QBuffer>

#include <cstdio>
#include <iterator>

namespace qvr {

namespace {

const char* const kLast[] = {"ASHGROVE", "BELLWEN", "CORRIDAN", "DUNMORE", "ELSWORTH", "FARRANT", "GILLIVAN"};
const char* const kFirst[] = {"ARLO", "BRYN", "CASSIA", "DERRIC", "ELOWEN", "FENNA", "GARRET", "HOLLIS"};
const char* const kProcedures[] = {"99213", "80053", "85025", "71046", "93000", "36415"};
const char* const kRemarks[] = {"M15", "N130", "MA130", "N362"};
const char* const kReasons[] = {"45", "97", "16", "50", "29"};

// Whole amounts lose the decimals, others get two digits: 12500 gives "125", 12305 gives "123.05".
// Expects zero or more cents.
QByteArray money(qint64 cents)
{
    QByteArray s = QByteArray::number(cents / 100);
    if (cents % 100)
        s += '.' + QByteArray::number(cents % 100).rightJustified(2, '0');
    return s;
}

class SampleWriter {
public:
    SampleWriter(QIODevice* out, const Remit835SampleShape& shape) : m_out(out), m_spec(shape) {}

    qint64 run()
    {
        const QByteArray isa = "ISA*00*          *00*          *ZZ*QVRSENDER      *ZZ*QVRRECEIVER    *260310*1200*^*" +
                               m_spec.version.toLatin1() + "*000000001*0*P*" + m_spec.componentSeparator;
        segment(isa);
        segment("GS*HP*QVRSENDER*QVRRECEIVER*20260310*1200*1*X*005010X221A1");
        qint64 claim = 0;
        int transactions = 0;
        const bool bySize = m_spec.targetBytes > 0;
        // With a target size the loop looks at m_written, which grows only when a block is
        // flushed, so the file can pass the target by about a block. By count,
        // claimsPerTransaction must be at least 1 or claim would never advance.
        while (bySize ? m_written < m_spec.targetBytes : claim < m_spec.claims) {
            ++transactions;
            const qint64 startSegments = m_segments;
            const QByteArray st = QByteArray::number(transactions).rightJustified(4, '0');
            segment("ST*835*" + st + "*005010X221A1");
            segment("BPR*I*125000*C*ACH*CCP*01*999999999*DA*123456*1512345678**01*999988880*DA*98765*20260310");
            const QByteArray plan = QByteArray::number(transactions % 3 + 1);
            segment("TRN*1*CHK" + st + "*151234567" + plan);
            segment("DTM*405*20260310");
            segment("N1*PR*MERIDALE HEALTH PLAN " + plan);
            segment("N3*400 CANTERLY WAY*SUITE 12");
            segment("N4*FALLOW CREEK*TX*75001");
            segment("PER*CX*CLAIMS DESK*TE*8005550100");
            segment("N1*PE*SANDMERE GENERAL*XX*1234567893");
            segment("LX*1");
            for (int i = 0; i < m_spec.claimsPerTransaction; ++i) {
                // Checked again here so that the last set can be short: 7 claims at 5 a set give
                // sets of 5 and 2.
                if (bySize ? m_written >= m_spec.targetBytes : claim >= m_spec.claims)
                    break;
                writeClaim(++claim);
            }
            segment("PLB*1234567893*20261231*WO" + QByteArray(1, m_spec.componentSeparator) + st + "*-15.5");
            // The count runs from ST through SE: startSegments was taken before ST, and the 1 adds
            // SE itself. With only claim 1 and three services, 23 claim segments and 11 others
            // precede SE, so it says 35.
            segment("SE*" + QByteArray::number(m_segments - startSegments + 1) + '*' + st);
        }
        segment("GE*" + QByteArray::number(transactions) + "*1");
        segment("IEA*1*000000001");
        flush(true);
        return m_failed ? -1 : claim;
    }

private:
    void writeClaim(qint64 n)
    {
        // Claim 1 with salt 3 gives (7 + 3) % 8 = 2, so kFirst yields CASSIA.
        const auto pick = [n](auto& list, int salt) { return list[(n * 7 + salt) % qint64(std::size(list))]; };
        const qint64 lineCharge = 4000 + (n % 97) * 125;
        const qint64 charges = lineCharge * m_spec.servicesPerClaim;
        const bool paidInFull = n % 4 == 0;
        const qint64 patient = paidInFull ? 0 : 1500;
        // Integer cents throughout. Claim 1 with three services charges 3 * 4125 = 12375; less
        // 1500 for the patient, 60 percent is 6525 paid, and the CAS segment takes the remaining
        // 4350 so that the claim balances.
        const qint64 paid = paidInFull ? charges : (charges - patient) * 6 / 10;
        const QByteArray number = "CLM" + QByteArray::number(n);
        segment("CLP*" + number + "*1*" + money(charges) + '*' + money(paid) + '*' + money(patient) + "*MC*PCN" +
                QByteArray::number(n) + "*13*1****DRG" + QByteArray::number(n % 900));
        if (!paidInFull)
            segment("CAS*CO*45*" + money(charges - patient - paid));
        const QByteArray last = pick(kLast, 1), first = pick(kFirst, 3);
        if (n % 5 == 0)
            segment("NM1*QC*1*" + last + '*' + first + "*Q***34*" + QByteArray::number(500000000 + n));
        else
            segment("NM1*QC*1*" + last + '*' + first + "****MI*M" + QByteArray::number(n));
        segment("NM1*IL*1*" + last + "*JORDAN****MI*M" + QByteArray::number(n));
        segment("REF*1L*GRP" + QByteArray::number(n % 400));
        segment("DTM*232*20260101");
        segment("DTM*233*20260103");
        segment("AMT*AU*" + money(charges));
        for (int s = 0; s < m_spec.servicesPerClaim; ++s) {
            // The patient share is spread over the lines. For claim 1, (4125 - 500) * 6 / 10 =
            // 2175, and three such lines add up to the 6525 paid on the claim.
            const qint64 linePaid = paidInFull ? lineCharge : (lineCharge - patient / m_spec.servicesPerClaim) * 6 / 10;
            // Starting from a QByteArray matters: a plain literal plus a char would move the
            // pointer instead of adding the separator.
            segment(QByteArray("SVC*HC") + m_spec.componentSeparator + pick(kProcedures, s) + '*' + money(lineCharge) +
                    '*' + money(linePaid) + "**1");
            segment("DTM*472*2026010" + QByteArray::number(1 + s % 3));
            if (!paidInFull)
                segment("CAS*PR*" + QByteArray(pick(kReasons, s)) + '*' + money(lineCharge - linePaid));
            segment("AMT*B6*" + money(lineCharge));
            segment("LQ*HE*" + QByteArray(pick(kRemarks, s)));
        }
    }

    // Takes a segment written with '*' and ':' and writes it with the sample's delimiters.
    void segment(QByteArray s)
    {
        ++m_segments;
        if (m_spec.elementSeparator != '*' || m_spec.componentSeparator != ':') {
            // Only '*' is swapped here; callers insert the component separator themselves.
            for (char& c : s) {
                if (c == '*')
                    c = m_spec.elementSeparator;
            }
        }
        using L = Remit835SampleShape::Layout;
        switch (m_spec.layout) {
        case L::OneLine:
            m_block += s + m_spec.terminator;
            break;
        case L::SegmentPerLine:
            m_block += s + m_spec.terminator + "\r\n";
            break;
        case L::LineTerminated:
            m_block += s + "\r\n";
            break;
        case L::Wrapped:
            for (char c : s + m_spec.terminator) {
                m_block += c;
                // The column carries over from segment to segment and counts the terminator, so a
                // line break can fall in the middle of a value.
                if (++m_column == m_spec.wrapWidth) {
                    m_block += "\r\n";
                    m_column = 0;
                }
            }
            break;
        }
        flush(false);
    }

    void flush(bool always)
    {
        // Blocks below 1 MiB wait for more; run forces out the rest at the end.
        if (!always && m_block.size() < (1 << 20))
            return;
        if (m_out->write(m_block) != m_block.size())
            m_failed = true;
        // Counted even after a failed write, so a run by target size still ends; m_failed then
        // turns the result into -1.
        m_written += m_block.size();
        m_block.clear();
    }

    QIODevice* m_out;
    const Remit835SampleShape& m_spec;
    QByteArray m_block;
    qint64 m_written = 0;
    qint64 m_segments = 0;
    int m_column = 0;
    bool m_failed = false;
};

} // namespace

qint64 WriteRemit835Sample(QIODevice* out, const Remit835SampleShape& shape)
{
    SampleWriter writer(out, shape);
    return writer.run();
}

QByteArray Remit835Sample(const Remit835SampleShape& shape)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    WriteRemit835Sample(&buffer, shape);
    return bytes;
}

} // namespace qvr
