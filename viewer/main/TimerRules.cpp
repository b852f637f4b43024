/*
 * Pure rules for the main window's timer. They cover the load bar's percent, the play bar's time
 * texts, the seconds to record as played, the bar-to-player volume scale and whether a pending
 * volume is due.
 */
#include "viewer/main/TimerRules.h"

#include <cmath>

namespace qv {

double LoadBarPercent(const QList<int> &panelProgress, int loadingBooks)
{
    // With no book loading the floor of 5 is returned without dividing. Otherwise, progress {40,
    // 80} over 3 loading books gives 120 / 3 = 40.
    if (loadingBooks <= 0)
        return 5;
    double sum = 0;
    for (int v : panelProgress)
        sum += v;
    return qMax(5.0, sum / loadingBooks);
}

QString PlayTimeText(qint64 positionMs, qint64 durationMs)
{
    const qint64 t = qMax<qint64>(0, positionMs) / 1000, d = qMax<qint64>(0, durationMs) / 1000;
    // Example: 3725000 ms of 4000000 ms gives t = 3725 and d = 4000, which is "1:02:05/1:06:40".
    // Below an hour of duration, minutes are taken modulo 60.
    if (d >= 3600)
        return QString::asprintf("%d:%.2d:%.2d/%d:%.2d:%.2d", int(t / 3600), int(t / 60 % 60), int(t % 60),
                                 int(d / 3600), int(d / 60 % 60), int(d % 60));
    return QString::asprintf("%d:%.2d/%d:%.2d", int(t / 60 % 60), int(t % 60), int(d / 60 % 60), int(d % 60));
}

QString PlayStartText(qint64 positionMs, qint64 durationMs)
{
    const qint64 t = qMax<qint64>(0, positionMs) / 1000, d = qMax<qint64>(0, durationMs) / 1000;
    return QString::asprintf("%d:%.2d/%d:%.2d", int(t / 60 % 60), int(t % 60), int(d / 60 % 60), int(d % 60));
}

std::optional<int> PlayedSeconds(qint64 durationMs)
{
    const qint64 secs = durationMs / 1000;
    // The upper bound keeps the int cast from overflowing.
    if (secs < 2 || secs > INT_MAX)
        return std::nullopt;
    return int(secs);
}

double VolumeOfBar(double value)
{
    // The square root maps 25 to 0.5 and 100 to 1; a negative value is clamped to 0 first.
    return std::sqrt(qMax(0.0, value)) / 10;
}

bool VolumeDue(const QDateTime &now, const QDateTime &recordVolume)
{
    // An invalid time means no volume change is pending.
    return recordVolume.isValid() && now >= recordVolume;
}

} // namespace qv
