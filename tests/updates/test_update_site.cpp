// The updater against an https update site on this machine: what a good release does to
// the folders, and that every bad answer leaves them byte for byte as they were.
#include "updates/update_archive.h"
#include "updates/update_settings.h"
#include "updates/updater_session.h"

#include "admin/in_use.h"
#include "core/storage/connection.h"
#include "support/child_process.h"
#include "support/data_folder.h"
#include "support/signed_in_session.h"
#include "updates/update_test_server.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace qvr;
using namespace qvr::test;

namespace {

// Every file under a folder with its bytes and permission bits.
QMap<QString, QPair<QByteArray, int>> snapshot(const QString& folder)
{
    // Keyed by relative path in sorted order, so two snapshots compare equal whatever order the
    // folder was walked in.
    QMap<QString, QPair<QByteArray, int>> files;
    // Dirs makes an empty folder count, while Hidden and System bring in dot-files and broken
    // links, so leftovers of a half-done installation show as extra entries. Links to folders are
    // listed but not followed, so StartFiles is recorded as one entry.
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // lstat describes a link itself, where stat would give the mode of its target.
        struct stat st {};
        ::lstat(QFile::encodeName(path).constData(), &st);
        QFile f(path);
        // Folders have no bytes to compare and get the marker "<dir>", so a file replaced by a
        // folder of the same name still shows as a difference.
        const QByteArray bytes =
            it.fileInfo().isFile() && f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<dir>");
        // The mask drops the file type bits and keeps setuid, setgid, sticky and the nine
        // permission bits.
        files.insert(QDir(folder).relativeFilePath(path), {bytes, int(st.st_mode & 07777)});
    }
    return files;
}

// Creates missing parent folders and replaces an existing file. The mode is set by chmod after the
// close, so the umask does not alter it. A failed ASSERT leaves only this function, and the
// calling test goes on.
void writeFile(const QString& path, const QByteArray& bytes, int mode = 0644)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
}

// A file that cannot be opened gives "<missing>", which keeps it apart from an empty file in a
// comparison.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A program folder (inside a folder of its own, so that an escape would land beside it),
// a data folder, and the site.
struct Site {
    // Declared before program, which is built from its path. A test must declare its session after
    // the Site, so that the session is destroyed before the folders and the server it works with.
    QTemporaryDir outer;
    QString program;
    TestDataFolder data;
    UpdateTestServer server;

    Site()
    {
        // The trailing slash is part of the value, because the tests append file names to it
        // directly.
        program = outer.path() + QStringLiteral("/program/");
        QDir().mkpath(program);
        // QVR_PROGRAM_DIR has to expand to a string literal, since it is joined to "/StartFiles"
        // by the compiler.
        QFile::link(QStringLiteral(QVR_PROGRAM_DIR "/StartFiles"), program + QStringLiteral("StartFiles"));
        writeFile(program + QStringLiteral("qvr"), "old program", 0755);
        // No archive that a test installs successfully contains this file, so it shows that an
        // update leaves unrelated files alone.
        writeFile(program + QStringLiteral("notes.txt"), "kept");
        writeFile(data.file(QStringLiteral("ImportExport/set.cfg")), "old set");
        GlobalSettings settings(data.path());
        settings.set(globalkey::UpdateSite, server.root());
        // root() ends in a slash, so this address is the path /home that is answered at the end of
        // the constructor.
        settings.set(globalkey::HomePage, server.root() + QStringLiteral("home"));
        // The server's own certificate is named as an extra authority, so that the https
        // connection to this machine can be verified.
        settings.set(globalkey::ExtraCaFile, server.certFile());
        // Short, so that the case with the stalling server ends soon.
        settings.set(globalkey::ServerTimeout, 1);
        // Older than the 7.60 in the served lists, so that the check has something to offer.
        settings.setProgramVersion(QStringLiteral("7.50"));
        server.answer(QStringLiteral("/home"), {200, "welcome"});
    }

