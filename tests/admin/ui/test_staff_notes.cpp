// Staff notes: storing a note in the recipient's table (and what is refused), note
// numbers across workstations, the Staff Notes window (read marks, the unread filter,
// delete, paging, activation after a note came from another workstation) and the Send a
// Note dialog.
#include "support/window_test_util.h"

#include "admin/session_user.h"
#include "admin/sign_in.h"
#include "admin/staff_notes_engine.h"
#include "admin/ui/send_note.h"
#include "admin/ui/staff_notes.h"

#include "core/helpers/date_helpers.h"
#include "core/process_state.h"
#include "core/settings/settings.h"
#include "core/storage/table_files.h"
#include "richtext/ui/rich_text_box.h"
#include "support/child_process.h"
#include "support/data_folder.h"
#include "support/scripted_messages.h"
#include "support/write_fault.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

using namespace qvr;
using namespace qvr::test;

namespace {

// The moment the session's clock is fixed at, which is why stored notes are expected to carry the
// date 3/15/2024.
const QDateTime kNow(QDate(2024, 3, 15), QTime(10, 30));

// Uses a table object of its own that ends with the call, so no test keeps users.adt open through
// it. A failed ASSERT returns from here only, not from the test.
void addUser(Connection& conn, const QString& no, const QString& name)
{
    Table users(&conn);
    ASSERT_TRUE(OpenUsersTable(users, QStringLiteral("EMPMSNUM")));
    ASSERT_TRUE(users.append());
    users["EMPMSNUM"].setValue(no);
    users["EMPNAME"].setValue(name);
    users["EMPLEVEL"].setValue(3);
    ASSERT_TRUE(users.post());
}

// Builds the path by plain joining: "002" gives Users/002Notes.adt, while "../" would give
// Users/../Notes.adt, which is Notes.adt in the data folder itself.
QString notesFile(TestDataFolder& data, const QString& userNo)
{
    return data.file(QStringLiteral("Users/") + userNo + QStringLiteral("Notes.adt"));
}

// Queries the file by its path, so a check sees what was stored and not what a window or an open
// table holds in memory.
QVariant notesSql(TestDataFolder& data, const QString& userNo, const QString& sql)
{
    return sqlValue(notesFile(data, userNo), sql);
}

// The READ marks of a user's notes in NOTENO order, as "1:0,2:1,...".
QString readMarks(TestDataFolder& data, const QString& userNo)
{
    // The sort sits in the inner SELECT because group_concat joins the rows as they reach it.
    return notesSql(data, userNo,
                    QStringLiteral("SELECT group_concat(NOTENO || ':' || READ, ',') FROM "
                                   "(SELECT NOTENO, READ FROM UserNotes ORDER BY NOTENO)"))
        .toString();
}

// Notes "Note 1".. "Note n" from user 002 to `userNo`, through the engine.
void sendNotes(TestDataFolder& data, const QString& userNo, int count)
{
    // Numbering starts at 1 in a new table, so there "Note 3" has NOTENO 3 and account A3. The
    // tests rely on that match between text and number.
    for (int i = 1; i <= count; ++i)
        ASSERT_TRUE(SendStaffNote(data.connection(), userNo, QStringLiteral("Note %1").arg(i),
                                  QStringLiteral("Text of note %1").arg(i), QStringLiteral("Working"),
                                  QStringLiteral("A%1").arg(i), QStringLiteral("002")));
}

// Many unread notes at once, outside the storage layer (the table made first).
void seedNotes(TestDataFolder& data, const QString& userNo, int count)
{
    // Opening the table creates the file and its structure, which the INSERT below needs; it is
    // closed again before the file is written from outside.
    Table notes(&data.connection());
    ASSERT_TRUE(OpenStaffNotesTable(notes, userNo));
    notes.close();
    // The recursive query counts from 1 and stops when i reaches the count, so 3 yields 1, 2 and
    // 3. One statement fills the table, far quicker than sending thousands of notes one by one.
    ASSERT_TRUE(sqlExec(notesFile(data, userNo),
                        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                       "INSERT INTO UserNotes (NOTENO, NOTEDESC, SENDER, READ) "
                                       "SELECT i, printf('Note %d', i), '002', 0 FROM n")
                            .arg(count)));
}

// The test's session runs as user 001 ("Jo Smith"); 002 ("Al Other") sends and receives too.
struct Session {
    // The clock members are initialized before this body runs, so the fixed time already holds
    // while the users are added. The session user, group name and group number are globals the
    // windows under test read.
    explicit Session(TestDataFolder& data)
    {
        addUser(data.connection(), QStringLiteral("001"), QStringLiteral("Jo Smith"));
        addUser(data.connection(), QStringLiteral("002"), QStringLiteral("Al Other"));
        SessionUser = TSessionUser();
        SessionUser.UserNo = QStringLiteral("001");
        SessionUser.UserLevel = 3;
        SessionUser.UserName = QStringLiteral("Jo Smith");
        CurrentGroupName = QStringLiteral("Working");
        CurrentGroupNo = 1;
    }
    ~Session()
    {
        SessionUser = TSessionUser();
        ResetProcessState();
    }
    // Must stay declared before the ScopedClock, which takes a reference to it and has to be
    // destroyed first.
    FixedClock clock{kNow};
    ScopedClock scoped{clock};
};

