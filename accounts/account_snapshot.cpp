#include "accounts/account_snapshot.h"

#include "accounts/account_lookups.h"

#include "core/helpers/date_helpers.h"
#include "core/storage/table.h"

namespace qvr {

namespace {

struct Label {
    const char* field;
    const char* label;
};

// The labels the account screens and the audit trail show. The numbered policy fields
// carry the policy's rank so that a change to the secondary policy reads as such.
constexpr Label kLabels[] = {
    {"ACTGRPORD", "Account Group"},
    {"ACTNUMBER", "Account Number"},
    {"PATNAME", "Patient Name"},
    {"PATADDRESS", "Address"},
    {"PATPHONE", "Phone"},
    {"PATSSN", "Patient SSN"},
    {"TOTALCHGS", "Total Charges"},
    {"TOTALADJ", "Total Adjustments"},
    {"TOTALPAID", "Total Paid"},
    {"TOTALPATIENT", "Patient Responsibility"},
    {"ADMITDATE", "Admit Date"},
    {"DISCGDATE", "Discharge Date"},
    {"PROCCODE", "Procedure Code"},
    {"DISCGDIAG", "Discharge Diagnosis"},
    {"ATTENDPHY", "Attending Physician"},
    {"POLICY1", "Primary Policy #"},
    {"POLICY2", "Secondary Policy #"},
    {"POLICY3", "Tertiary Policy #"},
    {"POLICY1CAR", "Primary Carrier"},
    {"POLICY2CAR", "Secondary Carrier"},
    {"POLICY3CAR", "Tertiary Carrier"},
    {"POLICY1ADD", "Primary Policy Address"},
    {"POLICY2ADD", "Secondary Policy Address"},
    {"POLICY3ADD", "Tertiary Policy Address"},
    {"POLICY1PH", "Primary Policy Phone"},
    {"POLICY2PH", "Secondary Policy Phone"},
    {"POLICY3PH", "Tertiary Policy Phone"},
    {"POLICY1FAX", "Primary Policy Fax"},
    {"POLICY2FAX", "Secondary Policy Fax"},
    {"POLICY3FAX", "Tertiary Policy Fax"},
    {"POLICY1DAT", "Primary Claim Filing Date"},
    {"POLICY2DAT", "Secondary Claim Filing Date"},
    {"POLICY3DAT", "Tertiary Claim Filing Date"},
    {"POLICY1EFF", "Primary Effective Date"},
    {"POLICY2EFF", "Secondary Effective Date"},
    {"POLICY3EFF", "Tertiary Effective Date"},
    {"POLICY1EMP", "Primary Employer"},
    {"POLICY2EMP", "Secondary Employer"},
    {"POLICY3EMP", "Tertiary Employer"},
    {"POLICY1INSURED", "Primary Insured Name"},
    {"POLICY2INSURED", "Secondary Insured Name"},
    {"POLICY3INSURED", "Tertiary Insured Name"},
    {"MISCNUM1", "Amount Recovered"},
    {"MISCDATE", "Date Recovered"},
    {"FUDATE", "Follow-up Date"},
    {"STATTYPE", "StatusType"},
    {"STATNOTE", "Status Note"},
    {"USER", "User"},
    {"DENIALTYPE", "Denial Type"},
    {"PRIORITY", "Priority"},
    {"PLACEDATE", "Placement Date"},
    {"ACTIVE", "Active"},
    {"CLAIMNUMBER", "Claim Number"},
    {"CLAIMMEMO", "Claim Memo"},
    {"CLP02STATUS", "Claim Status Code"},
};

QString fieldText(const Table& t, int i)
{
    const QVariant v = t.value(i);
    switch (t.fieldDef(i).type) {
    case FieldType::Date:
        return DisplayDate(v.toDate());
    case FieldType::Money:
        return v.value<Money>().toString(2);
    case FieldType::Logical:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Double:
        return QString::number(v.toDouble(), 'g', 15);
    default:
        return v.toString();
    }
}

} // namespace

QString AccountFieldLabel(const QString& field)
{
    for (const Label& l : kLabels) {
        if (field.compare(QLatin1String(l.field), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(l.label);
    }
    return field;
}

AccountSnapshot AccountRowSnapshot(const Table& accounts)
{
    AccountSnapshot snap;
    if (!accounts.isOpen())
        return snap;
    const int n = accounts.fieldCount();
    snap.reserve(n + 8); // room for the calculated fields
    for (int i = 0; i < n; ++i)
        snap.append({AccountFieldLabel(QString::fromLatin1(accounts.fieldDef(i).name)), fieldText(accounts, i)});
    return snap;
}

AccountSnapshot TakeAccountSnapshot(const Table& accounts, const AccountLookups& lookups)
{
    AccountSnapshot snap = AccountRowSnapshot(accounts);
    if (!accounts.isOpen())
        return snap;
    const auto value = [&](const char* field) { return accounts.value(accounts.fieldIndex(field)); };
    const AccountLookups::Payer& payer = lookups.payer(value("POLICY1CAR").toString());
    snap.append({QStringLiteral("Account Status"), lookups.statusName(value("STATTYPE").toLongLong())});
    snap.append({QStringLiteral("Assigned User"), lookups.userName(value("USER").toString())});
    snap.append({QStringLiteral("Priority Level"), lookups.priorityName(value("PRIORITY").toLongLong())});
    snap.append({QStringLiteral("Denial Type Description"), lookups.denialDescription(value("DENIALTYPE").toLongLong())});
    snap.append({QStringLiteral("Carrier Name"), payer.name});
    snap.append({QStringLiteral("Carrier Address"), payer.address});
    snap.append({QStringLiteral("Carrier Contact"), payer.contact});
    snap.append({QStringLiteral("Claim Status"), lookups.claimStatusText(value("CLP02STATUS").toString())});
    return snap;
}

} // namespace qvr
