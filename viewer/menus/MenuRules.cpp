/*
 * Computes where and how large the menu window is on a display, and which line the navigation and
 * letter keys move to. All functions are pure.
 */
#include "viewer/menus/MenuRules.h"

#include <algorithm>
#include <cmath>

namespace qv {

QSize MenuWindowSize(const QSizeF &text, const QRectF &workArea, int frame, int bar)
{
    // Example: text 700×300, work area 1200 wide, frame 4, bar 16: width 740 exceeds 600, so it
    // becomes 600; 600 is less than 704, so the height becomes 304+16=320.
    double width = std::max(text.width() + 40, 240.0);
    // As tall as the lines: the window has no caption of its own to allow for.
    double height = text.height() + frame;
    if (width > workArea.width() / 2) {
        width = std::ceil(workArea.width() / 2);
        if (width < text.width() + frame)
            height += bar;
    }
    if (workArea.height() < height)
        height = std::ceil(workArea.height());
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

QPoint MenuWindowPos(const QPointF &pt, const QSize &size, const QRectF &workArea)
{
    // Only the right and bottom edges are enforced: the corner moves left or up; nothing stops it
    // going past the left or top edge.
    const int left = std::min(int(std::floor(pt.x())), int(std::floor(workArea.right())) - size.width());
    const int top = std::min(int(std::floor(pt.y())), int(std::floor(workArea.bottom())) - size.height());
    return QPoint(left, top);
}

int MenuKeyTarget(MenuKey key, int line, int count)
{
    if (count <= 0)
        return -1;
    line = std::clamp(line, 0, count - 1);
    int step = 0;
    switch (key) {
    case MenuKey::Up:
        step = -1;
        break;
    case MenuKey::Down:
        step = 1;
        break;
    case MenuKey::PageUp:
        step = -10;
        break;
    case MenuKey::PageDown:
        step = 10;
        break;
    case MenuKey::Home:
        step = -line;
        break;
    case MenuKey::End:
        step = count - line;
        break;
    }
    int t = line + step;
    if (t < 0)
        t = (key == MenuKey::Up || line == 0) ? count - 1 : 0;
    else if (t >= count) {
        if (key == MenuKey::Down || line == count - 1)
            t = 0;
        else
            t = count - 1;
    }
    return t;
}

int MenuLetterTarget(const QStringList &lines, int line, QChar letter)
{
    const int n = int(lines.size());
    if (n == 0 || !letter.isLetter())
        return -1;
    line = std::clamp(line, 0, n - 1);
    // Searching starts after line, so pressing the same letter again cycles through the matching
    // lines; k==n checks line itself last.
    for (int k = 1; k <= n; ++k) {
        const int i = (line + k) % n;
        if (lines[i].trimmed().startsWith(letter, Qt::CaseInsensitive))
            return i;
    }
    return -1;
}

} // namespace qv
