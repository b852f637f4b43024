/*
 * The rule that turns a bar value into an entry reads what HistoryBarSeen stored after the
 * previous change: the value, the entry and the time.
 */
#include "search/history/SBInfo.h"

#include <cmath>

namespace qv {

int HistoryBarEntry(const TSBInfo &info, double v, double min, double max, qint64 nowMs)
{
    int b = qRound(v);
    if (!info.managed) {
        const int whole = int(std::trunc(v));
        // Within a second the value is compared with the value last seen: 3.0 to 3.1 gives 4, and
        // 3.0 to 2.9 gives 2. An equal value keeps its rounding.
        const double from = nowMs - info.when < 1000 ? info.prev : double(info.pos);
        if (v > from)
            b = whole + 1;
        else if (v < from)
            b = whole;
    }
    const int lo = qRound(min), hi = qRound(max);
    if (b > hi)
        b = hi;
    if (b < lo)
        b = lo;
    return b;
}

void HistoryBarSeen(TSBInfo &info, double shownValue, int entry, qint64 nowMs)
{
    info.prev = shownValue;
    info.pos = entry;
    info.when = nowMs;
}

} // namespace qv