// Owns a shown staff notes window and reads it through its widgets. Once constructed, the window
// has been exposed and had time for its activation, so a first note, if there is one, is already
// marked read before the test's next line.
struct Window {
    explicit Window(TestDataFolder& data) : form(new TFrmStaffNotes(data.connection()))
    {
        // The unique_ptr owns the form. If closing also deleted it, as in the test that calls
        // close(), the form would be deleted twice.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->resize(760, 480);
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        QTest::qWait(20); // the activation's re-read
    }
    QTableView* grid() const { return form->findChild<QTableView*>(QStringLiteral("GridStaffNotes")); }
    QAbstractItemModel* model() const { return grid()->model(); }
    int rows() const { return model()->rowCount(); }
    // Columns count from 0 in the model's own order: date, description, sender, account group,
    // patient account, read. Dragging a header section does not change these numbers.
    QString cell(int row, int column) const { return model()->index(row, column).data().toString(); }
    // The read column is shown as a check box, so its state comes from the check-state role and
    // not from the display text.
    bool readShown(int row) const { return model()->index(row, 5).data(Qt::CheckStateRole).toInt() == Qt::Checked; }
    int currentRow() const { return grid()->currentIndex().row(); }
    // Making a row current counts as viewing it, so this also marks that note read in the file.
    void moveTo(int row) const { grid()->setCurrentIndex(model()->index(row, 0)); }
    QString body() const { return form->findChild<RichTextBox*>(QStringLiteral("EdNote"))->plainText(); }
    QCheckBox* unread() const { return form->findChild<QCheckBox*>(QStringLiteral("CkBxUnread")); }
    QPushButton* button(const char* name) const { return form->findChild<QPushButton*>(QString::fromLatin1(name)); }
    std::unique_ptr<TFrmStaffNotes> form;
};

// Another workstation signed in as 002: sends one note to the user given, then ends.
const bool regSendNote = registerChild("send-note", [](const QStringList& args) {
    // The child opens a connection of its own to the data folder given as the first argument, as a
    // separate workstation would. The second argument is the recipient and the third the
    // description; exit code 0 means the note was stored.
    Connection conn(args.value(0), QStringLiteral(QVR_PROGRAM_DIR));
    return SendStaffNote(conn, args.value(1), args.value(2), QStringLiteral("Sent from another workstation"),
                         QStringLiteral("Working"), QString(), QStringLiteral("002"))
               ? 0
               : 1;
});

// Another workstation sending `count` notes to the user given as fast as it can, each
// with the note number it got printed as a line.
const bool regSendMany = registerChild("send-many", [](const QStringList& args) {
    // One connection serves the whole run, so the sends follow each other without reopening the
    // folder.
    Connection conn(args.value(0), QStringLiteral(QVR_PROGRAM_DIR));
    const int count = args.value(2).toInt();
    for (int i = 0; i < count; ++i) {
        const StaffNoteResult sent = SendStaffNote(conn, args.value(1), QStringLiteral("child %1").arg(i), QString(),
                                                   QString(), QString(), QStringLiteral("002"));
        // The first failed send ends the child with exit code 1, which the parent test checks
        // after waiting for it.
        if (!sent)
            return 1;
    }
    return 0;
});

} // namespace

