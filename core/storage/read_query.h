#pragma once

#include "core/storage/filter.h"
#include "core/storage/money.h"
#include "core/storage/table.h"

#include <QDate>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

struct sqlite3_value;

namespace qvr {

// A read-only query over one table with others joined to it (an account with its payer,
// the payer's group and its user fields): every row of the result is one row of the base
// table, and each joined table adds the first of its rows, by row id, whose key fields
// equal the given fields of the base (or of an earlier join), or nothing when none does.
//
// Field names are "FIELD" (looked up in the base first, then in the joins in order) or
// "jN.FIELD" for the Nth join. Conditions are structured filters: every name is checked,
// every value is bound. The query runs on a handle of its own with the files attached, so
// the tables' own handles and cursors are left as they were.
//
// next() reads the rows in batches, each batch a short read of its own, so other
// workstations can commit while a long result is being read, and no more than one batch is
// ever held in memory. When an index of the base table gives the order, each batch goes on
// from the last row of the one before along that index, so the first rows are there at
// once however large the selection; otherwise run() first takes the ordered row ids of the
// selection into a private temporary table in one statement.
class ReadQuery {
public:
    // The tables must be open (so their files exist with every field of the catalogue).
    explicit ReadQuery(const Table& base);
    ~ReadQuery();
    ReadQuery(const ReadQuery&) = delete;
    ReadQuery& operator=(const ReadQuery&) = delete;

    // Joins a table: `on` pairs its key fields with the fields they must equal. Returns
    // the join's prefix ("j1"), or an empty text when a field is unknown (see error()).
    QString join(const Table& table, const QList<std::pair<QString, QString>>& on);
    // A column of the result; its index for value(), or -1 when the field is unknown.
    int addColumn(const QString& field);
    // The base table's row id as a column (a whole number).
    int addRowIdColumn();
    void setFilter(const Filter& filter) { m_filter = filter; }
    // Ascending on each field, then on the base table's row id.
    void setOrder(const QStringList& fields) { m_order = fields; }

    bool run();
    // The number of rows of the selection (counted on first use when run() did not have to);
    // -1 when they cannot be counted (see error()).
    qint64 size();
    // True when the rows are read along an index rather than from a sorted copy.
    bool stepsAlongIndex() const { return m_stepped; }
    // The next row of the result; false at the end or on a read error (error() tells).
    // A joined table that has no matching row gives null values.
    bool next();
    const QVariant& value(int column) const { return m_current->at(column); }

    // Count and sums per distinct value of the key fields over the filter, in key order.
    // Money sums are exact; sums of other number fields are floating point.
    struct Group {
        QVariantList keys;
        qint64 count = 0;
        QVariantList sums;           // the plain sums, then the positive sums
        QList<qint64> positiveRows;  // per positive sum: the rows that add to it
        std::vector<Money> spanSums; // per day-span bucket (see DaySpanSums)
    };
    // A money field summed per bucket of a day span: the whole days from the date field
    // `from` to the date field `to` (to `today` where `to` holds no date), in buckets of
    // `width` days: 1 to width days is bucket 0, the next width days 1, and so on up to
    // `last`, which takes every longer span; spans of 0 days or less, and rows without a
    // `from` date, are bucket 0. Summed inside the scan, so the grouping keeps its order.
    struct DaySpanSums {
        QString from;
        QString to;
        QString amount;
        QDate today;
        int width = 30;
        int last = 0;
    };
    struct AggregateExtras {
        std::optional<DaySpanSums> span;
        // Sums over only the rows where the field is above 0 (with the count of those rows).
        QStringList positiveSums;
    };
    bool aggregate(const QStringList& keys, const QStringList& sums, std::vector<Group>* out,
                   const AggregateExtras& extras = {});

    const QString& error() const { return m_error; }

private:
    struct Source {
        const TableDef* def = nullptr;
        QString path;
        QByteArray schema;                                // the attached schema ("main" for the base)
        QByteArray alias;                                 // "b", "j1", ...
        QList<std::pair<const FieldDef*, QByteArray>> on; // joined field, column it equals
        std::vector<int> needs;                           // earlier joins its key refers to
    };
    struct Resolved {
        int source = -1;
        const FieldDef* field = nullptr;
        QByteArray column;
    };
    bool resolve(const QString& name, Resolved* out);
    // Compiles the filter over the tables' columns, marking the tables it reads in `used`.
    bool compileFilter(std::vector<bool>& used, Filter::Compiled* where);
    bool open();
    // The FROM clause with the joins in `used` (and those they refer to); over the rows
    // the selection holds when `fromSelection`.
    QByteArray fromClause(std::vector<bool> used, bool fromSelection = false) const;
    bool fail(const QString& text);
    bool fetch();
    bool fetchStep();
    // Prepares reading along an index when the planner can; false only on an error.
    // `filterUsed` marks the tables the filter alone reads (what a count needs).
    bool prepareSteps(std::vector<bool> used, const std::vector<bool>& filterUsed, const Filter::Compiled& where,
                      const QByteArray& orderColumns, const QByteArray& order);
    bool registerSpanSums();

    std::vector<Source> m_sources;
    std::vector<Resolved> m_columns;
    Filter m_filter;
    QStringList m_order;
    std::shared_ptr<SqliteDb> m_db;
    bool m_ran = false;
    bool m_stepped = false;
    qint64 m_size = -1;
    // Stepping along an index: the batch statement (with and without the position to go
    // on from), its bound filter values, and the order fields of the last row read.
    QByteArray m_stepFirst, m_stepNext, m_countSql;
    QList<std::pair<FieldType, QVariant>> m_stepBinds;
    int m_orderCount = 0;
    // The order values of the last row read, as SQLite holds them, so that binding them
    // back compares exactly as the index sorts.
    struct ValueFree {
        void operator()(sqlite3_value* v) const;
    };
    std::vector<std::unique_ptr<sqlite3_value, ValueFree>> m_lastKey;
    qint64 m_lastRowId = 0;
    bool m_stepStarted = false;
    bool m_exhausted = false;
    qint64 m_lastPos = 0;
    std::vector<QVariantList> m_batch;
    size_t m_next = 0;
    const QVariantList* m_current = nullptr;
    QString m_error;
    static constexpr int kBatch = 512;
};

} // namespace qvr
