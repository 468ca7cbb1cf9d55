// The update settings' rules: when the scheduled check runs, which proxy is in effect,
// how versions compare and how the server's update list reads.
#include "updates/update_list.h"
#include "updates/update_settings.h"

#include "support/data_folder.h"

#include <gtest/gtest.h>

using namespace qvr;

namespace {

// One row of the schedule table, with days counted back from a fixed today. lastCheckAfterDaysAgo
// is where LastCheckDate must stand once the question was asked, 0 meaning that today was written.
struct ScheduleCase {
    const char* what;
    bool active;
    bool userExcluded;
    int frequency;
    int lastCheckDaysAgo; // -1: no LastCheckDate
    bool due;
    int lastCheckAfterDaysAgo;
};

} // namespace

// A check is due once the days since the last one reach the frequency: 30 of 30 is due, 29 of 30
// is not. Asking also has an effect: a due check, or a first start without a date, writes today,
// while a check that is switched off or too early leaves the date alone.
TEST(UpdateSchedule, RunsWhenTheIntervalHasPassedAndNobodyTurnedItOff)
{
    const QDate today(2026, 12, 17);
    const ScheduleCase cases[] = {
        {"first start: today is written, no check", true, false, 30, -1, false, 0},
        {"exactly the interval", true, false, 30, 30, true, 0},
        {"a day short", true, false, 30, 29, false, 29},
        {"long overdue", true, false, 7, 400, true, 0},
        {"system-wide off", false, false, 30, 90, false, 90},
        {"this user off", true, true, 30, 90, false, 90},
        {"weekly, a week ago", true, false, 7, 7, true, 0},
    };
    for (const ScheduleCase& c : cases) {
        // A new data folder per row, so the first row really has no LastCheckDate.
        test::TestDataFolder data;
        GlobalSettings settings(data.path());
        settings.set(globalkey::ScheduleActive, c.active);
        settings.set(globalkey::CheckFrequency, c.frequency);
        if (c.lastCheckDaysAgo >= 0)
            settings.set(globalkey::LastCheckDate, today.addDays(-c.lastCheckDaysAgo));
        settings.setExcludeUser(QStringLiteral("004"), c.userExcluded);
        settings.setExcludeUser(QStringLiteral("005"), true); // another user's choice counts for nobody else

        EXPECT_EQ(ScheduledCheckDue(settings, QStringLiteral("004"), today), c.due) << c.what;
        // Read through a second GlobalSettings, so the date must have been stored in the data
        // folder and not just held by the first object.
        EXPECT_EQ(GlobalSettings(data.path()).get(globalkey::LastCheckDate), today.addDays(-c.lastCheckAfterDaysAgo))
            << c.what;
    }
}

TEST(UpdateSchedule, UserZeroHasAKeyOfItsOwn)
{
    test::TestDataFolder data;
    GlobalSettings settings(data.path());
    settings.set(globalkey::LastCheckDate, QDate(2026, 1, 1));
    settings.setExcludeUser(QStringLiteral("000"), true);
    EXPECT_FALSE(ScheduledCheckDue(settings, QStringLiteral("000"), QDate(2026, 12, 17)));
    EXPECT_TRUE(settings.ini().readBool(QStringLiteral("AutoLoad"), QStringLiteral("ExcludeUser000"), false));
}

// An http entry is preferred whatever its case, and its prefix is dropped. Without one the last
// entry is used with its prefix left on, so gopher=b:70 gives host gopher=b and port 70. https=
// must not pass for http=, and no colon means port 0.
TEST(UpdateProxy, ProxyListsReadAsTheHttpEntryElseTheLastWhole)
{
    const struct {
        const char* value;
        const char* host;
        int port;
    } cases[] = {
        {"http=proxyhost:8080;ftp=other:21", "proxyhost", 8080},
        {"proxyhost:3128", "proxyhost", 3128},
        {"ftp=a:21;gopher=b:70", "gopher=b", 70},
        {"ftp=a:21;HTTP=upper:81;https=c:443", "upper", 81},
        {"https=c:443;http=late:82", "late", 82}, // the last entry has no ";" after it: taken whole
        {"justahost", "justahost", 0},
        {"", "", 0},
    };
    for (const auto& c : cases) {
        const ProxySetting proxy = ParseProxyServer(QString::fromLatin1(c.value));
        EXPECT_EQ(proxy.host, QString::fromLatin1(c.host)) << c.value;
        EXPECT_EQ(proxy.port, c.port) << c.value;
    }
}