    // Call it after the settings and the server are arranged. A session that is not ok fails the
    // test but is still returned.
    std::unique_ptr<UpdaterSession> session()
    {
        auto s = std::make_unique<UpdaterSession>(program, QStringLiteral("000"), data.path());
        EXPECT_TRUE(s->ok());
        return s;
    }
};

// Line ends are spelled out as the letters CRLF; in the text. A test adds an archive by appending
// entries in the same form, as the first test does with File_IMPORT.
const QString kExeList = QStringLiteral("[FILE LIST]CRLF;VERSION=7.60CRLF;File_EXE=EXE.ZIPCRLF;File_EXES=1CRLF;");

} // namespace

// Walks the session through its stages in the order they depend on: check writes the list of
// downloads, download fetches the archives with their signatures, installItems names them for
// InstallArchives, and removeDownloads clears the run's folder.
TEST(UpdateSite, GoodReleaseIsFetchedCheckedAndPutInPlaceByRenames)
{
    Site site;
    ASSERT_TRUE(site.server.isListening());
    site.server.serveList(kExeList + QStringLiteral("File_IMPORT=import.zipCRLF;File_IMPORTS=1CRLF;"));
    // Three kinds of entry: one that replaces an existing file, one in a folder that does not
    // exist yet, and one whose mode 0750 must come through.
    site.server.serveArchive(QStringLiteral("EXE.ZIP"), makeZip({{QStringLiteral("qvr"), "new program", 0755},
                                                                 {QStringLiteral("Manual/index.html"), "manual", 0644},
                                                                 {QStringLiteral("qvrupd.upd"), "new updater", 0750}}));
    site.server.serveArchive(QStringLiteral("import.zip"), makeZip({{QStringLiteral("set.cfg"), "new set", 0600}}));

    // The running program stays readable through its open handle: it is replaced, not
    // written over.
    const int running = ::open(QFile::encodeName(site.program + QStringLiteral("qvr")).constData(), O_RDONLY);
    // The handle is opened before the installation and read after it, so it must stay open through
    // the whole test.
    ASSERT_GE(running, 0);

    auto session = site.session();
    QString message;
    ASSERT_EQ(session->check({}, &message), UpdaterSession::CheckOutcome::UpdatesFound) << qPrintable(message);
    // An ASSERT, because the next lines index the list.
    ASSERT_GE(site.server.requests.size(), 2);
    // The home page is asked for first, and the list of changes is requested after it.
    EXPECT_EQ(site.server.requests[0], QStringLiteral("GET /home "));
    EXPECT_EQ(site.server.requests[1],
              QStringLiteral("POST /qvrphp/changelog_req.php loggingin=kzckhipoxozlrs&qvrversion=7"));
    // Read through a new GlobalSettings, so the date is seen as stored and not as the session
    // remembers it.
    EXPECT_EQ(GlobalSettings(site.data.path()).get(globalkey::LastCheckDate), QDate::currentDate());
    // The downloads go into this run's own folder.
    EXPECT_TRUE(session->downloadFolder().startsWith(site.data.path() + QStringLiteral("Updates/")));
    // The folder name ends in a dash and the process id, which keeps two runs on one machine
    // apart.
    EXPECT_TRUE(session->downloadFolder().endsWith(QStringLiteral("-%1/").arg(QCoreApplication::applicationPid())));
    EXPECT_TRUE(QFile::exists(session->downloadFolder() + QStringLiteral("downloads.ctl")));

    QList<int> seen;
    // The callback gets the number of the file in progress, counted from 1. It may come several
    // times for one file, so only the first and last values are compared: 1 and 2 for two
    // archives.
    ASSERT_TRUE(session->download([&seen](int n, qint64) { seen.append(n); }, &message)) << qPrintable(message);
    EXPECT_EQ(seen.first(), 1);
    EXPECT_EQ(seen.last(), 2);
    EXPECT_TRUE(QFile::exists(session->downloadFolder() + QStringLiteral("updates.ctl")));
    // The list names import.zip in lower case, but the file is stored under the upper-case name.
    EXPECT_TRUE(QFile::exists(session->downloadFolder() + QStringLiteral("IMPORT.ZIP")));

    // The tests' key is not the release key: under the key the program ships with, the
    // same archive is refused.
    const QString exe = session->downloadFolder() + QStringLiteral("EXE.ZIP");
    EXPECT_NE(ReleaseUpdateKey(), UpdatePublicKey());
    // VerifyArchiveSignature returns the reason for a refusal, and an empty text means that the
    // signature is valid.
    EXPECT_FALSE(VerifyArchiveSignature(exe, exe + QStringLiteral(".sig"), ReleaseUpdateKey()).isEmpty());
    EXPECT_TRUE(VerifyArchiveSignature(exe, exe + QStringLiteral(".sig")).isEmpty());

    // Positions here count from 0, unlike the file numbers reported by download.
    QList<qsizetype> unpacked;
    const InstallResult result =
        InstallArchives(session->installItems(), UpdatePublicKey(), [&unpacked](qsizetype at) { unpacked << at; });
    ASSERT_TRUE(result.ok) << qPrintable(result.message) << qPrintable(result.errors.join(u'\n'));
    EXPECT_EQ(unpacked, (QList<qsizetype>{0, 1}));
    EXPECT_EQ(readFile(site.program + QStringLiteral("qvr")), QByteArray("new program"));
    // Each check looks at one bit only: 0755 must bring the owner's execute bit and 0750 the
    // group's.
    EXPECT_EQ(QFileInfo(site.program + QStringLiteral("qvr")).permissions() & QFile::ExeOwner, QFile::ExeOwner);
    EXPECT_EQ(QFileInfo(site.program + QStringLiteral("qvrupd.upd")).permissions() & QFile::ExeGroup, QFile::ExeGroup);
    EXPECT_EQ(readFile(site.program + QStringLiteral("Manual/index.html")), QByteArray("manual"));
    EXPECT_EQ(readFile(site.program + QStringLiteral("notes.txt")), QByteArray("kept"));
    // The import archive is unpacked into ImportExport in the data folder, not into the program
    // folder.
    EXPECT_EQ(readFile(site.data.file(QStringLiteral("ImportExport/set.cfg"))), QByteArray("new set"));
    char old[32] = {};
    // "old program" and "new program" are both 11 bytes long, so the length alone proves nothing
    // and the text is compared as well. The buffer is zeroed and larger than the text, which ends
    // the string for EXPECT_STREQ.
    EXPECT_EQ(::pread(running, old, sizeof old, 0), 11);
    EXPECT_STREQ(old, "old program");
    ::close(running);
    // No staging or kept files are left behind.
    for (const QString& name : QDir(site.program).entryList(QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot))
        EXPECT_FALSE(name.startsWith(u'.')) << qPrintable(name);

    session->removeDownloads();
    EXPECT_FALSE(QFileInfo::exists(session->downloadFolder()));
}

