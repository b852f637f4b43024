#pragma once
#include <QByteArray>
#include <QString>

namespace qv {

// Inflated size cap for one zlib stream read from outside input.
inline constexpr qint64 kDefaultInflateCap = 64LL * 1024 * 1024;

// Inflates one zlib stream. Fails (returns false, sets *error) on damaged data,
// on a stream that ends before its end marker, and when the output would grow
// past maxOut bytes. Bytes after the stream's end are ignored.
bool inflateZlib(const QByteArray &in, QByteArray &out, qint64 maxOut = kDefaultInflateCap,
                 QString *error = nullptr);

// Deflates into one zlib stream (used by our writers and tests).
QByteArray deflateZlib(const QByteArray &in, int level = 9);

} // namespace qv
