#include "core/storage/table.h"

#include "core/storage/table_schema.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <climits>

#include <sqlite3.h>

namespace qvr {

using Binds = QList<std::pair<FieldType, QVariant>>;

// ---------------------------------------------------------------------------------
// FieldRef

QString FieldRef::name() const { return isValid() ? QString::fromLatin1(m_table->fieldDef(m_index).name) : QString(); }
FieldType FieldRef::type() const { return isValid() ? m_table->fieldDef(m_index).type : FieldType::Text; }
QVariant FieldRef::value() const { return isValid() ? m_table->value(m_index) : QVariant(); }

bool FieldRef::isEmpty() const
{
    const QVariant v = value();
    switch (type()) {
    case FieldType::Text:
    case FieldType::Memo:
        return v.toString().isEmpty();
    case FieldType::Logical:
        return !v.toBool();
    case FieldType::Integer:
    case FieldType::AutoInc:
        return v.toLongLong() == 0;
    case FieldType::Double:
        return v.toDouble() == 0.0;
    case FieldType::Money:
        return v.value<Money>().isZero();
    case FieldType::Date:
        return !v.toDate().isValid();
    case FieldType::Time:
        return !v.toTime().isValid();
    case FieldType::TimeStamp:
        return !v.toDateTime().isValid();
    case FieldType::Binary:
        return v.toByteArray().isEmpty();
    }
    return true;
}

QString FieldRef::asString() const
{
    const QVariant v = value();
    switch (type()) {
    case FieldType::Logical:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Double:
        return QString::number(v.toDouble(), 'g', 15);
    case FieldType::Money:
        return v.value<Money>().toString(2);
    case FieldType::Date: {
        const QDate d = v.toDate();
        return d.isValid() ? d.toString(QStringLiteral("MM/dd/yyyy")) : QString();
    }
    case FieldType::Time: {
        const QTime t = v.toTime();
        return t.isValid() ? t.toString(QStringLiteral("HH:mm:ss")) : QString();
    }
    case FieldType::TimeStamp: {
        const QDateTime t = v.toDateTime();
        return t.isValid() ? t.toString(QStringLiteral("MM/dd/yyyy HH:mm:ss")) : QString();
    }
    default:
        return v.toString();
    }
}

qint64 FieldRef::asInteger() const
{
    const QVariant v = value();
    switch (type()) {
    case FieldType::Money:
        return v.value<Money>().units() / Money::Scale;
    case FieldType::Double:
        return qint64(v.toDouble());
    case FieldType::Text:
    case FieldType::Memo:
        return v.toString().trimmed().toLongLong();
    default:
        return v.toLongLong();
    }
}

double FieldRef::asFloat() const
{
    const QVariant v = value();
    if (type() == FieldType::Money)
        return v.value<Money>().toDouble();
    return v.toDouble();
}

bool FieldRef::asBoolean() const { return value().toBool(); }
QDate FieldRef::asDate() const
{
    const QVariant v = value();
    return type() == FieldType::TimeStamp ? v.toDateTime().date() : v.toDate();
}

Money FieldRef::asMoney() const
{
    const QVariant v = value();
    if (type() == FieldType::Money)
        return v.value<Money>();
    if (type() == FieldType::Text) {
        Money m;
        return Money::parse(v.toString(), &m) ? m : Money();
    }
    return Money::fromDouble(v.toDouble());
}

bool FieldRef::setValue(const QVariant& v) { return isValid() && m_table->setValue(m_index, v); }

bool FieldRef::setString(const QString& text)
{
    if (!isValid())
        return false;
    switch (type()) {
    case FieldType::Integer:
    case FieldType::AutoInc:
        return setValue(text.trimmed().toLongLong());
    case FieldType::Double:
        return setValue(text.trimmed().toDouble());
    case FieldType::Logical: {
        const QString t = text.trimmed();
        return setValue(t.compare(u"true", Qt::CaseInsensitive) == 0 || t == u"1" || t.compare(u"T", Qt::CaseInsensitive) == 0
                        || t.compare(u"Y", Qt::CaseInsensitive) == 0);
    }
    case FieldType::Money: {
        Money m;
        Money::parse(text, &m);
        return setValue(QVariant::fromValue(m));
    }
    case FieldType::TimeStamp: {
        QDateTime t = QDateTime::fromString(text.trimmed(), QStringLiteral("MM/dd/yyyy HH:mm:ss"));
        if (!t.isValid())
            t = QDateTime::fromString(text.trimmed(), Qt::ISODate);
        return setValue(t);
    }
    default:
        return setValue(text); // dates are parsed by the table's normalisation
    }
}

void FieldRef::clear()
{
    if (isValid())
        m_table->setValue(m_index, QVariant());
}

// ---------------------------------------------------------------------------------
// Table: opening and closing

Table::Table(Connection* connection, QObject* parent) : QObject(parent), m_connection(connection) {}

Table::~Table()
{
    // Signals to windows are pointless while the object is being destroyed.
    blockSignals(true);
    close();
}

void Table::setConnection(Connection* connection)
{
    if (isOpen())
        close();
    m_connection = connection;
}

void Table::setTableName(const QString& relativeFile)
{
    if (isOpen())
        close();
    m_tableName = relativeFile;
    m_tableName.replace(u'\\', u'/');
}

QString Table::filePath() const
{
    if (m_db)
        return m_db->path();
    return m_connection ? m_connection->resolveDataPath(m_tableName) : m_tableName;
}

bool Table::fail(const QString& text, int code)
{
    m_lastError = text;
    m_lastErrorCode = code;
    return false;
}

void Table::clearError()
{
    m_lastError.clear();
    m_lastErrorCode = 0;
}

bool Table::failFromDb(const QString& action)
{
    const int code = m_db ? m_db->lastErrorCode() : 0;
    const int primary = code & 0xff;
    QString text;
    switch (primary) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        text = QStringLiteral("%1 is in use by another workstation. Please try again in a moment.").arg(m_tableName);
        break;
    case SQLITE_FULL:
        text = QStringLiteral("The disk holding %1 is full. Nothing was saved.").arg(m_tableName);
        break;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
        text = QStringLiteral("%1 cannot be written. Verify that you have sufficient access rights to the file and folder.")
                   .arg(m_tableName);
        break;
    case SQLITE_CONSTRAINT:
        text = QStringLiteral("A record with this key already exists in %1.").arg(m_tableName);
        break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        text = QStringLiteral("%1 is damaged. Run the data file repair.").arg(m_tableName);
        break;
    default:
        text = QStringLiteral("%1 failed on %2: %3").arg(action, m_tableName, m_db ? m_db->lastErrorText() : QString());
        break;
    }
    return fail(text, code);
}

bool Table::openHandle()
{
    if (!m_connection)
        return fail(QStringLiteral("The table %1 has no connection.").arg(m_tableName));
    const QString path = m_connection->resolveDataPath(m_tableName);
    QString err;
    m_pooled = m_connection->acquire(path, &err);
    if (!m_pooled)
        return fail(QStringLiteral("Unable to open %1: %2").arg(m_tableName, err), SQLITE_CANTOPEN);
    m_db = m_pooled;
    m_schema = QStringLiteral("main");
    return true;
}

