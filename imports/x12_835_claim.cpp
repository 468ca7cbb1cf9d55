// The details of one claim: adjustments, service lines and the memos, decoded from the
// claim's segments as the reader kept them.
#include "core/helpers/date_helpers.h"
#include "imports/text_reader.h"
#include "imports/x12_835.h"

#include <QStringDecoder>

namespace qvr {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

struct Label {
    const char* code;
    const char* text;
};

constexpr Label kClaimRefs[] = {
    {"G1", "Prior Authorization: "},
    {"1W", "Member ID#: "},
    {"9A", "Repriced Claim Ref#: "},
    {"A6", "Employee ID#: "},
    {"BB", "Authorization#: "},
    {"CE", "Class of Contract Code: "},
    {"EA", "Medical Record ID#: "},
    {"G3", "Predetermination of Benefits Id#: "},
    {"1A", "Blue Cross Provider Number: "},
    {"1B", "Blue Shield Provider Number: "},
    {"1C", "Medicare Provider Number: "},
    {"1D", "Medicaid Provider Number: "},
    {"1G", "Provider UPIN Number: "},
    {"1H", "CHAMPUS Id#: "},
    {"D3", "National Association of Boards of Pharmacy#: "},
    {"G2", "Provider Commercial Number: "},
};

constexpr Label kServiceRefs[] = {
    {"1S", "Ambulatory Patient Group (APG) Number: "},
    {"6R", "Provider Control Number: "},
    {"BB", "Authorization Number: "},
    {"E9", "Attachment Code: "},
    {"G1", "Prior Authorization Number: "},
    {"G3", "Predetermination of Benefits Identification Number: "},
    {"LU", "Location Number: "},
    {"RB", "Rate code number: "},
    {"1A", "Blue Cross Provider Number: "},
    {"1B", "Blue Shield Provider Number: "},
    {"1C", "Medicare Provider Number: "},
    {"1D", "Medicaid Provider Number: "},
    {"1G", "Provider UPIN Number: "},
    {"1H", "CHAMPUS Identification Number: "},
    {"1J", "Facility ID Number: "},
    {"HPI", "HCFA ID#: "},
    {"SY", "Social Security Number: "},
    {"TY", "Federal Taxpayer\u2019s Identification Number: "},
};

constexpr Label kClaimDates[] = {
    {"036", "Coverage Expiration Date: "},
    {"050", "Claim Received Date: "},
    {"232", "Claim Statement Period Start: "},
    {"233", "Claim Statement Period End: "},
};

constexpr Label kAmounts[] = {
    {"B6", "Allowed - Actual: "},
    {"DY", "Per Day Limit: "},
    {"KH", "Deduction Amount: "},
    {"NE", "Net Billed: "},
    {"T", "Tax: "},
    {"T2", "Total Claim Before Taxes: "},
    {"ZK", "Mcare/Mcaid Pmt Mandate - Cat 1: "},
    {"ZL", "Mcare/Mcaid Pmt Mandate - Cat 2: "},
    {"ZM", "Mcare/Mcaid Pmt Mandate - Cat 3: "},
    {"ZN", "Mcare/Mcaid Pmt Mandate - Cat 4: "},
    {"ZO", "Mcare/Mcaid Pmt Mandate - Cat 5: "},
};

constexpr Label kQuantities[] = {
    {"NE", "Non-Covered - Estimated: "},         {"ZK", "Mcare/Mcaid Pmt Mandate - Cat 1: "},
    {"ZL", "Mcare/Mcaid Pmt Mandate - Cat 2: "}, {"ZM", "Mcare/Mcaid Pmt Mandate - Cat 3: "},
    {"ZN", "Mcare/Mcaid Pmt Mandate - Cat 4: "}, {"ZO", "Mcare/Mcaid Pmt Mandate - Cat 5: "},
};

// MIA01 ... MIA24 and MOA01 ... MOA09.
constexpr const char* kInpatient[] = {"Covered Days: ",
                                      "PPS Operating Outlier Amount: ",
                                      "Lifetime Psychiatric Days Count: ",
                                      "Claim DRG Amount: ",
                                      "Remark Code: ",
                                      "Claim Disproportionate Share Amount: ",
                                      "Claim MSP Pass-through Amount: ",
                                      "Claim PPS Capital Amount: ",
                                      "PPS-Capital FSP DRG Amount: ",
                                      "PPS-Capital HSP DRG Amount: ",
                                      "PPS-Capital DSH DRG Amount: ",
                                      "Old Capital Amount: ",
                                      "PPS-Capital IME amount: ",
                                      "PPS-Operating Hospital Specific DRG Amount: ",
                                      "Cost Report Day Count: ",
                                      "PPS-Operating Federal Specific DRG Amount: ",
                                      "Claim PPS Capital Outlier Amount: ",
                                      "Claim Indirect Teaching Amount: ",
                                      "Nonpayable Professional Component Amount: ",
                                      "Remark Code: ",
                                      "Remark Code: ",
                                      "Remark Code: ",
                                      "Remark Code: ",
                                      "PPS-Capital Exception Amount: "};
constexpr const char* kOutpatient[] = {"Reimbursement Rate: ",
                                       "Claim HCPCS Payable Amount: ",
                                       "Remark Code: ",
                                       "Remark Code: ",
                                       "Remark Code: ",
                                       "Remark Code: ",
                                       "Remark Code: ",
                                       "Claim ESRD Payment Amount: ",
                                       "Nonpayable Professional Component Amount: "};

template <size_t N> const char* findLabel(const Label (&labels)[N], QByteArrayView code)
{
    for (const Label& l : labels) {
        if (code == l.code)
            return l.text;
    }
    return nullptr;
}

QString text(QByteArrayView bytes)
{
    for (char c : bytes) {
        if (uchar(c) >= 0x80) {
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            QString t = utf8.decode(bytes);
            return utf8.hasError() ? FromWindows1252(bytes) : t;
        }
    }
    return QString::fromLatin1(bytes);
}

// A memo written in sections: each run of segments with one identifier that writes a
// line gets the run's heading once, after an empty line when the memo has text.
class MemoWriter {
public:
    void startSegment(QByteArrayView id)
    {
        if (id != m_previousId)
            m_headed = false;
        m_previousId = id.toByteArray();
    }
    void line(QString* memo, const char* heading, const QString& line)
    {
        if (!m_headed) {
            if (!memo->isEmpty())
                *memo += kCrLf;
            *memo += QLatin1String(heading) + kCrLf;
            m_headed = true;
        }
        *memo += line + kCrLf;
    }

private:
    QByteArray m_previousId;
    bool m_headed = false;
};

class ClaimDecoder {
public:
    ClaimDecoder(const Remit835Claim& claim, const Remit835Codes& codes) : m_claim(claim), m_codes(codes) {}

