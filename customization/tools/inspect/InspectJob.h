#pragma once
// The file inspector's formatting work, plain code for any thread: a file (or
// its unpacked content) made into items of the view, handed over in pieces.

#include "platform/core/RichDocument.h"

#include <QString>

class QIODevice;

namespace qv::inspect {

// The most unpacked bytes one view shows (members together, or one inflated file).
inline constexpr qint64 kUnpackCap = 64LL * 1024 * 1024;

struct JobRequest
{
    QString location;   // the file's first location
    bool text = false;  // the text view; else the hexadecimal dump
    int width = 16;     // of the dump
    bool unpack = false;
};

struct JobOutcome
{
    bool headings = false; // container headings were added
    // The view holds the file's own text, read and decoded whole: only then
    // may it be written back.
    bool fileText = false;
};

// Where the pieces go, on the job's thread.
class PieceSink
{
public:
    virtual ~PieceSink();
    // Items to append to the view; false stops the job at once.
    virtual bool put(RichDocument piece) = 0;
    // Asked between long steps that hand nothing over (inflating).
    virtual bool stopped() const { return false; }
};

// The dump of `in` from its start: lines of 16 bytes (32 when width > 16),
// handed over every 128 lines as one item of fixed-pitch text. False when the
// sink stopped the job.
bool FormatBytes(QIODevice &in, int width, PieceSink &sink);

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