bool Table::open()
{
    if (isOpen())
        return true;
    clearError();
    m_qualified.clear();
    m_selectList.clear();
    if (!openHandle())
        return false;

    // The file names its table; the catalogue gives the table's fields.
    Statement names(m_db, "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                          "AND name NOT LIKE '\\_%' ESCAPE '\\' ORDER BY rootpage LIMIT 1");
    QString tableName;
    if (names.isValid()) {
        StatementRun run(names);
        const int rc = names.step();
        if (rc == SQLITE_ROW)
            tableName = names.text(0);
        else if (rc != SQLITE_DONE)
            failFromDb(QStringLiteral("Opening"));
    } else {
        failFromDb(QStringLiteral("Opening"));
    }
    if (tableName.isEmpty()) {
        const int code = m_db->lastErrorCode();
        m_db.reset();
        m_pooled.reset();
        return m_lastError.isEmpty() ? fail(QStringLiteral("%1 holds no table.").arg(m_tableName), SQLITE_CORRUPT)
                                     : fail(m_lastError, code ? code : SQLITE_CORRUPT);
    }
    m_def = findTableDef(tableName);
    if (!m_def) {
        m_db.reset();
        m_pooled.reset();
        return fail(QStringLiteral("%1 holds the table %2, which this program does not know.").arg(m_tableName, tableName));
    }
    if (!checkSchema() || !configureIndex(m_indexName) || !probeIndexes()) {
        const QString e = m_lastError;
        const int code = m_lastErrorCode;
        m_db.reset();
        m_pooled.reset();
        m_def = nullptr;
        return fail(e, code);
    }
    m_state = State::Browse;
    Q_EMIT stateChanged();
    if (m_master)
        applyMasterRange();
    else
        first();
    Q_EMIT afterOpen();
    return true;
}

bool Table::checkSchema()
{
    if (m_db->isChecked())
        return true;
    // Later versions add fields: a file that lacks one gets it, empty, when opened.
    QSet<QString> present;
    {
        Statement info(m_db, "PRAGMA " + quoteIdentifier(m_schema) + ".table_info(" + quoteIdentifier(m_def->name) + ')');
        if (!info.isValid())
            return failFromDb(QStringLiteral("Opening"));
        StatementRun run(info);
        int rc;
        while ((rc = info.step()) == SQLITE_ROW)
            present.insert(info.text(1).toUpper());
        if (rc != SQLITE_DONE)
            return failFromDb(QStringLiteral("Opening"));
    }
    QList<QByteArray> changes;
    for (const FieldDef& f : m_def->fields) {
        if (!present.contains(QString::fromLatin1(f.name).toUpper()))
            changes << "ALTER TABLE " + qualifiedTable() + " ADD COLUMN " + columnDefinition(*m_def, f);
    }
    QSet<QString> indexes;
    {
        Statement list(m_db, "SELECT name FROM " + quoteIdentifier(m_schema) + ".sqlite_master WHERE type='index'");
        if (!list.isValid())
            return failFromDb(QStringLiteral("Opening"));
        StatementRun run(list);
        while (list.step() == SQLITE_ROW)
            indexes.insert(list.text(0).toUpper());
    }
    // A file without its named indexes gets them rebuilt.
    for (const IndexDef& ix : m_def->indexes) {
        if (!indexes.contains(QString::fromLatin1(ix.name).toUpper()))
            changes << createIndexSql(*m_def, ix, m_schema);
    }
    if (changes.isEmpty())
        return true;
    changes << implicitIndexSql(*m_def, m_schema);
    QString err;
    if (!m_db->exec("BEGIN IMMEDIATE", &err))
        return failFromDb(QStringLiteral("Updating the structure of"));
    for (const QByteArray& sql : changes) {
        if (!m_db->exec(sql, &err)) {
            failFromDb(QStringLiteral("Updating the structure of"));
            m_db->exec("ROLLBACK");
            return false;
        }
    }
    if (!m_db->exec("COMMIT", &err)) {
        failFromDb(QStringLiteral("Updating the structure of"));
        m_db->exec("ROLLBACK");
        return false;
    }
    return true;
}

bool Table::probeIndexes()
{
    // A damaged index shows itself on its first and last pages; reading both ends of
    // every named index finds the damage now, when it can still be repaired by
    // rebuilding, rather than in the middle of someone's work. Once per file handle.
    if (m_db->isChecked())
        return true;
    // All ends in one statement: preparing one per end cost more than reading them.
    QByteArray columns;
    for (const IndexDef& ix : m_def->indexes) {
        QByteArray asc, desc;
        for (const QString& k : QString::fromLatin1(ix.keys).split(u';', Qt::SkipEmptyParts)) {
            QString name = k.trimmed();
            const bool down = name.startsWith(u'-');
            if (down)
                name.remove(0, 1);
            const QByteArray col = quoteIdentifier(name);
            asc += (asc.isEmpty() ? "" : ", ") + col + (down ? " DESC" : "");
            desc += (desc.isEmpty() ? "" : ", ") + col + (down ? "" : " DESC");
        }
        for (const QByteArray& order : {asc, desc}) {
            columns += (columns.isEmpty() ? "" : ", ") + QByteArray("(SELECT 1 FROM ") + qualifiedTable() + " INDEXED BY "
                       + quoteIdentifier(ix.name) + " ORDER BY " + order + " LIMIT 1)";
        }
    }
    if (!columns.isEmpty()) {
        Statement st(m_db, "SELECT " + columns);
        if (!st.isValid())
            return failFromDb(QStringLiteral("Opening"));
        StatementRun run(st);
        const int rc = st.step();
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            return failFromDb(QStringLiteral("Opening"));
    }
    m_db->setChecked();
    return true;
}

void Table::close()
{
    if (!isOpen())
        return;
    Q_EMIT beforeClose();
    m_db.reset();
    m_pooled.reset();
    m_locked = false;
    m_def = nullptr;
    m_qualified.clear();
    m_selectList.clear();
    m_keys.clear();
    m_hasRow = false;
    m_eof = m_bof = true;
    m_ahead.clear();
    m_behind.clear();
    m_edit.clear();
    m_modified = false;
    m_state = State::Inactive;
    Q_EMIT stateChanged();
}

void Table::rebind(std::shared_ptr<SqliteDb> db, const QString& schema)
{
    m_qualified.clear();
    m_db = std::move(db);
    m_schema = schema;
    invalidate();
}

bool Table::configureIndex(const QString& name)
{
    std::vector<KeyCol> keys;
    if (!name.isEmpty()) {
        const IndexDef* ix = m_def->index(name);
        if (!ix)
            return fail(QStringLiteral("The index %1 does not exist in %2.").arg(name, m_tableName));
        for (const QString& k : QString::fromLatin1(ix->keys).split(u';', Qt::SkipEmptyParts)) {
            QString key = k.trimmed();
            const bool desc = key.startsWith(u'-');
            if (desc)
                key.remove(0, 1);
            const int fi = m_def->fieldIndex(key);
            if (fi < 0)
                return fail(QStringLiteral("The index %1 names an unknown field %2.").arg(name, key));
            const FieldDef& f = m_def->fields[size_t(fi)];
            keys.push_back({fi, quoteIdentifier(f.name), desc, f.type == FieldType::Text && fieldIsNoCase(*m_def, f)});
        }
    }
    keys.push_back({-1, quoteIdentifier(kRowIdColumn), false});
    m_keys = std::move(keys);
    m_planStale = true;
    return true;
}

bool Table::setIndexName(const QString& name)
{
    if (!isOpen()) {
        m_indexName = name;
        return true;
    }
    clearError();
    if (!configureIndex(name)) {
        configureIndex(m_indexName);
        return false;
    }
    m_indexName = name;
    // A range belongs to the keys of the index it was set on.
    m_rangeStart.clear();
    m_rangeEnd.clear();
    invalidate();
    if (m_hasRow && !locateRowId(m_row.rowId))
        first();
    return true;
}

// ---------------------------------------------------------------------------------
// SQL building

QByteArray Table::qualifiedTable() const
{
    if (m_qualified.isEmpty())
        m_qualified = quoteIdentifier(m_schema) + '.' + quoteIdentifier(m_def->name);
    return m_qualified;
}

QByteArray Table::selectList() const
{
    if (m_selectList.isEmpty()) {
        m_selectList = quoteIdentifier(kRowIdColumn) + ", " + quoteIdentifier(kVersionColumn);
        for (const FieldDef& f : m_def->fields)
            m_selectList += ", " + quoteIdentifier(f.name);
    }
    return m_selectList;
}

int Table::keyCountFixedByRange() const
{
    int fixed = 0;
    const int n = int(std::min(m_rangeStart.size(), m_rangeEnd.size()));
    for (int i = 0; i < n && i + 1 < int(m_keys.size()); ++i) {
        if (m_rangeStart[i] != m_rangeEnd[i])
            break;
        ++fixed;
    }
    return fixed;
}

QByteArray Table::baseConditions(Binds* binds) const
{
    QList<QByteArray> conds;
    if (m_forceEmpty)
        conds << "0";
    const int n = int(std::min(m_rangeStart.size(), m_rangeEnd.size()));
    const int fixed = keyCountFixedByRange();
    for (int i = 0; i < fixed; ++i) {
        conds << m_keys[size_t(i)].sql + " = ?";
        binds->append({fieldDef(m_keys[size_t(i)].field).type, m_rangeStart[i]});
    }
    if (n > fixed) {
        QByteArray lhs;
        QByteArray qs;
        for (int i = fixed; i < n; ++i) {
            lhs += (i > fixed ? ", " : "") + m_keys[size_t(i)].sql;
            qs += i > fixed ? ", ?" : "?";
        }
        conds << "(" + lhs + ") >= (" + qs + ")";
        for (int i = fixed; i < n; ++i)
            binds->append({fieldDef(m_keys[size_t(i)].field).type, m_rangeStart[i]});
        conds << "(" + lhs + ") <= (" + qs + ")";
        for (int i = fixed; i < n; ++i)
            binds->append({fieldDef(m_keys[size_t(i)].field).type, m_rangeEnd[i]});
    }
    if (!m_filterSql.sql.isEmpty()) {
        conds << m_filterSql.sql;
        binds->append(m_filterSql.binds);
    }
    return conds.isEmpty() ? QByteArray() : conds.join(" AND ");
}

QByteArray Table::orderBy(bool reverse) const
{
    QByteArray s;
    for (const KeyCol& k : m_keys) {
        s += (s.isEmpty() ? "" : ", ") + keyColumn(k) + ((k.descending != reverse) ? " DESC" : "");
    }
    return s;
}

QByteArray Table::keysetCondition(const Row& from, bool forward, bool inclusive, Binds* binds) const
{
    // Keys fixed by the range are equal on every row in it; leaving them out of the
    // comparison lets SQLite seek the index directly.
    const size_t start = std::min(size_t(keyCountFixedByRange()), m_keys.size());
    if (start == m_keys.size())
        return "1";
    const auto keyType = [&](const KeyCol& k) { return k.field < 0 ? FieldType::Integer : fieldDef(k.field).type; };
    const auto keyValue = [&](const KeyCol& k) { return k.field < 0 ? QVariant(from.rowId) : from.values[k.field]; };
    bool mixed = false;
    for (size_t i = start; i < m_keys.size(); ++i)
        mixed = mixed || m_keys[i].descending;
    if (!mixed) {
        QByteArray lhs;
        QByteArray qs;
        for (size_t i = start; i < m_keys.size(); ++i) {
            lhs += (i > start ? ", " : "") + keyColumn(m_keys[i]);
            qs += i > start ? ", ?" : "?";
            binds->append({keyType(m_keys[i]), keyValue(m_keys[i])});
        }
        const char* op = forward ? (inclusive ? " >= " : " > ") : (inclusive ? " <= " : " < ");
        return "(" + lhs + ")" + op + "(" + qs + ")";
    }
    // Keys in both directions: (a > x) OR (a = x AND b < y) OR ...
    QByteArray out = "(";
    for (size_t i = start; i < m_keys.size(); ++i) {
        if (i > start)
            out += " OR ";
        out += '(';
        for (size_t j = start; j < i; ++j) {
            out += keyColumn(m_keys[j]) + " = ? AND ";
            binds->append({keyType(m_keys[j]), keyValue(m_keys[j])});
        }
        const bool greater = forward != m_keys[i].descending;
        const bool last = i + 1 == m_keys.size();
        out += keyColumn(m_keys[i]) + (greater ? (last && inclusive ? " >= ?" : " > ?") : (last && inclusive ? " <= ?" : " < ?"));
        binds->append({keyType(m_keys[i]), keyValue(m_keys[i])});
        out += ')';
    }
    return out + ')';
}

Statement* Table::statement(const QByteArray& sql)
{
    Statement* st = m_db->cached(sql);
    if (!st)
        failFromDb(QStringLiteral("Reading"));
    return st;
}

bool Table::query(const QByteArray& sql, const Binds& binds, int limit, std::vector<Row>* out, qint64 offset)
{
    Statement* st = statement(sql);
    if (!st)
        return false;
    StatementRun run(*st);
    int p = 1;
    for (const auto& [type, value] : binds)
        bindValue(*st, p++, type, value);
    st->bind(p++, qint64(limit));
    if (offset >= 0)
        st->bind(p, offset);
    const int n = fieldCount();
    int rc;
    while ((rc = st->step()) == SQLITE_ROW) {
        Row& r = out->emplace_back();
        r.rowId = st->int64(0);
        r.version = st->int64(1);
        r.values.resize(n);
        QVariant* values = r.values.data();
        for (int i = 0; i < n; ++i)
            values[i] = readValue(*st, i + 2, m_def->fields[size_t(i)].type);
    }
    if (rc != SQLITE_DONE)
        return failFromDb(QStringLiteral("Reading"));
    return true;
}

bool Table::fetchFrom(const Row& from, bool forward, int limit, std::vector<Row>* out)
{
    preparePlan();
    Binds binds;
    QByteArray where = baseConditions(&binds);
    const QByteArray keyset = keysetCondition(from, forward, false, &binds);
    where = where.isEmpty() ? keyset : where + " AND " + keyset;
    return query(orderedSelect(where, !forward, false), binds, limit, out);
}

void Table::preparePlan()
{
    if (!m_planStale)
        return;
    m_planStale = false;
    m_plan = Plan::Planner;
    m_filterIndex.clear();
    if (m_filterSql.sql.isEmpty() || m_indexName.isEmpty() || !isOpen())
        return;
    // Named, not left to SQLite: without statistics its guess between the indexes a filter
    // could use is often the one that reads a hundred times more.
    bool covered = false;
    const QString index = filterIndex(&covered);
    const qint64 few = covered ? kFewCoveredRows : kFewRows;
    Binds binds;
    const QByteArray where = baseConditions(&binds);
    Statement* st = m_db->cached("SELECT count(*) FROM (SELECT 1 FROM " + qualifiedTable()
                                 + (index.isEmpty() ? QByteArray() : " INDEXED BY " + quoteIdentifier(index))
                                 + " WHERE " + where + " LIMIT ?)");
    if (!st)
        return; // the reads that follow report the failure
    StatementRun run(*st);
    int p = 1;
    for (const auto& [type, value] : binds)
        bindValue(*st, p++, type, value);
    st->bind(p, few + 1);
    if (st->step() != SQLITE_ROW)
        return;
    if (st->int64(0) <= few) {
        m_plan = Plan::FilterFirst;
        m_filterIndex = index;
    } else {
        m_plan = Plan::SortIndex;
    }
}

namespace {

// An index's key fields, upper case, without the marks of descending order.
QStringList keyNames(const IndexDef& index)
{
    QStringList keys;
    for (const QString& k : QString::fromLatin1(index.keys).split(u';', Qt::SkipEmptyParts))
        keys << k.trimmed().remove(u'-').toUpper();
    return keys;
}

} // namespace

QString Table::filterIndex(bool* covered) const
{
    QStringList fixed;
    const int nFixed = keyCountFixedByRange();
    for (int i = 0; i < nFixed; ++i)
        fixed << QString::fromLatin1(fieldDef(m_keys[size_t(i)].field).name).toUpper();
    const QStringList equal = m_filter.equalityFields();
    QStringList needed = m_filter.fieldNames();
    for (const KeyCol& k : m_keys) {
        if (k.field >= 0)
            needed << QString::fromLatin1(fieldDef(k.field).name).toUpper();
    }
    QString found;
    *covered = false;
    // The filter's fields in their order: the first given is taken as the most telling.
    for (const QString& field : equal) {
        for (const IndexDef& ix : m_def->indexes) {
            const QStringList keys = keyNames(ix);
            if (keys.size() <= nFixed || keys.mid(0, nFixed) != fixed || keys[nFixed] != field)
                continue;
            if (std::all_of(needed.cbegin(), needed.cend(), [&keys](const QString& n) { return keys.contains(n); })) {
                *covered = true;
                return QString::fromLatin1(ix.name);
            }
            if (found.isEmpty())
                found = QString::fromLatin1(ix.name);
        }
    }
    return found;
}

bool Table::fewRows()
{
    if (!isOpen())
        return false;
    // Asked when a list starts over, often because rows came or went: look again.
    m_planStale = true;
    preparePlan();
    return m_plan == Plan::FilterFirst;
}

QString Table::countIndex() const
{
    const int nRange = int(std::min(m_rangeStart.size(), m_rangeEnd.size()));
    QStringList needed = m_filter.fieldNames();
    if (!m_filterSql.sql.isEmpty() && needed.isEmpty())
        return {};
    QStringList leading;
    for (int i = 0; i < nRange; ++i) {
        const QString name = QString::fromLatin1(fieldDef(m_keys[size_t(i)].field).name).toUpper();
        leading << name;
        needed << name;
    }
    // The range's keys lead, so that the count seeks to the range; the narrowest
    // index of those that hold the filter's fields reads the fewest pages.
    QString best;
    int bestWidth = INT_MAX;
    for (const IndexDef& ix : m_def->indexes) {
        const QStringList keys = keyNames(ix);
        if (keys.mid(0, nRange) != leading ||
            !std::all_of(needed.cbegin(), needed.cend(), [&keys](const QString& n) { return keys.contains(n); }))
            continue;
        int width = 0;
        for (const QString& k : keys) {
            const int f = m_def->fieldIndex(k);
            if (f < 0)
                continue; // the row id
            const FieldDef& def = m_def->fields[size_t(f)];
            width += def.type == FieldType::Text ? std::max(def.width, 8) : def.type == FieldType::Logical ? 1 : 8;
        }
        if (width < bestWidth) {
            bestWidth = width;
            best = QString::fromLatin1(ix.name);
        }
    }
    return best;
}

qint64 Table::indexCount()
{
    if (!isOpen())
        return -1;
    const QString index = countIndex();
    if (index.isEmpty())
        return -1;
    const QByteArray from = qualifiedTable() + " INDEXED BY " + quoteIdentifier(index);
    const int nRange = int(std::min(m_rangeStart.size(), m_rangeEnd.size()));
    if (m_filterSql.sql.isEmpty() && !m_forceEmpty && nRange == 1 && keyCountFixedByRange() == 1) {
        // One group of a file that holds mostly that group (the usual office): the file's
        // rows are counted from the b-tree's pages without reading an entry, and the rows
        // of the other groups by seeking around the group. Stepping through a million
        // entries of the group would take several times as long.
        const qint64 all = count("SELECT count(*) FROM " + qualifiedTable(), {});
        const KeyCol& key = m_keys.front();
        const Binds value{{fieldDef(key.field).type, m_rangeStart.front()}};
        qint64 others = 0;
        for (const QByteArray& outside : {key.sql + " < ?", key.sql + " > ?", key.sql + " IS NULL"}) {
            const qint64 n = all < 0 || others < 0 ? -1
                             : count("SELECT count(*) FROM (SELECT 1 FROM " + from + " WHERE " + outside + " LIMIT ?)",
                                     outside.endsWith("NULL") ? Binds{} : value, all / 2 + 1 - others);
            others = n < 0 ? -1 : others + n;
        }
        if (others >= 0 && others <= all / 2)
            return all - others;
        // Many rows of other groups: the group itself is the smaller count.
    }
    Binds binds;
    const QByteArray where = baseConditions(&binds);
    return count("SELECT count(*) FROM " + from + (where.isEmpty() ? QByteArray() : " WHERE " + where), binds);
}

qint64 Table::count(const QByteArray& sql, const Binds& binds, qint64 limit)
{
    Statement* st = statement(sql);
    if (!st)
        return -1;
    StatementRun run(*st);
    int p = 1;
    for (const auto& [type, value] : binds)
        bindValue(*st, p++, type, value);
    if (limit >= 0)
        st->bind(p, limit);
    if (st->step() != SQLITE_ROW) {
        failFromDb(QStringLiteral("Counting"));
        return -1;
    }
    return st->int64(0);
}

QByteArray Table::source() const
{
    // Walking the order's index and testing each row: a filter that lets many rows through
    // fills a page within a few rows, where any other index would sort them all first.
    if (m_plan == Plan::SortIndex)
        return qualifiedTable() + " INDEXED BY " + quoteIdentifier(m_indexName);
    if (m_plan == Plan::FilterFirst && !m_filterIndex.isEmpty())
        return qualifiedTable() + " INDEXED BY " + quoteIdentifier(m_filterIndex);
    return qualifiedTable();
}

QByteArray Table::keyColumn(const KeyCol& key) const
{
    return m_plan == Plan::FilterFirst ? '+' + key.sql : key.sql;
}

QByteArray Table::orderedSelect(const QByteArray& where, bool reverse, bool withOffset) const
{
    const QByteArray tail = (where.isEmpty() ? QByteArray() : " WHERE " + where) + " ORDER BY " + orderBy(reverse)
                            + " LIMIT ?" + (withOffset ? " OFFSET ?" : "");
    if (m_plan != Plan::FilterFirst)
        return "SELECT " + selectList() + " FROM " + source() + tail;
    // Only the row ids and keys go through the sort (from the index alone when it holds
    // them); whole rows are read for the page only.
    const QByteArray rowId = quoteIdentifier(kRowIdColumn);
    return "SELECT " + selectList() + " FROM " + qualifiedTable() + " WHERE " + rowId + " IN (SELECT " + rowId + " FROM "
           + source() + tail + ") ORDER BY " + orderBy(reverse);
}

// ---------------------------------------------------------------------------------
// Navigation

void Table::invalidate()
{
    m_ahead.clear();
    m_behind.clear();
    m_batch = kFirstBatch;
}

void Table::setCurrent(Row row)
{
    m_row = std::move(row);
    m_hasRow = true;
}

bool Table::fetchEdge(bool fromEnd)
{
    if (!isOpen())
        return false;
    if (m_state == State::Edit || m_state == State::Insert)
        cancel();
    clearError();
    invalidate();
    preparePlan();
    Binds binds;
    const QByteArray where = baseConditions(&binds);
    std::vector<Row> rows;
    const bool ok = query(orderedSelect(where, fromEnd, false), binds, 1, &rows);
    if (!ok || rows.empty()) {
        m_hasRow = false;
        m_eof = m_bof = true;
    } else {
        setCurrent(std::move(rows.front()));
        m_bof = !fromEnd;
        m_eof = fromEnd;
    }
    Q_EMIT afterScroll();
    return ok && m_hasRow;
}

bool Table::first() { return fetchEdge(false); }
bool Table::last() { return fetchEdge(true); }

bool Table::next()
{
    if (!isOpen())
        return false;
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    if (!m_hasRow) {
        m_eof = true;
        return false;
    }
    if (m_ahead.empty()) {
        std::vector<Row> rows;
        if (!fetchFrom(m_row, true, m_batch, &rows))
            return false;
        m_batch = std::min(m_batch * 4, 1024);
        for (Row& r : rows)
            m_ahead.push_back(std::move(r));
    }
    if (m_ahead.empty()) {
        m_eof = true;
        return false;
    }
    m_behind.push_front(std::move(m_row));
    if (m_behind.size() > 2048)
        m_behind.pop_back();
    setCurrent(std::move(m_ahead.front()));
    m_ahead.pop_front();
    m_eof = m_bof = false;
    Q_EMIT afterScroll();
    return true;
}

bool Table::prior()
{
    if (!isOpen())
        return false;
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    if (!m_hasRow) {
        m_bof = true;
        return false;
    }
    if (m_behind.empty()) {
        std::vector<Row> rows;
        if (!fetchFrom(m_row, false, m_batch, &rows))
            return false;
        m_batch = std::min(m_batch * 4, 1024);
        for (Row& r : rows)
            m_behind.push_back(std::move(r));
    }
    if (m_behind.empty()) {
        m_bof = true;
        return false;
    }
    m_ahead.push_front(std::move(m_row));
    if (m_ahead.size() > 2048)
        m_ahead.pop_back();
    setCurrent(std::move(m_behind.front()));
    m_behind.pop_front();
    m_eof = m_bof = false;
    Q_EMIT afterScroll();
    return true;
}

int Table::moveBy(int n)
{
    int moved = 0;
    QSignalBlocker block(this);
    while (moved < n && next())
        ++moved;
    while (moved > n && prior())
        --moved;
    block.unblock();
    if (moved != 0)
        Q_EMIT afterScroll();
    return moved < 0 ? -moved : moved;
}

std::vector<Table::Row> Table::readAhead(int n)
{
    std::vector<Row> rows;
    if (!isOpen() || !m_hasRow || n <= 0)
        return rows;
    rows.push_back(m_row);
    if (n > 1)
        fetchFrom(m_row, true, n - 1, &rows);
    return rows;
}

bool Table::readRows(const Row* from, bool inclusive, qint64 skip, int n, std::vector<Row>* out)
{
    if (!isOpen() || n <= 0)
        return isOpen();
    preparePlan();
    Binds binds;
    QByteArray where = baseConditions(&binds);
    if (from) {
        const QByteArray keyset = keysetCondition(*from, true, inclusive, &binds);
        where = where.isEmpty() ? keyset : where + " AND " + keyset;
    }
    return query(orderedSelect(where, false, true), binds, n, out, std::max<qint64>(skip, 0));
}

bool Table::readRowsBefore(const Row& from, qint64 skip, int n, std::vector<Row>* out)
{
    if (!isOpen() || n <= 0)
        return isOpen();
    preparePlan();
    Binds binds;
    QByteArray where = baseConditions(&binds);
    const QByteArray keyset = keysetCondition(from, false, false, &binds);
    where = where.isEmpty() ? keyset : where + " AND " + keyset;
    return query(orderedSelect(where, true, true), binds, n, out, std::max<qint64>(skip, 0));
}

qint64 Table::countRows(const Row* after, const Row* before, qint64 limit)
{
    if (!isOpen())
        return -1;
    preparePlan();
    Binds binds;
    QList<QByteArray> conds;
    const QByteArray base = baseConditions(&binds);
    if (!base.isEmpty())
        conds << base;
    if (after)
        conds << keysetCondition(*after, true, false, &binds);
    if (before)
        conds << keysetCondition(*before, false, false, &binds);
    // The inner LIMIT lets a caller count a long range in slices. Rows found through
    // the filter's index are counted in any order: sorting them would only cost.
    return count("SELECT count(*) FROM (SELECT 1 FROM " + source()
                     + (conds.isEmpty() ? QByteArray() : " WHERE " + conds.join(" AND "))
                     + (m_plan == Plan::FilterFirst ? QByteArray() : " ORDER BY " + orderBy(false)) + " LIMIT ?)",
                 binds, limit);
}

std::pair<qint64, qint64> Table::changeStamp()
{
    if (!isOpen())
        return {-1, -1};
    // data_version moves with commits of other connections, total_changes with this one's.
    qint64 version = -1;
    if (Statement* st = statement("PRAGMA " + quoteIdentifier(m_schema) + ".data_version")) {
        StatementRun run(*st);
        if (st->step() == SQLITE_ROW)
            version = st->int64(0);
    }
    return {version, sqlite3_total_changes64(m_db->handle())};
}

namespace {

// SQLite's BINARY and NOCASE collations: UTF-8 bytes, NOCASE folding ASCII letters only.
int compareText(const QString& a, const QString& b, bool noCase)
{
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    const qsizetype n = std::min(x.size(), y.size());
    for (qsizetype i = 0; i < n; ++i) {
        auto cx = uchar(x[i]);
        auto cy = uchar(y[i]);
        if (noCase) {
            if (cx >= 'A' && cx <= 'Z')
                cx = uchar(cx + 32);
            if (cy >= 'A' && cy <= 'Z')
                cy = uchar(cy + 32);
        }
        if (cx != cy)
            return cx < cy ? -1 : 1;
    }
    return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
}

template <typename T> int threeWay(const T& a, const T& b) { return a < b ? -1 : (b < a ? 1 : 0); }

} // namespace

int Table::compareKeys(const Row& a, const Row& b) const
{
    for (const KeyCol& k : m_keys) {
        int c = 0;
        if (k.field < 0) {
            c = threeWay(a.rowId, b.rowId);
        } else {
            const QVariant& x = a.values[k.field];
            const QVariant& y = b.values[k.field];
            switch (fieldDef(k.field).type) {
            case FieldType::Text:
            case FieldType::Memo:
                c = compareText(x.toString(), y.toString(), k.noCase);
                break;
            case FieldType::Logical:
            case FieldType::Integer:
            case FieldType::AutoInc:
                c = threeWay(x.toLongLong(), y.toLongLong());
                break;
            case FieldType::Double:
                c = threeWay(x.toDouble(), y.toDouble());
                break;
            case FieldType::Money:
                c = threeWay(x.value<Money>().units(), y.value<Money>().units());
                break;
            case FieldType::Date: {
                // No date is stored as an empty text, before every date.
                const QDate dx = x.toDate(), dy = y.toDate();
                c = dx.isValid() && dy.isValid() ? threeWay(dx, dy) : threeWay(dx.isValid(), dy.isValid());
                break;
            }
            default:
                c = threeWay(x.toString(), y.toString());
                break;
            }
            if (k.descending)
                c = -c;
        }
        if (c != 0)
            return c;
    }
    return 0;
}

bool Table::findKey(const QVariantList& keys)
{
    if (!isOpen() || keys.isEmpty() || keys.size() >= qsizetype(m_keys.size()))
        return false;
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    clearError();
    preparePlan();
    Binds binds;
    QByteArray where = baseConditions(&binds);
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const KeyCol& k = m_keys[size_t(i)];
        where += (where.isEmpty() ? "" : " AND ") + k.sql + " = ?";
        binds.append({fieldDef(k.field).type, normaliseValue(fieldDef(k.field), keys[i])});
    }
    std::vector<Row> rows;
    if (!query(orderedSelect(where, false, false), binds, 1, &rows) || rows.empty())
        return false;
    invalidate();
    setCurrent(std::move(rows.front()));
    m_eof = m_bof = false;
    Q_EMIT afterScroll();
    return true;
}

