#include "foundation/ZlibStream.h"

#include "foundation/MemoryAdvice.h"

#include <zlib.h>

namespace qv {

namespace {
void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}
} // namespace

bool inflateZlib(const QByteArray &in, QByteArray &out, qint64 maxOut, QString *error)
{
    out.clear();
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) {
        setError(error, QStringLiteral("inflate: init failed"));
        return false;
    }
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
    zs.avail_in = static_cast<uInt>(in.size());

    // Start from a guess and grow; never past maxOut.
    qint64 cap = qMin<qint64>(maxOut, qMax<qint64>(4096, qint64(in.size()) * 4));
    out.resize(cap);
    adviseLargeBuffer(out.data(), size_t(out.size()));
    int rc = Z_OK;
    qint64 produced = 0;
    while (true) {
        if (produced == out.size()) {
            if (out.size() >= maxOut) {
                // Output is full: the stream must have ended exactly here.
                char probe;
                zs.next_out = reinterpret_cast<Bytef *>(&probe);
                zs.avail_out = 1;
                rc = inflate(&zs, Z_NO_FLUSH);
                if (rc == Z_STREAM_END && zs.avail_out == 1)
                    break;
                inflateEnd(&zs);
                out.clear();
                setError(error, QStringLiteral("inflate: data larger than %1 bytes").arg(maxOut));
                return false;
            }
            out.resize(qMin<qint64>(maxOut, out.size() * 2));
            adviseLargeBuffer(out.data(), size_t(out.size()));
        }
        const qint64 room = qMin<qint64>(out.size() - produced, 1 << 30);
        zs.next_out = reinterpret_cast<Bytef *>(out.data() + produced);
        zs.avail_out = static_cast<uInt>(room);
        rc = inflate(&zs, Z_NO_FLUSH);
        produced += room - zs.avail_out;
        if (rc == Z_STREAM_END)
            break;
        if (rc == Z_BUF_ERROR && zs.avail_in == 0) {
            inflateEnd(&zs);
            out.clear();
            setError(error, QStringLiteral("inflate: stream is truncated"));
            return false;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            const QString msg = zs.msg ? QString::fromLatin1(zs.msg) : QStringLiteral("error %1").arg(rc);
            inflateEnd(&zs);
            out.clear();
            setError(error, QStringLiteral("inflate: ") + msg);
            return false;
        }
        if (zs.avail_in == 0 && zs.avail_out != 0) {
            inflateEnd(&zs);
            out.clear();
            setError(error, QStringLiteral("inflate: stream is truncated"));
            return false;
        }
    }
    inflateEnd(&zs);
    out.resize(produced);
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
