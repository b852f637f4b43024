/*
 * Encodes an MP4 of moving colour bars in H.264 and silence in mono AAC with FFmpeg. writeVideoMp4
 * opens both encoders through openEncoder and sets them up, then writes the header. It then feeds
 * whichever stream is behind in time through encode, which passes each finished packet to the
 * muxer, and at the end flushes both encoders and writes the trailer. Encoder frees its own
 * context and frame, while the streams belong to the output context. Each failure returns FFmpeg's
 * error text through avText.
 */
#include "tests/support/lib/MediaFiles.h"

#include <QDir>

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace qvtest {

namespace {

struct Encoder {
    AVCodecContext *ctx = nullptr;
    AVStream *stream = nullptr;
    AVFrame *frame = nullptr;
    qint64 next = 0; // next frame's time in the encoder's time base
    ~Encoder()
    {
        av_frame_free(&frame);
        avcodec_free_context(&ctx);
    }
};

QString avText(int rc)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(rc, text, sizeof text);
    return QString::fromUtf8(text);
}

// Sends a frame (nullptr flushes) and writes what the encoder gives back.
int encode(AVFormatContext *out, Encoder &e, AVFrame *frame)
{
    int rc = avcodec_send_frame(e.ctx, frame);
    if (rc < 0)
        return rc;
    AVPacket *pkt = av_packet_alloc();
    // Drains every packet this frame produced. EAGAIN (the encoder wants more input) and EOF (a
    // flush is done) end the loop normally, so the return maps both to 0.
    while ((rc = avcodec_receive_packet(e.ctx, pkt)) >= 0) {
        // Packets carry the encoder's time base, and the muxer may change the stream's in
        // avformat_write_header, so stamps are converted.
        av_packet_rescale_ts(pkt, e.ctx->time_base, e.stream->time_base);
        pkt->stream_index = e.stream->index;
        rc = av_interleaved_write_frame(out, pkt);
        if (rc < 0)
            break;
    }
    av_packet_free(&pkt);
    return rc == AVERROR(EAGAIN) || rc == AVERROR_EOF ? 0 : rc;
}

int openEncoder(AVFormatContext *out, Encoder &e, const AVCodec *codec)
{
    if (!codec)
        return AVERROR_ENCODER_NOT_FOUND;
    // The stream is freed with out, while ctx and frame are freed by Encoder's destructor even
    // when this returns early.
    e.stream = avformat_new_stream(out, nullptr);
    e.ctx = avcodec_alloc_context3(codec);
    e.frame = av_frame_alloc();
    if (!e.stream || !e.ctx || !e.frame)
        return AVERROR(ENOMEM);
    return 0;
}

} // namespace