bool Table::findNearest(const QVariantList& keys)
{
    if (!isOpen() || keys.isEmpty() || keys.size() >= qsizetype(m_keys.size()))
        return false;
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    clearError();
    preparePlan();
    Binds binds;
    QByteArray where = baseConditions(&binds);
    Row probe;
    probe.values.resize(fieldCount());
    for (qsizetype i = 0; i < keys.size(); ++i)
        probe.values[m_keys[size_t(i)].field] = normaliseValue(fieldDef(m_keys[size_t(i)].field), keys[i]);
    // Only the given keys take part in the comparison.
    std::vector<KeyCol> saved = m_keys;
    m_keys.resize(size_t(keys.size()));
    const QByteArray keyset = keysetCondition(probe, true, true, &binds);
    m_keys = std::move(saved);
    where = where.isEmpty() ? keyset : where + " AND " + keyset;
    std::vector<Row> rows;
    if (!query(orderedSelect(where, false, false), binds, 1, &rows))
        return false;
    if (rows.empty())
        return last();
    invalidate();
    setCurrent(std::move(rows.front()));
    m_eof = m_bof = false;
    Q_EMIT afterScroll();
    return true;
}

bool Table::locateRowId(qint64 rowId)
{
    if (!isOpen())
        return false;
    Binds binds;
    QByteArray where = baseConditions(&binds);
    where += QByteArray(where.isEmpty() ? "" : " AND ") + quoteIdentifier(kRowIdColumn) + " = ?";
    binds.append({FieldType::Integer, rowId});
    std::vector<Row> rows;
    if (!query("SELECT " + selectList() + " FROM " + qualifiedTable() + " WHERE " + where + " LIMIT ?", binds, 1, &rows)
        || rows.empty())
        return false;
    invalidate();
    setCurrent(std::move(rows.front()));
    m_eof = m_bof = false;
    Q_EMIT afterScroll();
    return true;
}

