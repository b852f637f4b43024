#pragma once
// The play time of a media file, read by FFmpeg's demuxers (the library
// Qt Multimedia's FFmpeg back end plays with) without a player: callable on
// any thread, so the play-time scan measures on its own thread and leaves
// the main thread free.
#include <QString>

#include <functional>

namespace qv {

struct MediaProbe {
    qint64 ms = 0; // the play time; 0 when unknown
    QString error; // why it could not be read; empty on success
};

// Only regular files are opened (a FIFO or a device never blocks it), and
// only as plain media containers: a playlist or concat list under a media
// name is refused, so no other file or address is ever opened. ms is the
// length the file states, whatever it is (a scan checks its range).
// cancelled, when given, is polled while the file is read and ends it early.
MediaProbe probeMediaFile(const QString &path, const std::function<bool()> &cancelled = {});

} // namespace qv