TEST(UpdateProxy, OwnSettingsWinOverTheSystemsProxy)
{
    test::TestDataFolder data;
    GlobalSettings settings(data.path());
    const QUrl site(QStringLiteral("https://updates.quorvane.example/"));
    qputenv("https_proxy", "http://envproxy.example:3129");
    qputenv("http_proxy", "http://envproxy.example:3129");
    // An exception list from the machine running the test could otherwise exempt the site.
    qunsetenv("no_proxy");
    EXPECT_EQ(ResolveProxy(settings, site), (ProxySetting{QStringLiteral("envproxy.example"), 3129}));

    settings.set(globalkey::ProxyActive, true);
    // The blanks around the address must be trimmed, and the port kept as text must come back as a
    // number.
    settings.set(globalkey::ProxyAddress, QStringLiteral(" office-proxy "));
    settings.set(globalkey::ProxyPort, QStringLiteral("8080"));
    EXPECT_EQ(ResolveProxy(settings, site), (ProxySetting{QStringLiteral("office-proxy"), 8080}));

    // The address and port stay stored, but the switch is off and the variables are gone, so no
    // source is left.
    settings.set(globalkey::ProxyActive, false);
    qunsetenv("https_proxy");
    qunsetenv("http_proxy");
    EXPECT_FALSE(ResolveProxy(settings, site).isSet());
}

TEST(UpdateVersions, ComparedAsDecimalNumbersOfTheirDigitsAndPoints)
{
    const struct {
        const char* installed;
        const char* server;
        bool newer;
    } cases[] = {
        {"7.50", "7.5", false},    {"7.50", "7.60", true},  {"7.50", "7.500", false},
        {"7.000", "7.000", false}, {"7.0", "7.000", false}, {"7.50", "v7.51b", true},
        {"7.9", "7.10", false},    {"7.50", "8", true},     {"7.50", "7.49", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsNewerVersion(QString::fromLatin1(c.installed), QString::fromLatin1(c.server)), c.newer)
            << c.installed << " vs " << c.server;
}

TEST(UpdateList, CategoriesTakePartByTheirNameExceptTheTemplatesBySize)
{
    // UpdateListText() turns the CRLF marks into real lines for ParseUpdateList(). IMPORT has a
    // size but no name and is left out, so the total is 9000 + 3000 + 12 = 12012 KB, and 12012 /
    // 1024 gives 11.73 MB.
    const UpdateList full = ParseUpdateList(UpdateListText(
        QStringLiteral("[FILE LIST]CRLF;VERSION=7.60CRLF;File_EXE=EXE.ZIPCRLF;File_EXES=9000CRLF;File_DATA=DATA.ZIP"
                       "CRLF;File_DATAS=3000CRLF;File_STARTFILE=CRLF;File_STARTFILES=12CRLF;File_IMPORT=CRLF;"
                       "File_IMPORTS=40")));
    EXPECT_TRUE(full.hasVersion);
    EXPECT_EQ(full.version, QStringLiteral("7.60"));
    ASSERT_EQ(full.archives.size(), 3);
    EXPECT_EQ(full.archives[0].label, QStringLiteral("Programs & Documentation"));
    EXPECT_EQ(full.archives[1].key, QStringLiteral("DATA"));
    // The templates take part by size even with an empty name (nothing is fetched for it).
    EXPECT_EQ(full.archives[2].key, QStringLiteral("STARTFILE"));
    EXPECT_TRUE(full.archives[2].name.isEmpty());
    EXPECT_EQ(full.totalKb(), 12012);
    EXPECT_EQ(TotalSizeText(full.totalKb()), QStringLiteral("11.73 MB"));

    const UpdateList dataOnly =
        ParseUpdateList(QStringLiteral("[FILE LIST]\nVERSION=7.6\nFile_DATA=DATA.ZIP\nFile_DATAS=10\n"));
    ASSERT_EQ(dataOnly.archives.size(), 1);
    EXPECT_EQ(dataOnly.archives[0].target, UpdateTarget::DataFolder);

    // Without a VERSION line the version still reads 7.000, so hasVersion is what tells the two
    // cases apart.
    const UpdateList noVersion = ParseUpdateList(QStringLiteral("[FILE LIST]\nFile_EXE=EXE.ZIP\n"));
    EXPECT_FALSE(noVersion.hasVersion);
    EXPECT_EQ(noVersion.version, QStringLiteral("7.000"));

    // Keys of other sections do not count.
    EXPECT_TRUE(ParseUpdateList(QStringLiteral("[OTHER]\nFile_EXE=EXE.ZIP\n")).archives.isEmpty());
    // A name outside the expected ones is returned as it stands, path included. The empty
    // STARTFILE name in the full list does not count as one.
    EXPECT_EQ(UnlistedArchiveName(ParseUpdateList(QStringLiteral("[FILE LIST]\nFile_EXE=../evil.zip\n"))),
              QStringLiteral("../evil.zip"));
    EXPECT_TRUE(UnlistedArchiveName(full).isEmpty());
}

// 10000 KB is still shown in kilobytes. Above that the value is divided by 1024, rounded to two
// places and stripped of trailing zeros: 12000 gives 11.72, 10752 gives 10.5 and 20480 gives 20.
TEST(UpdateList, TotalsShowInKilobytesUpTo10000ThenInMegabytes)
{
    const struct {
        qint64 kb;
        const char* text;
    } cases[] = {{12000, "11.72 MB"},  {9500, "9,500 KB"}, {10000, "10,000 KB"},
                 {10240 * 2, "20 MB"}, {10752, "10.5 MB"}, {0, "0 KB"}};
    for (const auto& c : cases)
        EXPECT_EQ(TotalSizeText(c.kb), QString::fromLatin1(c.text)) << c.kb;
}
