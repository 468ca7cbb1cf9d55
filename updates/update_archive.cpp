/*
 * Checks signed ZIP archives and installs their entries by renames, keeping replaced files aside
 * so that they can be put back. InstallArchives drives the rest in four phases: signature and
 * entry checks, a write check on the folders concerned, unpacking through extractEntry, then the
 * renames. A Prepared record carries each archive's entry list and its two working folders from
 * phase to phase, while Swap records remember the finished replacements for undo. The default key
 * lives in one process-wide variable that starts out as the release key.
 */
#include "updates/update_archive.h"

#include "admin/zip_entries.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sodium.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace qvr {
namespace {

ZipHandle openZip(const QString& file, QString* errorText)
{
    int code = 0;
    ZipHandle za(zip_open(QFile::encodeName(file).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
    if (!za && errorText) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        *errorText = QStringLiteral("%1 is not a readable archive: %2")
                         .arg(QFileInfo(file).fileName(), QString::fromUtf8(zip_error_strerror(&error)));
        zip_error_fini(&error);
    }
    return za;
}

// The nearest folder of `path` (itself or a parent) that exists.
QString existingFolder(QString path)
{
    // Climbs one parent per pass: with only /opt/q present, /opt/q/data/sub goes to /opt/q/data
    // and then to /opt/q. The root is its own parent, which ends the loop.
    while (!QFileInfo(path).isDir()) {
        const QString up = QFileInfo(path).absolutePath();
        if (up == path)
            break;
        path = up;
    }
    return path;
}

// A plain rename: never the copy QFile::rename falls back to, which would write over a
// running program in place.
bool renameFile(const QString& from, const QString& to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool writable(const QString& folder)
{
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

// One file put in place: where it went, and where the file it replaced was kept.
struct Swap {
    QString target;
    QString kept; // empty: there was no file before
};

// staging and keep stay empty until the unpacking phase sets them; dropStaging relies on that to
// pass over archives not reached yet.
struct Prepared {
    InstallItem item;
    QList<ArchiveEntry> entries;
    QString staging; // inside the target folder
    QString keep;    // the replaced files, inside the target folder
};

QString pidSuffix()
{
    return QString::number(QCoreApplication::applicationPid());
}

// Copies in pieces of 64 KB (1 << 16 = 65536 bytes), so memory use does not grow with the entry.
// On failure a partly written file may remain at `path`; InstallArchives removes it with the
// staging folder.
bool extractEntry(zip_t* za, const ArchiveEntry& entry, const QString& path, QString* why)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        *why = QStringLiteral("its folder cannot be made");
        return false;
    }
    ZipFileHandle f(zip_fopen_index(za, entry.index, 0));
    if (!f) {
        *why = QString::fromUtf8(zip_strerror(za));
        return false;
    }
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *why = out.errorString();
        return false;
    }
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    zip_int64_t n;
    while ((n = zip_fread(f.get(), buffer.data(), zip_uint64_t(buffer.size()))) > 0) {
        if (out.write(buffer.constData(), n) != n) {
            *why = out.errorString();
            return false;
        }
    }
    // zip_fread returns 0 at the end and a negative value on error; both end the loop, so the sign
    // has to be looked at here.
    if (n < 0) {
        *why = QString::fromUtf8(zip_file_strerror(f.get()));
        return false;
    }
    // QFile buffers its writes, so a full disk may show only now. close() returns nothing, hence
    // the explicit flush while a failure can still be reported.
    if (!out.flush()) {
        *why = out.errorString();
        return false;
    }
    out.close();
    return true;
}

// Files go first, because rmdir removes only empty folders. madeFolders lists parents before their
// children, so walking it backwards takes the innermost first. An empty `kept` means there was no
// earlier file, and deleting the new one is enough.
void undo(const QList<Swap>& swaps, const QStringList& madeFolders)
{
    for (auto it = swaps.crbegin(); it != swaps.crend(); ++it) {
        QFile::remove(it->target);
        if (!it->kept.isEmpty())
            renameFile(it->kept, it->target);
    }
    for (auto it = madeFolders.crbegin(); it != madeFolders.crend(); ++it)
        QDir().rmdir(*it);
}

} // namespace

