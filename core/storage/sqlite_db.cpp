#include "core/storage/sqlite_db.h"

#include <QFileInfo>

#include <sqlite3.h>
#include <sys/stat.h>

Q_LOGGING_CATEGORY(lcStorage, "qvr.storage", QtInfoMsg)

namespace qvr {

SqliteDb::~SqliteDb()
{
    m_cache.clear(); // statements first: the handle cannot close while they exist
    if (m_db)
        sqlite3_close_v2(m_db);
}

static bool openWithFlags(const QString& path, int flags, QString* error, sqlite3** out)
{
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString detail = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        qCWarning(lcStorage) << "open" << path << detail;
        if (error)
            *error = detail;
        if (db)
            sqlite3_close_v2(db);
        return false;
    }
    *out = db;
    return true;
}

std::shared_ptr<SqliteDb> SqliteDb::open(const QString& path, Mode mode, QString* error, int* errorCode)
{
    if (errorCode)
        *errorCode = SQLITE_OK;
    if (!QFileInfo(path).isFile()) {
        if (error)
            *error = QStringLiteral("The file does not exist.");
        return {};
    }
    sqlite3* raw = nullptr;
    if (!openWithFlags(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, error, &raw))
        return {};
    std::shared_ptr<SqliteDb> db(new SqliteDb);
    db->m_db = raw;
    db->m_path = path;
    db->m_mode = mode;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        db->m_inode = st.st_ino;
        db->m_device = st.st_dev;
    }
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, mode == Mode::Exclusive ? 0 : kBusyTimeoutMs);
    const auto failed = [&] {
        if (errorCode)
            *errorCode = db->lastErrorCode();
        return std::shared_ptr<SqliteDb>();
    };
    // Rollback journal (the default) because data folders live on file shares where WAL
    // is unsafe; a full sync after every commit so other workstations see each post.
    // 16 MB of page cache: index maintenance on the account table's many indexes
    // otherwise rereads pages from disk on every insert. Savepoint journals in memory:
    // each row of a long loop is a savepoint, and a journal file took a write per page
    // it changed (some sixty for an account with its indexes).
    if (!db->exec("PRAGMA synchronous=FULL; PRAGMA cache_size=-16384; PRAGMA temp_store=MEMORY", error))
        return failed();
    if (mode == Mode::Exclusive) {
        // The lock is taken at once and kept until the handle closes.
        if (!db->exec("PRAGMA locking_mode=EXCLUSIVE", error) || !db->exec("BEGIN EXCLUSIVE", error)
            || !db->exec("COMMIT", error))
            return failed();
    }
    return db;
}

std::shared_ptr<SqliteDb> SqliteDb::create(const QString& path, QString* error)
{
    if (QFileInfo::exists(path)) {
        if (error)
            *error = QStringLiteral("The file exists already.");
        return {};
    }
    sqlite3* raw = nullptr;
    if (!openWithFlags(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, error, &raw))
        return {};
    std::shared_ptr<SqliteDb> db(new SqliteDb);
    db->m_db = raw;
    db->m_path = path;
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, kBusyTimeoutMs);
    return db;
}

bool SqliteDb::exec(const QByteArray& sql, QString* error)
{
    char* msg = nullptr;
    const int rc = sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, &msg);
    if (rc == SQLITE_OK)
        return true;
    const QString detail = QString::fromUtf8(msg ? msg : sqlite3_errstr(rc));
    sqlite3_free(msg);
    qCWarning(lcStorage) << m_path << sql.left(200) << detail;
    if (error)
        *error = detail;
    return false;
}

Statement* SqliteDb::cached(const QByteArray& sql)
{
    auto it = m_cache.find(sql);
    if (it != m_cache.end())
        return it->second.get();
    qCDebug(lcStorage) << "prepare" << m_path << sql;
    auto st = std::make_unique<Statement>(this, sql);
    if (!st->isValid())
        return nullptr;
    if (m_cache.size() > 256)
        m_cache.clear();
    return m_cache.emplace(sql, std::move(st)).first->second.get();
}