TEST(StaffNotes, SendStoresTheNoteInTheRecipientsNewTable)
{
    TestDataFolder data;
    Session session(data);
    // Confirms the recipient has no notes file yet, so the file found after the send was made by
    // the send.
    ASSERT_FALSE(QFileInfo::exists(notesFile(data, QStringLiteral("002"))));

    const StaffNoteResult first =
        SendStaffNote(data.connection(), QStringLiteral("002"), QStringLiteral("Call the payer"),
                      QStringLiteral("Line one\r\nLine two"), QStringLiteral("Working"), QStringLiteral("A-100"),
                      QStringLiteral("001"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first.noteNo, 1);
    ASSERT_TRUE(QFileInfo::exists(notesFile(data, QStringLiteral("002"))));

    Table notes(&data.connection());
    ASSERT_TRUE(OpenStaffNotesTable(notes, QStringLiteral("002")));
    ASSERT_EQ(notes.recordCount(), 1);
    ASSERT_TRUE(notes.first());
    EXPECT_EQ(notes["NOTENO"].asInteger(), 1);
    EXPECT_EQ(notes["NOTEDESC"].asString(), QStringLiteral("Call the payer"));
    // The line break must come back as the same carriage return and line feed that were sent.
    EXPECT_EQ(notes["NOTE"].asString(), QStringLiteral("Line one\r\nLine two"));
    EXPECT_EQ(notes["SENDER"].asString(), QStringLiteral("001"));
    EXPECT_EQ(notes["ACTGROUP"].asString(), QStringLiteral("Working"));
    EXPECT_EQ(notes["PATIENTNO"].asString(), QStringLiteral("A-100"));
    EXPECT_EQ(notes["DATE"].asDate(), QDate(2024, 3, 15));
    EXPECT_FALSE(notes["READ"].asBoolean());
    notes.close();

    // The next note follows it; the sender's own table is not touched.
    EXPECT_EQ(SendStaffNote(data.connection(), QStringLiteral("002"), QStringLiteral("Again"), QString(), QString(),
                            QString(), QStringLiteral("001"))
                  .noteNo,
              2);
    // User 001 sent both notes, yet no table was made for 001: only the recipient's file is
    // created.
    EXPECT_FALSE(QFileInfo::exists(notesFile(data, QStringLiteral("001"))));
}

TEST(StaffNotes, RecipientMustBeAUserWhoseNumberCanNameAFile)
{
    struct Case {
        const char* number;
        bool usable;
    };
    // Plain letters, digits and a hyphen inside the number pass. Blank text, path separators, a
    // colon, a control character and names that begin with a period are refused, because the
    // number becomes part of a file name.
    for (const Case& c : {Case{"001", true}, Case{"AB", true}, Case{"J-1", true}, Case{"", false}, Case{"  ", false},
                          Case{"../", false}, Case{"..", false}, Case{"a/b", false}, Case{"a\\b", false},
                          Case{"C:", false}, Case{"a\tb", false}})
        EXPECT_EQ(IsUsableUserFileNo(QString::fromLatin1(c.number)), c.usable) << c.number;

    TestDataFolder data;
    Session session(data);
    // users.adt takes any three characters; this one would put the notes beside the data.
    addUser(data.connection(), QStringLiteral("../"), QStringLiteral("Dotty"));
    // The messages are listed in the order of the three sends below: a number no user has, a blank
    // number, and a user who exists but whose number cannot name a file.
    ScriptedMessages messages;
    messages.expect(MsgKind::Error, QStringLiteral("There is no user numbered 009.  The note was not sent."));
    messages.expect(MsgKind::Error, QStringLiteral("No user was chosen to receive the note.  The note was not sent."));
    messages.expect(MsgKind::Error,
                    QStringLiteral("The user number \"../\" cannot name a notes file.  The note was not sent."));
    // All three refusals return the same status, so only the message tells the user which reason
    // applied.
    EXPECT_EQ(SendStaffNote(data.connection(), QStringLiteral("009"), QStringLiteral("x"), {}, {}, {}, "001").status,
              StaffNoteResult::Status::UnknownRecipient);
    EXPECT_EQ(SendStaffNote(data.connection(), QStringLiteral(" "), QStringLiteral("x"), {}, {}, {}, "001").status,
              StaffNoteResult::Status::UnknownRecipient);
    EXPECT_EQ(SendStaffNote(data.connection(), QStringLiteral("../"), QStringLiteral("x"), {}, {}, {}, "001").status,
              StaffNoteResult::Status::UnknownRecipient);
    messages.verify();
    EXPECT_FALSE(QFileInfo::exists(notesFile(data, QStringLiteral("009"))));
    // This is where "../" would have put its notes, since Users/../Notes.adt leads back to the
    // data folder. The check after it covers a blank number trimmed to nothing.
    EXPECT_FALSE(QFileInfo::exists(data.file(QStringLiteral("Notes.adt"))));
    EXPECT_FALSE(QFileInfo::exists(data.file(QStringLiteral("Users/Notes.adt"))));
}

TEST(StaffNotes, TableThatCannotBeOpenedOrWrittenStoresNothing)
{
    TestDataFolder data;
    Session session(data);
    // Something that is no table file sits where 002's notes belong.
    ASSERT_TRUE(QDir().mkpath(notesFile(data, QStringLiteral("002"))));
    ScriptedMessages messages;
    // Only the start of the message is compared, because the rest depends on the file's path in
    // this run's data folder.
    messages.expectStartsWith(MsgKind::Information, QStringLiteral("Unable to open the file: "));
    EXPECT_EQ(SendStaffNote(data.connection(), QStringLiteral("002"), QStringLiteral("x"), {}, {}, {}, "001").status,
              StaffNoteResult::Status::OpenFailed);
    messages.verify();

    // A disk that fills up while the note is written: a clean error, the notes as before.
    sendNotes(data, QStringLiteral("001"), 1);
    // Measured while the file holds one note, so that the limit below can be set just above what
    // is already there.
    const qint64 size = QFileInfo(notesFile(data, QStringLiteral("001"))).size();
    messages.expectStartsWith(MsgKind::Error, QStringLiteral("The note to user 001 could not be stored."));
    StaffNoteResult full;
    {
        // Leaves 1024 bytes of growth, while the note's 200000 characters need at least that many
        // bytes, so the write cannot complete. The limit is lifted at the end of the block.
        FileSizeLimit limit(rlim_t(size + 1024));
        full = SendStaffNote(data.connection(), QStringLiteral("001"), QStringLiteral("Big"), QString(200000, u'x'), {},
                             {}, "002");
    }
    messages.verify();
    EXPECT_EQ(full.status, StaffNoteResult::Status::WriteFailed);
    EXPECT_EQ(notesSql(data, "001", QStringLiteral("SELECT count(*) FROM UserNotes")).toInt(), 1);
    // The row count alone could look right in a damaged file, so SQLite's own check is run too; it
    // answers "ok" when it finds nothing wrong. The number 2 expected for the next note then shows
    // that the failed one used up no number.
    EXPECT_EQ(notesSql(data, "001", QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    // And the next note goes through once there is room again.
    EXPECT_EQ(
        SendStaffNote(data.connection(), QStringLiteral("001"), QStringLiteral("Small"), {}, {}, {}, "002").noteNo, 2);
}

// Two processes send to one table at the same time, and the numbers handed out must stay unique
// and rising in the order the notes were stored.
TEST(StaffNotes, NoteNumbersKeepIncreasingAcrossWorkstations)
{
    TestDataFolder data;
    Session session(data);
    sendNotes(data, QStringLiteral("001"), 1); // the table exists before both start
    // Both sides send 150 notes and one was there before, so 2 * 150 + 1 = 301 notes are expected.
    constexpr int kEach = 150;
    // Started before the parent's own loop so that the two runs can overlap; run one after the
    // other, they would not compete for numbers.
    std::unique_ptr<QProcess> other(
        startChild(QStringLiteral("send-many"), {data.path(), QStringLiteral("001"), QString::number(kEach)}));
    for (int i = 0; i < kEach; ++i)
        ASSERT_TRUE(SendStaffNote(data.connection(), QStringLiteral("001"), QStringLiteral("parent %1").arg(i), {}, {},
                                  {}, "001"));
    // The counts below are only final once the child has ended. The wait gives up after a minute
    // instead of hanging the test run.
    ASSERT_TRUE(other->waitForFinished(60000));
    EXPECT_EQ(other->exitCode(), 0);

    // Counting distinct numbers makes a number given to two notes show up as a total below 301.
    EXPECT_EQ(notesSql(data, "001", QStringLiteral("SELECT count(DISTINCT NOTENO) FROM UserNotes")).toInt(),
              2 * kEach + 1);
    // Every note has a higher number than every note stored before it, whoever sent it.
    EXPECT_EQ(notesSql(data, "001",
                       QStringLiteral("SELECT count(*) FROM UserNotes a JOIN UserNotes b "
                                      "ON a._ROWID < b._ROWID AND a.NOTENO >= b.NOTENO"))
                  .toInt(),
              0);
    // With 301 distinct numbers rising from 1, a highest number of 301 also means that none was
    // skipped.
    EXPECT_EQ(notesSql(data, "001", QStringLiteral("SELECT max(NOTENO) FROM UserNotes")).toInt(), 2 * kEach + 1);
}

TEST(StaffNotesWindow, FirstStartMakesAnEmptyTable)
{
    TestDataFolder data;
    Session session(data);
    Window w(data);
    EXPECT_EQ(w.form->objectName(), QStringLiteral("FrmStaffNotes"));
    EXPECT_EQ(w.form->windowTitle(), QStringLiteral("Staff Notes"));
    EXPECT_TRUE(w.form->isTableOpen());
    // Merely opening the window creates the user's notes file, even though no note was ever sent.
    EXPECT_TRUE(QFileInfo::exists(notesFile(data, QStringLiteral("001"))));
    EXPECT_EQ(w.rows(), 0);
    // Without a current note there is nothing to delete, while sending does not depend on having
    // notes.
    EXPECT_FALSE(w.button("BtnDelete")->isEnabled());
    EXPECT_TRUE(w.button("BtnSend")->isEnabled());
    QStringList headers;
    for (int c = 0; c < w.model()->columnCount(); ++c)
        headers << w.model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers,
              QStringList({"Note Date", "Note Description", "Sent By", "Account Group", "Patient Account", "Read"}));
}

TEST(StaffNotesWindow, ViewedNotesAreMarkedRead)
{
    TestDataFolder data;
    Session session(data);
    sendNotes(data, QStringLiteral("001"), 3);
    // A note for another user, there to show at the end that reading one's own notes leaves it
    // alone.
    sendNotes(data, QStringLiteral("002"), 1);
    Window w(data);
    // Checks the model's signals and indexes for consistency as the test drives it. In this mode
    // it logs a problem as a warning and does not fail the test itself.
    QAbstractItemModelTester tester(w.model(), QAbstractItemModelTester::FailureReportingMode::Warning);

    // Opening shows the first note and marks it read at once.
    ASSERT_EQ(w.rows(), 3);
    EXPECT_EQ(w.currentRow(), 0);
    EXPECT_EQ(w.cell(0, 1), QStringLiteral("Note 1"));
    EXPECT_EQ(w.cell(0, 2), QStringLiteral("002"));
    EXPECT_EQ(w.cell(0, 3), QStringLiteral("Working"));
    EXPECT_EQ(w.cell(0, 4), QStringLiteral("A1"));
    // The edit role gives a real date and the display role the formatted text, so both are
    // checked.
    EXPECT_EQ(w.model()->index(0, 0).data(Qt::EditRole).toDate(), QDate(2024, 3, 15));
    EXPECT_EQ(w.cell(0, 0), QStringLiteral("3/15/2024"));
    EXPECT_EQ(w.body(), QStringLiteral("Text of note 1"));
    // Read from the file, so the mark is known to be stored and not merely shown in the grid.
    EXPECT_EQ(readMarks(data, "001"), QStringLiteral("1:1,2:0,3:0"));
    EXPECT_TRUE(w.readShown(0));
    EXPECT_FALSE(w.readShown(1));

    // Moving through the grid marks each note visited, and only those.
    w.moveTo(2);
    EXPECT_EQ(w.body(), QStringLiteral("Text of note 3"));
    EXPECT_EQ(readMarks(data, "001"), QStringLiteral("1:1,2:0,3:1"));
    EXPECT_TRUE(w.readShown(2));
    // Goes up one row by keyboard, which must mark a note read just as setting the current index
    // does.
    QTest::keyClick(w.grid(), Qt::Key_Up);
    EXPECT_EQ(w.currentRow(), 1);
    EXPECT_EQ(readMarks(data, "001"), QStringLiteral("1:1,2:1,3:1"));
    // Another user's notes stay as they were.
    EXPECT_EQ(readMarks(data, "002"), QStringLiteral("1:0"));
}

// A note is marked read as soon as it is viewed. If the filter were applied again at each mark,
// the row would vanish while the user was reading it, so the list changes only when it is re-read.
TEST(StaffNotesWindow, UnreadFilterKeepsAViewedNoteUntilReapplied)
{
    TestDataFolder data;
    Session session(data);
    sendNotes(data, QStringLiteral("001"), 4);
    Window w(data); // note 1 read on opening
    // Notes 2, 3 and 4 pass the filter, so row 0 is now note 2 and row 2 is note 4.
    w.unread()->setChecked(true);
    // Note 1 has left the list; note 2 is now the current note, read, but still listed.
    ASSERT_EQ(w.rows(), 3);
    EXPECT_EQ(w.cell(0, 1), QStringLiteral("Note 2"));
    EXPECT_EQ(w.currentRow(), 0);
    EXPECT_TRUE(w.readShown(0));
    EXPECT_EQ(readMarks(data, "001"), QStringLiteral("1:1,2:1,3:0,4:0"));
    w.moveTo(2); // note 4
    EXPECT_EQ(w.body(), QStringLiteral("Text of note 4"));
    EXPECT_EQ(w.rows(), 3);

    // Re-applying the filter drops the viewed notes; the current one leaves, note 3 takes
    // its place and is viewed in turn.
    w.form->FormActivate();
    ASSERT_EQ(w.rows(), 1);
    EXPECT_EQ(w.cell(0, 1), QStringLiteral("Note 3"));
    EXPECT_EQ(readMarks(data, "001"), QStringLiteral("1:1,2:1,3:1,4:1"));
    // Note 3 was marked read when it became current, so this second pass finds nothing unread and
    // the note text is cleared.
    w.form->FormActivate();
    EXPECT_EQ(w.rows(), 0);
    EXPECT_TRUE(w.body().isEmpty());
    EXPECT_FALSE(w.button("BtnDelete")->isEnabled());

    // Without the filter all four notes are listed again; being read hid them but did not delete
    // them.
    w.unread()->setChecked(false);
    EXPECT_EQ(w.rows(), 4);
    EXPECT_TRUE(w.button("BtnDelete")->isEnabled());
}

TEST(StaffNotesWindow, DeleteAsksFirstAndOnlyYesDeletes)
{
    TestDataFolder data;
    Session session(data);
    sendNotes(data, QStringLiteral("001"), 3);
    Window w(data);
    // Selects note 2, the middle one, so that there is a note on either side when it goes.
    w.moveTo(1);
    ScriptedMessages messages;
    // One answer is scripted for each of the two clicks, in order. No and Cancel must both leave
    // the note alone.
    messages.expect(MsgKind::Confirmation, QStringLiteral("Delete selected note?"), MsgAnswer::No);
    messages.expect(MsgKind::Confirmation, QStringLiteral("Delete selected note?"), MsgAnswer::Cancel);
    w.button("BtnDelete")->click();
    w.button("BtnDelete")->click();
    EXPECT_EQ(w.rows(), 3);
    EXPECT_EQ(notesSql(data, "001", QStringLiteral("SELECT count(*) FROM UserNotes")).toInt(), 3);

    messages.expect(MsgKind::Confirmation, QStringLiteral("Delete selected note?"), MsgAnswer::Yes);
    w.button("BtnDelete")->click();
    messages.verify();
    ASSERT_EQ(w.rows(), 2);
    EXPECT_EQ(readMarks(data, "001"), QStringLiteral("1:1,3:1")); // note 3 took its place and was viewed
    // The current row number stays 1: with note 2 gone, note 3 has moved up from row 2 into its
    // place.
    EXPECT_EQ(w.currentRow(), 1);
    EXPECT_EQ(w.body(), QStringLiteral("Text of note 3"));

    // Deleting the last notes leaves an empty list and nothing to delete.
    messages.expect(MsgKind::Confirmation, QStringLiteral("Delete selected note?"), MsgAnswer::Yes);
    messages.expect(MsgKind::Confirmation, QStringLiteral("Delete selected note?"), MsgAnswer::Yes);
    // Note 3 is the last row, so after this click note 1 has to become current for the next click
    // to have a note to delete.
    w.button("BtnDelete")->click();
    w.button("BtnDelete")->click();
    messages.verify();
    EXPECT_EQ(w.rows(), 0);
    EXPECT_TRUE(w.body().isEmpty());
    EXPECT_FALSE(w.button("BtnDelete")->isEnabled());
    EXPECT_EQ(notesSql(data, "001", QStringLiteral("SELECT count(*) FROM UserNotes")).toInt(), 0);
}

TEST(StaffNotesWindow, ThousandsOfNotesAreReadAPageAtATime)
{
    TestDataFolder data;
    Session session(data);
    seedNotes(data, QStringLiteral("001"), 2500);
    Window w(data);
    // Only an upper bound, so the page size can change without breaking the test as long as the
    // window does not load everything at once.
    EXPECT_LT(w.rows(), 1000);
    // The first eight characters cover notes 1 and 2, enough to see that opening marked just the
    // first of them.
    EXPECT_EQ(readMarks(data, "001").left(8), QStringLiteral("1:1,2:0,"));

    // With the unread filter the grid goes on after a page whose last note was read (and
    // so no longer passes the filter) before the next page was asked for.
    w.unread()->setChecked(true); // note 2 becomes current and read
    const int held = w.rows();
    ASSERT_LT(held, 2499);
    // Drops the five characters of "Note " to leave the number of the last row loaded so far.
    const QString lastHeld = w.cell(held - 1, 1).mid(5);
    // Marks that last row read behind the model's back. The model cannot find its place by looking
    // for that row among the unread ones; it has to continue after the row's position.
    ASSERT_TRUE(sqlExec(notesFile(data, QStringLiteral("001")),
                        QStringLiteral("UPDATE UserNotes SET READ = 1 WHERE NOTENO = %1").arg(lastHeld)));
    ASSERT_TRUE(w.model()->canFetchMore({}));
    w.model()->fetchMore({});
    ASSERT_GT(w.rows(), held);
    // The first row of the new page must be the very next note, so nothing was skipped or repeated
    // at the page boundary.
    EXPECT_EQ(w.cell(held, 1), QStringLiteral("Note %1").arg(lastHeld.toInt() + 1));
    while (w.model()->canFetchMore({}))
        w.model()->fetchMore({});
    // Still 2499 although two of these notes are read by now, because rows already loaded stay
    // listed until the filter is applied again.
    EXPECT_EQ(w.rows(), 2499);
}

// Uses a real MDI area, because the re-read under test is set off by switching between
// sub-windows.
TEST(StaffNotesWindow, NoteFromAnotherWorkstationAppearsOnActivation)
{
    TestDataFolder data;
    Session session(data);
    sendNotes(data, QStringLiteral("001"), 1);
    QMdiArea mdi;
    mdi.resize(900, 600);
    mdi.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mdi));
    // Created without the Window helper because the MDI area takes the form over through its
    // sub-window; a second owner would delete it again.
    auto* form = new TFrmStaffNotes(data.connection());
    QMdiSubWindow* notesSub = mdi.addSubWindow(form);
    notesSub->show();
    // An empty second window takes the activation away, so that the notes window can be activated
    // again later.
    QMdiSubWindow* otherSub = mdi.addSubWindow(new QWidget);
    otherSub->show();
    mdi.setActiveSubWindow(otherSub);
    auto* grid = form->findChild<QTableView*>(QStringLiteral("GridStaffNotes"));
    ASSERT_EQ(grid->model()->rowCount(), 1);

    // Waits for the child to finish, so the note is in the file before the row count is checked.
    ASSERT_EQ(runChildToEnd(QStringLiteral("send-note"), {data.path(), QStringLiteral("001"), QStringLiteral("Hello")}),
              0);
    EXPECT_EQ(grid->model()->rowCount(), 1); // not before the window is activated
    mdi.setActiveSubWindow(notesSub);
    // Lets the event loop run so that the activation's re-read can take place before the rows are
    // counted.
    QTest::qWait(20);
    ASSERT_EQ(grid->model()->rowCount(), 2);
    EXPECT_EQ(grid->model()->index(1, 1).data().toString(), QStringLiteral("Hello"));
    // The note shown before stays the current one; the new one waits unread.
    EXPECT_EQ(grid->currentIndex().row(), 0);
    EXPECT_EQ(readMarks(data, "001"), QStringLiteral("1:1,2:0"));
    mdi.closeAllSubWindows();
}

