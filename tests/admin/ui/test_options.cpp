// Configuration Options and User Field Selection: the rules on their own, then the
// dialogs driven as a user would over a fresh data folder.
#include "support/window_test_util.h"

#include "admin/options_rules.h"
#include "admin/ui/options.h"
#include "admin/ui/user_fields.h"

#include "core/data_module.h"
#include "core/process_signals.h"
#include "core/settings/ini_file.h"
#include "core/settings/settings.h"
#include "core/storage/table_files.h"
#include "support/data_folder.h"
#include "support/qt_print.h"
#include "support/scripted_messages.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>

using namespace qvr;
using namespace qvr::test;

namespace {

// These are the complete message texts that the tests hand to ScriptedMessages::expect, so a
// change of wording in the dialogs has to be followed here. In the third, the two spaces between
// the sentences are part of the text.
const QString kStatusTypesBlank = QStringLiteral("No blank status types should appear in the middle of the list.");
const QString kLevelsBlank = QStringLiteral("No blank priority levels should appear in the middle of the list.");
const QString kTooManyFields = QStringLiteral("Only 3 User Fields can be displayed on the Patient Center screen.  "
                                              "Please remove one of the selected fields before adding this field.");

// An empty literal becomes an empty string, which is how the tables below write a blank list place
// or an unused display slot.
QStringList names(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* n : list)
        out << QString::fromLatin1(n);
    return out;
}

// The entries as Configuration Options hands them over: label "<column> label".
QStringList sampleEntries()
{
    // Column SHORT1 gets the label "SHORT1 label". Because the label starts with the column name,
    // sorting by label gives the same order as sorting these columns by name, and the tests can
    // write their expected order in column names.
    QStringList entries;
    for (const QString& column : SelectableUserFields())
        entries << UserFieldEntry(column + QStringLiteral(" label"), column);
    return entries;
}

// Strips the labels off again, so expectations compare columns and do not depend on how an entry
// packs label and column together.
QStringList columnsOf(const QStringList& entries)
{
    QStringList out;
    for (const QString& e : entries)
        out << UserFieldEntryColumn(e);
    return out;
}

} // namespace

// A blank counts only when a filled name follows it somewhere later. Blanks running to the end of
// the list are accepted, and so are a wholly blank list and an empty one.
TEST(OptionsRules, BlankInTheMiddle)
{
    const struct {
        QStringList names;
        bool expected;
        // The position is counted from 1, like the numbered boxes in the dialog: in New, Open,
        // Closed, blank, Paid the blank has index 3 and is reported as 4. With nothing to report
        // it is -1.
        int offender;
    } cases[] = {
        {names({"New", "Open", "Closed", "", "Paid"}), true, 4},
        {names({"New", "Open", "Closed", "", ""}), false, -1},
        {names({"New", "  ", "Paid"}), true, 2}, // spaces alone are blank
        {names({"", "New"}), true, 1},
        {names({"", "", ""}), false, -1},
        {names({"A", "B", "C"}), false, -1},
        {QStringList(), false, -1},
    };
    for (const auto& c : cases) {
        // The start value 99 matches no expected result, so a call that leaves the output argument
        // untouched fails even in the cases that return false.
        int offender = 99;
        EXPECT_EQ(HasBlankInMiddle(c.names, &offender), c.expected) << c.names.join(u'|').toStdString();
        EXPECT_EQ(offender, c.offender) << c.names.join(u'|').toStdString();
    }
}

// Both functions take the text as typed, so MinutesFromText has to cope with uncleaned input on
// its own. Cleaning drops letters and spaces and turns brackets or a trailing minus into a leading
// minus: "(5)" and "3-" become "-5" and "-3".
TEST(OptionsRules, MinutesBox)
{
    // Cleaning does not promise a well-formed number. "1.2.3" and "." pass through unchanged and
    // count as 1 and 0 minutes, "1.5" loses its fraction, and "9 9" closes up to 99.
    const struct {
        const char* typed;
        const char* cleaned;
        int minutes;
    } cases[] = {
        {"15 min", "15", 15}, {"15", "15", 15},  {"", "0", 0},          {"abc", "0", 0},
        {"1.5", "1.5", 1},    {"(5)", "-5", -5}, {"-3", "-3", -3},      {"3-", "-3", -3},
        {".", ".", 0},        {"007", "007", 7}, {"1.2.3", "1.2.3", 1}, {"9 9", "99", 99},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CleanMinutesText(QString::fromLatin1(c.typed)), QString::fromLatin1(c.cleaned)) << c.typed;
        EXPECT_EQ(MinutesFromText(QString::fromLatin1(c.typed)), c.minutes) << c.typed;
    }
}

