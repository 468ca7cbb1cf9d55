// Backup archives: round trips, archives that must be refused without touching the data,
// and processes killed part-way through a backup or a restore.
#include "admin/backup.h"
#include "core/storage/file_snapshot.h"
#include "core/storage/locks.h"
#include "core/storage/table_files.h"
#include "core/storage/transaction.h"
#include "support/child_process.h"
#include "support/data_folder.h"
#include "support/qt_print.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zip.h>

#include <csignal>
#include <cstdio>

using namespace qvr;
using namespace qvr::test;

namespace {

// Two tables that a restore must change together: payers and reason codes, each holding
// `rows` rows named after `tag`.
void fillTables(Connection& conn, const QString& tag, int rows)
{
    // Earlier rows are deleted first, so a call replaces the contents of both tables and can be
    // repeated with another tag.
    Table payers(&conn), codes(&conn);
    ASSERT_TRUE(OpenCarriers(payers));
    ASSERT_TRUE(OpenAnsiCAS02(codes));
    payers.deleteAll();
    codes.deleteAll();
    // One transaction spans both tables, so they take on the new tag together.
    Transaction tx({&payers, &codes});
    for (int i = 0; i < rows; ++i) {
        ASSERT_TRUE(payers.append());
        payers["CARRIER"].setValue(QStringLiteral("%1 payer %2").arg(tag).arg(i));
        // Padding that makes the files grow noticeably with the row count, which the kill tests
        // need for a run of some length.
        payers["ADDRESS"].setValue(QString(200, u'x'));
        ASSERT_TRUE(payers.post());
        ASSERT_TRUE(codes.append());
        // The first letter of the tag and the row number, so "old" gives o0, o1, o2 and no code
        // occurs twice in a call.
        codes["Code"].setValue(QStringLiteral("%1%2").arg(tag.left(1)).arg(i));
        codes["Desc"].setValue(tag);
        ASSERT_TRUE(codes.post());
    }
    ASSERT_TRUE(tx.commit());
}

// "old", "new" or "mixed" from the two tables, after checking both are sound.
QString tablesState(const QString& folder)
{
    // Paths are built by plain joining, so `folder` must end in a slash; callers holding a bare
    // directory path have to add one.
    const QString payers = folder + QStringLiteral("Carriers.adt");
    const QString codes = folder + QStringLiteral("AnsiCAS02.adt");
    for (const QString& f : {payers, codes}) {
        // An empty answer means the file is sound. Damage is reported before any query, so a
        // broken file cannot pass as "old" or "new".
        const QString problem = IntegrityCheckFile(f);
        if (!problem.isEmpty())
            return QStringLiteral("damaged: ") + problem;
    }
    // "old payer 2" is cut to "old", and DISTINCT folds all equal rows into one word. If a table
    // held both kinds of rows, the words would be joined by a comma and match neither expected
    // state.
    const QString a =
        sqlValue(payers, QStringLiteral("SELECT group_concat(DISTINCT substr(CARRIER,1,3)) FROM Carriers")).toString();
    // Here the whole tag is stored, while the payers query keeps three letters, so tags must be
    // exactly three letters long for the two results to agree.
    const QString b = sqlValue(codes, QStringLiteral("SELECT group_concat(DISTINCT Desc) FROM AnsiCAS02")).toString();
    return a == b ? a : QStringLiteral("mixed %1/%2").arg(a, b);
}

// Hashes the relative name and the bytes of each table file that UserTableFiles lists. An added,
// removed, renamed or altered table changes the result; files outside that list do not count.
QByteArray folderFingerprint(const QString& folder)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    const QStringList files = UserTableFiles(folder);
    for (const QString& rel : files) {
        QFile f(folder + rel);
        f.open(QIODevice::ReadOnly);
        hash.addData(rel.toUtf8());
        hash.addData(f.readAll());
    }
    return hash.result().toHex();
}