TEST(StaffNotesWindow, PlacementAndColumnLayoutComeBack)
{
    TestDataFolder data;
    Session session(data);
    {
        Window w(data);
        QHeaderView* header = w.grid()->horizontalHeader();
        // moveSection works with visual positions, so the column's model number 2 is first
        // translated. resizeSection in the next line takes the model number, here 1 for the
        // description.
        header->moveSection(header->visualIndex(2), 0); // "Sent By" first
        header->resizeSection(1, 321);
        w.form->close();
    }
    // Opened after the first window is closed and gone, so it sees the layout that window left
    // behind.
    UserSettings settings(data.path(), QStringLiteral("001"));
    EXPECT_FALSE(settings.placement(QStringLiteral("StaffNotes")).isEmpty());
    // The columns are kept under their field names in visual order, so the one moved to the front
    // is the first key.
    EXPECT_EQ(settings.ini().keys(QStringLiteral("GridStaffNotes")).value(0), QStringLiteral("SENDER"));

    Window again(data);
    QHeaderView* header = again.grid()->horizontalHeader();
    // Asks which model column stands at the far left, and expects the sender column moved there
    // earlier.
    EXPECT_EQ(header->logicalIndex(0), 2);
    EXPECT_EQ(header->sectionSize(1), 321);
}

