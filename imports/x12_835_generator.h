#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace qvr {

// Writes made-up but well-formed 835 remittance files of any size, for tests and the
// benchmarks: one interchange of several transaction sets (checks), each with its payer
// and header, claims with claim-level adjustments, patient and insured names, a policy
// number, dates and amounts, and service lines with dates, adjustments, allowed amounts
// and remark codes. Claim n is numbered "CLM" + n; every fourth claim is paid in full.
struct Remit835SampleShape {
    enum class Layout {
        OneLine,        // every segment on one line
        SegmentPerLine, // terminator, then CR LF
        Wrapped,        // one stream broken into lines of `wrapWidth` characters
        LineTerminated, // the segment terminator is a line break itself
    };
    qint64 claims = 3;
    int claimsPerTransaction = 5000;
    int servicesPerClaim = 3;
    Layout layout = Layout::SegmentPerLine;
    int wrapWidth = 80;
    char elementSeparator = '*';
    char componentSeparator = ':';
    char terminator = '~';
    QString version = QStringLiteral("00501");
    // Stop adding claims once the file reaches this many bytes (0: write `claims` claims).
    qint64 targetBytes = 0;
};

// Writes the file to `out`; returns the number of claims written (-1 on a write error).
qint64 WriteRemit835Sample(QIODevice* out, const Remit835SampleShape& shape);
QByteArray Remit835Sample(const Remit835SampleShape& shape);

} // namespace qvr
