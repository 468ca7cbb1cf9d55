// The audit-trail writer over a fresh data folder: the six events, the switch, and the
// "Record Changed" lines.
#include "accounts/audit_trail.h"

#include "admin/session_user.h"
#include "core/helpers/date_helpers.h"
#include "core/process_signals.h"
#include "core/process_state.h"
#include "core/storage/table_files.h"
#include "support/data_folder.h"

#include <gtest/gtest.h>

using namespace qvr;
using namespace qvr::test;

namespace {

struct AuditFixture : ::testing::Test {
    TestDataFolder data;
    Table audit{&data.connection()};
    FixedClock clock{QDateTime(QDate(2026, 3, 9), QTime(10, 0))};
    ScopedClock pinned{clock};

    void SetUp() override
    {
        ResetProcessState();
        SessionUser = TSessionUser();
        SessionUser.UserNo = QStringLiteral("JDS");
        CurrentGroupName = QStringLiteral("Working");
        Hipaa.AuditTrailOn = true;
        ASSERT_TRUE(OpenAuditTrail(audit));
    }
    void TearDown() override { ResetProcessState(); }
    qint64 rows() { return audit.recordCount(); }
};

} // namespace

TEST_F(AuditFixture, EachEventWritesItsTypeAndDescription)
{
    const struct {
        AuditEvent event;
        const char* type;
        const char* description;
    } cases[] = {
        {AuditEvent::RecordViewed, "Record Viewed", "Account viewed.  No changes made."},
        {AuditEvent::NewLetterAdded, "New Letter Added", "New Letter Added: Appeal 1"},
        {AuditEvent::LetterViewed, "Letter Viewed", "Letter Viewed: Appeal 1"},
        {AuditEvent::LetterChanged, "Letter Changed", "Letter Changed: Appeal 1"},
        {AuditEvent::LetterReprinted, "Letter Reprinted", "Letter Reprinted: Appeal 1"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteAuditTrail(audit, c.event, QStringLiteral("A-100"), QStringLiteral("Appeal 1"))) << c.type;
        EXPECT_EQ(audit["TRDESC"].asString(), QLatin1String(c.type));
        EXPECT_EQ(audit["TRDESCL"].asString(), QLatin1String(c.description));
        EXPECT_EQ(audit["TRUSER"].asString(), QStringLiteral("JDS"));
        EXPECT_EQ(audit["TRACCOUNT"].asString(), QStringLiteral("A-100"));
        EXPECT_EQ(audit["TRACTGROUP"].asString(), QStringLiteral("Working"));
        EXPECT_EQ(audit["TRDATE"].asDate(), QDate(2026, 3, 9));
    }
    EXPECT_EQ(rows(), 5);
}

TEST_F(AuditFixture, SwitchedOffWritesNothing)
{
    Hipaa.AuditTrailOn = false;
    const AccountSnapshot before{{QStringLiteral("Follow-up Date"), QStringLiteral("3/1/26")}};
    const AccountSnapshot after{{QStringLiteral("Follow-up Date"), QStringLiteral("3/9/26")}};
    for (int e = 1; e <= 6; ++e)
        EXPECT_FALSE(WriteAuditTrail(audit, AuditEvent(e), QStringLiteral("A-100"), QStringLiteral("L"), before, after));
    EXPECT_EQ(rows(), 0);
}

TEST_F(AuditFixture, RecordChangedListsOnlyChangedFields)
{
    const AccountSnapshot before{{QStringLiteral("Account #"), QStringLiteral("A-100")},
                                 {QStringLiteral("Follow-up Date"), QStringLiteral("3/1/26")},
                                 {QStringLiteral("Notes"), QStringLiteral("line one\nline two")}};
    AccountSnapshot after = before;
    EXPECT_FALSE(WriteAuditTrail(audit, AuditEvent::RecordChanged, QStringLiteral("A-100"), {}, before, after))
        << "nothing changed";
    EXPECT_EQ(rows(), 0);

    after[1].text = QStringLiteral("3/9/26");
    ASSERT_TRUE(WriteAuditTrail(audit, AuditEvent::RecordChanged, QStringLiteral("A-100"), {}, before, after));
    EXPECT_EQ(audit["TRDESC"].asString(), QStringLiteral("Record Changed"));
    EXPECT_EQ(audit["TRDESCL"].asString(), QStringLiteral("Follow-up Date:[3/1/26] Changed to [3/9/26]"));

    after[0].text = QStringLiteral("A-101");
    after[2].text = QString();
    EXPECT_EQ(RecordChangedText(before, after),
              QStringLiteral("Account #:[A-100] Changed to [A-101]\r\nFollow-up Date:[3/1/26] Changed to [3/9/26]\r\n"
                             "Notes:[line one\nline two] Changed to []"));
}