// Runs each case on a Site of its own, as far through check, download and installation as it gets.
// The expected message proves that it stopped for the intended reason, and the snapshots prove
// that nothing was changed on the way.
TEST(UpdateSite, EveryBadAnswerLeavesTheFoldersAsTheyWere)
{
    using Answer = UpdateTestServer::Answer;
    // Shared by the cases through their reference captures, so it must outlive the table.
    const QByteArray good = makeZip({{QStringLiteral("qvr"), "new program", 0755}});
    struct Case {
        const char* what;
        // Runs before the snapshots are taken, so whatever it puts into the folders belongs to the
        // state that must be kept.
        std::function<void(Site&)> arrange;
        const char* message; // part of the message the updater gives
    };
    const Case cases[] = {
        {"signed by someone else",
         [&](Site& s) {
             s.server.serveList(kExeList);
             // The signature is made over other bytes than the archive's, so it cannot match.
             s.server.serveArchive(QStringLiteral("EXE.ZIP"), good, signUpdate("another archive"));
         },
         "does not carry a valid signature"},
        {"cut off on the way",
         [&](Site& s) {
             s.server.serveList(kExeList);
             s.server.serveArchive(QStringLiteral("EXE.ZIP"), good);
             // Must follow serveArchive: it replaces the answer for the archive alone and leaves
             // the signature in place. Half the bytes are sent and then the transfer is cut.
             s.server.answer(QStringLiteral("/EXE.ZIP"), Answer{200, good.left(good.size() / 2), false, true});
         },
         "A transmission error ocurred during the download."},
        {"the server stalls",
         [&](Site& s) {
             s.server.serveList(kExeList);
             s.server.serveArchive(QStringLiteral("EXE.ZIP"), good);
             // The stall flag is set here instead of the cut, so only the timeout ends this
             // transfer.
             s.server.answer(QStringLiteral("/EXE.ZIP"), Answer{200, good, true, false});
         },
         "stopped answering"},
        {"not on the server", [&](Site& s) { s.server.serveList(kExeList); }, "HTTP status 404"},
        {"an empty file",
         [&](Site& s) {
             s.server.serveList(kExeList);
             // The server does answer with success here, so zero bytes must be refused in their
             // own right.
             s.server.serveArchive(QStringLiteral("EXE.ZIP"), QByteArray(""));
         },
         "empty file for EXE.ZIP"},
        {"an entry leading out of the folder",
         [&](Site& s) {
             s.server.serveList(kExeList);
             // The harmless entry comes first. If entries were checked only as they are written,
             // qvr would already be replaced when the second one is refused, and the snapshot
             // would show it.
             s.server.serveArchive(QStringLiteral("EXE.ZIP"), makeZip({{QStringLiteral("qvr"), "new", 0755},
                                                                       {QStringLiteral("../escaped.txt"), "x"}}));
         },
         "leads out of its folder"},
        {"an absolute entry",
         [&](Site& s) {
             s.server.serveList(kExeList);
             // Points at the same escaped.txt beside the program folder that the loop looks for
             // after every case.
             s.server.serveArchive(QStringLiteral("EXE.ZIP"),
                                   makeZip({{s.outer.path() + QStringLiteral("/escaped.txt"), "x"}}));
         },
         "names an absolute path"},
        {"a link entry",
         [&](Site& s) {
             s.server.serveList(kExeList);
             // The last field makes the entry a link and its bytes the link's target. The name is
             // that of an existing file, so a link put in place would also change the snapshot.
             s.server.serveArchive(QStringLiteral("EXE.ZIP"),
                                   makeZip({{QStringLiteral("notes.txt"), "/etc/passwd", 0777, true}}));
         },
         "is a link"},
        {"an archive outside the fixed names",
         [&](Site& s) {
             s.server.serveList(QStringLiteral("[FILE LIST]CRLF;VERSION=7.60CRLF;File_EXE=../../evil.zipCRLF;"));
             // The archive is really served under this name, so a refusal cannot come from a
             // missing file. The loop also checks that it was never requested.
             s.server.serveArchive(QStringLiteral("../../evil.zip"), good);
         },
         "which is none of the update archives"},
        {"no version in the answer",
         [&](Site& s) { s.server.serveList(QStringLiteral("[FILE LIST]CRLF;File_EXE=EXE.ZIPCRLF;")); },
         "names no version"},
        {"a plain http site",
         [&](Site& s) {
             // Replaces the https address that the Site constructor stored.
             GlobalSettings(s.data.path()).set(globalkey::UpdateSite, QStringLiteral("http://127.0.0.1:9/"));
         },
         "is not an https address"},
        {"a folder in the way half-way through",
         [&](Site& s) {
             s.server.serveList(kExeList);
             // qvr and notes.txt come before the entry that fails, so both must be put back when
             // Blocked cannot be installed.
             s.server.serveArchive(QStringLiteral("EXE.ZIP"), makeZip({{QStringLiteral("qvr"), "new", 0755},
                                                                       {QStringLiteral("notes.txt"), "new notes"},
                                                                       {QStringLiteral("Blocked"), "a file"}}));
             // A file cannot be renamed over a folder, and this one also has something in it.
             QDir().mkpath(s.program + QStringLiteral("Blocked/inside"));
         },
         "Skipped Blocked"},
    };
    for (const Case& c : cases) {
        Site site;
        c.arrange(site);
        const auto programBefore = snapshot(site.program);
        // Only ImportExport is compared, because a check rightly changes other parts of the data
        // folder, such as the last check date and Updates.
        const auto dataBefore = snapshot(site.data.path() + QStringLiteral("ImportExport"));
        auto session = site.session();

        QString message;
        const auto outcome = session->check({}, &message);
        // When the check or the download fails, message already holds the reason and the
        // installation is not reached.
        if (outcome == UpdaterSession::CheckOutcome::UpdatesFound && session->download({}, &message)) {
            const InstallResult result = InstallArchives(session->installItems());
            EXPECT_FALSE(result.ok) << c.what;
            // The expected words may be in the summary or in the list of single errors, so both
            // are searched.
            message = result.message + u'\n' + result.errors.join(u'\n');
        }
        EXPECT_TRUE(message.contains(QLatin1String(c.message))) << c.what << ": " << qPrintable(message);
        EXPECT_EQ(snapshot(site.program), programBefore) << c.what;
        EXPECT_EQ(snapshot(site.data.path() + QStringLiteral("ImportExport")), dataBefore) << c.what;
        // This path lies outside both snapshots and needs a check of its own.
        EXPECT_FALSE(QFileInfo::exists(site.outer.path() + QStringLiteral("/escaped.txt"))) << c.what;
        for (const QString& request : site.server.requests)
            EXPECT_FALSE(request.contains(QLatin1String("evil"))) << c.what;
    }
}

