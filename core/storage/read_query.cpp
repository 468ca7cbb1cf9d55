#include "core/storage/read_query.h"

#include "core/storage/table_schema.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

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

int ReadQuery::addRowIdColumn()
{
    static constexpr FieldDef kRowId{"_ROWID", FieldType::Integer};
    m_columns.push_back({0, &kRowId, "b._ROWID"});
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

void ReadQuery::ValueFree::operator()(sqlite3_value* v) const
{
    sqlite3_value_free(v);
}

bool ReadQuery::run()
{
    if (!open())
        return false;
    m_ran = m_stepped = m_exhausted = false;
    m_size = -1;
    m_lastPos = m_lastRowId = 0;
    m_stepStarted = false;
    m_lastKey.clear();
    m_batch.clear();
    m_next = 0;
    std::vector<bool> filterUsed(m_sources.size(), false);
    Filter::Compiled where;
    if (!compileFilter(filterUsed, &where))
        return false;
    std::vector<bool> used = filterUsed;
    QString err;
    QByteArray orderColumns; // "c1, c2, "
    bool baseOrder = true;
    for (const QString& name : m_order) {
        Resolved r;
        if (!resolve(name, &r))
            return false;
        used[size_t(r.source)] = true;
        orderColumns += r.column + ", ";
        baseOrder = baseOrder && r.source == 0;
    }
    const QByteArray order = orderColumns + "b._ROWID";
    m_orderCount = int(m_order.size());
    if (baseOrder) {
        if (!prepareSteps(used, filterUsed, where, orderColumns, order))
            return false;
        if (m_stepped) {
            m_ran = true;
            return true;
        }
    }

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
    return true;
}

bool ReadQuery::prepareSteps(std::vector<bool> used, const std::vector<bool>& filterUsed,
                             const Filter::Compiled& where, const QByteArray& orderColumns, const QByteArray& order)
{
    // The row id and the order fields first: the position the next batch goes on from.
    QByteArray columns = "b._ROWID, " + orderColumns;
    columns.chop(2);
    for (const Resolved& c : m_columns) {
        used[size_t(c.source)] = true;
        columns += ", " + c.column;
    }
    const QByteArray from = " FROM " + fromClause(used);
    const QByteArray filter = where.sql.isEmpty() ? QByteArray("1") : "(" + where.sql + ")";
    QByteArray position = "?";
    for (int i = 0; i < m_orderCount; ++i)
        position += ", ?";
    m_stepFirst =
        "SELECT " + columns + from + " WHERE " + filter + " ORDER BY " + order + " LIMIT " + QByteArray::number(kBatch);
    m_stepNext = "SELECT " + columns + from + " WHERE " + filter + " AND (" + order + ") > (" + position +
                 ") ORDER BY " + order + " LIMIT " + QByteArray::number(kBatch);
    m_stepBinds = where.binds;

    // Only worth it when the planner walks an index in that order; a batch that had to sort
    // the whole selection again would make the whole read quadratic.
    QString err;
    Statement plan(m_db, "EXPLAIN QUERY PLAN " + m_stepNext, &err);
    if (!plan.isValid())
        return fail(err);
    bool sorts = false;
    int rc;
    while ((rc = plan.step()) == SQLITE_ROW)
        sorts = sorts || plan.text(3).contains(QLatin1StringView("TEMP B-TREE"));
    plan.reset();
    if (rc != SQLITE_DONE)
        return fail(m_db->lastErrorText());
    m_stepped = !sorts;
    if (m_stepped)
        m_countSql = "SELECT count(*) FROM " + fromClause(filterUsed) + " WHERE " + filter;
    return true;
}

qint64 ReadQuery::size()
{
    if (m_size >= 0 || !m_ran || !m_stepped)
        return m_size;
    Statement count(m_db, m_countSql, &m_error);
    if (!count.isValid())
        return -1;
    bindAll(count, m_stepBinds);
    if (count.step() == SQLITE_ROW)
        m_size = count.int64(0);
    else
        fail(QStringLiteral("The accounts could not be counted: %1").arg(m_db->lastErrorText()));
    count.reset();
    return m_size;
}

bool ReadQuery::fetchStep()
{
    m_batch.clear();
    m_next = 0;
    if (m_exhausted)
        return true;
    const bool first = !m_stepStarted;
    m_stepStarted = true;
    Statement* st = m_db->cached(first ? m_stepFirst : m_stepNext);
    if (!st)
        return fail(m_db->lastErrorText());
    StatementRun running(*st);
    bindAll(*st, m_stepBinds);
    if (!first) {
        int param = int(m_stepBinds.size()) + 1;
        for (const auto& v : m_lastKey)
            sqlite3_bind_value(st->get(), param++, v.get());
        st->bind(param, m_lastRowId);
    }
    const int keyCount = m_orderCount;
    const int firstColumn = 1 + keyCount;
    int rc;
    while ((rc = st->step()) == SQLITE_ROW) {
        QVariantList row;
        row.reserve(qsizetype(m_columns.size()));
        for (size_t i = 0; i < m_columns.size(); ++i) {
            const int col = firstColumn + int(i);
            row.append(st->isNull(col) ? QVariant() : readValue(*st, col, m_columns[i].field->type));
        }
        m_batch.push_back(std::move(row));
        // The last row a full batch can hold is where the next one goes on.
        if (m_batch.size() == size_t(kBatch)) {
            m_lastRowId = st->int64(0);
            m_lastKey.clear();
            for (int k = 0; k < keyCount; ++k)
                m_lastKey.emplace_back(sqlite3_value_dup(sqlite3_column_value(st->get(), 1 + k)));
        }
    }
    if (rc != SQLITE_DONE)
        return fail(QStringLiteral("The accounts could not be read: %1").arg(m_db->lastErrorText()));
    if (m_batch.size() < size_t(kBatch))
        m_exhausted = true;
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
        if (!(m_stepped ? fetchStep() : fetch()) || m_batch.empty()) {
            m_current = nullptr;
            return false;
        }
    }
    m_current = &m_batch[m_next++];
    return true;
}

