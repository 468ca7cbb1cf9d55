#pragma once

#include "admin/session_user.h"
#include "core/data_module.h"
#include "core/frame/process_signals.h"
#include "core/frame/process_state.h"
#include "core/helpers/date_helpers.h"
#include "core/storage/table_files.h"
#include "core/storage/transaction.h"
#include "support/data_folder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <QVariantMap>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace qvr::test {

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
