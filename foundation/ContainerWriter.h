#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace qv {

// Writes member containers in the layout ZipFileRdr reads: each member a zlib
// stream, then the directory, the entry count and the marker at the very end.
// The file size is kept a multiple of 4, so the marker is where the reader looks.
// The knobs below (raw entries, stored bytes, count, tail) exist to build broken
// containers for tests.
class ContainerWriter
{
public:
    // A directory entry written as given (tag, offset and length not checked).
    struct RawEntry {
        QByteArray tag = QByteArrayLiteral("File");
        quint32 offset = 0;
        quint32 length = 0;
        quint32 reserved = 0;
        QByteArray name; // up to 32 bytes, zero-padded
    };

    // Adds a member, deflated. Refuses an empty name, a name longer than 32
    // bytes of UTF-8 or holding a zero character, and (unless allowed) a repeated name.
    bool add(const QString &name, const QByteArray &data, QString *error = nullptr);
    // Adds a member whose stored bytes are taken as they are (no deflating).
    bool addStored(const QString &name, const QByteArray &stored, QString *error = nullptr);
    // Adds a directory entry with no member bytes of its own.
    void addRawEntry(const RawEntry &entry);

    void setAllowDuplicateNames(bool allow) { allowDuplicates_ = allow; }
    // Bytes written after the marker.
    void setTail(const QByteArray &tail) { tail_ = tail; }
    // Entry count written in place of the real one.
    void setCount(std::optional<quint32> count) { count_ = count; }

    QByteArray build() const;
    // Writes build() to `path` through a temporary file; the old file stays on failure.
    bool write(const QString &path, QString *error = nullptr) const;

    // Checks a member name; on refusal says why.
    static bool validName(const QString &name, QString *error = nullptr);

private:
    struct Item {
        RawEntry entry;
        QByteArray stored;
        bool placed = false; // stored bytes go into the member area
    };
    bool addItem(const QString &name, const QByteArray &stored, quint32 size, QString *error);

    QList<Item> items_;
    QByteArray tail_;
    std::optional<quint32> count_;
    bool allowDuplicates_ = false;
};

} // namespace qv