namespace {

// Initialising the constant registers the function under the name that startChild uses. Exit code
// 0 means refused with nothing changed, 1 any other result, and 2 that the rights could not be
// dropped.
const bool regInstallAsNobody = registerChild("install-as-nobody", [](const QStringList& args) {
    // Permission bits do not stop root, so a run as root gives up its rights first. The group goes
    // before the user, because after setuid the process may no longer change its group.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
        return 2;
    const InstallResult result = InstallArchives({{args.value(0), args.value(1)}});
    std::printf("%s\n", qPrintable(result.message));
    // Pushes the text into the parent's pipe before the child ends.
    std::fflush(stdout);
    return !result.ok && !result.changed ? 0 : 1;
});

} // namespace

TEST(UpdateSite, AFolderTheUserCannotWriteIsReportedBeforeAnythingChanges)
{
    // QTemporaryDir makes its folder accessible to the owner only. It is opened up so that the
    // child can reach the archive under another user id.
    QTemporaryDir dir;
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    const QString target = dir.path() + QStringLiteral("/usr-program/");
    writeFile(target + QStringLiteral("qvr"), "installed by the package", 0755);
    // The chmod further down covers only the top folder. For an ordinary user StartFiles stays
    // writable, and still this file must not be touched.
    writeFile(target + QStringLiteral("StartFiles/Users.adt"), "template");
    const QString archive = dir.path() + QStringLiteral("/EXE.ZIP");
    const QByteArray zip =
        makeZip({{QStringLiteral("qvr"), "new", 0755}, {QStringLiteral("StartFiles/Users.adt"), "t2"}});
    writeFile(archive, zip);
    // The signature is valid, so the refusal can only be about the folder.
    writeFile(archive + QStringLiteral(".sig"), signUpdate(zip));
    // As a program folder of a system package: not the user's to change.
    ::chmod(QFile::encodeName(target).constData(), 0555);
    const auto before = snapshot(target);

    std::unique_ptr<QProcess> child(startChild(QStringLiteral("install-as-nobody"), {archive, target}));
    ASSERT_TRUE(child->waitForFinished(30000));
    const QString said = QString::fromLocal8Bit(child->readAllStandardOutput());
    EXPECT_EQ(child->exitCode(), 0) << qPrintable(said);
    EXPECT_TRUE(said.contains(QLatin1String("cannot be changed by this user"))) << qPrintable(said);
    EXPECT_TRUE(said.contains(QLatin1String("install the new package as root"))) << qPrintable(said);
    // The message names the folder without the trailing slash, and cleanPath removes it here.
    EXPECT_TRUE(said.contains(QDir::cleanPath(target))) << qPrintable(said);
    // The folder is made writable again after this, so that QTemporaryDir can delete its contents.
    EXPECT_EQ(snapshot(target), before);
    ::chmod(QFile::encodeName(target).constData(), 0755);
}

