/*
 * Makes up a fixed set of hospital claims and writes them as remittance files in the X12 835
 * format. DemoClaims() derives a claim from its index by arithmetic and fixed tables, with no
 * random numbers, and keeps dates as days before DemoAnchorDate(), so an index gives the same
 * claim on each run. DemoRemittances() takes such a list and writes one file per arrival day, with
 * one transaction for each payer that has claims in it. A claim's remittance and payer numbers
 * link the two steps.
 */
#include "startfiles/demo/demo_remittance.h"

#include "core/storage/demo_data.h"

#include <QDate>

#include <array>
#include <iterator>

namespace qvr {

namespace {

// Invented names; first and last names combine by position, never from any list of people.
const char* const kFirst[] = {"ARLEN",  "BRISA", "CALDER", "DOVIE",  "EMBRY",  "FALLON", "GARRICK",
                              "HESPER", "IVOR",  "JUNO",   "KESTER", "LARKIN", "MAREN",  "NOVIE",
                              "ORRIN",  "PERRY", "QUILLA", "ROWAN",  "SAFFI",  "TAMSIN"};
const char* const kLast[] = {"ABERWOLD",   "BRINDLECOMBE", "CASTELLEN", "DARROWBY",   "ELMSWORTHY", "FENWICKE",
                             "GLASSWAITE", "HOLLOWAYNE",   "INCHBRAKE", "JESSAMY",    "KILNSEY",    "LOWENDALE",
                             "MARCHBANKS", "NETHERCOTT",   "OSWALDBY",  "PELLINORE",  "QUENBY",     "RAVENSDALE",
                             "STOWBRIDGE", "THISTLEWOOD",  "UPPERBY",   "VANTERPOOL", "WYNSTANLEY"};

// The arrival days of the remittance files, oldest first; 25 claims each.
constexpr std::array<int, 8> kArrivals = {200, 170, 140, 110, 80, 50, 25, 8};
constexpr int kClaimsPerFile = 25;

// One kind of denial: how the payer reports it and how the office sorts and answers it.
struct DenialKind {
    // Group, reason, remark and clpStatus go as they stand into the CAS, LQ and CLP segments. An
    // empty remark leaves the LQ segment out.
    const char* group;
    const char* reason;
    const char* remark;
    const char* clpStatus;
    int paidPercent; // of the charge
    int denialType;  // DenialTypes.ADT
    int letterId;    // shipped master letter
    bool inpatient;
};
const DenialKind kKinds[] = {
    {"CO", "50", "N115", "4", 0, 2, 101, true},    // medical necessity
    {"CO", "197", "N54", "4", 0, 3, 122, false},   // prior authorization
    {"CO", "29", "", "4", 0, 4, 111, false},       // timely filing
    {"PR", "27", "N30", "4", 0, 5, 181, false},    // coverage ended
    {"CO", "16", "MA130", "4", 0, 10, 201, false}, // missing information
    {"OA", "18", "N522", "4", 0, 7, 171, false},   // duplicate
    {"OA", "22", "MA04", "4", 0, 8, 141, false},   // other payer primary
    {"CO", "96", "N130", "4", 0, 9, 201, false},   // not covered
    {"CO", "97", "M15", "1", 35, 11, 131, false},  // bundled
    {"CO", "242", "N727", "4", 0, 12, 202, false}, // out of network
    {"CO", "45", "", "1", 42, 18, 191, true},      // paid below contract
};

const char* const kProcedures[] = {"99284", "99213", "71046", "80053", "93000", "74177", "97110", "36415", "99223"};

const char* const kNoteTitles[] = {"Payer call", "Records sent", "Status check", "Appeal review", "Billing review"};
const char* const kNoteTexts[] = {
    "Called the payer's provider line. The claim is on file and was denied as billed. Call reference %1.",
    "Sent the itemized bill and the clinical notes by fax as the payer asked. Confirmation %1.",
    "Checked the claim status on the payer portal: still in review. Reference %1.",
    "Reviewed the denial with the department; the appeal is warranted. Tracking %1.",
    "Corrected the claim data and asked billing to send a replacement claim. Batch %1.",
};

// Writes cents as a decimal amount without a zero fraction: 15000 gives 150, 15050 gives 150.50,
// and 5 gives 0.05 thanks to the padding. Expects zero or more.
QByteArray money(qint64 cents)
{
    QByteArray s = QByteArray::number(cents / 100);
    if (cents % 100)
        s += '.' + QByteArray::number(cents % 100).rightJustified(2, '0');
    return s;
}

QByteArray ccyymmdd(int daysBeforeAnchor)
{
    return DemoAnchorDate().addDays(-daysBeforeAnchor).toString(QStringLiteral("yyyyMMdd")).toLatin1();
}

// The workflow state of an account placed `age` days before the anchor day.
void work(DemoClaim& c, int i, int age, const DenialKind& kind)
{
    // Claims that arrived earlier draw from higher states: arrivals of 200, 170 and 140 days use
    // kOld, 110 and 80 kMiddle, 50 and 25 kRecent, and 8 kNew. The claim index steps through the
    // table, so a state listed twice comes up more often.
    static constexpr int kOld[] = {9, 10, 11, 12, 8, 5, 6};
    static constexpr int kMiddle[] = {3, 4, 5, 7, 8, 4};
    static constexpr int kRecent[] = {2, 3, 4, 3, 7};
    static constexpr int kNew[] = {1, 1, 2, 3};
    if (age >= 140)
        c.status = kOld[i % std::size(kOld)];
    else if (age >= 80)
        c.status = kMiddle[i % std::size(kMiddle)];
    else if (age >= 25)
        c.status = kRecent[i % std::size(kRecent)];
    else
        c.status = kNew[i % std::size(kNew)];
    c.active = c.status < 9;
    c.denialType = kind.denialType;
    const qint64 charge = c.chargeCents();
    if (kind.denialType == 4)
        c.priority = 5;
    else if (charge > 500000)
        c.priority = 4;
    else if (charge > 150000)
        c.priority = 3;
    else
        c.priority = i % 4 == 0 ? 2 : 1;
    // Gives -12 to 32 days. For i = 10, 130 % 45 is 40, and less 12 that is 28. An inactive claim
    // keeps the field's default.
    if (c.active)
        c.followUpDays = (i * 13) % 45 - 12;
    // Paid after appeal: the whole denied amount; partly paid: part of it.
    const qint64 denied = charge - c.paidCents() - c.patientCents();
    // State 8 recovers 40 to 79 percent of the denied amount. In group PR the unpaid part counts
    // as the patient's, so the denied amount, and with it the recovery, is 0.
    if (c.status == 9 || c.status == 8) {
        c.recoveredCents = c.status == 9 ? denied : denied * (40 + i % 40) / 100;
        c.recoveredDaysBeforeAnchor = age / 4;
    }

    const int noteCount = i % 4 == 3 ? 0 : 1 + i % 3;
    for (int k = 0; k < noteCount; ++k) {
        DemoNote n;
        // Spreads the notes evenly between arrival and anchor day, oldest first: age 200 with
        // three notes gives 150, 100 and 50.
        n.daysBeforeAnchor = age - (k + 1) * age / (noteCount + 1);
        const int which = (i + k * 2) % int(std::size(kNoteTitles));
        n.title = QString::fromLatin1(kNoteTitles[which]);
        n.text = QString::fromLatin1(kNoteTexts[which]).arg(QStringLiteral("DEMO-%1").arg(7000 + i * 3 + k));
        c.notes.push_back(n);
    }
    if (i % 8 == 0 && c.status >= 3 && c.status <= 6) {
        c.letterId = kind.letterId;
        c.letterDaysBeforeAnchor = age / 2;
        c.letterPrinted = i % 3 != 0;
    }
}

// Collects the text of one file and counts its segments, because a transaction's trailer has to
// state how many it holds.
class Writer {
public:
    void segment(const QByteArray& s)
    {
        m_text += s + "~\r\n";
        ++m_count;
    }
    qint64 count() const { return m_count; }
    QByteArray take() { return std::move(m_text); }

private:
    QByteArray m_text;
    qint64 m_count = 0;
};

void writeClaim(Writer& w, const DemoClaim& c)
{
    // The payer's control number reuses the digits of the claim number: DEMO10001 gives DPCN10001.
    // The totals are summed from the services, so they agree with the SVC segments below.
    w.segment("CLP*" + c.claimNumber.toLatin1() + '*' + c.clpStatus.toLatin1() + '*' + money(c.chargeCents()) + '*' +
              money(c.paidCents()) + '*' + money(c.patientCents()) + "*MC*" + "DPCN" + c.claimNumber.mid(4).toLatin1() +
              (c.stayDays > 0 ? "*11*1" : "*13*1"));
    w.segment("NM1*QC*1*" + c.patientLast.toLatin1() + '*' + c.patientFirst.toLatin1());
    w.segment("NM1*IL*1*" + c.patientLast.toLatin1() + '*' + c.patientFirst.toLatin1() + "****MI*" +
              c.memberId.toLatin1());
    w.segment("REF*1L*" + c.memberId.toLatin1());
    w.segment("DTM*232*" + ccyymmdd(c.serviceDaysBeforeAnchor));
    // A stay ends later than it starts, so fewer days before the anchor: claim index 9 starts at
    // 239, stays 6 and ends at 233. Without a stay both dates are the same.
    w.segment("DTM*233*" + ccyymmdd(c.serviceDaysBeforeAnchor - c.stayDays));
    for (const DemoService& s : c.services) {
        w.segment("SVC*HC:" + s.procedure.toLatin1() + '*' + money(s.chargeCents) + '*' + money(s.paidCents) + "**1");
        w.segment("DTM*472*" + ccyymmdd(c.serviceDaysBeforeAnchor));
        // The adjustment is the whole unpaid part, so charge less adjustment equals payment on a
        // service line.
        if (!s.group.isEmpty())
            w.segment("CAS*" + s.group.toLatin1() + '*' + s.reason.toLatin1() + '*' +
                      money(s.chargeCents - s.paidCents));
        w.segment("AMT*B6*" + money(s.paidCents));
        if (!s.remark.isEmpty())
            w.segment("LQ*HE*" + s.remark.toLatin1());
    }
}

} // namespace

qint64 DemoClaim::chargeCents() const
{
    qint64 sum = 0;
    for (const DemoService& s : services)
        sum += s.chargeCents;
    return sum;
}

qint64 DemoClaim::paidCents() const
{
    qint64 sum = 0;
    for (const DemoService& s : services)
        sum += s.paidCents;
    return sum;
}

// Counts the unpaid part of services in group PR, patient responsibility. Services in other groups
// add nothing.
qint64 DemoClaim::patientCents() const
{
    qint64 sum = 0;
    for (const DemoService& s : services)
        sum += s.group == u"PR" ? s.chargeCents - s.paidCents : 0;
    return sum;
}

const std::vector<QString>& DemoPayerNames()
{
    static const std::vector<QString> names = {
        QStringLiteral("ALDERWICK DEMO HEALTH PLAN"), QStringLiteral("BRAMBLECOVE DEMO MUTUAL"),
        QStringLiteral("CINDERFORD DEMO CARE"),       QStringLiteral("DALEMERE DEMO ASSURANCE"),
        QStringLiteral("EVERSTILL DEMO BENEFITS"),    QStringLiteral("FOXMIRE DEMO COMMUNITY PLAN"),
    };
    return names;
}

QString DemoPayerId(int payer)
{
    return QStringLiteral("900000000%1").arg(payer + 1); // invented: no payer has such an ID
}

int DemoPayerGroup(int payer)
{
    // Commercial, Medicare Advantage, PPO / POS, Managed Care / HMO, Medicaid Managed Care.
    static constexpr int kGroups[] = {6, 3, 9, 8, 5, 6};
    return kGroups[size_t(payer) % std::size(kGroups)];
}

std::vector<DemoClaim> DemoClaims()
{
    std::vector<DemoClaim> claims;
    const int total = int(kArrivals.size()) * kClaimsPerFile;
    claims.reserve(size_t(total));
    for (int i = 0; i < total; ++i) {
        DemoClaim c;
        c.claimNumber = QStringLiteral("DEMO%1").arg(10001 + i);
        c.patientFirst = QString::fromLatin1(kFirst[i % std::size(kFirst)]);
        // Keeps full names from repeating. Index i + 20 has the same first name, but the last name
        // moves on by 141, which is 3 places in a table of 23, and within 200 claims these steps
        // do not add up to a full round.
        c.patientLast = QString::fromLatin1(kLast[(i * 7 + i / 20) % std::size(kLast)]);
        c.memberId = QStringLiteral("ZQ%1").arg(4100000 + i * 37);
        c.remittance = i / kClaimsPerFile;
        // 5 and 6 share no factor, so the 25 claims of a file reach all six payers, with four or
        // five claims each.
        c.payer = (i * 5 + c.remittance) % int(DemoPayerNames().size());
        const DenialKind& kind = kKinds[(i * 7 + 3) % std::size(kKinds)];
        c.clpStatus = QString::fromLatin1(kind.clpStatus);
        const int age = kArrivals[size_t(c.remittance)];
        // Service starts 12 to 54 days before arrival and a stay lasts at most 6 days, so it has
        // ended before the file arrives.
        c.serviceDaysBeforeAnchor = age + 12 + i * 3 % 45;
        c.stayDays = kind.inpatient ? 2 + i % 5 : 0;
        const int lines = 1 + i % 3;
        for (int s = 0; s < lines; ++s) {
            DemoService svc;
            svc.procedure = QString::fromLatin1(kProcedures[(i + s * 4) % std::size(kProcedures)]);
            // From 150.00 to 1905.00, or eight times that for inpatients. These are whole dollars,
            // so the percentage below leaves no remainder.
            svc.chargeCents = (15000 + ((i * 37 + s * 11) % 40) * 4500) * (kind.inpatient ? 8 : 1);
            svc.paidCents = svc.chargeCents * kind.paidPercent / 100;
            svc.group = QString::fromLatin1(kind.group);
            svc.reason = QString::fromLatin1(kind.reason);
            svc.remark = QString::fromLatin1(kind.remark);
            c.services.push_back(svc);
        }
        // Needs the services in place, as it works from their totals.
        work(c, i, age, kind);
        claims.push_back(std::move(c));
    }
    return claims;
}

std::vector<DemoRemittance> DemoRemittances(const std::vector<DemoClaim>& claims)
{
    std::vector<DemoRemittance> files;
    for (size_t r = 0; r < kArrivals.size(); ++r) {
        const int days = kArrivals[r];
        const QByteArray date = ccyymmdd(days);
        const QByteArray control = QByteArray::number(qulonglong(r + 1)).rightJustified(9, '0');
        Writer w;
        // The ISA header has fixed widths, and readers take the separators from their positions in
        // it, so the padding must stay exactly as it is. Its date has six digits, hence mid(2),
        // and its control number nine.
        w.segment("ISA*00*          *00*          *ZZ*DEMOPAYERS     *ZZ*DEMOHOSPITAL   *" + date.mid(2) +
                  "*0700*^*00501*" + control + "*0*T*:");
        w.segment("GS*HP*DEMOPAYERS*DEMOHOSPITAL*" + date + "*0700*" + QByteArray::number(qulonglong(r + 1)) +
                  "*X*005010X221A1");
        int transactions = 0;
        for (int p = 0; p < int(DemoPayerNames().size()); ++p) {
            std::vector<const DemoClaim*> mine;
            qint64 paid = 0;
            for (const DemoClaim& c : claims) {
                if (c.remittance == int(r) && c.payer == p) {
                    mine.push_back(&c);
                    paid += c.paidCents();
                }
            }
            // A payer without claims gets no transaction. The counter goes up after this test, so
            // transaction numbers run without gaps.
            if (mine.empty())
                continue;
            ++transactions;
            const qint64 first = w.count();
            const QByteArray st = QByteArray::number(transactions).rightJustified(4, '0');
            const QByteArray check = "DEMOCHK" + QByteArray::number(qulonglong(r + 1)) + st;
            w.segment("ST*835*" + st + "*005010X221A1");
            // A total of zero goes out as a notice without payment instead of a check.
            if (paid > 0)
                w.segment("BPR*I*" + money(paid) + "*C*CHK************" + date);
            else
                w.segment("BPR*H*0*C*NON************" + date);
            w.segment("TRN*1*" + check + '*' + DemoPayerId(p).toLatin1());
            w.segment("DTM*405*" + date);
            w.segment("N1*PR*" + DemoPayerNames()[size_t(p)].toLatin1());
            w.segment("N3*" + QByteArray::number(100 + p * 111) + " SAMPLE PARKWAY");
            w.segment("N4*DEMOVILLE*TX*7500" + QByteArray::number(p));
            w.segment("PER*CX*PROVIDER SERVICES*TE*55501000" + QByteArray::number(p + 10));
            w.segment("N1*PE*DEMO COMMUNITY HOSPITAL*XX*0000000000");
            w.segment("LX*1");
            for (const DemoClaim* c : mine)
                writeClaim(w, *c);
            // The stated count includes both ST and SE: the segments since first already contain
            // ST, and 1 is added for the SE being written.
            w.segment("SE*" + QByteArray::number(w.count() - first + 1) + '*' + st);
        }
        w.segment("GE*" + QByteArray::number(transactions) + '*' + QByteArray::number(qulonglong(r + 1)));
        w.segment("IEA*1*" + control);
        files.push_back({QStringLiteral("DEMO-ERA-%1.835").arg(QString::fromLatin1(date)), days, w.take()});
    }
    return files;
}

} // namespace qvr