void Table::refresh()
{
    if (!isOpen())
        return;
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    invalidate();
    if (!m_hasRow) {
        first();
        return;
    }
    if (locateRowId(m_row.rowId))
        return;
    // The row is gone: take the one that now follows it, or the last.
    std::vector<Row> rows;
    if (fetchFrom(m_row, true, 1, &rows) && !rows.empty()) {
        setCurrent(std::move(rows.front()));
        m_eof = m_bof = false;
        Q_EMIT afterScroll();
    } else {
        last();
    }
}

qint64 Table::recordCount()
{
    if (!isOpen())
        return 0;
    Binds binds;
    const QByteArray where = baseConditions(&binds);
    Statement* st = statement("SELECT count(*) FROM " + qualifiedTable() + (where.isEmpty() ? QByteArray() : " WHERE " + where));
    if (!st)
        return 0;
    StatementRun run(*st);
    int p = 1;
    for (const auto& [type, value] : binds)
        bindValue(*st, p++, type, value);
    if (st->step() != SQLITE_ROW) {
        failFromDb(QStringLiteral("Counting"));
        return 0;
    }
    return st->int64(0);
}

bool Table::setRange(const QVariantList& start, const QVariantList& end)
{
    if (!isOpen())
        return false;
    if (start.isEmpty() || start.size() != end.size() || start.size() >= qsizetype(m_keys.size()))
        return fail(QStringLiteral("The range does not fit the keys of the index %1.").arg(m_indexName));
    m_rangeStart.clear();
    m_rangeEnd.clear();
    m_planStale = true;
    for (qsizetype i = 0; i < start.size(); ++i) {
        const FieldDef& f = fieldDef(m_keys[size_t(i)].field);
        m_rangeStart << normaliseValue(f, start[i]);
        m_rangeEnd << normaliseValue(f, end[i]);
    }
    first();
    return true;
}