namespace {

const bool regSignedIn = registerChild("signed-in", SignedInSession);

} // namespace

TEST(UpdateSite, AnotherWorkstationsSessionHoldsTheInstallationBack)
{
    Site site;
    auto session = site.session();
    // The updater's own session does not count as a signed-in user.
    EXPECT_TRUE(session->signedInUsers().isEmpty());

    std::unique_ptr<QProcess> other(startChild(QStringLiteral("signed-in"), {site.data.path(), QStringLiteral("007")}));
    ASSERT_TRUE(other->waitForReadyRead(20000));
    // The child reports ready once it is signed in, and asking earlier would be a race.
    ASSERT_EQ(other->readLine().trimmed(), QByteArray("ready"));

    EXPECT_EQ(session->signedInUsers(), QStringList{QStringLiteral("User 007")});
    EXPECT_FALSE(session->takeExclusiveAccess(false));
    EXPECT_FALSE(session->holdsExclusiveAccess());

    // The end of its input tells the child to sign out and exit.
    other->closeWriteChannel();
    ASSERT_TRUE(other->waitForFinished(20000));
    EXPECT_TRUE(session->signedInUsers().isEmpty());
    // A qvr still open on this desktop also keeps the lock from being taken.
    EXPECT_FALSE(session->takeExclusiveAccess(true));
    ASSERT_TRUE(session->takeExclusiveAccess(false));
    // Opening another connection to the same data folder in this process must not cost the session
    // its lock.
    Connection second(site.data.path(), site.program);
    EXPECT_TRUE(session->holdsExclusiveAccess());
    session->releaseExclusiveAccess();
}

