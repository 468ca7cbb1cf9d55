#include "support/data_folder.h"

#include "core/helpers/file_helpers.h"

#include <QFile>

#include <sqlite3.h>

namespace qvr::test {

TestDataFolder::TestDataFolder() : m_connection(m_dir.path(), QStringLiteral(QVR_PROGRAM_DIR)) {}

bool TestDataFolder::installTemplate(const QString& templateName, const QString& fileName)
{
    return CopyFileTo(m_connection.startFilesFolder() + templateName + QStringLiteral(".adt"), file(fileName));
}

static sqlite3* openRaw(const QString& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 5000);
    return db;
}

bool sqlExec(const QString& path, const QString& sql)
{
    sqlite3* db = openRaw(path);
    if (!db)
        return false;
    const bool ok = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

QVariant sqlValue(const QString& path, const QString& sql)
{
    sqlite3* db = openRaw(path);
    if (!db)
        return {};
    sqlite3_stmt* st = nullptr;
    QVariant out;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
        switch (sqlite3_column_type(st, 0)) {
        case SQLITE_INTEGER:
            out = qint64(sqlite3_column_int64(st, 0));
            break;
        case SQLITE_FLOAT:
            out = sqlite3_column_double(st, 0);
            break;
        case SQLITE_NULL:
            break;
        default:
            out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

} // namespace qvr::test
