// Data maintenance: repairing table files (dropped indexes, damaged files, accounts without a
// group) and the release merge of the library and the notices, also when killed part-way.
#include "admin/maintenance.h"

#include "admin/backup.h"
#include "core/storage/file_snapshot.h"
#include "core/storage/locks.h"
#include "core/storage/table_files.h"
#include "core/storage/transaction.h"
#include "support/child_process.h"
#include "support/data_folder.h"
#include "support/qt_print.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <csignal>

using namespace qvr;
using namespace qvr::test;

namespace {

bool openRelease(Table& t, const char* name, const char* templateName)
{
    return OpenTableFile(t, QString::fromLatin1(name), QString::fromLatin1(templateName),
                         QStringLiteral("adt, adi, adm"));
}

void setNotices(Table& t, int from, int to)
{
    ASSERT_GE(t.deleteAll(), 0);
    Transaction tx({&t});
    for (int n = from; n <= to; ++n) {
        ASSERT_TRUE(t.append());
        t["NOTICENO"].setValue(n);
        t["NOTICE"].setValue(QStringLiteral("notice %1").arg(n));
        ASSERT_TRUE(t.post());
    }
    ASSERT_TRUE(tx.commit());
}

QList<int> noticeNumbers(TestDataFolder& data)
{
    const QString list = sqlValue(data.file(QStringLiteral("Notices.adt")),
                                  QStringLiteral("SELECT group_concat(NOTICENO) FROM (SELECT NOTICENO FROM Notices "
                                                 "ORDER BY NOTICENO)"))
                             .toString();
    QList<int> out;
    for (const QString& n : list.split(u',', Qt::SkipEmptyParts))
        out << n.toInt();
    return out;
}

QList<int> range(int from, int to)
{
    QList<int> out;
    for (int n = from; n <= to; ++n)
        out << n;
    return out;
}

TEST(ReleaseMerge, NoticesAboveTheLiveHighestAreAdded)
{
    const struct {
        int liveTo; // live notices 1..liveTo (0: none)
        int releaseTo;
        QList<int> expected;
    } cases[] = {
        {5, 8, range(1, 8)},
        {0, 3, range(1, 3)}, // an empty live table takes every release notice, the first too
        {8, 8, range(1, 8)},
        {9, 4, range(1, 9)},
    };
    for (const auto& c : cases) {
        TestDataFolder data;
        {
            Table live(&data.connection()), release(&data.connection());
            ASSERT_TRUE(OpenNotices(live));
            setNotices(live, 1, c.liveTo);
            ASSERT_TRUE(openRelease(release, "MergeNotices", "Notices"));
            setNotices(release, 1, c.releaseTo);
        }
        const ReleaseMergeResult r = RunReleaseMerge(data.connection());
        ASSERT_TRUE(r.ok) << r.message.toStdString();
        EXPECT_EQ(noticeNumbers(data), c.expected) << c.liveTo << " and " << c.releaseTo;
        EXPECT_FALSE(QFileInfo::exists(data.file(QStringLiteral("MergeNotices.adt"))));
    }
}

TEST(ReleaseMerge, LettersFollowTheirChangeDate)
{
    TestDataFolder data;
    const auto put = [](Table& t, const char* name, const char* changed, const char* text, const char* misc) {
        ASSERT_TRUE(t.append());
        t["CATIDENT"].setValue(QStringLiteral("C"));
        t["SUBIDENT"].setValue(QStringLiteral("S"));
        t["LETTERNAME"].setValue(QString::fromLatin1(name));
        t["DATECHANGED"].setValue(QString::fromLatin1(changed));
        t["LETTER"].setValue(QString::fromLatin1(text));
        t["MISCSTR1"].setValue(QString::fromLatin1(misc));
        ASSERT_TRUE(t.post());
    };
    {
        Table live(&data.connection()), release(&data.connection());
        ASSERT_TRUE(OpenMasterLetters(live));
        ASSERT_GE(live.deleteAll(), 0);
        put(live, "Same", "2020-01-01", "old same", "user edit");
        put(live, "Changed", "2020-01-01", "old changed", "user edit");
        put(live, "Mine", "2021-05-05", "my letter", "mine");
        ASSERT_TRUE(openRelease(release, "MergeMasterLetters", "MasterLetters"));
        ASSERT_GE(release.deleteAll(), 0);
        put(release, "Same", "2020-01-01", "release same", "release");
        put(release, "Changed", "2024-02-02", "release changed", "release");
        put(release, "New", "2024-02-02", "release new", "release");
    }
    const ReleaseMergeResult r = RunReleaseMerge(data.connection());
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.letters, 2);
    const QString file = data.file(QStringLiteral("MasterLetters.adt"));
    const auto letter = [&](const char* name) {
        return sqlValue(file,
                        QStringLiteral("SELECT LETTER || '|' || MISCSTR1 FROM MasterLetters WHERE LETTERNAME = '%1'")
                            .arg(QLatin1String(name)))
            .toString();
    };
    EXPECT_EQ(letter("Same"), QStringLiteral("old same|user edit"));
    EXPECT_EQ(letter("Changed"), QStringLiteral("release changed|release"));
    EXPECT_EQ(letter("Mine"), QStringLiteral("my letter|mine"));
    EXPECT_EQ(letter("New"), QStringLiteral("release new|release"));
    EXPECT_FALSE(QFileInfo::exists(data.file(QStringLiteral("MergeMasterLetters.adt"))));
}