TEST(UserFieldSelectionRules, InitialSplitKeepsOrderAndSortsSelected)
{
    // The entries are deliberately out of label order, and "appealed" starts in lower case. A
    // comparison by character code would sort it after "Zip Code"; ignoring case puts it first,
    // ahead of "Comments".
    const QStringList entries = {UserFieldEntry(QStringLiteral("Zip Code"), QStringLiteral("SHORT1")),
                                 UserFieldEntry(QStringLiteral("MRN"), QStringLiteral("SHORT2")),
                                 UserFieldEntry(QStringLiteral("Admit Type"), QStringLiteral("STRING1")),
                                 UserFieldEntry(QStringLiteral("Comments"), QStringLiteral("LONG1")),
                                 UserFieldEntry(QStringLiteral("appealed"), QStringLiteral("BOOL1"))};
    // The display columns are passed as SHORT1, BOOL1, LONG1, an order that differs from the
    // sorted one, so the result shows that the selected side is ordered by label and not by
    // display slot.
    UserFieldSelection s(entries, {QStringLiteral("SHORT1"), QStringLiteral("BOOL1"), QStringLiteral("LONG1")});
    EXPECT_EQ(columnsOf(s.available()), names({"SHORT2", "STRING1"}));
    // Alphabetical by label, without regard to case.
    EXPECT_EQ(columnsOf(s.selected()), names({"BOOL1", "LONG1", "SHORT1"}));
    // With three fields chosen, all three slots are filled from the selected list and nothing of
    // the previous values passed in survives.
    EXPECT_EQ(s.displayValues(names({"SHORT1", "SHORT2", "SHORT3"})), names({"BOOL1", "LONG1", "SHORT1"}));

    // Back to the available list in its own place, not at the end.
    ASSERT_TRUE(s.moveToAvailable({2, 0}));
    // The indexes 2 and 0 refer to the selected list as it stood before the call: SHORT1 and
    // BOOL1. LONG1 stays behind. Had the positions been taken one after another from a shrinking
    // list, the order in which they are given would matter.
    EXPECT_EQ(columnsOf(s.available()), names({"SHORT1", "SHORT2", "STRING1", "BOOL1"}));
    EXPECT_EQ(columnsOf(s.selected()), names({"LONG1"}));
    // Fewer than three chosen: the places after them keep what they held.
    EXPECT_EQ(s.displayValues(names({"SHORT1", "SHORT2", "SHORT3"})), names({"LONG1", "SHORT2", "SHORT3"}));
}

// The limit is compared with the number of fields already selected, not with the number the move
// would produce. A move is therefore refused at three or more, while a move starting from two may
// overshoot.
TEST(UserFieldSelectionRules, TheTestComesBeforeTheMove)
{
    const QStringList entries = sampleEntries();
    const QStringList previous = names({"SHORT1", "SHORT2", "SHORT3"});
    {
        // Three previous columns fill the limit from the start, so even a single extra field is
        // refused and both lists must come out unchanged.
        UserFieldSelection full(entries, previous);
        const QStringList before = full.available();
        EXPECT_EQ(full.moveToSelected({0}), UserFieldSelection::MoveResult::Full);
        EXPECT_EQ(full.available(), before);
        EXPECT_EQ(full.selected().size(), 3);
    }
    {
        // One chosen, two more at once: three.
        UserFieldSelection s(entries, names({"STRING2", "", ""}));
        // The two empty strings do not count as chosen fields. With STRING2 taken out, positions 0
        // and 1 of the available list are SHORT1 and SHORT2.
        EXPECT_EQ(s.moveToSelected({0, 1}), UserFieldSelection::MoveResult::Moved);
        EXPECT_EQ(columnsOf(s.selected()), names({"SHORT1", "SHORT2", "STRING2"}));
        EXPECT_EQ(s.moveToSelected({0}), UserFieldSelection::MoveResult::Full);
    }
    {
        // Two chosen, three more at once: all five move, the first three count.
        UserFieldSelection s(entries, names({"LONG1", "BOOL5", ""}));
        // LONG1 and BOOL5 are already gone from the available list, but they lie behind the SHORT
        // columns, so positions 4, 0 and 2 are SHORT5, SHORT1 and SHORT3. Two plus three makes
        // five selected, sorted by label regardless of the order of the indexes.
        EXPECT_EQ(s.moveToSelected({4, 0, 2}), UserFieldSelection::MoveResult::Moved);
        EXPECT_EQ(columnsOf(s.selected()), names({"BOOL5", "LONG1", "SHORT1", "SHORT3", "SHORT5"}));
        EXPECT_EQ(s.displayValues(previous), names({"BOOL5", "LONG1", "SHORT1"}));
        // Five fields are selected here, over the limit, yet the answer is NothingChosen and not
        // Full: an empty choice is recognised before the limit is looked at.
        EXPECT_EQ(s.moveToSelected({}), UserFieldSelection::MoveResult::NothingChosen);
    }
}

