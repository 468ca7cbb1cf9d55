#include "core/settings/placement.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

using namespace qvr;

namespace qvr {
void PrintTo(const PlacementValue& value, std::ostream* os)
{
    *os << formatPlacement(value).toStdString();
}
} // namespace qvr

namespace {

struct ParseCase {
    const char* what;
    QString text;
    PlacementValue expected;
    bool restorable;
};

TEST(Placement, ReadsTheTenFields)
{
    const ParseCase cases[] = {
        {"complete", "2,3,-1,-1,-8,-8,100,50,900,650", {2, 3, -1, -1, -8, -8, 100, 50, 900, 650}, true},
        {"empty", "", {}, false},
        // The ninth comma is missing: field 9 is 0, field 10 takes what is left.
        {"missing ninth comma", "0,1,-1,-1,-1,-1,100,50,900", {0, 1, -1, -1, -1, -1, 100, 50, 0, 900}, false},
        {"missing comma, still left of right",
         "0,1,-1,-1,-1,-1,-50,10,20",
         {0, 1, -1, -1, -1, -1, -50, 10, 0, 20},
         true},
        {"missing seventh comma", "0,1,-1,-1,-1,-1,100", {0, 1, -1, -1, -1, -1, 0, 0, 0, 100}, false},
        {"not numbers", "0,1,a,12abc,-1,-1,10,10,500,4x", {0, 1, 0, 0, -1, -1, 10, 10, 500, 0}, true},
        {"left equals right", "0,1,-1,-1,-1,-1,300,10,300,400", {0, 1, -1, -1, -1, -1, 300, 10, 300, 400}, false},
        // Only 40 characters are read: the "9" after them is not part of field 10.
        {"read cut at 40",
         "0,1,-1,-1,-1,-1,1000,1000,20000,123456789",
         {0, 1, -1, -1, -1, -1, 1000, 1000, 20000, 12345678},
         true},
        // Field 10 is at most ten characters.
        {"field ten limited", "0,0,0,0,0,0,0,0,1,123456789012", {0, 0, 0, 0, 0, 0, 0, 0, 1, 1234567890}, true},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.what);
        const PlacementValue value = parsePlacement(c.text);
        EXPECT_EQ(formatPlacement(value), formatPlacement(c.expected));
        EXPECT_EQ(value.isRestorable(), c.restorable);
    }
}

TEST(Placement, WrittenValueIsCutAtFortyCharacters)
{
    const PlacementValue wide{0, 1, -1, -1, -1, -1, -32000, -32000, -31000, -31000};
    const QString text = formatPlacement(wide);
    EXPECT_EQ(text, "0,1,-1,-1,-1,-1,-32000,-32000,-31000,-31");
    EXPECT_EQ(parsePlacement(text).normalBottom, -31);

    const PlacementValue usual{0, 3, -1, -1, -1, -1, 120, 80, 1020, 780};
    EXPECT_EQ(parsePlacement(formatPlacement(usual)), usual);
}

} // namespace
