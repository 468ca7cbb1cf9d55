// The sample accounts a user's new data folder starts with (StartFiles/Demo/, made at build
// time by the real import): installed whole, dated from the day of installation, and only
// into a folder that has none of their tables.
#include "core/helpers/date_helpers.h"
#include "core/helpers/file_helpers.h"
#include "core/storage/catalogue.h"
#include "core/storage/demo_data.h"
#include "core/storage/table_files.h"
#include "support/data_folder.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qvr;
using namespace qvr::test;

namespace {

QString demoFolder(TestDataFolder& data)
{
    return data.connection().startFilesFolder() + QString::fromLatin1(kDemoFolder) + u'/';
}

qint64 count(const QString& file, const QString& sql)
{
    return sqlValue(file, sql).toLongLong();
}

} // namespace

// Every date of every demo table moves by the days between the anchor and the day of
// installation; empty dates stay empty and no row is lost or added.
TEST(DemoData, InstalledWithEveryDateMoved)
{
    TestDataFolder data;
    const QDate today = DemoAnchorDate().addDays(100);
    QString error;
    ASSERT_TRUE(InstallDemoData(data.path(), data.connection().startFilesFolder(), today, &error)) << qPrintable(error);
    const QStringList files = QDir(demoFolder(data)).entryList({QStringLiteral("*.adt")}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    int datesChecked = 0;
    for (const QString& name : files) {
        const TableDef* def = findTableDef(QFileInfo(name).completeBaseName());
        ASSERT_NE(def, nullptr) << qPrintable(name);
        const QString source = demoFolder(data) + name;
        const QString target = data.file(QString::fromLatin1(def->fileName));
        const QString table = QString::fromLatin1(def->name);
        ASSERT_EQ(count(target, QStringLiteral("SELECT count(*) FROM ") + table),
                  count(source, QStringLiteral("SELECT count(*) FROM ") + table))
            << qPrintable(name);
        for (const FieldDef& f : def->fields) {
            if (f.type != FieldType::Date)
                continue;
            const QString select =
                QStringLiteral("SELECT group_concat(ifnull(\"%1\", 'null'), ',') FROM (SELECT \"%1\" "
                               "FROM %2 ORDER BY rowid)")
                    .arg(QLatin1StringView(f.name), table);
            QStringList expected;
            for (const QString& d : sqlValue(source, select).toString().split(u','))
                expected << (d.isEmpty() || d == u"null"
                                 ? d
                                 : QDate::fromString(d, Qt::ISODate).addDays(100).toString(Qt::ISODate));
            EXPECT_EQ(sqlValue(target, select).toString(), expected.join(u',')) << qPrintable(table + u'.' + f.name);
            ++datesChecked;
        }
    }
    EXPECT_GT(datesChecked, 5);

    // As of the day of installation: the newest remittance came in 8 days ago, no follow-up
    // is more than a few weeks away, and the open accounts have one.
    const QString accounts = data.file(QStringLiteral("Accounts.ADT"));
    EXPECT_EQ(sqlValue(accounts, QStringLiteral("SELECT max(PLACEDATE) FROM Accounts")).toString(),
              today.addDays(-8).toString(Qt::ISODate));
    EXPECT_EQ(
        count(accounts,
              QStringLiteral("SELECT count(*) FROM Accounts WHERE ACTIVE AND FUDATE = '' AND ACTNUMBER LIKE 'DEMO%'")),
        0);
    EXPECT_LE(sqlValue(accounts, QStringLiteral("SELECT max(FUDATE) FROM Accounts")).toString(),
              today.addDays(45).toString(Qt::ISODate));
}

// What the rest of the system sees: 200 accounts in "Sample" only, with the claim details,
// import log, notes and letters an import and a clerk leave, all readable through the
// storage layer.
TEST(DemoData, SampleGroupHoldsTheWholeDemo)
{
    TestDataFolder data;
    QString error;
    ASSERT_TRUE(InstallDemoData(data.path(), data.connection().startFilesFolder(), Today(), &error));
    const QString accounts = data.file(QStringLiteral("Accounts.ADT"));
    EXPECT_EQ(count(accounts, QStringLiteral("SELECT count(*) FROM Accounts WHERE ACTGRPORD = 3 AND ACTNUMBER "
                                             "LIKE 'DEMO%'")),
              200);
    EXPECT_EQ(count(accounts, QStringLiteral("SELECT count(*) FROM Accounts WHERE ACTGRPORD <> 3 AND ACTNUMBER <> "
                                             "'[Default Account]'")),
              0);
    EXPECT_GE(count(accounts, QStringLiteral("SELECT count(DISTINCT STATTYPE) FROM Accounts WHERE ACTGRPORD = 3")), 8);
    EXPECT_GE(count(accounts, QStringLiteral("SELECT count(DISTINCT DENIALTYPE) FROM Accounts WHERE ACTGRPORD = 3")),
              8);
    EXPECT_GE(count(accounts, QStringLiteral("SELECT count(DISTINCT POLICY1CAR) FROM Accounts WHERE ACTGRPORD = 3")),
              6);
    for (const char* file : {"Notes.ADT", "Letters.ADT", "AdjSvc.ADT", "Services.ADT"}) {
        const QString path = data.file(QString::fromLatin1(file));
        const QString table = QString::fromLatin1(file).section(u'.', 0, 0);
        const QString number = table.startsWith(u"Adj") || table == u"Services" ? QStringLiteral("CLAIMNUMBER")
                                                                                : QStringLiteral("ACTNUMBER");
        EXPECT_GT(count(path, QStringLiteral("SELECT count(*) FROM %1").arg(table)), 0) << file;
        // Every detail row belongs to a demo account of the group.
        EXPECT_EQ(count(path, QStringLiteral("SELECT count(*) FROM %1 WHERE ACTGRPORD <> 3 OR %2 NOT LIKE 'DEMO%'")
                                  .arg(table, number)),
                  0)
            << file;
    }
    // Letters wait for the merge that opening them runs, so they carry that day's values.
    EXPECT_EQ(count(data.file(QStringLiteral("Letters.ADT")),
                    QStringLiteral("SELECT count(*) FROM Letters WHERE instr(LETTER, '[~Current Date~]') = 0")),
              0);
    EXPECT_EQ(count(data.file(QStringLiteral("TransImport.adt")),
                    QStringLiteral("SELECT count(*) FROM TransImport WHERE FILENAME LIKE 'DEMO-ERA-%.835'")),
              8);

    Table sample(&data.connection());
    sample.setIndexName(QStringLiteral("ORDACTNUMBER"));
    ASSERT_TRUE(OpenGroupTable(sample, GroupTable::Accounts, 3));
    EXPECT_EQ(sample.recordCount(), 201); // with the group's default account
}

// Demo rows belong in a new folder only: a folder with any of the tables is left as it was.
TEST(DemoData, RefusedIntoAFolderWithTables)
{
    TestDataFolder data;
    Table notes(&data.connection());
    ASSERT_TRUE(OpenTableFile(notes, QStringLiteral("Notes"), QStringLiteral("Notes"), QStringLiteral("adt")));
    notes.close();
    QString error;
    EXPECT_FALSE(InstallDemoData(data.path(), data.connection().startFilesFolder(), Today(), &error));
    EXPECT_EQ(error, QStringLiteral("The sample accounts go into a new data folder only; %1 already exists.")
                         .arg(QDir::toNativeSeparators(data.file(QStringLiteral("Notes.ADT")))));
    EXPECT_FALSE(QFileInfo::exists(data.file(QStringLiteral("Accounts.ADT"))));
    EXPECT_EQ(count(data.file(QStringLiteral("Notes.ADT")), QStringLiteral("SELECT count(*) FROM Notes")), 0);

    // A program folder without sample accounts installs nothing and says nothing.
    QTemporaryDir noDemo;
    TestDataFolder other;
    EXPECT_TRUE(InstallDemoData(other.path(), noDemo.path(), Today(), &error));
    EXPECT_TRUE(QDir(other.path()).entryList({QStringLiteral("*.adt")}, QDir::Files).isEmpty());
}