namespace {

// Gives each test its own data folder and a data module with the config, status type and priority
// level tables open. The dialog works on those same tables, so tests can prepare values through dm
// and afterwards see there what the dialog left behind. The helpers below read the stored files
// instead.
class OptionsDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The connection has to be in place before the tables are opened. A failed ASSERT in SetUp
        // makes googletest skip the test body, so the tests can use the open tables without
        // checking again.
        dm.AdsConnection1 = Connection(data.path(), QStringLiteral(QVR_PROGRAM_DIR));
        ASSERT_TRUE(OpenConfig(*dm.TblConfig));
        ASSERT_TRUE(OpenStatusTypes(*dm.TblStatusType));
        ASSERT_TRUE(OpenPriorityLevels(*dm.TblPLevels));
        // Hipaa is a global that a successful OK overwrites. It is put back to its defaults both
        // here and in TearDown, so no test inherits settings from an earlier one or passes its own
        // on.
        Hipaa = HipaaSettings();
    }
    void TearDown() override { Hipaa = HipaaSettings(); }

    // Reads one value from the table file by SQL, independently of the cursors in dm, so an edit
    // that has not been posted does not show up. There is no WHERE clause: the lists are kept in
    // numbered columns of a row, and the column name alone picks the entry.
    QVariant value(const char* file, const char* table, const QString& field)
    {
        return sqlValue(data.file(QString::fromLatin1(file)),
                        QStringLiteral("SELECT %1 FROM %2").arg(field, QString::fromLatin1(table)));
    }
    QString statType(int n) { return value("stattype.adt", "StatType", StatTypeField(n)).toString(); }
    QString level(int n) { return value("plevels.adt", "PLevels", LevelField(n)).toString(); }
    QString config(const char* field) { return value("config.adt", "Config", QString::fromLatin1(field)).toString(); }
    // The default text tells a key that was not written from one that was written empty.
    QString global(const char* section, const char* key)
    {
        return IniFile(data.file(QString::fromLatin1(kGlobalSettingsFile)))
            .readString(QString::fromLatin1(section), QString::fromLatin1(key), QStringLiteral("<missing>"));
    }

    // Members are destroyed in reverse order, so dm goes before the data folder object its
    // connection points into. Keep data declared first.
    TestDataFolder data;
    TDM1 dm;
};

// findChild searches the whole widget tree, so boxes on tabs that are not in front are found too.
// A wrong name yields null, and the callers use the result directly.
QLineEdit* box(QWidget* w, const QString& name)
{
    return w->findChild<QLineEdit*>(name);
}
QLineEdit* box(QWidget* w, const char* name)
{
    return box(w, QString::fromLatin1(name));
}
// click() runs the connected slots before it returns, so callers can check the outcome on the next
// line. It does nothing on a disabled button.
void clickOk(QWidget* w)
{
    w->findChild<QPushButton*>(QStringLiteral("BtnOK"))->click();
}
void clickCancel(QWidget* w)
{
    w->findChild<QPushButton*>(QStringLiteral("BtnCancel"))->click();
}

} // namespace