void Table::cancelRange()
{
    m_rangeStart.clear();
    m_rangeEnd.clear();
    m_planStale = true;
    if (isOpen())
        first();
}

bool Table::setFilter(const Filter& filter)
{
    Filter::Compiled compiled;
    if (m_def) {
        QString err;
        if (!filter.compile(*m_def, &compiled, &err))
            return fail(err);
    }
    m_filter = filter;
    m_filterSql = compiled;
    m_planStale = true;
    if (isOpen())
        first();
    return true;
}

// ---------------------------------------------------------------------------------
// Fields and editing

QVariant Table::value(int i) const
{
    if (!m_def || i < 0 || i >= fieldCount())
        return {};
    if (m_state == State::Edit || m_state == State::Insert)
        return m_edit[i];
    return m_hasRow ? m_row.values[i] : emptyValue(fieldDef(i).type);
}

bool Table::setValue(int i, const QVariant& v)
{
    if (m_state != State::Edit && m_state != State::Insert)
        return fail(QStringLiteral("%1 is not in edit mode.").arg(m_tableName));
    if (i < 0 || i >= fieldCount())
        return false;
    const QVariant n = normaliseValue(fieldDef(i), v);
    if (m_edit[i] != n) {
        m_edit[i] = n;
        m_dirty[size_t(i)] = true;
        m_modified = true;
    }
    return true;
}