const QByteArray& ReleaseUpdateKey()
{
    // Its secret half is kept by whoever signs the releases, never in this repository.
    static const QByteArray key =
        QByteArray::fromHex("b24aa31c8d53e1e75466b0d6f9310daadf29f8b0b252a836051573031f59b91e");
    return key;
}

namespace {
// Callers share a reference to this one variable, so an assignment through it shows in later
// UpdatePublicKey() calls, including the default arguments in the header, which are evaluated anew
// on each call.
QByteArray& trustedKey()
{
    static QByteArray key = ReleaseUpdateKey();
    return key;
}
} // namespace

const QByteArray& UpdatePublicKey()
{
    return trustedKey();
}

void TrustUpdateKeyForTests(const QByteArray& publicKey)
{
    trustedKey() = publicKey;
}

QString VerifyArchiveSignature(const QString& archiveFile, const QString& signatureFile, const QByteArray& publicKey)
{
    const QString name = QFileInfo(archiveFile).fileName();
    QFile sig(signatureFile);
    if (!sig.open(QIODevice::ReadOnly))
        return QStringLiteral("The signature of %1 is missing, so it cannot be trusted.").arg(name);
    const QByteArray signature = sig.readAll();
    QFile archive(archiveFile);
    if (!archive.open(QIODevice::ReadOnly))
        return QStringLiteral("%1 cannot be read: %2").arg(name, archive.errorString());
    // sodium_init returns 1 when the library was already set up, so only a negative value is a
    // failure. The key length matters because libsodium gets a bare pointer and would read past
    // the end of a shorter key.
    if (sodium_init() < 0 || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return QStringLiteral("The signature of %1 cannot be checked.").arg(name);
    QByteArray whole;
    // Mapping spares a copy of the whole archive; readAll is the fallback. `whole` is declared
    // outside the branch because data points into it until the check is done. For an empty archive
    // data stays null with length 0.
    const uchar* data = archive.size() > 0 ? archive.map(0, archive.size()) : nullptr;
    if (!data && archive.size() > 0) {
        whole = archive.readAll();
        data = reinterpret_cast<const uchar*>(whole.constData());
    }
    // The length test must come first: the verify call reads crypto_sign_BYTES bytes whatever the
    // real size, and || skips it when the size differs.
    if (signature.size() != crypto_sign_BYTES ||
        crypto_sign_verify_detached(reinterpret_cast<const uchar*>(signature.constData()), data,
                                    quint64(archive.size()),
                                    reinterpret_cast<const uchar*>(publicKey.constData())) != 0)
        return QStringLiteral("%1 does not carry a valid signature of the update site, so it was not installed.  "
                              "It may have been damaged on its way; please download the updates again.")
            .arg(name);
    return {};
}

// After a refusal `entries` may still hold the entries that came before the refused one, so use
// the list only when this returns true.
bool ReadArchiveEntries(const QString& archiveFile, QList<ArchiveEntry>* entries, QString* errorText)
{
    ZipHandle za = openZip(archiveFile, errorText);
    if (!za)
        return false;
    const QString archiveName = QFileInfo(archiveFile).fileName();
    auto refuse = [&](const QString& entry, const char* why) {
        if (errorText)
            *errorText = QStringLiteral("%1 holds the entry \"%2\", which %3; nothing of it was installed.")
                             .arg(archiveName, entry, QString::fromLatin1(why));
        return false;
    };
    entries->clear();
    const zip_int64_t count = zip_get_num_entries(za.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za.get(), zip_uint64_t(i), 0, &st) < 0 || !(st.valid & ZIP_STAT_NAME))
            return refuse(QString::number(i), "cannot be read");
        const QString name = QString::fromUtf8(st.name);
        QString path;
        switch (CheckZipEntryPath(name, &path)) {
        case ZipEntryPath::Absolute:
            return refuse(name, "names an absolute path");
        case ZipEntryPath::LeavesFolder:
            return refuse(name, "leads out of its folder");
        case ZipEntryPath::Inside:
            break;
        }
        int mode = ZipEntryUnixMode(za.get(), zip_uint64_t(i));
        // A negative mode means none is stored and passes through. Otherwise the type bits are
        // judged and then cut off: 0100755 is a regular file and becomes 0755. The mask also drops
        // the set-user, set-group and sticky bits.
        if (mode >= 0) {
            const mode_t unixMode = mode_t(mode);
            if (S_ISLNK(unixMode))
                return refuse(name, "is a link");
            if (!S_ISREG(unixMode) && !S_ISDIR(unixMode))
                return refuse(name, "is no plain file");
            mode = int(unixMode & 0777);
        }
        ArchiveEntry entry;
        // Must be read before cleanPath, which strips the trailing slash that marks a folder:
        // "./bin/" gives isFolder true and the path "bin".
        entry.isFolder = path.endsWith(u'/');
        while (path.startsWith(QLatin1String("./")))
            path = path.mid(2);
        path = QDir::cleanPath(path);
        if (path.isEmpty() || path == QLatin1String("."))
            continue;
        entry.path = path;
        entry.mode = mode;
        // The position in the archive, not in this list; the two differ once an entry such as "./"
        // has been skipped.
        entry.index = zip_uint64_t(i);
        entries->append(entry);
    }
    return true;
}

