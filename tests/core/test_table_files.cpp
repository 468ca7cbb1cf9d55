// Opening table files: creation from templates, rebuilding of missing or damaged
// indexes, case-insensitive names, group ranges and the open-failure message.
#include "core/storage/table_files.h"
#include "core/storage/transaction.h"
#include "support/data_folder.h"
#include "support/scripted_messages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>

using namespace qvr;
using namespace qvr::test;

namespace {

// Checks what opening a table file does when the file is missing, lacks indexes or fields, is
// damaged, or holds another table. Most tests follow one path: create and fill the file through a
// Table, let that table go out of scope, alter the file by SQL or raw bytes, call data.restart(),
// then open it again and compare rows, indexes and messages. The helpers here fill payer rows,
// spoil or compare bytes, and catch the messages an open shows. A message catcher must exist
// before the open that is to be observed. The last tests cover group ranges and packing.
void addPayers(Table& t, int n)
{
    Transaction tx({&t});
    for (int i = 0; i < n; ++i) {
        ASSERT_TRUE(t.append());
        t["CARRIER"].setValue(QStringLiteral("P%1").arg(i, 4, 10, QChar(u'0')));
        t["NAME"].setValue(QStringLiteral("Payer %1").arg(i));
        ASSERT_TRUE(t.post()) << t.lastError().toStdString();
    }
    ASSERT_TRUE(tx.commit());
}

// Gives the number of the page where the index's tree starts, which smashPage takes as it is.
// SQLite counts pages from 1.
qint64 rootPageOf(const QString& path, const QString& index)
{
    return sqlValue(path, QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name='%1'").arg(index)).toLongLong();
}

// Overwrites one page of a database file with junk, as a failing disk or a torn write would.
void smashPage(const QString& path, qint64 page)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Page 1 begins at byte 0, so page 5 begins at 16384. The sum holds for files with 4096-byte
    // pages.
    ASSERT_TRUE(f.seek((page - 1) * 4096));
    f.write(QByteArray(4096, '\xA5'));
}

// Records the messages shown, answering each with its first button.
struct ShownMessages final : MessageService {
    QList<std::pair<MsgKind, QString>> shown;
    // The object puts itself in place as the message service for as long as it lives. On
    // destruction it sets none rather than the one before it, so two of them must not overlap.
    ShownMessages() { setMessageService(this); }
    ~ShownMessages() override { setMessageService(nullptr); }
    MsgAnswer show(MsgKind kind, const QString& text, MsgButtons buttons, const QString&) override
    {
        shown.append({kind, text});
        return buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel ? MsgAnswer::Yes : MsgAnswer::Ok;
    }
};

// A file that cannot be opened gives the same empty result as an empty file, so an empty result
// does not show that the file is there.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncate matters when the new content is shorter: otherwise the old tail would stay behind it
// and a cut file would not be cut.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// An xorshift generator with a fixed start value, so a run that fails can be repeated with the
// same bytes. The state must not start at 0, or it would stay 0 and give only zero bytes.
QByteArray randomBytes(qint64 n)
{
    QByteArray bytes(n, Qt::Uninitialized);
    quint32 x = 2463534242u;
    for (char& c : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = char(x);
    }
    return bytes;
}

} // namespace

