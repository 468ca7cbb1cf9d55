#include "core/storage/table_files.h"

#include "core/helpers/file_helpers.h"
#include "core/services/message_service.h"
#include "core/storage/file_snapshot.h"
#include "core/storage/table_schema.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QUrl>
#include <QtEndian>

#include <cstring>
#include <limits>
#include <memory>
#include <optional>

#include <sqlite3.h>

namespace qvr {
namespace {

QString tableNameInFile(const std::shared_ptr<SqliteDb>& db, const QString& schema, int* rc)
{
    Statement st(db, "SELECT name FROM " + quoteIdentifier(schema)
                         + ".sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                           "AND name NOT LIKE '\\_%' ESCAPE '\\' ORDER BY rootpage LIMIT 1");
    if (!st.isValid()) {
        *rc = db->lastErrorCode();
        return {};
    }
    StatementRun run(st);
    *rc = st.step();
    return *rc == SQLITE_ROW ? st.text(0) : QString();
}

// The catalogue's table whose file has that name (without extension), or null.
const TableDef* catalogueFile(const QString& base)
{
    for (const TableDef& def : catalogue()) {
        const QString known = QString::fromLatin1(def.fileName);
        if (!known.isEmpty() && known.section(u'.', 0, 0).compare(base, Qt::CaseInsensitive) == 0)
            return &def;
    }
    return nullptr;
}

// The file name a new table file gets: the catalogue's spelling when the name is one
// of its files ("PLevels" becomes "plevels.adt"), else the name given plus ".adt".
QString newFileName(const QString& fileName)
{
    QString rel = fileName;
    rel.replace(u'\\', u'/');
    const qsizetype slash = rel.lastIndexOf(u'/');
    const TableDef* def = catalogueFile(rel.mid(slash + 1));
    return def ? rel.left(slash + 1) + QString::fromLatin1(def->fileName) : rel + QStringLiteral(".adt");
}

// The table a file of that name must hold: its template's, or the catalogue's table of
// that file name; null when nothing says.
const TableDef* expectedTable(const QString& templateName, const QString& relative)
{
    return templateName.isEmpty() ? catalogueFile(relative.section(u'/', -1)) : findTableDef(templateName);
}

// The name of the table a file holds; empty when it cannot be read.
QString heldTable(Connection& conn, const QString& path)
{
    QString err;
    auto db = conn.acquire(path, &err);
    if (!db)
        return {};
    Statement* st = db->cached("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' "
                               "ESCAPE '\\' AND name NOT LIKE '\\_%' ESCAPE '\\' ORDER BY rootpage LIMIT 1");
    if (!st)
        return {};
    StatementRun run(*st);
    return st->step() == SQLITE_ROW ? st->text(0) : QString();
}

bool hasAllNamedIndexes(Connection& conn, const QString& path)
{
    QString err;
    auto db = conn.acquire(path, &err);
    if (!db)
        return false;
    if (db->isChecked())
        return true;
    int rc = 0;
    const TableDef* def = findTableDef(tableNameInFile(db, QStringLiteral("main"), &rc));
    if (!def)
        return false;
    Statement st(db, "SELECT count(*) FROM sqlite_master WHERE type='index' AND upper(name) = upper(?)");
    if (!st.isValid())
        return false;
    for (const IndexDef& ix : def->indexes) {
        StatementRun run(st);
        st.bind(1, QString::fromLatin1(ix.name));
        if (st.step() != SQLITE_ROW || st.int64(0) == 0)
            return false;
    }
    return true;
}

bool copyTemplate(const QString& templatePath, const QString& target)
{
    QDir().mkpath(QFileInfo(target).absolutePath());
    return CopyFileTo(templatePath, target);
}

// The super-journal a hot rollback journal names at its end, as SQLite writes it there
// during a commit of several files (the name, its length, its checksum, then the journal's
// magic number), or empty when it names none. A journal whose header has no magic number
// yet was cut short before it was synced: SQLite never plays it back, so it keeps nothing.
QString superJournalNamedIn(const QString& journalPath)
{
    static const unsigned char kMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
    QFile f(journalPath);
    if (!f.open(QIODevice::ReadOnly) || f.size() < 16 ||
        f.read(8) != QByteArray::fromRawData(reinterpret_cast<const char*>(kMagic), 8) || !f.seek(f.size() - 16))
        return {};
    const QByteArray tail = f.read(16);
    if (tail.size() != 16 || memcmp(tail.constData() + 8, kMagic, 8) != 0)
        return {};
    const quint32 length = qFromBigEndian<quint32>(tail.constData());
    quint32 sum = qFromBigEndian<quint32>(tail.constData() + 4);
    if (length == 0 || length > 65536 || qint64(length) > f.size() - 16 || !f.seek(f.size() - 16 - length))
        return {};
    const QByteArray name = f.read(length);
    for (const char c : name)
        sum -= quint32(int(c)); // as SQLite sums it: the bytes as (signed) char
    return name.size() == qsizetype(length) && sum == 0 ? QFile::decodeName(name) : QString();
}

// Whether the super-journal at `superPath` can go: none of the journals it lists names it
// once the hot ones were rolled back. The journals are listed as the committing workstation
// saw the folder; its first file's journal gives that folder's path there.
bool superJournalIsStale(const QString& superPath, const QString& mainName)
{
    QFile f(superPath);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QString folder = QFileInfo(superPath).absolutePath() + u'/';
    const QString superName = QFileInfo(superPath).fileName();
    const QString journalSuffix = QStringLiteral("-journal");
    QStringList journals;
    QString theirFolder;
    for (const QByteArray& entry : f.readAll().split('\0')) {
        if (entry.isEmpty())
            continue;
        if (!entry.endsWith("-journal"))
            return false; // not a list of journals: not SQLite's
        journals << QFile::decodeName(entry);
        if (QFileInfo(journals.back()).fileName() == mainName + journalSuffix)
            theirFolder = journals.back().chopped(mainName.size() + journalSuffix.size());
    }
    f.close();
    for (QString journal : std::as_const(journals)) {
        if (!theirFolder.isEmpty() && journal.startsWith(theirFolder))
            journal = folder + journal.mid(theirFolder.size());
        if (!QFileInfo(QFileInfo(journal).absolutePath()).isDir())
            return false; // a folder this workstation does not see: keep it
        if (QFileInfo(journal).size() == 0)
            continue;
        // Reading the journal's file rolls a hot journal back; SQLite removes the
        // super-journal itself when the last journal naming it goes.
        const QString file = journal.chopped(journalSuffix.size());
        QString err;
        if (auto db = QFileInfo::exists(file) ? SqliteDb::open(file, SqliteDb::Mode::Shared, &err) : nullptr) {
            sqlite3_busy_timeout(db->handle(), 0);
            db->exec("SELECT count(*) FROM sqlite_master");
        }
        if (QFileInfo(superJournalNamedIn(journal)).fileName() == superName)
            return false;
    }
    return true;
}

// A commit over several files writes a super-journal "<first file>-mj<random>" beside its
// first file and names it in each file's journal until the commit is through. A process
// killed in between can leave it behind with nothing naming it, and SQLite removes one only
// while rolling back a journal that names it. One is stale when no commit can be under way
// on its first file (whose write lock is held here meanwhile) and no journal names it.
void removeStaleSuperJournals(const QString& folder)
{
    static const QRegularExpression superName(QStringLiteral("^(.+)-mj[0-9A-F]{6}9[0-9A-F]{2}$"));
    const QDir dir(folder);
    const QStringList names = dir.entryList({QStringLiteral("*-mj*")}, QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        const QRegularExpressionMatch match = superName.match(name);
        const QString mainName = match.captured(1);
        const QString mainPath = dir.filePath(mainName);
        if (!match.hasMatch() || !QFileInfo(mainPath).isFile())
            continue;
        QString err;
        auto main = SqliteDb::open(mainPath, SqliteDb::Mode::Shared, &err);
        if (!main)
            continue;
        sqlite3_busy_timeout(main->handle(), 0);
        // Taking the lock also rolls back the first file's journal when it is hot.
        if (!main->exec("BEGIN IMMEDIATE", &err))
            continue;
        const QString superPath = dir.filePath(name);
        if (QFileInfo::exists(superPath) && superJournalIsStale(superPath, mainName) && QFile::remove(superPath))
            qCInfo(lcStorage) << "removed the stale super-journal" << superPath;
        main->exec("ROLLBACK");
    }
}

// Copies what can still be read of the table `def` in the damaged file at `damagedPath` into
// the same table of `into`, keeping the row ids. Rows are read in row-id order from the
// table's own pages, never through an index; where a part of the file cannot be read, the
// copy seeks past it to the nearest row that reads and goes on. Returns the rows copied.
qint64 salvageRows(const QString& damagedPath, const TableDef& def, SqliteDb& into)
{
    // A file cut short in the middle of a page would show that page's missing end as zeros,
    // and rows read from it as cut short too: only whole pages are read, from a copy when
    // the file ends with part of one.
    QString source = damagedPath;
    QFile damagedFile(damagedPath);
    if (!damagedFile.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray header = damagedFile.read(100);
    const quint16 sizeField = header.size() == 100 ? qFromBigEndian<quint16>(header.constData() + 16) : 0;
    const qint64 pageSize = sizeField == 1 ? 65536 : sizeField;
    std::unique_ptr<QTemporaryFile> wholePages;
    if (pageSize >= 512 && damagedFile.size() % pageSize != 0) {
        wholePages = std::make_unique<QTemporaryFile>(damagedPath + QStringLiteral(".salvage-XXXXXX"));
        if (!wholePages->open() || !damagedFile.seek(0))
            return 0;
        for (qint64 left = damagedFile.size() - damagedFile.size() % pageSize; left > 0;) {
            const QByteArray chunk = damagedFile.read(qMin<qint64>(left, 1 << 20));
            if (chunk.isEmpty() || wholePages->write(chunk) != chunk.size())
                return 0;
            left -= chunk.size();
        }
        wholePages->close();
        source = wholePages->fileName();
    }
    damagedFile.close();

    // Read-only and immutable: no lock to take and no journal to play on a file in this
    // state. A writable schema lets SQLite read a file shorter than its header says.
    sqlite3* raw = nullptr;
    const QByteArray uri = QUrl::fromLocalFile(source).toEncoded() + "?immutable=1";
    const int rc = sqlite3_open_v2(uri.constData(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> damaged(raw, sqlite3_close_v2);
    if (rc != SQLITE_OK || sqlite3_exec(raw, "PRAGMA writable_schema=ON", nullptr, nullptr, nullptr) != SQLITE_OK)
        return 0;

    // The columns the file has of those the catalogue knows.
    QByteArray columns = quoteIdentifier(kRowIdColumn) + ", " + quoteIdentifier(kVersionColumn);
    QByteArray params = "?, ?";
    int count = 2;
    {
        QSet<QString> present;
        sqlite3_stmt* info = nullptr;
        const QByteArray sql = "PRAGMA table_info(" + quoteIdentifier(def.name) + ')';
        if (sqlite3_prepare_v2(raw, sql.constData(), -1, &info, nullptr) == SQLITE_OK) {
            while (sqlite3_step(info) == SQLITE_ROW)
                present.insert(
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info, 1))).toUpper());
        }
        sqlite3_finalize(info);
        if (!present.contains(QString::fromLatin1(kRowIdColumn)))
            return 0;
        for (const FieldDef& f : def.fields) {
            if (present.contains(QString::fromLatin1(f.name).toUpper())) {
                columns += ", " + quoteIdentifier(f.name);
                params += ", ?";
                ++count;
            }
        }
    }
    const QByteArray rowId = quoteIdentifier(kRowIdColumn);
    const QByteArray selectSql =
        "SELECT " + columns + " FROM main." + quoteIdentifier(def.name) + " WHERE " + rowId + " >= ? ORDER BY " + rowId;
    sqlite3_stmt* read = nullptr;
    if (sqlite3_prepare_v2(raw, selectSql.constData(), -1, &read, nullptr) != SQLITE_OK) {
        sqlite3_finalize(read);
        return 0;
    }
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> readGuard(read, sqlite3_finalize);
    Statement write(&into,
                    "INSERT INTO main." + quoteIdentifier(def.name) + " (" + columns + ") VALUES (" + params + ')');
    if (!write.isValid())
        return 0;

    // Whether reading from `from` on gets past its first row (or finds the end).
    const auto readsFrom = [&](qint64 from) {
        sqlite3_reset(read);
        sqlite3_bind_int64(read, 1, from);
        const int step = sqlite3_step(read);
        sqlite3_reset(read);
        return step == SQLITE_ROW || step == SQLITE_DONE;
    };
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    qint64 copied = 0;
    qint64 from = 0; // SQLite numbers rows from 1
    for (;;) {
        sqlite3_reset(read);
        sqlite3_bind_int64(read, 1, from);
        qint64 next = from; // the first row id not read yet
        int step;
        while ((step = sqlite3_step(read)) == SQLITE_ROW) {
            const qint64 id = sqlite3_column_int64(read, 0);
            StatementRun run(write);
            for (int i = 0; i < count; ++i)
                sqlite3_bind_value(write.get(), i + 1, sqlite3_column_value(read, i));
            if (write.step() == SQLITE_DONE)
                ++copied;
            if (id == kMax) {
                step = SQLITE_DONE;
                break;
            }
            next = id + 1;
        }
        sqlite3_reset(read);
        if (step == SQLITE_DONE)
            break;
        // Unreadable from `next` on: look ahead for a row id from which reading works, one
        // by one at first (a page that can be read may hold just a few rows between ones that
        // cannot), then in growing steps, and narrow down to the nearest one after the gap.
        // Never `next` itself, so that every round gets further.
        constexpr qint64 kOneByOne = 1024;
        qint64 failing = next;
        std::optional<qint64> good;
        for (qint64 ahead = 1; ahead <= kMax - next;
             ahead = ahead < kOneByOne ? ahead + 1 : (ahead > kMax / 2 ? kMax : ahead * 2)) {
            if (readsFrom(next + ahead)) {
                good = next + ahead;
                break;
            }
            failing = next + ahead;
            if (ahead == kMax)
                break;
        }
        if (!good)
            break;
        while (*good - failing > 1) {
            const qint64 mid = failing + (*good - failing) / 2;
            if (readsFrom(mid))
                good = mid;
            else
                failing = mid;
        }
        from = *good;
    }
    return copied;
}

// The path a damaged file is kept under: "<name>.damaged-<date and time>", numbered when
// that is taken already.
QString asidePath(const QString& path)
{
    const QString base = path + QStringLiteral(".damaged-") + QDateTime::currentDateTime().toString(u"yyyyMMddHHmmss");
    QString aside = base;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = base + u'-' + QString::number(n);
    return aside;
}

// A file no longer readable as a table file: what can still be read of it goes into a fresh
// copy of its template, which takes its place; the damaged file is kept beside it under a
// new name, together with its journal (which belongs to it, not to the fresh file). With
// `keepUnlessRecovered` a file of which nothing could be read stays where it is instead.
bool replaceDamagedFile(const QString& path, const QString& templatePath, bool keepUnlessRecovered,
                        DamagedFileReport* report, QString* error)
{
    const auto failed = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    const TableDef* def = templatePath.isEmpty() ? nullptr : findTableDef(QFileInfo(templatePath).completeBaseName());
    if (!def)
        return failed(QStringLiteral("The file is damaged and has no template."));
    // Another workstation may be doing the same: only the file found damaged is replaced.
    const QFileInfo found(path);
    const qint64 foundSize = found.size();
    const QDateTime foundTime = found.lastModified();
    const QString fresh = path + QStringLiteral(".salvage");
    QFile::remove(fresh);
    QFile::remove(fresh + QStringLiteral("-journal"));
    if (!copyTemplate(templatePath, fresh))
        return failed(QStringLiteral("The damaged file could not be replaced."));
    qint64 recovered = 0;
    bool ok = false;
    {
        QString err;
        auto db = SqliteDb::open(fresh, SqliteDb::Mode::Shared, &err);
        // The template's own rows stay only when nothing could be read.
        ok = db && db->exec("BEGIN", &err) && db->exec("DELETE FROM main." + quoteIdentifier(def->name), &err);
        if (ok) {
            recovered = salvageRows(path, *def, *db);
            ok = db->exec(recovered > 0 ? "COMMIT" : "ROLLBACK", &err);
        }
    }
    const QFileInfo now(path);
    if (!now.exists() || now.size() != foundSize || now.lastModified() != foundTime) {
        QFile::remove(fresh);
        return failed(QStringLiteral("The damaged file was replaced meanwhile."));
    }
    if (report) {
        report->found = true;
        report->recovered = recovered;
        report->keptAs = path;
    }
    const QString aside = asidePath(path);
    const QString journal = path + QStringLiteral("-journal");
    if (!ok || (keepUnlessRecovered && recovered == 0) || !QFile::rename(path, aside)) {
        QFile::remove(fresh);
        return failed(ok ? QStringLiteral("The damaged file was not replaced.")
                         : QStringLiteral("The damaged file could not be replaced."));
    }
    if (QFileInfo::exists(journal))
        QFile::rename(journal, aside + QStringLiteral("-journal"));
    if (!QFile::rename(fresh, path)) {
        QFile::rename(aside, path);
        QFile::remove(fresh);
        return failed(QStringLiteral("The damaged file could not be replaced."));
    }
    if (report) {
        report->replaced = true;
        report->keptAs = aside;
    }
    qCWarning(lcStorage) << "damaged table file" << path << "kept as" << aside << "with" << recovered
                         << "rows read from it into the new file";
    return true;
}

const QString kMemoKind = QStringLiteral("adm");
const QString kIndexKind = QStringLiteral("adi");
const QString kDataKind = QStringLiteral("adt");

bool rebuild(const QString& path, const QString& templatePath, bool keepUnlessRecovered, DamagedFileReport* damaged,
             QString* error)
{
    // An empty file is no table file; opening it for writing would make it an empty database.
    if (QFileInfo(path).size() == 0)
        return replaceDamagedFile(path, templatePath, keepUnlessRecovered, damaged, error);
    QString err;
    int rc = 0;
    auto src = SqliteDb::open(path, SqliteDb::Mode::Exclusive, &err, &rc);
    if (!src && !isCorruptionCode(rc)) {
        if (error)
            *error = QStringLiteral("The file is in use.");
        return false;
    }
    const QString tableName = src ? tableNameInFile(src, QStringLiteral("main"), &rc) : QString();
    const TableDef* def = findTableDef(tableName);
    if (!def) {
        if (rc == SQLITE_ROW) {
            if (error)
                *error = QStringLiteral("The file holds no table this program knows.");
            return false;
        }
        // Not a table file any more: keep it for the repair, start afresh with what can be read.
        src.reset();
        return replaceDamagedFile(path, templatePath, keepUnlessRecovered, damaged, error);
    }

    // The columns both the file and the catalogue know; fields new to the catalogue start empty.
    QStringList columns{QString::fromLatin1(kRowIdColumn), QString::fromLatin1(kVersionColumn)};
    {
        Statement info(src, "PRAGMA table_info(" + quoteIdentifier(def->name) + ')');
        QSet<QString> present;
        StatementRun run(info);
        while (info.isValid() && info.step() == SQLITE_ROW)
            present.insert(info.text(1).toUpper());
        for (const FieldDef& f : def->fields) {
            if (present.contains(QString::fromLatin1(f.name).toUpper()))
                columns << QString::fromLatin1(f.name);
        }
    }
    QByteArray colSql;
    for (const QString& c : columns)
        colSql += (colSql.isEmpty() ? "" : ", ") + quoteIdentifier(c);

    const QString tmpPath = path + QStringLiteral(".rebuild");
    QFile::remove(tmpPath);
    QFile::remove(tmpPath + QStringLiteral("-journal"));
    bool ok = false;
    {
        auto tmp = SqliteDb::create(tmpPath, &err);
        ok = tmp && tmp->exec(createTableSql(*def), &err);
        tmp.reset();
        // Rows are read from the table itself, never through an index, so a damaged
        // index cannot stop the copy; indexes are built after the rows are in.
        ok = ok && src->exec("ATTACH " + quoteIdentifier(tmpPath).replace('"', '\'') + " AS rebuilt", &err);
        if (ok) {
            ok = src->exec("BEGIN", &err)
                 && src->exec("INSERT INTO rebuilt." + quoteIdentifier(def->name) + " (" + colSql + ") SELECT " + colSql
                                  + " FROM main." + quoteIdentifier(def->name) + " NOT INDEXED",
                              &err);
            for (const IndexDef& ix : def->indexes)
                ok = ok && src->exec(createIndexSql(*def, ix, QStringLiteral("rebuilt")), &err);
            for (const QByteArray& sql : implicitIndexSql(*def, QStringLiteral("rebuilt")))
                ok = ok && src->exec(sql, &err);
            ok = src->exec(ok ? "COMMIT" : "ROLLBACK", ok ? &err : nullptr) && ok;
            src->exec("DETACH rebuilt");
        }
    }
    if (ok) {
        // Copy the rebuilt pages into the original file, which keeps its identity: other
        // handles on it see new content, not a deleted file.
        auto rebuilt = SqliteDb::open(tmpPath, SqliteDb::Mode::Shared, &err);
        ok = false;
        if (rebuilt) {
            sqlite3_backup* backup = sqlite3_backup_init(src->handle(), "main", rebuilt->handle(), "main");
            if (backup) {
                const int step = sqlite3_backup_step(backup, -1);
                ok = sqlite3_backup_finish(backup) == SQLITE_OK && step == SQLITE_DONE;
            }
            if (!ok)
                err = src->lastErrorText();
        }
    }
    src.reset();
    QFile::remove(tmpPath);
    QFile::remove(tmpPath + QStringLiteral("-journal"));
    if (!ok) {
        qCWarning(lcStorage) << "rebuild of" << path << "failed:" << err;
        if (error)
            *error = err;
    }
    return ok;
}

} // namespace

QString PrepareDataFolder(const QString& folder, QString* errorText)
{
    const auto fail = [errorText](const QString& text) {
        if (errorText)
            *errorText = text;
        return QString();
    };
    if (folder.trimmed().isEmpty())
        return fail(QStringLiteral("No data folder was given."));
    const QString absolute = QDir(folder).absolutePath();
    const QString path = withTrailingSlash(absolute);
    const QFileInfo info(absolute);
    if (info.exists() && !info.isDir())
        return fail(QStringLiteral("The data folder %1 is a file, not a folder.").arg(QDir::toNativeSeparators(path)));
    // The per-user files live in Users/; a new data folder does not have it yet.
    if (!QDir().mkpath(path + QStringLiteral("Users")))
        return fail(QStringLiteral("The data folder %1 cannot be created.").arg(QDir::toNativeSeparators(path)));
    if (!QFileInfo(path).isWritable())
        return fail(QStringLiteral("The data folder %1 cannot be written to.").arg(QDir::toNativeSeparators(path)));
    // A restore that a crash cut short is completed before any table is opened.
    FinishInterruptedSwap(path);
    return path;
}

bool RebuildTableFile(const QString& path, const QString& templatePath, QString* error, DamagedFileReport* damaged)
{
    return rebuild(path, templatePath, false, damaged, error);
}

bool SalvageTableFile(const QString& path, const QString& templatePath, QString* error, DamagedFileReport* damaged)
{
    return replaceDamagedFile(path, templatePath, false, damaged, error);
}

void PackTableFile(Table& table, const QString& fileNameWithExtension)
{
    table.close();
    table.setTableName(fileNameWithExtension);
    if (!table.connection())
        return;
    const QString path = table.connection()->resolveDataPath(fileNameWithExtension);
    QString err;
    RebuildTableFile(path, QString(), &err); // failures are ignored: the pack is a courtesy
    table.connection()->release(path);
}

namespace {

// OpenTableFile; with `keepUnlessRecovered` a file of which nothing can be read any more is
// not replaced by its template but left in place and not opened.
bool openTableFile(Table& table, const QString& fileName, const QString& templateName, const QString& kinds,
                   bool keepUnlessRecovered)
{
    Connection* conn = table.connection();
    if (!conn)
        return false;
    const QString listed = kinds.toLower();
    const bool dataListed = listed.contains(kDataKind);
    const bool indexListed = listed.contains(kIndexKind);
    const QString templatePath =
        templateName.isEmpty() ? QString() : Connection::resolveCaseless(conn->startFilesFolder(), templateName + QStringLiteral(".adt"));

    QString relative = fileName;
    relative.replace(u'\\', u'/');
    QString dataRelative = relative + QStringLiteral(".adt");
    QString path = conn->resolveDataPath(dataRelative);
    const QString folder = QFileInfo(path).absolutePath();
    if (conn->firstVisit(folder))
        removeStaleSuperJournals(folder);

    bool result = true;
    bool repair = false;
    DamagedFileReport damaged;
    {
        if (dataListed && !QFileInfo::exists(path)) {
            repair = true;
            result = false;
            if (!templateName.isEmpty()) {
                dataRelative = newFileName(relative);
                path = conn->resolveDataPath(dataRelative);
                // The template arrives with its indexes: nothing to rebuild.
                result = QFileInfo::exists(templatePath) && copyTemplate(templatePath, path);
                repair = false;
            }
        }
        // A file copied over another table's file opens as that other table: refused before
        // anything would rebuild or replace it.
        const TableDef* expected = expectedTable(templateName, relative);
        if (result && expected && QFileInfo::exists(path)) {
            const QString held = heldTable(*conn, path);
            if (!held.isEmpty() && held.compare(QString::fromLatin1(expected->name), Qt::CaseInsensitive) != 0) {
                table.close();
                error(QStringLiteral("The file %1 holds the %2 table, not the %3 table. It was not opened, and nothing "
                                     "in it was changed. Restore the file from a backup.")
                          .arg(path, held, QString::fromLatin1(expected->name)));
                return false;
            }
        }
        // Memo data lives inside the one file, so only the index kind can be missing on
        // its own: a file without its named indexes gets them rebuilt.
        if (result && indexListed && !repair && !hasAllNamedIndexes(*conn, path))
            repair = true;
        if (result) {
            table.close();
            if (repair) {
                QString err;
                rebuild(path, templatePath, keepUnlessRecovered, &damaged, &err);
                conn->release(path);
            }
            table.setTableName(QDir(conn->dataFolder()).relativeFilePath(path));
            result = table.open();
            if (!result && !damaged.found && QFileInfo::exists(path) && !templateName.isEmpty() && indexListed) {
                // The open failed (a damaged index, say): rebuild from the rows and try again.
                QString err;
                const bool rebuilt = rebuild(path, templatePath, keepUnlessRecovered, &damaged, &err);
                conn->release(path);
                result = rebuilt && table.open();
            }
        }
    }
    if (keepUnlessRecovered && damaged.found && !damaged.replaced && damaged.recovered == 0) {
        table.close();
        error(QStringLiteral("The file %1 is damaged, and none of its users could be read. It was left as it is "
                             "rather than replaced by a new file, so that nobody gets in without signing in: restore "
                             "the file from a backup.")
                  .arg(path));
        return false;
    }
    if (damaged.replaced) {
        if (damaged.recovered > 0)
            warn(
                QStringLiteral("The file %1 was damaged. %2 records could still be read from it and were copied into a "
                               "new file in its place; any others are lost. The damaged file was kept as %3.")
                    .arg(path)
                    .arg(damaged.recovered)
                    .arg(damaged.keptAs));
        else
            warn(QStringLiteral("The file %1 was damaged, and none of its records could be read. A new file took its "
                                "place. The damaged file was kept as %2: restore the file from a backup if it held "
                                "records.")
                     .arg(path, damaged.keptAs));
    }
    if (!result) {
        inform(QStringLiteral("Unable to open the file: ") + conn->dataFolder() + dataRelative
               + QStringLiteral(".  Verify that the file exists and that you have sufficient access rights to the file and folder."));
    }
    return result;
}

} // namespace

bool OpenTableFile(Table& table, const QString& fileName, const QString& templateName, const QString& kinds)
{
    return openTableFile(table, fileName, templateName, kinds, false);
}

bool OpenGroupTable(Table& table, GroupTable which, double groupNo)
{
    static const struct {
        const char* name;
        const char* kinds;
    } tables[] = {
        {"Accounts", "adt, adi, adm"}, {"Fields", "adt, adi"},   {"Letters", "adt, adi, adm"}, {"Notes", "adt, adi, adm"},
        {"Links", "adt, adi"},         {"AdjClaim", "adt, adi"}, {"AdjSvc", "adt, adi"},       {"Services", "adt, adi, adm"},
    };
    const auto& t = tables[int(which)];
    const QString name = QString::fromLatin1(t.name);
    const bool ok = OpenTableFile(table, name, name, QString::fromLatin1(t.kinds));
    if (!ok)
        return false;
    if (!table.indexName().left(3).startsWith(u"ORD", Qt::CaseInsensitive)) {
        inform(name + QStringLiteral(" Table index must be set to one including the Account Group (ORD)."));
        return ok;
    }
    table.setRange({groupNo}, {groupNo});
    return ok;
}

#define QVR_OPENER(fn, file, templ, kinds)                                                                             \
    bool fn(Table& t) { return OpenTableFile(t, QStringLiteral(file), QStringLiteral(templ), QStringLiteral(kinds)); }

QVR_OPENER(OpenAccountGroups, "AccountGroups", "AccountGroups", "adt, adi, adm")
QVR_OPENER(OpenAgencies, "Agencies", "Agencies", "adt, adi, adm")
QVR_OPENER(OpenCarriers, "Carriers", "Carriers", "adt, adi, adm")
QVR_OPENER(OpenCategories, "Categories", "Categories", "adt, adi")
QVR_OPENER(OpenConfig, "Config", "Config", "adt, adm")
QVR_OPENER(OpenDenialTypes, "DenialTypes", "DenialTypes", "adt, adi")
QVR_OPENER(OpenLabels, "Labels", "Labels", "adt, adm")
QVR_OPENER(OpenMasterForms, "MasterForms", "MasterForms", "adt, adi, adm")
QVR_OPENER(OpenMasterLetters, "MasterLetters", "MasterLetters", "adt, adi, adm")
QVR_OPENER(OpenMenu, "Menu", "Menu", "adt, adi")
QVR_OPENER(OpenNotices, "Notices", "Notices", "adt, adi, adm")
QVR_OPENER(OpenAuditTrail, "PatientTracking", "PatientTracking", "adt, adi, adm")
QVR_OPENER(OpenPayerGroups, "PayerGroups", "PayerGroups", "adt, adi")
QVR_OPENER(OpenPriorityLevels, "PLevels", "PLevels", "adt")
QVR_OPENER(OpenReports, "Reports", "Reports", "adt, adi, adm")
QVR_OPENER(OpenStatusTypes, "StatType", "StatType", "adt")
QVR_OPENER(OpenSubCategories, "SubCategories", "SubCategories", "adt, adi")
QVR_OPENER(OpenTransImport, "TransImport", "TransImport", "adt, adm, adi")
QVR_OPENER(OpenAnsiCLP02, "AnsiCLP02", "AnsiCLP02", "adt, adi")
QVR_OPENER(OpenAnsiCAS02, "AnsiCAS02", "AnsiCAS02", "adt, adi")
QVR_OPENER(OpenAnsiLQ02, "AnsiLQ02", "AnsiLQ02", "adt, adi")
QVR_OPENER(OpenDBLocked, "DBLocked", "DBLocked", "adt")
#undef QVR_OPENER

// The users guard the sign-in: their file replaced by the template would let anyone in as
// the administrator, so one of which no user can be read any more stays and is not opened.
bool OpenUsers(Table& t)
{
    return openTableFile(t, QStringLiteral("Users"), QStringLiteral("Users"), QStringLiteral("adt, adi"), true);
}

bool OpenUserReports(Table& t, const QString& userNo)
{
    return OpenTableFile(t, QStringLiteral("Temp/") + userNo + QStringLiteral("Reports"), QStringLiteral("Reports"),
                         QStringLiteral("adt, adi, adm"));
}

bool OpenUserNotes(Table& t, const QString& userNo)
{
    return OpenTableFile(t, QStringLiteral("Users/") + userNo + QStringLiteral("Notes"), QStringLiteral("UserNotes"),
                         QStringLiteral("adt, adi, adm"));
}

} // namespace qvr
