#pragma once

#include "core/storage/table_files.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QString>

#include <functional>

#include <cstdio>

#include <sqlite3.h>

namespace qvr::bench {

// Runs SQL on a raw handle, saying on stderr what failed.
inline bool Exec(sqlite3* db, const char* sql)
{
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) == SQLITE_OK)
        return true;
    std::fprintf(stderr, "%s: %s\n", sql, err ? err : "?");
    sqlite3_free(err);
    return false;
}

// Drops the file's indexes before a bulk insert, which is then many times faster; returns
// their SQL for RebuildIndexes.
inline QList<QByteArray> DropIndexes(sqlite3* db)
{
    QList<QByteArray> names, sql;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT name, sql FROM sqlite_master WHERE type='index' AND sql IS NOT NULL", -1, &st,
                       nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        names << reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sql << reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    }
    sqlite3_finalize(st);
    for (const QByteArray& n : names)
        Exec(db, ("DROP INDEX \"" + n + "\"").constData());
    return sql;
}

inline bool RebuildIndexes(sqlite3* db, const QList<QByteArray>& sql)
{
    bool ok = true;
    for (const QByteArray& s : sql)
        ok = ok && Exec(db, s.constData());
    return ok;
}

// Runs SQL on the raw handle of the folder's notes table, made first through the storage
// layer (its layout and indexes) and let go by it, as bulk fills of notes want.
inline bool ExecOnNotes(const QString& folder, const QByteArray& sql)
{
    Connection conn(folder, QStringLiteral(QVR_PROGRAM_DIR));
    {
        Table notes(&conn);
        notes.setIndexName(QStringLiteral("ORDACTNUMBER"));
        if (!OpenGroupTable(notes, GroupTable::Notes, 1))
            return false;
    }
    const QString path = conn.resolveDataPath(QStringLiteral("Notes.ADT"));
    conn.release(path);
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        return false;
    const bool ok = Exec(db, sql.constData());
    sqlite3_close(db);
    return ok;
}

// Fills a benchmark's data folder the first time only (the marker "filled.txt" remembers
// it), saying how long that took; false when the fill failed.
inline bool FillOnce(const QString& folder, const std::function<bool(const QString&)>& fill, const char* what)
{
    if (QFile::exists(folder + QStringLiteral("/filled.txt")))
        return true;
    QElapsedTimer t;
    t.start();
    if (!fill(folder)) {
        std::fprintf(stderr, "filling %s failed\n", qPrintable(folder));
        return false;
    }
    QFile marker(folder + QStringLiteral("/filled.txt"));
    marker.open(QIODevice::WriteOnly);
    std::printf("filled %s in %.1f s\n", what, t.elapsed() / 1000.0);
    return true;
}

} // namespace qvr::bench