    Remit835Detail decode(QByteArrayView raw)
    {
        qsizetype pos = 0;
        while (pos < raw.size()) {
            qsizetype end = raw.indexOf('\n', pos);
            if (end < 0)
                end = raw.size();
            segment(raw.sliced(pos, end - pos));
            pos = end + 1;
        }
        // Memos end without a trailing line break.
        while (m_detail.CLAIMMEMO.endsWith(kCrLf))
            m_detail.CLAIMMEMO.chop(2);
        for (Remit835Service& s : m_detail.services) {
            while (s.MEMO.endsWith(kCrLf))
                s.MEMO.chop(2);
        }
        return std::move(m_detail);
    }

private:
    QByteArrayView el(size_t i) const { return i < m_el.size() ? m_el[i] : QByteArrayView(); }
    QString elText(size_t i) const { return text(el(i)); }

    QString& memo() { return m_detail.services.empty() ? m_detail.CLAIMMEMO : m_detail.services.back().MEMO; }
    void line(const char* heading, const QString& value) { m_memo.line(&memo(), heading, value); }
    void labelled(const char* heading, const char* label, size_t element)
    {
        if (label)
            line(heading, QLatin1String(label) + elText(element));
    }

    void split(QByteArrayView segment)
    {
        m_el.clear();
        qsizetype p = 0;
        for (;;) {
            const qsizetype s = segment.indexOf(m_claim.elementSeparator, p);
            if (s < 0) {
                m_el.push_back(segment.sliced(p));
                return;
            }
            m_el.push_back(segment.sliced(p, s - p));
            p = s + 1;
        }
    }

    void segment(QByteArrayView segment)
    {
        split(segment);
        const QByteArrayView id = el(0);
        m_memo.startSegment(id);
        if (id == "SVC") {
            service();
            return;
        }
        if (id == "CAS") {
            Remit835Adjustment a;
            a.service = m_detail.services.empty() ? 0 : m_detail.services.back().number;
            for (size_t i = 0; i < a.CAS.size(); ++i)
                a.CAS[i] = elText(i + 1);
            m_detail.adjustments.push_back(std::move(a));
            return;
        }
        if (m_detail.services.empty())
            claimSegment(id);
        else
            serviceSegment(id);
    }