QString writeVideoMp4(const QString &path, int ms, int width, int height)
{
    // The encoder's statistics are not the test's business.
    if (av_log_get_level() > AV_LOG_WARNING)
        av_log_set_level(AV_LOG_WARNING);
    AVFormatContext *out = nullptr;
    const QByteArray file = QFile::encodeName(path);
    int rc = avformat_alloc_output_context2(&out, nullptr, "mp4", file.constData());
    if (rc < 0)
        return avText(rc);
    const std::unique_ptr<AVFormatContext, void (*)(AVFormatContext *)> own(out, avformat_free_context);
    Encoder video, audio;
    if ((rc = openEncoder(out, video, avcodec_find_encoder(AV_CODEC_ID_H264))) < 0 ||
        (rc = openEncoder(out, audio, avcodec_find_encoder(AV_CODEC_ID_AAC))) < 0)
        return QStringLiteral("encoder: ") + avText(rc);

    const int fps = 25;
    video.ctx->width = width;
    video.ctx->height = height;
    video.ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    video.ctx->time_base = {1, fps};
    video.ctx->framerate = {fps, 1};
    // One key frame a second.
    video.ctx->gop_size = fps;
    video.ctx->thread_count = 1;
    av_opt_set(video.ctx->priv_data, "preset", "ultrafast", 0);
    audio.ctx->sample_fmt = AV_SAMPLE_FMT_FLTP;
    audio.ctx->sample_rate = 44100;
    audio.ctx->bit_rate = 64000;
    audio.ctx->time_base = {1, audio.ctx->sample_rate};
    av_channel_layout_default(&audio.ctx->ch_layout, 1);
    for (Encoder *e : {&video, &audio}) {
        // When the container keeps codec headers in its stream parameters, each encoder must be
        // told so before it is opened.
        if (out->oformat->flags & AVFMT_GLOBALHEADER)
            e->ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if ((rc = avcodec_open2(e->ctx, e->ctx->codec, nullptr)) < 0 ||
            (rc = avcodec_parameters_from_context(e->stream->codecpar, e->ctx)) < 0)
            return QStringLiteral("codec: ") + avText(rc);
        e->stream->time_base = e->ctx->time_base;
    }
    video.frame->format = video.ctx->pix_fmt;
    video.frame->width = width;
    video.frame->height = height;
    audio.frame->format = audio.ctx->sample_fmt;
    // AAC's frame size is set only by avcodec_open2 above, so the audio frame is sized after it.
    audio.frame->nb_samples = audio.ctx->frame_size;
    audio.frame->sample_rate = audio.ctx->sample_rate;
    av_channel_layout_copy(&audio.frame->ch_layout, &audio.ctx->ch_layout);
    if ((rc = av_frame_get_buffer(video.frame, 0)) < 0 || (rc = av_frame_get_buffer(audio.frame, 0)) < 0)
        return avText(rc);

    if ((rc = avio_open(&out->pb, file.constData(), AVIO_FLAG_WRITE)) < 0)
        return avText(rc);
    // Closes the file on every return from here on. It is declared after own, so it runs before
    // the context is freed.
    struct Close {
        AVFormatContext *c;
        ~Close() { avio_closep(&c->pb); }
    } close{out};
    if ((rc = avformat_write_header(out, nullptr)) < 0)
        return avText(rc);

    const qint64 frames = qint64(ms) * fps / 1000;
    const qint64 samples = qint64(ms) * audio.ctx->sample_rate / 1000;
    // Times are compared without division: video frame n sits at n/25 s and audio sample a at
    // a/44100 s. For example, at frame 1 against 1024 samples, 1*44100 = 44100 is not below
    // 1024*25 = 25600, so audio goes next. For ms = 2000 the loop ends at 50 frames and 88200
    // samples.
    while (video.next < frames || audio.next < samples) {
        // Whichever stream is behind goes next, so the file interleaves.
        const bool videoNext =
            video.next < frames && (audio.next >= samples || video.next * audio.ctx->sample_rate < audio.next * fps);
        if (videoNext) {
            // The encoder may still hold a reference to the last frame's buffer; this gives a
            // buffer that is safe to draw into.
            if ((rc = av_frame_make_writable(video.frame)) < 0)
                return avText(rc);
            // Colour bars that move: a still frame would hide a stalled picture.
            const int shift = int(video.next * 4);
            // Luma: bands 20 pixels wide at 60, 100, 140 and 180, brighter further down, moving 4
            // pixels a frame.
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    video.frame->data[0][y * video.frame->linesize[0] + x] =
                        uint8_t(60 + ((x + shift) / 20 % 4) * 40 + y / 8);
            for (int y = 0; y < height / 2; ++y)
                for (int x = 0; x < width / 2; ++x) {
                    video.frame->data[1][y * video.frame->linesize[1] + x] = uint8_t(64 + (x * 3 + shift) % 128);
                    video.frame->data[2][y * video.frame->linesize[2] + x] = uint8_t(192 - y * 2 % 128);
                }
            video.frame->pts = video.next++;
            rc = encode(out, video, video.frame);
        } else {
            if ((rc = av_frame_make_writable(audio.frame)) < 0)
                return avText(rc);
            auto *s = reinterpret_cast<float *>(audio.frame->data[0]);
            for (int i = 0; i < audio.frame->nb_samples; ++i)
                s[i] = 0.0f;
            // Audio stamps count samples in the 1/44100 time base, so each frame moves them on by
            // its sample count.
            audio.frame->pts = audio.next;
            audio.next += audio.frame->nb_samples;
            rc = encode(out, audio, audio.frame);
        }
        if (rc < 0)
            return avText(rc);
    }
    // A null frame makes each encoder give up the frames it still holds, and the trailer is
    // written after every packet.
    if ((rc = encode(out, video, nullptr)) < 0 || (rc = encode(out, audio, nullptr)) < 0 ||
        (rc = av_write_trailer(out)) < 0)
        return avText(rc);
    return QString();
}

} // namespace qvtest
