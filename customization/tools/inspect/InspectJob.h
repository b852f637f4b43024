#pragma once
// The file inspector's formatting work, plain code for any thread: a file (or
// its unpacked content) made into items of the view, handed over in pieces.
// The dump goes over as its bytes, 128 lines at a time: its lines are made
// when they are shown (FormatBytes), so a dump of any length costs the view
// no more than its bytes.

#include "platform/core/RichDocument.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class QIODevice;

namespace qv::inspect {

// The most unpacked bytes one view shows (members together, or one inflated file).
inline constexpr qint64 kUnpackCap = 64LL * 1024 * 1024;
// The most bytes of a file the text display reads: past it the view shows the
// first lines and says where it stopped.
inline constexpr qint64 kTextCap = 8LL * 1024 * 1024;
// The most lines the dump of a plain file shows (the view counts lines in int).
inline constexpr qint64 kDumpLineCap = qint64(1) << 30;

// A plain file's bytes, read a window at a time where the view needs them: the
// dump of a file of any size holds no more than one window. Used by one thread
// at a time.
class FileWindow
{
public:
    explicit FileWindow(QString path) : path_(std::move(path)) {}
    // Up to n bytes from at; fewer at the end of the file or when it cannot be read.
    QByteArrayView bytes(qint64 at, qint64 n) const;
    // The bytes held now (at most one window).
    qint64 held() const { return cache_.size(); }
    static constexpr qint64 kWindow = 256 * 1024;

private:
    QString path_;
    mutable QByteArray cache_;
    mutable qint64 cacheAt_ = 0;
};

struct JobRequest {
    QString location;  // the file's first location
    bool text = false; // the text view; else the hexadecimal dump
    int width = 16;    // of the dump
    bool unpack = false;
};

struct JobOutcome {
    bool headings = false; // container headings were added
    // The view holds the file's own text, read and decoded whole: only then
    // may it be written back.
    bool fileText = false;
    // Then its lines exactly as read: the view shows them with marks of its own
    // (break opportunities, closed directions) that editing must not write back.
    QStringList lines;
};

// One piece of a view: text items, or the bytes of dump lines (a part of a
// larger block read at once, which the pieces share, or of a file read where
// it is shown).
struct Piece {
    RichDocument items;
    std::shared_ptr<const QByteArray> block;
    std::shared_ptr<const FileWindow> file; // instead of block
    qint64 from = 0;                        // the piece's bytes within block
    qint64 length = 0;
    qint64 offset = 0; // the offset the dump shows for its first byte
    int width = 16;    // bytes a line
    bool isDump() const { return items.isEmpty(); }
    QByteArrayView bytes() const
    {
        return block ? QByteArrayView(*block).sliced(from, length)
                     : (file ? file->bytes(from, length) : QByteArrayView());
    }
};

// Where the pieces go, on the job's thread.
class PieceSink
{
public:
    virtual ~PieceSink();
    // A piece to append to the view; false stops the job at once.
    virtual bool put(Piece piece) = 0;
    // Asked between long steps that hand nothing over (inflating).
    virtual bool stopped() const { return false; }
};

// The dump of `in` from its start: lines of 16 bytes (32 when width > 16),
// read in blocks of 1 MiB and handed over every 128 lines. False when the
// sink stopped the job.
bool DumpBytes(QIODevice &in, int width, PieceSink &sink);

// Text in pieces of 128 lines, each piece a paragraph of normal text.
bool PutText(const QString &text, PieceSink &sink);

// The thesaurus as text: a line that begins with "<b>" is a heading
// ("****** " and the rest of the line with " ******"), other lines are text.
bool PutThesaurus(const QString &text, PieceSink &sink, bool *headings);

// Adds a container member's heading: a rule of forty "*", "****** " with the
// name highlighted, and the rule again.
void AddHeading(RichDocument &doc, const QString &name);
// "Error processing content" and the reason under it.
void AddError(RichDocument &doc, const QString &message);

// The text of UTF-8 bytes (a byte-order mark dropped); false with *why when
// they are not valid UTF-8.
bool DecodeUtf8(const QByteArray &bytes, QString &text, QString *why);

// The dump of a plain file as one piece read where it is shown (the first
// kDumpLineCap lines, and a line saying so past them).
bool DumpFile(const QString &location, qint64 size, int width, PieceSink &sink);

// The text of a file: read whole up to kTextCap bytes (true: the view holds
// the file's own text); past it the lines in its first kTextCap bytes and a
// line saying the rest is not shown. An unreadable or undecodable file gives
// an error line, never an empty view.
bool PutFileText(const QString &location, PieceSink &sink, QStringList *lines = nullptr);

// Formats the request's view into sink.
JobOutcome RunJob(const JobRequest &request, PieceSink &sink);

} // namespace qv::inspect