TEST_F(OptionsDialog, OpensOnProviderWithTheStoredValues)
{
    // The values go in through the shared config table and are posted before the dialog is built,
    // because the dialog fills its boxes while it is being constructed; this test does not show it
    // at all.
    ASSERT_TRUE(dm.TblConfig->edit());
    dm.TblConfig->fieldByName("NAME").setValue(QStringLiteral("Mercy General"));
    dm.TblConfig->fieldByName("MARGINL").setValue(1.25);
    ASSERT_TRUE(dm.TblConfig->post());
    ASSERT_TRUE(dm.TblConfig->last()); // the dialog moves to the first row itself

    TFrmOptions options;
    ASSERT_TRUE(options.tablesOpen());
    EXPECT_EQ(options.windowTitle(), QStringLiteral("Configuration Options"));
    auto* tabs = options.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    ASSERT_EQ(tabs->count(), 6);
    QStringList captions;
    for (int i = 0; i < tabs->count(); ++i)
        captions << tabs->tabText(i);
    EXPECT_EQ(captions, names({"Provider", "Letters", "User Fields", "Status Types", "Priority Levels", "HIPAA"}));
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(box(&options, "EdName")->text(), QStringLiteral("Mercy General"));
    EXPECT_EQ(box(&options, "EdMarginLeft")->text(), QStringLiteral("1.25"));
    EXPECT_EQ(box(&options, "EdShort1")->text(), QStringLiteral("Short Field 1"));
    // The status type and priority level here were not set by the test: they come with the tables
    // of a fresh data folder.
    EXPECT_EQ(box(&options, "EdStatType1")->text(), QStringLiteral("New"));
    EXPECT_EQ(box(&options, "EdLevel2")->text(), QStringLiteral("Elevated"));
    // Defaults of an installation that never saved its options.
    EXPECT_EQ(box(&options, "EdMaxInactiveTime")->text(), QStringLiteral("15"));
    EXPECT_EQ(box(&options, "EdWarnSize")->text(), QStringLiteral("100000"));
    EXPECT_FALSE(options.findChild<QCheckBox*>(QStringLiteral("CkBxAuditTrail"))->isChecked());
    EXPECT_TRUE(options.findChild<QCheckBox*>(QStringLiteral("CkBxWarnStatus"))->isChecked());
    EXPECT_FALSE(options.findChild<QCheckBox*>(QStringLiteral("CkBxAutoTerminate"))->isChecked());
    // No settings file exists yet, so the three display slots fall back to these columns.
    EXPECT_EQ(options.displayFields(), names({"SHORT1", "SHORT2", "SHORT3"}));
    // Widths the boxes allow.
    EXPECT_EQ(box(&options, "EdMaxInactiveTime")->maxLength(), 3);
    EXPECT_EQ(box(&options, "EdWarnSize")->maxLength(), 15);
    // Neighbouring user fields differ in width, 60 characters for String 4 and 40 for String 5, so
    // one limit cannot be applied to the whole group.
    EXPECT_EQ(box(&options, "EdString4")->maxLength(), 60);
    EXPECT_EQ(box(&options, "EdString5")->maxLength(), 40);
    EXPECT_EQ(box(&options, "EdStatType20")->maxLength(), 40);
    EXPECT_EQ(box(&options, "EdZip")->maxLength(), 10);
    // The letter editor is later work.
    EXPECT_FALSE(options.findChild<QPushButton*>(QStringLiteral("BtnHeaderDetail"))->isEnabled());
    EXPECT_FALSE(options.findChild<QPushButton*>(QStringLiteral("BtnFooterDetail"))->isEnabled());
}

