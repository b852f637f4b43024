/*
 * Produces the inspector's views as pieces handed to a PieceSink, so the form can show them while
 * a job still runs. RunJob picks the path: unpacking tries the file as a container of members,
 * then as one zlib stream; text reads the file up to kTextCap; the dump hands over one piece
 * holding a FileWindow that reads the file lazily. Text is cut into pieces of kLinesPerPiece
 * lines, and dumps into blocks of such pieces. The producers stop as soon as sink.put returns
 * false.
 */
#include "customization/tools/inspect/InspectJob.h"

#include "book/file/BookInflate.h"
#include "customization/tools/inspect/InspectRules.h"
#include "foundation/QXIO.h"
#include "foundation/TextRules.h"
#include "foundation/ZipHelper.h"

#include <QBuffer>
#include <QFile>
#include <QStringDecoder>

#include <algorithm>

namespace qv::inspect {

PieceSink::~PieceSink() = default;

// Reads through a cache: only a request not wholly inside it rereads the file, centring a window
// of at least kWindow bytes on it. With a 4096-byte window, 16 bytes asked at 10000 read from
// 10000 - 2040 = 7960, clamped to 0 near the start.
QByteArrayView FileWindow::bytes(qint64 at, qint64 n) const
{
    // Nothing for a negative offset or no length.
    if (at < 0 || n <= 0)
        return {};
    if (at < cacheAt_ || at + n > cacheAt_ + cache_.size()) {
        // A window round the bytes asked for, so that scrolling either way reads seldom.
        const qint64 length = std::max(n, kWindow);
        const qint64 start = std::max<qint64>(0, at - (length - n) / 2);
        // Cleared first, so a failed open or seek leaves an empty cache and the result below is
        // empty.
        cache_.clear();
        cacheAt_ = start;
        QFile f(path_);
        if (f.open(QIODevice::ReadOnly) && f.seek(start)) {
            cache_.resize(length);
            qint64 have = 0;
            while (have < length) {
                const qint64 got = f.read(cache_.data() + have, length - have);
                if (got <= 0)
                    break;
                have += got;
            }
            // Shrinks to what was read, which near the end of the file is less than asked.
            cache_.resize(have);
        }
    }
    const qint64 from = at - cacheAt_;
    if (from >= cache_.size())
        return {};
    // Shorter than n when the file ends first.
    return QByteArrayView(cache_).sliced(from, std::min(n, cache_.size() - from));
}

namespace {

// Reads until buffer is full or the device has no more.
qint64 readFully(QIODevice &in, char *buffer, qint64 size)
{
    qint64 have = 0;
    while (have < size) {
        const qint64 got = in.read(buffer + have, size - have);
        if (got <= 0)
            break;
        have += got;
    }
    return have;
}

// These helpers return sink.put's answer; false means stop.
bool putItems(PieceSink &sink, RichDocument items)
{
    Piece piece;
    piece.items = std::move(items);
    return sink.put(std::move(piece));
}

bool putOne(PieceSink &sink, const QString &text, int style, int para)
{
    RichDocument items;
    items.addText(text, style, para);
    return putItems(sink, std::move(items));
}

bool putError(PieceSink &sink, const QString &message)
{
    RichDocument items;
    AddError(items, message);
    return putItems(sink, std::move(items));
}

QString capMessage()
{
    return QStringLiteral("More than %1 MiB unpacked; the rest is not shown.").arg(kUnpackCap / (1024 * 1024));
}

// The members of a container under their headings; false when the file lists none.
bool runMembers(const JobRequest &r, PieceSink &sink, JobOutcome &o)
{
    // An unreadable container, or one listing no members, returns false so the caller tries the
    // whole-file inflate.
    ZipFileRdr rdr(r.location);
    const QStringList members = rdr.Valid() ? rdr.FileList() : QStringList();
    if (members.isEmpty())
        return false;
    const int emptyStyle = r.text ? kStyleNormal : kStyleFixed;
    qint64 total = 0;
    for (const QString &name : members) {
        RichDocument head;
        AddHeading(head, name);
        // Set before the put, so Prev and Next are offered even when the sink stops here.
        o.headings = true;
        if (!putItems(sink, std::move(head)))
            return true;
        QString why;
        const std::unique_ptr<QBuffer> member = rdr.GetStream(name, &why);
        bool more = true;
        if (!member) {
            more = putError(sink, why.isEmpty() ? QStringLiteral("The member cannot be read.") : why);
        } else if ((total += member->size()) > kUnpackCap) {
            putError(sink, capMessage());
            return true;
        } else if (r.text) {
            QString text;
            // Invalid UTF-8 shows as an error for this member only; the loop goes on.
            more = DecodeUtf8(member->data(), text, &why) ? PutText(text, sink) : putError(sink, why);
        } else {
            more = DumpBytes(*member, r.width, sink);
        }
        // A blank line separates members; a refusal at any point ends the job.
        if (!more || !putOne(sink, QString(), emptyStyle, kParaLeft))
            return true;
    }
    return true;
}

// A file that is one zlib stream (a book, the thesaurus), inflated whole.
void runInflated(const JobRequest &r, PieceSink &sink, JobOutcome &o)
{
    QByteArray bytes;
    QString why;
    // The inflate is capped at kUnpackCap and polls the sink so it can stop early; an error is
    // shown only when the sink was not stopped.
    if (!InflateWholeFile(r.location, kUnpackCap, bytes, &why, [&sink] { return sink.stopped(); })) {
        if (!sink.stopped())
            putError(sink, why);
        return;
    }
    if (!r.text) {
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        DumpBytes(in, r.width, sink);
        return;
    }
    QString text;
    if (!DecodeUtf8(bytes, text, &why))
        putError(sink, why);
    else if (r.location.endsWith(QLatin1String("Thesaurus.bin")))
        PutThesaurus(text, sink, &o.headings);
    else
        PutText(text, sink);
}

} // namespace

bool DumpBytes(QIODevice &in, int width, PieceSink &sink)
{
    // A random-access device is rewound; a sequential one is read from where it stands.
    if (!in.isSequential())
        in.seek(0);
    const int n = DumpWidth(width);
    // Each piece covers kLinesPerPiece dump lines of n bytes. At width 16 a 5000-byte file gives
    // pieces at offsets 0, 2048 and 4096 with lengths 2048, 2048 and 904.
    const qint64 pieceBytes = qint64(n) * kLinesPerPiece;
    const qint64 blockBytes = pieceBytes * 512; // 1 or 2 MiB
    qint64 position = 0;
    for (;;) {
        // Each block is shared by its pieces, which hold a slice of it rather than a copy.
        auto block = std::make_shared<QByteArray>(blockBytes, Qt::Uninitialized);
        const qint64 got = readFully(in, block->data(), blockBytes);
        if (got <= 0)
            return true;
        block->resize(got);
        for (qint64 at = 0; at < got; at += pieceBytes) {
            Piece piece;
            piece.block = block;
            piece.from = at;
            piece.length = std::min(pieceBytes, got - at);
            piece.offset = position + at;
            piece.width = n;
            if (!sink.put(std::move(piece)))
                return false;
        }
        position += got;
        // A short block means the input is used up, so no further read is made.
        if (got < blockBytes)
            return true;
    }
}

namespace {

// A file's lines as the view can show them: no line turns the direction of
// the next, and a line with no place to break still lays out quickly.
QString shownLines(const QString &lines)
{
    QString out = lines;
    // Lines are split and closed one by one only when the text holds direction controls at all.
    if (HasDirectionControls(out)) {
        QStringList each = out.split(QLatin1Char('\n'));
        for (QString &line : each)
            line = WithDirectionsClosed(line);
        out = each.join(QLatin1Char('\n'));
    }
    return WithBreakOpportunities(out);
}

} // namespace

bool PutText(const QString &text, PieceSink &sink)
{
    QString t = text;
    // CR LF and lone CR both become LF, so splitting on LF alone finds every line.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    qsizetype start = 0;
    for (;;) {
        // The piece ends before the 128th line break from start (or at the end).
        qsizetype stop = t.size();
        qsizetype at = start - 1;
        for (int line = 0; line < kLinesPerPiece; ++line) {
            at = t.indexOf(QLatin1Char('\n'), at + 1);
            if (at < 0)
                break;
            stop = at;
        }
        // Fewer breaks remain than a piece holds, so it runs to the end; "a\nb" is a single piece.
        if (at < 0)
            stop = t.size();
        if (!putOne(sink, shownLines(t.mid(start, stop - start)), kStyleNormal, kParaLeft))
            return false;
        if (stop >= t.size())
            return true;
        // The break the piece ended at belongs to neither piece.
        start = stop + 1;
    }
}

bool PutThesaurus(const QString &text, PieceSink &sink, bool *headings)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList gathered;
    const auto flush = [&] {
        if (gathered.isEmpty())
            return true;
        const bool more = PutText(gathered.join(QLatin1Char('\n')), sink);
        gathered.clear();
        return more;
    };
    for (const QString &line : t.split(QLatin1Char('\n'))) {
        // Lines starting with "<b>" are headings; other lines gather and go out as text before
        // each heading and at the end.
        if (!line.startsWith(QLatin1String("<b>"))) {
            gathered << line;
            continue;
        }
        if (!flush())
            return false;
        RichDocument h;
        h.addText(kHeadingMark, kStyleBoldHL, kParaLeft);
        // The heading drops its "<b>" and gets a row of stars.
        h.addText(line.mid(3) + QLatin1String(" ******"), kStyleBoldHL);
        if (headings)
            *headings = true;
        if (!putItems(sink, std::move(h)))
            return false;
    }
    return flush();
}

