#include "foundation/ZlibStream.h"

#include "foundation/MemoryAdvice.h"

#include <QFileDevice>

#include <zlib.h>

#include <algorithm>

namespace qv {

struct InflateReader::State {
    Source source;
    qint64 maxOut = 0;
    z_stream zs{};
    bool initialised = false;
    bool ended = false;
    bool failed = false;
    bool sourceFailed = false;
    bool sourceDone = false;
    QString error;
    qint64 produced = 0;
    const char *pending = nullptr; // input handed over but not yet given to zlib
    qint64 pendingSize = 0;

    void fail(const QString &text)
    {
        if (!failed)
            error = text;
        failed = true;
    }

    // Gives zlib more input once it has used up what it had; false when the
    // source has nothing more (or failed).
    bool refill()
    {
        if (zs.avail_in > 0)
            return true;
        if (pendingSize == 0 && !sourceDone) {
            const char *data = nullptr;
            qint64 size = 0;
            if (!source(&data, &size)) {
                sourceFailed = true;
                sourceDone = true;
            } else if (size <= 0 || !data) {
                sourceDone = true;
            } else {
                pending = data;
                pendingSize = size;
            }
        }
        if (pendingSize == 0)
            return false;
        const qint64 piece = std::min<qint64>(pendingSize, 1 << 30);
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(pending));
        zs.avail_in = static_cast<uInt>(piece);
        pending += piece;
        pendingSize -= piece;
        return true;
    }

    // One inflate call into [dst, dst+n); returns the bytes produced.
    qint64 step(char *dst, qint64 n)
    {
        const bool haveInput = refill();
        zs.next_out = reinterpret_cast<Bytef *>(dst);
        zs.avail_out = static_cast<uInt>(std::min<qint64>(n, 1 << 30));
        const uInt before = zs.avail_out;
        const int rc = inflate(&zs, Z_NO_FLUSH);
        const qint64 made = qint64(before - zs.avail_out);
        produced += made;
        if (rc == Z_STREAM_END)
            ended = true;
        else if (rc == Z_BUF_ERROR && !haveInput)
            fail(sourceFailed ? QStringLiteral("inflate: the input could not be read")
                              : QStringLiteral("inflate: stream is truncated"));
        else if (rc != Z_OK && rc != Z_BUF_ERROR)
            fail(QStringLiteral("inflate: ") +
                 (zs.msg ? QString::fromLatin1(zs.msg) : QStringLiteral("error %1").arg(rc)));
        return made;
    }
};

InflateReader::InflateReader(Source source, qint64 maxOut) : d(std::make_unique<State>())
{
    d->source = std::move(source);
    d->maxOut = maxOut;
    if (inflateInit(&d->zs) != Z_OK)
        d->fail(QStringLiteral("inflate: init failed"));
    else
        d->initialised = true;
}

InflateReader::~InflateReader()
{
    if (d->initialised)
        inflateEnd(&d->zs);
}

qint64 InflateReader::read(char *dst, qint64 n)
{
    n = std::min(n, room());
    qint64 done = 0;
    while (done < n && !d->ended && !d->failed)
        done += d->step(dst + done, n - done);
    return done;
}

bool InflateReader::finish()
{
    char scratch[16384];
    while (!d->ended && !d->failed) {
        if (room() == 0) {
            // Output is full: the stream must end exactly here.
            char probe;
            if (d->step(&probe, 1) > 0 || (!d->ended && !d->failed))
                d->fail(QStringLiteral("inflate: data larger than %1 bytes").arg(d->maxOut));
            break;
        }
        d->step(scratch, std::min<qint64>(room(), qint64(sizeof scratch)));
    }
    return d->ended && !d->failed;
}

bool InflateReader::ended() const { return d->ended; }
bool InflateReader::failed() const { return d->failed; }
bool InflateReader::sourceFailed() const { return d->sourceFailed; }
const QString &InflateReader::error() const { return d->error; }
qint64 InflateReader::produced() const { return d->produced; }
qint64 InflateReader::room() const { return std::max<qint64>(0, d->maxOut - d->produced); }

InflateReader::Source DeviceSource(QIODevice &device, QByteArray &buffer)
{
    return [&device, &buffer](const char **data, qint64 *size) {
        *data = buffer.constData();
        *size = device.read(buffer.data(), buffer.size());
        const auto *file = qobject_cast<QFileDevice *>(&device);
        return *size >= 0 && (!file || file->error() == QFileDevice::NoError);
    };
}

bool inflateZlib(const QByteArray &in, QByteArray &out, qint64 maxOut, QString *error)
{
    out.clear();
    bool given = false;
    InflateReader z(
        [&in, &given](const char **data, qint64 *size) {
            *size = given ? 0 : in.size();
            *data = in.constData();
            given = true;
            return true;
        },
        maxOut);
    // Start from a guess and grow; never past maxOut.
    out.resize(qMin<qint64>(maxOut, qMax<qint64>(4096, qint64(in.size()) * 4)));
    adviseLargeBuffer(out.data(), size_t(out.size()));
    qint64 have = 0;
    while (!z.ended() && !z.failed()) {
        have += z.read(out.data() + have, out.size() - have);
        if (have == out.size() && !z.ended()) {
            if (out.size() >= maxOut)
                break; // finish() decides whether the stream ends here
            out.resize(qMin<qint64>(maxOut, out.size() * 2));
            adviseLargeBuffer(out.data(), size_t(out.size()));
        }
    }
    if (!z.finish()) {
        out.clear();
        if (error)
            *error = z.error();
        return false;
    }
    out.resize(have);
    return true;
}

QByteArray deflateZlib(const QByteArray &in, int level)
{
    uLongf bound = compressBound(static_cast<uLong>(in.size()));
    QByteArray out;
    out.resize(static_cast<qsizetype>(bound));
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &bound,
                  reinterpret_cast<const Bytef *>(in.constData()), static_cast<uLong>(in.size()), level)
        != Z_OK)
        return {};
    out.resize(static_cast<qsizetype>(bound));
    return out;
}

} // namespace qv