TEST(ReleaseMerge, StopsWhenTheMaintenanceLockIsHeld)
{
    TestDataFolder data;
    {
        Table release(&data.connection());
        ASSERT_TRUE(openRelease(release, "MergeNotices", "Notices"));
        setNotices(release, 1, 3);
    }
    Connection other(data.path(), QStringLiteral(QVR_PROGRAM_DIR));
    MaintenanceLock held;
    ASSERT_TRUE(held.acquire(other));
    const ReleaseMergeResult r = RunReleaseMerge(data.connection());
    EXPECT_FALSE(r.ran);
    EXPECT_EQ(r.message, QString::fromLatin1(kMaintenanceLockedMessage));
    EXPECT_TRUE(QFileInfo::exists(data.file(QStringLiteral("MergeNotices.adt"))));
    const RepairResult repair = RepairDatabaseFiles(data.connection(), 0);
    EXPECT_FALSE(repair.ran);
}

const bool regMerge = registerChild("run-merge", [](const QStringList& args) {
    Connection conn(args.value(0), QStringLiteral(QVR_PROGRAM_DIR));
    return RunReleaseMerge(conn).ok ? 0 : 1;
});

TEST(ReleaseMerge, KilledMergeAddsEachNoticeOnceWhenRunAgain)
{
    TestDataFolder data;
    constexpr int kRelease = 3000;
    for (int trial = 0; trial < 4; ++trial) {
        {
            Table live(&data.connection()), release(&data.connection());
            ASSERT_TRUE(OpenNotices(live));
            setNotices(live, 1, 10);
            ASSERT_TRUE(openRelease(release, "MergeNotices", "Notices"));
            setNotices(release, 1, kRelease);
        }
        data.restart();
        std::unique_ptr<QProcess> child(startChild(QStringLiteral("run-merge"), {data.path()}));
        ASSERT_TRUE(child->waitForStarted());
        if (!child->waitForFinished(int(QRandomGenerator::global()->bounded(400)))) {
            ::kill(pid_t(child->processId()), SIGKILL);
            child->waitForFinished();
        }
        // Either nothing or everything of the notices is in, and the table is sound.
        EXPECT_EQ(IntegrityCheckFile(data.file(QStringLiteral("Notices.adt"))), QString());
        const qsizetype now = noticeNumbers(data).size();
        EXPECT_TRUE(now == 10 || now == kRelease) << now;
        if (!QFileInfo::exists(data.file(QStringLiteral("MergeNotices.adt")))) {
            EXPECT_EQ(now, kRelease);
        }
        data.restart();
        const ReleaseMergeResult again = RunReleaseMerge(data.connection());
        ASSERT_TRUE(again.ok) << again.message.toStdString();
        EXPECT_EQ(noticeNumbers(data), range(1, kRelease));
    }
}

