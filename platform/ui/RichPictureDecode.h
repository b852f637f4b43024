#pragma once
// Decoding a picture item's file bytes, for display and for the clipboard.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

namespace qv {

// A picture whose header claims a huge size is refused (a null image) rather
// than allocated.
inline QImage decodeRichPicture(const QByteArray &bytes)
{
    constexpr int kImageAllocationLimitMB = 64;
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf);
    reader.setAllocationLimit(kImageAllocationLimitMB);
    return reader.read();
}

} // namespace qv
