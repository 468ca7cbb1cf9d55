/*
 * Copies the table files of a data folder as of one moment, checks such files, and swaps a set of
 * new files into the folder in a way that survives a crash. For a swap, NewSwapStagingFolder makes
 * the staging folder, the caller fills it, and SwapInTableFiles syncs the files, writes a plan and
 * lets applyPlan carry it out by renames. The plan file is the shared state: while a whole one
 * exists, FinishInterruptedSwap carries the swap forward, and without one it discards the staged
 * files.
 */
#include "core/storage/file_snapshot.h"

#include "core/helpers/file_helpers.h"
#include "core/storage/catalogue.h"
#include "core/storage/sqlite_db.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace qvr {
namespace {

// Inside this folder, new/ holds the staged files, old/ the files they replace, and the plan file
// lists the steps. It lies in the data folder so that each move is a rename.
const QString kSwapFolder = QStringLiteral(".swap");
const QString kPlanFile = QStringLiteral("plan");

bool isStaffNotesName(const QString& name)
{
    // At least one character must come before "Notes", and no separator may: "001Notes.adt"
    // matches, "Notes.adt" does not.
    static const QRegularExpression re(QStringLiteral("^[^/\\\\]+Notes\\.adt$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(name).hasMatch();
}

// The catalogue's table files that users keep, lower-cased.
const QSet<QString>& keptFileNames()
{
    static const QSet<QString> names = [] {
        QSet<QString> s;
        for (const TableDef& def : catalogue()) {
            const QString file = QString::fromLatin1(def.fileName);
            // Tables without a fixed file name are passed over, and so are the two files that hold
            // running state and not user data.
            if (file.isEmpty() || file.compare(QLatin1String("InUse.adt"), Qt::CaseInsensitive) == 0 ||
                file.compare(QLatin1String("DBLocked.adt"), Qt::CaseInsensitive) == 0)
                continue;
            s.insert(file.toLower());
        }
        return s;
    }();
    return names;
}

bool syncPath(const QString& path)
{
    // Read-only opening also works for a folder, where fsync makes new, renamed and removed
    // entries durable. A missing path gives false, which callers ignore for folders that need not
    // exist, such as Users.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

QString checkFile(const QString& path, const char* pragma)
{
    QString err;
    auto db = SqliteDb::open(path, SqliteDb::Mode::Shared, &err);
    if (!db)
        return err.isEmpty() ? QStringLiteral("it cannot be opened") : err;
    Statement st(db, pragma, &err);
    if (!st.isValid())
        return err.isEmpty() ? db->lastErrorText() : err;
    StatementRun run(st);
    QStringList problems;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        const QString line = st.text(0);
        if (line != QLatin1String("ok"))
            problems << line;
    }
    if (rc != SQLITE_DONE)
        problems << db->lastErrorText();
    return problems.join(u"; ");
}

// Moves `from` to `to` (making to's folder), with the rollback journal that belongs to it.
bool moveWithJournal(const QString& from, const QString& to)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    // QFile::rename does not overwrite, so the place has to be free first.
    QFile::remove(to);
    if (!QFile::rename(from, to))
        return false;
    // SQLite finds a rollback journal by the database's name. Left behind, it would be missing
    // when the moved file needs it for recovery, and would lie beside whatever file takes the old
    // name.
    const QString journal = from + QStringLiteral("-journal");
    if (QFileInfo::exists(journal)) {
        QFile::remove(to + QStringLiteral("-journal"));
        QFile::rename(journal, to + QStringLiteral("-journal"));
    }
    return true;
}

struct Plan {
    QStringList put;
    QStringList drop;
};

bool readPlan(const QString& path, Plan* plan)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // "put A.adt", "drop B.adt" and "end" on three lines give one entry in each list. Names stand
    // one to a line, so a name cannot contain a line break.
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // The last line marks a plan written whole; a torn one is never acted on.
    if (lines.isEmpty() || lines.constLast() != QLatin1String("end"))
        return false;
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("put ")))
            plan->put << line.mid(4);
        else if (line.startsWith(QLatin1String("drop ")))
            plan->drop << line.mid(5);
    }
    return true;
}

struct Step {
    QString live;  // the data folder's file
    QString aside; // where the file it replaced went ("" when there was none)
    QString staged;
};

