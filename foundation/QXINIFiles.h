#pragma once
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <stdexcept>
#include <utility>

class QSaveFile;

namespace qv {

// Raised when a settings file cannot be written; the old file is left as it was.
class IniFileError : public std::runtime_error
{
public:
    explicit IniFileError(const QString &message, bool unread = false);
    QString message() const { return message_; }
    // The write was refused before touching the disk: the file there could not
    // be read, or the text would be larger than a read accepts.
    bool unread() const { return unread_; }

private:
    QString message_;
    bool unread_ = false;
};

// Removes every character at or below U+0020 from both ends (not what QString::trimmed removes).
QString iniTrim(QStringView s);

// The text of a settings file: UTF-8 (byte-order mark skipped); a line that is
// no valid UTF-8 is read as code page 1252.
QString decodeIniText(QByteArrayView bytes);

// Largest settings file read.
inline constexpr qint64 kIniFileCap = 16LL * 1024 * 1024;

// What is at a settings file's path, looked at as a read does. The reader and
// every write take this one look, so a file is written only where a read would
// succeed at that moment. A link is followed only onto a regular file.
struct IniPathState {
    enum Kind : quint8 {
        Missing,  // no entry (or a link to none): a first run, written afresh
        Readable, // a regular file within the cap that opens for reading
        Refused,  // anything else: never read, never written
    };
    Kind kind = Missing;
    // Readable: the regular file itself (a link's target, resolved).
    QString target;
    // Refused: why a read fails there ("it is not a regular file", "Is a
    // directory", "Too many levels of symbolic links", "Permission denied", ...).
    QString why;
    // Refused: what the reader logs.
    QString readError;
};
IniPathState lookAtIniPath(const QString &fn);
// The bytes of a settings file: empty for a missing file; empty with *error
// set for one that is not a regular file, is larger than kIniFileCap or
// cannot be read, and *why (when given) set to the reason alone.
QByteArray readIniBytes(const QString &fn, QString *error, QString *why = nullptr);

// A settings file's new text, written beside it and put in place by commit().
// Dropped, if not committed, when it goes.
class PendingIniWrite
{
public:
    ~PendingIniWrite();
    PendingIniWrite(const PendingIniWrite &) = delete;
    PendingIniWrite &operator=(const PendingIniWrite &) = delete;
    // Looks at the path again, then renames the text over the file. Throws
    // IniFileError, leaving the file as it was.
    void commit();
    // After commit: puts back what the file held before (removes it when there
    // was none). Empty when done, else why it could not be.
    QString undo();

private:
    friend class TQXMemIniFile;
    PendingIniWrite() = default;

    QString fn;
    QString target;
    std::unique_ptr<QSaveFile> out;
    bool existed = false;
    QByteArray before;
};

// A settings file of [sections] and key=value lines, read whole on construction,
// changed in memory, and written whole by UpdateFile. Sections that share a name
// stay separate; names and keys compare exactly (case-sensitive). No locking:
// each object is used from the main thread only.
class TQXMemIniFile
{
public:
    struct SectionSet {
        QString Name;
        QList<std::pair<QString, QString>> List;
    };

    // A missing or unreadable file gives an object with no sections; an
    // unreadable one is logged, and the object never writes it.
    explicit TQXMemIniFile(const QString &filename);

    const QString &FileName() const { return fn; }
    // Why the file that was there could not be read; empty when it was read or missing.
    const QString &ReadFailure() const { return readFailure; }
    // Throws IniFileError when the file could not be read at the start (writing
    // the object, which holds none of it, would lose what the file holds) or
    // could not be read now.
    void CheckWritable() const;
    const QList<SectionSet> &Sections() const { return sections; }

    // The value of the first matching pair, else def.
    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    // Append (without clearing) the keys, or key=value texts, of every matching section.
    void ReadSection(const QString &section, QStringList &values) const;
    void ReadSectionValues(const QString &section, QStringList &values) const;

    // In memory only. Replaces the first matching pair's value in place, else appends
    // the pair to the first matching section (a new section at the end when none).
    // Ignored when the trimmed section or key is empty. Line breaks in the section,
    // key or value become blanks: a line break would split the stored line.
    void WriteString(const QString &section, const QString &key, const QString &value);
    // Empties every matching section (the headers stay).
    void EraseSection(const QString &section);
    // Removes every pair with that key from every matching section.
    void DeleteKey(const QString &section, const QString &key);
    // Sets attribute attr of the node stored under key, stores it and writes the file.
    void UpdateAttr(const QString &section, const QString &key, const QString &attr, const QString &value);
    // Writes the whole object to the file (UTF-8 with byte-order mark, CR LF lines)
    // through a temporary file renamed over the old one (a link's target, for a
    // link). Throws IniFileError on failure, and before touching the disk when
    // the file could not be read, at the start or now, or the text would be
    // larger than kIniFileCap; the in-memory content stays.
    void UpdateFile();
    // The first step of UpdateFile: the checks, and the text written beside
    // the file. With keepBefore, the write can be taken back after its commit.
    std::unique_ptr<PendingIniWrite> PrepareWrite(bool keepBefore = false) const;

private:
    void parse(const QString &text);

    QString fn;
    QList<SectionSet> sections;
    QString readFailure;
};

} // namespace qv
