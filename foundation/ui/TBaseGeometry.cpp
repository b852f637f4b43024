/*
 * Converts window places and splitter entries between their stored text and pixel numbers, with no
 * widgets involved. parsePlace and formatPlace read and write "L,T@W,H", and fittingDisplay checks
 * a stored top-left against the display work areas. splitPlacement turns an entry's fraction of a
 * client area into a control size and a splitter position.
 */
#include "foundation/ui/TBaseGeometry.h"

#include <QLocale>

#include <cfenv>
#include <cmath>

namespace qv::geometry {

QString formatPlace(const Place &p)
{
    return QStringLiteral("%1,%2@%3,%4").arg(p.left).arg(p.top).arg(p.width).arg(p.height);
}

namespace {
std::optional<int> decimal(QStringView s)
{
    bool ok = false;
    const int v = s.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return v;
}
} // namespace

std::optional<Place> parsePlace(const QString &entry)
{
    const qsizetype c1 = entry.indexOf(QLatin1Char(','));
    // The first comma needs at least one character before it; "10,20@800,600" splits at 2, 5 and 9
    // into 10, 20, 800 and 600.
    if (c1 < 1)
        return std::nullopt;
    const qsizetype at = entry.indexOf(QLatin1Char('@'), c1);
    if (at < 0)
        return std::nullopt;
    const qsizetype c2 = entry.indexOf(QLatin1Char(','), at);
    if (c2 < 0)
        return std::nullopt;
    const QStringView v(entry);
    const auto l = decimal(v.mid(0, c1));
    const auto t = decimal(v.mid(c1 + 1, at - c1 - 1));
    const auto w = decimal(v.mid(at + 1, c2 - at - 1));
    const auto h = decimal(v.mid(c2 + 1));
    if (!l || !t || !w || !h)
        return std::nullopt;
    return Place{*l, *t, *w, *h};
}

bool fitsWorkArea(const QRect &a, int left, int top)
{
    // Example: in a 1920 by 1080 area at the origin, left 1800 fails because 1800 + 200 exceeds
    // 1920.
    return a.left() <= left && left + kFitWidth <= a.left() + a.width() && a.top() <= top &&
           top + kFitHeight <= a.top() + a.height();
}

int fittingDisplay(const QList<QRect> &workAreas, int left, int top)
{
    for (int i = 0; i < workAreas.size(); ++i)
        if (fitsWorkArea(workAreas[i], left, top))
            return i;
    return -1;
}

std::optional<ClientSize> splitterClientSize(int outerWidth, int outerHeight)
{
    // Example: 816 by 639 gives a client area of 800 by 600.
    if (outerHeight <= kFrameHeight || outerWidth <= kFrameWidth)
        return std::nullopt;
    return ClientSize{float(outerWidth - kFrameWidth), float(outerHeight - kFrameHeight)};
}

int roundHalfToEven(double v)
{
    // The caller's rounding mode is restored afterwards; halves go to even, so 2.5 gives 2 and 3.5
    // gives 4.
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(v);
    std::fesetround(saved);
    return int(r);
}

int roundUp(double v)
{
    const double nearest = std::round(v);
    // The tolerance scales with the value, so 2.0000000001 counts as 2 while 2.1 gives 3.
    if (std::fabs(v - nearest) <= 1e-9 * std::max(1.0, std::fabs(v)))
        return int(nearest);
    return int(std::ceil(v));
}

std::optional<double> splitterFraction(const QString &entry)
{
    const qsizetype comma = entry.indexOf(QLatin1Char(','));
    if (comma < 0)
        return std::nullopt;
    const QString text = entry.mid(comma + 1);
    bool ok = false;
    // The user's format is tried before the C one, so both "0,2500" and "0.2500" read in a comma
    // locale; the negated range test also rejects NaN.
    double f = QLocale::system().toDouble(text, &ok);
    if (!ok)
        f = QLocale::c().toDouble(text, &ok);
    if (!ok || !(f >= 0.0 && f <= 1.0))
        return std::nullopt;
    return f;
}

std::optional<SplitPlacement> splitPlacement(const QString &entry, float w, float h)
{
    const bool vertical = entry.startsWith(QLatin1String("VertSplit="));
    if (!vertical && !entry.startsWith(QLatin1String("HorzSplit=")))
        return std::nullopt;
    const auto f = splitterFraction(entry);
    if (!f)
        return std::nullopt;
    SplitPlacement p;
    p.vertical = vertical;
    p.secondShown = entry.contains(QLatin1String("true"));
    const double extent = vertical ? double(w) : double(h);
    // Vertical splits round halves to even and horizontal ones round up, so half of 301 is 150
    // across but 151 down.
    const int at = vertical ? roundHalfToEven(extent * *f) : roundUp(extent * *f);
    p.splitterPos = at;
    p.firstSize = p.secondShown ? at : int(std::lround(extent));
    return p;
}

QString splitterEntry(bool vertical, bool secondShown, double fraction)
{
    return QLatin1String(vertical ? "VertSplit=" : "HorzSplit=") + QLatin1String(secondShown ? "true" : "false") +
           QLatin1Char(',') + QLocale::system().toString(fraction, 'f', 4);
}

} // namespace qv::geometry
