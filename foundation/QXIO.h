#pragma once
#include <QDateTime>
#include <QIODevice>
#include <QString>
#include <QStringConverter>
#include <QStringList>

#include <memory>
#include <optional>

class QBuffer;
class QFile;

namespace qv {

// The hymn number of a file name: the first run of one to three decimal digits
// once folder and extension are cut (kept when the name holds "*" or "["); -1 when none.
int FileNumber(const QString &name);

// What the system told of a file when it could not be read: the error of
// looking it up (0 when found), what it is, and the error of opening it for
// reading (0 when that worked or was not tried).
struct FileProbe {
    enum Kind : quint8 { Regular, Directory, Other };
    int lookupError = 0;
    Kind kind = Regular;
    int openError = 0;
};

// Why such a file cannot be read, in the system's words ("Is a directory",
// "Permission denied", "Too many levels of symbolic links", "Not a regular
// file"); empty when nothing stood in the way.
QString UnreadableReason(const FileProbe &probe);

// Lets a string ride along as a list item's object.
class ObjString
{
public:
    explicit ObjString(QString text) : Text(std::move(text)) {}
    QString AsFound() const { return Text; }
    QString Text;
};

// The program's only way to test, list, read and open files.
//
// Every path is resolved first: when it does not exist where it says, or names a
// removable volume's root, the same path below every other removable volume's
// root is tried too, so media on a stick are found after it was mounted under
// another name. Folder listings are cached per folder, keyed by FileNumber.
// Failures are values (false, empty, -1, the minimum date-time, null); nothing
// raises. All operations are safe to call from several threads.
class IO
{
public:
    enum WrapType : quint8 { Batch = 1, Shell = 2 };

    // Drops the whole listing cache.
    static void InitMaps();
    static bool FileExists(const QString &path, QStringList *resolved = nullptr);
    static bool DirExists(const QString &path, QStringList *resolved = nullptr);
    // Deletes exactly `fileref` (no other volume) and drops it from the cache;
    // false only when a deletion was tried and failed.
    static bool FileDelete(const QString &fileref);
    // Records a newly written file in the cache; does not touch the disk.
    static void FileAdd(const QString &filename);
    // Full paths of the files in the folder's locations whose name matches
    // `regex` (all when empty), from the cache.
    static QStringList GetFileNames(const QString &path, const QString &regex, QStringList *resolved = nullptr);
    // Subfolders (full paths) of the folder's first location matching `regex`; not cached.
    static QStringList GetDirNames(const QString &path, const QString &regex, QStringList *resolved = nullptr);
    static QString GetFileName(const QString &path);
    static QString GetPathName(const QString &path);
    static QString Combine(const QString &path, const QString &filename,
                           const QString &separator = QStringLiteral("/"));
    static QString Combine(const QStringList &elements, const QString &separator = QStringLiteral("/"));
    // `text` quoted as one command-line argument of a batch file (1) or a POSIX
    // shell (2). Text that cannot be quoted safely is refused: the result is
    // empty and *ok false.
    static QString Wrap(const QString &text, quint8 type, bool *ok = nullptr);
    // All lines of the file's first location; empty when missing, unreadable or
    // not decodable. No encoding means UTF-8; a leading byte-order mark is skipped.
    static QStringList GetLines(const QString &path, QStringList *resolved = nullptr,
                                std::optional<QStringConverter::Encoding> encoding = std::nullopt);
    static QByteArray GetBytes(const QString &path, QStringList *resolved = nullptr);
    static QString GetText(const QString &path, QStringList *resolved = nullptr,
                           std::optional<QStringConverter::Encoding> encoding = std::nullopt);
    static qint64 GetSize(const QString &path);
    // Local time; MinDateTime() when missing.
    static QDateTime GetLastWriteTime(const QString &path);
    static QDateTime MinDateTime();
    // An open file on the first location; null when missing or not openable.
    static std::unique_ptr<QFile> GetStream(const QString &path, QStringList *resolved,
                                            QIODevice::OpenMode mode = QIODevice::ReadOnly);
    // Why GetStream could not open the file for reading (UnreadableReason of
    // its first location, else of the path itself); empty when it can be.
    static QString WhyNotReadable(const QString &path);
    // Member names of a container in directory order, filtered by `regex`.
    static QStringList ReadZipFileNames(const QString &path, const QString &regex, QStringList *resolved = nullptr);
    // Member `fn` of container `zip`, inflated, open for reading at 0; null on any failure.
    static std::unique_ptr<QBuffer> ReadZipAsStream(const QString &zip, const QString &fn);

    // The removable and the other volume roots found by the last volume search.
    static QStringList RemovableDrives();
    static QStringList FixedDrives();
};

} // namespace qv