TEST(Repair, RebuildsIndexesSalvagesDamageAndRegroupsAccounts)
{
    TestDataFolder data;
    {
        Table payers(&data.connection()), codes(&data.connection()), accounts(&data.connection());
        ASSERT_TRUE(OpenCarriers(payers));
        ASSERT_TRUE(OpenAnsiCAS02(codes));
        accounts.setIndexName(QStringLiteral("ORDACTNUMBER"));
        ASSERT_TRUE(OpenGroupTable(accounts, GroupTable::Accounts, 0));
        Transaction tx({&codes});
        for (int i = 0; i < 2000; ++i) {
            ASSERT_TRUE(codes.append());
            codes["Code"].setValue(QStringLiteral("X%1").arg(i));
            codes["Desc"].setValue(QString(100, u'd'));
            ASSERT_TRUE(codes.post());
        }
        ASSERT_TRUE(tx.commit());
        const struct {
            const char* number;
            QVariant group;
        } rows[] = {{"A1", 0.0}, {"A2", QVariant()}, {"A3", 4.0}};
        for (const auto& row : rows) {
            ASSERT_TRUE(accounts.append());
            accounts["ACTNUMBER"].setValue(QString::fromLatin1(row.number));
            accounts["ACTGRPORD"].setValue(row.group);
            ASSERT_TRUE(accounts.post());
        }
    }
    data.restart();
    const QString payers = data.file(QStringLiteral("Carriers.adt"));
    const QString indexName = sqlValue(payers, QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND "
                                                              "name NOT LIKE 'sqlite%' LIMIT 1"))
                                  .toString();
    ASSERT_FALSE(indexName.isEmpty());
    ASSERT_TRUE(sqlExec(payers, QStringLiteral("DROP INDEX \"%1\"").arg(indexName)));
    // Damage in the middle of the reason codes' pages.
    const QString codes = data.file(QStringLiteral("AnsiCAS02.adt"));
    {
        QFile f(codes);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_GT(f.size(), 40 * 4096);
        f.seek(20 * 4096);
        f.write(QByteArray(3 * 4096, '\x5a'));
    }
    ASSERT_NE(QuickCheckFile(codes), QString());

    const RepairResult r = RepairDatabaseFiles(data.connection(), 7);
    ASSERT_TRUE(r.ran) << r.message.toStdString();
    EXPECT_TRUE(r.failures.isEmpty()) << r.failures.join(u"; ").toStdString();
    EXPECT_EQ(
        sqlValue(payers, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = '%1'").arg(indexName)).toInt(),
        1);
    EXPECT_EQ(QuickCheckFile(codes), QString());
    ASSERT_EQ(r.salvaged.size(), 1);
    EXPECT_TRUE(r.salvaged[0].startsWith(QStringLiteral("AnsiCAS02.adt ("))) << r.salvaged[0].toStdString();
    EXPECT_FALSE(QDir(data.path()).entryList({QStringLiteral("AnsiCAS02.adt.damaged-*")}).isEmpty());
    const int kept = sqlValue(codes, QStringLiteral("SELECT count(*) FROM AnsiCAS02 WHERE Code LIKE 'X%'")).toInt();
    EXPECT_GT(kept, 1000);
    EXPECT_LT(kept, 2000);
    EXPECT_EQ(r.regrouped, 2);
    EXPECT_EQ(sqlValue(data.file(QStringLiteral("Accounts.ADT")),
                       QStringLiteral("SELECT group_concat(ACTGRPORD) FROM (SELECT ACTGRPORD FROM Accounts WHERE "
                                      "ACTNUMBER IN ('A1', 'A2', 'A3') ORDER BY ACTNUMBER)"))
                  .toString(),
              QStringLiteral("7.0,7.0,4.0"));
}

} // namespace
