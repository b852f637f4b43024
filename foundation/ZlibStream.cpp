#include "foundation/ZlibStream.h"

#include "foundation/MemoryAdvice.h"

#include <QFileDevice>

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace qv {

namespace {

// A large block of memory (see allocateLargeBlock) that can hand back the
// pages already used while the rest is still read.
class LargeBuffer
{
public:
    explicit LargeBuffer(qint64 bytes)
        : data_(static_cast<char *>(allocateLargeBlock(size_t(std::max<qint64>(bytes, 1))))),
          size_(size_t(std::max<qint64>(bytes, 1)))
    {}
    ~LargeBuffer() { freeLargeBlock(data_, size_); }
    LargeBuffer(const LargeBuffer &) = delete;
    LargeBuffer &operator=(const LargeBuffer &) = delete;

    char *data() const { return data_; }
    // Hands back the whole huge pages below offset end.
    void releaseBelow(qint64 end)
    {
#ifdef __linux__
        constexpr std::uintptr_t kStep = std::uintptr_t(2) << 20;
        const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(data_);
        const std::uintptr_t from = std::max((base + kStep - 1) & ~(kStep - 1), released_);
        const std::uintptr_t to = (base + std::uintptr_t(end)) & ~(kStep - 1);
        if (to > from) {
            (void)madvise(reinterpret_cast<void *>(from), to - from, MADV_DONTNEED);
            released_ = to;
        }
#else
        (void)end;
#endif
    }

    // Hands back the whole huge pages inside [from, to).
    void releaseRange(const char *from, const char *to) const
    {
        dropHugePagesInside(std::max<const char *>(from, data_), std::min<const char *>(to, data_ + size_));
    }

private:
    char *data_;
    size_t size_;
    std::uintptr_t released_ = 0;
};

} // namespace

struct InflateReader::State {
    Source source;
    Reader reader; // where set, the source reads through it into piece
    QByteArray piece;
    char probe[1] = {};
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
    const char *after = nullptr; // input to give zlib once pending is used up
    qint64 afterSize = 0;
    // The whole stream read first and inflated in one go, where it may be.
    qint64 wholeSize = -1;
    // A mapping of its own, not the heap: it goes back to the system as soon
    // as the stream is inflated, rather than staying with the process.
    std::unique_ptr<LargeBuffer> compressed;
    std::unique_ptr<LargeBuffer> image;
    qint64 imageSize = 0;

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
        if (pendingSize == 0 && afterSize > 0) {
            pending = after;
            pendingSize = afterSize;
            afterSize = 0;
        }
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

    // Reads the source whole (wholeSize bytes are expected) and inflates it
    // in one go. When that cannot be done (the source fails or holds more,
    // the stream is damaged, cut short or too large), zlib reads the same
    // bytes piece by piece afterwards, as if this had not been tried.
    void inflateWhole()
    {
        const qint64 expected = wholeSize;
        wholeSize = -1;
        try {
            compressed = std::make_unique<LargeBuffer>(expected);
        } catch (const std::bad_alloc &) {
            return;
        }
        qint64 have = 0;
        if (reader) {
            while (!sourceDone && have < expected) {
                const qint64 got = reader(compressed->data() + have, expected - have);
                if (got < 0)
                    sourceFailed = sourceDone = true;
                else if (got == 0)
                    sourceDone = true;
                have += std::max<qint64>(got, 0);
            }
            if (!sourceDone) { // all that was said came: is there more?
                const qint64 got = reader(probe, 1);
                if (got < 0) {
                    sourceFailed = sourceDone = true;
                } else if (got == 0) {
                    sourceDone = true;
                } else {
                    after = probe;
                    afterSize = 1;
                }
            }
        }
        while (!reader && !sourceDone) {
            const char *data = nullptr;
            qint64 size = 0;
            if (!source(&data, &size)) {
                sourceFailed = sourceDone = true;
            } else if (size <= 0 || !data) {
                sourceDone = true;
            } else {
                const qint64 take = std::min(size, expected - have);
                std::memcpy(compressed->data() + have, data, size_t(take));
                have += take;
                if (take < size) { // more than expected: not in one go
                    after = data + take;
                    afterSize = size - take;
                    break;
                }
            }
        }
        pending = compressed->data();
        pendingSize = have;
        if (!sourceDone || sourceFailed || have == 0)
            return;
        // Room for the output: maxOut, or far less for a small stream, so a
        // damaged one cannot take much memory before it is found out.
        const qint64 bound = std::min<qint64>(maxOut, have * 16 + (qint64(1) << 20));
        try {
            image = std::make_unique<LargeBuffer>(bound);
        } catch (const std::bad_alloc &) {
            return;
        }
        libdeflate_decompressor *dec = libdeflate_alloc_decompressor();
        if (!dec) {
            image.reset();
            return;
        }
        size_t used = 0, made = 0;
        const libdeflate_result rc = libdeflate_zlib_decompress_ex(dec, compressed->data(), size_t(have), image->data(),
                                                                   size_t(bound), &used, &made);
        libdeflate_free_decompressor(dec);
        if (rc != LIBDEFLATE_SUCCESS) {
            image.reset();
            return;
        }
        imageSize = qint64(made);
        compressed.reset();
        pending = nullptr;
        pendingSize = 0;
    }

    // Copies out of the inflated image, handing back what has been read.
    qint64 readImage(char *dst, qint64 n)
    {
        n = std::min(n, imageSize - produced);
        constexpr qint64 kPiece = qint64(1) << 20;
        for (qint64 done = 0; done < n;) {
            const qint64 piece = std::min(kPiece, n - done);
            std::memcpy(dst + done, image->data() + produced, size_t(piece));
            done += piece;
            produced += piece;
            image->releaseBelow(produced);
        }
        ended = produced == imageSize;
        return n;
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

InflateReader::InflateReader(Source source, qint64 maxOut, qint64 wholeSize) : d(std::make_unique<State>())
{
    d->source = std::move(source);
    d->maxOut = maxOut;
    d->wholeSize = maxOut > 0 ? wholeSize : -1;
    if (inflateInit(&d->zs) != Z_OK)
        d->fail(QStringLiteral("inflate: init failed"));
    else
        d->initialised = true;
}

InflateReader::InflateReader(Reader reader, qint64 maxOut, qint64 wholeSize)
    : InflateReader(Source(), maxOut, wholeSize)
{
    d->reader = std::move(reader);
    State *state = d.get();
    d->source = [state](const char **data, qint64 *size) {
        if (state->piece.isEmpty()) // only read piece by piece
            state->piece.resize(256 * 1024);
        *size = state->reader(state->piece.data(), state->piece.size());
        *data = state->piece.constData();
        return *size >= 0;
    };
}

InflateReader::~InflateReader()
{
    if (d->initialised)
        inflateEnd(&d->zs);
}

qint64 InflateReader::read(char *dst, qint64 n)
{
    if (d->wholeSize >= 0)
        d->inflateWhole();
    n = std::min(n, room());
    if (d->image)
        return d->readImage(dst, n);
    qint64 done = 0;
    while (done < n && !d->ended && !d->failed)
        done += d->step(dst + done, n - done);
    return done;
}

const char *InflateReader::inflatedWhole(qint64 *size)
{
    if (d->wholeSize >= 0)
        d->inflateWhole();
    if (!d->image || d->produced != 0)
        return nullptr;
    *size = d->imageSize;
    return d->image->data();
}

void InflateReader::dropInflated(const char *from, const char *to)
{
    if (d->image)
        d->image->releaseRange(from, to);
}

bool InflateReader::finish()
{
    if (d->wholeSize >= 0)
        d->inflateWhole();
    if (d->image) {
        // Inflated whole, checksum and all: nothing more to read.
        d->image.reset();
        d->ended = true;
        return true;
    }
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

bool InflateReader::ended() const
{
    return d->ended;
}
bool InflateReader::failed() const
{
    return d->failed;
}
bool InflateReader::sourceFailed() const
{
    return d->sourceFailed;
}
const QString &InflateReader::error() const
{
    return d->error;
}
qint64 InflateReader::produced() const
{
    return d->produced;
}
qint64 InflateReader::room() const
{
    return std::max<qint64>(0, (d->image ? d->imageSize : d->maxOut) - d->produced);
}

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
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &bound, reinterpret_cast<const Bytef *>(in.constData()),
                  static_cast<uLong>(in.size()), level) != Z_OK)
        return {};
    out.resize(static_cast<qsizetype>(bound));
    return out;
}

} // namespace qv