FieldRef Table::fieldByName(QStringView name)
{
    const int i = fieldIndex(name);
    if (i < 0)
        qCWarning(lcStorage) << "unknown field" << name << "in" << m_tableName;
    return FieldRef(this, i);
}

bool Table::append()
{
    if (!isOpen())
        return false;
    if (m_state == State::Edit || m_state == State::Insert)
        if (!post())
            return false;
    clearError();
    m_edit.clear();
    for (const FieldDef& f : m_def->fields)
        m_edit << emptyValue(f.type);
    m_dirty.assign(size_t(fieldCount()), false);
    m_modified = false;
    m_conflictSeen = false;
    m_state = State::Insert;
    // A new detail row belongs to the master's current row.
    if (m_master && m_master->m_hasRow) {
        for (const QString& mf : m_masterFields) {
            const int di = fieldIndex(mf);
            const int mi = m_master->fieldIndex(mf);
            if (di >= 0 && mi >= 0)
                setValue(di, m_master->value(mi));
        }
    }
    Q_EMIT stateChanged();
    return true;
}

bool Table::edit()
{
    if (!isOpen() || !m_hasRow)
        return fail(QStringLiteral("There is no record to edit in %1.").arg(m_tableName));
    if (m_state == State::Edit)
        return true;
    if (m_state == State::Insert)
        return fail(QStringLiteral("%1 is in insert mode.").arg(m_tableName));
    clearError();
    m_edit = m_row.values;
    m_dirty.assign(size_t(fieldCount()), false);
    m_modified = false;
    m_conflictSeen = false;
    m_state = State::Edit;
    Q_EMIT stateChanged();
    return true;
}

