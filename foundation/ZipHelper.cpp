/*
 * Reads a container whose directory sits at its end: a marker word near the end, a 32-bit entry
 * count just before it, and fixed-size entries before that. Each entry holds a tag, a
 * little-endian offset and length, and a zero-padded UTF-8 name. FileList and GetStream re-read
 * the directory through entries() on each call. GetStream inflates the first member with a
 * matching name into a memory buffer. Each reader is in a process-wide registry from construction
 * until Close.
 */
#include "foundation/ZipHelper.h"

#include "foundation/QXIO.h"
#include "foundation/ZlibStream.h"

#include <QBuffer>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QStringDecoder>

#include <cstring>

namespace qv {

using namespace container;

namespace {

QMutex &registryMutex()
{
    static QMutex m;
    return m;
}

// This registry holds the readers not yet closed; openReaders counts them, and Close uses it to
// decide whether to release the file.
QSet<const ZipFileRdr *> &registry()
{
    static QSet<const ZipFileRdr *> readers;
    return readers;
}

void enlist(const ZipFileRdr *r)
{
    QMutexLocker lock(&registryMutex());
    registry().insert(r);
}

bool delist(const ZipFileRdr *r)
{
    QMutexLocker lock(&registryMutex());
    return registry().remove(r);
}

// Reads byte by byte as little-endian, so unaligned data on any host is fine.
quint32 u32At(const char *p)
{
    const auto *b = reinterpret_cast<const unsigned char *>(p);
    return quint32(b[0]) | (quint32(b[1]) << 8) | (quint32(b[2]) << 16) | (quint32(b[3]) << 24);
}

bool readAt(QIODevice &dev, qint64 pos, qint64 len, QByteArray &out)
{
    if (pos < 0 || len < 0 || !dev.seek(pos))
        return false;
    out = dev.read(len);
    return out.size() == len;
}

QString decodeName(const char *bytes)
{
    // The name field has a fixed size and ends at the first zero byte or at the field's end. Bytes
    // that are not valid UTF-8 give an empty name, not a partly decoded one.
    const void *zero = std::memchr(bytes, 0, kNameSize);
    const qsizetype len = zero ? static_cast<const char *>(zero) - bytes : kNameSize;
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString name = dec.decode(QByteArrayView(bytes, len));
    if (dec.hasError())
        return {};
    return name;
}

} // namespace

struct ZipFileRdr::Entry {
    QString name;
    quint32 offset = 0;
    quint32 length = 0;
};

ZipFileRdr::ZipFileRdr(const QString &filename)
{
    QStringList resolved;
    FFile = IO::GetStream(filename, &resolved, QIODevice::ReadOnly);
    enlist(this);
}

ZipFileRdr::ZipFileRdr(std::unique_ptr<QIODevice> device)
{
    // Only an open, readable, random-access device is kept, because the directory is found by
    // seeking. Any other device leaves the reader invalid but still registered.
    if (device && device->isOpen() && device->isReadable() && !device->isSequential())
        FFile = std::move(device);
    enlist(this);
}

ZipFileRdr::~ZipFileRdr()
{
    Close();
}

bool ZipFileRdr::Valid() const
{
    return FFile != nullptr;
}

void ZipFileRdr::Close()
{
    // Only the call that removes the reader from the registry releases the file, so a second
    // Close, or the destructor after Close, does nothing.
    if (delist(this))
        FFile.reset();
}

int ZipFileRdr::openReaders()
{
    QMutexLocker lock(&registryMutex());
    return int(registry().size());
}

QList<ZipFileRdr::Entry> ZipFileRdr::entries() const
{
    QList<Entry> out;
    if (!FFile)
        return out;
    QIODevice &dev = *FFile;
    const qint64 size = dev.size();
    if (size < 8)
        return out;

    // The marker stands at a multiple of 4 within the last block, never at its start.
    const qint64 blockLen = qMin(size, kMarkerWindow);
    const qint64 blockStart = size - blockLen;
    QByteArray block;
    if (!readAt(dev, blockStart, blockLen, block))
        return out;
    qint64 marker = -1;
    // Scans aligned offsets backwards and stops at 4, so the count word before the marker still
    // lies in the block; the marker nearest the end wins.
    for (qint64 off = ((blockLen - 4) / 4) * 4; off >= 4; off -= 4) {
        if (std::memcmp(block.constData() + off, kMarker, 4) == 0) {
            marker = off;
            break;
        }
    }
    if (marker < 0)
        return out;

    const quint32 count = u32At(block.constData() + marker - 4);
    // The directory ends right before the count word: with count 3 it starts three entry sizes
    // earlier. A count too large for the file gives a negative start and no entries.
    const qint64 dirStart = blockStart + marker - 4 - qint64(count) * kEntrySize;
    if (dirStart < 0)
        return out;

    // Read the directory in slices so that a large count costs no large buffer.
    constexpr qint64 kSlice = 1024;
    const qint64 wanted = qMin<qint64>(count, kMaxEntries);
    for (qint64 first = 0; first < wanted; first += kSlice) {
        const qint64 n = qMin<qint64>(kSlice, wanted - first);
        QByteArray slice;
        if (!dev.seek(dirStart + first * kEntrySize))
            return out;
        slice = dev.read(n * kEntrySize);
        const qint64 whole = slice.size() / kEntrySize;
        for (qint64 i = 0; i < whole; ++i) {
            const char *e = slice.constData() + i * kEntrySize;
            // An entry without the tag ends the list, and the entries before it are still
            // returned.
            if (std::memcmp(e, kEntryTag, 4) != 0)
                return out;
            out.append(Entry{decodeName(e + kNameOffset), u32At(e + 4), u32At(e + 8)});
        }
        if (whole < n)
            return out;
    }
    return out;
}

QStringList ZipFileRdr::FileList() const
{
    QStringList names;
    for (const Entry &e : entries())
        names.append(e.name);
    return names;
}

std::unique_ptr<QBuffer> ZipFileRdr::GetStream(const QString &name, QString *error) const
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return std::unique_ptr<QBuffer>();
    };
    if (!FFile)
        return fail(QStringLiteral("container is not open"));
    for (const Entry &e : entries()) {
        if (e.name != name)
            continue;
        const qint64 size = FFile->size();
        // The sum is taken in 64 bits, so two large 32-bit values cannot wrap past the size check.
        if (qint64(e.offset) + qint64(e.length) > size)
            return fail(QStringLiteral("member \"%1\" lies outside the file").arg(name));
        if (qint64(e.length) > kMaxStoredSize)
            return fail(QStringLiteral("member \"%1\" is too large").arg(name));
        QByteArray stored;
        if (!readAt(*FFile, e.offset, e.length, stored))
            return fail(QStringLiteral("member \"%1\" cannot be read").arg(name));
        QByteArray data;
        QString why;
        if (!inflateZlib(stored, data, kMaxMemberSize, &why))
            return fail(QStringLiteral("member \"%1\": %2").arg(name, why));
        auto buf = std::make_unique<QBuffer>();
        buf->setData(data);
        buf->open(QIODevice::ReadOnly);
        return buf;
    }
    return fail(QStringLiteral("no member \"%1\"").arg(name));
}

} // namespace qv
