#pragma once
// Rules of the main window's timer, as pure functions.

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace qv {

// The load bar of a several-book open, in percent: the panels' progress
// values summed over the number of books still loading (a book without a
// panel adds nothing), never below 5.
double LoadBarPercent(const QList<int> &panelProgress, int loadingBooks);

// The play bar's time text: "m:ss/m:ss", or "h:mm:ss/h:mm:ss" once the
// duration has an hour part (times in ms, cut to whole seconds).
QString PlayTimeText(qint64 positionMs, qint64 durationMs);
// The text a start shows at once: "m:ss/m:ss" with minutes within the hour.
QString PlayStartText(qint64 positionMs, qint64 durationMs);
// The whole seconds of a played file's duration to record, none while the
// duration is below 2 s (not known yet, or too short to count).
std::optional<int> PlayedSeconds(qint64 durationMs);

// A volume bar's value (25 to 100) as the player's volume (0.5 to 1).
double VolumeOfBar(double value);
// Whether the volume set by a bar is due to be stored.
bool VolumeDue(const QDateTime &now, const QDateTime &recordVolume);

} // namespace qv