void Table::cancel()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    m_edit.clear();
    m_modified = false;
    m_state = State::Browse;
    Q_EMIT stateChanged();
    Q_EMIT afterCancel();
}

QByteArray Table::insertSql()
{
    // Built once per table, file schema and set of numbers to assign: a long import posts
    // thousands of rows, and the text of a hundred quoted columns cost more than the insert.
    QByteArray key = qualifiedTable() + ':';
    for (int i = 0; i < fieldCount(); ++i) {
        if (fieldDef(i).type == FieldType::AutoInc)
            key += m_dirty[size_t(i)] ? '1' : '0';
    }
    if (key == m_insertKey)
        return m_insertSql;
    QByteArray cols;
    QByteArray vals;
    for (int i = 0; i < fieldCount(); ++i) {
        const FieldDef& f = fieldDef(i);
        cols += (i ? ", " : "") + quoteIdentifier(f.name);
        if (f.type == FieldType::AutoInc && !m_dirty[size_t(i)])
            vals += QByteArray(i ? ", " : "") + "(SELECT COALESCE(MAX(" + quoteIdentifier(f.name) + "), 0) + 1 FROM "
                    + qualifiedTable() + ")";
        else
            vals += i ? ", ?" : "?";
    }
    m_insertKey = key;
    m_insertSql = "INSERT INTO " + qualifiedTable() + " (" + cols + ") VALUES (" + vals + ")";
    return m_insertSql;
}

bool Table::post()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return true;
    clearError();
    const int n = fieldCount();
    Row posted;
    posted.values = m_edit;
    if (m_state == State::Insert || (m_state == State::Edit && m_conflictSeen && m_row.rowId == 0)) {
        Binds binds;
        for (int i = 0; i < n; ++i) {
            if (fieldDef(i).type != FieldType::AutoInc || m_dirty[size_t(i)])
                binds.append({fieldDef(i).type, m_edit[i]});
        }
        Statement* st = statement(insertSql());
        if (!st)
            return false;
        {
            StatementRun run(*st);
            int p = 1;
            for (const auto& [type, value] : binds)
                bindValue(*st, p++, type, value);
            if (st->step() != SQLITE_DONE)
                return failFromDb(QStringLiteral("Saving a record in"));
        }
        posted.rowId = sqlite3_last_insert_rowid(m_db->handle());
        posted.version = 0;
        // Read back what the file assigned (auto-increment numbers).
        for (int i = 0; i < n; ++i) {
            if (fieldDef(i).type != FieldType::AutoInc || m_dirty[size_t(i)])
                continue;
            Statement* q = statement("SELECT " + quoteIdentifier(fieldDef(i).name) + " FROM " + qualifiedTable() + " WHERE "
                                     + quoteIdentifier(kRowIdColumn) + " = ?");
            if (!q)
                continue;
            StatementRun run(*q);
            q->bind(1, posted.rowId);
            if (q->step() == SQLITE_ROW)
                posted.values[i] = q->int64(0);
        }
    } else {
        if (!m_modified) {
            m_state = State::Browse;
            Q_EMIT stateChanged();
            return true;
        }
        QByteArray sets;
        Binds binds;
        for (int i = 0; i < n; ++i) {
            if (!m_dirty[size_t(i)])
                continue;
            sets += (sets.isEmpty() ? "" : ", ") + quoteIdentifier(fieldDef(i).name) + " = ?";
            binds.append({fieldDef(i).type, m_edit[i]});
        }
        sets += ", " + quoteIdentifier(kVersionColumn) + " = " + quoteIdentifier(kVersionColumn) + " + 1";
        Statement* st = statement("UPDATE " + qualifiedTable() + " SET " + sets + " WHERE " + quoteIdentifier(kRowIdColumn)
                                  + " = ? AND " + quoteIdentifier(kVersionColumn) + " = ?");
        if (!st)
            return false;
        int changed = 0;
        {
            StatementRun run(*st);
            int p = 1;
            for (const auto& [type, value] : binds)
                bindValue(*st, p++, type, value);
            st->bind(p++, m_row.rowId);
            st->bind(p, m_row.version);
            if (st->step() != SQLITE_DONE)
                return failFromDb(QStringLiteral("Saving a record in"));
            changed = sqlite3_changes(m_db->handle());
        }
        if (changed == 0) {
            // Someone else changed or deleted the row since it was read. The edits stay
            // in place; posting again after this message saves them over the other change.
            Statement* ver = statement("SELECT " + quoteIdentifier(kVersionColumn) + " FROM " + qualifiedTable() + " WHERE "
                                       + quoteIdentifier(kRowIdColumn) + " = ?");
            qint64 current = -1;
            if (ver) {
                StatementRun run(*ver);
                ver->bind(1, m_row.rowId);
                if (ver->step() == SQLITE_ROW)
                    current = ver->int64(0);
            }
            m_conflictSeen = true;
            if (current < 0) {
                m_row.rowId = 0; // the next post inserts the row again
                for (size_t i = 0; i < m_dirty.size(); ++i)
                    m_dirty[i] = true;
                return fail(QStringLiteral("This record was deleted at another workstation while you were editing it. "
                                           "Post again to save it as a new record, or cancel to discard your changes."),
                            SQLITE_ABORT);
            }
            m_row.version = current;
            return fail(QStringLiteral("This record was changed at another workstation while you were editing it. "
                                       "Post again to save your changes over theirs, or cancel to discard yours."),
                        SQLITE_ABORT);
        }
        posted.rowId = m_row.rowId;
        posted.version = m_row.version + 1;
    }
    invalidate();
    setCurrent(std::move(posted));
    m_eof = m_bof = false;
    m_edit.clear();
    m_modified = false;
    m_conflictSeen = false;
    m_state = State::Browse;
    Q_EMIT stateChanged();
    Q_EMIT afterPost();
    Q_EMIT afterScroll();
    return true;
}