// Builds an archive entry by entry: (name, bytes, password, unix mode).
struct RawEntry {
    QByteArray name;
    QByteArray data;
    // Octal Unix mode of a regular file with rw-r--r-- rights. The symlink case replaces it with
    // 0120777, whose leading digits mark a link.
    unsigned mode = 0100644;
};
// Writes entries through libzip directly, so that tests can store names, modes and contents of
// their own choosing. With a password, each entry is encrypted with AES-256.
void writeZip(const QString& path, const std::vector<RawEntry>& entries, const QByteArray& password = {})
{
    int code = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(za, nullptr);
    // libzip reads the buffers only in zip_close, so the bytes must live until then. Growing the
    // vector moves the QByteArray objects but not the heap data they point to, so pointers already
    // handed over stay valid.
    std::vector<QByteArray> keep;
    for (const RawEntry& e : entries) {
        keep.push_back(e.data);
        zip_source_t* src = zip_source_buffer(za, keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
        // The raw flag stores the name byte for byte, with no guess at its encoding.
        const zip_int64_t idx = zip_file_add(za, e.name.constData(), src, ZIP_FL_ENC_RAW);
        ASSERT_GE(idx, 0) << zip_strerror(za);
        // For entries made on Unix, the file mode sits in the upper 16 bits of the external
        // attributes, hence the shift.
        zip_file_set_external_attributes(za, zip_uint64_t(idx), 0, ZIP_OPSYS_UNIX, zip_uint32_t(e.mode) << 16);
        if (!password.isEmpty())
            zip_file_set_encryption(za, zip_uint64_t(idx), ZIP_EM_AES_256, password.constData());
    }
    // The archive is written to disk here; until this call the entries are only queued.
    ASSERT_EQ(zip_close(za), 0);
}

// A file that cannot be opened reads as empty, so a missing archive shows up as a difference in
// the comparisons.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Each test starts with three "old" rows in both tables and a notes table in the Users subfolder.
// Archives go to a directory of their own, so listing it reveals any file a run leaves behind.
class BackupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fillTables(data.connection(), QStringLiteral("old"), 3);
        Table notes(&data.connection());
        // Opening the table is enough to create Users/001Notes.adt, which gives the backup a file
        // below the top folder.
        ASSERT_TRUE(OpenUserNotes(notes, QStringLiteral("001")));
        archive = QDir(backups.path()).filePath(QStringLiteral("b.zip"));
    }
    TestDataFolder data;
    QTemporaryDir backups;
    QString archive;
};