// Carries out a plan. Steps already done (by a run that a crash stopped) are recognised
// by their staged file being gone. `done` lists what was done, for undoing.
bool applyPlan(const QString& dataFolder, const Plan& plan, std::vector<Step>* done, QString* error)
{
    const QString swap = dataFolder + kSwapFolder + u'/';
    for (const QString& rel : plan.put) {
        const QString staged = swap + QStringLiteral("new/") + rel;
        // SwapInTableFiles has made sure that each staged file exists before the plan is written,
        // so a missing one can only mean that its rename was already done.
        if (!QFileInfo::exists(staged))
            continue;
        Step step{Connection::resolveCaseless(dataFolder, rel), {}, staged};
        // After a crash between the two renames the live file is already in old/ and the staged
        // one still waits. The live path is then free, and only the second rename is left to do.
        if (QFileInfo::exists(step.live)) {
            step.aside = swap + QStringLiteral("old/") + rel;
            if (!moveWithJournal(step.live, step.aside)) {
                *error = QStringLiteral("%1 could not be moved aside.").arg(QDir::toNativeSeparators(step.live));
                return false;
            }
        }
        QDir().mkpath(QFileInfo(step.live).absolutePath());
        if (!QFile::rename(staged, step.live)) {
            // This step is not yet in `done`, so the caller's undoing would miss it; the old file
            // is put back here.
            if (!step.aside.isEmpty())
                moveWithJournal(step.aside, step.live);
            *error = QStringLiteral("%1 could not be put in place.").arg(QDir::toNativeSeparators(step.live));
            return false;
        }
        done->push_back(step);
    }
    for (const QString& rel : plan.drop) {
        const QString live = Connection::resolveCaseless(dataFolder, rel);
        // Already moved aside by an earlier run, or never there: nothing to do in either case.
        if (!QFileInfo::exists(live))
            continue;
        const QString aside = swap + QStringLiteral("old/") + rel;
        if (!moveWithJournal(live, aside)) {
            *error = QStringLiteral("%1 could not be moved aside.").arg(QDir::toNativeSeparators(live));
            return false;
        }
        done->push_back({live, aside, {}});
    }
    // The renames must be durable before the caller deletes the plan, or a power loss could leave
    // them half done with nothing to complete them from.
    syncPath(dataFolder);
    syncPath(dataFolder + QStringLiteral("Users"));
    return true;
}

} // namespace

bool IsUserTableFile(const QString& relativePath)
{
    QString rel = relativePath;
    rel.replace(u'\\', u'/');
    // Empty parts are kept, so "/Accounts.adt" splits into two parts and fails, as does
    // "../Accounts.adt". Only a bare name or one directly under Users can pass.
    const QStringList parts = rel.split(u'/');
    if (parts.size() == 1)
        return keptFileNames().contains(parts[0].toLower());
    return parts.size() == 2 && parts[0].compare(QLatin1String("Users"), Qt::CaseInsensitive) == 0 &&
           isStaffNotesName(parts[1]);
}

QStringList UserTableFiles(const QString& dataFolder)
{
    QStringList files;
    const QDir dir(dataFolder);
    // Catalogue order, so that archives list the tables the same way every time.
    QHash<QString, QString> present;
    // Maps the lower-cased name to the name on disk, so the catalogue can be matched in any letter
    // case while the list returns names that open as they are.
    for (const QString& name : dir.entryList(QDir::Files))
        present.insert(name.toLower(), name);
    for (const TableDef& def : catalogue()) {
        const QString key = QString::fromLatin1(def.fileName).toLower();
        if (keptFileNames().contains(key) && present.contains(key))
            files << present.value(key);
    }
    const QString users = Connection::resolveCaseless(dataFolder, QStringLiteral("Users"));
    QStringList notes = QDir(users).entryList(QDir::Files, QDir::Name);
    for (const QString& name : std::as_const(notes)) {
        if (isStaffNotesName(name))
            files << QFileInfo(users).fileName() + u'/' + name;
    }
    return files;
}

