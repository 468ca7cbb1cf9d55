// A filtered cursor reaches its rows either through the filter's own index (when they are
// few) or by walking the order's index; whichever way, it must see the rows, their order,
// counts and positions that the unfiltered cursor sees with the filter applied by hand.
#include "core/storage/table_files.h"
#include "core/storage/transaction.h"
#include "support/data_folder.h"

#include <QDate>

#include <functional>
#include <gtest/gtest.h>

using namespace qvr;
using namespace qvr::test;

namespace {

constexpr int kRows = 3000;

struct Case {
    const char* name;
    Filter filter;
    std::function<bool(const Table::Row&, const Table&)> passes;
    bool few;
};

class TablePlans : public ::testing::Test {
protected:
    void SetUp() override
    {
        accounts.setIndexName(QStringLiteral("ORDACTNUMBER"));
        ASSERT_TRUE(OpenGroupTable(accounts, GroupTable::Accounts, 1));
        Transaction tx({&accounts});
        // Names repeat in both letter cases and charges repeat, so that the row id decides
        // between equal keys; clerk A01 owns 40 accounts, B02 2,600, status 9 marks 30.
        const char* const names[] = {"SMITH, ANN", "smith, ann", "Jones, Bo", "ADAMS, AL", "young, yu", "Miller, Mo"};
        for (int i = 0; i < kRows; ++i) {
            ASSERT_TRUE(accounts.append());
            accounts["ACTGRPORD"].setValue(i % 10 == 9 ? 2.0 : 1.0);
            accounts["ACTNUMBER"].setValue(QStringLiteral("N%1").arg((i * 7919) % 100000, 5, 10, QChar(u'0')));
            accounts["PATNAME"].setValue(QString::fromLatin1(names[(i * 31) % 6]) + QString::number(i % 13));
            accounts["TOTALCHGS"].setString(QString::number((i * 37) % 50) + QStringLiteral(".00"));
            accounts["USER"].setValue(i % 75 == 0 ? QStringLiteral("A01") : i % 75 < 66 ? QStringLiteral("B02") : QStringLiteral("C03"));
            accounts["STATTYPE"].setValue(i % 97 == 5 ? 9 : 1);
            accounts["ACTIVE"].setValue(i % 10 < 9);
            ASSERT_TRUE(accounts.post()) << accounts.lastError().toStdString();
        }
        ASSERT_TRUE(tx.commit());
    }

    // The group's rows in the index's order, read without a filter.
    std::vector<Table::Row> expected(const QString& index, const Case& c)
    {
        Table all(&data.connection());
        all.setIndexName(index);
        EXPECT_TRUE(OpenGroupTable(all, GroupTable::Accounts, 1));
        std::vector<Table::Row> rows, out;
        EXPECT_TRUE(all.readRows(nullptr, false, 0, kRows + 1, &rows));
        for (Table::Row& r : rows) {
            if (c.passes(r, all))
                out.push_back(std::move(r));
        }
        return out;
    }

    TestDataFolder data;
    Table accounts{&data.connection()};
};

std::vector<qint64> ids(const std::vector<Table::Row>& rows)
{
    std::vector<qint64> out;
    for (const Table::Row& r : rows)
        out.push_back(r.rowId);
    return out;
}

// Equal as the indexes compare: money by amount, names without regard to case.
bool sameKey(const QVariant& a, const QVariant& b)
{
    if (a.canConvert<Money>() && a.metaType() == QMetaType::fromType<Money>())
        return a.value<Money>() == b.value<Money>();
    return a.toString().compare(b.toString(), Qt::CaseInsensitive) == 0;
}

} // namespace

