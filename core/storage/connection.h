#pragma once

#include "core/helpers/file_helpers.h"
#include "core/storage/sqlite_db.h"

#include <QHash>
#include <QString>

#include <memory>
#include <utility>

namespace qvr {

// The data-folder context every table is bound to: where the data files live, where
// the templates of StartFiles/ are, and the open file handles that tables on the same
// file share within this process.
class Connection {
public:
    Connection() = default;
    Connection(const QString& dataFolder, const QString& programFolder);

    // Folders always end in '/'; either separator is accepted. The data folder is to be
    // absolute (ProgramSettings::dataPath gives it so): table files are named relative to
    // it and resolved against it again, which a relative folder would make twice relative.
    void setDataFolder(const QString& folder);
    void setProgramFolder(const QString& folder);
    const QString& dataFolder() const { return m_dataFolder; }
    const QString& programFolder() const { return m_programFolder; }
    QString startFilesFolder() const { return m_programFolder + QStringLiteral("StartFiles/"); }
    bool isConnected() const { return !m_dataFolder.isEmpty(); }

    // The path of a file relative to the data folder ("Users\001Notes.adt"), matched
    // without regard to letter case component by component. When no such file exists,
    // the path it would have (existing folders in their own case, the rest as given).
    QString resolveDataPath(const QString& relative) const;
    static QString resolveCaseless(const QString& base, const QString& relative);

    // A shared handle on the file at `path` (an existing file). Tables on one file share it.
    std::shared_ptr<SqliteDb> acquire(const QString& path, QString* error);
    // Forgets the handle of a file: after it was replaced or rebuilt, and before it is
    // deleted (work copies), so no descriptor keeps a deleted file's space. Tables that
    // still hold the handle keep it until they close.
    void release(const QString& path);

    // True the first time it is asked about a folder (a file's folder, absolute), for work
    // done once per folder and connection.
    bool firstVisit(const QString& folder) { return !std::exchange(m_visited[folder], true); }

private:
    QString m_dataFolder;
    QString m_programFolder;
    // Handles stay open for the connection's life: an idle handle holds no lock, and
    // reopening a file would repeat its structure check.
    QHash<QString, std::shared_ptr<SqliteDb>> m_handles;
    QHash<QString, bool> m_visited;
};

} // namespace qvr
