#pragma once
// The menu window's arithmetic: its size and place on a display, and where
// the navigation and letter keys move the highlighted line.
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QStringList>

namespace qv {

// Window size for lines measuring text (widest line, all lines' height as
// the memo lays them out) on a display with work area workArea. frame is the
// room the memo takes around its lines; a window too narrow for the widest
// line also shows a horizontal scroll bar `bar` pixels high.
QSize MenuWindowSize(const QSizeF &text, const QRectF &workArea, int frame = 0, int bar = 0);
// Top-left corner for a window of size at pt (left may be overridden by
// the caller, e.g. just right of a control), kept inside the work area's
// right and bottom edges.
QPoint MenuWindowPos(const QPointF &pt, const QSize &size, const QRectF &workArea);

enum class MenuKey { Up, Down, PageUp, PageDown, Home, End };
// The line a navigation key moves to from line `line` of `count` lines
// (wrapping at either end); -1 when the menu is empty.
int MenuKeyTarget(MenuKey key, int line, int count);

// The first line after `line` (wrapping round, ending with `line` itself)
// whose trimmed text starts with letter, case-insensitive; -1 when none.
int MenuLetterTarget(const QStringList &lines, int line, QChar letter);

} // namespace qv
