#pragma once

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>

#include <memory>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

Q_DECLARE_LOGGING_CATEGORY(lcStorage)

namespace qvr {

// How long a statement waits for another workstation's lock before giving up.
inline constexpr int kBusyTimeoutMs = 8000;

// One open SQLite database handle. Owned through shared_ptr: tables on the same file
// share it, and statements keep it alive.
class Statement;

class SqliteDb {
public:
    enum class Mode { Shared, Exclusive };
    ~SqliteDb();
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    // Opens an existing file (never creates one). In Exclusive mode the handle takes an
    // exclusive lock at once and keeps it until closed; it fails at once when any other
    // connection holds a lock on the file.
    static std::shared_ptr<SqliteDb> open(const QString& path, Mode mode, QString* error, int* errorCode = nullptr);
    // Creates a new, empty database file (fails when the file exists).
    static std::shared_ptr<SqliteDb> create(const QString& path, QString* error);

    sqlite3* handle() const { return m_db; }
    const QString& path() const { return m_path; }
    Mode mode() const { return m_mode; }

    // Runs SQL without results. Errors are reported as user-fit text; detail goes to the log.
    bool exec(const QByteArray& sql, QString* error = nullptr);
    QString lastErrorText() const;
    // A prepared statement kept for this handle's life, shared by every table on the
    // file (each run is complete within one call, so sharing is safe). Null on error.
    Statement* cached(const QByteArray& sql);
    // Set once the file's structure and indexes were checked through this handle.
    bool isChecked() const { return m_checked; }
    void setChecked() { m_checked = true; }
    int lastErrorCode() const;

private:
    SqliteDb() = default;
    sqlite3* m_db = nullptr;
    QString m_path;
    Mode m_mode = Mode::Shared;
    bool m_checked = false;
    struct SqlHash {
        size_t operator()(const QByteArray& b) const noexcept { return qHash(b); }
    };
    std::unordered_map<QByteArray, std::unique_ptr<Statement>, SqlHash> m_cache;
    quint64 m_inode = 0;
    quint64 m_device = 0;

public:
    // True while the path still names the file this handle opened (not deleted,
    // renamed away or replaced by a restore).
    bool isSameFile() const;
};

// A prepared statement that resets itself when a run ends, so no read transaction is
// left open between calls (an open one would block other workstations' commits).
class Statement {
public:
    Statement() = default;
    Statement(std::shared_ptr<SqliteDb> db, const QByteArray& sql, QString* error = nullptr);
    // Without keeping the handle alive: for statements the handle itself owns.
    Statement(SqliteDb* db, const QByteArray& sql, QString* error = nullptr);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool isValid() const { return m_stmt != nullptr; }
    sqlite3_stmt* get() const { return m_stmt; }
    const QByteArray& sql() const { return m_sql; }

    void bindNull(int i);
    void bind(int i, qint64 v);
    void bind(int i, double v);
    void bind(int i, const QString& v);
    void bind(int i, const QByteArray& blob);

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    void reset();

    qint64 int64(int col) const;
    double real(int col) const;
    QString text(int col) const;
    QByteArray blob(int col) const;
    bool isNull(int col) const;

private:
    void prepare(QString* error);
    std::shared_ptr<SqliteDb> m_keep;
    SqliteDb* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    QByteArray m_sql;
};

// Resets a statement when it goes out of scope.
class StatementRun {
public:
    explicit StatementRun(Statement& s) : m_s(s) {}
    ~StatementRun() { m_s.reset(); }
    StatementRun(const StatementRun&) = delete;
    StatementRun& operator=(const StatementRun&) = delete;

private:
    Statement& m_s;
};

QByteArray quoteIdentifier(const QString& name);
QByteArray quoteIdentifier(const char* name);
// True for the error codes that mean the file itself is damaged.
bool isCorruptionCode(int code);

} // namespace qvr
