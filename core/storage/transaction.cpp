#include "core/storage/transaction.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

namespace qvr {

Transaction::Transaction(std::initializer_list<Table*> tables)
{
    begin(std::vector<Table*>(tables));
}
Transaction::Transaction(const std::vector<Table*>& tables)
{
    begin(tables);
}

Transaction::~Transaction()
{
    if (m_active)
        rollback();
}

void Transaction::begin(const std::vector<Table*>& tables)
{
    m_tables = tables;
    std::vector<QString> files;
    for (Table* t : tables) {
        if (!t || !t->isOpen() || t->m_locked) {
            m_error = QStringLiteral("A table of the command is not open.");
            m_tables.clear();
            return;
        }
        const QString path = QFileInfo(t->m_pooled->path()).absoluteFilePath();
        if (std::find(files.begin(), files.end(), path) == files.end())
            files.push_back(path);
    }
    if (files.empty())
        return;
    if (int(files.size()) > kMaxFiles) {
        m_error = QStringLiteral("Too many files for one command.");
        m_tables.clear();
        return;
    }
    // The write locks are taken file by file in this order. Two commands that took them in
    // their callers' orders could each hold one file and wait for the other's until both
    // time out, so every command takes them in one order: the file names within the data
    // folder, which every workstation sees alike whatever its mount point.
    const QDir dataFolder(tables.front()->m_connection ? tables.front()->m_connection->dataFolder() : QString());
    std::vector<std::pair<QString, QString>> keyed;
    for (const QString& f : files)
        keyed.emplace_back(dataFolder.relativeFilePath(f).toLower(), f);
    std::sort(keyed.begin(), keyed.end());
    for (size_t i = 0; i < files.size(); ++i)
        files[i] = keyed[i].second;
    if (files.size() == 1) {
        // One file: its shared handle carries the transaction, and every table of this
        // process on that file sees the changes.
        m_host = m_tables.front()->m_pooled;
    } else {
        m_host = SqliteDb::open(files.front(), SqliteDb::Mode::Shared, &m_error);
        if (!m_host) {
            m_tables.clear();
            return;
        }
        for (size_t i = 1; i < files.size(); ++i) {
            QByteArray path = files[i].toUtf8();
            path.replace('\'', "''");
            if (!m_host->exec("ATTACH '" + path + "' AS f" + QByteArray::number(qulonglong(i)), &m_error)) {
                m_host.reset();
                m_tables.clear();
                return;
            }
        }
    }
    for (Table* t : m_tables) {
        const QString path = QFileInfo(t->m_pooled->path()).absoluteFilePath();
        const size_t i = size_t(std::find(files.begin(), files.end(), path) - files.begin());
        m_schemas.push_back(t->m_schema);
        if (files.size() > 1)
            t->rebind(m_host, i == 0 ? QStringLiteral("main") : QStringLiteral("f%1").arg(i));
    }
    // IMMEDIATE takes the write locks up front: a transaction that reads and only then
    // writes could fail under contention instead of waiting.
    if (!m_host->exec("BEGIN IMMEDIATE", &m_error)) {
        m_error = QStringLiteral("The data files are in use by another workstation. Please try again in a moment.");
        restore();
        return;
    }
    m_active = true;
    m_held.start();
}

void Transaction::restore()
{
    for (size_t i = 0; i < m_tables.size(); ++i) {
        Table* t = m_tables[i];
        if (t->m_db != t->m_pooled || t->m_schema != m_schemas[i])
            t->rebind(t->m_pooled, m_schemas[i]);
        else
            t->invalidate();
    }
    m_tables.clear();
    m_host.reset();
}

bool Transaction::commit()
{
    if (!m_active)
        return false;
    if (!m_host->exec("COMMIT", &m_error)) {
        rollback();
        return false;
    }
    m_active = false;
    restore();
    return true;
}

bool Transaction::commitAndContinue()
{
    if (!m_active || m_inUnit)
        return false;
    if (!m_host->exec("COMMIT", &m_error)) {
        rollback();
        return false;
    }
    // Between the two, other workstations waiting for the write locks get their turn. Their
    // wait polls the locks at intervals of up to a tenth of a second: a pause of a twentieth
    // of the time the locks were held (at most that tenth) lets them in at a small cost.
    QThread::msleep(std::min<qint64>(100, m_held.elapsed() / 20));
    if (!m_host->exec("BEGIN IMMEDIATE", &m_error)) {
        m_error = QStringLiteral("The data files are in use by another workstation. Please try again in a moment.");
        m_active = false;
        restore();
    }
    m_held.start();
    return true;
}

void Transaction::widenCache(int megabytes)
{
    if (!m_active || m_tables.empty() || m_host == m_tables.front()->m_pooled)
        return;
    std::vector<QString> schemas;
    for (Table* t : m_tables)
        schemas.push_back(t->m_schema);
    std::sort(schemas.begin(), schemas.end());
    schemas.erase(std::unique(schemas.begin(), schemas.end()), schemas.end());
    for (const QString& schema : schemas)
        m_host->exec("PRAGMA " + quoteIdentifier(schema) + ".cache_size=-" + QByteArray::number(megabytes * 1024));
}

void Transaction::rollback()
{
    if (!m_active)
        return;
    m_host->exec("ROLLBACK");
    m_active = false;
    m_inUnit = false;
    // Rows the tables show may have been rolled back: re-read them.
    std::vector<Table*> tables = m_tables;
    restore();
    for (Table* t : tables) {
        if (t->isOpen() && t->state() == Table::State::Browse)
            t->refresh();
    }
}

bool Transaction::beginUnit()
{
    if (!m_active || m_inUnit)
        return false;
    m_inUnit = m_host->exec("SAVEPOINT qvr_unit", &m_error);
    return m_inUnit;
}

bool Transaction::endUnit()
{
    if (!m_inUnit)
        return false;
    m_inUnit = false;
    return m_host->exec("RELEASE qvr_unit", &m_error);
}

void Transaction::undoUnit()
{
    if (!m_inUnit)
        return;
    m_inUnit = false;
    m_host->exec("ROLLBACK TO qvr_unit");
    m_host->exec("RELEASE qvr_unit");
    for (Table* t : m_tables) {
        if (t->state() == Table::State::Edit || t->state() == Table::State::Insert)
            t->cancel();
    }
}

BatchTransaction::BatchTransaction(std::vector<Table*> tables, int maxRows, int maxMs)
    : m_tables(std::move(tables)), m_maxRows(maxRows), m_maxMs(maxMs)
{
    m_tx = std::make_unique<Transaction>(m_tables);
    if (!m_tx->isActive())
        m_error = m_tx->error();
    m_clock.start();
}

// Like Transaction, what was not committed is rolled back: a loop left by an error or an
// early return must not commit the half-done group it stopped in.
BatchTransaction::~BatchTransaction() = default;

bool BatchTransaction::step()
{
    if (!m_tx || !m_tx->isActive())
        return false;
    if (++m_rows < m_maxRows && m_clock.elapsed() < m_maxMs)
        return true;
    if (!m_tx->commitAndContinue() || !m_tx->isActive()) {
        m_error = m_tx->error();
        return false;
    }
    m_rows = 0;
    m_clock.restart();
    return true;
}

bool BatchTransaction::finish()
{
    if (!m_tx || !m_tx->isActive())
        return m_error.isEmpty();
    const bool ok = m_tx->commit();
    if (!ok)
        m_error = m_tx->error();
    m_tx.reset();
    return ok;
}

} // namespace qvr
