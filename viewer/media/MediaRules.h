#pragma once
// Rules of media play shared by the main window and the play window, as pure
// functions: the kind of a file, the primary-display test, where a window
// moves before a video starts, and the remembered start choice.
#include "foundation/Configuration.h"
#include "platform/ui/Services.h"

#include <QRect>
#include <QRectF>
#include <QString>

namespace qv::media {

enum class MediaKind { Audio = 1, Video = 2, Picture = 3 };

// By the extension: mp3 and wav are audio, tif, tiff, jpg and jpeg pictures,
// anything else video.
MediaKind KindOfFile(const QString &path);

// The display's rectangle, or none when index is no display.
std::optional<DisplayRect> DisplayAt(const DisplayLayout &layout, int index);

// A video may start in area (screen coordinates) only when it lies inside the
// primary display.
bool AreaOnDisplay(const QRectF &area, const DisplayRect &display);

// Whether a file starts without the question: audio, the file already loaded
// (a paused one resumes), one display only, tf (the window has been moved),
// or the video area (screen coordinates) inside the primary display. With no
// primary display known there is nowhere to move to: it starts too.
bool StartsAtOnce(MediaKind kind, bool loaded, const DisplayLayout &screens, const QRectF &area, bool tf);

// Remembered "move": the window brought onto the display, shrunk to its width
// (height) less 20 when it does not fit and centred, on each axis where it is
// not on the display yet.
QRect MoveOntoDisplay(const QRect &window, const DisplayRect &display);
// "Start Video": the window shrunk to fit (to the display less 20 when it is
// wider or taller than the display less `allowance`) and centred on it.
QRect CentreOnDisplay(const QRect &window, const DisplayRect &display, int allowance);
// Remembered "stay": where the window waits, hidden, while the video starts.
QRect StartArea(const DisplayRect &display);

// The start choice the question's answer stands for.
AskVideoOptions VideoChoice(bool moveChecked, bool remember);

// The play-control bar (Play, Stop, Close, hymn, "Vol", volume bar, time,
// position bar): the volume label and bar give way to the time and the
// position bar when the room left for them is below minRoom.
struct PlayBarInput {
    int barWidth = 0;
    int lbVolX = 0, lbVolWidth = 0;
    int tbVolumeX = 0;
    int curTimeWidth = 0;
};
struct PlayBarPlaces {
    bool volumeShown = true;
    int tbVolumeWidth = 0; // when shown
    int curTimeX = 0;
    int tbPositionX = 0;
    int tbPositionWidth = 0;
    bool operator==(const PlayBarPlaces &) const = default;
};
PlayBarPlaces PlayBar(const PlayBarInput &in, int minRoom);

} // namespace qv::media
