#pragma once

#include "core/helpers/file_helpers.h"
#include "core/settings/ini_file.h"
#include "core/settings/secret_codec.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <array>

// The settings files and every key they hold, each with its default, so that no caller
// repeats a key name or a default. Simple keys are constants used with get()/set();
// keys whose name or default depends on the folder, the user or the day are methods.
//
//   qvr::UserSettings user(dataFolder, "001");
//   if (user.get(qvr::userkey::Toolbar)) ...
//   user.set(qvr::userkey::LastBackup, 0);

namespace qvr {

inline constexpr const char* kProgramSettingsFile = "QVRSettings.cfg";
inline constexpr const char* kGlobalSettingsFile = "QVRGlobal.cfg";
inline constexpr const char* kQvrIniFile = "QVR.INI";
inline constexpr const char* kDefaultPlacementFile = "RAZIDU.INI";


// Key descriptors. The File tag ties a key to its file, so a key of one file cannot be
// read from another.
template <typename File> struct BoolKey {
    const char* section;
    const char* name;
    bool defaultValue;
};
template <typename File> struct IntKey {
    const char* section;
    const char* name;
    int defaultValue;
};
template <typename File> struct TextKey {
    const char* section;
    const char* name;
    const char* defaultValue;
    bool emptyIsDefault = false; // an empty value counts as missing
};
// A date kept as "yyyymmdd"; missing or blank is no date (a null QDate).
template <typename File> struct DateKey {
    const char* section;
    const char* name;
};

template <typename File> class SettingsFile {
public:
    explicit SettingsFile(const QString& fileName) : m_ini(fileName) {}

    bool get(const BoolKey<File>& key) const { return m_ini.readBool(s(key.section), s(key.name), key.defaultValue); }
    int get(const IntKey<File>& key) const { return m_ini.readInt(s(key.section), s(key.name), key.defaultValue); }
    QString get(const TextKey<File>& key) const
    {
        const QString value = m_ini.readString(s(key.section), s(key.name), s(key.defaultValue));
        return key.emptyIsDefault && value.isEmpty() ? s(key.defaultValue) : value;
    }
    QDate get(const DateKey<File>& key) const;

    bool set(const BoolKey<File>& key, bool value, QString* errorText = nullptr)
    {
        return m_ini.writeBool(s(key.section), s(key.name), value, errorText);
    }
    bool set(const IntKey<File>& key, int value, QString* errorText = nullptr)
    {
        return m_ini.writeInt(s(key.section), s(key.name), value, errorText);
    }
    bool set(const TextKey<File>& key, const QString& value, QString* errorText = nullptr)
    {
        return m_ini.writeString(s(key.section), s(key.name), value, errorText);
    }
    bool set(const DateKey<File>& key, const QDate& value, QString* errorText = nullptr);

    // Raw access for sections kept as a whole (grid column layouts).
    IniFile& ini() { return m_ini; }
    const IniFile& ini() const { return m_ini; }

protected:
    static QString s(const char* text) { return QString::fromUtf8(text); }
    IniFile m_ini;
};

QDate dateFromSettingText(const QString& text);
QString dateToSettingText(const QDate& date);

template <typename File> QDate SettingsFile<File>::get(const DateKey<File>& key) const
{
    return dateFromSettingText(m_ini.readString(s(key.section), s(key.name)));
}

template <typename File> bool SettingsFile<File>::set(const DateKey<File>& key, const QDate& value, QString* errorText)
{
    return m_ini.writeString(s(key.section), s(key.name), dateToSettingText(value), errorText);
}

// ---------------------------------------------------------------------------------------
// "QVRSettings.cfg" in the program folder.

struct ProgramFile;

class ProgramSettings : public SettingsFile<ProgramFile> {
public:
    explicit ProgramSettings(const QString& programFolder);

