#include "admin/backup.h"

#include "admin/zip_entries.h"

#include "core/helpers/file_helpers.h"
#include "core/storage/file_snapshot.h"
#include "core/storage/locks.h"
#include "core/storage/table_files.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <zip.h>
#include <zlib.h>

#include <cstdio>
#include <memory>

namespace qvr {
namespace {

constexpr qint64 kChunk = 1 << 20;
// Room kept free on a disk beyond what a run needs, for the journals and settings of the
// sessions that follow.
constexpr qint64 kSpareBytes = 16 << 20;

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString megabytes(qint64 bytes)
{
    return QString::number((bytes + (1 << 20) - 1) >> 20);
}

BackupResult failed(const QString& message)
{
    BackupResult r;
    r.message = message;
    return r;
}

bool fileCrc(const QString& path, quint32* crc, qint64* size)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    uLong c = crc32(0L, Z_NULL, 0);
    QByteArray buf(kChunk, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const qint64 n = f.read(buf.data(), buf.size());
        if (n < 0)
            return false;
        if (n == 0)
            break;
        c = crc32(c, reinterpret_cast<const Bytef*>(buf.constData()), uInt(n));
        total += n;
    }
    *crc = quint32(c);
    *size = total;
    return true;
}

// Why the entry of an open archive cannot be read, for the user.
QString entryOpenError(zip_t* za, const QString& name)
{
    switch (zip_error_code_zip(zip_get_error(za))) {
    case ZIP_ER_WRONGPASSWD:
        return QStringLiteral("The password is not correct for this backup.");
    case ZIP_ER_NOPASSWD:
        return QStringLiteral("This backup is protected by a password.  Enter the password to restore it.");
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_COMPNOTSUPP:
        return QStringLiteral("%1 in the backup is packed in a way this program cannot read.").arg(name);
    default:
        return QStringLiteral("%1 in the backup cannot be read: %2").arg(name, QString::fromUtf8(zip_strerror(za)));
    }
}

QString readError(zip_file_t* f, const QString& name)
{
    const int code = zip_error_code_zip(zip_file_get_error(f));
    if (code == ZIP_ER_CRC)
        return QStringLiteral("%1 in the backup is damaged: its checksum does not match.").arg(name);
    if (code == ZIP_ER_WRONGPASSWD)
        return QStringLiteral("The password is not correct for this backup.");
    return QStringLiteral("%1 in the backup cannot be read: %2").arg(name, QString::fromUtf8(zip_file_strerror(f)));
}

struct ZipCallbacks {
    const BackupProgress* progress;
    qint64 files;
    qint64 bytes;
    bool cancelled = false;
};

// Reads back the archive just written and compares every entry with the copy it was made from.
QString verifyArchive(const QString& path, const QString& password, const QString& snapshotFolder,
                      const QStringList& files)
{
    int code = 0;
    ZipHandle za(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
    if (!za)
        return QStringLiteral("it cannot be opened");
    if (zip_get_num_entries(za.get(), 0) != files.size())
        return QStringLiteral("it does not list every table");
    if (!password.isEmpty())
        zip_set_default_password(za.get(), password.toUtf8().constData());
    QByteArray buf(kChunk, Qt::Uninitialized);
    for (int i = 0; i < files.size(); ++i) {
        if (QString::fromUtf8(zip_get_name(za.get(), i, ZIP_FL_ENC_GUESS)) != files[i])
            return QStringLiteral("its entries are not the tables written");
        quint32 wantCrc = 0;
        qint64 wantSize = 0;
        if (!fileCrc(snapshotFolder + files[i], &wantCrc, &wantSize))
            return QStringLiteral("the copy of %1 cannot be read").arg(files[i]);
        ZipFileHandle f(zip_fopen_index(za.get(), i, 0));
        if (!f)
            return entryOpenError(za.get(), files[i]);
        uLong crc = crc32(0L, Z_NULL, 0);
        qint64 size = 0;
        zip_int64_t n;
        while ((n = zip_fread(f.get(), buf.data(), zip_uint64_t(buf.size()))) > 0) {
            crc = crc32(crc, reinterpret_cast<const Bytef*>(buf.constData()), uInt(n));
            size += n;
        }
        if (n < 0)
            return readError(f.get(), files[i]);
        if (quint32(crc) != wantCrc || size != wantSize)
            return QStringLiteral("%1 reads back different from the table").arg(files[i]);
    }
    return {};
}

bool syncFolder(const QString& folder)
{
    QFile dir(folder);
    // A folder opened read-only can be synced on Linux; failure only costs durability.
    if (!dir.open(QIODevice::ReadOnly))
        return false;
    return ::fsync(dir.handle()) == 0;
}

} // namespace

QString DefaultBackupName(const QDate& date)
{
    return QStringLiteral("Quorvane Backup - ") + date.toString(u"yyyyMMdd") + QStringLiteral(".zip");
}

BackupResult RunBackup(Connection& connection, const QString& archivePath, const QString& password,
                       const BackupProgress& progress)
{
    const QString dataFolder = connection.dataFolder();
    const QFileInfo archive(archivePath);
    const QString archiveFolder = withTrailingSlash(archive.absolutePath());
    if (!QFileInfo(archiveFolder).isDir())
        return failed(QStringLiteral("The backup location %1 does not exist.").arg(native(archiveFolder)));
    if (!QFileInfo(archiveFolder).isWritable())
        return failed(QStringLiteral("The backup location %1 cannot be written to.").arg(native(archiveFolder)));
    if (archive.isDir())
        return failed(QStringLiteral("%1 is a folder, not a file name.").arg(native(archivePath)));

    MaintenanceLock lock;
    if (!lock.acquire(connection))
        return failed(QString::fromLatin1(kMaintenanceLockedMessage));

    const QStringList files = UserTableFiles(dataFolder);
    if (files.isEmpty())
        return failed(QStringLiteral("There are no tables to back up in %1.").arg(native(dataFolder)));
    qint64 total = 0;
    for (const QString& rel : files)
        total += QFileInfo(dataFolder + rel).size();

    // The copies go to the data folder's disk, the archive (at most as large) to its own.
    const QStorageInfo dataDisk(dataFolder);
    const QStorageInfo archiveDisk(archiveFolder);
    const bool sameDisk = dataDisk.device() == archiveDisk.device();
    const auto shortOf = [&](const QStorageInfo& disk, qint64 needed) {
        return disk.isValid() && disk.bytesAvailable() >= 0 && disk.bytesAvailable() < needed + kSpareBytes;
    };
    if (shortOf(dataDisk, sameDisk ? 2 * total : total) || (!sameDisk && shortOf(archiveDisk, total))) {
        const QStorageInfo& disk = shortOf(dataDisk, sameDisk ? 2 * total : total) ? dataDisk : archiveDisk;
        return failed(QStringLiteral("There is not enough free space for the backup on %1: about %2 MB are needed, "
                                     "%3 MB are free.")
                          .arg(native(disk.rootPath()), megabytes((sameDisk ? 2 : 1) * total + kSpareBytes),
                               megabytes(disk.bytesAvailable())));
    }

    const auto phase = [&](const QString& text) {
        if (progress.phase)
            progress.phase(text);
    };
    const auto isCancelled = [&] { return progress.cancelled && progress.cancelled(); };

    // Copies left by a run that was killed go first.
    for (const QString& stale : QDir(dataFolder).entryList({QStringLiteral(".backup-*")}, QDir::Dirs | QDir::Hidden))
        QDir(dataFolder + stale).removeRecursively();
    QTemporaryDir snapshot(dataFolder + QStringLiteral(".backup-XXXXXX"));
    if (!snapshot.isValid())
        return failed(QStringLiteral("The data folder %1 cannot be written to.").arg(native(dataFolder)));
    const QString snapshotFolder = withTrailingSlash(snapshot.path());

    phase(QStringLiteral("Reading Files..."));
    const SnapshotResult copied = SnapshotTableFiles(dataFolder, files, snapshotFolder, [&](qint64 bytes) {
        if (progress.step)
            progress.step(0, files.size(), bytes / 2, total);
        return !isCancelled();
    });
    if (copied.cancelled) {
        BackupResult r;
        r.outcome = BackupOutcome::Cancelled;
        return r;
    }
    if (!copied.ok)
        return failed(QStringLiteral("Incomplete Backup.  %1").arg(copied.error));
    // Other sessions may start again while the copies are packed.
    lock.release();

    phase(QStringLiteral("Processing Files..."));
    const QString partial = archiveFolder + u'.' + archive.fileName() + QStringLiteral(".partial");
    for (const QString& stale :
         QDir(archiveFolder)
             .entryList({u'.' + archive.fileName() + QStringLiteral(".partial*")}, QDir::Files | QDir::Hidden))
        QFile::remove(archiveFolder + stale);
    int code = 0;
    ZipHandle za(zip_open(QFile::encodeName(partial).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (!za)
        return failed(QStringLiteral("The backup file %1 cannot be written.").arg(native(archivePath)));
    const QByteArray secret = password.toUtf8();
    for (const QString& rel : files) {
        zip_source_t* src = zip_source_file(za.get(), QFile::encodeName(snapshotFolder + rel).constData(), 0, -1);
        const zip_int64_t idx = src ? zip_file_add(za.get(), rel.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8) : -1;
        if (idx < 0) {
            if (src)
                zip_source_free(src);
            return failed(QStringLiteral("Incomplete Backup.  %1 could not be added: %2")
                              .arg(native(rel), QString::fromUtf8(zip_strerror(za.get()))));
        }
        zip_set_file_compression(za.get(), zip_uint64_t(idx), ZIP_CM_DEFLATE, 6);
        if (!secret.isEmpty() &&
            zip_file_set_encryption(za.get(), zip_uint64_t(idx), ZIP_EM_AES_256, secret.constData()) < 0)
            return failed(QStringLiteral("The backup cannot be protected with a password: %1")
                              .arg(QString::fromUtf8(zip_strerror(za.get()))));
    }
    ZipCallbacks cb{&progress, files.size(), total};
    zip_register_progress_callback_with_state(
        za.get(), 0.005,
        [](zip_t*, double done, void* ud) {
            auto* c = static_cast<ZipCallbacks*>(ud);
            if (c->progress->step)
                c->progress->step(qint64(done * double(c->files)), c->files,
                                  c->bytes / 2 + qint64(done * double(c->bytes) / 2), c->bytes);
        },
        nullptr, &cb);
    zip_register_cancel_callback_with_state(
        za.get(),
        [](zip_t*, void* ud) {
            auto* c = static_cast<ZipCallbacks*>(ud);
            if (c->progress->cancelled && c->progress->cancelled())
                c->cancelled = true;
            return c->cancelled ? 1 : 0;
        },
        nullptr, &cb);
    if (zip_close(za.get()) < 0) {
        const QString why = QString::fromUtf8(zip_strerror(za.get()));
        za.reset(); // discards
        QFile::remove(partial);
        if (cb.cancelled) {
            BackupResult r;
            r.outcome = BackupOutcome::Cancelled;
            return r;
        }
        return failed(QStringLiteral("The backup file %1 could not be written: %2").arg(native(archivePath), why));
    }
    (void)za.release(); // zip_close freed it

    phase(QStringLiteral("Verifying Files..."));
    const QString problem = verifyArchive(partial, password, snapshotFolder, files);
    if (!problem.isEmpty()) {
        QFile::remove(partial);
        return failed(QStringLiteral("The new backup could not be read back correctly (%1).  %2")
                          .arg(problem, archive.exists() ? QStringLiteral("The previous backup file was kept.")
                                                         : QStringLiteral("No backup file was written.")));
    }
    // The new archive takes the old one's place in one step.
    if (::rename(QFile::encodeName(partial).constData(), QFile::encodeName(archive.absoluteFilePath()).constData()) !=
        0) {
        QFile::remove(partial);
        return failed(QStringLiteral("The backup file %1 could not be replaced.").arg(native(archivePath)));
    }
    syncFolder(archiveFolder);
    phase(QStringLiteral("Backup Completed"));
    BackupResult r;
    r.outcome = BackupOutcome::Done;
    r.files = files;
    r.bytes = total;
    return r;
}

BackupResult RunRestore(Connection& connection, const QString& archivePath, const QString& password,
                        const QString& targetFolder, const BackupProgress& progress, const RestoreLimits& limits)
{
    if (archivePath.trimmed().isEmpty())
        return failed(QStringLiteral("You must first select a backup file to be restored."));
    if (!QFileInfo(archivePath).isFile())
        return failed(QStringLiteral("Invalid backup file."));
    const auto isCancelled = [&] { return progress.cancelled && progress.cancelled(); };
    const auto phase = [&](const QString& text) {
        if (progress.phase)
            progress.phase(text);
    };
    const QString shownArchive = native(archivePath);

    int code = 0;
    ZipHandle za(zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
    if (!za)
        return failed(QStringLiteral("%1 is not a backup file, or it is damaged or incomplete.").arg(shownArchive));

    // Everything about the entries is checked before anything is written.
    struct Entry {
        zip_uint64_t index;
        QString name;
        qint64 size;
    };
    std::vector<Entry> entries;
    qint64 declared = 0;
    bool encrypted = false;
    const zip_int64_t count = zip_get_num_entries(za.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za.get(), zip_uint64_t(i), 0, &st) < 0 || !(st.valid & ZIP_STAT_NAME))
            return failed(QStringLiteral("%1 is damaged: an entry cannot be read.").arg(shownArchive));
        const QString shown = QString::fromUtf8(st.name);
        QString name;
        if (CheckZipEntryPath(shown, &name) != ZipEntryPath::Inside)
            return failed(
                QStringLiteral("The backup holds \"%1\", a path outside the data folder; it was not restored.")
                    .arg(shown));
        const int mode = ZipEntryUnixMode(za.get(), zip_uint64_t(i));
        if (mode >= 0 && S_ISLNK(mode_t(mode)))
            return failed(
                QStringLiteral("The backup holds \"%1\", a link; backups hold tables only.  It was not restored.")
                    .arg(shown));
        if (name.endsWith(u'/'))
            continue; // a folder entry: the folders come with their files
        if (!IsUserTableFile(name))
            return failed(QStringLiteral("The backup holds \"%1\", which is not a Quorvane table; it was not restored.")
                              .arg(shown));
        if (!(st.valid & ZIP_STAT_SIZE))
            return failed(QStringLiteral("%1 is damaged: the size of %2 is not recorded.").arg(shownArchive, shown));
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            encrypted = true;
        entries.push_back({zip_uint64_t(i), name, qint64(st.size)});
        declared += qint64(st.size);
    }
    if (entries.empty())
        return failed(QStringLiteral("%1 holds no tables to restore.").arg(shownArchive));
    if (encrypted && password.isEmpty())
        return failed(QStringLiteral("This backup is protected by a password.  Enter the password to restore it."));

    QString errorText;
    const QString target = PrepareDataFolder(targetFolder, &errorText);
    if (target.isEmpty())
        return failed(errorText);
    const QStorageInfo disk(target);
    // A disk with less free than the spare has no room at all (and not an unknown amount).
    const qint64 room =
        disk.isValid() && disk.bytesAvailable() >= 0 ? qMax<qint64>(0, disk.bytesAvailable() - kSpareBytes) : -1;
    const qint64 cap = limits.maxBytes > 0 ? limits.maxBytes : room;
    if (cap >= 0 && declared > cap)
        return failed(QStringLiteral("The backup unpacks to %1 MB, more than the %2 MB %3; nothing was restored.")
                          .arg(megabytes(declared), megabytes(qMax<qint64>(cap, 0)),
                               limits.maxBytes > 0 ? QStringLiteral("allowed")
                                                   : QStringLiteral("free on ") + native(disk.rootPath())));

    // The target's own connection: the data folder's, or a fresh one for another folder.
    std::unique_ptr<Connection> other;
    Connection* targetConnection = &connection;
    if (QDir(target).canonicalPath() != QDir(connection.dataFolder()).canonicalPath()) {
        other = std::make_unique<Connection>(target, connection.programFolder());
        targetConnection = other.get();
    }
    MaintenanceLock lock;
    if (!lock.acquire(*targetConnection))
        return failed(QString::fromLatin1(kMaintenanceLockedMessage));

    const QString staging = NewSwapStagingFolder(target, &errorText);
    if (staging.isEmpty())
        return failed(errorText);
    const auto abandon = [&](const QString& why) {
        QDir(QDir::cleanPath(staging + QStringLiteral("/.."))).removeRecursively();
        return failed(why + QStringLiteral("  The data was left as it was."));
    };

    if (!password.isEmpty())
        zip_set_default_password(za.get(), password.toUtf8().constData());
    phase(QStringLiteral("Restoring selected file"));
    QByteArray buf(kChunk, Qt::Uninitialized);
    qint64 written = 0;
    QStringList names;
    for (size_t e = 0; e < entries.size(); ++e) {
        const Entry& entry = entries[e];
        if (names.contains(entry.name, Qt::CaseInsensitive))
            return abandon(QStringLiteral("The backup holds %1 twice.").arg(entry.name));
        names << entry.name;
        ZipFileHandle f(zip_fopen_index(za.get(), entry.index, 0));
        if (!f)
            return abandon(entryOpenError(za.get(), entry.name));
        const QString to = staging + entry.name;
        QDir().mkpath(QFileInfo(to).absolutePath());
        QFile out(to);
        if (!out.open(QIODevice::WriteOnly))
            return abandon(QStringLiteral("%1 cannot be written.").arg(native(to)));
        qint64 size = 0;
        zip_int64_t n;
        // Never more than the entry says it holds: a crafted archive can claim a little and
        // unpack to a great deal.
        while ((n = zip_fread(f.get(), buf.data(), zip_uint64_t(buf.size()))) > 0) {
            size += n;
            written += n;
            if (size > entry.size || (cap >= 0 && written > cap))
                return abandon(QStringLiteral("%1 in the backup unpacks to more than it declares; the backup is "
                                              "damaged or not a Quorvane backup.")
                                   .arg(entry.name));
            if (out.write(buf.constData(), n) != n)
                return abandon(QStringLiteral("%1 cannot be written (is the disk full?).").arg(native(to)));
            if (progress.step)
                progress.step(qint64(e), qint64(entries.size()), written, declared);
            if (isCancelled()) {
                BackupResult r = abandon(QString());
                r.outcome = BackupOutcome::Cancelled;
                return r;
            }
        }
        if (n < 0)
            return abandon(readError(f.get(), entry.name));
        if (size != entry.size)
            return abandon(QStringLiteral("%1 in the backup is incomplete.").arg(entry.name));
        if (!out.flush() || ::fsync(out.handle()) != 0)
            return abandon(QStringLiteral("%1 cannot be written (is the disk full?).").arg(native(to)));
    }

    phase(QStringLiteral("Checking the restored tables"));
    for (const QString& name : std::as_const(names)) {
        const QString problem = QuickCheckFile(staging + name);
        if (!problem.isEmpty())
            return abandon(QStringLiteral("%1 in the backup is not a usable table (%2).").arg(name, problem));
    }
    // Tables of the folder that the backup did not have go too: the folder then holds
    // exactly what was backed up (the templates provide them again when next opened).
    QStringList removed;
    for (const QString& rel : UserTableFiles(target)) {
        if (!names.contains(rel, Qt::CaseInsensitive))
            removed << rel;
    }
    for (const QString& rel : std::as_const(names) + removed)
        targetConnection->release(Connection::resolveCaseless(target, rel));
    if (!SwapInTableFiles(target, staging, names, removed, &errorText))
        return abandon(errorText);
    BackupResult r;
    r.outcome = BackupOutcome::Done;
    r.files = names;
    r.bytes = written;
    return r;
}

} // namespace qvr
