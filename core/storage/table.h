#pragma once

#include "core/storage/catalogue.h"
#include "core/storage/connection.h"
#include "core/storage/filter.h"
#include "core/storage/money.h"

#include <QDate>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <deque>
#include <unordered_map>
#include <memory>
#include <vector>

namespace qvr {

class Table;
class Transaction;

// One field of a table's current row (or of the row being edited).
class FieldRef {
public:
    FieldRef(Table* table, int index) : m_table(table), m_index(index) {}
    bool isValid() const { return m_index >= 0; }
    QString name() const;
    FieldType type() const;

    QVariant value() const;
    bool isEmpty() const; // empty text, zero, false, no date
    QString asString() const; // dates as "MM/dd/yyyy", money with two decimals
    qint64 asInteger() const;
    double asFloat() const;
    bool asBoolean() const;
    QDate asDate() const;
    Money asMoney() const;

    bool setValue(const QVariant& value);
    bool setString(const QString& text); // dates accept "MM/dd/yyyy" and "yyyy-MM-dd"
    void clear();

private:
    Table* m_table;
    int m_index;
};

// A cursor over one table file, in the order of one named index: ranges on the leading
// keys, structured filters, find key / find nearest, append / edit / post / cancel /
// delete, exact counts and master-detail following. Navigation is keyset-based (index
// keys plus the row id), so a cursor over a million rows reads only what it visits,
// and no statement stays open between calls (other workstations can always commit).
class Table : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };

    explicit Table(Connection* connection = nullptr, QObject* parent = nullptr);
    ~Table() override;

    void setConnection(Connection* connection);
    Connection* connection() const { return m_connection; }
    // The file, relative to the data folder, with its extension ("Accounts.ADT").
    void setTableName(const QString& relativeFile);
    const QString& tableName() const { return m_tableName; }
    // The named index; empty means the order in which rows were added. Changing it on an
    // open table keeps the current row.
    bool setIndexName(const QString& name);
    QString indexName() const { return m_indexName; }

    bool open();
    void close();
    bool isOpen() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    const TableDef* definition() const { return m_def; }
    QString filePath() const;

    // User-fit text of the last failure (empty after a success), and its SQLite code.
    const QString& lastError() const { return m_lastError; }
    int lastErrorCode() const { return m_lastErrorCode; }

    // Range over the leading keys of the index; the cursor moves to the first row.
    bool setRange(const QVariantList& start, const QVariantList& end);
    void cancelRange();
    bool hasRange() const { return !m_rangeStart.isEmpty(); }
    bool setFilter(const Filter& filter);
    void clearFilter() { setFilter(Filter()); }

    bool first();
    bool last();
    bool next();
    bool prior();
    // Moves up to n rows on (back when negative); returns how many rows it moved.
    int moveBy(int n);
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty() const { return !m_hasRow; }
    // Exact match on the leading keys; on failure the cursor stays where it was.
    bool findKey(const QVariantList& keys);
    // The first row whose leading keys are at or after the given values; the last row
    // when there is none. False only when the range holds no rows.
    bool findNearest(const QVariantList& keys);
    bool locateRowId(qint64 rowId);
    // Re-reads the current row; when it is gone, moves to the row that now follows it.
    void refresh();
    qint64 recordCount();
    qint64 rowId() const { return m_hasRow ? m_row.rowId : 0; }

    // Reads up to n rows from the current row on without moving (for grids).
    struct Row {
        qint64 rowId = 0;
        qint64 version = 0;
        QVariantList values;
    };
    std::vector<Row> readAhead(int n);
    // Reads without moving the cursor, for grids that page through a long range: up to n
    // rows in index order from `from` (itself included when `inclusive`; the range's first
    // row when null), after skipping `skip` rows. False only on a read error.
    bool readRows(const Row* from, bool inclusive, qint64 skip, int n, std::vector<Row>* out);
    // The same backwards: up to n rows strictly before `from`, nearest first, after
    // skipping `skip` of them.
    bool readRowsBefore(const Row& from, qint64 skip, int n, std::vector<Row>* out);
    // How many rows lie strictly between `after` and `before` (null: the range's ends),
    // counting no further than `limit`. -1 on a read error.
    qint64 countRows(const Row* after, const Row* before, qint64 limit);
    // True when a filter is set and the rows it lets through are few enough to be found
    // through the filter's own index and sorted, rather than by walking the order's index
    // and testing every row: then counting and numbering the rows costs as little as
    // reading them. Counts the filter's rows again (up to a few thousand index entries).
    bool fewRows();
    // Every row the range and filter let through, counted in one pass over the narrowest
    // index that holds each field they test, without reading a row (a million index
    // entries take a few dozen milliseconds). -1 when no index holds them all, or on a
    // read error.
    qint64 indexCount();
    // A stamp of the file's committed state: it differs from an earlier one once anyone,
    // this process included, has committed a change to the file.
    std::pair<qint64, qint64> changeStamp();
    // Orders two rows as the index does (its keys, then the row id): <0, 0 or >0.
    int compareKeys(const Row& a, const Row& b) const;

    int fieldCount() const { return m_def ? int(m_def->fields.size()) : 0; }
    int fieldIndex(QStringView name) const { return m_def ? m_def->fieldIndex(name) : -1; }
    int fieldIndex(const char* name) const { return fieldIndex(QString::fromLatin1(name)); }
    const FieldDef& fieldDef(int i) const { return m_def->fields[size_t(i)]; }
    QVariant value(int i) const;
    bool setValue(int i, const QVariant& value);
    FieldRef fieldByName(QStringView name);
    FieldRef operator[](QStringView name) { return fieldByName(name); }
    FieldRef fieldByName(const char* name) { return fieldByName(QString::fromLatin1(name)); }
    FieldRef operator[](const char* name) { return fieldByName(QString::fromLatin1(name)); }
    bool isModified() const { return m_modified; }

    bool append();
    bool edit();
    bool post();
    void cancel();
    bool deleteRecord();
    // Set-based changes of every row the cursor reaches (range, filter and master applied),
    // each one statement, for commands over whole groups and accounts. They return the
    // number of rows changed, or -1 (with lastError) on failure; the cursor then stands on
    // the first row it still reaches. `limit` > 0 deletes at most that many rows per call,
    // so a long delete can report progress between calls.
    qint64 deleteAll(qint64 limit = 0);
    qint64 setFieldForAll(QStringView field, const QVariant& value);
    // The same for the rows among these (by row id) that the cursor reaches; keep the list
    // short (a few hundred), as each id is a bound value.
    qint64 setFieldForRows(QStringView field, const QVariant& value, const std::vector<qint64>& rowIds);

    // The detail follows the master's current row: its range is set to the master's
    // values of these fields ("ACTGRPORD;ACTNUMBER") whenever the master moves.
    bool setMasterSource(Table* master, const QString& masterFields);
    void clearMasterSource();

    // Whole-table lock: an exclusive lock on the file held until unlockTable or close.
    // Succeeds also when this table holds it already.
    bool lockTable();
    void unlockTable();
    bool isTableLocked() const { return m_locked; }

