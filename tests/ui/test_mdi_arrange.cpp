// Tile and Cascade of child windows: every child at least its minimum size and inside
// the workspace, unless it is larger than the workspace itself.
#include "ui/mdi_arrange.h"

#include "support/qt_print.h"

#include <gtest/gtest.h>

namespace {

// Inside the workspace, or pinned to its top left along a side it is too large for.
void expectInside(const QRect& r, const QSize& workspace, const QSize& minimum, const char* what)
{
    SCOPED_TRACE(what);
    EXPECT_GE(r.width(), minimum.width());
    EXPECT_GE(r.height(), minimum.height());
    EXPECT_GE(r.left(), 0);
    EXPECT_GE(r.top(), 0);
    if (r.width() <= workspace.width())
        EXPECT_LE(r.left() + r.width(), workspace.width());
    else
        EXPECT_EQ(r.left(), 0);
    if (r.height() <= workspace.height())
        EXPECT_LE(r.top() + r.height(), workspace.height());
    else
        EXPECT_EQ(r.top(), 0);
}

} // namespace

TEST(MdiArrange, TilesFillTheWorkspaceAndKeepChildrenInside)
{
    const QSize workspace(1116, 640);
    const QSize small(373, 230);
    const QSize center(816, 630); // larger than any tile of two or more
    const struct {
        const char* what;
        QList<QSize> minimums;
    } cases[] = {
        {"one", {small}},
        {"two small", {small, small}},
        {"three small: the last row shares the width", {small, small, small}},
        {"the large one first", {center, small, small}},
        {"the large one last", {small, small, small, small, center}},
        {"larger than the workspace", {QSize(1200, 700), small}},
    };
    for (const auto& c : cases) {
        const QList<QRect> rects = TileRects(workspace, c.minimums);
        ASSERT_EQ(rects.size(), c.minimums.size()) << c.what;
        for (qsizetype i = 0; i < rects.size(); ++i)
            expectInside(rects[i], workspace, c.minimums[i], c.what);
    }
    // Children that fit their tiles cover the workspace without overlapping.
    const QList<QRect> three = TileRects(workspace, {small, small, small});
    EXPECT_EQ(three[0], QRect(0, 0, 558, 320));
    EXPECT_EQ(three[1], QRect(558, 0, 558, 320));
    EXPECT_EQ(three[2], QRect(0, 320, 1116, 320));
    EXPECT_TRUE(TileRects(workspace, {}).isEmpty());
}

TEST(MdiArrange, CascadeStepsAndStartsAgainInside)
{
    const QSize workspace(900, 500);
    QList<QSize> minimums(12, QSize(200, 150));
    minimums[3] = QSize(816, 630); // taller than the workspace
    const QList<QRect> rects = CascadeRects(workspace, minimums, 30);
    ASSERT_EQ(rects.size(), minimums.size());
    for (qsizetype i = 0; i < rects.size(); ++i)
        expectInside(rects[i], workspace, minimums[i], "cascade");
    EXPECT_EQ(rects[0], QRect(0, 0, 600, 333));
    EXPECT_EQ(rects[1], QRect(30, 30, 600, 333));
    EXPECT_EQ(rects[3].topLeft(), QPoint(0, 0)) << "too tall to step down";
    EXPECT_EQ(rects[4].topLeft(), QPoint(30, 30));
}
