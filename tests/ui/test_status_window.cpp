/*
 * Shows the real status window and checks that it opens centred and not modal, and that its label
 * and bar follow the values given.
 */
#include "ui/status_window.h"
#include "support/qt_print.h"

#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(StatusWindow, ShowsCentredAndKeepsTheBarInRange)
{
    TFrmStatus status;
    status.showStatus();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&status));
    const QPoint offset = status.frameGeometry().center() - status.screen()->availableGeometry().center();
    // Centres are whole pixels, so rounding may cost one on each axis.
    EXPECT_LE(offset.manhattanLength(), 2);
    EXPECT_FALSE(status.isModal());

    auto* label = status.findChild<QLabel*>("LblStatus");
    auto* bar = status.findChild<QProgressBar*>("ProgressBar1");
    ASSERT_TRUE(label && bar);
    // 150 is cut to 100 here, and -5 to 0 below.
    status.setStatus("Importing claim 7 of 9", 150);
    EXPECT_EQ(label->text(), "Importing claim 7 of 9");
    EXPECT_EQ(bar->value(), 100);
    status.setPosition(-5);
    EXPECT_EQ(bar->value(), 0);
}

} // namespace
