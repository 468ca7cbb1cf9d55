#include "admin/maintenance.h"

#include "admin/backup.h"
#include "core/helpers/table_helpers.h"
#include "core/storage/catalogue.h"
#include "core/storage/file_snapshot.h"
#include "core/storage/filter.h"
#include "core/storage/locks.h"
#include "core/storage/table_files.h"
#include "core/storage/transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace qvr {
namespace {

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// The template of a kept table file: the catalogue's by file name, UserNotes in Users/.
const TableDef* templateOf(const QString& rel)
{
    if (rel.contains(u'/'))
        return findTableDef(u"UserNotes");
    for (const TableDef& def : catalogue()) {
        if (QString::fromLatin1(def.fileName).compare(rel, Qt::CaseInsensitive) == 0)
            return &def;
    }
    return nullptr;
}

// True when the file holds every named index its table has in the catalogue.
bool hasNamedIndexes(const QString& path, const TableDef& def)
{
    QString err;
    auto db = SqliteDb::open(path, SqliteDb::Mode::Shared, &err);
    if (!db)
        return false;
    Statement st(db, "SELECT count(*) FROM sqlite_master WHERE type='index' AND upper(name) = upper(?)");
    if (!st.isValid())
        return false;
    for (const IndexDef& ix : def.indexes) {
        StatementRun run(st);
        st.bind(1, QString::fromLatin1(ix.name));
        if (st.step() != SQLITE_ROW || st.int64(0) == 0)
            return false;
    }
    return true;
}

// Opens a release file (made from the live table's template when missing) and the live table.
bool openPair(Table& merge, const QString& mergeName, Table& live, const QString& liveName, const char* kinds,
              bool (*openLive)(Table&), QString* error)
{
    if (!OpenTableFile(merge, mergeName, liveName, QString::fromLatin1(kinds))) {
        *error = QStringLiteral("The release file %1 cannot be opened.").arg(mergeName);
        return false;
    }
    if (!openLive(live)) {
        *error = QStringLiteral("The table %1 cannot be opened.").arg(liveName);
        return false;
    }
    return true;
}

// Commits one table's merge and only then removes its release file (the next merge takes
// the template). False with the reason when the commit failed: the file stays for a retry.
bool commitAndRemoveReleaseFile(Transaction& tx, Connection& connection, Table& live, Table& merge, QString* error)
{
    if (!tx.commit()) {
        *error = tx.error();
        return false;
    }
    live.close();
    const QString path = merge.filePath();
    merge.close();
    connection.release(path);
    QFile::remove(path);
    return true;
}

} // namespace

QString RepairResult::summary() const
{
    QStringList lines;
    lines << QStringLiteral("%1 database files were checked and their indexes rebuilt.").arg(checked - failures.size());
    if (!salvaged.isEmpty())
        lines << QStringLiteral("Damaged files rebuilt from what could be read of them: %1.").arg(salvaged.join(u", "));
    if (!failures.isEmpty())
        lines << QStringLiteral("Files that could not be repaired: %1.").arg(failures.join(u"; "));
    if (regrouped > 0)
        lines << QStringLiteral("%1 accounts without an account group were given one.").arg(regrouped);
    return lines.join(QStringLiteral("\n"));
}

