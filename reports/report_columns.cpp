#include "reports/report_columns.h"

namespace qvr {

using K = ColumnKind;

// The joins of the report's query (see report_engine.cpp): j1 primary payer, j2 secondary
// payer, j3 and j4 their payer groups, j5 the account's user fields.
static constexpr ReportColumnDef kColumns[] = {
    {"ACTNUMBER", "Acccount Number", 15, K::Text, "ACTNUMBER"},
    {"PATNAME", "Patient Name", 12, K::Text, "PATNAME"},
    {"PATSSN", "Patient SSN", 8, K::Text, "PATSSN"},
    {"CalcPayer1", "Primary Payer Name", 15, K::Text, "j1.NAME"},
    {"CalcPayer2", "Secondary Payer Name", 15, K::Text, "j2.NAME"},
    {"CalcPayerGroup1Desc", "Primary Payer Group", 10, K::Text, "j3.GROUPDESC"},
    {"CalcPayerGroup2Desc", "Secondary Payer Group", 10, K::Text, "j4.GROUPDESC"},
    {"MISCDATE", "Recovered Date", 8, K::Date, "MISCDATE"},
    {"FUDATE", "Follow-up Date", 8, K::Date, "FUDATE"},
    {"USER", "User", 5, K::Text, "USER"},
    {"PLACEDATE", "Place Date", 8, K::Date, "PLACEDATE"},
    {"CalcDenialtype", "Denial Type", 15, K::Text, "DENIALTYPE"},
    {"CalcStatusType", "Account Status", 15, K::Text, "STATTYPE"},
    {"CalcPLevel", "Priority Level", 15, K::Text, "PRIORITY"},
    {"ACTIVE", "Active", 5, K::Logical, "ACTIVE"},
    {"CLAIMNUMBER", "Claim Number", 12, K::Text, "CLAIMNUMBER"},
    {"CalcCLP02Status", "Claim Status", 15, K::Text, "CLP02STATUS"},
    {"TOTALCHGS", "Total Chgs", 10, K::Money, "TOTALCHGS"},
    {"TOTALADJ", "Total Adj", 10, K::Money, "TOTALADJ"},
    {"TOTALPATIENT", "Total Patient", 10, K::Money, "TOTALPATIENT"},
    {"TOTALPAID", "Total Paid", 10, K::Money, "TOTALPAID"},
    {"MISCNUM1", "Recovered Amt.", 10, K::Money, "MISCNUM1"},
    {"CalcRecoveredPct", "Recovered Pct.", 7, K::Percent, ""},
    {"CalcARDays", "A/R Days", 6, K::Days, ""},
    {"DISCGDIAG", "DRG Code", 10, K::Text, "DISCGDIAG"},
    {"PROCCODE", "Proc. Code", 10, K::Text, "PROCCODE"},
    {"DISCGDATE", "Disc Date", 8, K::Date, "DISCGDATE"},
    {"ADMITDATE", "Admit Date", 8, K::Date, "ADMITDATE"},
    {"CalcLong1", "LONG1", 20, K::Text, "j5.LONG1"},
    {"CalcLong2", "LONG2", 20, K::Text, "j5.LONG2"},
    {"CalcLong3", "LONG3", 20, K::Text, "j5.LONG3"},
    {"CalcMed1", "STRING1", 15, K::Text, "j5.STRING1"},
    {"CalcMed2", "STRING2", 15, K::Text, "j5.STRING2"},
    {"CalcMed3", "STRING3", 15, K::Text, "j5.STRING3"},
    {"CalcMed4", "STRING4", 15, K::Text, "j5.STRING4"},
    {"CalcMed5", "STRING5", 15, K::Text, "j5.STRING5"},
    {"CalcBool1", "BOOL1", 5, K::Logical, "j5.BOOL1"},
    {"CalcBool2", "BOOL2", 5, K::Logical, "j5.BOOL2"},
    {"CalcBool3", "BOOL3", 5, K::Logical, "j5.BOOL3"},
    {"CalcBool4", "BOOL4", 5, K::Logical, "j5.BOOL4"},
    {"CalcBool5", "BOOL5", 5, K::Logical, "j5.BOOL5"},
    {"CalcDbl1", "NUM1", 10, K::Number, "j5.NUM1"},
    {"CalcDbl2", "NUM2", 10, K::Number, "j5.NUM2"},
    {"CalcDbl3", "NUM3", 10, K::Number, "j5.NUM3"},
    {"CalcDbl4", "NUM4", 10, K::Number, "j5.NUM4"},
    {"CalcDbl5", "NUM5", 10, K::Number, "j5.NUM5"},
    {"CalcShort1", "SHORT1", 10, K::Text, "j5.SHORT1"},
    {"CalcShort2", "SHORT2", 10, K::Text, "j5.SHORT2"},
    {"CalcShort3", "SHORT3", 10, K::Text, "j5.SHORT3"},
    {"CalcShort4", "SHORT4", 10, K::Text, "j5.SHORT4"},
    {"CalcShort5", "SHORT5", 10, K::Text, "j5.SHORT5"},
    {"CalcAppealDays", "Appeal Days", 6, K::Days, ""},
    {"ATTENDPHY", "Attending Physician", 12, K::Text, "ATTENDPHY"},
};

std::span<const ReportColumnDef> ReportColumnCatalogue()
{
    return kColumns;
}

const ReportColumnDef* FindReportColumn(QStringView name)
{
    for (const ReportColumnDef& c : kColumns) {
        if (name.compare(QLatin1StringView(c.name), Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

bool IsUserFieldColumn(const ReportColumnDef& column)
{
    return QByteArrayView(column.source).startsWith("j5.");
}

const QStringList& ReportSortNames()
{
    static const QStringList names = {
        QStringLiteral("Patient Name"),   QStringLiteral("Account Number"), QStringLiteral("Follow-up Date"),
        QStringLiteral("Primary Payer"),  QStringLiteral("Total Charges"),  QStringLiteral("Discharge Date"),
        QStringLiteral("Account Status"), QStringLiteral("Assigned User"),  QStringLiteral("Priority Level"),
        QStringLiteral("Denial Type"),    QStringLiteral("Claim Status"),   QStringLiteral("Primary Payer Group"),
    };
    return names;
}

ReportSort FindReportSort(const QString& name)
{
    struct Entry {
        const char* name;
        const char* order;
        const char* column;
        const char* subtotal; // empty: no subtotals for this order
    };
    static constexpr Entry kSorts[] = {
        {"Patient Name", "PATNAME", "PATNAME", ""},
        {"Account Number", "ACTNUMBER", "ACTNUMBER", ""},
        {"Follow-up Date", "FUDATE", "FUDATE", "Subtotal by Follow-up Date"},
        {"Primary Payer", "POLICY1CAR", "CalcPayer1", "Subtotal by Payer"},
        {"Total Charges", "TOTALCHGS", "TOTALCHGS", ""},
        {"Discharge Date", "DISCGDATE", "DISCGDATE", ""},
        {"Account Status", "STATTYPE", "CalcStatusType", "Subtotal by Account Status"},
        {"Assigned User", "USER", "USER", "Subtotal by User"},
        {"Priority Level", "PRIORITY", "CalcPLevel", "Subtotal by Priority Level"},
        {"Denial Type", "DENIALTYPE", "CalcDenialtype", "Subtotal by Denial Type"},
        {"Claim Status", "CLP02STATUS", "CalcCLP02Status", "Subtotal by Claim Status"},
        // Payer groups in number order, each group's payers by key.
        {"Primary Payer Group", "j3.GROUPNO;POLICY1CAR", "CalcPayerGroup1Desc", "Subtotal by Payer Group"},
    };
    const Entry* found = &kSorts[0];
    for (const Entry& e : kSorts) {
        if (name.compare(QLatin1StringView(e.name), Qt::CaseInsensitive) == 0)
            found = &e;
    }
    ReportSort s;
    s.name = QString::fromLatin1(found->name);
    s.order = QString::fromLatin1(found->order).split(u';');
    s.column = QString::fromLatin1(found->column);
    s.hasGroups = *found->subtotal != '\0';
    s.subtotalCaption = s.hasGroups ? QString::fromLatin1(found->subtotal) : QStringLiteral("Subtotal not Available");
    return s;
}

} // namespace qvr