TEST_F(OptionsDialog, BlankInTheMiddleKeepsTheDialogOpen)
{
    // Seeded: twelve status types and five priority levels.
    const struct {
        // Blanking box 4 alone leaves filled boxes after it and is refused. Blanking from 4 to the
        // last seeded entry, 12 for status types and 5 for levels, just shortens the list.
        // Blanking all five levels is allowed as well.
        const char* prefix;
        std::vector<int> blanks; // boxes made blank
        bool refused;
    } cases[] = {
        {"EdStatType", {4}, true},
        {"EdStatType", {4, 5, 6, 7, 8, 9, 10, 11, 12}, false},
        {"EdLevel", {4}, true},
        {"EdLevel", {4, 5}, false},
        {"EdLevel", {1, 2, 3, 4, 5}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.prefix) + " " + std::to_string(c.blanks.size()) + " blank");
        // An accepted case rewrites the list, so each case works in a folder and data module of
        // its own, not in those of the fixture.
        TestDataFolder fresh;
        TDM1 local;
        local.AdsConnection1 = Connection(fresh.path(), QStringLiteral(QVR_PROGRAM_DIR));
        ASSERT_TRUE(OpenConfig(*local.TblConfig));
        const bool status = QByteArray(c.prefix) == "EdStatType";
        const QString file = fresh.file(QString::fromLatin1(status ? "stattype.adt" : "plevels.adt"));
        const auto sqlOf = [&](int n) {
            return QStringLiteral("SELECT %1 FROM %2")
                .arg(status ? StatTypeField(n) : LevelField(n),
                     status ? QStringLiteral("StatType") : QStringLiteral("PLevels"));
        };
        // Entry 3 is the witness for whether anything was stored. Its original value can be read
        // only after the dialog has been built, because that is when the list file comes into
        // being.
        const QString sql = sqlOf(3);

        TFrmOptions options; // creates the list files from their templates
        options.show();
        const QString third = sqlValue(file, sql).toString();
        ASSERT_FALSE(third.isEmpty());
        for (int n : c.blanks)
            box(&options, QString::fromLatin1(c.prefix) + QString::number(n))->clear();
        // Entry 3 gets a new name unless the case blanks that very box, which only the five-level
        // case does.
        const bool renamed = std::find(c.blanks.begin(), c.blanks.end(), 3) == c.blanks.end();
        if (renamed)
            box(&options, QString::fromLatin1(c.prefix) + QStringLiteral("3"))->setText(QStringLiteral("Renamed"));
        ScriptedMessages messages;
        // The expectation must be scripted before the click, as the message comes up while OK is
        // being handled. In accepted cases nothing is scripted, and verify() then runs with an
        // empty script.
        if (c.refused)
            messages.expect(MsgKind::Warning, status ? kStatusTypesBlank : kLevelsBlank);
        clickOk(&options);
        messages.verify();
        EXPECT_EQ(options.isVisible(), c.refused);
        // Three outcomes: a refused save leaves the old entry, an accepted one stores "Renamed",
        // and if box 3 was blanked itself the stored entry is empty.
        EXPECT_EQ(sqlValue(file, sql).toString(), c.refused ? third : renamed ? QStringLiteral("Renamed") : QString());
        if (c.refused) {
            // The user is shown where the list breaks.
            EXPECT_EQ(options.findChild<QTabWidget*>(QStringLiteral("PageControl1"))->currentWidget()->objectName(),
                      status ? QStringLiteral("TabStatusTypes") : QStringLiteral("TabPriorityLevels"));
            clickCancel(&options);
        } else {
            EXPECT_EQ(options.result(), QDialog::Accepted);
            // Box 4 is blanked in all the accepted cases, so its stored value must be empty
            // whichever list is being tested.
            EXPECT_EQ(sqlValue(file, sqlOf(4)).toString(), QString());
        }
    }
}

