/*
 * Builds a tree of conditions and turns it into an SQL expression with '?' placeholders and a list
 * of values to bind. The static builders simplify as they go, so that an empty filter, which
 * passes every row, does not end up inside an AND or OR. compile resets the output and compileInto
 * walks the tree, asking the resolver for each column. Values go into the bind list and not into
 * the SQL text.
 */
#include "core/storage/filter.h"

#include "core/storage/sqlite_db.h"
#include "core/storage/table_schema.h"

namespace qvr {

Filter Filter::where(const QString& field, Op op, const QVariant& value)
{
    Filter f;
    f.m_kind = Kind::Condition;
    f.m_field = field;
    f.m_op = op;
    f.m_value = value;
    return f;
}

Filter Filter::in(const QString& field, const QVariantList& values)
{
    Filter f = where(field, Op::In);
    f.m_values = values;
    return f;
}


// Empty parts restrict nothing and are dropped. A single remaining part is returned itself,
// without a wrapping AND, and none at all gives the empty filter.
Filter Filter::allOf(const QList<Filter>& parts)
{
    Filter f;
    for (const Filter& p : parts) {
        if (!p.isEmpty())
            f.m_parts << p;
    }
    if (f.m_parts.size() == 1)
        return f.m_parts.front();
    f.m_kind = f.m_parts.isEmpty() ? Kind::None : Kind::And;
    return f;
}

Filter Filter::anyOf(const QList<Filter>& parts)
{
    Filter f;
    for (const Filter& p : parts) {
        if (p.isEmpty())
            return Filter(); // one part passes every row, so the whole does
        f.m_parts << p;
    }
    if (f.m_parts.size() == 1)
        return f.m_parts.front();
    f.m_kind = f.m_parts.isEmpty() ? Kind::None : Kind::Or;
    return f;
}

// Names are upper-cased, so "Name" and "NAME" count once. Fields under OR and NOT are included
// too.
QStringList Filter::fieldNames() const
{
    QStringList names;
    if (m_kind == Kind::Condition && !m_field.isEmpty())
        names << m_field.toUpper();
    for (const Filter& p : m_parts) {
        for (const QString& n : p.fieldNames()) {
            if (!names.contains(n))
                names << n;
        }
    }
    return names;
}

// Lists the fields that each passing row must match by Equal or In. Only AND is followed, since
// under OR or NOT an equality need not hold: A = 1 AND (B = 2 OR C = 3) gives just A. A field can
// appear twice.
QStringList Filter::equalityFields() const
{
    QStringList names;
    if (m_kind == Kind::Condition && !m_field.isEmpty() && (m_op == Op::Equal || m_op == Op::In))
        names << m_field.toUpper();
    if (m_kind == Kind::And) {
        for (const Filter& p : m_parts)
            names << p.equalityFields();
    }
    return names;
}

Filter Filter::negate(const Filter& part)
{
    Filter f;
    if (part.isEmpty()) {
        // "not every row" is no row
        f = where(QString(), Op::Equal);
        f.m_kind = Kind::Not;
        f.m_parts << Filter();
        return f;
    }
    f.m_kind = Kind::Not;
    f.m_parts << part;
    return f;
}

bool Filter::compile(const TableDef& def, Compiled* out, QString* error) const
{
    // The quoted column uses the name as the table definition spells it, not as the filter does.
    const Resolver resolve = [&def, error](const QString& name, QByteArray* column, const FieldDef** field) {
        *field = def.field(name);
        if (!*field) {
            if (error)
                *error = QStringLiteral("The field %1 does not exist in the table %2.")
                             .arg(name, QLatin1StringView(def.name));
            return false;
        }
        *column = quoteIdentifier((*field)->name);
        return true;
    };
    return compile(resolve, out, error);
}

// Clears `out` first, so one object can serve several calls. After a false return it may hold half
// an expression and must not be used.
bool Filter::compile(const Resolver& resolve, Compiled* out, QString* error) const
{
    *out = Compiled();
    return compileInto(resolve, out, error);
}

// A LIKE pattern in which the text's own '%', '_' and '\\' match literally.
static QByteArray likePattern(QString text, bool prefixOnly, bool anywhere = true)
{
    // The backslash is escaped first; done later, it would double the ones added for '%' and '_'.
    // "5%" becomes "5\%", and with `anywhere` the search for it is "%5\%%", or "5\%%" for a
    // prefix. Without `anywhere`, `prefixOnly` has no effect.
    text.replace(u'\\', QStringLiteral("\\\\"));
    text.replace(u'%', QStringLiteral("\\%"));
    text.replace(u'_', QStringLiteral("\\_"));
    if (!anywhere)
        return text.toUtf8();
    return (prefixOnly ? text + u'%' : u'%' + text + u'%').toUtf8();
}

// Appends SQL and binds in the same left-to-right order, which is what matches each value to its
// '?'. A new operator has to keep to this.
bool Filter::compileInto(const Resolver& resolve, Compiled* out, QString* error) const
{
    switch (m_kind) {
    case Kind::None:
        return true;
    case Kind::Not: {
        // An empty part would add no text and leave "NOT ()", so the negation of "every row" is
        // written as the constant false.
        if (m_parts.front().isEmpty()) {
            out->sql += "0";
            return true;
        }
        out->sql += "NOT (";
        if (!m_parts.front().compileInto(resolve, out, error))
            return false;
        out->sql += ')';
        return true;
    }
    case Kind::And:
    case Kind::Or: {
        // The parentheses keep a nested OR together inside an AND, which binds tighter in SQL.
        out->sql += '(';
        for (qsizetype i = 0; i < m_parts.size(); ++i) {
            if (i > 0)
                out->sql += m_kind == Kind::And ? " AND " : " OR ";
            if (!m_parts[i].compileInto(resolve, out, error))
                return false;
        }
        out->sql += ')';
        return true;
    }
    case Kind::Condition:
        break;
    }

    const FieldDef* field = nullptr;
    QByteArray col;
    if (!resolve(m_field, &col, &field)) {
        // A resolver may fail without a message of its own; one that it did set is kept.
        if (error && error->isEmpty())
            *error = QStringLiteral("The field %1 does not exist.").arg(m_field);
        return false;
    }
    // The value is brought into the form the field's type calls for, so that it compares with
    // stored values.
    const auto bindOne = [&](const QVariant& v) { out->binds.append({field->type, normaliseValue(*field, v)}); };
    switch (m_op) {
    case Op::Equal:
    case Op::NotEqual:
    case Op::Less:
    case Op::LessOrEqual:
    case Op::Greater:
    case Op::GreaterOrEqual: {
        // Indexed by the operator's number, so these six must stay first in Op and in this order.
        static const char* const ops[] = {" = ?", " <> ?", " < ?", " <= ?", " > ?", " >= ?"};
        out->sql += col + ops[int(m_op)];
        bindOne(m_value);
        return true;
    }
    case Op::Contains:
    case Op::StartsWith:
        // Text matching without regard to case, the way users search.
        out->sql += col + " LIKE ? ESCAPE '\\'";
        // Bound as text whatever the field's type, without normaliseValue, because the pattern is
        // not a value of the field. SQLite's LIKE by default ignores case for ASCII letters only.
        out->binds.append({FieldType::Text, QString::fromUtf8(likePattern(m_value.toString(), m_op == Op::StartsWith))});
        return true;
    case Op::EqualNoCase:
        // With its wildcards escaped and none added, LIKE is an equality test that ignores case.
        out->sql += col + " LIKE ? ESCAPE '\\'";
        out->binds.append({FieldType::Text, QString::fromUtf8(likePattern(m_value.toString(), false, false))});
        return true;
    case Op::EqualCase:
        // The explicit collation overrides the column's own, which a plain "=" would follow.
        out->sql += col + " = ? COLLATE BINARY";
        bindOne(m_value);
        return true;
    case Op::ContainsCase:
        out->sql += "instr(" + col + ", ?) > 0";
        out->binds.append({FieldType::Text, m_value.toString()});
        return true;
    case Op::StartsWithCase:
        out->sql += "substr(" + col + ", 1, ?) = ?";
        out->binds.append({FieldType::Integer, qint64(m_value.toString().size())});
        out->binds.append({FieldType::Text, m_value.toString()});
        return true;
    case Op::IsEmpty:
    case Op::NotEmpty: {
        // What counts as empty depends on the type: '' for text, dates and times, no bytes for
        // binary, and 0 for the rest, so a stored zero is an empty number.
        QByteArray test;
        switch (field->type) {
        case FieldType::Text:
        case FieldType::Memo:
        case FieldType::Date:
        case FieldType::Time:
        case FieldType::TimeStamp:
            test = col + " = ''";
            break;
        case FieldType::Binary:
            test = "length(" + col + ") = 0";
            break;
        default:
            test = col + " = 0";
            break;
        }
        out->sql += m_op == Op::IsEmpty ? test : "NOT (" + test + ')';
        return true;
    }
    case Op::In: {
        // A value cannot be in an empty list, so no row passes.
        if (m_values.isEmpty()) {
            out->sql += "0";
            return true;
        }
        out->sql += col + " IN (";
        for (qsizetype i = 0; i < m_values.size(); ++i) {
            out->sql += i ? ",?" : "?";
            bindOne(m_values[i]);
        }
        out->sql += ')';
        return true;
    }
    }
    // Reached only when m_op matches none of the cases above.
    return false;
}

} // namespace qvr
