/*
 * Pure geometry and choice rules with no widgets: the file kind from its extension, a checked
 * display lookup, a containment test, and rectangles for moving, centring or parking a window on a
 * display, plus the play-bar layout. StartsAtOnce builds on DisplayAt and AreaOnDisplay, and
 * MoveOntoDisplay applies moveAxis once per axis.
 */
#include "viewer/media/MediaRules.h"

#include <QFileInfo>

#include <cmath>

namespace qv::media {

MediaKind KindOfFile(const QString &path)
{
    // The suffix is lower-cased, so "Song.MP3" is audio; a path with no suffix falls through to
    // Video.
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("mp3") || ext == QLatin1String("wav"))
        return MediaKind::Audio;
    if (ext == QLatin1String("tif") || ext == QLatin1String("tiff") || ext == QLatin1String("jpg") ||
        ext == QLatin1String("jpeg"))
        return MediaKind::Picture;
    return MediaKind::Video;
}

std::optional<DisplayRect> DisplayAt(const DisplayLayout &layout, int index)
{
    // A primary index that names no display gives none, which StartsAtOnce treats as "start".
    if (index < 0 || index >= layout.displays.size())
        return std::nullopt;
    return layout.displays.at(index);
}

bool AreaOnDisplay(const QRectF &area, const DisplayRect &p)
{
    // Edges count as inside, so an area exactly the size of the display passes.
    return area.left() >= p.left && p.left + p.width >= area.left() + area.width() && area.top() >= p.top &&
           p.top + p.height >= area.top() + area.height();
}

bool StartsAtOnce(MediaKind kind, bool loaded, const DisplayLayout &screens, const QRectF &area, bool tf)
{
    if (kind == MediaKind::Audio || loaded || screens.displays.size() <= 1 || tf)
        return true;
    const std::optional<DisplayRect> primary = DisplayAt(screens, screens.primary);
    return !primary || AreaOnDisplay(area, *primary);
}

namespace {
// One axis of MoveOntoDisplay: start and length of the window, of the display.
void moveAxis(int &start, int &length, double dStart, double dLength)
{
    // Example: display start 0 and length 1000, window start 1200 and length 400: the window is
    // not inside, 400 is below 980 so the length stays, and start becomes floor(600/2)+0 = 300. A
    // window already inside keeps its place and size.
    if (start >= int(std::floor(dStart)) && start + length < int(std::floor(dStart + dLength)))
        return;
    // On that display a window 1000 long shrinks to 980 and then starts at floor(20/2) = 10.
    if (length >= dLength - 20)
        length = int(std::floor(dLength - 20));
    start = int(std::floor((dLength - length) / 2)) + int(std::floor(dStart));
}
} // namespace

QRect MoveOntoDisplay(const QRect &window, const DisplayRect &d)
{
    int left = window.left(), top = window.top(), width = window.width(), height = window.height();
    moveAxis(left, width, d.left, d.width);
    moveAxis(top, height, d.top, d.height);
    return QRect(left, top, width, height);
}

QRect CentreOnDisplay(const QRect &window, const DisplayRect &d, int allowance)
{
    int width = window.width(), height = window.height();
    // The test uses allowance, but the shrunk size is the display less 20 either way.
    if (width > d.width - allowance)
        width = int(std::floor(d.width - 20));
    if (height > d.height - allowance)
        height = int(std::floor(d.height - 20));
    const int left = int(std::floor((d.width - width) / 2 + d.left));
    const int top = int(std::floor((d.height - height) / 2 + d.top));
    return QRect(left, top, width, height);
}

QRect StartArea(const DisplayRect &d)
{
    // A 10-pixel inset on every side of the display.
    return QRect(int(std::floor(d.left + 10)), int(std::floor(d.top + 10)), int(std::floor(d.width - 20)),
                 int(std::floor(d.height - 20)));
}

AskVideoOptions VideoChoice(bool moveChecked, bool remember)
{
    if (remember)
        return moveChecked ? avoRemMove : avoRemStay;
    return moveChecked ? avoAskMove : avoAskStay;
}

PlayBarPlaces PlayBar(const PlayBarInput &in, int minRoom)
{
    PlayBarPlaces out;
    // Example: bar 400 wide, volume label at 200 and 30 wide, time 60 wide: room = 400-230-60-14 =
    // 96.
    const int room = in.barWidth - (in.lbVolX + in.lbVolWidth) - in.curTimeWidth - 14;
    if (room < minRoom) {
        out.volumeShown = false;
        // With the volume hidden, the time takes the volume label's place.
        out.curTimeX = in.lbVolX;
    } else {
        // With room 96 the volume bar is 24 wide; a volume bar at 235 puts the time at 262, and
        // the position bar at 325 with width 67.
        out.tbVolumeWidth = room / 4;
        out.curTimeX = in.tbVolumeX + out.tbVolumeWidth + 3;
    }
    out.tbPositionX = out.curTimeX + in.curTimeWidth + 3;
    // 8 pixels stay clear at the right end; on a narrow bar the width can go negative.
    out.tbPositionWidth = in.barWidth - 8 - out.tbPositionX;
    return out;
}

} // namespace qv::media
