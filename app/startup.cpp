#include "app/startup.h"

#include "core/helpers/file_helpers.h"
#include "core/services/file_dialog_service.h"
#include "core/services/message_service.h"
#include "core/settings/ini_file.h"
#include "core/storage/connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace qvr {

QString DataFolderFromSettings(const QString& programFolder)
{
    return ProgramSettings(withTrailingSlash(programFolder)).dataPath();
}

namespace {

bool HoldsDatabase(const QString& folder)
{
    return QFileInfo::exists(
        Connection::resolveCaseless(withTrailingSlash(folder), QStringLiteral("AccountGroups.ADT")));
}

bool PickDataFolder(const QString& programFolder, QString* dataFolder)
{
    const QString chosen = fileDialogService().openFile(QStringLiteral("Locate Path to AccountGroups.ADT"), *dataFolder,
                                                        QStringLiteral("All Files|*.*"));
    if (chosen.isEmpty() || !QFileInfo(matchPathCase(chosen)).isFile())
        return false;
    *dataFolder = withTrailingSlash(QFileInfo(chosen).absolutePath());
    ProgramSettings(withTrailingSlash(programFolder)).setDataPath(*dataFolder);
    return true;
}

} // namespace

QString ProgramSettingsFolder(const QString& programFolder)
{
    const QString folder = withTrailingSlash(programFolder);
    if (QFileInfo(folder).isWritable() ||
        QFileInfo::exists(Connection::resolveCaseless(folder, QString::fromUtf8(kProgramSettingsFile))))
        return folder;
    const QString own = withTrailingSlash(IniFile::userConfigFolder());
    QDir().mkpath(own);
    return own;
}

QString DefaultNewDataFolder()
{
    return withTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
                             QStringLiteral("/Quorvane Data"));
}

QString NewDataFolderQuestion(const QString& newFolder)
{
    return QStringLiteral("There is no Quorvane database on this computer yet.  Do you want to create a new one in "
                          "%1?  It starts with sample accounts to practice on.  Choose No to locate an existing "
                          "Quorvane database.")
        .arg(QDir::toNativeSeparators(QDir::cleanPath(newFolder)));
}

FirstStartChoice OfferNewDataFolder(const QString& settingsFolder, const QString& newFolder, QString* dataFolder)
{
    const QString folder = withTrailingSlash(settingsFolder);
    const IniFile file(folder + QString::fromUtf8(kProgramSettingsFile));
    if (!file.readString(QStringLiteral("Path"), QStringLiteral("DataPath")).trimmed().isEmpty() ||
        HoldsDatabase(*dataFolder))
        return FirstStartChoice::NotAsked;
    if (!HoldsDatabase(newFolder)) {
        switch (confirm(NewDataFolderQuestion(newFolder), MsgButtons::YesNoCancel)) {
        case MsgAnswer::Yes:
            break;
        case MsgAnswer::No:
            return PickDataFolder(settingsFolder, dataFolder) ? FirstStartChoice::Located : FirstStartChoice::Refused;
        default:
            return FirstStartChoice::Refused;
        }
    }
    const bool made = !HoldsDatabase(newFolder);
    *dataFolder = withTrailingSlash(QDir(newFolder).absolutePath());
    ProgramSettings(folder).setDataPath(*dataFolder);
    return made ? FirstStartChoice::Created : FirstStartChoice::Located;
}

bool IsNewDataFolder(const QString& dataFolder)
{
    return !HoldsDatabase(dataFolder) && !QFileInfo::exists(Connection::resolveCaseless(
                                             withTrailingSlash(dataFolder), QStringLiteral("Accounts.ADT")));
}

bool LocateDataFolder(const QString& programFolder, QString* dataFolder)
{
    if (HoldsDatabase(*dataFolder))
        return true;
    const MsgAnswer answer = confirm(QStringLiteral("Unable to locate the Quorvane database.  The path setting in "
                                                    "QVRSettings.cfg may be incorrect.  Do you want to locate the "
                                                    "folder where your Quorvane database is located?"),
                                     MsgButtons::YesNoCancel);
    return answer == MsgAnswer::Yes && PickDataFolder(programFolder, dataFolder);
}

bool IsVersionLower(const QString& stored, const QString& program)
{
    return stored.trimmed().toDouble() < program.trimmed().toDouble();
}

