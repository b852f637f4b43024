#pragma once
#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class QIODevice;

namespace qv {

// Inflated size cap for one zlib stream read from outside input.
inline constexpr qint64 kDefaultInflateCap = 64LL * 1024 * 1024;

// Inflates one zlib stream. Fails (returns false, sets *error) on damaged data,
// on a stream that ends before its end marker, and when the output would grow
// past maxOut bytes. Bytes after the stream's end are ignored.
bool inflateZlib(const QByteArray &in, QByteArray &out, qint64 maxOut = kDefaultInflateCap, QString *error = nullptr);

// Deflates into one zlib stream (used by our writers and tests).
QByteArray deflateZlib(const QByteArray &in, int level = 9);

// Inflates one zlib stream piece by piece straight into the caller's memory,
// so a large file never needs a second, whole inflated copy. The same rules
// and messages as inflateZlib: damaged data, a stream cut short and output
// past maxOut are errors; bytes after the stream's end are ignored.
class InflateReader
{
public:
    // Hands over the next piece of compressed input (*size 0 when there is
    // no more); the bytes stay valid until the next call. false: the input
    // could not be read.
    using Source = std::function<bool(const char **data, qint64 *size)>;

    // wholeSize >= 0: the source is expected to hold that many bytes, and
    // they are read whole at the first read and inflated in one go
    // (libdeflate) into memory of its own, bounded by maxOut and, for a small
    // stream, by 16 times its size and 1 MiB more; reading then copies out
    // of it, handing back the pages already read. A stream that does not
    // inflate that way (the source holds more or fails, the stream is
    // damaged, cut short or larger) is read piece by piece from the same
    // bytes, with the same rules and messages.
    InflateReader(Source source, qint64 maxOut, qint64 wholeSize = -1);
    // Reads up to n bytes of input into dst: how many came (0 at the end),
    // or -1 when the input could not be read.
    using Reader = std::function<qint64(char *dst, qint64 n)>;
    // The same over a reader that fills memory it is given: read whole, the
    // input goes straight into the memory it is inflated from.
    InflateReader(Reader reader, qint64 maxOut, qint64 wholeSize = -1);
    ~InflateReader();
    InflateReader(const InflateReader &) = delete;
    InflateReader &operator=(const InflateReader &) = delete;

    // Inflates up to n bytes into dst and returns how many came; fewer only
    // when the stream ended or failed (see ended() and failed()). Never
    // produces more than room() bytes.
    qint64 read(char *dst, qint64 n);
    // The whole stream, where it was inflated in one go (see wholeSize) and
    // nothing has been read yet: its bytes, valid until finish() or the
    // reader's end, and *size their count. nullptr when it is read piece by
    // piece.
    const char *inflatedWhole(qint64 *size);
    // Hands back the whole pages of that image inside [from, to), copied out
    // and no longer needed. May be called from several threads at once for
    // ranges apart.
    void dropInflated(const char *from, const char *to);
    // Reads and drops the rest of the stream, checksum included; false when
    // it is damaged, cut short or longer than maxOut.
    bool finish();

    bool ended() const;  // the end marker (and checksum) was read
    bool failed() const; // the stream is damaged or cut short, or the source failed
    bool sourceFailed() const;
    const QString &error() const;
    qint64 produced() const; // bytes inflated so far
    qint64 room() const;     // bytes still allowed under maxOut (still there, when inflated in one go)

private:
    struct State;
    std::unique_ptr<State> d;
};

// An InflateReader source that reads device in pieces the size of buffer
// (the caller's, kept alive as long as the reader); fails on a read error.
InflateReader::Source DeviceSource(QIODevice &device, QByteArray &buffer);

} // namespace qv
