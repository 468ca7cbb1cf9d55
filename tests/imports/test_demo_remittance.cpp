// The remittance files of the sample accounts: well-formed 835s whose control counts and
// amounts add up, read back by the real reader, with nothing in them but invented people.
#include "imports/x12_835.h"
#include "startfiles/demo/demo_remittance.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qvr;

namespace {

qint64 cents(const QByteArray& amount)
{
    const QList<QByteArray> parts = amount.split('.');
    qint64 value = parts[0].toLongLong() * 100;
    if (parts.size() > 1)
        value += parts[1].leftJustified(2, '0').toLongLong();
    return value;
}

} // namespace

// Envelope counts (SE01 segments of its set, GE01 sets, IEA01 groups and the control
// numbers that pair them) and the balance of every claim: CLP03 is the sum of its lines'
// charges, CLP04 of their payments, and each line's charge is its payment plus its CAS.
TEST(DemoRemittance, EnvelopesCountAndAmountsBalance)
{
    const std::vector<DemoClaim> claims = DemoClaims();
    const std::vector<DemoRemittance> files = DemoRemittances(claims);
    ASSERT_EQ(files.size(), 8u);
    qint64 claimsSeen = 0;
    for (const DemoRemittance& r : files) {
        QList<QByteArray> segments = r.text.split('~');
        ASSERT_EQ(segments.takeLast().trimmed(), QByteArray()) << "ends with a terminator";
        qint64 setStart = -1, sets = 0;
        qint64 charge = 0, paid = 0, lineCharges = 0, linePaid = 0;
        bool inClaim = false;
        QByteArray stControl, isaControl;
        const auto closeClaim = [&] {
            if (inClaim) {
                EXPECT_EQ(lineCharges, charge) << qPrintable(r.fileName);
                EXPECT_EQ(linePaid, paid) << qPrintable(r.fileName);
            }
            inClaim = false;
        };
        qint64 lineCharge = -1, lineAdjusted = 0, linePay = 0;
        const auto closeLine = [&] {
            if (lineCharge >= 0) {
                EXPECT_EQ(lineCharge, linePay + lineAdjusted) << qPrintable(r.fileName);
            }
            lineCharge = -1;
            lineAdjusted = 0;
        };
        for (qsizetype i = 0; i < segments.size(); ++i) {
            const QList<QByteArray> e = segments[i].trimmed().split('*');
            const QByteArray id = e[0];
            if (id == "ISA") {
                ASSERT_EQ(segments[i].trimmed().size(), 105) << "ISA is fixed-width";
                isaControl = e[13];
            } else if (id == "ST") {
                setStart = i;
                stControl = e[2];
                ++sets;
            } else if (id == "CLP" || id == "SE") {
                closeLine();
                closeClaim();
                if (id == "SE") {
                    EXPECT_EQ(e[1].toLongLong(), i - setStart + 1) << qPrintable(r.fileName);
                    EXPECT_EQ(e[2], stControl);
                } else {
                    inClaim = true;
                    charge = cents(e[3]);
                    paid = cents(e[4]);
                    lineCharges = linePaid = 0;
                    ++claimsSeen;
                }
            } else if (id == "SVC") {
                closeLine();
                lineCharge = cents(e[2]);
                linePay = cents(e[3]);
                lineCharges += lineCharge;
                linePaid += linePay;
            } else if (id == "CAS") {
                ASSERT_GE(lineCharge, 0) << "adjustments are the lines'";
                lineAdjusted += cents(e[3]);
            } else if (id == "GE") {
                EXPECT_EQ(e[1].toLongLong(), sets) << qPrintable(r.fileName);
            } else if (id == "IEA") {
                EXPECT_EQ(e[1], "1");
                EXPECT_EQ(e[2], isaControl);
            }
        }
    }
    EXPECT_EQ(claimsSeen, qint64(claims.size()));
}

TEST(DemoRemittance, ReadBackWholeWithInventedNamesOnly)
{
    const std::vector<DemoClaim> claims = DemoClaims();
    QTemporaryDir dir;
    QSet<QString> numbers;
    QSet<QString> payers;
    for (const DemoRemittance& r : DemoRemittances(claims)) {
        QFile file(dir.filePath(r.fileName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(r.text);
        file.close();
        const Remit835File read = ReadRemit835(file.fileName());
        ASSERT_TRUE(read.error.isEmpty()) << qPrintable(read.error);
        EXPECT_TRUE(read.warnings.isEmpty()) << qPrintable(read.warnings.join(u'\n'));
        EXPECT_EQ(read.claims.size(), 25u);
        for (const Remit835Claim& c : read.claims) {
            EXPECT_TRUE(c.CLP01.startsWith(u"DEMO")) << qPrintable(c.CLP01);
            EXPECT_FALSE(numbers.contains(c.CLP01)) << "claim numbers are unique: " << qPrintable(c.CLP01);
            numbers.insert(c.CLP01);
            EXPECT_TRUE(c.SSN.isEmpty() && c.PATIENTNUMBER.isEmpty()) << "the claim number names the account";
            EXPECT_FALSE(c.PATIENTNAME.isEmpty());
        }
        for (const QString& name : read.payerNames().split(QStringLiteral("; "), Qt::SkipEmptyParts))
            payers.insert(name.trimmed());
    }
    EXPECT_EQ(numbers.size(), 200);
    for (const QString& payer : payers)
        EXPECT_TRUE(payer.contains(u"DEMO")) << qPrintable(payer);
    EXPECT_EQ(payers.size(), qsizetype(DemoPayerNames().size()));
}
