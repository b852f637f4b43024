#include "platform/media/MediaProbe.h"

#include <QFile>
#include <QFileInfo>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/mathematics.h>
}

#include <dlfcn.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace qv {

namespace {

// FFmpeg's demuxers, opened at the first probe. Linked into the program they
// would map FFmpeg and every codec library it depends on (some 17 MB) at
// each start, for a scan most runs never make.
struct Libav {
    decltype(&avformat_alloc_context) allocContext = nullptr;
    decltype(&avformat_open_input) openInput = nullptr;
    decltype(&avformat_close_input) closeInput = nullptr;
    decltype(&avformat_find_stream_info) findStreamInfo = nullptr;
    decltype(&av_dict_set) dictSet = nullptr;
    decltype(&av_dict_free) dictFree = nullptr;
    decltype(&av_rescale_q) rescaleQ = nullptr;
    decltype(&av_strerror) strError = nullptr;
    QString error; // why it could not be opened; empty when it was
};

// The library of the major version we were built against; never closed.
void *openLibrary(const char *stem, int major, QString &error)
{
    const QByteArray name = QByteArray(stem) + ".so." + QByteArray::number(major);
    void *handle = dlopen(name.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle && error.isEmpty())
        error = QStringLiteral("FFmpeg could not be loaded: ") + QString::fromLocal8Bit(dlerror());
    return handle;
}

template <class F>
void bind(void *handle, const char *symbol, F &f, QString &error)
{
    f = handle ? reinterpret_cast<F>(dlsym(handle, symbol)) : nullptr;
    if (handle && !f && error.isEmpty())
        error = QStringLiteral("FFmpeg lacks ") + QLatin1String(symbol);
}

const Libav &libav()
{
    static const Libav lib = [] {
        Libav l;
        void *format = openLibrary("libavformat", LIBAVFORMAT_VERSION_MAJOR, l.error);
        void *util = openLibrary("libavutil", LIBAVUTIL_VERSION_MAJOR, l.error);
        bind(format, "avformat_alloc_context", l.allocContext, l.error);
        bind(format, "avformat_open_input", l.openInput, l.error);
        bind(format, "avformat_close_input", l.closeInput, l.error);
        bind(format, "avformat_find_stream_info", l.findStreamInfo, l.error);
        bind(util, "av_dict_set", l.dictSet, l.error);
        bind(util, "av_dict_free", l.dictFree, l.error);
        bind(util, "av_rescale_q", l.rescaleQ, l.error);
        bind(util, "av_strerror", l.strError, l.error);
        return l;
    }();
    return lib;
}

QString avText(int rc)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    libav().strError(rc, text, sizeof text);
    return QString::fromUtf8(text);
}

// The demuxers of the media kinds the scan measures and of the audio kinds
// such files often really are; each reads its one file only.
const char *const kMediaDemuxers = "mp3,wav,w64,mov,matroska,avi,aac,flac,ogg,asf,mpeg,mpegts";

int interrupted(void *opaque)
{
    const auto *cancelled = static_cast<const std::function<bool()> *>(opaque);
    return *cancelled && (*cancelled)() ? 1 : 0;
}

} // namespace

MediaProbe probeMediaFile(const QString &path, const std::function<bool()> &cancelled)
{
    MediaProbe result;
    const QFileInfo info(path);
    if (!info.isFile()) {
        result.error = info.exists() ? QStringLiteral("not a regular file") : QStringLiteral("file not found");
        return result;
    }
    const Libav &av = libav();
    if (!av.error.isEmpty()) {
        result.error = av.error;
        return result;
    }
    AVFormatContext *ctx = av.allocContext();
    if (!ctx) {
        result.error = avText(AVERROR(ENOMEM));
        return result;
    }
    ctx->interrupt_callback.callback = interrupted;
    ctx->interrupt_callback.opaque = const_cast<std::function<bool()> *>(&cancelled);
    // Only this local file: no protocol named inside it is followed, and no
    // demuxer that reads a list of other files or addresses (a playlist or
    // a concat list saved under a media name) is used.
    AVDictionary *open = nullptr;
    av.dictSet(&open, "protocol_whitelist", "file", 0);
    av.dictSet(&open, "format_whitelist", kMediaDemuxers, 0);
    const QByteArray name = QStringLiteral("file:").append(path).toUtf8();
    int rc = av.openInput(&ctx, name.constData(), nullptr, &open);
    av.dictFree(&open);
    if (rc < 0) { // ctx is freed by then
        result.error = rc == AVERROR(EINVAL) ? QStringLiteral("not an audio or video file") : avText(rc);
        return result;
    }
    const std::unique_ptr<AVFormatContext *, void (*)(AVFormatContext **)> close(&ctx, av.closeInput);
    // Containers that state each stream's length in their headers (WAV, MP4)
    // need no more; for the others the play time is worked out while the
    // streams are read, and the decoders opened for that run on this thread.
    const auto headerMs = [ctx, &av]() -> qint64 {
        qint64 ms = 0;
        for (unsigned i = 0; i < ctx->nb_streams; ++i) {
            const AVStream *st = ctx->streams[i];
            if (st->duration == AV_NOPTS_VALUE || st->duration <= 0 || st->time_base.den <= 0)
                return 0;
            ms = std::max<qint64>(ms, av.rescaleQ(st->duration, st->time_base, AVRational{1, 1000}));
        }
        return ms;
    };
    // Kept in ms as read: a file may claim any length, and no product of it
    // must leave 64 bits.
    qint64 ms = ctx->nb_streams > 0 ? headerMs() : 0;
    if (ms <= 0) {
        std::vector<AVDictionary *> perStream(ctx->nb_streams, nullptr);
        for (AVDictionary *&d : perStream)
            av.dictSet(&d, "threads", "1", 0);
        rc = av.findStreamInfo(ctx, perStream.empty() ? nullptr : perStream.data());
        for (AVDictionary *&d : perStream)
            av.dictFree(&d);
        if (rc < 0) {
            result.error = avText(rc);
            return result;
        }
        if (ctx->duration != AV_NOPTS_VALUE && ctx->duration > 0)
            ms = ctx->duration / (AV_TIME_BASE / 1000);
    }
    bool playable = false;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVMediaType type = ctx->streams[i]->codecpar->codec_type;
        playable = playable || type == AVMEDIA_TYPE_AUDIO || type == AVMEDIA_TYPE_VIDEO;
    }
    if (!playable)
        result.error = QStringLiteral("no audio or video in the file");
    else if (ms <= 0)
        result.error = QStringLiteral("no play time in the file");
    else
        result.ms = ms;
    return result;
}

} // namespace qv