namespace {

// "yyyy-MM-dd" as a day number (days since 1970-01-01); false for anything else.
bool isoDay(sqlite3_value* value, qint64* day)
{
    if (sqlite3_value_type(value) != SQLITE_TEXT || sqlite3_value_bytes(value) != 10)
        return false;
    const auto* t = sqlite3_value_text(value);
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (t[i] < '0' || t[i] > '9')
            return false;
    }
    if (t[4] != '-' || t[7] != '-')
        return false;
    qint64 y = (t[0] - '0') * 1000 + (t[1] - '0') * 100 + (t[2] - '0') * 10 + (t[3] - '0');
    const unsigned m = unsigned((t[5] - '0') * 10 + (t[6] - '0'));
    const unsigned d = unsigned((t[8] - '0') * 10 + (t[9] - '0'));
    if (m < 1 || m > 12 || d < 1 || d > 31)
        return false;
    // Days from the civil date (the proleptic Gregorian calendar).
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    *day = era * 146097 + qint64(doe) - 719468;
    return true;
}

// qvr_span_sums(from, to, amount, today as a Julian day, width, last): the amounts summed per
// bucket of the days from `from` to `to` (or today), as a blob of last + 1 whole numbers.
struct SpanSums {
    bool ready = false;
    qint64 today = 0;
    qint64 width = 1;
    int last = 0;
    qint64 sums[101];
};

