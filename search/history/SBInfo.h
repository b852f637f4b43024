#pragma once
// The state of a history scroll bar (search and reference windows) and the
// rule that turns a bar value into the history entry it stands for.
#include <QtGlobal>

namespace qv {

class TSBInfo
{
public:
    bool managed = false; // the program is changing the bar: no entry is loaded
    bool update = false;  // the change handler is updating the bar and its label
    int pos = 1;          // entry shown last
    double prev = 1;      // bar value seen last
    float max = 1;        // bar maximum seen last
    qint64 when = 0;      // time of the last change (ms since the epoch)
};

// The entry (1-based) for bar value v. While the program moves the bar it is
// v rounded. Otherwise, within a second of the last change, the bar steps one
// entry the way it moved since that change; later, the way it lies from the
// entry shown last. Clamped to min..max (rounded).
int HistoryBarEntry(const TSBInfo &info, double v, double min, double max, qint64 nowMs);

// Bookkeeping after a change: prev is the value the bar shows now.
void HistoryBarSeen(TSBInfo &info, double shownValue, int entry, qint64 nowMs);

} // namespace qv