TEST_F(OptionsDialog, HipaaSettingsAreWrittenAndInForceAtOnce)
{
    // The spies have to exist before the click, since a QSignalSpy records only what is emitted
    // after it was attached.
    QSignalSpy hipaaChanged(&processSignals(), &ProcessSignals::hipaaChanged);
    QSignalSpy saved(&processSignals(), &ProcessSignals::configurationSaved);
    TFrmOptions options;
    options.show();
    options.findChild<QCheckBox*>(QStringLiteral("CkBxAutoTerminate"))->setChecked(true);
    options.findChild<QCheckBox*>(QStringLiteral("CkBxAuditTrail"))->setChecked(true);
    options.findChild<QCheckBox*>(QStringLiteral("CkBxWarnStatus"))->setChecked(false);
    box(&options, "EdWarnSize")->setText(QStringLiteral("2500"));
    QLineEdit* minutes = box(&options, "EdMaxInactiveTime");
    // keyClicks inserts at the cursor, so the stored "15" must be cleared first. With a limit of
    // three characters, text left in the box would use up the room. The typed "15 " is then stored
    // as "15".
    minutes->clear();
    QTest::keyClicks(minutes, QStringLiteral("15 min")); // the box takes three characters: "15 "
    box(&options, "EdName")->setText(QStringLiteral("Mercy General"));
    clickOk(&options);

    EXPECT_EQ(options.result(), QDialog::Accepted);
    EXPECT_EQ(global("Settings", "MaxInactiveTime"), QStringLiteral("15"));
    EXPECT_EQ(global("Settings", "AutoTerminate"), QStringLiteral("1"));
    EXPECT_EQ(global("AT", "Status"), QStringLiteral("1"));
    EXPECT_EQ(global("AT", "WarnStatus"), QStringLiteral("0"));
    EXPECT_EQ(global("AT", "WarnSize"), QStringLiteral("2500"));
    // The display fields were not touched in this test, yet OK writes them out with the rest, so
    // the defaults become explicit entries in the settings file.
    EXPECT_EQ(global("UserFields", "Display1"), QStringLiteral("SHORT1"));
    EXPECT_EQ(global("UserFields", "Display3"), QStringLiteral("SHORT3"));
    EXPECT_EQ(config("NAME"), QStringLiteral("Mercy General"));

    EXPECT_TRUE(Hipaa.AuditTrailOn);
    EXPECT_TRUE(Hipaa.AutoTerminate);
    EXPECT_EQ(Hipaa.MaxInactiveTime, 15);
    // Several HIPAA settings changed at once, but listeners are told once for the whole save and
    // not once per setting.
    EXPECT_EQ(hipaaChanged.count(), 1);
    EXPECT_EQ(saved.count(), 1);
    // The shared config row shows the saved values and is no longer being edited.
    EXPECT_EQ(dm.TblConfig->state(), Table::State::Browse);
    EXPECT_EQ(dm.TblConfig->fieldByName("NAME").asString(), QStringLiteral("Mercy General"));

    // The next opening shows what was saved.
    TFrmOptions again;
    EXPECT_EQ(box(&again, "EdMaxInactiveTime")->text(), QStringLiteral("15"));
    EXPECT_TRUE(again.findChild<QCheckBox*>(QStringLiteral("CkBxAutoTerminate"))->isChecked());
    EXPECT_FALSE(again.findChild<QCheckBox*>(QStringLiteral("CkBxWarnStatus"))->isChecked());
}

TEST_F(OptionsDialog, NegativeMinutesAreRefused)
{
    TFrmOptions options;
    options.show();
    // The text is exactly as long as the box allows. The refusal also writes the cleaned text
    // back, so the user sees the "-5" that was understood from "(5)".
    box(&options, "EdMaxInactiveTime")->setText(QStringLiteral("(5)"));
    ScriptedMessages messages;
    messages.expect(MsgKind::Information, QStringLiteral("The number of minutes of inactivity cannot be negative."));
    clickOk(&options);
    messages.verify();
    EXPECT_TRUE(options.isVisible());
    EXPECT_EQ(box(&options, "EdMaxInactiveTime")->text(), QStringLiteral("-5"));
    // A fresh data folder has no global settings file, so its absence proves that the refused OK
    // wrote no settings.
    EXPECT_FALSE(QFile::exists(data.file(QString::fromLatin1(kGlobalSettingsFile))));

    // The dialog stays usable after the refusal. "1.5" is not negative and is cut to 1, not
    // rounded to 2.
    box(&options, "EdMaxInactiveTime")->setText(QStringLiteral("1.5"));
    clickOk(&options);
    EXPECT_EQ(options.result(), QDialog::Accepted);
    EXPECT_EQ(global("Settings", "MaxInactiveTime"), QStringLiteral("1"));
}

TEST_F(OptionsDialog, CancelLeavesEverythingAsItWas)
{
    const QString name = config("NAME");
    const QString third = statType(3);
    const QString second = level(2);
    QSignalSpy saved(&processSignals(), &ProcessSignals::configurationSaved);
    {
        // The inner block destroys the dialog before the checks, so they would also catch a save
        // made on destruction.
        TFrmOptions options;
        options.show();
        box(&options, "EdName")->setText(QStringLiteral("Changed"));
        box(&options, "EdMarginTop")->setText(QStringLiteral("2"));
        box(&options, "EdStatType3")->setText(QStringLiteral("Changed"));
        box(&options, "EdLevel2")->setText(QStringLiteral("Changed"));
        options.findChild<QCheckBox*>(QStringLiteral("CkBxAutoTerminate"))->setChecked(true);
        clickCancel(&options);
        EXPECT_EQ(options.result(), QDialog::Rejected);
    }
    EXPECT_EQ(config("NAME"), name);
    // The stored top margin is 1 in a fresh folder, so the typed 2 would be noticed.
    EXPECT_EQ(config("MARGINT"), QStringLiteral("1"));
    EXPECT_EQ(statType(3), third);
    EXPECT_EQ(level(2), second);
    EXPECT_FALSE(QFile::exists(data.file(QString::fromLatin1(kGlobalSettingsFile))));
    EXPECT_FALSE(Hipaa.AutoTerminate);
    EXPECT_EQ(saved.count(), 0);
    // Cancel must also take the shared config table out of edit state, because that cursor
    // outlives the dialog.
    EXPECT_EQ(dm.TblConfig->state(), Table::State::Browse);
}