TEST(StaffNotesWindow, UserNumberThatCannotNameAFileClosesTheWindow)
{
    TestDataFolder data;
    Session session(data);
    // Changed after the session is set up, so the window meets a signed-in user whose number would
    // lead out of the Users folder.
    SessionUser.UserNo = QStringLiteral("../");
    ScriptedMessages messages;
    messages.expect(MsgKind::Information,
                    QStringLiteral("The user number \"../\" cannot name a notes file.  Staff notes are not available "
                                   "for this user."));
    // A bare pointer, since this form deletes itself. The Window helper would switch that off and
    // wait for a window that does not stay open.
    auto* form = new TFrmStaffNotes(data.connection());
    // A QPointer turns null when its object is destroyed, so the end of the form can be checked
    // without touching freed memory.
    QPointer<TFrmStaffNotes> alive(form);
    EXPECT_FALSE(form->isTableOpen());
    form->show();
    // The closing and deleting need the event loop, so the test lets it run for a moment.
    QTest::qWait(50);
    EXPECT_TRUE(alive.isNull()); // closed (and deleted) itself once shown
    messages.verify();
}

TEST(SendNote, SendGoesToTheChosenUserWithTheChosenAccount)
{
    TestDataFolder data;
    Session session(data);
    {
        Table accounts(&data.connection());
        // The index is chosen before the table is opened. The accounts are then added with B-200
        // before A-100, so a list that starts with A-100 must have been sorted by number.
        accounts.setIndexName(QStringLiteral("ORDACTNUMBER"));
        // Group 1 is the group number the session set as current, so these are the accounts the
        // dialog is expected to offer.
        ASSERT_TRUE(OpenGroupTable(accounts, GroupTable::Accounts, 1));
        for (const auto& [no, name] : {std::pair{"B-200", "Bea Brown"}, std::pair{"A-100", "Al Adams"}}) {
            ASSERT_TRUE(accounts.append());
            accounts["ACTGRPORD"].setValue(1.0);
            accounts["ACTNUMBER"].setValue(QString::fromLatin1(no));
            accounts["PATNAME"].setValue(QString::fromLatin1(name));
            ASSERT_TRUE(accounts.post());
        }
    }
    Window w(data);

    // Cancel sends nothing, and Enter in the description does not cancel.
    onModal(QStringLiteral("FrmSendNote"), [](QWidget* dialog) {
        auto* description = dialog->findChild<QLineEdit*>(QStringLiteral("EdDescription"));
        QTest::keyClicks(description, QStringLiteral("Typed"));
        QTest::keyClick(description, Qt::Key_Return);
        EXPECT_TRUE(dialog->isVisible());
        dialog->findChild<QPushButton*>(QStringLiteral("BtnCancel"))->click();
    });
    // The click does not return until the modal dialog has closed, so the steps to carry out
    // inside it have to be registered beforehand.
    w.button("BtnSend")->click();
    EXPECT_FALSE(QFileInfo::exists(notesFile(data, QStringLiteral("002"))));

    onModal(QStringLiteral("FrmSendNote"), [](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Send a Note"));
        auto* patient = dialog->findChild<QComboBox*>(QStringLiteral("CmBxPatient"));
        auto* sendTo = dialog->findChild<QComboBox*>(QStringLiteral("CmBxSendTo"));
        // Accounts of the open group by number; users by number, the first chosen.
        ASSERT_EQ(patient->count(), 3);
        // Column 1 of the list holds the account number and column 0 the patient's name.
        EXPECT_EQ(patient->model()->index(0, 1).data().toString(), QStringLiteral("A-100"));
        EXPECT_EQ(patient->model()->index(1, 0).data().toString(), QStringLiteral("Bea Brown"));
        // No patient is chosen to begin with, so a note concerns an account only when the sender
        // picks one.
        EXPECT_EQ(patient->currentIndex(), -1);
        // The users are listed as 000, 001 and 002, so index 1 is Jo Smith and index 2 is Al
        // Other.
        EXPECT_EQ(sendTo->model()->index(0, 0).data().toString(), QStringLiteral("000"));
        EXPECT_EQ(sendTo->currentIndex(), 0);
        dialog->findChild<QLineEdit*>(QStringLiteral("EdDescription"))->setText(QStringLiteral("Appeal due"));
        dialog->findChild<QPlainTextEdit*>(QStringLiteral("EdNote"))
            ->setPlainText(QStringLiteral("Please call.\nSoon."));
        // Picks the second account in sorted order, B-200, which the stored note has to carry.
        patient->setCurrentIndex(1);
        sendTo->setCurrentIndex(2);
        EXPECT_EQ(sendTo->currentText(), QStringLiteral("Al Other"));
        dialog->findChild<QPushButton*>(QStringLiteral("BtnSend"))->click();
    });
    w.button("BtnSend")->click();
    EXPECT_EQ(w.rows(), 0); // not to this user: nothing to re-read

    Table notes(&data.connection());
    ASSERT_TRUE(OpenStaffNotesTable(notes, QStringLiteral("002")));
    ASSERT_EQ(notes.recordCount(), 1);
    ASSERT_TRUE(notes.first());
    EXPECT_EQ(notes["NOTEDESC"].asString(), QStringLiteral("Appeal due"));
    EXPECT_EQ(notes["NOTE"].asString(), QStringLiteral("Please call.\nSoon."));
    EXPECT_EQ(notes["PATIENTNO"].asString(), QStringLiteral("B-200"));
    // Nothing in the dialog was set for this; the value matches the current group name of the
    // session.
    EXPECT_EQ(notes["ACTGROUP"].asString(), QStringLiteral("Working"));
    EXPECT_EQ(notes["SENDER"].asString(), QStringLiteral("001"));
    EXPECT_FALSE(notes["READ"].asBoolean());
    notes.close();

    // A note to oneself without a patient shows up in the open window at once.
    onModal(QStringLiteral("FrmSendNote"), [](QWidget* dialog) {
        dialog->findChild<QLineEdit*>(QStringLiteral("EdDescription"))->setText(QStringLiteral("Reminder"));
        auto* sendTo = dialog->findChild<QComboBox*>(QStringLiteral("CmBxSendTo"));
        // Index 1 is user 001, the one whose notes window is open.
        sendTo->setCurrentIndex(1);
        dialog->findChild<QPushButton*>(QStringLiteral("BtnSend"))->click();
    });
    w.button("BtnSend")->click();
    ASSERT_EQ(w.rows(), 1);
    EXPECT_EQ(w.cell(0, 1), QStringLiteral("Reminder"));
    EXPECT_TRUE(w.cell(0, 4).isEmpty());
    // The list was empty, so the new note became the current one and was marked read straight
    // away.
    EXPECT_EQ(readMarks(data, "001"), QStringLiteral("1:1"));
}