TEST(UpdateSite, LeftoversOfEndedRunsGoButOtherRunsDownloadsStay)
{
    Site site;
    auto session = site.session();
    const QString updates = site.data.path() + QStringLiteral("Updates/");
    // This host's tag, as the run's own folder shows it.
    const QString own = QDir(session->downloadFolder()).dirName();
    // Cut at the last dash, since a host name may contain dashes itself: pc-7-4711 gives pc-7.
    const QString host = own.left(own.lastIndexOf(u'-'));
    writeFile(updates + QStringLiteral("EXE.ZIP"), "old fixed name");
    writeFile(updates + QStringLiteral("downloads.ctl"), "old list");
    // A process id of another machine says nothing here, so that folder has to stay.
    writeFile(updates + QStringLiteral("otherhost-123/EXE.ZIP"), "another workstation's");
    // pid 1 is always alive; a pid far above the kernel's limit never is.
    writeFile(updates + host + QStringLiteral("-1/EXE.ZIP"), "a live run's");
    writeFile(updates + host + QStringLiteral("-99999999/EXE.ZIP"), "an ended run's");

    session->removeLeftovers();
    EXPECT_FALSE(QFile::exists(updates + QStringLiteral("EXE.ZIP")));
    EXPECT_FALSE(QFile::exists(updates + QStringLiteral("downloads.ctl")));
    EXPECT_TRUE(QFile::exists(updates + QStringLiteral("otherhost-123/EXE.ZIP")));
    EXPECT_TRUE(QFile::exists(updates + host + QStringLiteral("-1/EXE.ZIP")));
    // The ended run's folder itself must go, not just the archive in it.
    EXPECT_FALSE(QFileInfo::exists(updates + host + QStringLiteral("-99999999")));
}
