#pragma once
// The file inspector's formatting work, plain code for any thread: a file (or
// its unpacked content) made into items of the view, handed over in pieces.
// The dump goes over as its bytes, 128 lines at a time: its lines are made
// when they are shown (FormatBytes), so a dump of any length costs the view
// no more than its bytes.

#include "platform/core/RichDocument.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QIODevice;

namespace qv::inspect {

// The most unpacked bytes one view shows (members together, or one inflated file).
inline constexpr qint64 kUnpackCap = 64LL * 1024 * 1024;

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
};

// One piece of a view: text items, or the bytes of dump lines (a part of a
// larger block read at once, which the pieces share).
struct Piece {
    RichDocument items;
    std::shared_ptr<const QByteArray> block;
    qint64 from = 0; // the piece's bytes within block
    qint64 length = 0;
    qint64 offset = 0; // the offset the dump shows for its first byte
    int width = 16;    // bytes a line
    bool isDump() const { return items.isEmpty(); }
    QByteArrayView bytes() const { return block ? QByteArrayView(*block).sliced(from, length) : QByteArrayView(); }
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

// Formats the request's view into sink.
JobOutcome RunJob(const JobRequest &request, PieceSink &sink);

} // namespace qv::inspect
