#include "reports/report_definition.h"

#include "core/storage/catalogue.h"

#include <QRegularExpression>

#include <algorithm>
#include <tuple>

namespace qvr {

QString MatchName(int match)
{
    static const char* const kNames[] = {"equals",          "does not equal", "is less than", "is at most",
                                         "is greater than", "is at least",    "contains",     "starts with",
                                         "is empty",        "is not empty",   "is between"};
    return match >= 0 && match < int(std::size(kNames)) ? QString::fromLatin1(kNames[match]) : QString();
}

ReportDefinition ReadReportDefinition(Table& t)
{
    ReportDefinition d;
    d.unique = t["RP_UNIQUE"].asInteger();
    d.name = t["RP_NAME"].asString();
    d.type = t["RP_TYPE"].asString();
    d.subtitle = t["RP_SUBTITLE"].asString();
    d.groupChoice = int(t["RP_ACTGROUPSTYPE"].asInteger());
    d.groups.clear();
    for (const QString& line : t["RP_ACTGROUPS"].asString().split(QRegularExpression(QStringLiteral("\r?\n")))) {
        if (!line.trimmed().isEmpty())
            d.groups << line.trimmed();
    }
    d.printUserDateTime = t["RP_PRINTRDT"].asBoolean();
    d.orientation = int(t["RP_ORIENTATION"].asInteger());
    d.copies = int(t["RP_COPIES"].asInteger());
    d.leftMargin = t["RP_LMARG"].asFloat();
    d.rightMargin = t["RP_RMARG"].asFloat();
    d.topMargin = t["RP_TMARG"].asFloat();
    d.bottomMargin = t["RP_BMARG"].asFloat();
    d.fontSize = int(t["RP_FONTSIZE"].asInteger());
    d.fontName = t["RP_FONTNAME"].asString();
    d.sortBy = t["RP_SORTBY"].asString();
    d.summary = t["RP_SUMMARY"].asBoolean();
    d.subtotal = t["RP_SUBTOTAL"].asBoolean();
    d.columns = DecodeColumns(t["RP_COLUMNS"].asString());
    d.activeOnly = t["RP_ACTIVEONLY"].asBoolean();
    d.singleUser = t["RP_USERTYPE"].asInteger() == 1;
    d.user = t["RP_USER"].asString();
    d.payerChoice = int(t["RP_CARRIERTYPE"].asInteger());
    d.payer = t["RP_CARRIER"].asString();
    d.statusFlags = t["RP_STATTYPES"].asString();
    d.singleDenialType = t["RP_DTYPETYPE"].asInteger() == 1;
    d.denialType = t["RP_DTYPE"].asInteger();
    d.singlePriority = t["RP_PLEVELTYPE"].asInteger() == 1;
    d.priority = t["RP_PLEVEL"].asInteger();
    d.followUpRange = t["RP_FUPDATETYPE"].asInteger() == 1;
    d.followUpFrom = t["RP_FUPDATE1"].asDate();
    d.followUpTo = t["RP_FUPDATE2"].asDate();
    d.treatmentRange = t["RP_TREATDATETYPE"].asInteger() == 1;
    d.treatmentFrom = t["RP_TREATDATE1"].asDate();
    d.treatmentTo = t["RP_TREATDATE2"].asDate();
    d.balanceFrom = t["RP_BAL1"].asMoney();
    d.balanceTo = t["RP_BAL2"].asMoney();
    d.payerGroupFlags = t["RP_PAYERGROUP"].asString();
    d.filtered = t["RP_FILTERED"].asBoolean();
    d.criteria = DecodeCriteria(t["RP_FILTER"].asString());
    return d;
}

void WriteReportDefinition(const ReportDefinition& d, Table& t)
{
    t["RP_NAME"].setValue(d.name);
    t["RP_TYPE"].setValue(d.type);
    t["RP_SUBTITLE"].setValue(d.subtitle);
    t["RP_ACTGROUPSTYPE"].setValue(d.groupChoice);
    t["RP_ACTGROUPS"].setValue(d.groups.join(QStringLiteral("\r\n")));
    t["RP_PRINTRDT"].setValue(d.printUserDateTime);
    t["RP_ORIENTATION"].setValue(d.orientation);
    t["RP_COPIES"].setValue(d.copies);
    t["RP_LMARG"].setValue(d.leftMargin);
    t["RP_RMARG"].setValue(d.rightMargin);
    t["RP_TMARG"].setValue(d.topMargin);
    t["RP_BMARG"].setValue(d.bottomMargin);
    t["RP_FONTSIZE"].setValue(d.fontSize);
    t["RP_FONTNAME"].setValue(d.fontName);
    t["RP_SORTBY"].setValue(d.sortBy);
    t["RP_SUMMARY"].setValue(d.summary);
    t["RP_SUBTOTAL"].setValue(d.subtotal);
    t["RP_COLUMNS"].setValue(EncodeColumns(d.columns));
    t["RP_ACTIVEONLY"].setValue(d.activeOnly);
    t["RP_USERTYPE"].setValue(d.singleUser ? 1 : 0);
    t["RP_USER"].setValue(d.user);
    t["RP_CARRIERTYPE"].setValue(d.payerChoice);
    t["RP_CARRIER"].setValue(d.payer);
    t["RP_STATTYPES"].setValue(d.statusFlags);
    t["RP_DTYPETYPE"].setValue(d.singleDenialType ? 1 : 0);
    t["RP_DTYPE"].setValue(d.denialType);
    t["RP_PLEVELTYPE"].setValue(d.singlePriority ? 1 : 0);
    t["RP_PLEVEL"].setValue(d.priority);
    t["RP_FUPDATETYPE"].setValue(d.followUpRange ? 1 : 0);
    t["RP_FUPDATE1"].setValue(d.followUpFrom);
    t["RP_FUPDATE2"].setValue(d.followUpTo);
    t["RP_TREATDATETYPE"].setValue(d.treatmentRange ? 1 : 0);
    t["RP_TREATDATE1"].setValue(d.treatmentFrom);
    t["RP_TREATDATE2"].setValue(d.treatmentTo);
    t["RP_BAL1"].setValue(QVariant::fromValue(d.balanceFrom));
    t["RP_BAL2"].setValue(QVariant::fromValue(d.balanceTo));
    t["RP_PAYERGROUP"].setValue(d.payerGroupFlags);
    t["RP_FILTERED"].setValue(d.filtered);
    t["RP_FILTER"].setValue(EncodeCriteria(d.criteria));
}

bool ReportDefinition::sameSettings(const ReportDefinition& o) const
{
    ReportDefinition a = *this;
    a.unique = o.unique;
    return std::tie(a.name, a.type, a.subtitle, a.groupChoice, a.groups, a.printUserDateTime, a.orientation, a.copies,
                    a.leftMargin, a.rightMargin, a.topMargin, a.bottomMargin, a.fontSize, a.fontName, a.sortBy,
                    a.summary, a.subtotal, a.columns, a.activeOnly, a.singleUser, a.user, a.payerChoice, a.payer,
                    a.statusFlags, a.payerGroupFlags, a.singleDenialType, a.denialType, a.singlePriority, a.priority,
                    a.followUpRange, a.followUpFrom, a.followUpTo, a.treatmentRange, a.treatmentFrom, a.treatmentTo,
                    a.balanceFrom, a.balanceTo, a.filtered, a.criteria) ==
           std::tie(o.name, o.type, o.subtitle, o.groupChoice, o.groups, o.printUserDateTime, o.orientation, o.copies,
                    o.leftMargin, o.rightMargin, o.topMargin, o.bottomMargin, o.fontSize, o.fontName, o.sortBy,
                    o.summary, o.subtotal, o.columns, o.activeOnly, o.singleUser, o.user, o.payerChoice, o.payer,
                    o.statusFlags, o.payerGroupFlags, o.singleDenialType, o.denialType, o.singlePriority, o.priority,
                    o.followUpRange, o.followUpFrom, o.followUpTo, o.treatmentRange, o.treatmentFrom, o.treatmentTo,
                    o.balanceFrom, o.balanceTo, o.filtered, o.criteria);
}

QString EncodeColumns(const QList<ReportColumnChoice>& columns)
{
    QStringList lines;
    for (qsizetype i = 0; i < columns.size(); ++i)
        lines << columns[i].field + u'\t' + QString::number(columns[i].width) + u'\t' + QString::number(i);
    return lines.join(QStringLiteral("\r\n"));
}

QList<ReportColumnChoice> DecodeColumns(const QString& text)
{
    // Lines are taken in their stored position order; a line without one keeps its place.
    QList<std::pair<int, ReportColumnChoice>> found;
    int line = 0;
    for (const QString& raw : text.split(QRegularExpression(QStringLiteral("\r?\n|\r")))) {
        const QStringList parts = raw.split(u'\t');
        if (parts.value(0).trimmed().isEmpty())
            continue;
        ReportColumnChoice c;
        c.field = parts[0].trimmed();
        bool ok = false;
        const int w = parts.value(1).trimmed().toInt(&ok);
        c.width = ok ? ClampColumnWidth(w) : 10;
        const int pos = parts.value(2).trimmed().toInt(&ok);
        found.append({ok ? pos : line, c});
        ++line;
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<ReportColumnChoice> out;
    for (const auto& [pos, c] : found)
        out << c;
    return out;
}

QString EncodeCriteria(const QList<FilterCriterion>& criteria)
{
    const auto flag = [](bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); };
    const auto clean = [](QString s) { return s.replace(u'\t', u' ').replace(u'\r', u' ').replace(u'\n', u' '); };
    QStringList lines;
    for (const FilterCriterion& c : criteria) {
        QStringList f{clean(c.field),      clean(c.label),    QString::number(c.match), clean(c.value),
                      clean(c.rangeStart), clean(c.rangeEnd), flag(c.caseSensitive),    flag(c.nonMatching)};
        if (c.orWithPrevious)
            f << QStringLiteral("Or");
        lines << f.join(u'\t');
    }
    return lines.join(QStringLiteral("\r\n"));
}

QList<FilterCriterion> DecodeCriteria(const QString& text)
{
    QList<FilterCriterion> out;
    for (const QString& raw : text.split(QRegularExpression(QStringLiteral("\r?\n|\r")))) {
        const QStringList f = raw.split(u'\t');
        if (f.size() < 7 || f[0].trimmed().isEmpty())
            continue;
        FilterCriterion c;
        c.field = f[0].trimmed();
        c.label = f[1];
        c.match = f[2].trimmed().toInt();
        c.value = f[3];
        c.rangeStart = f[4];
        c.rangeEnd = f[5];
        c.caseSensitive = f[6].trimmed().compare(u"True", Qt::CaseInsensitive) == 0;
        c.nonMatching = f.size() > 7 && f[7].trimmed().compare(u"True", Qt::CaseInsensitive) == 0;
        c.orWithPrevious = f.size() > 8 && f[8].trimmed().compare(u"Or", Qt::CaseInsensitive) == 0;
        out << c;
    }
    return out;
}

QString FlagsFor(const QList<std::pair<int, bool>>& listed)
{
    QString flags(kFlagWidth, u'1');
    for (const auto& [number, included] : listed) {
        if (number >= 1 && number <= kFlagWidth)
            flags[number - 1] = included ? u'1' : u'0';
    }
    return flags;
}

bool FlagsRestrict(const QString& flags)
{
    return flags.contains(u'0');
}

bool FlagIncludes(const QString& flags, qint64 number)
{
    if (number >= 1 && number <= flags.size())
        return flags[number - 1] == u'1';
    return !FlagsRestrict(flags);
}

QList<qint64> FlaggedNumbers(const QString& flags)
{
    QList<qint64> out;
    for (qsizetype i = 0; i < flags.size() && i < kFlagWidth; ++i) {
        if (flags[i] == u'1')
            out << i + 1;
    }
    return out;
}

int ClampColumnWidth(int width)
{
    return width < 1 || width > 80 ? 1 : width;
}

Money BalanceBound(const QString& text)
{
    QString digits;
    bool negative = false;
    for (const QChar c : text) {
        if (c.isDigit() || c == u'.')
            digits += c;
        else if (c == u'-' || c == u'(')
            negative = true;
    }
    const qint64 whole = digits.section(u'.', 0, 0).left(15).toLongLong();
    return Money::fromUnits((negative ? -whole : whole) * Money::Scale);
}

namespace {

// The field as the report's query names it, and its definition.
bool CriterionField(const QString& name, QString* queryName, const FieldDef** def)
{
    if (const TableDef* accounts = findTableDef(u"Accounts"); (*def = accounts->field(name))) {
        *queryName = QString::fromLatin1((*def)->name);
        return true;
    }
    const TableDef* fields = findTableDef(u"Fields");
    *def = fields->field(name);
    if (!*def)
        return false;
    *queryName = QStringLiteral("j5.") + QLatin1StringView((*def)->name);
    return true;
}

bool CriterionValue(const FieldDef& f, const QString& label, const QString& text, QVariant* out, QString* error)
{
    const QString t = text.trimmed();
    bool ok = true;
    switch (f.type) {
    case FieldType::Date: {
        QDate d = QDate::fromString(t, QStringLiteral("MM/dd/yyyy"));
        if (!d.isValid())
            d = QDate::fromString(t, QStringLiteral("M/d/yyyy"));
        if (!d.isValid())
            d = QDate::fromString(t, Qt::ISODate);
        ok = d.isValid() || t.isEmpty();
        *out = d;
        break;
    }
    case FieldType::Money: {
        Money m;
        QString plain = t;
        plain.remove(u'$').remove(u',');
        ok = plain.isEmpty() || Money::parse(plain, &m);
        *out = QVariant::fromValue(m);
        break;
    }
    case FieldType::Integer:
    case FieldType::AutoInc:
        *out = t.isEmpty() ? qint64(0) : t.toLongLong(&ok);
        break;
    case FieldType::Double:
        *out = t.isEmpty() ? 0.0 : t.toDouble(&ok);
        break;
    case FieldType::Logical:
        *out = t.compare(u"True", Qt::CaseInsensitive) == 0 || t.compare(u"Yes", Qt::CaseInsensitive) == 0 || t == u"1";
        break;
    default:
        *out = text;
        break;
    }
    if (!ok && error)
        *error = QStringLiteral("The filter value \"%1\" for %2 cannot be read.").arg(text, label);
    return ok;
}

bool IsTextType(FieldType t)
{
    return t == FieldType::Text || t == FieldType::Memo;
}

} // namespace

bool CriteriaFilter(const QList<FilterCriterion>& criteria, Filter* out, QString* error)
{
    QList<Filter> anyOf;
    QList<Filter> allOf;
    for (const FilterCriterion& c : criteria) {
        QString name;
        const FieldDef* def = nullptr;
        const QString label = c.label.isEmpty() ? c.field : c.label;
        if (!CriterionField(c.field, &name, &def)) {
            if (error)
                *error = QStringLiteral("The filter names the field %1, which the accounts do not have.").arg(c.field);
            return false;
        }
        QVariant value, from, to;
        if (!CriterionValue(*def, label, c.value, &value, error))
            return false;
        const bool text = IsTextType(def->type);
        Filter f;
        switch (c.match) {
        case FilterCriterion::Equal:
        case FilterCriterion::NotEqual: {
            const Filter::Op op = !text             ? Filter::Op::Equal
                                  : c.caseSensitive ? Filter::Op::EqualCase
                                                    : Filter::Op::EqualNoCase;
            f = Filter::where(name, op, value);
            if (c.match == FilterCriterion::NotEqual)
                f = Filter::negate(f);
            break;
        }
        case FilterCriterion::Less:
            f = Filter::where(name, Filter::Op::Less, value);
            break;
        case FilterCriterion::LessOrEqual:
            f = Filter::where(name, Filter::Op::LessOrEqual, value);
            break;
        case FilterCriterion::Greater:
            f = Filter::where(name, Filter::Op::Greater, value);
            break;
        case FilterCriterion::GreaterOrEqual:
            f = Filter::where(name, Filter::Op::GreaterOrEqual, value);
            break;
        case FilterCriterion::Contains:
            f = Filter::where(name, c.caseSensitive ? Filter::Op::ContainsCase : Filter::Op::Contains, c.value);
            break;
        case FilterCriterion::StartsWith:
            f = Filter::where(name, c.caseSensitive ? Filter::Op::StartsWithCase : Filter::Op::StartsWith, c.value);
            break;
        case FilterCriterion::IsEmpty:
            f = Filter::where(name, Filter::Op::IsEmpty);
            break;
        case FilterCriterion::NotEmpty:
            f = Filter::where(name, Filter::Op::NotEmpty);
            break;
        case FilterCriterion::Between:
            if (!CriterionValue(*def, label, c.rangeStart, &from, error) ||
                !CriterionValue(*def, label, c.rangeEnd, &to, error))
                return false;
            f = Filter::where(name, Filter::Op::GreaterOrEqual, from) &&
                Filter::where(name, Filter::Op::LessOrEqual, to);
            break;
        default:
            if (error)
                *error = QStringLiteral("The filter on %1 has an unknown kind of match (%2).").arg(label).arg(c.match);
            return false;
        }
        if (c.nonMatching)
            f = Filter::negate(f);
        if (c.orWithPrevious && !allOf.isEmpty()) {
            anyOf << Filter::allOf(allOf);
            allOf.clear();
        }
        allOf << f;
    }
    if (!allOf.isEmpty())
        anyOf << Filter::allOf(allOf);
    *out = anyOf.isEmpty() ? Filter() : Filter::anyOf(anyOf);
    return true;
}

} // namespace qvr
