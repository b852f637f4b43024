#pragma once
#include <QString>
#include <QStringList>

#include <memory>

class QBuffer;
class QIODevice;

namespace qv {

// Layout of the member containers ("Styles_Windows.bin"): zlib members, then a
// directory of 48-byte entries, a 32-bit entry count and a 4-byte marker, all
// integers little-endian.
namespace container {
inline constexpr int kEntrySize = 48;
inline constexpr int kNameOffset = 16;
inline constexpr int kNameSize = 32;
inline constexpr qint64 kMarkerWindow = 4096;
inline constexpr char kMarker[4] = {'\x1A', '\x1A', '\x1A', '\x1A'};
inline constexpr char kEntryTag[4] = {'F', 'i', 'l', 'e'};
// Largest member we inflate, and the largest stored size that can inflate to it.
inline constexpr qint64 kMaxMemberSize = 64LL * 1024 * 1024;
inline constexpr qint64 kMaxStoredSize = kMaxMemberSize + kMaxMemberSize / 1000 + 4096;
// Entries read from one directory; the rest of a larger one is ignored.
inline constexpr qint64 kMaxEntries = 65536;
} // namespace container

// Reads named members out of a member container. Damaged containers give fewer
// or no members; nothing here raises.
class ZipFileRdr
{
public:
    // Opens the file through the file layer (resolved path, read-only).
    explicit ZipFileRdr(const QString &filename);
    // Reads from an already open device (taken over).
    explicit ZipFileRdr(std::unique_ptr<QIODevice> device);
    ~ZipFileRdr();
    ZipFileRdr(const ZipFileRdr &) = delete;
    ZipFileRdr &operator=(const ZipFileRdr &) = delete;

    bool Valid() const;
    // Frees the file; a second call does nothing.
    void Close();
    // Member names in directory order.
    QStringList FileList() const;
    // The first member named exactly `name`, inflated, as a buffer open for
    // reading at position 0; null when there is none or it cannot be inflated
    // (then *error says why).
    std::unique_ptr<QBuffer> GetStream(const QString &name, QString *error = nullptr) const;

    // How many readers are open (created and not closed) in the process.
    static int openReaders();

private:
    struct Entry;
    QList<Entry> entries() const;

    std::unique_ptr<QIODevice> FFile;
};

} // namespace qv
