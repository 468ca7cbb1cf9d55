/*
 * Finds table files in the data folder without regard to letter case and hands out one shared
 * SQLite handle per file. acquire keys the handles by absolute path and opens a file again when
 * its entry no longer passes isSameFile; release drops an entry. Changing the data folder forgets
 * every handle and visit mark.
 */
#include "core/storage/connection.h"

#include <QDir>
#include <QFileInfo>

namespace qvr {

Connection::Connection(const QString& dataFolder, const QString& programFolder)
{
    setDataFolder(dataFolder);
    setProgramFolder(programFolder);
}

void Connection::setDataFolder(const QString& folder)
{
    m_dataFolder = withTrailingSlash(folder);
    m_handles.clear();
    m_visited.clear();
}

void Connection::setProgramFolder(const QString& folder) { m_programFolder = withTrailingSlash(folder); }

QString Connection::resolveCaseless(const QString& base, const QString& relative)
{
    QString rel = relative;
    rel.replace(u'\\', u'/');
    QString path = withTrailingSlash(base);
    const QStringList parts = rel.split(u'/', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        QString found = part;
        // An exact name wins, so a folder is listed only when that fails. For "users/x.adt" with a
        // folder Users on disk, the listing of the base folder supplies "Users" and the search
        // goes on inside it.
        if (!QFileInfo::exists(path + part)) {
            const QStringList entries = QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            for (const QString& e : entries) {
                if (e.compare(part, Qt::CaseInsensitive) == 0) {
                    found = e;
                    break;
                }
            }
        }
        path += found;
        if (i + 1 < parts.size())
            path += u'/';
    }
    return path;
}

QString Connection::resolveDataPath(const QString& relative) const { return resolveCaseless(m_dataFolder, relative); }

std::shared_ptr<SqliteDb> Connection::acquire(const QString& path, QString* error)
{
    const QString key = QFileInfo(path).absoluteFilePath();
    if (auto it = m_handles.find(key); it != m_handles.end()) {
        if ((*it)->isSameFile())
            return *it;
        m_handles.erase(it);
    }
    // A failed open is not stored, so the next call tries again.
    auto db = SqliteDb::open(key, SqliteDb::Mode::Shared, error);
    if (db)
        m_handles.insert(key, db);
    return db;
}

} // namespace qvr

namespace qvr {
void Connection::release(const QString& path) { m_handles.remove(QFileInfo(path).absoluteFilePath()); }
} // namespace qvr
