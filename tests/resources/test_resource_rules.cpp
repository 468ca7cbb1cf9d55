// The rules behind the Resource Center: the sign-in form, where the password is sent, how
// it is kept, and which manual page and document each command shows.
#include "resources/resource_rules.h"

#include "admin/secret_key_codec.h"
#include "core/settings/settings.h"
#include "support/data_folder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qvr;
using namespace qvr::test;

TEST(ResourceRules, FormEncodingKeepsOnlyTheSafeCharacters)
{
    const struct {
        const char* text;
        const char* encoded;
    } cases[] = {
        {"Ann Lee", "Ann+Lee"},
        {"a&b", "a%26b"},
        {"AZaz09!$'()*-.@_", "AZaz09!$'()*-.@_"},
        {"p=1+2/3?#%", "p%3d1%2b2%2f3%3f%23%25"},
        {"~,;:", "%7e%2c%3b%3a"},
        {"\t\n", "%09%0a"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormEncode(QString::fromUtf8(c.text)), QByteArray(c.encoded)) << c.text;
    // Outside ASCII every byte of the UTF-8 form is written out, in lowercase hex.
    EXPECT_EQ(FormEncode(QStringLiteral("é")), QByteArray("%c3%a9"));
    EXPECT_EQ(SignInBody(QStringLiteral("Ann & Lee"), QStringLiteral("x y")),
              QByteArray("submit=ok&username=Ann+%26+Lee&password=x+y"));
}

TEST(ResourceRules, SignInGoesOnlyToAnHttpsAddress)
{
    EXPECT_EQ(SignInAddress(QUrl(QStringLiteral("https://members.example.com"))),
              QUrl(QStringLiteral("https://members.example.com/login.php")));
    EXPECT_EQ(SignInAddress(QUrl(QStringLiteral("https://example.com/members/"))),
              QUrl(QStringLiteral("https://example.com/members/login.php")));
    EXPECT_EQ(SignInAddress(QUrl(QStringLiteral("https://example.com/members"))),
              QUrl(QStringLiteral("https://example.com/members/login.php")));
    const struct {
        const char* address;
        bool secure;
    } cases[] = {
        {"https://members.example.com/login.php", true},
        {"HTTPS://members.example.com/login.php", true},
        {"http://members.example.com/login.php", false},
        {"ftp://members.example.com/login.php", false},
        {"file:///tmp/login.php", false},
        {"https:///login.php", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSecureAddress(QUrl(QString::fromLatin1(c.address))), c.secure) << c.address;
}

TEST(ResourceRules, SiteAddressesAreSettings)
{
    TestDataFolder data;
    GlobalSettings global(data.path());
    EXPECT_TRUE(IsSecureAddress(SignInAddress(ReadResourceSites(global).membership)));
    ASSERT_TRUE(global.set(resourcekey::MembershipSite, QStringLiteral(" https://mirror.example.org/m/ ")));
    ASSERT_TRUE(global.set(resourcekey::CorporateSite, QString()));
    const ResourceSites sites = ReadResourceSites(GlobalSettings(data.path()));
    EXPECT_EQ(sites.membership, QUrl(QStringLiteral("https://mirror.example.org/m/")));
    // A blank entry falls back to the program's own address rather than to nowhere.
    EXPECT_EQ(sites.corporate, QUrl(QString::fromLatin1(resourcekey::CorporateSite.defaultValue)));
}

TEST(ResourceRules, ManualPageFollowsTheWindow)
{
    const struct {
        const char* window;
        const char* page;
    } cases[] = {
        {"FrmPatientCenter", "accounts.html"},
        {"FrmAccounts", "accounts.html"},
        {"FrmImport", "import.html"},
        {"FrmExport", "import.html"},
        {"FrmMasterLetter", "letters.html"},
        {"FrmEditor", "letters.html"},
        {"FrmReportCenter", "reports.html"},
        {"FrmReportSettings", "reports.html"},
        {"FrmBackup", "backup.html"},
        {"FrmResourceCenter", "index.html"},
        {"", "index.html"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ManualPageForWindow(QString::fromLatin1(c.window)), QString::fromLatin1(c.page)) << c.window;
    // Every page the map names is shipped with the program.
    for (const auto& c : cases)
        EXPECT_TRUE(QFile::exists(ManualFolder(QStringLiteral(QVR_PROGRAM_DIR)) + QString::fromLatin1(c.page)))
            << c.page;
}

TEST(ResourceRules, DocumentsArePdfsWhenShippedElseTheManualPages)
{
    QTemporaryDir program;
    const QString folder = program.path() + u'/';
    EXPECT_EQ(ResourceDocumentPath(folder, ResourceDocument::Manual), folder + QStringLiteral("Manual/index.html"));
    EXPECT_EQ(ResourceDocumentPath(folder, ResourceDocument::QuickStart), folder + QStringLiteral("Manual/start.html"));
    QFile pdf(folder + QStringLiteral("Quick Start Tutorial.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    pdf.close();
    EXPECT_EQ(ResourceDocumentPath(folder, ResourceDocument::QuickStart), pdf.fileName());
    EXPECT_EQ(ResourceDocumentPath(folder, ResourceDocument::Manual), folder + QStringLiteral("Manual/index.html"));
}

TEST(ResourceRules, SignInPasswordIsKeptProtected)
{
    TestDataFolder data;
    QTemporaryDir keys;
    const KeyFileSecretCodec codec(keys.filePath(QStringLiteral("001.key")));
    const QString file = UserSettings::filePath(data.path(), QStringLiteral("001"));
    QDir().mkpath(QFileInfo(file).absolutePath());
    {
        // A clear value written by an older version is read as it is, and flagged.
        UserSettings settings(data.path(), QStringLiteral("001"));
        ASSERT_TRUE(
            settings.ini().writeString(QStringLiteral("KTSWeb"), QStringLiteral("Username"), QStringLiteral("ann")));
        ASSERT_TRUE(
            settings.ini().writeString(QStringLiteral("KTSWeb"), QStringLiteral("PW"), QStringLiteral("Clear&Old")));
    }
    QString user;
    QString password;
    bool wasClear = false;
    ASSERT_TRUE(ReadSignIn(UserSettings(data.path(), QStringLiteral("001")), codec, &user, &password, &wasClear));
    EXPECT_EQ(user, QStringLiteral("ann"));
    EXPECT_EQ(password, QStringLiteral("Clear&Old"));
    EXPECT_TRUE(wasClear);

    UserSettings settings(data.path(), QStringLiteral("001"));
    QString errorText;
    ASSERT_TRUE(WriteSignIn(settings, codec, QStringLiteral("ann"), QStringLiteral("Clear&Old"), &errorText))
        << qPrintable(errorText);
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray text = raw.readAll();
    EXPECT_FALSE(text.contains("Clear&Old")) << text.constData();
    EXPECT_TRUE(text.contains("Username=ann")) << text.constData();
    ASSERT_TRUE(ReadSignIn(UserSettings(data.path(), QStringLiteral("001")), codec, &user, &password, &wasClear));
    EXPECT_EQ(password, QStringLiteral("Clear&Old"));
    EXPECT_FALSE(wasClear);
    EXPECT_EQ(QFile::permissions(keys.filePath(QStringLiteral("001.key"))) & (QFile::ReadOther | QFile::ReadGroup),
              QFile::Permissions());

    // Another key (the settings file copied to another account) cannot read it: it says so.
    const KeyFileSecretCodec other(keys.filePath(QStringLiteral("other.key")));
    EXPECT_FALSE(
        ReadSignIn(UserSettings(data.path(), QStringLiteral("001")), other, &user, &password, nullptr, &errorText));
    EXPECT_TRUE(password.isEmpty());
    EXPECT_EQ(errorText, QStringLiteral("The key file %1 cannot be read.")
                             .arg(QDir::toNativeSeparators(keys.filePath(QStringLiteral("other.key")))));
}