TEST_F(OptionsDialog, AFailedSaveKeepsTheEditsAndSavesNothing)
{
    const QString name = config("NAME");
    const QString third = statType(3);
    TFrmOptions options;
    options.show();
    box(&options, "EdName")->setText(QStringLiteral("Mercy General"));
    box(&options, "EdStatType3")->setText(QStringLiteral("Renamed"));
    box(&options, "EdLevel1")->setText(QStringLiteral("Routine"));

    // Another workstation renames a priority level meanwhile: the last of the three
    // posts fails, after the other two went through inside the transaction.
    {
        // A second Connection to the same folder plays the other workstation. It is closed at the
        // end of this block, after its post, so OK meets a finished change and not an open edit.
        Connection other(data.path(), QStringLiteral(QVR_PROGRAM_DIR));
        Table levels(&other);
        ASSERT_TRUE(OpenPriorityLevels(levels));
        ASSERT_TRUE(levels.first() && levels.edit());
        levels.fieldByName("LEVEL5").setValue(QStringLiteral("Deadline"));
        ASSERT_TRUE(levels.post());
    }
    ScriptedMessages messages;
    messages.expect(MsgKind::Error, QStringLiteral("This record was changed at another workstation while you were "
                                                   "editing it. Post again to save your changes over theirs, or "
                                                   "cancel to discard yours."));
    clickOk(&options);
    messages.verify();
    EXPECT_TRUE(options.isVisible());
    // The config and status type posts had already succeeded when the level post failed. That the
    // files still hold the old values shows that the transaction was rolled back as a whole, while
    // the boxes keep what was typed.
    EXPECT_EQ(config("NAME"), name);
    EXPECT_EQ(statType(3), third);
    EXPECT_EQ(box(&options, "EdName")->text(), QStringLiteral("Mercy General"));
    EXPECT_FALSE(QFile::exists(data.file(QString::fromLatin1(kGlobalSettingsFile))));

    // OK again saves all three, over the other change where they overlap and beside it elsewhere.
    clickOk(&options);
    EXPECT_EQ(options.result(), QDialog::Accepted);
    EXPECT_EQ(config("NAME"), QStringLiteral("Mercy General"));
    EXPECT_EQ(statType(3), QStringLiteral("Renamed"));
    // LEVEL1 and LEVEL5 are columns of the same row. Our "Routine" and the other workstation's
    // "Deadline" both survive, so the second save writes the edited columns and does not put back
    // stale values for the others.
    EXPECT_EQ(level(1), QStringLiteral("Routine"));
    EXPECT_EQ(level(5), QStringLiteral("Deadline"));
    EXPECT_EQ(dm.TblPLevels->fieldByName("LEVEL1").asString(), QStringLiteral("Routine"));
}