Q_SIGNALS:
    void afterOpen();
    void beforeClose();
    void afterScroll();
    void afterPost();
    void afterDelete();
    void afterCancel();
    void stateChanged();

private:
    friend class Transaction;
    friend class FieldRef;

    struct KeyCol {
        int field;       // index into the fields, -1 for the row id
        QByteArray sql;  // quoted column
        bool descending;
        bool noCase = false; // the column compares ASCII letters without case
    };

    bool fail(const QString& text, int code = 0);
    // deleteAll and setFieldForAll: the table is open and not being edited.
    bool readyForSetChange();
    qint64 setField(QStringView field, const QVariant& value, const std::vector<qint64>& rowIds);
    // Runs one statement over the reachable rows; rows changed, or -1 with the error.
    qint64 runSetChange(const QByteArray& sql, const QList<std::pair<FieldType, QVariant>>& binds,
                        const QString& action);
    bool failFromDb(const QString& action);
    void clearError();
    bool openHandle();
    bool checkSchema();
    bool probeIndexes();
    bool configureIndex(const QString& name);
    void invalidate();
    void rebind(std::shared_ptr<SqliteDb> db, const QString& schema);

    Statement* statement(const QByteArray& sql);
    QByteArray selectList() const;
    QByteArray qualifiedTable() const;
    // WHERE conditions of range, filter and master; binds are appended to `binds`.
    QByteArray baseConditions(QList<std::pair<FieldType, QVariant>>* binds) const;
    QByteArray orderBy(bool reverse) const;
    QByteArray keysetCondition(const Row& from, bool forward, bool inclusive,
                               QList<std::pair<FieldType, QVariant>>* binds) const;
    // `offset` >= 0 is bound after the limit ("LIMIT ? OFFSET ?").
    // A count(*) statement with its binds (and a last bound LIMIT when limit >= 0); -1 on
    // a read error.
    qint64 count(const QByteArray& sql, const QList<std::pair<FieldType, QVariant>>& binds, qint64 limit = -1);
    bool query(const QByteArray& sql, const QList<std::pair<FieldType, QVariant>>& binds, int limit,
               std::vector<Row>* out, qint64 offset = -1);
    bool fetchFrom(const Row& from, bool forward, int limit, std::vector<Row>* out);
    // How the rows of a filtered range are reached (see fewRows).
    enum class Plan { Planner, SortIndex, FilterFirst };
    void preparePlan();
    // The index that finds the filter's rows: it starts with the keys the range fixes and
    // then a field the filter holds to given values; one that holds every key of the order
    // and every field of the filter first. Empty when none does.
    QString filterIndex(bool* covered) const;
    // The INSERT of a new row (cached while the schema and the numbers to assign stay).
    QByteArray insertSql();
    QByteArray m_insertKey;
    QByteArray m_insertSql;
    // The index for indexCount; empty when none serves.
    QString countIndex() const;
    // The table, with the sort index named when the order's index must be walked.
    QByteArray source() const;
    // A key column as ORDER BY and keyset conditions name it: behind a unary "+" when
    // the filter's index must find the rows, so that SQLite cannot take the order's index.
    QByteArray keyColumn(const KeyCol& key) const;
    // SELECT of whole rows WHERE `where` in index order (reversed when asked), with a bound
    // LIMIT and, when `withOffset`, a bound OFFSET.
    QByteArray orderedSelect(const QByteArray& where, bool reverse, bool withOffset) const;
    bool fetchEdge(bool fromEnd);
    void setCurrent(Row row);
    void applyMasterRange();
    int keyCountFixedByRange() const;

    Connection* m_connection = nullptr;
    QString m_tableName;
    QString m_indexName;
    const TableDef* m_def = nullptr;
    std::shared_ptr<SqliteDb> m_db;
    std::shared_ptr<SqliteDb> m_pooled;
    QString m_schema = QStringLiteral("main");
    mutable QByteArray m_qualified;
    mutable QByteArray m_selectList;

    std::vector<KeyCol> m_keys; // index keys then the row id
    QVariantList m_rangeStart;
    QVariantList m_rangeEnd;
    Filter m_filter;
    Filter::Compiled m_filterSql;
    bool m_forceEmpty = false;
    Plan m_plan = Plan::Planner;
    QString m_filterIndex;
    bool m_planStale = true;
    // A filter letting through at most this many rows is served by its own index
    // (FilterFirst); with an index that holds the filter's fields and the order's keys
    // together, so that no row is read to sort, up to the larger figure.
    static constexpr qint64 kFewRows = 2048;
    static constexpr qint64 kFewCoveredRows = 65536;

    State m_state = State::Inactive;
    Row m_row;
    bool m_hasRow = false;
    bool m_eof = true;
    bool m_bof = true;
    std::deque<Row> m_ahead;
    std::deque<Row> m_behind;
    // Rows read ahead per query when stepping: a screenful at first, more as a scan goes on.
    static constexpr int kFirstBatch = 64;
    int m_batch = kFirstBatch;

    QVariantList m_edit;
    std::vector<bool> m_dirty;
    bool m_modified = false;
    bool m_conflictSeen = false;

    QPointer<Table> m_master;
    QStringList m_masterFields;
    QList<QMetaObject::Connection> m_masterLinks;

    bool m_locked = false;
    QString m_lastError;
    int m_lastErrorCode = 0;
};

} // namespace qvr
