#include "core/helpers/date_helpers.h"
#include "core/settings/settings.h"
#include "core/storage/table_files.h"
#include "support/qt_print.h"
#include "support/scripted_messages.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qvr;

namespace {

// A stand-in for the real codec: recognisable protected form, reversible, and refusing
// what it cannot read.
class TestCodec final : public SecretCodec {
public:
    bool failEncrypt = false;
    bool encrypt(const QString& clearText, QString* stored, QString* errorText) const override
    {
        if (failEncrypt) {
            *errorText = "no key";
            return false;
        }
        *stored = "enc:" + QString::fromLatin1(clearText.toUtf8().toBase64());
        return true;
    }
    bool decrypt(const QString& stored, QString* clearText, QString*) const override
    {
        *clearText = QString::fromUtf8(QByteArray::fromBase64(stored.mid(4).toLatin1()));
        return true;
    }
    bool isProtected(const QString& stored) const override { return stored.startsWith("enc:"); }
};

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QDir(m_data.path()).mkpath("Users")); }

    QString data() const { return m_data.path() + '/'; }
    QByteArray fileBytes(const QString& relative) const
    {
        QFile file(data() + relative);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void writeFile(const QString& relative, const QByteArray& bytes) const
    {
        QFile file(data() + relative);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir m_data;
};

TEST_F(SettingsTest, MissingFilesGiveTheDefaultsAndStayMissing)
{
    FixedClock fixed(QDateTime(QDate(2024, 3, 15), QTime(9, 0)));
    ScopedClock pin(fixed);
    const ProgramSettings program(data());
    const GlobalSettings global(data());
    const UserSettings user(data(), "001");

    EXPECT_EQ(program.dataPath(), data() + "Data/");
    EXPECT_EQ(global.get(globalkey::MaxInactiveTime), 15);
    EXPECT_TRUE(global.get(globalkey::ScheduleActive));
    EXPECT_EQ(global.get(globalkey::AuditWarnSize), "100000");
    EXPECT_EQ(global.get(globalkey::UserFieldsDisplay3), "SHORT3");
    EXPECT_FALSE(global.get(globalkey::LastCheckDate).isValid());
    EXPECT_EQ(global.programVersion(), GlobalSettings::currentProgramVersion());
    EXPECT_EQ(global.installedVersion(), "7.000");
    double intro = 0;
    EXPECT_FALSE(global.introScreenDate(&intro));

    EXPECT_TRUE(user.get(userkey::Toolbar));
    EXPECT_EQ(user.get(userkey::LastBackup), 1);
    EXPECT_EQ(user.get(userkey::GroupViewWidth), 161);
    EXPECT_EQ(user.get(userkey::LastOpenGroup), "Sample");
    EXPECT_EQ(user.lastBackupLocation(), data() + "Backup");
    EXPECT_EQ(user.queueFUDate(), "3/15/24");
    EXPECT_EQ(user.placement("MainForm"), "");
    for (const auto& key : userkey::OpenScreens)
        EXPECT_FALSE(user.get(key)) << key.name;

    EXPECT_EQ(QDir(m_data.path()).entryList(QDir::Files), QStringList());
    EXPECT_EQ(QDir(data() + "Users").entryList(QDir::Files), QStringList());
}

TEST_F(SettingsTest, DataPathAlwaysEndsInOneSeparator)
{
    const struct {
        const char* stored;
        QString expected;
    } cases[] = {
        {"/srv/qvr/data", "/srv/qvr/data/"},
        {"/srv/qvr/data/", "/srv/qvr/data/"},
        {"\\\\server\\share\\Data", "//server/share/Data/"},
        {"", data() + "Data/"}, // an empty value is not the root folder
        {"reldata", data() + "reldata/"},
        {"..\\shared\\Data", QDir::cleanPath(data() + "../shared/Data") + "/"},
    };
    ProgramSettings program(data());
    for (const auto& c : cases) {
        writeFile("QVRSettings.cfg", QByteArray("[Path]\nDataPath=") + c.stored + "\n");
        EXPECT_EQ(program.dataPath(), c.expected) << c.stored;
    }
    ASSERT_TRUE(program.setDataPath("/mnt/other"));
    EXPECT_EQ(fileBytes("QVRSettings.cfg"), "[Path]\nDataPath=/mnt/other/\n");
}

// Started from its own folder, the program finds a relative data folder; every table in it
// must then open, which needs the folder absolute before the storage layer sees it.
TEST_F(SettingsTest, RelativeDataPathOpensTablesWhateverTheCurrentFolder)
{
    ASSERT_TRUE(QDir(data()).mkpath("reldata"));
    writeFile("QVRSettings.cfg", "[Path]\nDataPath=reldata\n");
    struct RestoreCurrent {
        QString folder = QDir::currentPath();
        ~RestoreCurrent() { QDir::setCurrent(folder); }
    } restore;
    for (const QString& current : {data(), QDir::rootPath()}) {
        SCOPED_TRACE(current.toStdString());
        ASSERT_TRUE(QDir::setCurrent(current));
        const QString folder = ProgramSettings(data()).dataPath();
        EXPECT_EQ(folder, data() + "reldata/");
        test::ScriptedMessages messages; // no "Unable to open the file"
        Connection connection(folder, QStringLiteral(QVR_PROGRAM_DIR));
        Table inUse(&connection);
        EXPECT_TRUE(OpenTableFile(inUse, "InUse", "InUse", "adt, adi"));
        EXPECT_TRUE(inUse.isOpen());
    }
    EXPECT_TRUE(QFile::exists(data() + "reldata/InUse.adt"));
}

TEST_F(SettingsTest, ExcludeUserConcernsOnlyThatUser)
{
    GlobalSettings global(data());
    ASSERT_TRUE(global.setExcludeUser("001", true));
    EXPECT_TRUE(global.excludeUser("001"));
    EXPECT_FALSE(global.excludeUser("002"));
    EXPECT_FALSE(global.excludeUser("000"));
    EXPECT_EQ(fileBytes("QVRGlobal.cfg"), "[AutoLoad]\nExcludeUser001=1\n");
}

TEST_F(SettingsTest, BooleansAreWrittenAsOneAndZero)
{
    UserSettings user(data(), "001");
    ASSERT_TRUE(user.set(userkey::Toolbar, false));
    ASSERT_TRUE(user.set(userkey::OpenCarriers, true));
    EXPECT_EQ(fileBytes("Users/001.cfg"), "[Settings]\nToolbar=0\n\n[OpenScreens]\nCarriers=1\n");
    EXPECT_FALSE(user.get(userkey::Toolbar));

    writeFile("Users/001.cfg", "[Settings]\nToolbar=-1\nGroupList=yes\n");
    EXPECT_TRUE(user.get(userkey::Toolbar));   // any whole number but 0
    EXPECT_TRUE(user.get(userkey::GroupList)); // not a number: the default
    EXPECT_FALSE(UserSettings(data(), "002").get(userkey::OpenCarriers));
}

TEST_F(SettingsTest, UserFileIsFoundWhateverTheCaseOfItsName)
{
    writeFile("Users/abc.CFG", "[OpenAccounts]\nLastOpenGroup=Denials 2024\n");
    EXPECT_EQ(UserSettings(data(), "ABC").get(userkey::LastOpenGroup), "Denials 2024");
    writeFile("Users/abc.CFG", "[OpenAccounts]\nLastOpenGroup=\n");
    EXPECT_EQ(UserSettings(data(), "ABC").get(userkey::LastOpenGroup), "Sample");
}

TEST_F(SettingsTest, DatesAreEightCharacters)
{
    GlobalSettings global(data());
    ASSERT_TRUE(global.set(globalkey::LastCheckDate, QDate(2024, 3, 5)));
    EXPECT_EQ(global.get(globalkey::LastCheckDate), QDate(2024, 3, 5));
    EXPECT_EQ(global.ini().readString("AutoLoad", "LastCheckDate"), "20240305");
    ASSERT_TRUE(global.set(globalkey::LastCheckDate, QDate()));
    EXPECT_EQ(fileBytes("QVRGlobal.cfg"), "[AutoLoad]\nLastCheckDate=\"        \"\n");
    EXPECT_FALSE(global.get(globalkey::LastCheckDate).isValid());
    for (const char* text : {"240305", "2024035", "20240230", "garbage!"}) {
        writeFile("QVRGlobal.cfg", QByteArray("[AutoLoad]\nLastCheckDate=") + text + "\n");
        EXPECT_FALSE(global.get(globalkey::LastCheckDate).isValid()) << text;
    }
}

TEST_F(SettingsTest, IntroScreenHoldsADayCount)
{
    GlobalSettings global(data());
    ASSERT_TRUE(global.setIntroScreenDate(QDateTime(QDate(2024, 1, 1), QTime(18, 0))));
    double days = 0;
    ASSERT_TRUE(global.introScreenDate(&days));
    EXPECT_DOUBLE_EQ(days, 45292.75);
    writeFile("QVRGlobal.cfg", "[Screens]\nIntroScreen=45292,5\n");
    ASSERT_TRUE(global.introScreenDate(&days));
    EXPECT_DOUBLE_EQ(days, 45292.5);
    writeFile("QVRGlobal.cfg", "[Screens]\nIntroScreen=yesterday\n");
    EXPECT_FALSE(global.introScreenDate(&days));
}

TEST_F(SettingsTest, FirewallPasswordIsNeverStoredInTheClear)
{
    GlobalSettings global(data());
    TestCodec codec;
    ASSERT_TRUE(global.setFirewallPassword(codec, "s3cret!"));
    EXPECT_FALSE(fileBytes("QVRGlobal.cfg").contains("s3cret!"));
    QString clear;
    bool wasClear = true;
    ASSERT_TRUE(global.firewallPassword(codec, &clear, nullptr, &wasClear));
    EXPECT_EQ(clear, "s3cret!");
    EXPECT_FALSE(wasClear);

    // A clear value from an older version is still read, and flagged for storing again.
    writeFile("QVRGlobal.cfg", "[AutoLoad]\nFWPW=legacy\n");
    ASSERT_TRUE(global.firewallPassword(codec, &clear, nullptr, &wasClear));
    EXPECT_EQ(clear, "legacy");
    EXPECT_TRUE(wasClear);

    // When the codec cannot protect it, nothing is written.
    codec.failEncrypt = true;
    QString error;
    EXPECT_FALSE(global.setFirewallPassword(codec, "other", &error));
    EXPECT_EQ(error, "no key");
    EXPECT_EQ(fileBytes("QVRGlobal.cfg"), "[AutoLoad]\nFWPW=legacy\n");
}

} // namespace
