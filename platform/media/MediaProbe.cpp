#include "platform/media/MediaProbe.h"

#include <QFile>
#include <QFileInfo>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <memory>
#include <vector>

namespace qv {

namespace {

QString avText(int rc)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(rc, text, sizeof text);
    return QString::fromUtf8(text);
}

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
    AVFormatContext *ctx = avformat_alloc_context();
    if (!ctx) {
        result.error = avText(AVERROR(ENOMEM));
        return result;
    }
    ctx->interrupt_callback.callback = interrupted;
    ctx->interrupt_callback.opaque = const_cast<std::function<bool()> *>(&cancelled);
    // Only a local file: no protocol named inside the file is followed.
    AVDictionary *open = nullptr;
    av_dict_set(&open, "protocol_whitelist", "file", 0);
    const QByteArray name = QStringLiteral("file:").append(path).toUtf8();
    int rc = avformat_open_input(&ctx, name.constData(), nullptr, &open);
    av_dict_free(&open);
    if (rc < 0) { // ctx is freed by then
        result.error = avText(rc);
        return result;
    }
    const std::unique_ptr<AVFormatContext *, void (*)(AVFormatContext **)> close(&ctx, avformat_close_input);
    // Containers that state each stream's length in their headers (WAV, MP4)
    // need no more; for the others the play time is worked out while the
    // streams are read, and the decoders opened for that run on this thread.
    const auto headerMs = [ctx]() -> qint64 {
        qint64 ms = 0;
        for (unsigned i = 0; i < ctx->nb_streams; ++i) {
            const AVStream *st = ctx->streams[i];
            if (st->duration == AV_NOPTS_VALUE || st->duration <= 0 || st->time_base.den <= 0)
                return 0;
            ms = std::max<qint64>(ms, av_rescale_q(st->duration, st->time_base, AVRational{1, 1000}));
        }
        return ms;
    };
    if (const qint64 ms = ctx->nb_streams > 0 ? headerMs() : 0; ms > 0) {
        ctx->duration = ms * (AV_TIME_BASE / 1000);
    } else {
        std::vector<AVDictionary *> perStream(ctx->nb_streams, nullptr);
        for (AVDictionary *&d : perStream)
            av_dict_set(&d, "threads", "1", 0);
        rc = avformat_find_stream_info(ctx, perStream.empty() ? nullptr : perStream.data());
        for (AVDictionary *&d : perStream)
            av_dict_free(&d);
        if (rc < 0) {
            result.error = avText(rc);
            return result;
        }
    }
    bool playable = false;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVMediaType type = ctx->streams[i]->codecpar->codec_type;
        playable = playable || type == AVMEDIA_TYPE_AUDIO || type == AVMEDIA_TYPE_VIDEO;
    }
    if (!playable)
        result.error = QStringLiteral("no audio or video in the file");
    else if (ctx->duration == AV_NOPTS_VALUE || ctx->duration <= 0)
        result.error = QStringLiteral("no play time in the file");
    else
        result.ms = ctx->duration / (AV_TIME_BASE / 1000);
    return result;
}

} // namespace qv