    // [Path] DataPath, absolute, with a trailing "/"; a relative value counts from the
    // program folder (where this file is); default program folder + "Data/".
    QString dataPath() const;
    bool setDataPath(const QString& folder, QString* errorText = nullptr);

private:
    QString m_programFolder;
};

// ---------------------------------------------------------------------------------------
// "QVRGlobal.cfg" in the data folder, shared by every workstation.

struct GlobalFile;

namespace globalkey {
inline constexpr IntKey<GlobalFile> MaxInactiveTime{"Settings", "MaxInactiveTime", 15}; // minutes
inline constexpr BoolKey<GlobalFile> AutoTerminate{"Settings", "AutoTerminate", false};
// Raw first-start date text; empty means the very first start. See GlobalSettings::introScreenDate.
inline constexpr TextKey<GlobalFile> IntroScreen{"Screens", "IntroScreen", ""};
inline constexpr TextKey<GlobalFile> DataFileVersion{"Status", "DataFileVersion", "7.00"};
inline constexpr BoolKey<GlobalFile> AuditTrailOn{"AT", "Status", false};
inline constexpr BoolKey<GlobalFile> AuditWarnStatus{"AT", "WarnStatus", true};
inline constexpr TextKey<GlobalFile> AuditWarnSize{"AT", "WarnSize", "100000"}; // whole number of rows, as text
inline constexpr TextKey<GlobalFile> UserFieldsDisplay1{"UserFields", "Display1", "SHORT1"};
inline constexpr TextKey<GlobalFile> UserFieldsDisplay2{"UserFields", "Display2", "SHORT2"};
inline constexpr TextKey<GlobalFile> UserFieldsDisplay3{"UserFields", "Display3", "SHORT3"};
inline constexpr BoolKey<GlobalFile> ScheduleActive{"AutoLoad", "ScheduleActive", true};
inline constexpr IntKey<GlobalFile> CheckFrequency{"AutoLoad", "CheckFrequency", 30}; // days
inline constexpr DateKey<GlobalFile> LastCheckDate{"AutoLoad", "LastCheckDate"};
inline constexpr BoolKey<GlobalFile> ProxyActive{"AutoLoad", "ProxyActive", false};
inline constexpr TextKey<GlobalFile> ProxyAddress{"AutoLoad", "ProxyAddress", ""};
inline constexpr TextKey<GlobalFile> ProxyPort{"AutoLoad", "ProxyPort", ""}; // whole number as text
inline constexpr BoolKey<GlobalFile> PassiveFTP{"AutoLoad", "PassiveFTP", false};
inline constexpr BoolKey<GlobalFile> FWActive{"AutoLoad", "FWActive", false};
inline constexpr TextKey<GlobalFile> FWUser{"AutoLoad", "FWUser", ""};
inline constexpr IntKey<GlobalFile> FWType{"AutoLoad", "FWType", 0}; // 0 User, 1 Open, 2 Site
// The user the unattended programs (qvr-batch) run as: their notes and audit rows name him.
inline constexpr TextKey<GlobalFile> BatchUser{"Batch", "UserNo", "000"};
// A file (readable by the job's account only) holding the password of unattended backups
// and restores, so the password is in no command line, process list or shared settings.
inline constexpr TextKey<GlobalFile> BackupPasswordFile{"Batch", "BackupPasswordFile", ""};
// The table password of the master letter library, kept so that settings files written
// with it stay valid and every workstation hands the same value to the table layer. The
// library is not encrypted: it holds letter templates with merge markers, no patient data,
// and a password that every installation shares would protect nothing.
inline constexpr TextKey<GlobalFile> MasterLettersPassword{"Tables", "MasterLetters", "RAVENCLOCK7", true};
// The user name with which the practice-system import would sign in to that system's data
// dictionary. The import reads the system's CSV exports, which need no sign-in; the name
// and its password are kept for a reader of the dictionary's own tables.
inline constexpr TextKey<GlobalFile> PracticeDictionaryUser{"PracticeImport", "DictionaryUser", ""};
} // namespace globalkey

class GlobalSettings : public SettingsFile<GlobalFile> {
public:
    explicit GlobalSettings(const QString& dataFolder);

    // [Screens] IntroScreen as a day count since 30 December 1899; false when empty or
    // not a number.
    bool introScreenDate(double* value) const;
    bool setIntroScreenDate(const QDateTime& when, QString* errorText = nullptr);

    // [Status] ProgramVersion. The main program's default is its own version; the
    // updater's default is "7.000" (installedVersion).
    QString programVersion() const;
    QString installedVersion() const;
    bool setProgramVersion(const QString& version, QString* errorText = nullptr);
    static QString currentProgramVersion();

