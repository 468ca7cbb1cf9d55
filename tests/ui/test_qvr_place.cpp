/*
 * Checks how a window's place is written to an INI file and read back, for plain windows and for
 * children of an MDI area. The usual path is a round trip: one window is moved and saved, then a
 * second one of the same name is restored from the same file and must take the same geometry.
 * Other tests write the entry by hand or start with none. An entry ends in the normal rectangle as
 * left, top, right and bottom, where right is left plus width and bottom is top plus height.
 */
#include "core/settings/ini_file.h"
#include "support/qt_print.h"
#include "support/window_test_util.h"
#include "ui/qvr_place.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace qvr;

namespace {

// gtest builds a new fixture for each test, so no test sees a place saved by another.
class QvrPlaceTest : public ::testing::Test {
protected:
    QString settingsFile() const { return m_dir.filePath("Users/001.cfg"); }
    void SetUp() override { ASSERT_TRUE(QDir(m_dir.path()).mkpath("Users")); }

    // A fresh window of that name whose placement lives in the test's settings file.
    std::unique_ptr<QWidget> makeWindow(const char* name, TQVRPlace** place) const
    {
        // The name is set before the TQVRPlace is made, because the entry is stored under it.
        auto window = std::make_unique<QWidget>();
        window->setObjectName(name);
        *place = new TQVRPlace(window.get());
        (*place)->setIniFileName(settingsFile());
        return window;
    }

    QTemporaryDir m_dir;
};

TEST_F(QvrPlaceTest, NormalWindowComesBackWhereItWas)
{
    TQVRPlace* place = nullptr;
    auto first = makeWindow("FrmPayers", &place);
    first->show();
    first->setGeometry(110, 120, 400, 300);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(first.get()));
    ASSERT_TRUE(place->SavePlacement());
    // Right is 110 + 400 = 510 and bottom 120 + 300 = 420, one more than QRect::right() and
    // bottom() would give. The second number is 1 for a normal window and 3 for a maximized one.
    // The section is spelled "screens" here and "Screens" elsewhere, so the lookup has to ignore
    // case.
    EXPECT_EQ(IniFile(settingsFile()).readString("screens", "FrmPayers"), "0,1,-1,-1,-1,-1,110,120,510,420");

    auto second = makeWindow("FrmPayers", &place);
    ASSERT_TRUE(place->RestorePlacement());
    second->show();
    EXPECT_EQ(second->geometry(), QRect(110, 120, 400, 300));
    EXPECT_FALSE(second->isMaximized());
}

TEST_F(QvrPlaceTest, MaximizedWindowKeepsItsNormalRectangle)
{
    TQVRPlace* place = nullptr;
    auto first = makeWindow("MainForm", &place);
    first->setGeometry(60, 70, 500, 350);
    first->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(first.get()));
    first->showMaximized();
    // Waits for the new width as well as the state, so that the current geometry really differs
    // from the normal rectangle when the place is saved. The entry must still hold 60 + 500 = 560
    // and 70 + 350 = 420.
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->isMaximized() && first->width() > 500; }));
    ASSERT_TRUE(place->SavePlacement());
    EXPECT_EQ(IniFile(settingsFile()).readString("Screens", "MainForm"), "0,3,-1,-1,-1,-1,60,70,560,420");

    auto second = makeWindow("MainForm", &place);
    ASSERT_TRUE(place->RestorePlacement());
    second->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return second->isMaximized(); }));
    second->showNormal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !second->isMaximized(); }));
    EXPECT_EQ(second->geometry(), QRect(60, 70, 500, 350));
}

TEST_F(QvrPlaceTest, NothingIsRestoredWithoutARealNormalRectangle)
{
    // The second value has left and right both at 300, so its width is zero. The third has nine
    // numbers in place of ten: the bottom edge is absent. Either way the geometry set below must
    // stay untouched.
    for (const char* value : {"", "0,1,-1,-1,-1,-1,300,10,300,400", "0,1,-1,-1,-1,-1,100,50,900"}) {
        SCOPED_TRACE(value);
        ASSERT_TRUE(IniFile(settingsFile()).writeString("Screens", "FrmUsers", value));
        TQVRPlace* place = nullptr;
        auto window = makeWindow("FrmUsers", &place);
        window->setGeometry(10, 20, 200, 100);
        EXPECT_FALSE(place->RestorePlacement());
        EXPECT_EQ(window->geometry(), QRect(10, 20, 200, 100));
    }
}

