#include "app/single_instance.h"

#include <QSignalSpy>
#include <QUuid>
#include <gtest/gtest.h>

TEST(SingleInstance, SecondCopyRaisesTheFirst)
{
    const QString name = QStringLiteral("qvr-test-") + QUuid::createUuid().toString(QUuid::Id128);
    SingleInstance first(name);
    ASSERT_TRUE(first.claim());
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);
    SingleInstance second(name);
    EXPECT_FALSE(second.claim());
    EXPECT_TRUE(raised.wait(5000));
}
