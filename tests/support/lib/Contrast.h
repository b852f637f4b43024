#pragma once
// Contrast read from rendered pixels: how well a text, glyph or box outline
// stands out from the ground behind it, as the WCAG contrast ratio.
#include "platform/ui/Palettes.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

#include <ostream>

namespace qvtest {

struct InkReading {
    QColor ground, ink;
    double ratio = 0; // 0: nothing was read (an empty area)
};

inline std::ostream &operator<<(std::ostream &os, const InkReading &r)
{
    return os << r.ratio << ":1, ink " << r.ink.name().toStdString() << " on " << r.ground.name().toStdString();
}

// The colour most pixels of area have: the ground a text or glyph lies on.
inline QColor groundOf(const QImage &img, const QRect &area)
{
    QHash<QRgb, int> counts;
    const QRect r = area.intersected(img.rect());
    QRgb best = 0;
    int most = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = img.pixel(x, y) | 0xFF000000u;
            if (const int n = ++counts[p]; n > most) {
                most = n;
                best = p;
            }
        }
    return QColor::fromRgb(best);
}

// The colour most pixels have in the band of `width` pixels just outside
// area: the ground a control lies on, whatever text stands beside it.
inline QColor groundAround(const QImage &img, const QRect &area, int width = 3)
{
    QHash<QRgb, int> counts;
    const QRect outer = area.adjusted(-width, -width, width, width);
    QRgb best = 0;
    int most = 0;
    for (int y = outer.top(); y <= outer.bottom(); ++y)
        for (int x = outer.left(); x <= outer.right(); ++x) {
            if (area.contains(x, y) || !img.rect().contains(x, y))
                continue;
            const QRgb p = img.pixel(x, y) | 0xFF000000u;
            if (const int n = ++counts[p]; n > most) {
                most = n;
                best = p;
            }
        }
    return QColor::fromRgb(best);
}

// The pixel of area that stands out most from ground: the fully inked part
// of the text or glyph drawn there, and its contrast with the ground.
inline InkReading readInk(const QImage &img, const QRect &area, const QColor &ground)
{
    InkReading out;
    out.ground = ground;
    const QRect r = area.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = QColor::fromRgb(img.pixel(x, y) | 0xFF000000u);
            if (const double ratio = qv::ContrastRatio(c, ground); ratio > out.ratio) {
                out.ratio = ratio;
                out.ink = c;
            }
        }
    return out;
}

// The same on the ground most pixels of area have.
inline InkReading readInk(const QImage &img, const QRect &area)
{
    return readInk(img, area, groundOf(img, area));
}

// A box's edge: the band of `width` pixels just inside area's border, read
// against ground (what lies outside the box).
inline InkReading readEdge(const QImage &img, const QRect &area, const QColor &ground, int width = 2)
{
    InkReading best;
    for (const QRect &side : {QRect(area.left(), area.top() + 3, width, area.height() - 6),
                              QRect(area.right() - width + 1, area.top() + 3, width, area.height() - 6),
                              QRect(area.left() + 3, area.top(), area.width() - 6, width),
                              QRect(area.left() + 3, area.bottom() - width + 1, area.width() - 6, width)}) {
        const InkReading r = readInk(img, side, ground);
        if (r.ratio > best.ratio)
            best = r;
    }
    return best;
}

// A widget as it shows now (its window's pixels, so the ground around it is
// the real one), and area of it in the picture's coordinates.
inline QImage shownPixels(QWidget *w, QRect *area = nullptr)
{
    QWidget *top = w->window();
    const QImage img = top->grab().toImage();
    if (area)
        *area = QRect(w->mapTo(top, QPoint(0, 0)), w->size());
    return img;
}

} // namespace qvtest