RepairResult RepairDatabaseFiles(Connection& connection, double fallbackGroupNo, const MaintenanceProgress& progress)
{
    RepairResult result;
    const auto report = [&](const QString& stage, qint64 position, qint64 maximum) {
        if (progress)
            progress(stage, position, maximum);
    };
    MaintenanceLock lock;
    if (!lock.acquire(connection)) {
        result.message = QString::fromLatin1(kMaintenanceLockedMessage);
        return result;
    }
    result.ran = true;
    const QString data = connection.dataFolder();
    const QStringList files = UserTableFiles(data);
    report(QStringLiteral("Stage 2 of 4..."), 0, files.size());
    for (int i = 0; i < files.size(); ++i) {
        const QString& rel = files[i];
        const QString path = data + rel;
        ++result.checked;
        const TableDef* def = templateOf(rel);
        // The handle this process keeps would go on reading the file being replaced.
        connection.release(path);
        // Opening the file plays a hot journal back: it belongs to the file and is never removed.
        const QString problem = QuickCheckFile(path);
        bool rebuild = !problem.isEmpty() || (def && !hasNamedIndexes(path, *def));
        if (!rebuild) {
            QString err;
            auto db = SqliteDb::open(path, SqliteDb::Mode::Exclusive, &err);
            if (!db || !db->exec("REINDEX", &err))
                rebuild = true; // a REINDEX that fails means damage a rebuild deals with
        }
        if (rebuild) {
            const QString templatePath =
                def ? connection.startFilesFolder() + QString::fromLatin1(def->name) + QStringLiteral(".adt")
                    : QString();
            QString err;
            DamagedFileReport damaged;
            connection.release(path);
            // One attempt per file: one that cannot be replaced is reported and left.
            bool ok = RebuildTableFile(path, templatePath, &err, &damaged);
            if (!ok && !problem.isEmpty() && !damaged.found) {
                connection.release(path);
                ok = SalvageTableFile(path, templatePath, &err, &damaged);
            }
            if (!ok)
                result.failures << QStringLiteral("%1 (%2)").arg(native(rel), err);
            else if (damaged.found)
                result.salvaged << QStringLiteral("%1 (%2 rows recovered; the damaged file was kept as %3)")
                                       .arg(native(rel))
                                       .arg(damaged.recovered)
                                       .arg(QFileInfo(damaged.keptAs).fileName());
        }
        result.rebuilt << rel;
        report(QStringLiteral("Stage 2 of 4..."), i + 1, files.size());
    }

    report(QStringLiteral("Stage 4 of 4..."), 0, 1);
    double groupNo = fallbackGroupNo;
    if (groupNo <= 0) {
        Table groups(&connection);
        groups.setIndexName(QStringLiteral("ACTGRPORD"));
        if (OpenAccountGroups(groups) && groups.first() && !groups.isEmpty())
            groupNo = groups["ACTGRPORD"].asFloat();
    }
    if (groupNo > 0) {
        Table accounts(&connection);
        if (OpenTableFile(accounts, QStringLiteral("Accounts"), QStringLiteral("Accounts"),
                          QStringLiteral("adt, adi, adm")) &&
            accounts.setFilter(Filter::where(QStringLiteral("ACTGRPORD"), Filter::Op::IsEmpty) ||
                               Filter::where(QStringLiteral("ACTGRPORD"), Filter::Op::LessOrEqual, 0))) {
            const qint64 changed = accounts.setFieldForAll(u"ACTGRPORD", groupNo);
            if (changed < 0)
                result.failures
                    << QStringLiteral("Accounts without a group could not be given one (%1)").arg(accounts.lastError());
            else
                result.regrouped = changed;
        }
    }
    report(QStringLiteral("Stage 4 of 4..."), 1, 1);
    return result;
}

