#pragma once

// Arranging accounts for the account tests: a signed-in fixture with a data module,
// rows in every group-scoped file, and counting rows straight from the files.
#include "admin/session_user.h"
#include "core/data_module.h"
#include "core/helpers/date_helpers.h"
#include "core/process_signals.h"
#include "core/process_state.h"
#include "core/storage/table_files.h"
#include "core/storage/transaction.h"
#include "support/data_folder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <QVariantMap>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

namespace qvr::test {

struct ScopedFile {
    GroupTable which;
    const char* file;
    const char* table;
    const char* index;
    bool byClaim;
};

inline const ScopedFile kScopedFiles[] = {
    {GroupTable::Accounts, "Accounts.ADT", "Accounts", "ORDACTNUMBER", false},
    {GroupTable::Fields, "Fields.ADT", "Fields", "ORDACTNUMBER", false},
    {GroupTable::Letters, "Letters.ADT", "Letters", "ORDACTNUMBER", false},
    {GroupTable::Notes, "Notes.ADT", "Notes", "ORDACTNUMBER", false},
    {GroupTable::Links, "Links.ADT", "Links", "ORDACTNUMBER", false},
    {GroupTable::Services, "Services.ADT", "Services", "ORDCLAIMNUMBER", true},
    {GroupTable::AdjSvc, "AdjSvc.ADT", "AdjSvc", "ORDCLAIMNUMBER", true},
    {GroupTable::AdjClaim, "AdjClaim.ADT", "AdjClaim", "ORDCLAIMNUMBER", true},
};

// Appends rows to the group-scoped files through the storage layer, in one transaction
// that commits when the writer goes.
class RowWriter {
public:
    explicit RowWriter(Connection& connection)
    {
        std::vector<Table*> all;
        for (const ScopedFile& f : kScopedFiles) {
            auto& t = m_tables[f.which];
            t = std::make_unique<Table>(&connection);
            t->setIndexName(QString::fromLatin1(f.index));
            EXPECT_TRUE(OpenGroupTable(*t, f.which, 0)) << f.file;
            all.push_back(t.get());
        }
        m_tx = std::make_unique<Transaction>(all);
        EXPECT_TRUE(m_tx->isActive());
    }
    ~RowWriter() { EXPECT_TRUE(m_tx->commit()); }

    // One account row; returns its row id.
    qint64 account(double group, const QString& number, const QString& claim = QString())
    {
        Table& t = *m_tables[GroupTable::Accounts];
        EXPECT_TRUE(t.append());
        t["ACTGRPORD"].setValue(group);
        t["ACTNUMBER"].setValue(number);
        t["PATNAME"].setValue(QStringLiteral("Patient ") + number);
        t["CLAIMNUMBER"].setValue(claim);
        EXPECT_TRUE(t.post()) << t.lastError().toStdString();
        return t.rowId();
    }

    // `count` rows keyed by the account number (or the claim number in the claim files).
    void detail(GroupTable which, double group, const QString& key, int count = 1)
    {
        const ScopedFile& f = fileOf(which);
        Table& t = *m_tables[which];
        for (int i = 0; i < count; ++i) {
            EXPECT_TRUE(t.append());
            t["ACTGRPORD"].setValue(group);
            t[f.byClaim ? "CLAIMNUMBER" : "ACTNUMBER"].setValue(key);
            EXPECT_TRUE(t.post()) << t.lastError().toStdString();
        }
    }

    // An account with one row in each detail file (two letters) and claim detail.
    qint64 accountWithRows(double group, const QString& number, const QString& claim)
    {
        const qint64 id = account(group, number, claim);
        detail(GroupTable::Fields, group, number);
        detail(GroupTable::Letters, group, number, 2);
        detail(GroupTable::Notes, group, number);
        detail(GroupTable::Links, group, number);
        if (!claim.isEmpty()) {
            detail(GroupTable::Services, group, claim, 2);
            detail(GroupTable::AdjSvc, group, claim);
            detail(GroupTable::AdjClaim, group, claim);
        }
        return id;
    }

