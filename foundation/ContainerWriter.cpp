/*
 * Collects members in memory and lays them out as one container: member bytes first, zero padding
 * to a multiple of 4, one fixed-size directory record per item, the entry count, the marker, then
 * any tail. add deflates, addStored takes bytes as given and addRawEntry adds a record with no
 * bytes; all three append to items_, so directory order is call order. write passes build's bytes
 * to QSaveFile.
 */
#include "foundation/ContainerWriter.h"

#include "foundation/ZipHelper.h"
#include "foundation/ZlibStream.h"

#include <QSaveFile>

namespace qv {

using namespace container;

namespace {

void putU32(QByteArray &out, quint32 v)
{
    // Little-endian, low byte first: 0x01020304 appends 04 03 02 01.
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
    out.append(char((v >> 16) & 0xFF));
    out.append(char((v >> 24) & 0xFF));
}

void setWriteError(QString *error, const QString &text)
{
    // A null error pointer leaves the caller with only the false return.
    if (error)
        *error = text;
}

} // namespace

bool ContainerWriter::validName(const QString &name, QString *error)
{
    if (name.isEmpty()) {
        setWriteError(error, QStringLiteral("empty member name"));
        return false;
    }
    if (name.contains(QChar(0))) {
        setWriteError(error, QStringLiteral("member name holds a zero character"));
        return false;
    }
    const QByteArray utf8 = name.toUtf8();
    // The limit applies to UTF-8 bytes: eleven three-byte characters make 33 bytes and fail,
    // though they are only 11 characters.
    if (utf8.size() > kNameSize) {
        setWriteError(error, QStringLiteral("member name \"%1\" is longer than %2 bytes").arg(name).arg(kNameSize));
        return false;
    }
    return true;
}

bool ContainerWriter::addItem(const QString &name, const QByteArray &stored, quint32 size, QString *error)
{
    if (!validName(name, error))
        return false;
    const QByteArray utf8 = name.toUtf8();
    // Names are compared as exact UTF-8 bytes, so names differing only in case both pass.
    if (!allowDuplicates_) {
        for (const Item &it : items_)
            if (it.entry.name == utf8) {
                setWriteError(error, QStringLiteral("member name \"%1\" given twice").arg(name));
                return false;
            }
    }
    if (qint64(stored.size()) > kMaxStoredSize) {
        setWriteError(error, QStringLiteral("member \"%1\" is too large").arg(name));
        return false;
    }
    Item it;
    it.entry.name = utf8;
    // The uncompressed length from add, or 0 from addStored.
    it.entry.reserved = size;
    it.stored = stored;
    // Placed items get their offset and length from build.
    it.placed = true;
    items_.append(it);
    return true;
}

bool ContainerWriter::add(const QString &name, const QByteArray &data, QString *error)
{
    // Checked before deflating, so an oversized member is never compressed.
    if (qint64(data.size()) > kMaxMemberSize) {
        setWriteError(error, QStringLiteral("member \"%1\" is larger than %2 bytes").arg(name).arg(kMaxMemberSize));
        return false;
    }
    const QByteArray z = deflateZlib(data);
    // An empty deflate result is taken as a compression failure.
    if (z.isEmpty()) {
        setWriteError(error, QStringLiteral("member \"%1\" could not be compressed").arg(name));
        return false;
    }
    return addItem(name, z, quint32(data.size()), error);
}

bool ContainerWriter::addStored(const QString &name, const QByteArray &stored, QString *error)
{
    return addItem(name, stored, 0, error);
}

void ContainerWriter::addRawEntry(const RawEntry &entry)
{
    // Not placed: build keeps this entry's offset and length as given, and no name or duplicate
    // check is made.
    Item it;
    it.entry = entry;
    items_.append(it);
}

QByteArray ContainerWriter::build() const
{
    QByteArray out;
    QList<RawEntry> dir;
    for (const Item &it : items_) {
        RawEntry e = it.entry;
        if (it.placed) {
            // Each placed member starts right after the previous one, with no gap.
            e.offset = quint32(out.size());
            e.length = quint32(it.stored.size());
            out.append(it.stored);
        }
        dir.append(e);
    }
    // Directory, count and marker are multiples of 4: pad the members to one.
    while (out.size() % 4)
        out.append('\0');
    for (const RawEntry &e : dir) {
        // Tag and name are cut or zero-padded to fixed widths, so every directory record has the
        // same size.
        QByteArray tag = e.tag.left(4);
        tag.append(QByteArray(4 - tag.size(), '\0'));
        out.append(tag);
        putU32(out, e.offset);
        putU32(out, e.length);
        putU32(out, e.reserved);
        QByteArray name = e.name.left(kNameSize);
        name.append(QByteArray(kNameSize - name.size(), '\0'));
        out.append(name);
    }
    // A count from setCount replaces the real number of records.
    putU32(out, count_ ? *count_ : quint32(dir.size()));
    out.append(kMarker, 4);
    out.append(tail_);
    return out;
}

bool ContainerWriter::write(const QString &path, QString *error) const
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        setWriteError(error, QStringLiteral("cannot write %1: %2").arg(path, f.errorString()));
        return false;
    }
    const QByteArray bytes = build();
    // commit is reached only after every byte was written.
    if (f.write(bytes) != bytes.size() || !f.commit()) {
        setWriteError(error, QStringLiteral("cannot write %1: %2").arg(path, f.errorString()));
        return false;
    }
    return true;
}

} // namespace qv