bool SqliteDb::isSameFile() const
{
    struct stat st {};
    return ::stat(QFile::encodeName(m_path).constData(), &st) == 0 && st.st_ino == m_inode && st.st_dev == m_device;
}

QString SqliteDb::lastErrorText() const { return QString::fromUtf8(sqlite3_errmsg(m_db)); }
int SqliteDb::lastErrorCode() const { return sqlite3_extended_errcode(m_db); }

Statement::Statement(std::shared_ptr<SqliteDb> db, const QByteArray& sql, QString* error)
    : m_keep(std::move(db)), m_db(m_keep.get()), m_sql(sql)
{
    prepare(error);
}

Statement::Statement(SqliteDb* db, const QByteArray& sql, QString* error) : m_db(db), m_sql(sql) { prepare(error); }

void Statement::prepare(QString* error)
{
    const int rc = sqlite3_prepare_v3(m_db->handle(), m_sql.constData(), int(m_sql.size()), SQLITE_PREPARE_PERSISTENT,
                                      &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        qCWarning(lcStorage) << m_db->path() << m_sql.left(300) << m_db->lastErrorText();
        if (error)
            *error = m_db->lastErrorText();
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

Statement::~Statement()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
}

Statement::Statement(Statement&& other) noexcept
    : m_keep(std::move(other.m_keep)), m_db(other.m_db), m_stmt(std::exchange(other.m_stmt, nullptr)),
      m_sql(std::move(other.m_sql))
{
}

Statement& Statement::operator=(Statement&& other) noexcept
{
    if (this != &other) {
        if (m_stmt)
            sqlite3_finalize(m_stmt);
        m_keep = std::move(other.m_keep);
        m_db = other.m_db;
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_sql = std::move(other.m_sql);
    }
    return *this;
}

void Statement::bindNull(int i) { sqlite3_bind_null(m_stmt, i); }
void Statement::bind(int i, qint64 v) { sqlite3_bind_int64(m_stmt, i, v); }
void Statement::bind(int i, double v) { sqlite3_bind_double(m_stmt, i, v); }
void Statement::bind(int i, const QString& v)
{
    const QByteArray u = v.toUtf8();
    sqlite3_bind_text(m_stmt, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}
void Statement::bind(int i, const QByteArray& blob)
{
    sqlite3_bind_blob(m_stmt, i, blob.constData(), int(blob.size()), SQLITE_TRANSIENT);
}

int Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        qCWarning(lcStorage) << m_db->path() << m_sql.left(300) << m_db->lastErrorText();
    return rc;
}

void Statement::reset()
{
    if (m_stmt) {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
}

qint64 Statement::int64(int col) const { return sqlite3_column_int64(m_stmt, col); }
double Statement::real(int col) const { return sqlite3_column_double(m_stmt, col); }
QString Statement::text(int col) const
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, col));
    const int n = sqlite3_column_bytes(m_stmt, col);
    return p && n > 0 ? QString::fromUtf8(p, n) : QString();
}
QByteArray Statement::blob(int col) const
{
    const auto* p = static_cast<const char*>(sqlite3_column_blob(m_stmt, col));
    return p ? QByteArray(p, sqlite3_column_bytes(m_stmt, col)) : QByteArray();
}
bool Statement::isNull(int col) const { return sqlite3_column_type(m_stmt, col) == SQLITE_NULL; }

QByteArray quoteIdentifier(const QString& name)
{
    QByteArray q = name.toUtf8();
    q.replace('"', "\"\"");
    return '"' + q + '"';
}

QByteArray quoteIdentifier(const char* name) { return quoteIdentifier(QString::fromUtf8(name)); }

bool isCorruptionCode(int code)
{
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT;
}

} // namespace qvr