    static const ScopedFile& fileOf(GroupTable which)
    {
        for (const ScopedFile& f : kScopedFiles) {
            if (f.which == which)
                return f;
        }
        return kScopedFiles[0];
    }

private:
    std::map<GroupTable, std::unique_ptr<Table>> m_tables;
    std::unique_ptr<Transaction> m_tx; // goes before the tables
};

// Rows of one file matching an SQL condition, read with a connection of its own.
inline qint64 countRows(TestDataFolder& data, const ScopedFile& f, const QString& where = QStringLiteral("1"))
{
    return sqlValue(data.file(QString::fromLatin1(f.file)), QStringLiteral("SELECT COUNT(*) FROM ") +
                                                                QString::fromLatin1(f.table) +
                                                                QStringLiteral(" WHERE ") + where)
        .toLongLong();
}

// Every group-scoped file's rows as "file group key" lines, for before/after comparisons.
inline QStringList snapshotRows(TestDataFolder& data)
{
    QStringList out;
    for (const ScopedFile& f : kScopedFiles) {
        const QString path = data.file(QString::fromLatin1(f.file));
        const QString key = QString::fromLatin1(f.byClaim ? "CLAIMNUMBER" : "ACTNUMBER");
        const QVariant v = sqlValue(path, QStringLiteral("SELECT group_concat(ACTGRPORD || ' ' || %1, '|') FROM "
                                                         "(SELECT ACTGRPORD, %1 FROM %2 ORDER BY ACTGRPORD, %1)")
                                              .arg(key, QString::fromLatin1(f.table)));
        out << QString::fromLatin1(f.file) + QStringLiteral(": ") + v.toString();
    }
    return out;
}

// Lets events through until `done` holds or the time is up; returns whether it held.
inline bool waitFor(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QTest::qWait(5);
    }
    return true;
}

// A fresh data folder with a data module (its audit-trail table open), a signed-in user
// "001", the open group kGroup and a pinned clock. Accounts go in through the storage API.
struct AccountsFixture : ::testing::Test {
    static constexpr double kGroup = 7;
    TestDataFolder data;
    FixedClock clock{QDateTime(QDate(2026, 3, 9), QTime(10, 0))};
    ScopedClock pinned{clock};
    std::unique_ptr<TDM1> dm;

    void SetUp() override
    {
        ResetProcessState();
        SessionUser = TSessionUser();
        SessionUser.UserNo = QStringLiteral("001");
        CurrentGroupName = QStringLiteral("Working");
        CurrentGroupNo = kGroup;
        Hipaa = HipaaSettings();
        dm = std::make_unique<TDM1>();
        dm->AdsConnection1 = Connection(data.path(), QStringLiteral(QVR_PROGRAM_DIR));
        ASSERT_TRUE(OpenAuditTrail(*dm->TblAuditTrail));
        ASSERT_TRUE(QDir().mkpath(data.file(QStringLiteral("Users"))));
        Table users(&data.connection());
        ASSERT_TRUE(OpenUsers(users));
        for (const auto& [no, name] : {std::pair{"001", "Jane Smith"}, std::pair{"002", "Bob O'Neil \"Bobby\""}}) {
            ASSERT_TRUE(users.append());
            users["EMPMSNUM"].setValue(QString::fromUtf8(no));
            users["EMPNAME"].setValue(QString::fromUtf8(name));
            users["EMPLEVEL"].setValue(5);
            ASSERT_TRUE(users.post()) << users.lastError().toStdString();
        }
        Table payers(&data.connection());
        ASSERT_TRUE(OpenCarriers(payers));
        for (const auto& [id, name] : {std::pair{"ACME", "Acme \"Best\" Health"}, std::pair{"OBR", "O'Brien Care"}}) {
            ASSERT_TRUE(payers.append());
            payers["CARRIER"].setValue(QString::fromUtf8(id));
            payers["NAME"].setValue(QString::fromUtf8(name));
            payers["ADDRESS"].setValue(QStringLiteral("1 Main St"));
            payers["MISC5"].setValue(QStringLiteral("Pat Contact"));
            ASSERT_TRUE(payers.post());
        }
    }
    void TearDown() override
    {
        dm.reset();
        ResetProcessState();
    }

    // Appends accounts to the group (or the group given in a row's ACTGRPORD).
    void addAccounts(const QList<QVariantMap>& rows)
    {
        Table accounts(&data.connection());
        accounts.setIndexName(QStringLiteral("ORDACTNUMBER"));
        ASSERT_TRUE(OpenGroupTable(accounts, GroupTable::Accounts, kGroup));
        BatchTransaction batch({&accounts}, 500);
        for (const QVariantMap& row : rows) {
            ASSERT_TRUE(accounts.append());
            accounts["ACTGRPORD"].setValue(kGroup);
            accounts["ACTIVE"].setValue(true);
            for (auto it = row.cbegin(); it != row.cend(); ++it)
                ASSERT_TRUE(accounts[it.key()].setValue(it.value())) << it.key().toStdString();
            ASSERT_TRUE(accounts.post()) << accounts.lastError().toStdString();
            batch.step();
        }
        ASSERT_TRUE(batch.finish());
    }

    qint64 auditRows() { return dm->TblAuditTrail->recordCount(); }
};

} // namespace qvr::test