bool Table::deleteRecord()
{
    if (m_state == State::Insert) {
        cancel();
        return true;
    }
    if (m_state == State::Edit)
        cancel();
    if (!isOpen() || !m_hasRow)
        return fail(QStringLiteral("There is no record to delete in %1.").arg(m_tableName));
    clearError();
    Statement* st = statement("DELETE FROM " + qualifiedTable() + " WHERE " + quoteIdentifier(kRowIdColumn) + " = ?");
    if (!st)
        return false;
    {
        StatementRun run(*st);
        st->bind(1, m_row.rowId);
        if (st->step() != SQLITE_DONE)
            return failFromDb(QStringLiteral("Deleting a record in"));
    }
    const Row gone = m_row;
    invalidate();
    std::vector<Row> rows;
    QSignalBlocker block(this);
    if (fetchFrom(gone, true, 1, &rows) && !rows.empty()) {
        setCurrent(std::move(rows.front()));
        m_eof = m_bof = false;
    } else if (fetchFrom(gone, false, 1, &rows) && !rows.empty()) {
        setCurrent(std::move(rows.front()));
        m_eof = true;
        m_bof = false;
    } else {
        m_hasRow = false;
        m_eof = m_bof = true;
    }
    block.unblock();
    Q_EMIT afterDelete();
    Q_EMIT afterScroll();
    return true;
}

bool Table::readyForSetChange()
{
    if (!isOpen())
        return fail(QStringLiteral("%1 is not open.").arg(m_tableName));
    if (m_state != State::Browse)
        return fail(QStringLiteral("%1 is being edited.").arg(m_tableName));
    clearError();
    return true;
}

qint64 Table::runSetChange(const QByteArray& sql, const Binds& binds, const QString& action)
{
    Statement* st = statement(sql);
    if (!st)
        return -1;
    qint64 changed = 0;
    {
        StatementRun run(*st);
        int p = 1;
        for (const auto& [type, value] : binds)
            bindValue(*st, p++, type, value);
        if (st->step() != SQLITE_DONE) {
            failFromDb(action);
            return -1;
        }
        changed = sqlite3_changes64(m_db->handle());
    }
    first();
    return changed;
}

qint64 Table::deleteAll(qint64 limit)
{
    if (!readyForSetChange())
        return -1;
    Binds binds;
    const QByteArray where = baseConditions(&binds);
    QByteArray sql = "DELETE FROM " + qualifiedTable();
    if (limit > 0) {
        const QByteArray rowId = quoteIdentifier(kRowIdColumn);
        sql += " WHERE " + rowId + " IN (SELECT " + rowId + " FROM " + qualifiedTable()
               + (where.isEmpty() ? QByteArray() : " WHERE " + where) + " LIMIT ?)";
        binds.append({FieldType::Integer, limit});
    } else if (!where.isEmpty()) {
        sql += " WHERE " + where;
    }
    const qint64 changed = runSetChange(sql, binds, QStringLiteral("Deleting records in"));
    if (changed > 0)
        Q_EMIT afterDelete();
    return changed;
}

qint64 Table::setFieldForAll(QStringView field, const QVariant& value)
{
    return setField(field, value, {});
}

qint64 Table::setFieldForRows(QStringView field, const QVariant& value, const std::vector<qint64>& rowIds)
{
    return rowIds.empty() ? 0 : setField(field, value, rowIds);
}

qint64 Table::setField(QStringView field, const QVariant& value, const std::vector<qint64>& rowIds)
{
    if (!readyForSetChange())
        return -1;
    const int fi = fieldIndex(field);
    if (fi < 0) {
        fail(QStringLiteral("%1 has no field %2.").arg(m_tableName, field.toString()));
        return -1;
    }
    const FieldDef& f = fieldDef(fi);
    Binds binds;
    binds.append({f.type, normaliseValue(f, value)});
    QByteArray where = baseConditions(&binds);
    if (!rowIds.empty()) {
        QByteArray list;
        for (qint64 id : rowIds) {
            list += list.isEmpty() ? "?" : ",?";
            binds.append({FieldType::Integer, id});
        }
        where += (where.isEmpty() ? "" : " AND ") + quoteIdentifier(kRowIdColumn) + " IN (" + list + ")";
    }
    // The row version moves on, so an edit begun elsewhere on one of these rows meets a
    // conflict instead of writing its old values back. With row ids the rows are looked up
    // by them: left to itself the planner would rather walk the group's index, the whole
    // group for every few hundred rows.
    const QByteArray sql = "UPDATE " + qualifiedTable() + (rowIds.empty() ? "" : " NOT INDEXED") + " SET " +
                           quoteIdentifier(f.name) + " = ?, "
                           + quoteIdentifier(kVersionColumn) + " = " + quoteIdentifier(kVersionColumn) + " + 1"
                           + (where.isEmpty() ? QByteArray() : " WHERE " + where);
    return runSetChange(sql, binds, QStringLiteral("Saving records in"));
}

// ---------------------------------------------------------------------------------
// Master-detail and locks

bool Table::setMasterSource(Table* master, const QString& masterFields)
{
    clearMasterSource();
    if (!master)
        return true;
    m_master = master;
    m_masterFields = masterFields.split(u';', Qt::SkipEmptyParts);
    for (QString& f : m_masterFields)
        f = f.trimmed();
    const auto follow = [this] {
        if (isOpen() && m_state == State::Browse)
            applyMasterRange();
    };
    m_masterLinks << connect(master, &Table::afterScroll, this, follow);
    m_masterLinks << connect(master, &Table::afterOpen, this, follow);
    m_masterLinks << connect(master, &Table::stateChanged, this, [this, follow] {
        if (m_master && !m_master->isOpen())
            follow();
    });
    if (isOpen())
        applyMasterRange();
    return true;
}

void Table::clearMasterSource()
{
    for (const auto& c : std::as_const(m_masterLinks))
        disconnect(c);
    m_masterLinks.clear();
    m_master = nullptr;
    m_masterFields.clear();
    m_forceEmpty = false;
}

void Table::applyMasterRange()
{
    if (!m_master || !m_master->isOpen() || !m_master->m_hasRow) {
        m_forceEmpty = true;
        first();
        return;
    }
    m_forceEmpty = false;
    QVariantList values;
    for (const QString& f : std::as_const(m_masterFields))
        values << m_master->value(m_master->fieldIndex(f));
    setRange(values, values);
}

bool Table::lockTable()
{
    if (m_locked)
        return true;
    if (!isOpen())
        return fail(QStringLiteral("%1 is not open.").arg(m_tableName));
    QString err;
    auto exclusive = SqliteDb::open(m_pooled->path(), SqliteDb::Mode::Exclusive, &err);
    if (!exclusive)
        return fail(QStringLiteral("%1 is locked by another workstation.").arg(m_tableName), SQLITE_BUSY);
    rebind(exclusive, QStringLiteral("main"));
    m_locked = true;
    return true;
}

void Table::unlockTable()
{
    if (!m_locked)
        return;
    m_locked = false;
    rebind(m_pooled, QStringLiteral("main"));
}

} // namespace qvr
