#pragma once

#include <QList>
#include <QRect>
#include <QSize>

class QMdiArea;

// Tile and Cascade of the main window's child windows. The platform's own arrangements
// give a child no less than its minimum size and do not look where that ends: a child
// larger than its tile reaches past the workspace, and the workspace then grows the
// main window past the screen. These keep every child inside the workspace.

// The rectangles, in workspace coordinates, for children with these minimum sizes, in
// order. A child whose minimum is larger than its tile keeps its minimum and is moved
// back inside; only a child larger than the whole workspace sticks out (right and down).
QList<QRect> TileRects(const QSize& workspace, const QList<QSize>& minimums);
// Each child a title bar's height below and right of the one before, two thirds of the
// workspace large (or its minimum); the steps start again at the top left before a child
// would leave the workspace.
QList<QRect> CascadeRects(const QSize& workspace, const QList<QSize>& minimums, int step);

// Apply them to the visible, not minimized children of `area` (maximized ones are made
// normal first) in the order they were opened; Cascade puts the active child last, on top.
void TileSubWindows(QMdiArea* area);
void CascadeSubWindows(QMdiArea* area);
