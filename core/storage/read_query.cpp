#include "core/storage/read_query.h"

#include "core/storage/table_schema.h"

#include <sqlite3.h>

namespace qvr {

ReadQuery::ReadQuery(const Table& base)
{
    Source s;
    s.def = base.definition();
    s.path = base.filePath();
    s.schema = "main";
    s.alias = "b";
    if (!s.def || !base.isOpen())
        m_error = QStringLiteral("The table %1 is not open.").arg(base.tableName());
    m_sources.push_back(s);
}

ReadQuery::~ReadQuery() = default;

bool ReadQuery::fail(const QString& text)
{
    m_error = text;
    return false;
}

bool ReadQuery::resolve(const QString& name, Resolved* out)
{
    QString field = name;
    int only = -1;
    if (const qsizetype dot = name.indexOf(u'.'); dot > 0) {
        const QByteArray prefix = name.left(dot).toLatin1().toLower();
        for (size_t i = 0; i < m_sources.size(); ++i) {
            if (m_sources[i].alias == prefix)
                only = int(i);
        }
        if (only < 0)
            return fail(QStringLiteral("The field %1 names no joined table.").arg(name));
        field = name.mid(dot + 1);
    }
    for (size_t i = 0; i < m_sources.size(); ++i) {
        if (only >= 0 && int(i) != only)
            continue;
        if (const FieldDef* f = m_sources[i].def ? m_sources[i].def->field(field) : nullptr) {
            out->source = int(i);
            out->field = f;
            out->column = m_sources[i].alias + '.' + quoteIdentifier(f->name);
            return true;
        }
    }
    return fail(QStringLiteral("The field %1 does not exist.").arg(name));
}

QString ReadQuery::join(const Table& table, const QList<std::pair<QString, QString>>& on)
{
    if (!table.definition() || !table.isOpen()) {
        fail(QStringLiteral("The table %1 is not open.").arg(table.tableName()));
        return {};
    }
    Source s;
    s.def = table.definition();
    s.path = table.filePath();
    const int n = int(m_sources.size());
    s.schema = "s" + QByteArray::number(n);
    s.alias = "j" + QByteArray::number(n);
    for (const auto& [own, other] : on) {
        const FieldDef* f = s.def->field(own);
        Resolved r;
        if (!f) {
            fail(QStringLiteral("The field %1 does not exist in the table %2.")
                     .arg(own, QLatin1StringView(s.def->name)));
            return {};
        }
        if (!resolve(other, &r))
            return {};
        s.on.append({f, r.column});
        if (r.source > 0)
            s.needs.push_back(r.source);
    }
    m_sources.push_back(s);
    return QString::fromLatin1(s.alias);
}

int ReadQuery::addColumn(const QString& field)
{
    Resolved r;
    if (!resolve(field, &r))
        return -1;
    m_columns.push_back(r);
    return int(m_columns.size()) - 1;
}

bool ReadQuery::open()
{
    if (m_db)
        return true;
    if (!m_error.isEmpty())
        return false;
    QString err;
    m_db = SqliteDb::open(m_sources.front().path, SqliteDb::Mode::Shared, &err);
    if (!m_db)
        return fail(err);
    for (size_t i = 1; i < m_sources.size(); ++i) {
        Statement attach(m_db, "ATTACH DATABASE ? AS " + m_sources[i].schema, &err);
        if (!attach.isValid())
            return fail(err);
        attach.bind(1, m_sources[i].path);
        const int rc = attach.step();
        attach.reset();
        if (rc != SQLITE_DONE)
            return fail(QStringLiteral("The table file %1 cannot be read.").arg(m_sources[i].path));
    }
    // The selection's row ids go to a temporary file, not to memory.
    return m_db->exec("PRAGMA temp_store = FILE", &err) || fail(err);
}

QByteArray ReadQuery::fromClause(std::vector<bool> used, bool fromSelection) const
{
    // A join that is used brings the joins its key refers to.
    for (size_t i = m_sources.size(); i-- > 1;) {
        if (used[i]) {
            for (int n : m_sources[i].needs)
                used[size_t(n)] = true;
        }
    }
    const Source& base = m_sources.front();
    QByteArray sql = base.schema + '.' + quoteIdentifier(base.def->name) + " AS b";
    if (fromSelection)
        sql = "temp.qvr_selection AS s JOIN " + sql + " ON b._ROWID = s.rid";
    for (size_t i = 1; i < m_sources.size(); ++i) {
        if (!used[i])
            continue;
        const Source& s = m_sources[i];
        const QByteArray table = s.schema + '.' + quoteIdentifier(s.def->name);
        // The first matching row only, so a key that two rows share never doubles a base row.
        QByteArray where;
        for (const auto& [field, column] : s.on) {
            if (!where.isEmpty())
                where += " AND ";
            where += "x." + quoteIdentifier(field->name) + " = " + column;
        }
        sql += " LEFT JOIN " + table + " AS " + s.alias + " ON " + s.alias + "._ROWID = (SELECT x._ROWID FROM " +
               table + " AS x WHERE " + where + " ORDER BY x._ROWID LIMIT 1)";
    }
    return sql;
}

namespace {

// A joined table without a matching row gives NULL, which reads as no value at all.
void bindAll(Statement& st, const QList<std::pair<FieldType, QVariant>>& binds, int first = 1)
{
    for (qsizetype i = 0; i < binds.size(); ++i)
        bindValue(st, first + int(i), binds[i].first, binds[i].second);
}

} // namespace

bool ReadQuery::compileFilter(std::vector<bool>& used, Filter::Compiled* where)
{
    QString err;
    const Filter::Resolver resolver = [this, &used, &err](const QString& name, QByteArray* column,
                                                          const FieldDef** field) {
        Resolved r;
        if (!resolve(name, &r)) {
            err = m_error;
            return false;
        }
        used[size_t(r.source)] = true;
        *column = r.column;
        *field = r.field;
        return true;
    };
    return m_filter.compile(resolver, where, &err) || fail(err);
}

bool ReadQuery::run()
{
    if (!open())
        return false;
    std::vector<bool> used(m_sources.size(), false);
    Filter::Compiled where;
    if (!compileFilter(used, &where))
        return false;
    QString err;
    QByteArray order;
    for (const QString& name : m_order) {
        Resolved r;
        if (!resolve(name, &r))
            return false;
        used[size_t(r.source)] = true;
        order += r.column + ", ";
    }
    order += "b._ROWID";

    if (!m_db->exec("DROP TABLE IF EXISTS temp.qvr_selection;"
                    "CREATE TEMP TABLE qvr_selection (pos INTEGER PRIMARY KEY, rid INTEGER NOT NULL)",
                    &err))
        return fail(err);
    QByteArray sql = "INSERT INTO temp.qvr_selection (rid) SELECT b._ROWID FROM " + fromClause(used);
    if (!where.sql.isEmpty())
        sql += " WHERE " + where.sql;
    sql += " ORDER BY " + order;
    Statement select(m_db, sql, &err);
    if (!select.isValid())
        return fail(err);
    bindAll(select, where.binds);
    const int rc = select.step();
    select.reset();
    if (rc != SQLITE_DONE)
        return fail(QStringLiteral("The accounts could not be read: %1").arg(m_db->lastErrorText()));
    m_size = sqlite3_changes64(m_db->handle());
    m_ran = true;
    m_lastPos = 0;
    m_batch.clear();
    m_next = 0;
    return true;
}

bool ReadQuery::fetch()
{
    m_batch.clear();
    m_next = 0;
    std::vector<bool> used(m_sources.size(), false);
    QByteArray columns = "s.pos";
    for (const Resolved& c : m_columns) {
        used[size_t(c.source)] = true;
        columns += ", " + c.column;
    }
    const QByteArray sql = "SELECT " + columns + " FROM " + fromClause(used, true) +
                           " WHERE s.pos > ? ORDER BY s.pos LIMIT " + QByteArray::number(kBatch);
    Statement* st = m_db->cached(sql);
    if (!st)
        return fail(m_db->lastErrorText());
    StatementRun running(*st);
    st->bind(1, m_lastPos);
    int rc;
    while ((rc = st->step()) == SQLITE_ROW) {
        QVariantList row;
        row.reserve(qsizetype(m_columns.size()));
        for (size_t i = 0; i < m_columns.size(); ++i)
            row.append(st->isNull(int(i) + 1) ? QVariant() : readValue(*st, int(i) + 1, m_columns[i].field->type));
        m_lastPos = st->int64(0);
        m_batch.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE)
        return fail(QStringLiteral("The accounts could not be read: %1").arg(m_db->lastErrorText()));
    return true;
}

bool ReadQuery::next()
{
    if (!m_ran)
        return fail(QStringLiteral("The query has not been run."));
    if (m_next >= m_batch.size()) {
        if (!fetch() || m_batch.empty()) {
            m_current = nullptr;
            return false;
        }
    }
    m_current = &m_batch[m_next++];
    return true;
}

bool ReadQuery::aggregate(const QStringList& keys, const QStringList& sums, std::vector<Group>* out,
                          const AggregateExtras& extras)
{
    out->clear();
    if (!open())
        return false;
    std::vector<bool> used(m_sources.size(), false);
    std::vector<Resolved> keyCols, sumCols, positiveCols;
    QByteArray keyList, sumList, groupList;
    int position = 0;
    const auto addKey = [&](const QByteArray& expression) {
        keyList += (keyList.isEmpty() ? "" : ", ") + expression;
        groupList += (groupList.isEmpty() ? "" : ", ") + QByteArray::number(++position);
    };
    const auto resolveAll = [&](const QStringList& names, std::vector<Resolved>* into) {
        for (const QString& k : names) {
            Resolved r;
            if (!resolve(k, &r))
                return false;
            used[size_t(r.source)] = true;
            into->push_back(r);
        }
        return true;
    };
    if (!resolveAll(keys, &keyCols) || !resolveAll(sums, &sumCols) || !resolveAll(extras.positiveSums, &positiveCols))
        return false;
    for (const Resolved& r : keyCols)
        addKey(r.column);
    // The span is computed once per row by SQLite, so the grouping never brings rows out.
    bool bindToday = false;
    if (extras.span) {
        Resolved from, to;
        if (!resolve(extras.span->from, &from) || !resolve(extras.span->to, &to))
            return false;
        if (from.field->type != FieldType::Date || to.field->type != FieldType::Date || extras.span->width < 1)
            return fail(QStringLiteral("The day span needs two date fields."));
        used[size_t(from.source)] = used[size_t(to.source)] = true;
        const QByteArray days = "CAST(julianday(iif(ifnull(" + to.column + ", '') = '', ?, " + to.column +
                                ")) - julianday(" + from.column + ") AS INTEGER)";
        addKey("ifnull(min(" + QByteArray::number(extras.span->last) + ", max(0, (" + days + " - 1) / " +
               QByteArray::number(extras.span->width) + ")), 0)");
        bindToday = true;
    }
    for (const Resolved& r : sumCols) {
        // Money sums stay whole counts of units, so the totals are exact.
        sumList += ", " + (r.field->type == FieldType::Money ? "sum(" + r.column + ")" : "total(" + r.column + ")");
    }
    for (const Resolved& r : positiveCols) {
        const QByteArray positive = "iif(" + r.column + " > 0, " + r.column + ", 0)";
        sumList +=
            (r.field->type == FieldType::Money ? ", sum(" : ", total(") + positive + "), sum(" + r.column + " > 0)";
    }
    Filter::Compiled where;
    if (!compileFilter(used, &where))
        return false;
    QString err;
    QByteArray sql = "SELECT " + (keyList.isEmpty() ? QByteArray("0") : keyList) + ", count(*)" + sumList + " FROM " +
                     fromClause(used);
    if (!where.sql.isEmpty())
        sql += " WHERE " + where.sql;
    if (!groupList.isEmpty())
        sql += " GROUP BY " + groupList + " ORDER BY " + groupList;
    Statement st(m_db, sql, &err);
    if (!st.isValid())
        return fail(err);
    if (bindToday)
        st.bind(1, extras.span->today.toString(Qt::ISODate));
    bindAll(st, where.binds, bindToday ? 2 : 1);
    int rc;
    const int keyCount = int(keyCols.size()) + (extras.span ? 1 : 0);
    const int first = keyCount == 0 ? 1 : keyCount;
    while ((rc = st.step()) == SQLITE_ROW) {
        Group g;
        for (size_t i = 0; i < keyCols.size(); ++i)
            g.keys.append(st.isNull(int(i)) ? QVariant() : readValue(st, int(i), keyCols[i].field->type));
        if (extras.span)
            g.keys.append(st.int64(int(keyCols.size())));
        g.count = st.int64(first);
        int column = first + 1;
        for (const Resolved& r : sumCols) {
            const FieldType t = r.field->type == FieldType::Money ? FieldType::Money : FieldType::Double;
            g.sums.append(readValue(st, column++, t));
        }
        for (const Resolved& r : positiveCols) {
            const FieldType t = r.field->type == FieldType::Money ? FieldType::Money : FieldType::Double;
            g.sums.append(readValue(st, column++, t));
            g.positiveRows.append(st.int64(column++));
        }
        out->push_back(std::move(g));
    }
    st.reset();
    if (rc != SQLITE_DONE)
        return fail(QStringLiteral("The accounts could not be read: %1").arg(m_db->lastErrorText()));
    return true;
}

} // namespace qvr