TEST_F(QvrPlaceTest, DefaultsToTheWindowNameInTheUserFolderFile)
{
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    // Points the user's configuration folder into the temporary one, so that the save leaves the
    // real settings alone. The old value is put back before the checks.
    qputenv("XDG_CONFIG_HOME", m_dir.filePath("config").toUtf8());
    QWidget window;
    window.setObjectName("FrmAddKeyword");
    TQVRPlace place(&window);
    window.setGeometry(5, 6, 300, 200);
    const bool saved = place.SavePlacement();
    const QString text = IniFile(m_dir.filePath("config/Quorvane/RAZIDU.INI")).readString("Screens", "FrmAddKeyword");
    if (oldConfig.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
    EXPECT_TRUE(saved);
    EXPECT_EQ(place.iniFileName(), "RAZIDU.INI");
    EXPECT_EQ(text, "0,1,-1,-1,-1,-1,5,6,305,206");
}

TEST_F(QvrPlaceTest, MdiChildIsPlacedThroughItsSubWindow)
{
    QMainWindow main;
    auto* area = new QMdiArea(&main);
    main.setCentralWidget(area);
    main.resize(1000, 800);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

    auto openChild = [&](TQVRPlace** place) {
        auto* form = new QWidget;
        form->setObjectName("FrmAccountCenter");
        *place = new TQVRPlace(form);
        (*place)->setIniFileName(settingsFile());
        // The place was made while the form had no frame yet, so it has to find the sub-window
        // later, when it saves or restores.
        QMdiSubWindow* sub = area->addSubWindow(form);
        sub->show();
        return sub;
    };

    TQVRPlace* place = nullptr;
    QMdiSubWindow* first = openChild(&place);
    first->setGeometry(30, 40, 420, 310);
    first->showMaximized();
    ASSERT_TRUE(place->SavePlacement());
    // This is the frame's rectangle from before it was maximized: 30 + 420 = 450 and 40 + 310 =
    // 350.
    EXPECT_EQ(IniFile(settingsFile()).readString("Screens", "FrmAccountCenter"), "0,3,-1,-1,-1,-1,30,40,450,350");
    first->close();
    delete first;

    QMdiSubWindow* second = openChild(&place);
    ASSERT_TRUE(place->RestorePlacement());
    EXPECT_TRUE(second->isMaximized());
    second->showNormal();
    EXPECT_EQ(second->geometry(), QRect(30, 40, 420, 310));
}

// A window opened without a saved place lies fully inside the MDI area, however the area
// placed it and whatever smallest size it was given for larger screens.
TEST_F(QvrPlaceTest, FirstOpenedMdiChildLiesInsideTheArea)
{
    QMainWindow main;
    auto* area = new QMdiArea(&main);
    main.setCentralWidget(area);
    main.resize(700, 450);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    const QRect workspace = area->viewport()->rect();

    const struct {
        const char* name;
        QSize smallest;
        QPoint placedAt;
    } cases[] = {
        {"placed off the right and bottom edges", QSize(300, 200), QPoint(500, 300)},
        {"placed off the top left corner", QSize(300, 200), QPoint(-80, -40)},
        {"smallest size larger than the area", QSize(808, 600), QPoint(0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* form = new QWidget;
        form->setObjectName("FrmAccountGroups");
        form->setMinimumSize(c.smallest);
        auto* list = new QListWidget(form);
        auto* buttons = new QVBoxLayout;
        for (const char* text : {"New", "Delete", "Properties...", "Close"})
            buttons->addWidget(new QPushButton(QString::fromLatin1(text), form));
        buttons->addStretch(1);
        auto* layout = new QHBoxLayout(form);
        layout->addWidget(list, 1);
        layout->addLayout(buttons);
        auto* place = new TQVRPlace(form);
        place->setIniFileName(settingsFile());

        // As the main window adds its children: at a size of its own, where the area put it.
        QMdiSubWindow* sub = area->addSubWindow(form);
        sub->setMinimumSize(form->minimumSize() + QSize(8, 30));
        // The first two cases come to 560 x 360, which at (500, 300) would reach to 1060 and 660.
        // The third comes to 816 x 630, larger than the whole 700 x 450 main window, so
        // PlaceOnOpen() has to go below the given minimum to fit it.
        sub->resize(qMax(sub->minimumWidth(), 560), qMax(sub->minimumHeight(), 360));
        sub->move(c.placedAt);
        sub->show();
        EXPECT_FALSE(place->PlaceOnOpen()) << "nothing saved";
        EXPECT_TRUE(workspace.contains(sub->geometry()))
            << ::testing::PrintToString(sub->geometry()) << " in " << ::testing::PrintToString(workspace);
        EXPECT_EQ(qvr::test::buttonsOutOfSight(form), QStringList());
        // Shrinking has a floor: the form may lose the minimum size it was given, but not the size
        // its list and buttons need.
        EXPECT_GE(form->width(), form->minimumSizeHint().width());
        EXPECT_GE(form->height(), form->minimumSizeHint().height());
        delete sub;
    }
}

// The form has no object name, so setEntry() supplies the key. The saved 400 x 300 rectangle fits
// the area and must come back unadjusted.
TEST_F(QvrPlaceTest, SavedPlaceOfAnMdiChildIsKeptAsSaved)
{
    QMainWindow main;
    auto* area = new QMdiArea(&main);
    main.setCentralWidget(area);
    main.resize(700, 450);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    ASSERT_TRUE(IniFile(settingsFile()).writeString("Screens", "Users", "0,1,-1,-1,-1,-1,20,30,420,330"));
    auto* form = new QWidget;
    auto* place = new TQVRPlace(form);
    place->setIniFileName(settingsFile());
    place->setEntry("Users");
    QMdiSubWindow* sub = area->addSubWindow(form);
    sub->show();
    EXPECT_TRUE(place->PlaceOnOpen());
    EXPECT_EQ(sub->geometry(), QRect(20, 30, 400, 300));
}

} // namespace
