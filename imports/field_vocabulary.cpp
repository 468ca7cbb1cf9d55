#include "imports/field_vocabulary.h"

#include <QHash>

#include <algorithm>

namespace qvr {

namespace {

const QStringList kNumberWords{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                               QStringLiteral("5")};
const QStringList kLineWords{QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")};

void addBlanks(std::vector<ImportTarget>& list)
{
    for (int i = 1; i <= 9; ++i)
        list.push_back({QStringLiteral("Blank Field %1").arg(i), TargetKind::Placeholder, ValueKind::Text, {}, -1});
}

std::vector<ImportTarget> buildAccountTargets()
{
    using K = TargetKind;
    using V = ValueKind;
    std::vector<ImportTarget> t;
    const auto account = [&](const char* name, const char* field, V value = V::Text) {
        t.push_back({QString::fromLatin1(name), K::Account, value, QString::fromLatin1(field), -1});
    };
    const auto buffer = [&](const QString& name, int slot, const QString& field = {}) {
        t.push_back({name, K::Buffer, V::Text, field, slot});
    };
    account("Account Number", "ACTNUMBER");
    account("Account Exported Status", "EXPORTED", V::OnOff);
    account("Account Placement Date", "PLACEDATE", V::Date);
    account("Account Status Note", "STATNOTE");
    account("Account Status Type", "STATTYPE", V::Integer);
    account("Admission Date", "ADMITDATE", V::Date);
    account("Amount Recovered", "MISCNUM1", V::Number);
    account("Assigned User", "USER");
    account("Attending Physician", "ATTENDPHY");
    addBlanks(t);
    account("Claim Number", "CLAIMNUMBER");
    account("Date Recovered", "MISCDATE", V::Date);
    account("Denial Type", "DENIALTYPE", V::Integer);
    account("Discharge Date", "DISCGDATE", V::Date);
    account("Discharge Diagnosis", "DISCGDIAG");
    account("Follow-up Date", "FUDATE", V::Date);
    account("Patient Name", "PATNAME");
    buffer(QStringLiteral("Patient First Name"), int(LineBuffer::FirstName));
    buffer(QStringLiteral("Patient Last Name"), int(LineBuffer::LastName));
    for (int i = 0; i < 3; ++i)
        buffer(QStringLiteral("Patient Address Line ") + kLineWords[i], int(LineBuffer::PatientAddress1) + i);
    buffer(QStringLiteral("Patient City"), int(LineBuffer::City));
    buffer(QStringLiteral("Patient State"), int(LineBuffer::State));
    buffer(QStringLiteral("Patient Zip"), int(LineBuffer::Zip));
    account("Patient Phone", "PATPHONE");
    account("Patient SSN", "PATSSN");
    account("Priority Level", "PRIORITY", V::Integer);
    account("Procedure Code", "PROCCODE");
    account("Total Charges", "TOTALCHGS", V::Number);
    account("Total Paid", "TOTALPAID", V::Number);
    account("Total Patient Resp", "TOTALPATIENT", V::Number);
    account("Total Adjustments", "TOTALADJ", V::Number);
    for (int p = 1; p <= 3; ++p) {
        const QString policy = QStringLiteral("Insurance Policy %1 ").arg(p);
        const QString field = QStringLiteral("POLICY%1").arg(p);
        const auto add = [&](const QString& suffix, const QString& f, V v = V::Text) {
            t.push_back({policy + suffix, K::Account, v, f, -1});
        };
        add(QStringLiteral("Number"), field);
        add(QStringLiteral("Employer"), field + QStringLiteral("EMP"));
        add(QStringLiteral("Insured"), field + QStringLiteral("INSURED"));
        add(QStringLiteral("Effective Date"), field + QStringLiteral("EFF"), V::Date);
        add(QStringLiteral("Filing Date"), field + QStringLiteral("DAT"), V::Date);
        const int base = int(LineBuffer::PayerId) + (p - 1) * kPolicyStride;
        buffer(policy + QStringLiteral("Payer ID"), base, field + QStringLiteral("CAR"));
        for (int i = 0; i < 3; ++i)
            buffer(policy + QStringLiteral("Address Line ") + kLineWords[i], base + 1 + i);
        buffer(policy + QStringLiteral("Phone"), base + 4);
        buffer(policy + QStringLiteral("Fax"), base + 5);
    }
    const auto user = [&](const char* label, const char* field, int count, V v) {
        for (int i = 1; i <= count; ++i)
            t.push_back({QStringLiteral("User Defined %1 Field %2").arg(QLatin1String(label)).arg(i), K::UserField, v,
                         QString::fromLatin1(field) + QString::number(i), -1});
    };
    user("String", "STRING", 5, V::Text);
    user("Short String", "SHORT", 5, V::Text);
    user("Long String", "LONG", 3, V::Text);
    user("Numeric", "NUM", 5, V::Number);
    user("On/Off", "BOOL", 3, V::OnOff);
    return t;
}

std::vector<ImportTarget> buildNoteTargets()
{
    std::vector<ImportTarget> t{
        {QStringLiteral("Patient Account Number"), TargetKind::Note, ValueKind::Text, QStringLiteral("ACTNUMBER"), -1},
        {QStringLiteral("Note Description"), TargetKind::Note, ValueKind::Text, QStringLiteral("NOTEDESC"), -1},
        {QStringLiteral("Date Note Created"), TargetKind::Note, ValueKind::Date, QStringLiteral("DATE"), -1},
        {QStringLiteral("Note Detail"), TargetKind::NoteDetail, ValueKind::Text, QStringLiteral("NOTE"), -1},
        {QStringLiteral("Note Exported Status"), TargetKind::Note, ValueKind::OnOff, QStringLiteral("EXPORTED"), -1},
    };
    addBlanks(t);
    return t;
}

const QHash<QString, const ImportTarget*>& index(bool notes)
{
    static const auto build = [](const std::vector<ImportTarget>& list) {
        QHash<QString, const ImportTarget*> h;
        for (const ImportTarget& t : list)
            h.insert(t.name, &t);
        return h;
    };
    static const QHash<QString, const ImportTarget*> accounts = build(AccountImportTargets());
    static const QHash<QString, const ImportTarget*> notesIndex = build(NoteImportTargets());
    return notes ? notesIndex : accounts;
}

} // namespace

const std::vector<ImportTarget>& AccountImportTargets()
{
    static const std::vector<ImportTarget> list = buildAccountTargets();
    return list;
}

const std::vector<ImportTarget>& NoteImportTargets()
{
    static const std::vector<ImportTarget> list = buildNoteTargets();
    return list;
}

const ImportTarget* FindImportTarget(const QString& name, bool notes)
{
    return index(notes).value(name, nullptr);
}

QStringList ImportFieldNames(bool notes)
{
    QStringList names;
    for (const ImportTarget& t : notes ? NoteImportTargets() : AccountImportTargets())
        names.append(t.name);
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

bool IsPlaceholderName(const QString& name)
{
    return name.startsWith(u"Blank Field");
}

} // namespace qvr
