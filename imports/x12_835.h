#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

namespace qvr {

// Reading an X12 835 remittance file (versions 004010 and 005010) claim by claim.
//
// The file is streamed: only the segments of the claim being read are held, never a
// table of the whole file. Delimiters come from each ISA segment itself (so a file
// whose separators differ from one interchange to the next, or whose segment
// terminator is a line break, reads right); line breaks inside segments are dropped;
// anything before an ISA (a byte-order mark, a clearinghouse's cover text) is skipped.

// One transaction set (ST ... SE): its payer and production date. Every claim belongs
// to one.
struct Remit835Payer {
    QString NAME, ID, ADD1, ADD2, CITY, STATE, ZIP, PHONE, EMAIL, FAX, MISC5;
};

struct Remit835Transaction {
    Remit835Payer payer;
    QString productionDate; // DTM02 of the last DTM in the header, CCYYMMDD as in the file
    QString controlNumber;  // ST02
};

// What the preview shows of one claim.
struct Remit835Claim {
    QString CLP01, CLP02, CLP03, CLP04, CLP05, CLP11;
    QString PATIENTNAME, SSN, PATIENTNUMBER, INSUREDNAME, POLICYNUMBER;
    int serviceCount = 0;
    int transaction = -1;  // in Remit835File::transactions
    bool SELECTED = false; // the tick the preview starts with
    QStringList warnings;  // texts fit to show beside the claim; usually none

    // The claim's segments as read, kept so that its details are decoded only on import.
    qsizetype rawStart = 0;
    qsizetype rawSize = 0;
    char elementSeparator = '*';
    char componentSeparator = ':';
};

struct Remit835File {
    // A failure that makes the file unusable: a text fit to show ("Invalid file type.  ...").
    QString error;
    // Problems that did not stop the read (a file cut short, cover text skipped).
    QStringList warnings;
    bool cancelled = false; // the read stopped at the caller's request: the claims are those read so far
    std::vector<Remit835Transaction> transactions;
    std::vector<Remit835Claim> claims;
    // Provider-level adjustments (PLB), one log line each, for the import log.
    QStringList providerAdjustments;
    qint64 segments = 0;
    QByteArray raw; // the claims' segments, one per line

    // The first transaction's production date and the payer names, for the log record and
    // the preview's header.
    QString productionDate() const;
    QString payerNames() const;
};

// Receives each claim as soon as its last segment is read. The claim's segments are in
// `raw` from claim.rawStart (valid only during the call when the reader does not keep them).
using Remit835Sink = std::function<void(const Remit835Claim& claim, const QByteArray& raw)>;

struct Remit835ReadOptions {
    bool keepClaims = true; // false: claims only go to the sink and memory stays flat
    Remit835Sink sink;
    // Called with the bytes read and the file size, at most every few dozen milliseconds.
    std::function<void(qint64 done, qint64 total)> progress;
    const bool* cancel = nullptr;
};

// Reads the file. The error texts are those the wizard shows: "Invalid file type.  Please
// select another 835 Transaction file." when the file holds no ISA of version 004 or 005,
// "Unable to open import file." when it cannot be read.
Remit835File ReadRemit835(const QString& path, const Remit835ReadOptions& options = {});

extern const QString kInvalid835Text;
extern const QString kUnreadable835Text;

// ---------------------------------------------------------------------------------------
// Details of one claim, decoded from its segments when it is imported.

struct Remit835Adjustment {
    int service = 0;               // 0: claim level; else the service line's number
    std::array<QString, 19> CAS{}; // CAS01 ... CAS19
};

struct Remit835Service {
    int number = 0; // 1-based within the claim
    QString SVCIDQUALIFIER, PROCCODE, PROCCODEDESC, LINECHGAMT, LINEPAYAMT, NUBCCODE, UNITOFSVCPAID;
    std::array<QString, 4> MOD{};
    QString ORGSVCIDQUALIFIER, ORGPROCCODE, ORGPROCCODEDESC, ORGUNITOFSVC;
    std::array<QString, 4> ORGMOD{};
    QString DATESVCSTART, DATESVCEND, DATESVC; // CCYYMMDD as in the file
    QString MEMO;
};

struct Remit835Detail {
    QString CLAIMMEMO;
    std::vector<Remit835Adjustment> adjustments; // in file order, claim and service level mixed
    std::vector<Remit835Service> services;
};

// The code texts the memos quote: claim status (CLP02) descriptions and remark (LQ02) texts.
struct Remit835Codes {
    QHash<QString, QString> claimStatus;
    QHash<QString, QString> remarks;
};

Remit835Detail DecodeRemit835Claim(const Remit835Claim& claim, const QByteArray& raw, const Remit835Codes& codes);

} // namespace qvr