TEST_F(TablePlans, EveryWayToTheRowsAgreesWithTheUnfilteredOrder)
{
    const auto field = [](const Table& t, const Table::Row& r, const char* name) { return r.values[t.fieldIndex(name)]; };
    const Case cases[] = {
        {"a clerk's few accounts (index holds every key)", Filter::equal(QStringLiteral("USER"), QStringLiteral("A01")),
         [&](const Table::Row& r, const Table& t) { return field(t, r, "USER").toString() == u"A01"; }, true},
        {"a clerk's many accounts (index holds every key)", Filter::equal(QStringLiteral("USER"), QStringLiteral("B02")),
         [&](const Table::Row& r, const Table& t) { return field(t, r, "USER").toString() == u"B02"; }, true},
        {"a rare status (rows read to sort)", Filter::equal(QStringLiteral("STATTYPE"), 9),
         [&](const Table::Row& r, const Table& t) { return field(t, r, "STATTYPE").toInt() == 9; }, true},
        {"no row at all", Filter::equal(QStringLiteral("USER"), QStringLiteral("ZZZ")),
         [](const Table::Row&, const Table&) { return false; }, true},
        {"most rows (order's index walked)", Filter::equal(QStringLiteral("ACTIVE"), true),
         [&](const Table::Row& r, const Table& t) { return field(t, r, "ACTIVE").toBool(); }, false},
    };
    for (const char* index : {"ORDPATNAME", "ORDTOTALCHGS", "ORDACTNUMBER"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(index) + ", " + c.name);
            const std::vector<Table::Row> want = expected(QString::fromLatin1(index), c);
            Table t(&data.connection());
            t.setIndexName(QString::fromLatin1(index));
            ASSERT_TRUE(OpenGroupTable(t, GroupTable::Accounts, 1));
            ASSERT_TRUE(t.setFilter(c.filter));
            EXPECT_EQ(t.fewRows(), c.few);

            std::vector<qint64> walked, back;
            for (bool ok = t.first(); ok; ok = t.next())
                walked.push_back(t.rowId());
            for (bool ok = t.last(); ok; ok = t.prior())
                back.insert(back.begin(), t.rowId());
            EXPECT_EQ(walked, ids(want));
            EXPECT_EQ(back, ids(want));
            EXPECT_EQ(t.countRows(nullptr, nullptr, kRows), qint64(want.size()));
            EXPECT_EQ(t.indexCount(), qint64(want.size()));

            if (want.size() < 12)
                continue;

            const size_t a = want.size() / 3, b = want.size() - 4;
            std::vector<Table::Row> page;
            ASSERT_TRUE(t.readRows(&want[a], false, 2, 5, &page));
            EXPECT_EQ(ids(page), ids({want.begin() + long(a) + 3, want.begin() + long(a) + 8}));
            std::vector<Table::Row> before;
            ASSERT_TRUE(t.readRowsBefore(want[b], 1, 3, &before));
            EXPECT_EQ(ids(before), (std::vector<qint64>{want[b - 2].rowId, want[b - 3].rowId, want[b - 4].rowId}));
            EXPECT_EQ(t.countRows(&want[a], &want[b], kRows), qint64(b - a - 1));
            EXPECT_EQ(t.countRows(&want[a], nullptr, 3), 3) << "a count stops at its limit";

            // The nearest key, as a type-ahead asks it, lands on the first row at or after it.
            const QVariant key = want[a].values[t.fieldIndex(QString::fromLatin1(index).mid(3))];
            ASSERT_TRUE(t.findNearest({1.0, key}));
            const auto first = std::find_if(want.begin(), want.end(), [&](const Table::Row& r) {
                return sameKey(r.values[t.fieldIndex(QString::fromLatin1(index).mid(3))], key);
            });
            EXPECT_EQ(t.rowId(), first->rowId);
        }
    }
}

TEST_F(TablePlans, IndexCountNeedsAnIndexHoldingEveryTestedField)
{
    // Rows below the group as well as above it must be counted around it.
    ASSERT_TRUE(accounts.append());
    accounts["ACTNUMBER"].setValue(QStringLiteral("GROUP ZERO"));
    accounts["ACTGRPORD"].setValue(0.0);
    ASSERT_TRUE(accounts.post());
    // The large group is counted around, the small and the empty ones directly.
    for (const double group : {0.0, 1.0, 2.0, 3.0}) {
        Table g(&data.connection());
        g.setIndexName(QStringLiteral("ORDPATNAME"));
        ASSERT_TRUE(OpenGroupTable(g, GroupTable::Accounts, group));
        EXPECT_EQ(g.indexCount(), g.countRows(nullptr, nullptr, kRows)) << group;
    }
    Table t(&data.connection());
    t.setIndexName(QStringLiteral("ORDPATNAME"));
    ASSERT_TRUE(OpenGroupTable(t, GroupTable::Accounts, 1));
    // No index holds the address, nor a clerk's accounts together with their state.
    for (const Filter& f : {Filter::where(QStringLiteral("PATADDRESS"), Filter::Op::NotEmpty),
                            Filter::equal(QStringLiteral("USER"), QStringLiteral("A01")) &&
                                Filter::equal(QStringLiteral("ACTIVE"), true)}) {
        ASSERT_TRUE(t.setFilter(f));
        EXPECT_EQ(t.indexCount(), -1);
    }
}
