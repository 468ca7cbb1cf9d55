#pragma once

#include "core/storage/catalogue.h"

#include <QList>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <utility>

namespace qvr {

// A structured record filter: conditions on named fields joined by AND / OR. It is
// never SQL text: every field name is checked against the table's catalogue entry and
// every value is bound as a parameter, so a name with quotes in it is just a name.
class Filter {
public:
    // Equal compares as the field's column does (names in a case-blind index ignore case);
    // Contains and StartsWith ignore letter case, as users search; EqualNoCase ignores it
    // and the *Case forms never do. Every value matches literally.
    enum class Op {
        Equal,
        NotEqual,
        Less,
        LessOrEqual,
        Greater,
        GreaterOrEqual,
        Contains,
        StartsWith,
        IsEmpty,
        NotEmpty,
        In,
        EqualNoCase,
        EqualCase,
        ContainsCase,
        StartsWithCase
    };

    Filter() = default; // the empty filter: every row passes
    static Filter where(const QString& field, Op op, const QVariant& value = {});
    static Filter equal(const QString& field, const QVariant& value) { return where(field, Op::Equal, value); }
    static Filter in(const QString& field, const QVariantList& values);
    static Filter allOf(const QList<Filter>& parts);
    static Filter anyOf(const QList<Filter>& parts);
    static Filter negate(const Filter& part);

    Filter operator&&(const Filter& other) const { return allOf({*this, other}); }
    Filter operator||(const Filter& other) const { return anyOf({*this, other}); }

    bool isEmpty() const { return m_kind == Kind::None; }
    // Every field the filter tests (upper case, each once).
    QStringList fieldNames() const;
    // The fields that every passing row holds one of a few given values in (an Equal or
    // In condition of the filter or of a part all of which must hold), upper case.
    QStringList equalityFields() const;

    struct Compiled {
        QByteArray sql; // a boolean SQL expression, or empty for "every row"
        QList<std::pair<FieldType, QVariant>> binds;
    };
    // Fails (with a message naming the field) when a field is not in the table.
    bool compile(const TableDef& def, Compiled* out, QString* error) const;

    // Where a field name leads when the filter spans several tables: the column as SQL
    // names it ("j1"."NUM1") and the field's definition; false when no table has it.
    using Resolver = std::function<bool(const QString& field, QByteArray* column, const FieldDef** def)>;
    bool compile(const Resolver& resolve, Compiled* out, QString* error) const;

private:
    enum class Kind { None, Condition, And, Or, Not };
    bool compileInto(const Resolver& resolve, Compiled* out, QString* error) const;

    Kind m_kind = Kind::None;
    QString m_field;
    Op m_op = Op::Equal;
    QVariant m_value;
    QVariantList m_values;
    QList<Filter> m_parts;
};

} // namespace qvr