TEST_F(BackupTest, RoundTripBringsBackEveryTableAndOnlyThem)
{
    const BackupResult made = RunBackup(data.connection(), archive, QStringLiteral("s3cret"));
    ASSERT_EQ(made.outcome, BackupOutcome::Done) << made.message.toStdString();
    EXPECT_TRUE(made.files.contains(QStringLiteral("AnsiCAS02.adt")));
    EXPECT_TRUE(made.files.contains(QStringLiteral("Users/001Notes.adt")));
    // The lock table must stay out of the archive, or a restore would bring back the locks of an
    // earlier moment.
    EXPECT_FALSE(made.files.contains(QStringLiteral("DBLocked.adt")));
    {
        // Every entry is AES-256; a second archive without a password is open.
        int code = 0;
        // Reads the archive with libzip instead of RunRestore, so the encryption is checked
        // independently. Listing entries and their methods needs no password.
        zip_t* za = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &code);
        ASSERT_NE(za, nullptr);
        for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
            zip_stat_t st;
            zip_stat_index(za, zip_uint64_t(i), 0, &st);
            EXPECT_EQ(st.encryption_method, ZIP_EM_AES_256) << st.name;
        }
        // Closes the archive without writing anything back.
        zip_discard(za);
    }
    const QString open = QDir(backups.path()).filePath(QStringLiteral("open.zip"));
    ASSERT_EQ(RunBackup(data.connection(), open, QString()).outcome, BackupOutcome::Done);

    // Changes after the backup, including a table the backup did not have.
    fillTables(data.connection(), QStringLiteral("new"), 5);
    Table other(&data.connection());
    // This table is created after the backup, so a faithful restore has to remove it again.
    ASSERT_TRUE(OpenUserNotes(other, QStringLiteral("002")));
    other.close();
    ASSERT_EQ(tablesState(data.path()), QStringLiteral("new"));

    // The target is the folder the connection itself works in, so the restore replaces live
    // tables.
    const BackupResult back = RunRestore(data.connection(), archive, QStringLiteral("s3cret"), data.path());
    ASSERT_EQ(back.outcome, BackupOutcome::Done) << back.message.toStdString();
    EXPECT_EQ(tablesState(data.path()), QStringLiteral("old"));
    EXPECT_FALSE(QFileInfo::exists(data.file(QStringLiteral("Users/002Notes.adt"))));
    EXPECT_FALSE(QFileInfo::exists(data.file(QStringLiteral(".swap"))));
    // Tables opened through the same connection see the restored files.
    Table payers(&data.connection());
    // Opened again through the connection used before the restore: three rows prove it reads the
    // restored files, as the replaced ones held five.
    ASSERT_TRUE(OpenCarriers(payers));
    EXPECT_EQ(payers.recordCount(), 3);
    payers.close();

    // The data is changed again first; otherwise the second restore would pass even if it did
    // nothing.
    fillTables(data.connection(), QStringLiteral("new"), 5);
    const BackupResult fromOpen = RunRestore(data.connection(), open, QString(), data.path());
    ASSERT_EQ(fromOpen.outcome, BackupOutcome::Done) << fromOpen.message.toStdString();
    EXPECT_EQ(tablesState(data.path()), QStringLiteral("old"));
}

TEST_F(BackupTest, RestoreIntoAnotherFolderLeavesTheDataFolderAlone)
{
    ASSERT_EQ(RunBackup(data.connection(), archive, QString()).outcome, BackupOutcome::Done);
    fillTables(data.connection(), QStringLiteral("new"), 2);
    QTemporaryDir elsewhere;
    // The connection still belongs to the data folder; only the last argument names the target.
    // The data keeps its two "new" rows while the other folder receives the three "old" ones.
    const BackupResult r = RunRestore(data.connection(), archive, QString(), elsewhere.path());
    ASSERT_EQ(r.outcome, BackupOutcome::Done) << r.message.toStdString();
    EXPECT_EQ(tablesState(data.path()), QStringLiteral("new"));
    EXPECT_EQ(
        sqlValue(elsewhere.filePath(QStringLiteral("Carriers.adt")), QStringLiteral("SELECT count(*) FROM Carriers"))
            .toInt(),
        3);
}

TEST_F(BackupTest, FailedBackupKeepsTheEarlierArchiveAndSaysWhy)
{
    ASSERT_EQ(RunBackup(data.connection(), archive, QString()).outcome, BackupOutcome::Done);
    // Kept byte for byte, because a failed run must leave the same archive and not just a readable
    // one.
    const QByteArray before = readFile(archive);
    data.restart();
    QFile damaged(data.file(QStringLiteral("AnsiCAS02.adt")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Overwrites the whole table with bytes that form no valid database, so the backup fails on
    // reading this file.
    damaged.write(QByteArray(8192, 'Z'));
    damaged.close();
    const BackupResult r = RunBackup(data.connection(), archive, QString());
    EXPECT_EQ(r.outcome, BackupOutcome::Failed);
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("Incomplete Backup.  AnsiCAS02.adt could not be read")))
        << r.message.toStdString();
    EXPECT_EQ(readFile(archive), before);
    // Hidden files are listed too, so a leftover temporary archive would raise the count above
    // one.
    EXPECT_TRUE(QDir(backups.path()).entryList(QDir::Files | QDir::Hidden).size() == 1);
}

