// The Menu Security window over the shipped Menu.adt: the options in the order of their
// numbers, and a level chosen in the grid written to the option it was chosen for.
#include "admin/ui/security.h"

#include "core/settings/settings.h"
#include "core/storage/table_files.h"
#include "support/data_folder.h"
#include "support/qt_print.h"

#include <QTableView>
#include <gtest/gtest.h>

using namespace qvr;
using namespace qvr::test;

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
