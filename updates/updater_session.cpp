/*
 * Carries one updater run from opening the database to the list of archives to install. The
 * constructor opens the data folder and looks up the user; check then posts the form, saves the
 * reply and fills m_list, which download and installItems walk afterwards, so check has to come
 * first. These three share one download folder named after host and process, where a verified set
 * is marked by renaming the control file. Exclusive access is a separate step, which counts live
 * sessions before taking the lock.
 */
#include "updates/updater_session.h"

#include "admin/in_use.h"
#include "core/helpers/file_helpers.h"
#include "core/settings/settings.h"
#include "core/storage/table.h"
#include "core/storage/table_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QSaveFile>
#include <QUrlQuery>

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace qvr {
namespace {

const QStringList& fixedUpdateFiles()
{
    static const QStringList names{QStringLiteral("downloads.ctl"), QStringLiteral("updates.ctl"),
                                   QStringLiteral("EXE.ZIP"),       QStringLiteral("DATA.ZIP"),
                                   QStringLiteral("STARTFILE.ZIP"), QStringLiteral("IMPORT.ZIP")};
    return names;
}

// Hyphens are replaced too, so the only hyphen in a folder name is the one before the process
// number: host "pc-7" with process 4321 gives "pc_7-4321".
QString hostTag()
{
    QString host = QHostInfo::localHostName();
    for (QChar& c : host) {
        if (!c.isLetterOrNumber() && c != u'.' && c != u'_')
            c = u'_';
    }
    return host.isEmpty() ? QStringLiteral("host") : host;
}

bool processAlive(qint64 pid)
{
    // Signal 0 tests for the process without disturbing it, and EPERM means it exists but belongs
    // to another user. Zero and negative numbers are ruled out first because kill would address
    // process groups with them.
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

QUrl siteUrl(const GlobalSettings& settings, const QString& relative)
{
    QString site = settings.get(globalkey::UpdateSite).trimmed();
    if (!site.endsWith(u'/'))
        site += u'/';
    return QUrl(site).resolved(QUrl(relative));
}

} // namespace

// m_ok turns true only on the last line, so every early return leaves the session not ok. Only a
// missing data folder sets m_startFailure; an empty or unknown user number leaves that text empty.
UpdaterSession::UpdaterSession(const QString& programFolder, const QString& userArgument, const QString& dataFolder)
    : m_programFolder(withTrailingSlash(programFolder)), m_userNo(userArgument.left(3))
{
    const QString data =
        dataFolder.isEmpty() ? ProgramSettings(m_programFolder).dataPath() : withTrailingSlash(dataFolder);
    if (!QFileInfo(data).isDir()) {
        m_startFailure = QStringLiteral("Unable to Initialize the Quorvane database.");
        return;
    }
    m_connection = Connection(data, m_programFolder);
    if (m_userNo.isEmpty())
        return;
    Table users(&m_connection);
    users.setIndexName(QStringLiteral("EMPMSNUM"));
    if (!OpenUsers(users) || !users.findKey({m_userNo}))
        return;
    m_ok = true;
}

UpdaterSession::~UpdaterSession() = default;

QString UpdaterSession::installedVersion() const
{
    return GlobalSettings(dataFolder()).installedVersion();
}

QString UpdaterSession::downloadFolder() const
{
    // The name stays the same for the life of the process, so each method can build the path again
    // instead of storing it.
    return dataFolder() + QStringLiteral("Updates/%1-%2/").arg(hostTag()).arg(QCoreApplication::applicationPid());
}

void UpdaterSession::removeLeftovers() const
{
    const QString updates = dataFolder() + QStringLiteral("Updates/");
    for (const QString& name : fixedUpdateFiles())
        QFile::remove(Connection::resolveCaseless(updates, name));
    // Folders of this host's earlier runs whose process is gone; other hosts' runs are
    // theirs to clean.
    const QString prefix = hostTag() + u'-';
    for (const QString& folder : QDir(updates).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!folder.startsWith(prefix))
            continue;
        // A folder whose suffix is no number is kept, as is this run's own. The process test means
        // something only on the host that gave out the number, hence the prefix check before it.
        bool numeric = false;
        const qint64 pid = folder.mid(prefix.size()).toLongLong(&numeric);
        if (numeric && pid != QCoreApplication::applicationPid() && !processAlive(pid))
            QDir(updates + folder).removeRecursively();
    }
}

void UpdaterSession::removeDownloads() const
{
    QDir(downloadFolder()).removeRecursively();
}

bool UpdaterSession::configureClient(QString* message)
{
    const GlobalSettings settings(dataFolder());
    return m_client.configure(settings, siteUrl(settings, QString()), message);
}

// Both addresses are tested before any request goes out. `message` must not be null, as the
// failure branches write through it unchecked, whereas `progress` may be empty.
UpdaterSession::CheckOutcome UpdaterSession::check(const std::function<void(int, int)>& progress, QString* message)
{
    auto step = [&progress](int line, int percent) {
        if (progress)
            progress(line, percent);
    };
    GlobalSettings settings(dataFolder());
    const QUrl form = siteUrl(settings, QString::fromLatin1(kFormPath));
    const QUrl home(settings.get(globalkey::HomePage).trimmed());
    for (const QUrl& url : {form, home}) {
        const QString refused = UpdateClient::refusal(url);
        if (!refused.isEmpty()) {
            *message = refused;
            return CheckOutcome::Refused;
        }
    }
    step(1, 20);
    if (!configureClient(message))
        return CheckOutcome::Refused;
    step(1, 40);
    step(1, 60);
    step(1, 80);

    QUrlQuery fields;
    fields.addQueryItem(QStringLiteral("loggingin"), settings.get(globalkey::FormToken));
    fields.addQueryItem(QStringLiteral("qvrversion"), QStringLiteral("7"));
    QString reply;
    if (!m_client.postForm(home, form, fields.toString(QUrl::FullyEncoded).toUtf8(), &reply, message))
        return CheckOutcome::ServerFailed;
    step(1, 100);
    step(2, 33);

    const QString text = UpdateListText(reply);
    if (!QDir().mkpath(downloadFolder())) {
        *message = QStringLiteral("The folder %1 cannot be made.").arg(QDir::toNativeSeparators(downloadFolder()));
        return CheckOutcome::Refused;
    }
    // QSaveFile replaces the target only on commit, so a failed write leaves no half-written
    // downloads.ctl. The reply is saved before it is parsed, so it stays on disk even when it is
    // refused below.
    QSaveFile control(downloadFolder() + QStringLiteral("downloads.ctl"));
    if (!control.open(QIODevice::WriteOnly) || control.write(text.toUtf8()) < 0 || !control.commit()) {
        *message = QStringLiteral("%1 cannot be written: %2").arg(control.fileName(), control.errorString());
        return CheckOutcome::Refused;
    }
    step(2, 66);

    m_list = ParseUpdateList(text);
    if (!m_list.hasVersion) {
        *message = QStringLiteral("The update server's answer names no version, so it cannot be used.  "
                                  "Please try again later.");
        // Emptying the list leaves download and installItems nothing to act on after a refusal.
        m_list = {};
        return CheckOutcome::Refused;
    }
    // download depends on this test: it passes the result of indexOf straight to at(), which must
    // not receive -1 for an unknown name.
    const QString unlisted = UnlistedArchiveName(m_list);
    if (!unlisted.isEmpty()) {
        *message = QStringLiteral("The update server offers the file \"%1\", which is none of the update archives "
                                  "(%2), so nothing was downloaded.")
                       .arg(unlisted, AllowedArchiveNames().join(QStringLiteral(", ")));
        m_list = {};
        return CheckOutcome::Refused;
    }
    step(2, 100);
    // Set only once the answer has proved usable, so a failed or refused check does not put off
    // the next scheduled one.
    settings.set(globalkey::LastCheckDate, QDate::currentDate());
    if (!IsNewerVersion(installedVersion(), m_list.version)) {
        // The version stays in m_list while the archives go, so nothing can be downloaded for a
        // version that is not newer.
        m_list.archives.clear();
        return CheckOutcome::Current;
    }
    return m_list.archives.isEmpty() ? CheckOutcome::Current : CheckOutcome::UpdatesFound;
}

// Fetches and verifies one archive at a time and stops at the first failure; archives verified
// before it stay in the folder.
bool UpdaterSession::download(const std::function<void(int, qint64)>& progress, QString* message)
{
    if (!QDir().mkpath(downloadFolder())) {
        *message = QStringLiteral("The folder %1 cannot be made.").arg(QDir::toNativeSeparators(downloadFolder()));
        return false;
    }
    const GlobalSettings settings(dataFolder());
    int n = 0;
    for (const UpdateArchive& archive : m_list.archives) {
        // Counted before the empty-name test, so the number passed to `progress` is the position
        // in the list even when entries are skipped.
        ++n;
        if (archive.name.isEmpty())
            continue;
        // The fixed name, whatever letter case the server used.
        const QString name = AllowedArchiveNames().at(AllowedArchiveNames().indexOf(archive.name.toUpper()));
        const QString path = downloadFolder() + name;
        QString why;
        auto report = [&progress, n](qint64 received) {
            if (progress)
                progress(n, received);
        };
        // The request keeps the server's spelling, since its paths may be case-sensitive, while
        // the local file gets the fixed name: "exe.zip" is requested as such and saved as
        // "EXE.ZIP". The signature is fetched only if the archive arrived, and reports no
        // progress.
        if (!m_client.download(siteUrl(settings, archive.name), path, report, &why) ||
            !m_client.download(siteUrl(settings, archive.name + QStringLiteral(".sig")), path + QStringLiteral(".sig"),
                               {}, &why)) {
            *message = QStringLiteral("%1 (%2: %3)").arg(QString::fromLatin1(kTransmissionError), archive.name, why);
            return false;
        }
        const QString badSignature = VerifyArchiveSignature(path, path + QStringLiteral(".sig"));
        if (!badSignature.isEmpty()) {
            // Both files go, so an archive that failed verification does not remain under the path
            // installItems would hand out.
            QFile::remove(path);
            QFile::remove(path + QStringLiteral(".sig"));
            *message = badSignature;
            return false;
        }
    }
    const QString control = downloadFolder() + QStringLiteral("downloads.ctl");
    const QString ready = downloadFolder() + QStringLiteral("updates.ctl");
    // QFile::rename does not overwrite, so an updates.ctl from an earlier download in this run has
    // to go first. The rename comes after the loop because it stands for the whole set being
    // verified.
    QFile::remove(ready);
    QFile::rename(control, ready);
    return true;
}

// An empty list also comes back when the table cannot be opened, so it does not prove that nobody
// is signed in.
QStringList UpdaterSession::signedInUsers()
{
    InUseHousekeeping(m_connection);
    QStringList users;
    Table table(&m_connection);
    if (!OpenInUse(table))
        return users;
    for (table.first(); !table.isEmpty() && !table.eof(); table.next()) {
        const QString key = table["SESSION"].asString().trimmed();
        // A row alone does not count: its session lock must still be alive, and a blank key names
        // no lock to test.
        if (!key.isEmpty() && LivenessLock::isAlive(sessionLockPath(m_connection, key)))
            users.append(QStringLiteral("User ") + table["USERNO"].asString());
    }
    return users;
}

bool UpdaterSession::takeExclusiveAccess(bool localQvrRunning)
{
    // The caller's finding about a local qvr is tested first, and the lock is not tried while any
    // session is live. Once acquired it is held in m_lock, for releaseExclusiveAccess to give
    // back.
    if (localQvrRunning || LiveSessionCount(m_connection) > 0)
        return false;
    return m_lock.acquire(m_connection);
}

// Paths are built from the list without looking at the disk, so the result is meaningful only
// after download has returned true. The order of the list is kept.
QList<InstallItem> UpdaterSession::installItems() const
{
    QList<InstallItem> items;
    for (const UpdateArchive& archive : m_list.archives) {
        const qsizetype fixed = AllowedArchiveNames().indexOf(archive.name.toUpper());
        // A name without ".ZIP" is passed over without error.
        if (fixed < 0 || !archive.name.endsWith(QLatin1String(".ZIP"), Qt::CaseInsensitive))
            continue;
        QString target;
        // The destination follows the target stored with the entry, not the archive's name.
        switch (archive.target) {
        case UpdateTarget::ProgramFolder:
            target = m_programFolder;
            break;
        case UpdateTarget::DataFolder:
            target = dataFolder();
            break;
        case UpdateTarget::StartFiles:
            target = m_programFolder + QStringLiteral("StartFiles/");
            break;
        case UpdateTarget::ImportExport:
            target = dataFolder() + QStringLiteral("ImportExport/");
            break;
        }
        // Uses the same fixed spelling as download, so the path matches the saved file on a
        // case-sensitive file system.
        items.append({downloadFolder() + AllowedArchiveNames().at(fixed), target});
    }
    return items;
}

} // namespace qvr