    // [AutoLoad] "ExcludeUser" + user number.
    bool excludeUser(const QString& userNo) const;
    bool setExcludeUser(const QString& userNo, bool excluded, QString* errorText = nullptr);

    // [AutoLoad] FWPW, stored only in the codec's protected form. A clear value left by an
    // older version is still read (and *wasClear set, so the caller can store it again).
    bool firewallPassword(const SecretCodec& codec, QString* clearText, QString* errorText = nullptr,
                          bool* wasClear = nullptr) const;
    bool setFirewallPassword(const SecretCodec& codec, const QString& clearText, QString* errorText = nullptr);

    // [PracticeImport] DictionaryPassword, the password of PracticeDictionaryUser, kept
    // like the firewall password: only in the codec's protected form.
    bool practiceDictionaryPassword(const SecretCodec& codec, QString* clearText, QString* errorText = nullptr,
                                    bool* wasClear = nullptr) const;
    bool setPracticeDictionaryPassword(const SecretCodec& codec, const QString& clearText,
                                       QString* errorText = nullptr);

private:
    bool readSecret(const QString& section, const QString& key, const SecretCodec& codec, QString* clearText,
                    QString* errorText, bool* wasClear) const;
    bool writeSecret(const QString& section, const QString& key, const SecretCodec& codec, const QString& clearText,
                     QString* errorText);
};

// ---------------------------------------------------------------------------------------
// The user settings file "Users/" + user number + ".cfg" in the data folder.

struct UserFile;

namespace userkey {
inline constexpr IntKey<UserFile> GroupViewWidth{"Screens", "GroupViewWidth", 161}; // pixels
inline constexpr BoolKey<UserFile> Toolbar{"Settings", "Toolbar", true};
inline constexpr BoolKey<UserFile> GroupList{"Settings", "GroupList", true};
inline constexpr IntKey<UserFile> LastBackup{"Settings", "LastBackup", 1}; // exits since the last reminder
inline constexpr TextKey<UserFile> AccountIndex{"Settings", "AccountIndex", "ORDACTNUMBER"};
inline constexpr IntKey<UserFile> FilterType{"Settings", "FilterType", 0}; // 0..3
inline constexpr BoolKey<UserFile> ToolbarEditor{"Settings", "ToolbarEditor", true};
inline constexpr BoolKey<UserFile> FormatBarEditor{"Settings", "FormatBarEditor", true};
inline constexpr BoolKey<UserFile> RulerEditor{"Settings", "RulerEditor", true};
inline constexpr BoolKey<UserFile> StatusBarEditor{"Settings", "StatusBarEditor", true};
inline constexpr BoolKey<UserFile> SpellAsYouTypeEditor{"Settings", "SpellAsYouTypeEditor", true};
inline constexpr TextKey<UserFile> LastOpenGroup{"OpenAccounts", "LastOpenGroup", "Sample", true};

// [OpenScreens]: windows open at the last exit, in the order they are reopened.
inline constexpr BoolKey<UserFile> OpenMaintainGroups{"OpenScreens", "MaintainGroups", false};
inline constexpr BoolKey<UserFile> OpenMaintainUsers{"OpenScreens", "MaintainUsers", false};
inline constexpr BoolKey<UserFile> OpenMenuSecurity{"OpenScreens", "MenuSecurity", false};
inline constexpr BoolKey<UserFile> OpenAuditTrail{"OpenScreens", "AuditTrail", false};
inline constexpr BoolKey<UserFile> OpenMasterLetters{"OpenScreens", "MasterLetters", false};
inline constexpr BoolKey<UserFile> OpenCarriers{"OpenScreens", "Carriers", false};
inline constexpr BoolKey<UserFile> OpenDenialTypes{"OpenScreens", "DenialTypes", false};
inline constexpr BoolKey<UserFile> OpenPayerGroups{"OpenScreens", "PayerGroups", false};
inline constexpr BoolKey<UserFile> OpenForms{"OpenScreens", "Forms", false};
inline constexpr BoolKey<UserFile> OpenReportCenter{"OpenScreens", "ReportCenter", false};
inline constexpr BoolKey<UserFile> OpenResourceCenter{"OpenScreens", "ResourceCenter", false};
inline constexpr BoolKey<UserFile> OpenDashboard{"OpenScreens", "Dashboard", false};
inline constexpr BoolKey<UserFile> OpenStaffNotes{"OpenScreens", "StaffNotes", false};
inline constexpr BoolKey<UserFile> OpenGovtAgencies{"OpenScreens", "GovtAgencies", false};
inline constexpr std::array<BoolKey<UserFile>, 14> OpenScreens{
    OpenMaintainGroups, OpenMaintainUsers, OpenMenuSecurity,   OpenAuditTrail, OpenMasterLetters,
    OpenCarriers,       OpenDenialTypes,   OpenPayerGroups,    OpenForms,      OpenReportCenter,
    OpenResourceCenter, OpenDashboard,     OpenStaffNotes,     OpenGovtAgencies};

// [Queue]: account filter; for the booleans true means the criterion is not used.
inline constexpr BoolKey<UserFile> QueueFUDateType{"Queue", "FUDateType", true};
inline constexpr BoolKey<UserFile> QueueUsers{"Queue", "Users", true};
inline constexpr BoolKey<UserFile> QueueCarriers{"Queue", "Carriers", true};
inline constexpr BoolKey<UserFile> QueueStatus{"Queue", "Status", true};
inline constexpr BoolKey<UserFile> QueuePriority{"Queue", "Priority", true};
inline constexpr BoolKey<UserFile> QueueDenial{"Queue", "Denial", true};
inline constexpr TextKey<UserFile> QueueBalance{"Queue", "Balance", "$0.00"};
inline constexpr TextKey<UserFile> QueueUsersFilter{"Queue", "UsersFilter", ""};
inline constexpr TextKey<UserFile> QueueCarriersFilter{"Queue", "CarriersFilter", ""};
inline constexpr TextKey<UserFile> QueueStatusFilter{"Queue", "StatusFilter", ""};
inline constexpr TextKey<UserFile> QueuePLevelFilter{"Queue", "PLevelFilter", ""};
inline constexpr TextKey<UserFile> QueueDenialFilter{"Queue", "DenialFilter", ""};

// [PaperSettings], [LabelSettings], [EnvelopeSettings]: labels and envelopes; sizes in inches as text.
inline constexpr TextKey<UserFile> PaperSize{"PaperSettings", "Size", "Letter (8 1/2in x 11in)"};
inline constexpr TextKey<UserFile> PaperWidth{"PaperSettings", "Width", "8.5"};
inline constexpr TextKey<UserFile> PaperHeight{"PaperSettings", "Height", "11"};
inline constexpr BoolKey<UserFile> PaperTall{"PaperSettings", "Tall", true};
inline constexpr BoolKey<UserFile> PaperWide{"PaperSettings", "Wide", false};
inline constexpr BoolKey<UserFile> PaperLandscaped{"PaperSettings", "Landscaped", false}; // written, never read
inline constexpr TextKey<UserFile> LabelMarginLeft{"LabelSettings", "MarginLeft", "0.188"};
inline constexpr TextKey<UserFile> LabelMarginTop{"LabelSettings", "MarginTop", ".5"};
inline constexpr TextKey<UserFile> LabelSpacingH{"LabelSettings", "SpacingH", "2.75"};
inline constexpr TextKey<UserFile> LabelSpacingV{"LabelSettings", "SpacingV", "1"};
inline constexpr TextKey<UserFile> LabelFontLabel{"LabelSettings", "FontLabel", "Arial"};
inline constexpr TextKey<UserFile> LabelFontDelivery{"LabelSettings", "FontDelivery", "Arial"};
inline constexpr TextKey<UserFile> LabelFontReturn{"LabelSettings", "FontReturn", "Arial"};
inline constexpr IntKey<UserFile> LabelFontLabelSize{"LabelSettings", "FontLabelSize", 10};
inline constexpr IntKey<UserFile> LabelFontDeliverySize{"LabelSettings", "FontDeliverySize", 10};
inline constexpr IntKey<UserFile> LabelFontReturnSize{"LabelSettings", "FontReturnSize", 10};
inline constexpr BoolKey<UserFile> LabelDontPrintReturn{"LabelSettings", "DontPrintReturn", true};
inline constexpr TextKey<UserFile> LabelColumns{"LabelSettings", "Columns", "3"};
inline constexpr TextKey<UserFile> LabelRows{"LabelSettings", "Rows", "10"};
inline constexpr TextKey<UserFile> LabelType{"LabelSettings", "LabelType", "Avery Address 5160"};
inline constexpr TextKey<UserFile> EnvelopeDelFromLeft{"EnvelopeSettings", "DelFromLeft", ".25"};
inline constexpr TextKey<UserFile> EnvelopeDelFromTop{"EnvelopeSettings", "DelFromTop", ".25"};
inline constexpr TextKey<UserFile> EnvelopeReturnFromLeft{"EnvelopeSettings", "ReturnFromLeft", ".25"};
inline constexpr TextKey<UserFile> EnvelopeReturnFromTop{"EnvelopeSettings", "ReturnFromTop", ".25"};
} // namespace userkey

// Sections of the user settings file that hold a grid's column layout as a whole.
namespace gridsection {
inline constexpr const char* GridPatients = "GridPatients";
inline constexpr const char* GridLetters = "GridLetters";
inline constexpr const char* GridNotes = "GridNotes";
inline constexpr const char* GridAttachments = "GridAttachments";
inline constexpr const char* GridImport835 = "GridImport835";
inline constexpr const char* GridMaintainCAS02 = "GridMaintainCAS02";
inline constexpr const char* GridNotices = "GridNotices";
inline constexpr const char* GridStaffNotes = "GridStaffNotes";
inline constexpr const char* GrdServices = "GrdServices";
inline constexpr const char* GrdAdjClaim = "GrdAdjClaim";
inline constexpr const char* GrdAdjSvc = "GrdAdjSvc";
inline constexpr const char* Grids = "Grids"; // of "QVR.INI": the audit-trail grid
} // namespace gridsection

// Entries under [Screens] that hold window placements.
namespace placemententry {
inline constexpr std::array<const char*, 22> UserFileEntries{"MainForm",        "FrmAccountCenter",
                                                             "FrmAccounts",     "FrmAccountGroups",
                                                             "FrmAdminLetter",  "FrmAuditTrail",
                                                             "FrmEditor",       "FrmGovtInfo",
                                                             "FrmMasterLetter", "FrmQckView",
                                                             "FrmReportCenter", "FrmResourceCenter",
                                                             "FrmQVRForms",     "RTFDetail",
                                                             "Dashboard",       "DenialTypes",
                                                             "MaintainCAS02",   "Payers",
                                                             "PayorGroups",     "Security",
                                                             "StaffNotes",      "Users"};
inline constexpr const char* MainForm = "MainForm";
inline constexpr const char* FrmAddKeyword = "FrmAddKeyword"; // in "QVR.INI"
} // namespace placemententry

class UserSettings : public SettingsFile<UserFile> {
public:
    UserSettings(const QString& dataFolder, const QString& userNo);

    static QString filePath(const QString& dataFolder, const QString& userNo);

    // [Screens] placement entry text; empty when the window has no saved place.
    QString placement(const QString& entry) const;
    bool setPlacement(const QString& entry, const QString& value, QString* errorText = nullptr);

    // [Settings] LastBackupLocation; default data folder + "Backup".
    QString lastBackupLocation() const;
    bool setLastBackupLocation(const QString& folder, QString* errorText = nullptr);

    // [Queue] FUDate, in the locale's short date format; default today.
    QString queueFUDate() const;
    bool setQueueFUDate(const QString& shortDate, QString* errorText = nullptr);

private:
    QString m_dataFolder;
};

// ---------------------------------------------------------------------------------------
// "QVR.INI" in the per-user configuration folder: the keyword picker's placement
// ([Screens] FrmAddKeyword) and the audit-trail grid layout ([Grids]).

struct QvrIniFile;

class QvrIniSettings : public SettingsFile<QvrIniFile> {
public:
    QvrIniSettings();
};

} // namespace qvr
