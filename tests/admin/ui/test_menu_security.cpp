// Menu Security driven as a user would: the options in the order of their numbers, a level
// chosen in the grid written at once to its option, and a level changed at another
// workstation since the grid showed it kept and told.
#include "admin/ui/security.h"

#include "core/settings/settings.h"
#include "core/storage/table_files.h"
#include "support/data_folder.h"
#include "support/qt_print.h"
#include "support/scripted_messages.h"

#include <QComboBox>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace qvr;
using namespace qvr::test;

namespace {

struct SecurityFixture : ::testing::Test {
    TestDataFolder data;
    Table menu{&data.connection()};
    std::unique_ptr<TFrmSecurity> window;
    QTableView* grid = nullptr;

    void SetUp() override
    {
        menu.setIndexName(QStringLiteral("KEY"));
        ASSERT_TRUE(OpenMenu(menu));
        window = std::make_unique<TFrmSecurity>(menu, UserSettings::filePath(data.path(), QStringLiteral("000")));
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->show();
        grid = window->findChild<QTableView*>(QStringLiteral("GridSecurity"));
        ASSERT_TRUE(grid);
        ASSERT_GT(grid->model()->rowCount(), 2);
    }

    QString option(int row) { return grid->model()->index(row, 0).data().toString(); }
    int shown(int row) { return grid->model()->index(row, 1).data().toInt(); }
    int onFile(const QString& option)
    {
        return sqlValue(data.file(QStringLiteral("Menu.adt")),
                        QStringLiteral("SELECT MENU_ACCES FROM Menu WHERE MENU_DESC = '%1'").arg(option))
            .toInt();
    }
    // Opens the level's drop-down on the row and picks a level, as a click would.
    void choose(int row, int level)
    {
        const QModelIndex at = grid->model()->index(row, 1);
        grid->setCurrentIndex(at);
        grid->edit(at);
        auto* box = qobject_cast<QComboBox*>(grid->indexWidget(at));
        ASSERT_TRUE(box);
        ASSERT_EQ(box->objectName(), QStringLiteral("CmBxAccessLevel"));
        box->setCurrentIndex(level - 1);
        Q_EMIT box->activated(level - 1);
    }
    // Moves off the level column, which ends its drop-down.
    void leaveCell(int row) { grid->setCurrentIndex(grid->model()->index(row, 0)); }
};

} // namespace

TEST_F(SecurityFixture, ALevelChangedElsewhereIsKeptAndTold)
{
    const int row = 2;
    const QString name = option(row);
    const int theirs = shown(row) == 7 ? 8 : 7;
    const int mine = theirs == 3 ? 4 : 3;
    {
        Table other(&data.connection());
        other.setIndexName(QStringLiteral("KEY"));
        ASSERT_TRUE(OpenMenu(other));
        for (bool more = other.first(); more && other["MENU_DESC"].asString() != name; more = other.next()) {
        }
        ASSERT_EQ(other["MENU_DESC"].asString(), name);
        ASSERT_TRUE(other.edit() && other["MENU_ACCES"].setValue(theirs) && other.post());
    }

    ScriptedMessages messages;
    messages.expect(MsgKind::Information, QStringLiteral("The access level of \"") + name +
                                              QStringLiteral("\" was changed to %1 at another workstation.  That "
                                                             "change was kept; your choice of %2 was not saved.")
                                                  .arg(theirs)
                                                  .arg(mine));
    choose(row, mine);
    messages.verify();
    EXPECT_EQ(shown(row), theirs) << "the grid shows the level in force";
    leaveCell(row);
    EXPECT_EQ(onFile(name), theirs) << "leaving the cell does not offer the refused choice again";

    // Chosen again, now over the level the grid shows: saved without a word.
    choose(row, mine);
    leaveCell(row);
    messages.verify();
    EXPECT_EQ(shown(row), mine);
    EXPECT_EQ(onFile(name), mine);
}

TEST(MenuSecurityWindow, ListsTheOptionsInNumberOrder)
{
    TestDataFolder data;
    Table menu(&data.connection());
    menu.setIndexName(QStringLiteral("KEY"));
    ASSERT_TRUE(OpenMenu(menu));
    const QString file = data.file(QStringLiteral("Menu.adt"));
    const int options = sqlValue(file, QStringLiteral("SELECT COUNT(*) FROM Menu")).toInt();
    ASSERT_GT(options, 12);

    TFrmSecurity window(menu, UserSettings::filePath(data.path(), QStringLiteral("001")));
    auto* grid = window.findChild<QTableView*>(QStringLiteral("GridSecurity"));
    ASSERT_TRUE(grid);
    QAbstractItemModel* model = grid->model();
    ASSERT_EQ(model->rowCount(), options);
    for (int row = 0; row < options; ++row) {
        const QString expected =
            sqlValue(file, QStringLiteral("SELECT MENU_DESC FROM Menu ORDER BY CAST(MENU_KEY AS INTEGER) LIMIT 1 "
                                          "OFFSET %1")
                               .arg(row))
                .toString();
        EXPECT_EQ(model->index(row, MenuSecurityModel::Description).data().toString(), expected) << "row " << row;
    }

    // The level lands on the option of the row, wherever the row sorts.
    const QString tenth = sqlValue(file, QStringLiteral("SELECT MENU_DESC FROM Menu WHERE MENU_KEY = '10'")).toString();
    const QModelIndexList found =
        model->match(model->index(0, MenuSecurityModel::Description), Qt::DisplayRole, tenth, 1, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    ASSERT_TRUE(model->setData(found[0].siblingAtColumn(MenuSecurityModel::AccessLevel), 7, Qt::EditRole));
    EXPECT_EQ(sqlValue(file, QStringLiteral("SELECT MENU_ACCES FROM Menu WHERE MENU_KEY = '10'")).toInt(), 7);
}