void spanSumsStep(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    auto* s = static_cast<SpanSums*>(sqlite3_aggregate_context(ctx, sizeof(SpanSums)));
    if (!s)
        return sqlite3_result_error_nomem(ctx);
    if (!s->ready) {
        s->ready = true;
        s->today = sqlite3_value_int64(argv[3]) - 2440588; // Julian day of 1970-01-01
        s->width = std::max<qint64>(1, sqlite3_value_int64(argv[4]));
        s->last = int(std::clamp<qint64>(sqlite3_value_int64(argv[5]), 0, 100));
        std::fill(s->sums, s->sums + s->last + 1, 0);
    }
    qint64 from = 0, to = 0, bucket = 0;
    if (isoDay(argv[0], &from)) {
        if (!isoDay(argv[1], &to))
            to = s->today;
        const qint64 days = to - from;
        bucket = days <= 0 ? 0 : std::min<qint64>(s->last, (days - 1) / s->width);
    }
    s->sums[bucket] += sqlite3_value_int64(argv[2]);
}

void spanSumsFinal(sqlite3_context* ctx)
{
    auto* s = static_cast<SpanSums*>(sqlite3_aggregate_context(ctx, 0));
    if (!s || !s->ready)
        return sqlite3_result_null(ctx);
    sqlite3_result_blob(ctx, s->sums, int(sizeof(qint64)) * (s->last + 1), SQLITE_TRANSIENT);
}

} // namespace

bool ReadQuery::registerSpanSums()
{
    const int rc = sqlite3_create_function_v2(m_db->handle(), "qvr_span_sums", 6, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                              nullptr, nullptr, spanSumsStep, spanSumsFinal, nullptr);
    return rc == SQLITE_OK || fail(m_db->lastErrorText());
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
    QByteArray spanColumn;
    if (extras.span) {
        Resolved from, to, amount;
        if (!resolve(extras.span->from, &from) || !resolve(extras.span->to, &to) ||
            !resolve(extras.span->amount, &amount))
            return false;
        if (from.field->type != FieldType::Date || to.field->type != FieldType::Date ||
            amount.field->type != FieldType::Money || extras.span->width < 1 || extras.span->last < 0 ||
            extras.span->last > 100)
            return fail(QStringLiteral("The day span needs two date fields and a money field."));
        used[size_t(from.source)] = used[size_t(to.source)] = used[size_t(amount.source)] = true;
        if (!registerSpanSums())
            return false;
        spanColumn = ", qvr_span_sums(" + from.column + ", " + to.column + ", " + amount.column + ", " +
                     QByteArray::number(extras.span->today.toJulianDay()) + ", " +
                     QByteArray::number(extras.span->width) + ", " + QByteArray::number(extras.span->last) + ")";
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
    QByteArray sql = "SELECT " + (keyList.isEmpty() ? QByteArray("0") : keyList) + ", count(*)" + sumList + spanColumn +
                     " FROM " + fromClause(used);
    if (!where.sql.isEmpty())
        sql += " WHERE " + where.sql;
    if (!groupList.isEmpty())
        sql += " GROUP BY " + groupList + " ORDER BY " + groupList;
    Statement st(m_db, sql, &err);
    if (!st.isValid())
        return fail(err);
    bindAll(st, where.binds);
    int rc;
    const int first = keyCols.empty() ? 1 : int(keyCols.size());
    while ((rc = st.step()) == SQLITE_ROW) {
        Group g;
        for (size_t i = 0; i < keyCols.size(); ++i)
            g.keys.append(st.isNull(int(i)) ? QVariant() : readValue(st, int(i), keyCols[i].field->type));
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
        if (extras.span) {
            g.spanSums.assign(size_t(extras.span->last) + 1, Money());
            const auto* blob = static_cast<const char*>(sqlite3_column_blob(st.get(), column));
            const int bytes = sqlite3_column_bytes(st.get(), column);
            for (size_t i = 0; i < g.spanSums.size() && int((i + 1) * sizeof(qint64)) <= bytes; ++i) {
                qint64 units = 0;
                std::memcpy(&units, blob + i * sizeof(qint64), sizeof(qint64));
                g.spanSums[i] = Money::fromUnits(units);
            }
        }
        out->push_back(std::move(g));
    }
    st.reset();
    if (rc != SQLITE_DONE)
        return fail(QStringLiteral("The accounts could not be read: %1").arg(m_db->lastErrorText()));
    return true;
}

} // namespace qvr