TEST_F(OptionsDialog, UserFieldsChosenThroughTheSelectionDialog)
{
    TFrmOptions options;
    options.show();
    // A label edited but not yet saved is what the selection lists show.
    box(&options, "EdBool2")->setText(QStringLiteral("Appealed"));
    ScriptedMessages messages;
    messages.expect(MsgKind::Warning, kTooManyFields);
    // The checks live inside the handler and would be skipped silently if the dialog did not open;
    // this flag turns that into a failure.
    bool ran = false;
    // The handler is registered before the button is clicked, because the click does not return
    // until the modal dialog has closed.
    onModal(QStringLiteral("FrmUserFields"), [&](QWidget* dialog) {
        ran = true;
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("User Field Selection"));
        auto* available = dialog->findChild<QListWidget*>(QStringLiteral("LBAvailable"));
        auto* selected = dialog->findChild<QListWidget*>(QStringLiteral("LBSelected"));
        auto* right = dialog->findChild<QToolButton*>(QStringLiteral("BtnRight"));
        auto* left = dialog->findChild<QToolButton*>(QStringLiteral("BtnLeft"));
        // Fifteen available and the three defaults selected make up the eighteen fields that can
        // be shown.
        EXPECT_EQ(available->count(), 15);
        EXPECT_EQ(selected->count(), 3);
        EXPECT_FALSE(right->isEnabled());
        EXPECT_FALSE(left->isEnabled());

        // A fourth field is refused and nothing moves.
        QListWidgetItem* appealed = available->findItems(QStringLiteral("Appealed"), Qt::MatchExactly).value(0);
        ASSERT_NE(appealed, nullptr);
        appealed->setSelected(true);
        EXPECT_TRUE(right->isEnabled());
        right->click();
        EXPECT_EQ(selected->count(), 3);

        // Remove one by double-click, then add the wanted one.
        QListWidgetItem* second = selected->item(1);
        // Row 1 is Short Field 2. The position is worked out before the clicks, since the item
        // leaves this list when the double-click is handled. Events go to the viewport, which is
        // the widget that receives mouse input in an item view.
        const QPoint at = selected->visualItemRect(second).center();
        QTest::mousePress(selected->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(selected->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(selected->viewport(), Qt::LeftButton, {}, at);
        EXPECT_EQ(selected->count(), 2);
        EXPECT_FALSE(left->isEnabled());
        // The item is looked up again by its label, so the test does not rely on the earlier
        // pointer surviving the moves between the lists.
        available->findItems(QStringLiteral("Appealed"), Qt::MatchExactly).value(0)->setSelected(true);
        right->click();
        QStringList shown;
        for (int i = 0; i < selected->count(); ++i)
            shown << selected->item(i)->text();
        EXPECT_EQ(shown, names({"Appealed", "Short Field 1", "Short Field 3"}));
        clickOk(dialog);
    });
    options.findChild<QPushButton*>(QStringLiteral("BtnUserFields"))->click();
    EXPECT_TRUE(ran);
    messages.verify();
    // The labels in sorted order translate to BOOL2, SHORT1 and SHORT3: the slots follow the
    // labels, so the newly added field takes the first one.
    EXPECT_EQ(options.displayFields(), names({"BOOL2", "SHORT1", "SHORT3"}));
    // Nothing is written until Configuration Options itself closes with OK.
    EXPECT_FALSE(QFile::exists(data.file(QString::fromLatin1(kGlobalSettingsFile))));
    clickOk(&options);
    EXPECT_EQ(global("UserFields", "Display1"), QStringLiteral("BOOL2"));
    EXPECT_EQ(global("UserFields", "Display2"), QStringLiteral("SHORT1"));
    EXPECT_EQ(global("UserFields", "Display3"), QStringLiteral("SHORT3"));
    EXPECT_EQ(config("BOOL2"), QStringLiteral("Appealed"));
}

// The dialog needs no tables or data folder, just entries and the current display columns, so this
// test runs without the fixture.
TEST(UserFieldsDialog, MultipleSelectionsAgainstTheLimit)
{
    const struct {
        QStringList display;
        QStringList chosen; // labels picked at once
        int selectedAfter;
        QStringList expected;
    } cases[] = {
        // One chosen (a numeric field cannot be shown), two at once: three.
        {names({"LONG2", "NUM1", ""}), names({"SHORT1 label", "STRING4 label"}), 3,
         names({"LONG2", "SHORT1", "STRING4"})},
        // Two chosen, three at once: all move and the first three count.
        {names({"LONG2", "BOOL1", ""}), names({"SHORT1 label", "SHORT4 label", "STRING4 label"}), 5,
         names({"BOOL1", "LONG2", "SHORT1"})},
    };
    for (const auto& c : cases) {
        TFrmUserFields dialog(sampleEntries(), c.display);
        dialog.show();
        auto* available = dialog.findChild<QListWidget*>(QStringLiteral("LBAvailable"));
        // Selecting item by item builds up one selection, so the button click moves the labels
        // together as a single request.
        for (const QString& label : c.chosen)
            available->findItems(label, Qt::MatchExactly).value(0)->setSelected(true);
        dialog.findChild<QToolButton*>(QStringLiteral("BtnRight"))->click();
        EXPECT_EQ(dialog.findChild<QListWidget*>(QStringLiteral("LBSelected"))->count(), c.selectedAfter);
        clickOk(&dialog);
        // In the second case the five selected columns are BOOL1, LONG2, SHORT1, SHORT4 and
        // STRING4, of which the first three fill the slots.
        EXPECT_EQ(dialog.displayValues(), c.expected);
    }
}