GlobalStartState ReadGlobalStart(const QString& dataFolder, const QDateTime& now)
{
    GlobalSettings global(dataFolder);
    GlobalStartState state;
    state.MaxInactiveTime = global.get(globalkey::MaxInactiveTime);
    state.AutoTerminate = global.get(globalkey::AutoTerminate);
    if (global.get(globalkey::IntroScreen).trimmed().isEmpty()) {
        global.setIntroScreenDate(now);
        state.FirstRun = true;
    }
    if (!global.introScreenDate(&state.IntroScreen)) {
        global.setIntroScreenDate(now);
        global.introScreenDate(&state.IntroScreen);
    }
    state.DataFileVersion = global.get(globalkey::DataFileVersion);
    state.UpgradeDetected = IsVersionLower(global.programVersion(), QString::fromLatin1(kProgramVersion));
    return state;
}

bool ReplaceUpdater(const QString& programFolder, int waitMs)
{
    const QString folder = withTrailingSlash(programFolder);
    const QString waiting = Connection::resolveCaseless(folder, QStringLiteral("qvrupd.upd"));
    if (!QFileInfo::exists(waiting))
        return false;
    Delay(waitMs);
    const QString current = Connection::resolveCaseless(folder, QStringLiteral("qvrupd"));
    QFile::remove(current);
    return QFile::rename(waiting, folder + QStringLiteral("qvrupd"));
}

const std::array<ReopenEntry, 14>& ReopenTable()
{
    static const std::array<ReopenEntry, 14> table{{
        {userkey::OpenMaintainGroups, "FrmAccountGroups"},
        {userkey::OpenMaintainUsers, "FrmUsers"},
        {userkey::OpenMenuSecurity, "FrmSecurity"},
        {userkey::OpenAuditTrail, "FrmAuditTrail"},
        {userkey::OpenMasterLetters, "FrmMasterLetter"},
        {userkey::OpenCarriers, "FrmCarriers"},
        {userkey::OpenDenialTypes, "FrmDenialTypes"},
        {userkey::OpenPayerGroups, "FrmPayorGroups"},
        {userkey::OpenForms, "FrmForms"},
        {userkey::OpenReportCenter, "FrmReportCenter"},
        {userkey::OpenResourceCenter, "FrmResourceCenter"},
        {userkey::OpenDashboard, "FrmDashboard"},
        {userkey::OpenStaffNotes, "FrmStaffNotes"},
        {userkey::OpenGovtAgencies, "FrmGovtInfo"},
    }};
    return table;
}

UserScreenSettings LoadUserSettings(const UserSettings& user, int treeWidth)
{
    UserScreenSettings s;
    s.GroupViewWidth = user.ini().readInt(QString::fromLatin1(userkey::GroupViewWidth.section),
                                          QString::fromLatin1(userkey::GroupViewWidth.name), treeWidth);
    s.Toolbar = user.get(userkey::Toolbar);
    s.GroupList = user.get(userkey::GroupList);
    s.NewUserProfile = user.placement(QString::fromLatin1(placemententry::MainForm)).isEmpty();
    for (const ReopenEntry& entry : ReopenTable()) {
        if (user.get(entry.key))
            s.ReopenList += QString::fromLatin1(entry.key.name);
    }
    return s;
}

QStringList ReopenForms(const QString& reopenList)
{
    QStringList forms;
    for (const ReopenEntry& entry : ReopenTable()) {
        if (reopenList.contains(QString::fromLatin1(entry.key.name)))
            forms.append(QString::fromLatin1(entry.formName));
    }
    return forms;
}

int SaveExitSettings(UserSettings& user, const ExitState& state)
{
    user.set(userkey::Toolbar, state.Toolbar);
    user.set(userkey::GroupList, state.GroupList);
    user.set(userkey::LastOpenGroup, state.LastOpenGroup);
    const int lastBackup = user.get(userkey::LastBackup);
    user.set(userkey::LastBackup, lastBackup + 1);
    for (const ReopenEntry& entry : ReopenTable())
        user.set(entry.key, state.OpenForms.contains(QString::fromLatin1(entry.formName)));
    return lastBackup;
}

bool AuditSizeWarningDue(const GlobalSettings& global, const QString& userNo, qint64 auditRows)
{
    if (userNo != QLatin1String("000") || !global.get(globalkey::AuditTrailOn) || !global.get(globalkey::AuditWarnStatus))
        return false;
    bool ok = false;
    const qint64 limit = global.get(globalkey::AuditWarnSize).trimmed().toLongLong(&ok);
    return ok && auditRows > limit;
}

} // namespace qvr