// The paths are joined to the folder as given, so they need the letter case found on disk, as
// UserTableFiles returns it. After an error or a cancel, the copies made so far stay in
// targetFolder.
SnapshotResult SnapshotTableFiles(const QString& dataFolder, const QStringList& relativePaths,
                                  const QString& targetFolder, const std::function<bool(qint64)>& progress)
{
    SnapshotResult result;
    const QString base = withTrailingSlash(dataFolder);
    const QString target = withTrailingSlash(targetFolder);
    std::vector<std::shared_ptr<SqliteDb>> sources;
    const auto endReads = [&] {
        for (auto& db : sources)
            db->exec("ROLLBACK");
    };
    // Read locks on every file first: from here on no commit can change any of them.
    for (const QString& rel : relativePaths) {
        QString err;
        auto db = SqliteDb::open(base + rel, SqliteDb::Mode::Shared, &err);
        // BEGIN alone takes no lock in SQLite; the first read does. The count on sqlite_master is
        // there only to make that read happen.
        if (!db || !db->exec("BEGIN", &err) || !db->exec("SELECT count(*) FROM sqlite_master", &err)) {
            // The failing file may already have an open transaction, so it joins the list before
            // endReads rolls back.
            if (db)
                sources.push_back(db);
            endReads();
            result.error = QStringLiteral("%1 could not be read: %2").arg(QDir::toNativeSeparators(rel), err);
            return result;
        }
        sources.push_back(db);
    }
    qint64 bytes = 0;
    for (size_t i = 0; i < sources.size(); ++i) {
        const QString rel = relativePaths[int(i)];
        const QString to = target + rel;
        QDir().mkpath(QFileInfo(to).absolutePath());
        QFile::remove(to);
        sqlite3* dst = nullptr;
        // sqlite3_open_v2 can return a handle even when it fails. The guard closes it on every way
        // out, and the message below can still be read from it.
        int rc = sqlite3_open_v2(QFile::encodeName(to).constData(), &dst,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        const std::unique_ptr<sqlite3, int (*)(sqlite3*)> dstGuard(dst, sqlite3_close_v2);
        // The target is a new file, so there is no older content for a journal to protect. Nothing
        // is forced to disk here; SwapInTableFiles syncs staged files itself.
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(dst, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
        sqlite3_backup* copy =
            rc == SQLITE_OK ? sqlite3_backup_init(dst, "main", sources[i]->handle(), "main") : nullptr;
        if (!copy) {
            endReads();
            result.error = QStringLiteral("%1 could not be copied: %2")
                               .arg(QDir::toNativeSeparators(rel), QString::fromUtf8(sqlite3_errmsg(dst)));
            return result;
        }
        // Needed only to turn pages into bytes for the progress figure; SQLite's usual size stands
        // in if the query fails.
        qint64 pageSize = 4096;
        {
            Statement st(sources[i], "PRAGMA page_size");
            StatementRun run(st);
            if (st.isValid() && st.step() == SQLITE_ROW)
                pageSize = st.int64(0);
        }
        const qint64 before = bytes;
        for (;;) {
            // Copies up to 512 pages a round, 2 MiB at 4096 bytes a page. A file of 1200 pages
            // takes three rounds; `progress` is called after 512 and 1024, while the third returns
            // SQLITE_DONE and leaves the loop first. `bytes` still counts the last round, so the
            // next file goes on from the full sum.
            rc = sqlite3_backup_step(copy, 512);
            bytes = before + qint64(sqlite3_backup_pagecount(copy) - sqlite3_backup_remaining(copy)) * pageSize;
            if (rc == SQLITE_DONE)
                break;
            if (rc != SQLITE_OK || (progress && !progress(bytes))) {
                sqlite3_backup_finish(copy);
                endReads();
                // SQLITE_OK here means that the copy was going well and `progress` asked to stop,
                // so no error text is set.
                result.cancelled = rc == SQLITE_OK;
                if (!result.cancelled)
                    result.error = QStringLiteral("%1 could not be copied: %2")
                                       .arg(QDir::toNativeSeparators(rel), QString::fromUtf8(sqlite3_errstr(rc)));
                return result;
            }
        }
        rc = sqlite3_backup_finish(copy);
        if (rc != SQLITE_OK) {
            endReads();
            result.error = QStringLiteral("%1 could not be copied: %2")
                               .arg(QDir::toNativeSeparators(rel), QString::fromUtf8(sqlite3_errstr(rc)));
            return result;
        }
    }
    endReads();
    result.ok = true;
    return result;
}

QString QuickCheckFile(const QString& path)
{
    return checkFile(path, "PRAGMA quick_check");
}
QString IntegrityCheckFile(const QString& path)
{
    return checkFile(path, "PRAGMA integrity_check");
}

QString NewSwapStagingFolder(const QString& dataFolder, QString* error)
{
    const QString data = withTrailingSlash(dataFolder);
    // Comes before the clearing, because an interrupted swap has its plan and its staged files in
    // this same folder.
    FinishInterruptedSwap(data);
    const QString swap = data + kSwapFolder;
    QDir(swap).removeRecursively();
    const QString staging = swap + QStringLiteral("/new/");
    if (!QDir().mkpath(staging)) {
        *error = QStringLiteral("The folder %1 cannot be created.").arg(QDir::toNativeSeparators(staging));
        return {};
    }
    return staging;
}

bool SwapInTableFiles(const QString& dataFolder, const QString& stagingFolder, const QStringList& files,
                      const QStringList& removed, QString* error)
{
    const QString data = withTrailingSlash(dataFolder);
    const QString swap = data + kSwapFolder + u'/';
    if (QDir(stagingFolder).absolutePath() != QDir(swap + QStringLiteral("new")).absolutePath()) {
        *error = QStringLiteral("The new files are not in the data folder's staging folder.");
        return false;
    }
    // The new files reach the disk before the plan says to use them.
    for (const QString& rel : files) {
        // Also fails for a file that is not there. That matters later, since applyPlan takes a
        // missing staged file for a finished step.
        if (!syncPath(swap + QStringLiteral("new/") + rel)) {
            *error = QStringLiteral("%1 could not be written to disk.").arg(QDir::toNativeSeparators(rel));
            return false;
        }
    }
    syncPath(swap + QStringLiteral("new"));
    syncPath(swap + QStringLiteral("new/Users"));
    // QSaveFile writes to a temporary file and renames it on commit, so the plan appears under its
    // name only when written whole.
    QSaveFile planFile(swap + kPlanFile);
    if (!planFile.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("The folder %1 cannot be written to.").arg(QDir::toNativeSeparators(data));
        return false;
    }
    Plan plan{files, removed};
    for (const QString& rel : files)
        planFile.write("put " + rel.toUtf8() + '\n');
    for (const QString& rel : removed)
        planFile.write("drop " + rel.toUtf8() + '\n');
    planFile.write("end\n");
    // The turning point: a crash before this discards the staged files at the next start, a crash
    // after it completes the swap.
    if (!planFile.commit()) {
        *error = QStringLiteral("The folder %1 cannot be written to.").arg(QDir::toNativeSeparators(data));
        return false;
    }
    syncPath(swap);
    std::vector<Step> done;
    if (!applyPlan(data, plan, &done, error)) {
        // Undone in reverse before the plan goes, so that no start completes it later.
        for (auto it = done.rbegin(); it != done.rend(); ++it) {
            // The new file has to leave the live path first, because moveWithJournal deletes
            // whatever stands where the old file returns.
            if (!it->staged.isEmpty())
                QFile::rename(it->live, it->staged);
            if (!it->aside.isEmpty())
                moveWithJournal(it->aside, it->live);
        }
        QFile::remove(swap + kPlanFile);
        syncPath(swap);
        return false;
    }
    // The plan goes first and durably. If it outlived the swap, a later start would act on it
    // again, and a "drop" would take away a file made since.
    QFile::remove(swap + kPlanFile);
    syncPath(swap);
    QDir(swap).removeRecursively();
    return true;
}

void FinishInterruptedSwap(const QString& dataFolder)
{
    const QString data = withTrailingSlash(dataFolder);
    const QString swap = data + kSwapFolder + u'/';
    if (!QFileInfo(swap).isDir())
        return;
    Plan plan;
    if (readPlan(swap + kPlanFile, &plan)) {
        // Not used for undoing: it would list only this run's steps, not those done before the
        // crash. The swap can therefore only go forward.
        std::vector<Step> done;
        QString err;
        if (!applyPlan(data, plan, &done, &err)) {
            qCWarning(lcStorage) << "an interrupted restore could not be completed:" << err;
            return; // tried again at the next start; the plan stays
        }
        QFile::remove(swap + kPlanFile);
        syncPath(swap);
    }
    // Without a whole plan nothing of the live folder was touched: the staged files go.
    QDir(swap).removeRecursively();
}

} // namespace qvr
