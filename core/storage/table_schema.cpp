/*
 * Turns catalogue definitions into the SQL that creates a table file, and carries field values to
 * and from its columns. The SQL builders only return text; createTableFile runs them against a new
 * database, table first and then the indexes on it. A value on its way to the file is brought to
 * its field's own representation by normaliseValue and then bound by bindValue; readValue does the
 * reverse for a result column. sqlType, bindValue and readValue must agree on the storage form of
 * a type, so a change to one needs the others changed with it.
 */
#include "core/storage/table_schema.h"

#include "core/storage/money.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <sqlite3.h>

namespace qvr {

// One noCase index naming the field is enough, whatever the field's other indexes say, because the
// collation is declared once on the column.
bool fieldIsNoCase(const TableDef& def, const FieldDef& field)
{
    for (const IndexDef& ix : def.indexes) {
        if (!ix.noCase)
            continue;
        const QStringList keys = QString::fromLatin1(ix.keys).split(u';');
        for (const QString& k : keys) {
            if (k.compare(QLatin1StringView(field.name), Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

namespace {

// The columns are NOT NULL with a typed default, so a statement that omits a field still stores an
// empty value. AutoInc is a plain integer here: SQLite does not number it, and a row inserted
// without a value gets 0.
QByteArray sqlType(FieldType t)
{
    switch (t) {
    case FieldType::Logical:
    case FieldType::Integer:
    case FieldType::Money:
    case FieldType::AutoInc:
        return "INTEGER NOT NULL DEFAULT 0";
    case FieldType::Double:
        return "REAL NOT NULL DEFAULT 0";
    case FieldType::Binary:
        return "BLOB NOT NULL DEFAULT x''";
    case FieldType::Text:
    case FieldType::Memo:
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::TimeStamp:
        return "TEXT NOT NULL DEFAULT ''";
    }
    return "TEXT NOT NULL DEFAULT ''";
}

// Schema and name are quoted separately, so the dot between them stays a separator and is not
// taken as part of one identifier.
QByteArray qualified(const QString& schema, const char* name)
{
    return quoteIdentifier(schema) + '.' + quoteIdentifier(name);
}

} // namespace

QByteArray columnDefinition(const TableDef& def, const FieldDef& field)
{
    QByteArray col = quoteIdentifier(field.name) + ' ' + sqlType(field.type);
    // The collation sits on the column and not in the index SQL, so indexes and plain comparisons
    // on the column both inherit it. SQLite's NOCASE folds only the ASCII letters. Memo fields
    // don't get it even when an index names them.
    if (field.type == FieldType::Text && fieldIsNoCase(def, field))
        col += " COLLATE NOCASE";
    return col;
}

QByteArray createTableSql(const TableDef& def, const QString& schema)
{
    // An INTEGER PRIMARY KEY is SQLite's own row id under another name, so it costs no separate
    // index. The version starts at 0 for a new row.
    QByteArray sql = "CREATE TABLE " + qualified(schema, def.name) + " (" + quoteIdentifier(kRowIdColumn)
                     + " INTEGER PRIMARY KEY, " + quoteIdentifier(kVersionColumn) + " INTEGER NOT NULL DEFAULT 0";
    for (const FieldDef& f : def.fields)
        sql += ", " + columnDefinition(def, f);
    sql += ')';
    return sql;
}

QByteArray createIndexSql(const TableDef& def, const IndexDef& index, const QString& schema)
{
    QByteArray cols;
    // Key order is kept, as it decides which searches the index can serve. Empty parts are
    // dropped: "A;B;" gives the two columns A and B.
    for (const QString& k : QString::fromLatin1(index.keys).split(u';', Qt::SkipEmptyParts)) {
        if (!cols.isEmpty())
            cols += ", ";
        cols += quoteIdentifier(k.trimmed());
    }
    // SQLite takes the schema on the index name only; the table after ON must be unqualified and
    // is looked up in that same schema.
    return QByteArray(index.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") + qualified(schema, index.name)
           + " ON " + quoteIdentifier(def.name) + " (" + cols + ')';
}

QList<QByteArray> implicitIndexSql(const TableDef& def, const QString& schema)
{
    QList<QByteArray> out;
    for (const FieldDef& f : def.fields) {
        if (f.type != FieldType::AutoInc)
            continue;
        bool covered = false;
        for (const IndexDef& ix : def.indexes) {
            // Only the leading key counts, since an index can't be searched directly by a later
            // column. With keys "ORD;ID" a field ID is not covered and gets its own index; with
            // "ID;ORD" it is.
            const QString first = QString::fromLatin1(ix.keys).section(u';', 0, 0).trimmed();
            covered = covered || first.compare(QLatin1StringView(f.name), Qt::CaseInsensitive) == 0;
        }
        if (!covered) {
            const QByteArray name = QByteArray("_AUTOINC_") + f.name;
            // IF NOT EXISTS lets this SQL be run again on a file that already has the index,
            // unlike that of createIndexSql, which fails there.
            out << "CREATE INDEX IF NOT EXISTS " + quoteIdentifier(schema) + '.' + quoteIdentifier(QString::fromLatin1(name))
                       + " ON " + quoteIdentifier(def.name) + " (" + quoteIdentifier(f.name) + ')';
        }
    }
    return out;
}

bool createTableFile(const QString& path, const TableDef& def, QString* error)
{
    auto db = SqliteDb::create(path, error);
    if (!db)
        return false;
    // The page size must be set before anything is written to the new database, so it comes ahead
    // of BEGIN. Table and indexes then share one transaction, and a failure on the way returns
    // before COMMIT.
    if (!db->exec("PRAGMA page_size=4096; BEGIN", error) || !db->exec(createTableSql(def), error))
        return false;
    for (const IndexDef& ix : def.indexes) {
        if (!db->exec(createIndexSql(def, ix), error))
            return false;
    }
    for (const QByteArray& sql : implicitIndexSql(def)) {
        if (!db->exec(sql, error))
            return false;
    }
    return db->exec("COMMIT", error);
}

QVariant emptyValue(FieldType type)
{
    switch (type) {
    case FieldType::Text:
    case FieldType::Memo:
        return QString();
    case FieldType::Logical:
        return false;
    case FieldType::Integer:
    case FieldType::AutoInc:
        // qint64 matches what normaliseValue and readValue return for these types, so an empty
        // value has the same type as a stored one.
        return qint64(0);
    case FieldType::Double:
        return 0.0;
    case FieldType::Money:
        return QVariant::fromValue(Money());
    case FieldType::Date:
        return QDate();
    case FieldType::Time:
        return QTime();
    case FieldType::TimeStamp:
        return QDateTime();
    case FieldType::Binary:
        return QByteArray();
    }
    return {};
}

QVariant normaliseValue(const FieldDef& field, const QVariant& value)
{
    // Null never reaches the conversions below; it becomes the type's empty value, in keeping with
    // the NOT NULL columns.
    if (!value.isValid() || value.isNull())
        return emptyValue(field.type);
    switch (field.type) {
    case FieldType::Text: {
        // Fixed-width character fields: cut to width, and trailing blanks carry no meaning.
        QString s = value.toString();
        // The cut comes before the trimming, as it can expose new trailing blanks: "AB  CD" at
        // width 4 becomes "AB  " and then "AB". A width of 0 means no limit.
        if (field.width > 0 && s.size() > field.width)
            s.truncate(field.width);
        while (!s.isEmpty() && s.back() == u' ')
            s.chop(1);
        return s;
    }
    case FieldType::Memo:
        return value.toString();
    case FieldType::Logical:
        return value.toBool();
    case FieldType::Integer:
    case FieldType::AutoInc:
        return value.toLongLong();
    case FieldType::Double:
        return value.toDouble();
    case FieldType::Money: {
        // A Money value passes through untouched, so it takes no detour through a double and can't
        // pick up rounding. Text that doesn't parse becomes a default Money.
        if (value.canConvert<Money>() && value.metaType() == QMetaType::fromType<Money>())
            return value;
        if (value.metaType().id() == QMetaType::QString) {
            Money m;
            return QVariant::fromValue(Money::parse(value.toString(), &m) ? m : Money());
        }
        return QVariant::fromValue(Money::fromDouble(value.toDouble()));
    }
    case FieldType::Date: {
        if (value.metaType().id() == QMetaType::QDateTime)
            return value.toDateTime().date();
        if (value.metaType().id() == QMetaType::QString) {
            const QString s = value.toString();
            // ISO is tried first, then month/day/year: "03/15/2024" fails the first and gives 15
            // March 2024. Text matching neither gives an invalid date, which bindValue stores as
            // empty text.
            QDate d = QDate::fromString(s, Qt::ISODate);
            if (!d.isValid())
                d = QDate::fromString(s, QStringLiteral("MM/dd/yyyy"));
            return d;
        }
        return value.toDate();
    }
    case FieldType::Time:
        return value.toTime();
    case FieldType::TimeStamp:
        return value.toDateTime();
    case FieldType::Binary:
        return value.toByteArray();
    }
    return value;
}

// Expects a value already passed through normaliseValue. Width and blanks are not handled here,
// and the Money case reads a Money held in the variant without parsing text.
void bindValue(Statement& st, int param, FieldType type, const QVariant& v)
{
    switch (type) {
    case FieldType::Text:
    case FieldType::Memo:
        st.bind(param, v.toString());
        return;
    case FieldType::Logical:
        st.bind(param, qint64(v.toBool() ? 1 : 0));
        return;
    case FieldType::Integer:
    case FieldType::AutoInc:
        st.bind(param, qint64(v.toLongLong()));
        return;
    case FieldType::Double:
        st.bind(param, v.toDouble());
        return;
    case FieldType::Money:
        st.bind(param, qint64(v.value<Money>().units()));
        return;
    case FieldType::Date: {
        const QDate d = v.toDate();
        st.bind(param, d.isValid() ? d.toString(Qt::ISODate) : QString(u""_qs));
        return;
    }
    case FieldType::Time: {
        const QTime t = v.toTime();
        // Fixed-width parts with the largest unit first make the stored text sort in time order,
        // which indexes on such columns rely on. The same holds for dates and time stamps.
        st.bind(param, t.isValid() ? t.toString(QStringLiteral("HH:mm:ss.zzz")) : QString(u""_qs));
        return;
    }
    case FieldType::TimeStamp: {
        const QDateTime t = v.toDateTime();
        st.bind(param, t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) : QString(u""_qs));
        return;
    }
    case FieldType::Binary:
        st.bind(param, v.toByteArray());
        return;
    }
}

QVariant readValue(const Statement& st, int col, FieldType type)
{
    switch (type) {
    case FieldType::Text:
    case FieldType::Memo:
        return st.text(col);
    case FieldType::Logical:
        return st.int64(col) != 0;
    case FieldType::Integer:
    case FieldType::AutoInc:
        return st.int64(col);
    case FieldType::Double:
        return st.real(col);
    case FieldType::Money:
        return QVariant::fromValue(Money::fromUnits(st.int64(col)));
    case FieldType::Date: {
        // "yyyy-MM-dd", read straight from the column's bytes: dates are in every row
        // a grid shows, and QDate::fromString is several times slower.
        const auto* p = reinterpret_cast<const unsigned char*>(sqlite3_column_text(st.get(), col));
        // The length and dash checks come before any digit is read, so text of another shape,
        // including empty text, gives an invalid date. The bytes are asked for after the text, so
        // the count is that of the UTF-8 form p points to.
        if (!p || sqlite3_column_bytes(st.get(), col) != 10 || p[4] != '-' || p[7] != '-')
            return QDate();
        const auto d = [p](int i, int n) {
            int v = 0;
            for (int k = 0; k < n; ++k)
                v = v * 10 + (p[i + k] - '0');
            return v;
        };
        // For "2024-03-15" the three calls give 2024, 3 and 15. QDate itself turns out-of-range
        // parts, such as month 13, into an invalid date.
        return QDate(d(0, 4), d(5, 2), d(8, 2));
    }
    case FieldType::Time: {
        const QString s = st.text(col);
        return s.isEmpty() ? QTime() : QTime::fromString(s, Qt::ISODateWithMs);
    }
    case FieldType::TimeStamp: {
        const QString s = st.text(col);
        // The pattern must stay the same as the one in bindValue, or stored time stamps would read
        // back as invalid.
        return s.isEmpty() ? QDateTime() : QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    }
    case FieldType::Binary:
        return st.blob(col);
    }
    return {};
}

} // namespace qvr