// Cancel at any point of either run: the earlier archive and the data stay as they were,
// and nothing is left beside them.
TEST_F(BackupTest, CancelLeavesTheArchiveAndTheDataAsTheyWere)
{
    ASSERT_EQ(RunBackup(data.connection(), archive, QString()).outcome, BackupOutcome::Done);
    const QByteArray before = readFile(archive);
    // Sets how often the cancel question is answered with no: 0 cancels at the first question, 1
    // lets the first pass and cancels at the second.
    for (int after : {0, 1}) {
        SCOPED_TRACE(after);
        int asked = 0;
        BackupProgress progress;
        // Compares before it counts up. With `after` = 1, the first call tests 0 >= 1 and goes on;
        // the second tests 1 >= 1 and cancels.
        progress.cancelled = [&] { return asked++ >= after; };
        fillTables(data.connection(), QStringLiteral("new"), 2);
        BackupResult r = RunBackup(data.connection(), archive, QString(), progress);
        EXPECT_EQ(r.outcome, BackupOutcome::Cancelled) << r.message.toStdString();
        EXPECT_EQ(readFile(archive), before);
        EXPECT_EQ(QDir(backups.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

        // Taken after the refill with "new" rows, since the state just before the restore is the
        // one that must survive.
        const QByteArray changed = folderFingerprint(data.path());
        // The counter is shared by both runs, so it goes back to zero to give the restore the same
        // point of cancelling.
        asked = 0;
        r = RunRestore(data.connection(), archive, QString(), data.path(), progress);
        EXPECT_EQ(r.outcome, BackupOutcome::Cancelled) << r.message.toStdString();
        EXPECT_EQ(folderFingerprint(data.path()), changed);
        EXPECT_EQ(tablesState(data.path()), QStringLiteral("new"));
    }
}

TEST_F(BackupTest, BackupWaitsForNoMaintenanceLock)
{
    ASSERT_EQ(RunBackup(data.connection(), archive, QString()).outcome, BackupOutcome::Done);
    // A second connection to the same folder plays another user who holds the maintenance lock.
    Connection second(data.path(), QStringLiteral(QVR_PROGRAM_DIR));
    MaintenanceLock held;
    ASSERT_TRUE(held.acquire(second));
    // Both runs must return at once with the locked message instead of waiting, as the lock is
    // released only further down in this same thread.
    EXPECT_EQ(RunBackup(data.connection(), archive, QString()).message, QString::fromLatin1(kMaintenanceLockedMessage));
    const BackupResult r = RunRestore(data.connection(), archive, QString(), data.path());
    EXPECT_EQ(r.message, QString::fromLatin1(kMaintenanceLockedMessage));
    held.release();
    // The same restore now succeeds, which shows that the lock alone had stopped it.
    EXPECT_EQ(RunRestore(data.connection(), archive, QString(), data.path()).outcome, BackupOutcome::Done);
}

// Archives a restore must refuse, each leaving the data folder exactly as it was.
TEST_F(BackupTest, RefusedArchivesChangeNothing)
{
    ASSERT_EQ(RunBackup(data.connection(), archive, QStringLiteral("right")).outcome, BackupOutcome::Done);
    const QByteArray good = readFile(archive);
    // A genuine table, so the path and link cases below can be refused only for their name or mode
    // and not for their content.
    const QByteArray table = readFile(data.file(QStringLiteral("Carriers.adt")));
    fillTables(data.connection(), QStringLiteral("new"), 2);
    // Taken after the refill, so the folder differs from the good archive and even a partly
    // applied restore would show.
    const QByteArray fingerprint = folderFingerprint(data.path());
    const QString bad = QDir(backups.path()).filePath(QStringLiteral("bad.zip"));

    // A large entry that packs small: 64 MB of zeros against a limit of 8 MB.
    const QByteArray zeros(64 << 20, '\0');
    // An entry whose header claims less than it unpacks to.
    QByteArray lying;
    {
        writeZip(bad, {{"Accounts.ADT", QByteArray(1 << 20, '\0')}});
        // 1 MB is 0x00100000, stored little-endian as 00 00 10 00; the replacement 00 04 00 00
        // reads as 0x400, which is 1024 bytes. replace() changes every place where the pattern
        // occurs.
        lying = readFile(bad);
        const QByteArray real = QByteArray::fromHex("00001000"); // 1 MB, little-endian
        lying.replace(real, QByteArray::fromHex("00040000"));    // 1 KB
    }
    QByteArray flipped = readFile(archive);
    struct Case {
        const char* what;
        std::function<void()> make;
        QString password;
        // Left empty where the wording is not fixed; the loop then asks only for a failure with
        // some message.
        QString expected; // the start of the message
        qint64 limit = 0;
    };
    // Each `make` runs only when the loop reaches its case and writes bad.zip afresh, so cases can
    // be added or reordered freely. The lambdas capture by reference and must not outlive this
    // test.
    const std::vector<Case> cases = {
        {"parent path",
         [&] {
             writeZip(bad, {{"../Carriers.adt", table}});
         },
         {},
         QStringLiteral("The backup holds \"../Carriers.adt\", a path outside the data folder")},
        {"nested parent path",
         [&] {
             // Starts with an ordinary folder: the first ".." cancels Users and the second climbs
             // out, so a check of the beginning alone would miss it.
             writeZip(bad, {{"Users/../../x/Carriers.adt", table}});
         },
         {},
         QStringLiteral("The backup holds \"Users/../../x/Carriers.adt\", a path outside")},
        {"absolute path",
         [&] {
             writeZip(bad, {{"/tmp/Carriers.adt", table}});
         },
         {},
         QStringLiteral("The backup holds \"/tmp/Carriers.adt\", a path outside the data folder")},
        {"symlink",
         [&] {
             // The name is that of a valid table, so only the link mode gives a reason to refuse
             // it.
             writeZip(bad, {{"Carriers.adt", "/etc/passwd", 0120777}});
         },
         {},
         QStringLiteral("The backup holds \"Carriers.adt\", a link")},
        {"not a table",
         [&] {
             writeZip(bad, {{"QVRGlobal.cfg", "[AT]\n"}});
         },
         {},
         QStringLiteral("The backup holds \"QVRGlobal.cfg\", which is not a Quorvane table")},
        {"wrong password",
         [&] {
             // QFile::copy does not overwrite an existing file, so the archive of the previous
             // case has to be removed first.
             QFile::remove(bad);
             QFile::copy(archive, bad);
         },
         QStringLiteral("wrong"), QStringLiteral("The password is not correct for this backup.")},
        {"no password",
         [&] {
             QFile::remove(bad);
             QFile::copy(archive, bad);
         },
         {},
         QStringLiteral("This backup is protected by a password.")},
        {"cut short",
         [&] {
             QFile f(bad);
             f.open(QIODevice::WriteOnly | QIODevice::Truncate);
             // A zip file keeps its central directory at the end, so half of the file has lost the
             // list of its entries.
             f.write(good.left(good.size() / 2));
         },
         QStringLiteral("right"),
         QStringLiteral("%1 is not a backup file, or it is damaged").arg(QDir::toNativeSeparators(bad))},
        {"zip bomb",
         [&] {
             // Zeros pack to a small fraction of their size, so the archive file itself stays
             // small; the refusal has to go by the unpacked 64 MB.
             writeZip(bad, {{"Accounts.ADT", zeros}});
         },
         {},
         QStringLiteral("The backup unpacks to 64 MB, more than the 8 MB allowed"),
         8 << 20},
        {"lying size",
         [&] {
             QFile f(bad);
             f.open(QIODevice::WriteOnly | QIODevice::Truncate);
             f.write(lying);
         },
         {},
         QString()},
        {"not a table file inside",
         [&] {
             // Name and path are acceptable here, so the refusal must come from looking at the
             // unpacked content.
             writeZip(bad, {{"Carriers.adt", QByteArray(4096, 'q')}});
         },
         {},
         QStringLiteral("Carriers.adt in the backup is not a usable table")},
        {"damaged entry",
         [&] {
             writeZip(bad, {{"Carriers.adt", table}});
             QByteArray bytes = readFile(bad);
             // Byte 200 lies beyond the 30-byte local header and the 12-character name, within the
             // packed data. XOR with a nonzero value is certain to change it.
             bytes[200] = char(bytes[200] ^ 0x55);
             QFile f(bad);
             f.open(QIODevice::WriteOnly | QIODevice::Truncate);
             f.write(bytes);
         },
         {},
         QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        RestoreLimits limits;
        limits.maxBytes = c.limit;
        // The empty braces stand for default progress, with no callbacks set by the test.
        const BackupResult r = RunRestore(data.connection(), bad, c.password, data.path(), {}, limits);
        EXPECT_EQ(r.outcome, BackupOutcome::Failed);
        EXPECT_FALSE(r.message.isEmpty());
        if (!c.expected.isEmpty()) {
            EXPECT_TRUE(r.message.startsWith(c.expected)) << r.message.toStdString();
        }
        // Checked after each case, so a restore that altered the data is reported under the case
        // that caused it.
        EXPECT_EQ(folderFingerprint(data.path()), fingerprint);
        EXPECT_FALSE(QFileInfo::exists(data.file(QStringLiteral(".swap"))));
    }
    EXPECT_EQ(tablesState(data.path()), QStringLiteral("new"));
}

// --- a disk too small ---------------------------------------------------------------------

// Runs in a mount namespace of its own with a 2 MB disk at args[1]: a backup onto it and a
// restore into it are both refused before anything is written there.
const bool regSmallDisk = registerChild("small-disk", [](const QStringList& args) {
    // Arguments are the data folder, the mount point and an archive. The slash is added because
    // file names are joined straight on and the listing below uses the same path.
    const QString small = args.value(1) + u'/';
    Connection conn(args.value(0), QStringLiteral(QVR_PROGRAM_DIR));
    // Becomes the exit code, so the parent sees 0 only if both runs were refused correctly.
    // Details go to stderr, because gtest's checks in this process would not reach the parent.
    int faults = 0;
    const auto expect = [&](const BackupResult& r, const QString& start) {
        if (r.outcome != BackupOutcome::Failed || !r.message.startsWith(start)) {
            std::fprintf(stderr, "expected \"%s...\", got: %s\n", qPrintable(start), qPrintable(r.message));
            ++faults;
        }
        // The restore target's empty Users/ folder may be made; no file may be.
        if (QDirIterator(small, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories).hasNext()) {
            std::fprintf(stderr, "the small disk was written to after: %s\n", qPrintable(r.message));
            ++faults;
        }
    };
    expect(RunBackup(conn, small + QStringLiteral("b.zip"), QString()),
           QStringLiteral("There is not enough free space for the backup on "));
    // The same archive is restored onto the small disk; the message must start with the unpacked
    // size, which is known before any entry is written.
    expect(RunRestore(conn, args.value(2), QString(), small), QStringLiteral("The backup unpacks to "));
    return faults;
});

TEST_F(BackupTest, TooLittleFreeSpaceIsSaidBeforeAnythingIsWritten)
{
    ASSERT_EQ(RunBackup(data.connection(), archive, QString()).outcome, BackupOutcome::Done);
    const QByteArray fingerprint = folderFingerprint(data.path());
    data.restart();
    // Tries out a new user and mount namespace with a command that does nothing. Where the system
    // forbids it, the test is skipped instead of failing.
    if (QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("true")}) != 0)
        GTEST_SKIP() << "no private mount namespace here";
    QTemporaryDir mountPoint;
    // After the script, `sh -c` assigns the remaining arguments to $0 to $3: this test program,
    // mount point, data folder and archive. The script passes them on in the order the child
    // expects, with the data folder first.
    QProcess child;
    // The child's stderr appears in the test output, which is where its explanations of a failure
    // are printed.
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    // A private mount namespace lets the test make a small disk without touching the machine's.
    child.start(QStringLiteral("unshare"),
                {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                 QStringLiteral("mount -t tmpfs -o size=2m tmpfs \"$1\" 2>/dev/null || exit 77; "
                                "exec \"$0\" --child small-disk \"$2\" \"$1\" \"$3\""),
                 QCoreApplication::applicationFilePath(), mountPoint.path(), data.path(), archive});
    ASSERT_TRUE(child.waitForFinished(60000));
    // 77 is the script's own code for a refused mount. The exit status is looked at first because
    // the exit code means nothing after a crash.
    if (child.exitStatus() == QProcess::NormalExit && child.exitCode() == 77)
        GTEST_SKIP() << "no tmpfs mount allowed here";
    EXPECT_EQ(child.exitCode(), 0);
    EXPECT_EQ(folderFingerprint(data.path()), fingerprint);
}

// --- processes killed part-way -----------------------------------------------------------

const bool regBackup = registerChild("run-backup", [](const QStringList& args) {
    // Arguments are the data folder, the archive and the password. The exit code is 0 only for
    // Done, so the parent can tell a finished run from a refused one.
    Connection conn(args.value(0), QStringLiteral(QVR_PROGRAM_DIR));
    return RunBackup(conn, args.value(1), args.value(2)).outcome == BackupOutcome::Done ? 0 : 1;
});
const bool regRestore = registerChild("run-restore", [](const QStringList& args) {
    // The first argument serves twice, as the connection's folder and as the target, so the child
    // restores in place.
    Connection conn(args.value(0), QStringLiteral(QVR_PROGRAM_DIR));
    return RunRestore(conn, args.value(1), args.value(2), args.value(0)).outcome == BackupOutcome::Done ? 0 : 1;
});

// Starts the child and kills it after `ms`; false when it ended before.
bool killAfter(const QString& routine, const QStringList& args, int ms)
{
    std::unique_ptr<QProcess> child(startChild(routine, args));
    child->waitForStarted();
    // Doubles as the delay: it returns true as soon as the child ends and false once `ms` have
    // passed with the child still running.
    const bool ended = child->waitForFinished(ms);
    if (!ended) {
        ::kill(pid_t(child->processId()), SIGKILL);
        // Waits until the killed process is really gone; otherwise it could still hold files or
        // locks while the test inspects the folder. SIGKILL cannot be caught, so no cleanup code
        // of the child runs.
        child->waitForFinished();
    }
    return !ended;
}

// Replaces the three rows of the base fixture with 4000, so the base SetUp must run first.
class KilledTest : public BackupTest {
protected:
    void SetUp() override
    {
        BackupTest::SetUp();
        // Enough rows that a run takes a while to kill inside of.
        fillTables(data.connection(), QStringLiteral("old"), 4000);
    }
};

TEST_F(KilledTest, KilledRestoreLeavesOldOrNewNeverAMix)
{
    ASSERT_EQ(RunBackup(data.connection(), archive, QStringLiteral("pw")).outcome, BackupOutcome::Done);
    fillTables(data.connection(), QStringLiteral("new"), 300);
    data.restart();
    QElapsedTimer clock;
    clock.start();
    // One undisturbed run proves that the restore works and measures how long it takes, including
    // the start of the process.
    ASSERT_EQ(runChildToEnd(QStringLiteral("run-restore"), {data.path(), archive, QStringLiteral("pw")}), 0);
    const int full = int(clock.elapsed());
    ASSERT_EQ(tablesState(data.path()), QStringLiteral("old"));

    for (int trial = 0; trial < 6; ++trial) {
        // Each trial begins from "new" again, since the one before may have ended with the
        // restored "old" rows.
        fillTables(data.connection(), QStringLiteral("new"), 300);
        data.restart();
        // bounded(n) yields 0 to n - 1, so with a full run of 300 ms the kill falls anywhere from
        // 0 to 299. The minimum of 20 keeps the range usable if the measured run was very short.
        const int at = int(QRandomGenerator::global()->bounded(qMax(full, 20)));
        // The result is ignored on purpose: a child that finished before the kill leaves "old",
        // which is accepted as well.
        killAfter(QStringLiteral("run-restore"), {data.path(), archive, QStringLiteral("pw")}, at);
        // The next start completes a swap that was under way, or forgets a half-unpacked one.
        ASSERT_FALSE(PrepareDataFolder(data.path()).isEmpty());
        // Read only after PrepareDataFolder, because a kill in the middle of the swap may leave
        // the folder mixed until that step has run.
        const QString state = tablesState(data.path());
        EXPECT_TRUE(state == QStringLiteral("old") || state == QStringLiteral("new"))
            << state.toStdString() << " at " << at;
        EXPECT_FALSE(QFileInfo::exists(data.file(QStringLiteral(".swap"))));
    }
}

TEST_F(KilledTest, KilledBackupKeepsTheEarlierArchiveAndTheData)
{
    ASSERT_EQ(RunBackup(data.connection(), archive, QString()).outcome, BackupOutcome::Done);
    // The earlier archive holds "old" rows while the folder is refilled with "new" ones, so the
    // bytes tell whether a new archive has replaced it.
    const QByteArray before = readFile(archive);
    fillTables(data.connection(), QStringLiteral("new"), 300);
    const QByteArray fingerprint = folderFingerprint(data.path());
    data.restart();
    QElapsedTimer clock;
    clock.start();
    // The timing run writes to a name of its own, so the earlier archive is still untouched when
    // the trials begin. This file stays and is counted at the end.
    const QString second = QDir(backups.path()).filePath(QStringLiteral("timing.zip"));
    ASSERT_EQ(runChildToEnd(QStringLiteral("run-backup"), {data.path(), second, QString()}), 0);
    const int full = int(clock.elapsed());
    for (int trial = 0; trial < 5; ++trial) {
        const int at = int(QRandomGenerator::global()->bounded(qMax(full, 20)));
        const bool killed = killAfter(QStringLiteral("run-backup"), {data.path(), archive, QString()}, at);
        const QByteArray now = readFile(archive);
        // An archive that differs from the first one must be complete and hold "new", because the
        // folder has held nothing else since before the first trial.
        if (killed && now != before) {
            // The kill came after the new archive took the old one's place: it is whole.
            QTemporaryDir check;
            // The archive is proved by restoring it into an empty folder with its own connection,
            // which leaves the data folder out of the check.
            Connection other(check.path(), QStringLiteral(QVR_PROGRAM_DIR));
            ASSERT_EQ(RunRestore(other, archive, QString(), check.path()).outcome, BackupOutcome::Done);
            EXPECT_EQ(tablesState(check.path() + u'/'), QStringLiteral("new")) << "killed at " << at;
        }
        // A backup only reads the tables, so their bytes must be the same wherever the kill fell.
        EXPECT_EQ(folderFingerprint(data.path()), fingerprint);
        EXPECT_EQ(tablesState(data.path()), QStringLiteral("new"));
        // What a killed run leaves behind is cleared by the next one.
        ASSERT_EQ(RunBackup(data.connection(), archive, QString()).outcome, BackupOutcome::Done);
        // The two files are b.zip and timing.zip; a third would be a partial archive left by the
        // killed run.
        EXPECT_EQ(QDir(backups.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
        // Looks for hidden working directories in the data folder as well, since a killed run had
        // no chance to remove its own.
        EXPECT_TRUE(QDir(data.path()).entryList({QStringLiteral(".backup-*")}, QDir::Dirs | QDir::Hidden).isEmpty());
    }
}

} // namespace
