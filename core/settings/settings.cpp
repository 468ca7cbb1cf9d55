#include "core/settings/settings.h"

#include "core/helpers/date_helpers.h"

#include <QDir>
#include <QLocale>
#include <QtNumeric>

namespace qvr {
namespace {

const QString kScreens = QStringLiteral("Screens");
const QString kStatus = QStringLiteral("Status");
const QString kProgramVersion = QStringLiteral("ProgramVersion");
const QString kAutoLoad = QStringLiteral("AutoLoad");
const QString kFirewallPassword = QStringLiteral("FWPW");
const QString kPracticeImport = QStringLiteral("PracticeImport");
const QString kDictionaryPassword = QStringLiteral("DictionaryPassword");

} // namespace

QDate dateFromSettingText(const QString& text)
{
    // Only the full "yyyymmdd" form is a date here; six-digit texts are an import form.
    const QString trimmed = text.trimmed();
    if (trimmed.size() != 8)
        return {};
    return DateFromText8(trimmed);
}

QString dateToSettingText(const QDate& date)
{
    return DateToText8(date);
}

// ---------------------------------------------------------------------------------------

ProgramSettings::ProgramSettings(const QString& programFolder)
    : SettingsFile(withTrailingSlash(programFolder) + QString::fromUtf8(kProgramSettingsFile)),
      m_programFolder(withTrailingSlash(programFolder))
{
}

QString ProgramSettings::dataPath() const
{
    QString value = m_ini.readString(QStringLiteral("Path"), QStringLiteral("DataPath")).trimmed();
    value.replace(u'\\', u'/');
    // An empty value would otherwise become "/", the root folder.
    if (value.isEmpty())
        value = QStringLiteral("Data");
    // Made absolute here, once: a relative folder counts from this file's folder, not from
    // whatever the current folder is, and the storage layer takes the data folder as given.
    if (QDir::isRelativePath(value))
        value = QDir::cleanPath(QDir(m_programFolder).absoluteFilePath(value));
    return withTrailingSlash(value);
}

bool ProgramSettings::setDataPath(const QString& folder, QString* errorText)
{
    return m_ini.writeString(QStringLiteral("Path"), QStringLiteral("DataPath"), withTrailingSlash(folder), errorText);
}

// ---------------------------------------------------------------------------------------

GlobalSettings::GlobalSettings(const QString& dataFolder)
    : SettingsFile(withTrailingSlash(dataFolder) + QString::fromUtf8(kGlobalSettingsFile))
{
}

bool GlobalSettings::introScreenDate(double* value) const
{
    const double days = m_ini.readDouble(QString::fromUtf8(globalkey::IntroScreen.section),
                                         QString::fromUtf8(globalkey::IntroScreen.name), qQNaN());
    if (qIsNaN(days))
        return false;
    if (value)
        *value = days;
    return true;
}

bool GlobalSettings::setIntroScreenDate(const QDateTime& when, QString* errorText)
{
    return m_ini.writeDouble(QString::fromUtf8(globalkey::IntroScreen.section),
                             QString::fromUtf8(globalkey::IntroScreen.name), toOleDate(when), errorText);
}

QString GlobalSettings::currentProgramVersion()
{
    return QStringLiteral(QVR_VERSION);
}

QString GlobalSettings::programVersion() const
{
    return m_ini.readString(kStatus, kProgramVersion, currentProgramVersion());
}

QString GlobalSettings::installedVersion() const
{
    return m_ini.readString(kStatus, kProgramVersion, QStringLiteral("7.000"));
}

bool GlobalSettings::setProgramVersion(const QString& version, QString* errorText)
{
    return m_ini.writeString(kStatus, kProgramVersion, version, errorText);
}

bool GlobalSettings::excludeUser(const QString& userNo) const
{
    return m_ini.readBool(kAutoLoad, QStringLiteral("ExcludeUser") + userNo, false);
}

bool GlobalSettings::setExcludeUser(const QString& userNo, bool excluded, QString* errorText)
{
    return m_ini.writeBool(kAutoLoad, QStringLiteral("ExcludeUser") + userNo, excluded, errorText);
}

bool GlobalSettings::firewallPassword(const SecretCodec& codec, QString* clearText, QString* errorText,
                                      bool* wasClear) const
{
    return readSecret(kAutoLoad, kFirewallPassword, codec, clearText, errorText, wasClear);
}

bool GlobalSettings::setFirewallPassword(const SecretCodec& codec, const QString& clearText, QString* errorText)
{
    return writeSecret(kAutoLoad, kFirewallPassword, codec, clearText, errorText);
}

bool GlobalSettings::practiceDictionaryPassword(const SecretCodec& codec, QString* clearText, QString* errorText,
                                                bool* wasClear) const
{
    return readSecret(kPracticeImport, kDictionaryPassword, codec, clearText, errorText, wasClear);
}

bool GlobalSettings::setPracticeDictionaryPassword(const SecretCodec& codec, const QString& clearText,
                                                   QString* errorText)
{
    return writeSecret(kPracticeImport, kDictionaryPassword, codec, clearText, errorText);
}

bool GlobalSettings::readSecret(const QString& section, const QString& key, const SecretCodec& codec,
                                QString* clearText, QString* errorText, bool* wasClear) const
{
    const QString stored = m_ini.readString(section, key);
    if (wasClear)
        *wasClear = false;
    if (stored.isEmpty() || !codec.isProtected(stored)) {
        if (wasClear)
            *wasClear = !stored.isEmpty();
        if (clearText)
            *clearText = stored;
        return true;
    }
    QString clear;
    if (!codec.decrypt(stored, &clear, errorText))
        return false;
    if (clearText)
        *clearText = clear;
    return true;
}

bool GlobalSettings::writeSecret(const QString& section, const QString& key, const SecretCodec& codec,
                                 const QString& clearText, QString* errorText)
{
    QString stored;
    if (!clearText.isEmpty()) {
        if (!codec.encrypt(clearText, &stored, errorText))
            return false;
        // A codec whose output it does not recognise as protected would make the next
        // read take the stored text for a clear password.
        if (!codec.isProtected(stored)) {
            if (errorText)
                *errorText = QStringLiteral("The password could not be protected.");
            return false;
        }
    }
    return m_ini.writeString(section, key, stored, errorText);
}

// ---------------------------------------------------------------------------------------

UserSettings::UserSettings(const QString& dataFolder, const QString& userNo)
    : SettingsFile(filePath(dataFolder, userNo)), m_dataFolder(withTrailingSlash(dataFolder))
{
}

QString UserSettings::filePath(const QString& dataFolder, const QString& userNo)
{
    return withTrailingSlash(dataFolder) + QStringLiteral("Users/") + userNo + QStringLiteral(".cfg");
}

QString UserSettings::placement(const QString& entry) const
{
    return m_ini.readString(kScreens, entry);
}

bool UserSettings::setPlacement(const QString& entry, const QString& value, QString* errorText)
{
    return m_ini.writeString(kScreens, entry, value, errorText);
}

QString UserSettings::lastBackupLocation() const
{
    return m_ini.readString(QStringLiteral("Settings"), QStringLiteral("LastBackupLocation"),
                            m_dataFolder + QStringLiteral("Backup"));
}

bool UserSettings::setLastBackupLocation(const QString& folder, QString* errorText)
{
    return m_ini.writeString(QStringLiteral("Settings"), QStringLiteral("LastBackupLocation"), folder, errorText);
}

QString UserSettings::queueFUDate() const
{
    return m_ini.readString(QStringLiteral("Queue"), QStringLiteral("FUDate"),
                            QLocale().toString(Today(), QLocale::ShortFormat));
}

bool UserSettings::setQueueFUDate(const QString& shortDate, QString* errorText)
{
    return m_ini.writeString(QStringLiteral("Queue"), QStringLiteral("FUDate"), shortDate, errorText);
}

// ---------------------------------------------------------------------------------------

QvrIniSettings::QvrIniSettings() : SettingsFile(QString::fromUtf8(kQvrIniFile)) {}

} // namespace qvr