void AddHeading(RichDocument &doc, const QString &name)
{
    doc.addText(kHeadingRule, kStyleBold, kParaLeft);
    doc.addText(kHeadingMark, kStyleBold, kParaLeft);
    doc.addText(name, kStyleBoldHL);
    doc.addText(kHeadingRule, kStyleBold, kParaLeft);
}

void AddError(RichDocument &doc, const QString &message)
{
    doc.addText(kErrorProcessing, kStyleBold, kParaLeft);
    doc.addText(message, kStyleBoldHL, kParaIndented);
}

bool DecodeUtf8(const QByteArray &bytes, QString &text, QString *why)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    text = decoder.decode(bytes);
    if (!decoder.hasError())
        return true;
    // On an error the partly decoded text is dropped.
    text.clear();
    if (why)
        *why = QStringLiteral("The content is not valid UTF-8 text.");
    return false;
}

bool DumpFile(const QString &location, qint64 size, int width, PieceSink &sink)
{
    // An empty file shows nothing.
    if (size <= 0)
        return true;
    const int n = DumpWidth(width);
    Piece piece;
    piece.file = std::make_shared<FileWindow>(location);
    // The dump shows at most kDumpLineCap lines of n bytes; a larger file gets a note giving that
    // limit in GiB.
    piece.length = std::min(size, kDumpLineCap * n);
    piece.width = n;
    if (!sink.put(std::move(piece)))
        return false;
    if (size <= kDumpLineCap * n)
        return true;
    return putOne(sink, QStringLiteral("The dump shows the first %1 GiB of this file.").arg(kDumpLineCap * n >> 30),
                  kStyleBoldHL, kParaIndented);
}

