#pragma once
// Which of Qt Multimedia's back ends plays: FFmpeg's, unless the environment
// names another (QT_MEDIA_BACKEND=gstreamer). Called before anything touches
// Qt Multimedia, as the back end is chosen once per process.
#include <QtGlobal>

namespace qv {

inline void PreferFfmpegMediaBackend()
{
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

} // namespace qv
