#include "ui/mdi_arrange.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QtMath>

namespace {

// A child of at least its minimum size on `cell`, moved back inside the workspace where
// it would reach past it.
QRect fitInside(const QRect& cell, const QSize& minimum, const QSize& workspace)
{
    const QSize size = cell.size().expandedTo(minimum);
    const int x = qMax(0, qMin(cell.x(), workspace.width() - size.width()));
    const int y = qMax(0, qMin(cell.y(), workspace.height() - size.height()));
    return QRect(QPoint(x, y), size);
}

QList<QMdiSubWindow*> arrangedChildren(QMdiArea* area)
{
    QList<QMdiSubWindow*> children;
    for (QMdiSubWindow* sub : area->subWindowList(QMdiArea::CreationOrder)) {
        if (sub->isHidden() || sub->isMinimized())
            continue;
        if (sub->isMaximized())
            sub->showNormal();
        children.append(sub);
    }
    return children;
}

void apply(QMdiArea* area, const QList<QMdiSubWindow*>& children, const QList<QRect>& rects)
{
    QMdiSubWindow* active = area->activeSubWindow();
    for (qsizetype i = 0; i < qMin(children.size(), rects.size()); ++i)
        children[i]->setGeometry(rects[i]);
    if (active)
        area->setActiveSubWindow(active);
}

QList<QSize> minimumsOf(const QList<QMdiSubWindow*>& children)
{
    QList<QSize> minimums;
    for (QMdiSubWindow* sub : children)
        minimums.append(sub->minimumSize().expandedTo(sub->minimumSizeHint()));
    return minimums;
}

} // namespace

QList<QRect> TileRects(const QSize& workspace, const QList<QSize>& minimums)
{
    QList<QRect> rects;
    const int n = int(minimums.size());
    if (n == 0 || workspace.isEmpty())
        return rects;
    const int columns = qMax(1, int(qCeil(qSqrt(qreal(n)))));
    const int rows = (n + columns - 1) / columns;
    const int rowHeight = workspace.height() / rows;
    for (int i = 0; i < n; ++i) {
        const int row = i / columns;
        const int column = i % columns;
        // The last row shares the whole width among the children left for it.
        const int inRow = row == rows - 1 ? n - row * columns : columns;
        const int width = workspace.width() / inRow;
        const int x = column * width;
        const int y = row * rowHeight;
        const int w = column == inRow - 1 ? workspace.width() - x : width;
        const int h = row == rows - 1 ? workspace.height() - y : rowHeight;
        rects.append(fitInside(QRect(x, y, w, h), minimums[i], workspace));
    }
    return rects;
}

QList<QRect> CascadeRects(const QSize& workspace, const QList<QSize>& minimums, int step)
{
    QList<QRect> rects;
    const QSize base(workspace.width() * 2 / 3, workspace.height() * 2 / 3);
    step = qMax(1, step);
    int offset = 0;
    for (const QSize& minimum : minimums) {
        const QSize size = base.expandedTo(minimum);
        if (offset + size.width() > workspace.width() || offset + size.height() > workspace.height())
            offset = 0;
        rects.append(fitInside(QRect(QPoint(offset, offset), size), minimum, workspace));
        offset += step;
    }
    return rects;
}

void TileSubWindows(QMdiArea* area)
{
    const QList<QMdiSubWindow*> children = arrangedChildren(area);
    apply(area, children, TileRects(area->viewport()->size(), minimumsOf(children)));
}

void CascadeSubWindows(QMdiArea* area)
{
    QList<QMdiSubWindow*> children = arrangedChildren(area);
    // The active child comes last, on top of the others, whose title bars show above it.
    if (QMdiSubWindow* active = area->activeSubWindow(); children.removeOne(active))
        children.append(active);
    const int step = area->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, area);
    apply(area, children, CascadeRects(area->viewport()->size(), minimumsOf(children), step));
    for (QMdiSubWindow* sub : children)
        sub->raise();
}
