#pragma once

#include "core/settings/settings.h"

#include <QString>
#include <QStringList>

#include <array>

// The decisions of start-up and exit, apart from the window, so that they run without a
// display. Each function is one step or one group of settings.
namespace qvr {

inline constexpr const char* kProgramVersion = "7.50";
inline constexpr const char* kDataFileVersion = "7.00";

// The folder of "QVRSettings.cfg": the program folder, unless the program is installed
// where its user cannot write and that folder holds no such file; then the user's own
// settings folder (~/.config/Quorvane/), so that a chosen data folder is remembered.
QString ProgramSettingsFolder(const QString& programFolder);

// Where a first start offers to make the data folder: the user's documents folder +
// "/Quorvane Data/".
QString DefaultNewDataFolder();

// A first start: no [Path] DataPath in `settingsFolder` and no "AccountGroups.ADT" in the
// default data folder `*dataFolder`. Offers (Yes, No, Cancel) to make a new data folder at
// `newFolder`; No shows the file dialog of LocateDataFolder at once. A chosen folder is
// written to [Path] DataPath and returned through `dataFolder`. A `newFolder` that already
// holds a database is taken without asking. NotAsked when this is no first start.
enum class FirstStartChoice { NotAsked, Created, Located, Refused };
FirstStartChoice OfferNewDataFolder(const QString& settingsFolder, const QString& newFolder, QString* dataFolder);
QString NewDataFolderQuestion(const QString& newFolder);

// Whether a data folder holds no tables yet, so that a user's new folder gets the sample
// accounts.
bool IsNewDataFolder(const QString& dataFolder);

// Where the data folder comes from: [Path] DataPath of "QVRSettings.cfg" in the program
// folder, default program folder + "Data/".
QString DataFolderFromSettings(const QString& programFolder);

// Step 4 of start-up: when "AccountGroups.ADT" is missing from `dataFolder`, asks whether
// to locate it and lets the user pick the file; a chosen folder is written to [Path]
// DataPath and returned through `dataFolder`. False when the user refused or cancelled.
bool LocateDataFolder(const QString& programFolder, QString* dataFolder);

// Step 3: "QVRGlobal.cfg" as start-up reads it (writing the first-start date once).
struct GlobalStartState {
    bool FirstRun = false;
    bool UpgradeDetected = false;
    int MaxInactiveTime = 15;
    bool AutoTerminate = false;
    double IntroScreen = 0;
    QString DataFileVersion;
};
GlobalStartState ReadGlobalStart(const QString& dataFolder, const QDateTime& now);
// Versions compare as numbers ("7.5" equals "7.50"); text that is not a number is 0.
bool IsVersionLower(const QString& stored, const QString& program);

// Step 7: a waiting "qvrupd.upd" replaces the updater "qvrupd" (which is not running now).
// Failures are ignored; true when the new updater is in place.
bool ReplaceUpdater(const QString& programFolder, int waitMs = 2000);

// The windows whose being open is remembered at exit and reopened at start, in the order
// they are reopened: [OpenScreens] key and form name.
struct ReopenEntry {
    const BoolKey<UserFile>& key;
    const char* formName;
};
const std::array<ReopenEntry, 14>& ReopenTable();

// Show step 4: the user's screen settings.
struct UserScreenSettings {
    int GroupViewWidth = 161;
    bool Toolbar = true;
    bool GroupList = true;
    bool NewUserProfile = false;
    QString ReopenList; // the [OpenScreens] keys that are set, concatenated
};
UserScreenSettings LoadUserSettings(const UserSettings& user, int treeWidth);
// The form names to reopen, in order, for a ReopenList.
QStringList ReopenForms(const QString& reopenList);

// Exit step 2: what is written to the user settings file. Returns the LastBackup value
// read before it was increased.
struct ExitState {
    bool Toolbar = true;
    bool GroupList = true;
    QString LastOpenGroup;
    QStringList OpenForms; // form names of the open MDI children
};
int SaveExitSettings(UserSettings& user, const ExitState& state);
// Exit step 5: the backup question is due after more than nine exits.
inline bool BackupReminderDue(int lastBackupRead) { return lastBackupRead > 9; }

// Show step 14: the audit-trail size warning for user "000".
inline constexpr const char* kAuditSizeMessage =
    "The Audit Trail database has exceeded the maximum threshold of allowed records that you have specified.  The "
    "file can be purged or the threshold can be increased via the Administrator Security menu.";
bool AuditSizeWarningDue(const GlobalSettings& global, const QString& userNo, qint64 auditRows);

} // namespace qvr