TEST(OpenTableFile, MissingFileComesFromTemplateWithItsIndexes)
{
    TestDataFolder data;
    Table payers(&data.connection());
    payers.setIndexName(QStringLiteral("CARRIER"));
    ASSERT_TRUE(OpenCarriers(payers));
    EXPECT_TRUE(QFile::exists(data.file(QStringLiteral("Carriers.adt"))));
    // The template of this table carries no rows, so the new file is usable but empty.
    EXPECT_EQ(payers.recordCount(), 0);
    EXPECT_EQ(sqlValue(data.file(QStringLiteral("Carriers.adt")), QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name='CARRIER'")).toInt(), 1);

    // Seeded templates arrive with their rows; a name in another case gets the
    // catalogue's spelling.
    Table levels(&data.connection());
    ASSERT_TRUE(OpenPriorityLevels(levels));
    EXPECT_TRUE(QFile::exists(data.file(QStringLiteral("plevels.adt"))));
    EXPECT_EQ(levels.recordCount(), 1);
    EXPECT_FALSE(levels["LEVEL1"].asString().isEmpty());
}

TEST(OpenTableFile, IndexlessFileGetsItsIndexesBackAndKeepsEveryRow)
{
    TestDataFolder data;
    const QString path = data.file(QStringLiteral("Carriers.adt"));
    {
        // The inner block ends the table's life before the file is changed from outside.
        Table payers(&data.connection());
        ASSERT_TRUE(OpenCarriers(payers));
        addPayers(payers, 250);
    }
    // Takes away both indexes and leaves the rows alone, so whatever comes back must have been
    // built from them.
    ASSERT_TRUE(sqlExec(path, QStringLiteral("DROP INDEX CARRIER; DROP INDEX NAME")));
    data.restart();

    Table payers(&data.connection());
    payers.setIndexName(QStringLiteral("CARRIER"));
    ASSERT_TRUE(OpenCarriers(payers));
    EXPECT_EQ(payers.recordCount(), 250);
    // addPayers pads the number to four digits, so the payer with i = 137 has the key P0137 and
    // the name "Payer 137".
    EXPECT_TRUE(payers.findKey({QStringLiteral("P0137")}));
    EXPECT_EQ(payers["NAME"].asString(), QStringLiteral("Payer 137"));
    // The open asked for CARRIER alone, yet NAME must be back as well.
    EXPECT_EQ(sqlValue(path, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name IN ('CARRIER','NAME')")).toInt(), 2);
    EXPECT_EQ(sqlValue(path, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

TEST(OpenTableFile, DamagedIndexIsRebuiltFromTheRows)
{
    TestDataFolder data;
    const QString path = data.file(QStringLiteral("Accounts.ADT"));
    {
        Table accounts(&data.connection());
        accounts.setIndexName(QStringLiteral("ORDACTNUMBER"));
        ASSERT_TRUE(OpenGroupTable(accounts, GroupTable::Accounts, 7));
        Transaction tx({&accounts});
        // Enough rows to spread the name index over many pages, so that losing its root page cuts
        // off all the pages below it.
        for (int i = 0; i < 3000; ++i) {
            ASSERT_TRUE(accounts.append());
            accounts["ACTGRPORD"].setValue(7.0);
            accounts["ACTNUMBER"].setValue(QStringLiteral("A%1").arg(i, 6, 10, QChar(u'0')));
            accounts["PATNAME"].setValue(QStringLiteral("PATIENT %1").arg(i));
            ASSERT_TRUE(accounts.post());
        }
        ASSERT_TRUE(tx.commit());
    }
    // NOT INDEXED makes SQLite count from the table itself. The number covers the whole file,
    // seeded accounts included, while recordCount below sees just the 3000 rows of group 7.
    const qint64 before = sqlValue(path, QStringLiteral("SELECT count(*) FROM Accounts NOT INDEXED")).toLongLong();
    smashPage(path, rootPageOf(path, QStringLiteral("ORDPATNAME")));
    // Makes sure SQLite really notices the damage; without this the test could pass on a file that
    // was never broken.
    ASSERT_NE(sqlValue(path, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    data.restart();

    Table accounts(&data.connection());
    // Opens on the very index that was spoiled, so the range and the find below depend on the
    // rebuilt one.
    accounts.setIndexName(QStringLiteral("ORDPATNAME"));
    ASSERT_TRUE(OpenGroupTable(accounts, GroupTable::Accounts, 7));
    EXPECT_EQ(accounts.recordCount(), 3000);
    EXPECT_EQ(sqlValue(path, QStringLiteral("SELECT count(*) FROM Accounts")).toLongLong(), before);
    EXPECT_EQ(sqlValue(path, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    EXPECT_TRUE(accounts.findKey({7.0, QStringLiteral("PATIENT 2999")}));
}

// A table file that is no longer readable as one is kept aside under a new name, what can
// still be read of it is copied into a fresh file, and the user is told.
TEST(OpenTableFile, DamagedFileIsKeptAsideAndWhatCanBeReadIsSalvaged)
{
    // Two cases leave nothing to read and two leave part of the rows, so both outcomes of a
    // salvage and both wordings of the warning are covered.
    const struct {
        const char* damage;
        // The file's bytes, and its size before some of its rows grew.
        std::function<QByteArray(const QByteArray&, qsizetype)> spoil;
        // The fewest rows that must survive the damage. It guards the test itself: if a change in
        // file layout left a cut file with hardly any whole pages, the case would no longer test a
        // salvage.
        int atLeast;
    } cases[] = {
        {"random bytes", [](const QByteArray& b, qsizetype) { return randomBytes(b.size()); }, 0},
        {"cut to half, mid-page", [](const QByteArray& b, qsizetype) { return b.left(b.size() / 2 + 1000); }, 30},
        // The grown rows moved to pages at the end: a gap in the middle of the rows.
        {"cut where it ended before rows grew", [](const QByteArray& b, qsizetype before) { return b.left(before); },
         200},
        {"empty", [](const QByteArray&, qsizetype) { return QByteArray(); }, 0},
    };
    // The final text for a row follows from its number, so a row salvaged with another row's
    // content shows up. Row 100 gives 1500 times "w", as 100 % 26 is 22; row 140 is back to 300
    // letters.
    const auto noteOf = [](int i) { return QString(i >= 100 && i < 140 ? 1500 : 300, QChar(u'a' + i % 26)); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        TestDataFolder data;
        const QString path = data.file(QStringLiteral("Accounts.ADT"));
        {
            Table accounts(&data.connection());
            accounts.setIndexName(QStringLiteral("ORDACTNUMBER"));
            ASSERT_TRUE(OpenGroupTable(accounts, GroupTable::Accounts, 7));
            Transaction tx({&accounts});
            for (int i = 0; i < 300; ++i) {
                ASSERT_TRUE(accounts.append());
                accounts["ACTGRPORD"].setValue(7.0);
                accounts["ACTNUMBER"].setValue(QStringLiteral("A%1").arg(i, 4, 10, QChar(u'0')));
                accounts["PATNAME"].setValue(QStringLiteral("PATIENT %1").arg(i));
                // At first all rows get the short text, also 100 to 139, which grow in the second
                // pass after the file size has been noted.
                accounts["STATNOTE"].setValue(QString(300, QChar(u'a' + i % 26)));
                ASSERT_TRUE(accounts.post());
            }
            ASSERT_TRUE(tx.commit());
        }
        const qsizetype before = fileBytes(path).size();
        {
            Table accounts(&data.connection());
            accounts.setIndexName(QStringLiteral("ORDACTNUMBER"));
            ASSERT_TRUE(OpenGroupTable(accounts, GroupTable::Accounts, 7));
            Transaction tx({&accounts});
            for (int i = 100; i < 140; ++i) {
                ASSERT_TRUE(accounts.findKey({7.0, QStringLiteral("A%1").arg(i, 4, 10, QChar(u'0'))}));
                ASSERT_TRUE(accounts.edit());
                accounts["STATNOTE"].setValue(noteOf(i));
                ASSERT_TRUE(accounts.post());
            }
            ASSERT_TRUE(tx.commit());
        }
        // Only the bytes in memory are spoiled so far. The query that follows needs the file on
        // disk still whole, since it adds up the row counts of the leaf pages that lie fully
        // inside the damaged length. A file of 100 pages cut to half plus 1000 bytes keeps 205800
        // bytes, which is 50 whole pages; the partial one does not count.
        const QByteArray damaged = c.spoil(fileBytes(path), before);
        // What can still be read: the rows on the table's pages that the damage left whole.
        const qint64 readable =
            damaged.startsWith("SQLite format 3")
                ? sqlValue(path, QStringLiteral("SELECT coalesce(sum(ncell), 0) FROM dbstat WHERE name = 'Accounts' "
                                                "AND pagetype = 'leaf' AND pageno <= %1")
                                     .arg(damaged.size() / 4096))
                      .toLongLong()
                : 0;
        ASSERT_GE(readable, c.atLeast);
        writeBytes(path, damaged);
        data.restart();

        ShownMessages messages;
        Table accounts(&data.connection());
        accounts.setIndexName(QStringLiteral("ORDACTNUMBER"));
        // The open must succeed in all four cases, even where not one row could be read.
        ASSERT_TRUE(OpenGroupTable(accounts, GroupTable::Accounts, 7));
        const QStringList aside = QDir(data.path()).entryList({QStringLiteral("Accounts.ADT.damaged-*")});
        // Exactly one copy is set aside, and front() below relies on there being one.
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(fileBytes(data.file(aside.front())), damaged) << "the damaged file is kept as it was";

        // Nothing read: the template's own rows.
        const qint64 templateRows = sqlValue(QStringLiteral(QVR_PROGRAM_DIR "/StartFiles/Accounts.adt"),
                                             QStringLiteral("SELECT count(*) FROM Accounts"))
                                        .toLongLong();
        // The salvaged count must match exactly, so the template's own rows may not be added to
        // those recovered. Without any readable row the new file is simply the template.
        EXPECT_EQ(sqlValue(path, QStringLiteral("SELECT count(*) FROM Accounts")).toLongLong(),
                  readable > 0 ? readable : templateRows);
        // The range is group 7, so the seeded accounts do not appear here, and the loop does
        // nothing when no row was recovered. The row number comes from the key: "A0123" without
        // its first letter reads as 123.
        for (bool ok = accounts.first(); ok; ok = accounts.next()) {
            const int i = accounts["ACTNUMBER"].asString().mid(1).toInt();
            EXPECT_EQ(accounts["PATNAME"].asString(), QStringLiteral("PATIENT %1").arg(i));
            EXPECT_EQ(accounts["STATNOTE"].asString(), noteOf(i));
        }
        EXPECT_EQ(sqlValue(path, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));

        const QString kept = data.connection().dataFolder() + aside.front();
        const QString text =
            readable > 0
                ? QStringLiteral("The file %1 was damaged. %2 records could still be read from it and were copied "
                                 "into a new file in its place; any others are lost. The damaged file was kept as %3.")
                      .arg(path)
                      .arg(readable)
                      .arg(kept)
                : QStringLiteral(
                      "The file %1 was damaged, and none of its records could be read. A new file took "
                      "its place. The damaged file was kept as %2: restore the file from a backup if it held "
                      "records.")
                      .arg(path, kept);
        // One damaged file gives one warning, not one for each step of the repair. The check has
        // to stop the test, because front() needs an entry.
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown.front().first, MsgKind::Warning);
        EXPECT_EQ(messages.shown.front().second, text);
    }
}

// The users file guards the sign-in: replaced by its template it would let anyone in as
// the administrator. When nothing of it can be read, it stays as it is and is not opened.
TEST(OpenTableFile, UnreadableUsersFileIsNeverReplacedByTheTemplate)
{
    // Covers a file of three pages of noise and an empty one. The accounts in the same state are
    // replaced by their template; the users must not be.
    for (const QByteArray& damaged : {randomBytes(3 * 4096), QByteArray()}) {
        TestDataFolder data;
        const QString path = data.file(QStringLiteral("users.adt"));
        {
            Table users(&data.connection());
            ASSERT_TRUE(OpenUsers(users));
        }
        writeBytes(path, damaged);
        data.restart();

        ScriptedMessages messages;
        messages.expect(MsgKind::Error,
                        QStringLiteral("The file %1 is damaged, and none of its users could be read. It was left as "
                                       "it is rather than replaced by a new file, so that nobody gets in without "
                                       "signing in: restore the file from a backup.")
                            .arg(path));
        Table users(&data.connection());
        // The open has to fail outright: a caller that went on regardless would have no users to
        // check a sign-in against.
        EXPECT_FALSE(OpenUsers(users));
        messages.verify();
        EXPECT_EQ(fileBytes(path), damaged);
        // The pattern would also match a copy set aside under a longer name, so this shows that
        // the file was neither moved nor duplicated.
        EXPECT_EQ(QDir(data.path()).entryList({QStringLiteral("users.adt*")}),
                  QStringList{QStringLiteral("users.adt")});
    }
}

// A file copied over another table's file holds the wrong table: it must not open under
// that table's name (an account posted there would land among the notes), nor be rebuilt
// or replaced as if it were damaged.
TEST(OpenTableFile, FileHoldingAnotherTableIsRefusedAndLeftAsItIs)
{
    TestDataFolder data;
    ASSERT_TRUE(QDir(data.path()).mkdir(QStringLiteral("Users")));
    {
        // The notes table is gone before its file is copied below.
        Table notes(&data.connection());
        notes.setIndexName(QStringLiteral("ORDACTNUMBER"));
        ASSERT_TRUE(OpenGroupTable(notes, GroupTable::Notes, 3));
        ASSERT_TRUE(notes.append());
        notes["ACTGRPORD"].setValue(3.0);
        notes["ACTNUMBER"].setValue(QStringLiteral("N1"));
        ASSERT_TRUE(notes.post());
    }
    const QString notesFile = data.file(QStringLiteral("Notes.ADT"));
    const struct {
        const char* file;
        const char* holds;
        const char* expected;
        // Each case brings its own way of opening, because the refusal must hold for group tables,
        // staff notes and plain tables alike.
        std::function<bool(Table&)> open;
    } cases[] = {
        {"Accounts.ADT", "Notes", "Accounts",
         [](Table& t) {
             t.setIndexName(QStringLiteral("ORDACTNUMBER"));
             return OpenGroupTable(t, GroupTable::Accounts, 3);
         }},
        {"Users/001Notes.adt", "Notes", "UserNotes", [](Table& t) { return OpenUserNotes(t, QStringLiteral("001")); }},
        {"Carriers.adt", "Notes", "Carriers", [](Table& t) { return OpenCarriers(t); }},
    };
    for (const auto& c : cases) {
        const QString target = data.file(QString::fromLatin1(c.file));
        // QFile::copy does not overwrite, so a target that already exists has to go first. Where
        // there is none, the failed removal does no harm.
        QFile::remove(target);
        ASSERT_TRUE(QFile::copy(notesFile, target));
        QFile before(target);
        ASSERT_TRUE(before.open(QIODevice::ReadOnly));
        const QByteArray bytes = before.readAll();
        before.close();
        data.restart();

        ScriptedMessages messages;
        // The copy is a sound SQLite file, so no damage check can catch it; the table found inside
        // has to be compared with the one expected. That applies to UserNotes too, although the
        // file there is itself a set of notes.
        messages.expect(MsgKind::Error, QStringLiteral("The file %1 holds the %2 table, not the %3 table. It was not "
                                                       "opened, and nothing in it was changed. Restore the file from "
                                                       "a backup.")
                                            .arg(data.connection().dataFolder() + QString::fromLatin1(c.file),
                                                 QString::fromLatin1(c.holds), QString::fromLatin1(c.expected)));
        Table t(&data.connection());
        EXPECT_FALSE(c.open(t)) << c.file;
        EXPECT_FALSE(t.isOpen()) << c.file;
        messages.verify();
        QFile after(target);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), bytes) << c.file;
        // Looks in the target's own folder, which for the staff notes is Users and not the data
        // folder.
        EXPECT_EQ(QDir(QFileInfo(target).absolutePath()).entryList({QStringLiteral("*.damaged*")}), QStringList())
            << c.file;
    }
}

TEST(OpenTableFile, FileInAnotherLetterCaseIsFoundAndUsed)
{
    TestDataFolder data;
    {
        Table payers(&data.connection());
        ASSERT_TRUE(OpenCarriers(payers));
        addPayers(payers, 3);
    }
    // The new name differs in letter case alone, so the test needs a file system that tells the
    // two apart.
    ASSERT_TRUE(QFile::rename(data.file(QStringLiteral("Carriers.adt")), data.file(QStringLiteral("CARRIERS.ADT"))));
    Table payers(&data.connection());
    ASSERT_TRUE(OpenCarriers(payers));
    EXPECT_EQ(payers.recordCount(), 3);
    // Had the open missed the renamed file, it would have made an empty Carriers.adt beside it,
    // and the payers would seem to be lost.
    EXPECT_FALSE(QFile::exists(data.file(QStringLiteral("Carriers.adt"))));
}

TEST(OpenTableFile, SubfolderFileIsCreatedInItsFolder)
{
    TestDataFolder data;
    ASSERT_TRUE(QDir(data.path()).mkdir(QStringLiteral("Users")));
    Table notes(&data.connection());
    // The path uses a backslash and must still lead into the subfolder. The table name is passed
    // separately because 001Notes names a user's file, not a table, and the new file takes the
    // first extension in the list.
    ASSERT_TRUE(OpenTableFile(notes, QStringLiteral("Users\\001Notes"), QStringLiteral("UserNotes"), QStringLiteral("adt, adi, adm")));
    EXPECT_TRUE(QFile::exists(data.file(QStringLiteral("Users/001Notes.adt"))));
}

TEST(OpenTableFile, FailureNamesDataFolderAndFile)
{
    TestDataFolder data;
    ScriptedMessages messages;
    // The message gives the full path with the first extension asked for. The folder is joined to
    // the name directly, so dataFolder() has to end in a separator.
    messages.expect(MsgKind::Information,
                    QStringLiteral("Unable to open the file: ") + data.connection().dataFolder()
                        + QStringLiteral("Menu.adt.  Verify that the file exists and that you have sufficient access "
                                         "rights to the file and folder."));
    Table menu(&data.connection());
    EXPECT_FALSE(OpenTableFile(menu, QStringLiteral("Menu"), QString(), QStringLiteral("adt, adi")));
    EXPECT_FALSE(menu.isOpen());
}

TEST(OpenTableFile, OlderFileGainsFieldsTheCatalogueAdded)
{
    TestDataFolder data;
    const QString path = data.file(QStringLiteral("Carriers.adt"));
    {
        Table payers(&data.connection());
        ASSERT_TRUE(OpenCarriers(payers));
        addPayers(payers, 2);
    }
    // Makes the file look like one from before the FAX field existed.
    ASSERT_TRUE(sqlExec(path, QStringLiteral("ALTER TABLE Carriers DROP COLUMN FAX")));
    data.restart();
    Table payers(&data.connection());
    ASSERT_TRUE(OpenCarriers(payers));
    EXPECT_EQ(payers.recordCount(), 2);
    // The open leaves the cursor on a row, so it can be edited without a find. Posting to FAX then
    // proves the column is really in the file, and the query below reads it back by SQL.
    ASSERT_TRUE(payers.edit());
    payers["FAX"].setValue(QStringLiteral("555-0100"));
    ASSERT_TRUE(payers.post());
    EXPECT_EQ(sqlValue(path, QStringLiteral("SELECT count(*) FROM Carriers WHERE FAX='555-0100'")).toInt(), 1);
}

TEST(OpenGroupTable, ShowsOnlyTheGroupInIndexOrder)
{
    TestDataFolder data;
    Table letters(&data.connection());
    letters.setIndexName(QStringLiteral("ORDACTNUMBER"));
    ASSERT_TRUE(OpenGroupTable(letters, GroupTable::Letters, 1));
    // Rows go in with groups and accounts mixed, though the table was opened for group 1, so the
    // order seen later can come only from the index.
    for (auto [group, account] : {std::pair{3.0, "C"}, {1.0, "A"}, {3.0, "A"}, {2.0, "B"}, {3.0, "B"}}) {
        ASSERT_TRUE(letters.append());
        letters["ACTGRPORD"].setValue(group);
        letters["ACTNUMBER"].setValue(QString::fromLatin1(account));
        ASSERT_TRUE(letters.post());
    }
    // The same Table object is opened again for group 3 without naming the index anew; it keeps
    // the one it had.
    letters.close();
    ASSERT_TRUE(OpenGroupTable(letters, GroupTable::Letters, 3));
    QStringList seen;
    for (bool ok = letters.first(); ok; ok = letters.next())
        seen << letters["ACTNUMBER"].asString();
    // Group 3 was posted as C, A, B and comes back sorted.
    EXPECT_EQ(seen, (QStringList{"A", "B", "C"}));
    EXPECT_EQ(letters.recordCount(), 3);
}

TEST(OpenGroupTable, RefusesAnIndexWithoutTheGroup)
{
    TestDataFolder data;
    ScriptedMessages messages;
    messages.expect(MsgKind::Information,
                    QStringLiteral("Accounts Table index must be set to one including the Account Group (ORD)."));
    Table accounts(&data.connection());
    accounts.setIndexName(QStringLiteral("PATNAME"));
    // The open still returns true, but without a range, so rows of all groups are visible. A
    // caller that relies on seeing one group must check hasRange(), not just the result.
    EXPECT_TRUE(OpenGroupTable(accounts, GroupTable::Accounts, 3));
    EXPECT_FALSE(accounts.hasRange());
    EXPECT_EQ(accounts.recordCount(), 3); // the three seeded default accounts of all groups
}

TEST(Pack, KeepsRowsAndIsSkippedWhileAnotherHandleHoldsALock)
{
    TestDataFolder data;
    const QString path = data.file(QStringLiteral("Carriers.adt"));
    Table payers(&data.connection());
    ASSERT_TRUE(OpenCarriers(payers));
    addPayers(payers, 500);
    // Removes every second row. SQLite keeps the freed pages inside the file, so the size taken
    // next still includes their space and packing has something to give back.
    ASSERT_TRUE(sqlExec(path, QStringLiteral("DELETE FROM Carriers WHERE _ROWID % 2 = 0")));
    const qint64 bytesBefore = QFileInfo(path).size();
    PackTableFile(payers, QStringLiteral("Carriers.adt"));
    EXPECT_LT(QFileInfo(path).size(), bytesBefore);
    // The table is opened again after the pack before its rows are counted: 250 of 500 are left.
    ASSERT_TRUE(payers.open());
    EXPECT_EQ(payers.recordCount(), 250);

    Table locker(&data.connection());
    ASSERT_TRUE(OpenCarriers(locker));
    // The rebuild needs the file to itself, so it must fail while another handle holds the lock.
    ASSERT_TRUE(locker.lockTable());
    QString err;
    EXPECT_FALSE(RebuildTableFile(path, QString(), &err));
    locker.unlockTable();
    // Both tables are still open here. What blocked the rebuild was the lock, not an open handle.
    EXPECT_TRUE(RebuildTableFile(path, QString(), &err)) << err.toStdString();
}
