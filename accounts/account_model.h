#pragma once

#include "core/storage/table.h"

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QHash>
#include <QTimer>

#include <list>
#include <optional>
#include <set>
#include <unordered_map>

namespace qvr {

class AccountLookups;

// The account list of the Account Center over the window's own account table, in the
// table's index order, range and filter. It never holds the whole range: rows are read
// in pages of kPageRows as the view paints them, and only the last kCachedPages pages
// are kept. Row numbers come from checkpoints, the key of every kCheckpointRows-th row,
// found by a count that runs in short slices while the program is idle. The scroll bar
// takes its full length at once when an index counts the rows (see Table::indexCount);
// otherwise the row count is what has been counted so far, and grows within moments. A
// page far ahead of the checkpoints shows blank until the count reaches it.
class AccountGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        AccountNumber,
        PatientName,
        TotalCharges,
        DischargeDate,
        PrimaryCarrier,
        FollowUpDate,
        AssignedUser,
        AccountStatus,
        ClaimNumber,
        PatientSSN,
        ColumnCount
    };
    static constexpr int kPageRows = 64;
    static constexpr int kCachedPages = 24;
    static constexpr qint64 kCheckpointRows = 2048;
    enum Role { RowIdRole = Qt::UserRole + 1 };

    AccountGridModel(Table& accounts, const AccountLookups& lookups, QObject* parent = nullptr);

    // The field a column shows, and the field whose "ORD" index sorts it ("Assigned
    // User" sorts by USER, "Account Status" by STATTYPE).
    static QString columnField(int column);
    static QString columnSortField(int column);
    // The column sorted by the index, or -1.
    static int columnOfIndex(const QString& indexName);

    // Starts over from the table's first row (after a change of order, filter or data).
    void reload();
    // Forgets the rows read so far but keeps the count (a repaint shows current values).
    void dropPages();

    bool isCountComplete() const { return m_complete; }
    // Counts to the end now.
    void finishCount();
    // The row id shown at a row (reads its page when needed); 0 when none.
    qint64 rowIdAt(int row) const;
    // The row number of a row of the table (one the table's range and filter pass). -1
    // when the table is empty. A row beyond what the idle count reached is counted to
    // only up to countReach() rows on from the last checkpoint; farther on, its number is
    // a lower estimate and the rows around it are read from its key, so a jump shows at
    // once. When the count gets there the estimate is corrected: the rows from the first
    // estimated one on move by the difference (rowsRenumbered), current index included.
    // A page asked for more than countReach() rows past the last checkpoint likewise
    // waits for the count.
    int positionOf(const Table::Row& row);
    qint64 countReach() const { return m_countReach; }
    void setCountReach(qint64 rows) { m_countReach = std::max<qint64>(1, rows); }
    // True while rows are numbered from an estimate.
    bool hasEstimatedRows() const { return m_anchor.has_value(); }
    // The table's current row as a row of this model.
    static Table::Row currentRow(const Table& table);
    int cachedPages() const { return int(m_pages.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

Q_SIGNALS:
    void countCompleted();
    // The rows from `first` on were numbered from an estimate and now stand `delta` rows
    // further on (after a layoutChanged that moved the persistent indexes with them).
    void rowsRenumbered(int first, int delta);

private:
    struct Page {
        std::vector<Table::Row> rows;
        std::list<int>::iterator lru;
    };
    const Table::Row* rowAt(int row) const;
    const Page* page(int number) const;
    // One step of the count: the next checkpoint, or the end. False when nothing was left.
    bool countStep();
    // The count in one statement, ahead of the checkpoints, when an index gives it at once.
    void countAtOnce();
    // True for a page so far past the checkpoints counted that reading it would take long.
    bool isAheadOfCount(int number) const;
    // Repaints the pages left blank for the count that it has now reached.
    void showWaitingPages();
    void publishCount(qint64 known);
    void countSlice();
    // The exact row number of a row at or before the last checkpoint (or any row once
    // the count is complete).
    qint64 exactPosition(const Table::Row& row);
    void setAnchor(const Table::Row& row, qint64 position);
    // Called after counting: numbers the anchored rows exactly once the count passed them.
    void settleAnchor();
    bool readPage(int number, std::vector<Table::Row>* rows) const;

    Table& m_table;
    const AccountLookups& m_lookups;
    std::vector<int> m_fields;
    mutable std::unordered_map<int, Page> m_pages;
    mutable std::list<int> m_lru; // most recent first
    std::vector<Table::Row> m_checkpoints;
    qint64 m_known = 0;    // rows shown; the exact count once m_complete
    qint64 m_counted = 0;  // rows known to exist
    bool m_complete = true;
    bool m_countAhead = false; // the first idle slice counts the rows through an index
    bool m_few = false;              // the table finds the rows through its filter's index: any page reads fast
    mutable std::set<int> m_waiting; // pages asked for ahead of the count, shown blank
    QTimer m_countTimer;
    // A row found by key beyond the count: it stands at `position`, and the pages from
    // `zonePage` on are read from its key rather than from the checkpoints.
    struct Anchor {
        Table::Row row;
        qint64 position = 0;
        int zonePage = 0;
    };
    std::optional<Anchor> m_anchor;
    qint64 m_countReach = 16384;
};

} // namespace qvr