// An early return leaves ok and changed at false. The first two phases write nothing and can
// return directly; failures while unpacking have to call dropStaging first.
InstallResult InstallArchives(const QList<InstallItem>& items, const QByteArray& publicKey,
                              const InstallProgress& progress)
{
    InstallResult result;
    QList<Prepared> prepared;

    // 1. Every archive is checked before anything changes.
    for (const InstallItem& item : items) {
        Prepared p{item, {}, {}, {}};
        result.message = VerifyArchiveSignature(item.archiveFile, item.archiveFile + QStringLiteral(".sig"), publicKey);
        if (!result.message.isEmpty())
            return result;
        if (!ReadArchiveEntries(item.archiveFile, &p.entries, &result.message))
            return result;
        prepared.append(p);
    }

    // 2. Every folder that would change must be writable by this user; found now, not
    // half-way through.
    for (const Prepared& p : prepared) {
        // The target folder is checked even when the entries all lie in subfolders, since the
        // staging and keep folders are created directly in it. A missing folder is judged by its
        // nearest existing parent: /opt/q for /opt/q/doc/a.txt without doc.
        QSet<QString> folders{QDir::cleanPath(p.item.targetFolder)};
        for (const ArchiveEntry& e : p.entries)
            folders.insert(QFileInfo(QDir(p.item.targetFolder).filePath(e.path)).absolutePath());
        for (const QString& folder : folders) {
            const QString existing = existingFolder(folder);
            if (!writable(existing)) {
                result.message =
                    QStringLiteral("The folder %1 cannot be changed by this user, so the updates were not installed "
                                   "and nothing was changed.  When Quorvane was installed as a system package, "
                                   "install the new package as root (with the system's package manager) instead; "
                                   "otherwise ask for write access to this folder and install again.")
                        .arg(QDir::toNativeSeparators(existing));
                return result;
            }
        }
    }

    // 3. Unpacked into staging folders beside the targets.
    auto dropStaging = [&prepared] {
        for (const Prepared& p : prepared) {
            if (!p.staging.isEmpty())
                QDir(p.staging).removeRecursively();
        }
    };
    for (qsizetype at = 0; at < prepared.size(); ++at) {
        Prepared& p = prepared[at];
        if (progress)
            progress(at);
        if (!QDir().mkpath(p.item.targetFolder)) {
            result.message = QStringLiteral("The folder %1 cannot be made.").arg(p.item.targetFolder);
            dropStaging();
            return result;
        }
        const QString base = QDir(p.item.targetFolder).absolutePath() + u'/';
        p.staging = base + QStringLiteral(".qvrupd-new-") + pidSuffix();
        p.keep = base + QStringLiteral(".qvrupd-old-") + pidSuffix();
        QDir(p.staging).removeRecursively();
        QString ignored;
        ZipHandle za = openZip(p.item.archiveFile, &ignored);
        for (const ArchiveEntry& e : p.entries) {
            const QString staged = p.staging + u'/' + e.path;
            QString why;
            bool ok = za != nullptr;
            if (!ok)
                why = ignored;
            else if (e.isFolder)
                ok = QDir().mkpath(staged);
            else
                ok = extractEntry(za.get(), e, staged, &why);
            if (ok && !e.isFolder) {
                // The archive's permission bits, else those of the file it replaces.
                int mode = e.mode;
                struct stat old {};
                // When neither the archive nor an existing file supplies a mode, the staged file
                // keeps the bits it was created with. Setting them on the staged copy means they
                // are right from the moment the rename puts it in place.
                if (mode < 0 && ::stat(QFile::encodeName(base + e.path).constData(), &old) == 0)
                    mode = int(old.st_mode & 0777);
                if (mode >= 0 && ::chmod(QFile::encodeName(staged).constData(), mode_t(mode)) != 0) {
                    ok = false;
                    why = QString::fromLocal8Bit(::strerror(errno));
                }
            }
            if (!ok)
                result.errors.append(QStringLiteral("Skipped %1 (reason: %2)").arg(e.path, why));
        }
        // Tested after the whole archive has been tried, so the list names every entry of it that
        // failed; later archives are not started.
        if (!result.errors.isEmpty()) {
            result.message = QStringLiteral("The updates could not be unpacked; nothing was changed.");
            dropStaging();
            return result;
        }
    }

    // 4. Put in place by renames; any failure puts every replaced file back.
    QList<Swap> swaps;
    QStringList madeFolders;
    QString failure;
    for (const Prepared& p : prepared) {
        const QString base = QDir(p.item.targetFolder).absolutePath() + u'/';
        for (const ArchiveEntry& e : p.entries) {
            const QString target = base + e.path;
            if (e.isFolder) {
                if (!QFileInfo(target).isDir()) {
                    if (!QDir().mkdir(target)) {
                        failure = QStringLiteral("Skipped %1 (reason: the folder cannot be made)").arg(e.path);
                        break;
                    }
                    madeFolders.append(target);
                }
                continue;
            }
            // Parent folders the archive does not list.
            QStringList missing;
            // mkdir makes one level at a time, so the list runs from the outermost folder inwards:
            // a/b/c.txt with neither folder present gives a, then a/b.
            for (QString up = QFileInfo(target).absolutePath(); !QFileInfo(up).isDir();
                 up = QFileInfo(up).absolutePath())
                missing.prepend(up);
            for (const QString& folder : missing) {
                // Not reported here: if the folder is still missing, the rename into it fails
                // below and sets `failure`.
                if (!QDir().mkdir(folder))
                    break;
                madeFolders.append(folder);
            }
            Swap swap{target, {}};
            const QFileInfo existing(target);
            // exists() follows links and is false for one whose destination is gone, so
            // isSymLink() is asked too. isDir() also follows links; a link to a folder is
            // therefore moved aside like a file, and only a real folder is in the way.
            if (existing.exists() || existing.isSymLink()) {
                if (existing.isDir() && !existing.isSymLink()) {
                    failure = QStringLiteral("Skipped %1 (reason: a folder of that name is in the way)").arg(e.path);
                    break;
                }
                swap.kept = p.keep + u'/' + e.path;
                QDir().mkpath(QFileInfo(swap.kept).absolutePath());
                if (!renameFile(target, swap.kept)) {
                    failure = QStringLiteral("Skipped %1 (reason: the old file cannot be moved aside)").arg(e.path);
                    break;
                }
            }
            if (!renameFile(p.staging + u'/' + e.path, target)) {
                // This swap is not in the list yet, so undo would not know of it; its old file has
                // to go back here.
                if (!swap.kept.isEmpty())
                    renameFile(swap.kept, target);
                failure = QStringLiteral("Skipped %1 (reason: the new file cannot be put in place)").arg(e.path);
                break;
            }
            swaps.append(swap);
        }
        // The breaks above leave only the loop over the entries; this one stops the remaining
        // archives.
        if (!failure.isEmpty())
            break;
    }
    if (!failure.isEmpty()) {
        undo(swaps, madeFolders);
        result.errors.append(failure);
        result.message = QStringLiteral("The updates could not be installed; the previous files were put back.");
    } else {
        result.ok = true;
        result.changed = true;
    }
    // On success this deletes the replaced files. A program still running from one of them is not
    // disturbed, as Unix frees a deleted file only after its last use ends.
    for (const Prepared& p : prepared) {
        QDir(p.staging).removeRecursively();
        QDir(p.keep).removeRecursively();
    }
    return result;
}

} // namespace qvr
