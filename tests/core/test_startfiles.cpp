// The generated StartFiles/: every template of the catalogue is an ordinary SQLite file
// holding its table, fields and named indexes, and the shipped rows are there.
#include "core/storage/catalogue.h"
#include "support/data_folder.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace qvr;
using namespace qvr::test;

// Holds the generated StartFiles folder against the catalogue the program is built with. It
// queries the .adt files with plain SQL through sqlValue, not through a Table, so a fault in the
// cursor code cannot hide one in the files. The first test takes what to expect from catalogue();
// the second counts particular rows by conditions written out here.
TEST(StartFiles, EveryTemplateHoldsItsTableFieldsAndIndexes)
{
    const QString folder = QStringLiteral(QVR_PROGRAM_DIR "/StartFiles/");
    for (const TableDef& def : catalogue()) {
        const QString name = QString::fromLatin1(def.name);
        const QString path = folder + name + QStringLiteral(".adt");
        ASSERT_TRUE(QFile::exists(path)) << name.toStdString();
        EXPECT_EQ(sqlValue(path, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        EXPECT_EQ(sqlValue(path, QStringLiteral("SELECT count(*) FROM pragma_table_info('%1')").arg(name)).toInt(),
                  int(def.fields.size()) + 2)
            << name.toStdString();
        for (const IndexDef& ix : def.indexes) {
            EXPECT_EQ(sqlValue(path, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='index' AND name='%1'")
                                         .arg(QLatin1StringView(ix.name)))
                          .toInt(),
                      1)
                << name.toStdString() << " " << ix.name;
        }
    }
}

TEST(StartFiles, ShippedRows)
{
    const QString folder = QStringLiteral(QVR_PROGRAM_DIR "/StartFiles/");
    // The table name is the file name less its last four characters, so Users.adt is asked for
    // table Users.
    const auto count = [&](const char* file, const char* where) {
        return sqlValue(folder + QLatin1StringView(file),
                        QStringLiteral("SELECT count(*) FROM %1 WHERE %2")
                            .arg(QLatin1StringView(file).chopped(4), QLatin1StringView(where)))
            .toInt();
    };
    EXPECT_EQ(count("Users.adt", "EMPMSNUM='000' AND EMPLEVEL=10"), 1);
    EXPECT_EQ(count("AccountGroups.adt", "ACTGRPNAME IN ('Working','Resolved','Sample')"), 3);
    EXPECT_EQ(count("Accounts.adt", "ACTNUMBER='[Default Account]'"), 3);
    EXPECT_EQ(count("Fields.adt", "ACTNUMBER='[Default Account]'"), 3);
    // The condition 1 holds for any row, so this counts the whole table.
    EXPECT_EQ(count("Config.adt", "1"), 1);
    // The X12 code lists keep deactivated codes, marked as such.
    EXPECT_EQ(count("AnsiCAS02.adt", "Code='45'"), 1);
    EXPECT_GT(count("AnsiCAS02.adt", "STATUS LIKE 'deactivated%'"), 0);
    EXPECT_GT(count("AnsiLQ02.adt", "STATUS LIKE 'deactivated%'"), 0);
    EXPECT_EQ(count("AnsiCLP02.adt", "1"), 10);
}