ReleaseMergeResult RunReleaseMerge(Connection& connection, const MaintenanceProgress& progress)
{
    ReleaseMergeResult result;
    const auto report = [&](const QString& stage, qint64 position, qint64 maximum) {
        if (progress)
            progress(stage, position, maximum);
    };
    MaintenanceLock lock;
    if (!lock.acquire(connection)) {
        result.message = QString::fromLatin1(kMaintenanceLockedMessage);
        return result;
    }
    result.ran = true;

    // Categories and subcategories: every release row replaces or joins the live one of its key.
    struct KeyedStep {
        const char* stage;
        const char* mergeName;
        const char* liveName;
        const char* kinds;
        bool (*openLive)(Table&);
        const char* index;
        QStringList keys;
        int* count;
    };
    const KeyedStep keyed[] = {
        {"Updating Master Letter Categories",
         "MergeCategories",
         "Categories",
         "adt, adi",
         OpenCategories,
         "CATIDENT",
         {QStringLiteral("CATIDENT")},
         &result.categories},
        {"Updating Master Letter Subcategories",
         "MergeSubCategories",
         "SubCategories",
         "adt, adi",
         OpenSubCategories,
         "CATSUBCAT",
         {QStringLiteral("CATIDENT"), QStringLiteral("SUBIDENT")},
         &result.subCategories},
    };
    for (const KeyedStep& step : keyed) {
        Table merge(&connection), live(&connection);
        merge.setIndexName(QString::fromLatin1(step.index));
        live.setIndexName(QString::fromLatin1(step.index));
        if (!openPair(merge, QString::fromLatin1(step.mergeName), live, QString::fromLatin1(step.liveName), step.kinds,
                      step.openLive, &result.message))
            return result;
        const qint64 rows = merge.recordCount();
        report(QString::fromLatin1(step.stage), 0, rows);
        Transaction tx({&live});
        qint64 done = 0;
        for (bool more = merge.first(); more && !merge.eof(); more = merge.next()) {
            QVariantList key;
            for (const QString& k : step.keys)
                key << merge[k].value();
            const bool found = live.findKey(key);
            if (!(found ? live.edit() : live.append())) {
                result.message = live.lastError();
                return result;
            }
            CopyRecordFields(merge, live);
            if (!live.post()) {
                result.message = live.lastError();
                return result;
            }
            ++*step.count;
            report(QString::fromLatin1(step.stage), ++done, rows);
        }
        if (!commitAndRemoveReleaseFile(tx, connection, live, merge, &result.message))
            return result;
    }

    // Master letters: a letter whose DATECHANGED is the same as the release's stays as the
    // user left it; a user's own letters are not in the release and are never touched.
    {
        Table merge(&connection), live(&connection);
        merge.setIndexName(QStringLiteral("CATSUBLET"));
        live.setIndexName(QStringLiteral("CATSUBLET"));
        if (!openPair(merge, QStringLiteral("MergeMasterLetters"), live, QStringLiteral("MasterLetters"),
                      "adt, adi, adm", OpenMasterLetters, &result.message))
            return result;
        const qint64 rows = merge.recordCount();
        report(QStringLiteral("Updating Master Letters"), 0, rows);
        static const char* const kCopied[] = {"CATIDENT", "SUBIDENT", "LETTERNAME", "LETTER",      "DEFAULT",
                                              "MISCSTR1", "MISCSTR2", "LETTERID",   "DATECHANGED", "LETTERTYPE",
                                              "MISCNUM1", "MISCNUM2", "LINK"};
        Transaction tx({&live});
        qint64 done = 0;
        for (bool more = merge.first(); more && !merge.eof(); more = merge.next()) {
            report(QStringLiteral("Updating Master Letters"), ++done, rows);
            const bool found =
                live.findKey({merge["CATIDENT"].value(), merge["SUBIDENT"].value(), merge["LETTERNAME"].value()});
            if (found && live["DATECHANGED"].asString() == merge["DATECHANGED"].asString())
                continue;
            if (!(found ? live.edit() : live.append())) {
                result.message = live.lastError();
                return result;
            }
            for (const char* name : kCopied) {
                const FieldRef from = merge.fieldByName(QString::fromLatin1(name));
                FieldRef to = live.fieldByName(QString::fromLatin1(name));
                if (from.isValid() && to.isValid())
                    to.setValue(from.value());
            }
            if (!live.post()) {
                result.message = live.lastError();
                return result;
            }
            ++result.letters;
        }
        if (!commitAndRemoveReleaseFile(tx, connection, live, merge, &result.message))
            return result;
    }

    // Notices: every release notice numbered above the live table's highest.
    {
        Table merge(&connection), live(&connection);
        merge.setIndexName(QStringLiteral("NOTICENO"));
        live.setIndexName(QStringLiteral("NOTICENO"));
        if (!openPair(merge, QStringLiteral("MergeNotices"), live, QStringLiteral("Notices"), "adt, adi, adm",
                      OpenNotices, &result.message))
            return result;
        const qint64 highest = live.last() && !live.isEmpty() ? live["NOTICENO"].asInteger() : 0;
        merge.setFilter(Filter::where(QStringLiteral("NOTICENO"), Filter::Op::Greater, highest));
        const qint64 rows = merge.recordCount();
        report(QStringLiteral("Updating Notices"), 0, rows);
        Transaction tx({&live});
        qint64 done = 0;
        for (bool more = merge.first(); more && !merge.eof(); more = merge.next()) {
            if (!live.append()) {
                result.message = live.lastError();
                return result;
            }
            CopyRecordFields(merge, live);
            if (!live.post()) {
                result.message = live.lastError();
                return result;
            }
            ++result.notices;
            report(QStringLiteral("Updating Notices"), ++done, rows);
        }
        if (!commitAndRemoveReleaseFile(tx, connection, live, merge, &result.message))
            return result;
    }
    result.ok = true;
    return result;
}

} // namespace qvr
