#include "table_files.h"

#include "core/helpers/file_helpers.h"
#include "core/services/message_service.h"
#include "table_schema.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtEndian>

#include <cstring>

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

const QString kMemoKind = QStringLiteral("adm");
const QString kIndexKind = QStringLiteral("adi");
const QString kDataKind = QStringLiteral("adt");

} // namespace

bool RebuildTableFile(const QString& path, const QString& templatePath, QString* error)
{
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
        // Not a table file any more: keep it for the repair, start afresh from the template.
        src.reset();
        if (templatePath.isEmpty()) {
            if (error)
                *error = QStringLiteral("The file is damaged and has no template.");
            return false;
        }
        const QString aside = path + QStringLiteral(".damaged-") + QDateTime::currentDateTime().toString(u"yyyyMMddHHmmss");
        if (!QFile::rename(path, aside) || !copyTemplate(templatePath, path)) {
            if (error)
                *error = QStringLiteral("The damaged file could not be replaced.");
            return false;
        }
        qCWarning(lcStorage) << "damaged table file moved to" << aside;
        return true;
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

bool OpenTableFile(Table& table, const QString& fileName, const QString& templateName, const QString& kinds)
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
                RebuildTableFile(path, templatePath, &err);
                conn->release(path);
            }
            table.setTableName(QDir(conn->dataFolder()).relativeFilePath(path));
            result = table.open();
            if (!result && QFileInfo::exists(path) && !templateName.isEmpty() && indexListed) {
                // The open failed (a damaged index, say): rebuild from the rows and try again.
                QString err;
                const bool rebuilt = RebuildTableFile(path, templatePath, &err);
                conn->release(path);
                result = rebuilt && table.open();
            }
        }
    }
    if (!result) {
        inform(QStringLiteral("Unable to open the file: ") + conn->dataFolder() + dataRelative
               + QStringLiteral(".  Verify that the file exists and that you have sufficient access rights to the file and folder."));
    }
    return result;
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
QVR_OPENER(OpenUsers, "Users", "Users", "adt, adi")
QVR_OPENER(OpenTransImport, "TransImport", "TransImport", "adt, adm, adi")
QVR_OPENER(OpenAnsiCLP02, "AnsiCLP02", "AnsiCLP02", "adt, adi")
QVR_OPENER(OpenAnsiCAS02, "AnsiCAS02", "AnsiCAS02", "adt, adi")
QVR_OPENER(OpenAnsiLQ02, "AnsiLQ02", "AnsiLQ02", "adt, adi")
QVR_OPENER(OpenDBLocked, "DBLocked", "DBLocked", "adt")
#undef QVR_OPENER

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
