/*
 * Tracks running sessions by pairing each table row with a lock file whose path is built from the
 * row's SESSION key; a row counts as running only while that lock is alive. Signing in locks a
 * fresh key and then posts the row, and signing out deletes the row before dropping the lock. The
 * sweep and the queries open a Table of their own and share one liveness test.
 */
#include "admin/in_use.h"

#include "core/storage/table_files.h"

#include <QFile>
#include <QUuid>

namespace qvr {
namespace {

const QString kInUseFile = QStringLiteral("InUse.adt");

// A blank SESSION counts as dead without looking for a lock, so the sweep deletes such rows too.
bool rowIsLive(Connection& connection, Table& table)
{
    const QString key = table["SESSION"].asString().trimmed();
    return !key.isEmpty() && LivenessLock::isAlive(sessionLockPath(connection, key));
}

} // namespace

bool OpenInUse(Table& table)
{
    table.setIndexName(QStringLiteral("USERNO"));
    return OpenTableFile(table, QStringLiteral("InUse"), QStringLiteral("InUse"), QStringLiteral("adt, adi"));
}

bool InUseHousekeeping(Connection& connection)
{
    Table table(&connection);
    if (!OpenInUse(table))
        return false;
    // The first open provides the file; closing it keeps this handle from standing in the way of
    // the packing.
    table.close();
    PackTableFile(table, kInUseFile);

    if (!OpenInUse(table))
        return false;
    table.first();
    while (!table.isEmpty() && !table.eof()) {
        if (rowIsLive(connection, table)) {
            table.next();
            continue;
        }
        // Read before the delete, because afterwards the cursor may stand on another row.
        const QString key = table["SESSION"].asString().trimmed();
        const qint64 before = table.rowId();
        // A successful delete is expected to bring up the following row, so next() is called only
        // when the delete failed or the row id did not change. Without that step the loop would
        // test the same row forever.
        if (!table.deleteRecord() || table.rowId() == before) {
            table.next(); // another workstation's sweep or lock got in the way: leave it
            continue;
        }
        if (!key.isEmpty())
            QFile::remove(sessionLockPath(connection, key));
    }
    table.close();
    return true;
}

int LiveSessionCount(Connection& connection)
{
    Table table(&connection);
    if (!OpenInUse(table))
        return 0;
    int live = 0;
    for (table.first(); !table.isEmpty() && !table.eof(); table.next()) {
        if (rowIsLive(connection, table))
            ++live;
    }
    return live;
}

bool IsUserSignedIn(Connection& connection, const QString& userNo)
{
    Table table(&connection);
    // The range works on the USERNO index chosen in OpenInUse. A user may have several rows, and
    // one live row is enough.
    if (!OpenInUse(table) || !table.setRange({userNo}, {userNo}))
        return false;
    for (; !table.isEmpty() && !table.eof(); table.next()) {
        if (rowIsLive(connection, table))
            return true;
    }
    return false;
}

// Expects this session to have claimed its row already: its own row plus one other live row gives
// 2, hence true.
bool OtherSessionsRunning(Connection& connection) { return LiveSessionCount(connection) > 1; }

TInUseSession::TInUseSession(Connection* connection) : m_table(connection) { m_table.setObjectName(QStringLiteral("TblInUse")); }

TInUseSession::~TInUseSession() { release(); }

void TInUseSession::setConnection(Connection* connection)
{
    // The row belongs to the old connection's table, so it has to go before the switch.
    release();
    m_table.setConnection(connection);
}

bool TInUseSession::claim(const QString& userNo, QString* errorText)
{
    release();
    Connection* conn = m_table.connection();
    if (!conn)
        return false;
    const QString key = QUuid::createUuid().toString(QUuid::Id128);
    // The lock comes before the row, so a sweep never sees this row without it.
    if (!m_lock.acquire(sessionLockPath(*conn, key), errorText))
        return false;
    if (!OpenInUse(m_table) || !m_table.append()) {
        if (errorText)
            *errorText = m_table.lastError();
        m_lock.release();
        return false;
    }
    m_table["USERNO"].setValue(userNo);
    m_table["LOGGEDIN"].setValue(true);
    m_table["SESSION"].setValue(key);
    if (!m_table.post()) {
        if (errorText)
            *errorText = m_table.lastError();
        m_table.cancel();
        m_table.close();
        m_lock.release();
        return false;
    }
    // release() finds the row again by this id; 0 means there is no row to delete.
    m_rowId = m_table.rowId();
    m_userNo = userNo;
    m_table.edit();
    return true;
}

void TInUseSession::release()
{
    if (m_table.isOpen()) {
        m_table.cancel();
        // Only our own row: the cursor may have been moved by someone reading the table.
        if (m_rowId != 0 && m_table.locateRowId(m_rowId))
            m_table.deleteRecord();
        m_table.close();
    }
    m_rowId = 0;
    m_userNo.clear();
    m_lock.release();
}

} // namespace qvr