bool PutFileText(const QString &location, PieceSink &sink, QStringList *lines)
{
    const qint64 size = IO::GetSize(location);
    QString why = QStringLiteral("The file cannot be read.");
    if (size < 0) { // gone, or not a plain file
        putError(sink, why);
        return false;
    }
    if (size <= kTextCap) {
        const QStringList read = IO::GetLines(location);
        // An empty read of a non-empty file is a failure: the bytes are decoded only to find out
        // why, and an invalid UTF-8 result replaces the default message.
        if (!read.isEmpty() || size == 0) {
            PutText(read.join(QLatin1Char('\n')), sink);
            if (lines)
                *lines = read;
            // True only here: the whole file was read, so its lines can be edited.
            return true;
        }
        QString text;
        const QByteArray bytes = IO::GetBytes(location);
        if (!bytes.isEmpty())
            DecodeUtf8(bytes, text, &why);
        putError(sink, why);
        return false;
    }
    // Larger files show their first kTextCap bytes only.
    QFile f(location);
    QByteArray head;
    if (f.open(QIODevice::ReadOnly))
        head = f.read(kTextCap);
    // Whole lines only, so no character is cut in two.
    const qsizetype end = head.lastIndexOf('\n');
    if (end >= 0)
        head.truncate(end > 0 && head[end - 1] == '\r' ? end - 1 : end);
    else if (!head.isEmpty() && uchar(head.back()) >= 0x80) {
        while (!head.isEmpty() && (uchar(head.back()) & 0xC0) == 0x80)
            head.chop(1);
        if (!head.isEmpty() && uchar(head.back()) >= 0xC0)
            head.chop(1);
    }
    QString text;
    if (!DecodeUtf8(head, text, &why)) {
        putError(sink, why);
        return false;
    }
    if (PutText(text, sink))
        putOne(sink,
               QStringLiteral("The text display shows the first %1 MiB of this file; Binary 16 and Binary 32 show all "
                              "of it.")
                   .arg(kTextCap >> 20),
               kStyleBoldHL, kParaIndented);
    // False even when text was shown: a partial file cannot be edited.
    return false;
}

JobOutcome RunJob(const JobRequest &r, PieceSink &sink)
{
    JobOutcome o;
    // Unpacking tries the file as a container first and, failing that, as one zlib stream.
    if (r.unpack) {
        if (!runMembers(r, sink, o))
            runInflated(r, sink, o);
        return o;
    }
    if (r.text) {
        o.fileText = PutFileText(r.location, sink, &o.lines);
        return o;
    }
    const qint64 size = IO::GetSize(r.location);
    if (size < 0)
        putError(sink, QStringLiteral("The file cannot be read."));
    else
        DumpFile(r.location, size, r.width, sink);
    return o;
}

} // namespace qv::inspect