TEST(SendNote, FailedSendKeepsTheDialogOpenWithWhatWasTyped)
{
    TestDataFolder data;
    Session session(data);
    ASSERT_TRUE(QDir().mkpath(notesFile(data, QStringLiteral("002")))); // 002's notes cannot be opened
    // The dialog is shown without being run modally, so the test can call its send method and
    // still look at it afterwards.
    TFrmSendNote dialog(data.connection());
    dialog.show();
    dialog.findChild<QLineEdit*>(QStringLiteral("EdDescription"))->setText(QStringLiteral("Keep me"));
    // Index 2 is user 002, whose notes path is occupied by a folder.
    dialog.findChild<QComboBox*>(QStringLiteral("CmBxSendTo"))->setCurrentIndex(2);
    ScriptedMessages messages;
    messages.expectStartsWith(MsgKind::Information, QStringLiteral("Unable to open the file: "));
    dialog.BtnSendClick();
    messages.verify();
    EXPECT_TRUE(dialog.isVisible());
    // An empty recipient tells the caller that nothing was sent, so it has no reason to re-read
    // its notes.
    EXPECT_TRUE(dialog.sentTo().isEmpty());
    EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("EdDescription"))->text(), QStringLiteral("Keep me"));
}

// Tab leaves the list and walks the window in reading order.
TEST(StaffNotesWindow, TabWalksTheWindowInReadingOrder)
{
    TestDataFolder data;
    Session session(data);
    // With a note present the Delete button is enabled; a disabled button is left out of the Tab
    // order and would be missing from the expected walk.
    ASSERT_TRUE(SendStaffNote(data.connection(), QStringLiteral("001"), QStringLiteral("Hello"), QStringLiteral("Body"),
                              QStringLiteral("Working"), QString(), QStringLiteral("002")));
    Window w(data);
    // Keyboard focus belongs to the active window, so the walk has to wait until this window is
    // active.
    w.form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.form.get()));
    // The walk starts in the grid, and its first step must already leave it, because Tab may not
    // move from cell to cell there.
    EXPECT_EQ(tabWalk(w.grid()),
              (QStringList{"GridStaffNotes", "TextArea", "CkBxUnread", "BtnSend", "BtnDelete", "BtnClose"}))
        << "TextArea: the note's text";
}