    void claimSegment(QByteArrayView id)
    {
        if (id == "CLP") {
            const char* h = "[ADDITIONAL CLAIM INFO]";
            line(h, QStringLiteral("Claim Status: ") + m_codes.claimStatus.value(elText(2)));
            constexpr std::pair<size_t, const char*> optional[] = {{6, "Claim Filing Indicator Code: "},
                                                                   {7, "Payer Claim Control Number: "},
                                                                   {8, "Facility Code Value: "},
                                                                   {9, "Claim Frequency Code: "},
                                                                   {12, "DRG Weight: "},
                                                                   {13, "Discharge Fraction: "}};
            for (const auto& [element, label] : optional) {
                if (!el(element).isEmpty())
                    labelled(h, label, element);
            }
        } else if (id == "MIA" || id == "MOA") {
            const bool inpatient = id == "MIA";
            const char* h = inpatient ? "[MEDICARE INPATIENT ADJUDICATION]" : "[MEDICARE OUTPATIENT ADJUDICATION]";
            const size_t count = inpatient ? std::size(kInpatient) : std::size(kOutpatient);
            for (size_t i = 1; i <= count; ++i) {
                if (!el(i).isEmpty())
                    labelled(h, inpatient ? kInpatient[i - 1] : kOutpatient[i - 1], i);
            }
        } else if (id == "REF") {
            labelled("[REFERENCE INFORMATION]", findLabel(kClaimRefs, el(1)), 2);
        } else if (id == "DTM") {
            if (const char* label = findLabel(kClaimDates, el(1)))
                line("[DATES]", QLatin1String(label) + ShortDateFromText8(elText(2)));
        } else if (id == "PER") {
            QString l = QStringLiteral("Claim Contact: ") + elText(2) + QStringLiteral(" - ");
            if (el(3) == "EM")
                l += QStringLiteral("Email=") + elText(4);
            line("[CLAIM PAYER CONTACT INFO]", l);
        }
    }

    void serviceSegment(QByteArrayView id)
    {
        Remit835Service& s = m_detail.services.back();
        if (id == "DTM") {
            if (el(1) == "150")
                s.DATESVCSTART = elText(2);
            else if (el(1) == "151")
                s.DATESVCEND = elText(2);
            else if (el(1) == "472")
                s.DATESVC = elText(2);
        } else if (id == "REF") {
            labelled("[REFERENCE INFORMATION]", findLabel(kServiceRefs, el(1)), 2);
        } else if (id == "AMT") {
            labelled("[SUPPLEMENTAL AMOUNTS]", findLabel(kAmounts, el(1)), 2);
        } else if (id == "QTY") {
            labelled("[SUPPLEMENTAL QUANTITIES]", findLabel(kQuantities, el(1)), 2);
        } else if (id == "LQ") {
            if (el(1) == "HE") {
                const QString remark = m_codes.remarks.value(elText(2));
                if (!remark.isEmpty())
                    line("[REMARK CODES]", remark);
            }
        }
    }

    // The composite's components 1 to 7.
    std::array<QString, 7> components(size_t element) const
    {
        std::array<QString, 7> parts;
        const QByteArrayView v = el(element);
        qsizetype p = 0;
        for (size_t i = 0; i < parts.size() && p <= v.size(); ++i) {
            qsizetype s = v.indexOf(m_claim.componentSeparator, p);
            if (s < 0)
                s = v.size();
            parts[i] = text(v.sliced(p, s - p));
            p = s + 1;
        }
        return parts;
    }

    void service()
    {
        Remit835Service s;
        s.number = int(m_detail.services.size()) + 1;
        const auto procedure = components(1);
        s.SVCIDQUALIFIER = procedure[0];
        s.PROCCODE = procedure[1];
        for (size_t i = 0; i < 4; ++i)
            s.MOD[i] = procedure[i + 2];
        s.PROCCODEDESC = procedure[6];
        s.LINECHGAMT = elText(2);
        s.LINEPAYAMT = elText(3);
        s.NUBCCODE = elText(4);
        s.UNITOFSVCPAID = elText(5);
        const auto original = components(6);
        s.ORGSVCIDQUALIFIER = original[0];
        s.ORGPROCCODE = original[1];
        for (size_t i = 0; i < 4; ++i)
            s.ORGMOD[i] = original[i + 2];
        s.ORGPROCCODEDESC = original[6];
        s.ORGUNITOFSVC = elText(7);
        m_detail.services.push_back(std::move(s));
    }

    const Remit835Claim& m_claim;
    const Remit835Codes& m_codes;
    Remit835Detail m_detail;
    MemoWriter m_memo;
    std::vector<QByteArrayView> m_el;
};

} // namespace

Remit835Detail DecodeRemit835Claim(const Remit835Claim& claim, const QByteArray& raw, const Remit835Codes& codes)
{
    ClaimDecoder decoder(claim, codes);
    return decoder.decode(QByteArrayView(raw).sliced(claim.rawStart, claim.rawSize));
}

} // namespace qvr
