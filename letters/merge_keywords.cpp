#include "letters/merge_keywords.h"

#include "admin/session_user.h"
#include "core/helpers/date_helpers.h"
#include "core/storage/table.h"
#include "richtext/text_merge.h"

#include <QLocale>
#include <QTextCursor>
#include <QTextDocument>

namespace qvr {

MergeValueTable MergeValues;
int LetterPayer = 1;
bool UseConfigProvider = true;

namespace {

// Secondary slots: the policy #2 twins of the policy #1 keywords, and MISC3 (slot 52)
// for the policy #2 number.
constexpr std::array<MergeKeyword, 73> kKeywords{{
    {1, "Account Number", false, 0},
    {2, "Account Name", true, 0},
    {3, "Patient Name", false, 0},
    {4, "Patient Address", false, 0},
    {5, "Patient Phone", false, 0},
    {6, "Responsible Party Name", true, 75},
    {7, "Responsible Party Phone", true, 0},
    {8, "Total Charges", false, 0},
    {9, "Admission Date", false, 0},
    {10, "Discharge Date", false, 0},
    {11, "Procedure Codes", false, 0},
    {12, "Discharge Diagnosis", false, 0},
    {13, "Attending Physician", false, 0},
    {14, "Insurance Policy #1 Number", false, 20},
    {15, "Insurance Policy #1 Carrier", false, 21},
    {16, "Insurance Policy #1 Address", false, 22},
    {17, "Insurance Policy #1 Phone", false, 23},
    {18, "Insurance Policy #1 Fax", false, 24},
    {19, "Insurance Policy #1 File Date", false, 25},
    {20, "Insurance Policy #2 Number", false, 52},
    {21, "Insurance Policy #2 Carrier", false, 0},
    {22, "Insurance Policy #2 Address", false, 0},
    {23, "Insurance Policy #2 Phone", false, 0},
    {24, "Insurance Policy #2 Fax", false, 0},
    {25, "Insurance Policy #2 File Date", false, 0},
    {26, "Insurance Policy #3 Number", false, 0},
    {27, "Insurance Policy #3 Carrier", false, 0},
    {28, "Insurance Policy #3 Address", false, 0},
    {29, "Insurance Policy #3 Phone", false, 0},
    {30, "Insurance Policy #3 Fax", false, 0},
    {31, "Insurance Policy #3 File Date", false, 0},
    {32, "Provider Number", false, 0},
    {33, "Provider Name", false, 0},
    {34, "Provider Address", false, 0},
    {35, "Provider City", false, 0},
    {36, "Provider State", false, 0},
    {37, "Provider Zip", false, 0},
    {38, "Provider Phone", false, 0},
    {39, "Provider Fax", false, 0},
    {40, "Current Date", false, 0},
    {41, "Current Time", false, 0},
    {42, "User Name", false, 0},
    {43, "User Title", false, 0},
    {46, "Insurance Policy #1 Effective Date", false, 47},
    {47, "Insurance Policy #2 Effective Date", false, 0},
    {48, "Insurance Policy #3 Effective Date", false, 0},
    {49, "Insurance Policy #1 Employer", false, 50},
    {50, "Insurance Policy #2 Employer", false, 0},
    {51, "Insurance Policy #3 Employer", false, 0},
    {53, "String Field 1", false, 0},
    {54, "String Field 2", false, 0},
    {55, "String Field 3", false, 0},
    {56, "String Field 4", false, 0},
    {57, "String Field 5", false, 0},
    {58, "Long String Field 1", false, 0},
    {59, "Long String Field 2", false, 0},
    {60, "Long String Field 3", false, 0},
    {61, "Numeric Field 1", false, 0},
    {62, "Numeric Field 2", false, 0},
    {63, "Numeric Field 3", false, 0},
    {64, "Numeric Field 4", false, 0},
    {65, "Numeric Field 5", false, 0},
    {66, "Insurance Policy #1 Contact", false, 0},
    {67, "Insurance Policy #2 Contact", false, 0},
    {68, "Insurance Policy #3 Contact", false, 0},
    {69, "Patient SSN", false, 0},
    {70, "Claim Number", false, 0},
    {71, "Total Patient Resp", false, 0},
    {72, "Total Adjustments", false, 0},
    {73, "Total Paid", false, 0},
    {74, "Insurance Policy #1 Insured", false, 75},
    {75, "Insurance Policy #2 Insured", false, 0},
    {76, "Insurance Policy #3 Insured", false, 0},
}};

const QString kMarkerOpen = QStringLiteral("[~");
const QString kMarkerClose = QStringLiteral("~]");

QString cutToMax(const QString& text)
{
    if (text.size() <= kMergeTextMax)
        return text;
    qsizetype length = kMergeTextMax;
    if (text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length);
}

bool hasRow(const Table& table)
{
    return table.isOpen() && !table.isEmpty();
}

QString text(Table& table, const char* field)
{
    return hasRow(table) ? table[field].asString() : QString();
}

QString currency(Table& table, const char* field)
{
    // An empty amount counts as zero, so an amount keyword never merges to nothing.
    return MergeCurrency(hasRow(table) ? table[field].asMoney().toDouble() : 0.0);
}

// A number kept as floating point, as text; nothing when the field holds none.
QString numberText(Table& table, const char* field)
{
    if (!hasRow(table) || table[field].value().isNull())
        return QString();
    return table[field].asString();
}

QDate date(Table& table, const char* field)
{
    return hasRow(table) ? table[field].asDate() : QDate();
}

bool sameAccount(Table& account, Table& userFields)
{
    return hasRow(account) && hasRow(userFields) &&
           userFields["ACTGRPORD"].asFloat() == account["ACTGRPORD"].asFloat() &&
           userFields["ACTNUMBER"].asString() == account["ACTNUMBER"].asString();
}

bool findByKey(Table& table, const QString& index, const QString& key)
{
    if (!table.isOpen() || key.isEmpty())
        return false;
    if (table.indexName().compare(index, Qt::CaseInsensitive) != 0 && !table.setIndexName(index))
        return false;
    return table.findKey({key});
}

} // namespace

const std::array<MergeKeyword, 73>& MergeKeywords()
{
    return kKeywords;
}

void MergeValueTable::clear()
{
    for (QString& slot : m_slots)
        slot.clear();
}

void MergeValueTable::set(int slot, const QString& value)
{
    if (slot >= 1 && slot <= kMergeSlotCount)
        m_slots[size_t(slot)] = cutToMax(value);
}

QString MergeValueTable::value(int slot) const
{
    return slot >= 1 && slot <= kMergeSlotCount ? m_slots[size_t(slot)] : QString();
}

QString MergeCurrency(double amount)
{
    return QLocale().toCurrencyString(amount, QString(), 2);
}

QString MergeShortDate(const QDate& date)
{
    return DisplayDate(date);
}

QString MergeLongDate(const QDate& date)
{
    return date.isValid() ? QLocale().toString(date, QLocale::LongFormat) : QString();
}

QString MergeLongTime(const QTime& time)
{
    if (!time.isValid())
        return QString();
    // The locale's long time names the time zone ("t"); a letter gives the time of day
    // as the office reads its clock, so the zone and the blanks before it are dropped.
    const QString format = QLocale().timeFormat(QLocale::LongFormat);
    QString withoutZone;
    bool quoted = false;
    for (QChar ch : format) {
        if (ch == u'\'')
            quoted = !quoted;
        if (!quoted && ch == u't') {
            while (withoutZone.endsWith(u' '))
                withoutZone.chop(1);
            continue;
        }
        withoutZone += ch;
    }
    return QLocale().toString(time, withoutZone.trimmed());
}

void LoadMergeValues(Table& account, Table& payers, Table& configuration, const QString& groupName, Table& userFields,
                     Table& accountGroups)
{
    MergeValueTable& v = MergeValues;
    v.clear();

    v.set(1, text(account, "ACTNUMBER"));
    v.set(3, text(account, "PATNAME"));
    v.set(4, text(account, "PATADDRESS"));
    v.set(5, text(account, "PATPHONE"));
    v.set(6, text(account, "POLICY1INSURED"));
    v.set(8, currency(account, "TOTALCHGS"));
    v.set(9, MergeShortDate(date(account, "ADMITDATE")));
    v.set(10, MergeShortDate(date(account, "DISCGDATE")));
    v.set(11, text(account, "PROCCODE"));
    v.set(12, text(account, "DISCGDIAG"));
    v.set(13, text(account, "ATTENDPHY"));

    // Per policy: number, payer name, address, phone, fax, file date; then the contact.
    static constexpr struct {
        const char* number;
        const char* payerCode;
        const char* fileDate;
        int firstSlot;
        int contactSlot;
    } kPolicies[] = {{"POLICY1", "POLICY1CAR", "POLICY1DAT", 14, 66},
                     {"POLICY2", "POLICY2CAR", "POLICY2DAT", 20, 67},
                     {"POLICY3", "POLICY3CAR", "POLICY3DAT", 26, 68}};
    for (const auto& policy : kPolicies) {
        v.set(policy.firstSlot, text(account, policy.number));
        // The payer comes from the payer list only, never from the account's own copies.
        if (findByKey(payers, QStringLiteral("CARRIER"), text(account, policy.payerCode))) {
            v.set(policy.firstSlot + 1, payers["NAME"].asString());
            v.set(policy.firstSlot + 2, payers["ADDRESS"].asString());
            v.set(policy.firstSlot + 3, payers["PHONE"].asString());
            v.set(policy.firstSlot + 4, payers["FAX"].asString());
            v.set(policy.contactSlot, payers["MISC5"].asString());
        }
        v.set(policy.firstSlot + 5, MergeLongDate(date(account, policy.fileDate)));
    }

    const bool groupFound = findByKey(accountGroups, QStringLiteral("ACTGRPNAME"), groupName);
    Table* provider = UseConfigProvider ? &configuration : (groupFound ? &accountGroups : nullptr);
    if (provider && hasRow(*provider)) {
        Table& p = *provider;
        v.set(32, p["NUMBER"].asString());
        v.set(33, p["NAME"].asString());
        // Lines 2 and 3 are always preceded by a line feed, also after an empty line 1, so
        // that the letter keeps them on their own lines.
        QString address = p["ADDRESS1"].asString();
        for (const char* line : {"ADDRESS2", "ADDRESS3"}) {
            const QString more = p[line].asString();
            if (!more.isEmpty())
                address += u'\n' + more;
        }
        v.set(34, address);
        v.set(35, p["CITY"].asString());
        v.set(36, p["STATE"].asString());
        v.set(37, p["ZIP"].asString());
        v.set(38, p["PHONE"].asString());
        v.set(39, p["FAX"].asString());
    }

    v.set(40, MergeLongDate(Today()));
    v.set(41, MergeLongTime(TimeNow()));
    v.set(42, SessionUser.UserName.left(80));
    v.set(43, SessionUser.UserTitle.left(80));

    v.set(46, MergeLongDate(date(account, "POLICY1EFF")));
    v.set(47, MergeLongDate(date(account, "POLICY2EFF")));
    v.set(48, MergeLongDate(date(account, "POLICY3EFF")));
    v.set(49, text(account, "POLICY1EMP"));
    v.set(50, text(account, "POLICY2EMP"));
    v.set(51, text(account, "POLICY3EMP"));
    v.set(52, text(account, "MISC3"));

    if (sameAccount(account, userFields)) {
        static constexpr const char* kUserFields[] = {"STRING1", "STRING2", "STRING3", "STRING4",
                                                      "STRING5", "LONG1",   "LONG2",   "LONG3"};
        int slot = 53;
        for (const char* field : kUserFields)
            v.set(slot++, text(userFields, field));
        for (const char* field : {"NUM1", "NUM2", "NUM3", "NUM4", "NUM5"})
            v.set(slot++, numberText(userFields, field));
    }

    v.set(69, text(account, "PATSSN"));
    v.set(70, text(account, "CLAIMNUMBER"));
    v.set(71, currency(account, "TOTALPATIENT"));
    v.set(72, currency(account, "TOTALADJ"));
    v.set(73, currency(account, "TOTALPAID"));
    v.set(74, text(account, "POLICY1INSURED"));
    v.set(75, text(account, "POLICY2INSURED"));
    v.set(76, text(account, "POLICY3INSURED"));
}

bool LookupMergeKeyword(int number, QString* name, QString* value)
{
    QString wanted;
    if (number == 0) {
        if (!name)
            return false;
        wanted = *name;
        if (wanted.startsWith(kMarkerOpen))
            wanted = wanted.mid(2).chopped(qMin<qsizetype>(2, wanted.size() - 2));
    }
    for (const MergeKeyword& keyword : kKeywords) {
        if (number != 0 ? keyword.number != number : wanted != QLatin1StringView(keyword.name))
            continue;
        if (name)
            *name = QString::fromLatin1(keyword.name);
        if (value) {
            const bool secondary = LetterPayer == 2 && keyword.secondarySlot != 0;
            *value = MergeValues.value(secondary ? keyword.secondarySlot : keyword.number);
        }
        return true;
    }
    return false;
}

int ReplaceMergeKeyword(QTextDocument& document, const QString& keyword, const QString& value)
{
    const QString search = cutToMax(keyword.startsWith(kMarkerOpen) ? keyword : kMarkerOpen + keyword + kMarkerClose);
    return replaceInParagraphs(document, search, value);
}

int MergeLetter(QTextDocument& document)
{
    // One edit block: one undo step, and the document is laid out once, at the end.
    QTextCursor block(&document);
    block.beginEditBlock();
    int count = 0;
    for (const MergeKeyword& keyword : kKeywords) {
        QString name;
        QString value;
        if (LookupMergeKeyword(keyword.number, &name, &value))
            count += ReplaceMergeKeyword(document, name, value);
    }
    block.endEditBlock();
    return count;
}

QStringList KeywordPickerItems()
{
    QStringList items{QStringLiteral("         [ Patient Keywords ]")};
    items << QStringLiteral("Account Number") << QStringLiteral("Patient Name") << QStringLiteral("Patient Address")
          << QStringLiteral("Patient Phone") << QStringLiteral("Patient SSN") << QStringLiteral("Claim Number")
          << QStringLiteral("Total Charges") << QStringLiteral("Total Patient Resp")
          << QStringLiteral("Total Adjustments") << QStringLiteral("Total Paid") << QStringLiteral("Admission Date")
          << QStringLiteral("Discharge Date") << QStringLiteral("Procedure Codes")
          << QStringLiteral("Discharge Diagnosis") << QStringLiteral("Attending Physician");
    for (const char* part : {"Number", "Carrier", "Address", "Phone", "Fax", "File Date", "Effective Date", "Employer",
                             "Insured", "Contact"})
        items << QStringLiteral("Insurance Policy #1 %1").arg(QLatin1StringView(part));
    for (int policy : {2, 3})
        for (const char* part : {"Number", "Carrier", "Address", "Phone", "Fax", "File Date", "Effective Date",
                                 "Employer", "Contact", "Insured"})
            items << QStringLiteral("Insurance Policy #%1 %2").arg(policy).arg(QLatin1StringView(part));
    items << QString() << QStringLiteral("       [ Provider Keywords ]");
    for (const char* part : {"Number", "Name", "Address", "City", "State", "Zip", "Phone", "Fax"})
        items << QStringLiteral("Provider %1").arg(QLatin1StringView(part));
    items << QString() << QStringLiteral("   [ Miscellaneous Keywords ]") << QStringLiteral("Current Date")
          << QStringLiteral("Current Time");
    items << QString() << QStringLiteral("   [ User Keywords ]") << QStringLiteral("User Name")
          << QStringLiteral("User Title");
    items << QString() << QStringLiteral("   [ User-Defined Keywords ]");
    for (int i = 1; i <= 5; ++i)
        items << QStringLiteral("String Field %1").arg(i);
    for (int i = 1; i <= 3; ++i)
        items << QStringLiteral("Long String Field %1").arg(i);
    for (int i = 1; i <= 5; ++i)
        items << QStringLiteral("Numeric Field %1").arg(i);
    return items;
}

QString KeywordMarkerForItem(const QString& item)
{
    if (item.isEmpty() || item.front() == u' ')
        return QString();
    return cutToMax(kMarkerOpen + item + kMarkerClose);
}

bool InsertMergeKeyword(QTextCursor& cursor, const QString& item, bool mergeNow)
{
    const QString marker = KeywordMarkerForItem(item);
    if (marker.isEmpty() || cursor.isNull())
        return false;
    // The marker and its merge are one undo step.
    cursor.beginEditBlock();
    cursor.insertText(marker);
    QString name = marker;
    QString value;
    if (mergeNow && LookupMergeKeyword(0, &name, &value))
        ReplaceMergeKeyword(*cursor.document(), name, value);
    cursor.endEditBlock();
    return true;
}

} // namespace qvr
