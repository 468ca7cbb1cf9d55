#pragma once

#include "core/storage/table.h"

#include <QElapsedTimer>

#include <initializer_list>
#include <vector>

namespace qvr {

// All-or-nothing work over one or more open tables. The tables' files are joined on
// one SQLite handle (attached) for the transaction's life, so a command that changes
// several files commits them together, and an error or a crash part-way leaves every
// file as it was. Rolls back unless committed. Every table the command writes must be
// in the list: another table on the same file would wait for this one's lock.
class Transaction {
public:
    explicit Transaction(std::initializer_list<Table*> tables);
    explicit Transaction(const std::vector<Table*>& tables);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool isActive() const { return m_active; }
    const QString& error() const { return m_error; }
    bool commit();
    void rollback();
    // Commits what was done so far and begins the next transaction on the same handles, so
    // that a long loop committing in groups keeps its page cache and prepared statements
    // (a fresh handle per group reads every index page again). True when the commit
    // succeeded; isActive() then tells whether the next transaction could begin (when it
    // could not, error() says why and the tables are back on their own handles).
    bool commitAndContinue();
    // A larger page cache for a long loop over files joined to a handle of this transaction's
    // own (the shared handles of single-file transactions keep theirs). It lasts as long as
    // the transaction, across commitAndContinue.
    void widenCache(int megabytes);

    // One unit of work inside the transaction (an SQLite savepoint), for loops that keep
    // each row's changes all-or-nothing while committing rows in groups: undoing the unit
    // leaves the rest of the transaction as it was. Units do not nest. Tables left in
    // edit or insert state by an undone unit are cancelled.
    bool beginUnit();
    bool endUnit();
    void undoUnit();

    // SQLite joins at most ten files to one handle besides the first.
    static constexpr int kMaxFiles = 11;

private:
    void begin(const std::vector<Table*>& tables);
    void restore();

    std::vector<Table*> m_tables;
    std::vector<QString> m_schemas;
    std::shared_ptr<SqliteDb> m_host;
    bool m_active = false;
    bool m_inUnit = false;
    QElapsedTimer m_held; // since the write locks were last taken
    QString m_error;
};

// Groups the posts of a long loop (imports, merges, moves) into short transactions,
// so other workstations see progress within moments and a crash loses at most the
// open group, never a committed row. The last group is committed by finish(); without
// it the open group is rolled back.
class BatchTransaction {
public:
    BatchTransaction(std::vector<Table*> tables, int maxRows = 300, int maxMs = 250);
    ~BatchTransaction();
    // After each unit of work: commits and starts a new group when the group is full.
    bool step();
    bool finish();
    const QString& error() const { return m_error; }

private:
    std::vector<Table*> m_tables;
    std::unique_ptr<Transaction> m_tx;
    int m_maxRows;
    int m_maxMs;
    int m_rows = 0;
    QElapsedTimer m_clock;
    QString m_error;
};

} // namespace qvr
