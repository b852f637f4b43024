#include "book/file/BookLoad.h"

#include "book/search/BookNames.h"

#include "book/contents/QXTreeViewItem.h"
#include "book/file/Book.h"
#include "foundation/MemoryAdvice.h"
#include "foundation/QXIO.h"
#include "foundation/ZlibStream.h"
#include "platform/core/Threads.h"

#include <QDateTime>
#include <QFile>
#include <QMutexLocker>
#include <QSysInfo>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

namespace qv {

QString InvalidBookText(const QString &path, const QString &section)
{
    return QLatin1String("Invalid .QUORVEL file--") + path + QLatin1String("--") + section + QLatin1String(" invalid");
}

namespace {
struct SectionFail {
    const QString &path;
    [[noreturn]] void fail(const char *name) const { throw BookLoadError(InvalidBookText(path, QLatin1String(name))); }
};
} // namespace

// ------------------------------------------------------------------ parse

namespace {

// Where the sections come from: an inflated image in memory, or the zlib
// stream of a file being read.
class SectionInput
{
public:
    virtual ~SectionInput() = default;
    // Whether n more bytes can be there at all; asked before memory is
    // reserved for them, so a hostile count cannot make a large allocation.
    virtual bool mayHold(qint64 n) const = 0;
    // Copies exactly n bytes; false when the input ends first. The bytes
    // may only be there after finish().
    virtual bool read(char *dst, qint64 n) = 0;
    virtual void finish() {}
};

// An inflated image in memory. The large sections are copied at the end, on
// a few threads at once: copying into fresh memory costs its page faults
// more than its bytes. (Where records are turned around after reading, every
// copy is made at once.)
class MemoryInput : public SectionInput
{
public:
    // dropped(from, to), when given, hears of each piece of the image that
    // has been copied out, from the thread that copied it.
    MemoryInput(const char *data, qint64 size, std::function<void(const char *, const char *)> dropped = {})
        : data_(data), size_(size), dropped_(std::move(dropped))
    {}
    explicit MemoryInput(const QByteArray &bytes) : MemoryInput(bytes.constData(), bytes.size()) {}
    bool mayHold(qint64 n) const override { return n <= size_ - pos_; }
    bool read(char *dst, qint64 n) override
    {
        if (!mayHold(n))
            return false;
        constexpr qint64 kLater = qint64(256) << 10;
        if (QSysInfo::ByteOrder == QSysInfo::LittleEndian && n >= kLater) {
            copies_.push_back({dst, data_ + pos_, n});
            later_ += n;
        } else if (n > 0) {
            std::memcpy(dst, data_ + pos_, size_t(n));
        }
        pos_ += n;
        return true;
    }
    void finish() override
    {
        // [begin, end) of all the copies laid end to end, a piece per thread.
        parallelFor(later_, 4, [this](long long begin, long long end) {
            long long at = 0;
            for (const Copy &c : copies_) {
                const long long from = std::max<long long>(begin, at), to = std::min<long long>(end, at + c.n);
                if (from < to) {
                    std::memcpy(c.dst + (from - at), c.src + (from - at), size_t(to - from));
                    if (dropped_)
                        dropped_(c.src + (from - at), c.src + (to - at));
                }
                at += c.n;
            }
        });
        copies_.clear();
        later_ = 0;
    }

private:
    struct Copy {
        char *dst;
        const char *src;
        qint64 n;
    };
    const char *data_;
    qint64 size_;
    std::function<void(const char *, const char *)> dropped_;
    qint64 pos_ = 0;
    std::vector<Copy> copies_;
    qint64 later_ = 0;
};

class StreamInput : public SectionInput
{
public:
    explicit StreamInput(InflateReader &z) : z_(z) {}
    bool mayHold(qint64 n) const override { return n <= z_.room(); }
    bool read(char *dst, qint64 n) override { return z_.read(dst, n) == n; }

private:
    InflateReader &z_;
};

// Records are packed little-endian Int32 fields: on a little-endian host the
// bytes land in place; elsewhere each field is turned around afterwards.
template <class Array>
void fixByteOrder(Array &array)
{
    if constexpr (QSysInfo::ByteOrder == QSysInfo::BigEndian) {
        auto *fields = reinterpret_cast<qint32 *>(array.data());
        const size_t n = array.size() * sizeof(array[0]) / sizeof(qint32);
        for (size_t i = 0; i < n; ++i)
            fields[i] = qFromLittleEndian(fields[i]);
    }
}

// Reads one section's size and count; fails unless the size is elemSize,
// the count fits and the input can hold the data.
bool readSectionHead(SectionInput &in, qint32 elemSize, bool allowEmpty, qint32 *count, qint64 *bytes)
{
    char head[8];
    if (!in.read(head, 8))
        return false;
    const qint32 size = readLE32(head), n = readLE32(head + 4);
    if (size != elemSize || n < 0 || (n == 0 && !allowEmpty))
        return false;
    *count = n;
    *bytes = qint64(size) * qint64(n);
    return in.mayHold(*bytes);
}

template <class Array>
bool readRecords(SectionInput &in, qint32 elemSize, bool allowEmpty, Array &array)
{
    qint32 n = 0;
    qint64 bytes = 0;
    if (!readSectionHead(in, elemSize, allowEmpty, &n, &bytes))
        return false;
    array.clear();
    array.shrink_to_fit();
    array.resize(size_t(n));
    if (!in.read(reinterpret_cast<char *>(array.data()), bytes))
        return false;
    fixByteOrder(array);
    return true;
}

void ReadSectionRecords(Book &book, SectionInput &in, const char **headFailure, const char **failure);

// Reads the seven sections into the book's arrays. The first failure is
// reported the way the full-image check reports it: *headFailure for the
// header and string pool (checked before the book's panel exists), the name of
// a later section in *failure.
void ReadSections(Book &book, SectionInput &in, const char **headFailure, const char **failure)
{
    ReadSectionRecords(book, in, headFailure, failure);
    in.finish();
}

void ReadSectionRecords(Book &book, SectionInput &in, const char **headFailure, const char **failure)
{
    *headFailure = nullptr;
    *failure = nullptr;
    {
        qint32 n = 0;
        qint64 bytes = 0;
        char head[kHeaderSize];
        if (!readSectionHead(in, kHeaderSize, false, &n, &bytes) || n != 1 || !in.read(head, kHeaderSize)) {
            *headFailure = "Header";
            return;
        }
        qint32 f[13];
        for (int i = 0; i < 13; ++i)
            f[i] = readLE32(head + 4 * i);
        Ptrs &p = book.ptrs;
        p.charnext = f[0];
        p.tiernext = f[1];
        p.unitnext = f[2];
        p.versenext = f[3];
        p.vrefnext = f[4];
        p.wordnext = f[5];
        p.refnext = f[6];
        p.vreffirst = f[7];
        p.vreflast = f[8];
        p.wordfirst = f[9];
        p.wordlast = f[10];
        p.words_indexed = f[11];
        p.flags = f[12];
    }
    {
        qint32 n = 0;
        qint64 bytes = 0;
        if (!readSectionHead(in, kCharSize, false, &n, &bytes) || book.ptrs.charnext != n) {
            *headFailure = "Chars";
            return;
        }
        book.Chars = QString(n, Qt::Uninitialized);
        adviseLargeBuffer(book.Chars.data(), size_t(bytes));
        if (!in.read(reinterpret_cast<char *>(book.Chars.data()), bytes)) {
            *headFailure = "Chars";
            return;
        }
        if constexpr (QSysInfo::ByteOrder == QSysInfo::BigEndian)
            qFromLittleEndian<quint16>(book.Chars.constData(), n, book.Chars.data());
    }
    if (!readRecords(in, kTierSize, false, book.Tiers))
        *failure = "Tiers";
    else if (!readRecords(in, kBlockSize, false, book.Blocks))
        *failure = "Blocks";
    else if (!readRecords(in, kVerseSize, false, book.Verses))
        *failure = "Verses";
    else if (!readRecords(in, kWordSize, true, book.Words))
        *failure = "Words";
    else if (!readRecords(in, kRefSize, true, book.Refs))
        *failure = "Refs";
}

inline bool inRange(qint32 v, qint32 lo, qint32 hiExcl)
{
    return v >= lo && v < hiExcl;
}

// Fails when one of count records is entered more than once: as the head of a
// chain (heads' headField) or as the next of another record (links' nextField).
// Bit sets of entries entered once: the words a set of count entries takes,
// and entering i, false when it was entered before.
inline size_t bitWords(qint32 count)
{
    return (size_t(count) + 63) / 64;
}

inline bool markOnce(std::vector<quint64> &bits, qint32 i)
{
    quint64 &word = bits[size_t(i) / 64];
    const quint64 bit = quint64(1) << (size_t(i) % 64);
    if (word & bit)
        return false;
    word |= bit;
    return true;
}

template <class Heads, class Links, class Head, class Link, class Fail>
void requireOnePredecessor(qint32 count, const Heads &heads, qint32 Head::*headField, const Links &links,
                           qint32 Link::*nextField, Fail fail)
{
    // A bit per entry: an eighth of the fresh pages a count would take.
    std::vector<quint64> into(bitWords(count), 0);
    auto enter = [&](qint32 i) {
        if (i >= 0 && !markOnce(into, i))
            fail();
    };
    for (const Head &h : heads)
        enter(h.*headField);
    for (const Link &l : links)
        enter(l.*nextField);
}

} // namespace

namespace {

// Below this many occurrences a book's word index is made on the loading
// thread alone: a thread costs more than it saves there, and far more on a
// busy machine, where each one waits for a processor.
constexpr size_t kThreadedRefs = 65536;

// Occurrences per word, and each word's occurrences in one list. Chains
// normally run forward through the array, so one pass in index order hands
// each occurrence its word and the lists fill in chain order; a chain that
// steps backwards is counted and listed by walking it.
void IndexOccurrences(Book &book)
{
    const size_t nw = book.Words.size(), nr = book.Refs.size();
    book.refCount.assign(nw, 0);
    std::vector<qint32, LargeAllocator<qint32>> owner(nr, -1);
    for (size_t w = 0; w < nw; ++w)
        if (book.Words[w].firstref >= 0)
            owner[size_t(book.Words[w].firstref)] = qint32(w);
    std::vector<quint8> backwards(nw, 0);
    std::vector<qint32> slow;
    // The lists are filled a piece of the array per thread: each piece
    // starts where the occurrences before it leave each word, which the
    // counting pass notes at the piece's start.
    const int pieces =
        int(std::clamp<size_t>(std::min<size_t>(std::thread::hardware_concurrency(), nr / kThreadedRefs), 1, 4));
    std::vector<size_t> pieceStart(static_cast<size_t>(pieces) + 1);
    for (int k = 0; k <= pieces; ++k)
        pieceStart[size_t(k)] = nr * size_t(k) / size_t(pieces);
    std::vector<std::vector<qint32>> before(static_cast<size_t>(pieces));
    int nextPiece = 1;
    for (size_t r = 0; r < nr; ++r) {
        if (nextPiece < pieces && r == pieceStart[size_t(nextPiece)])
            before[size_t(nextPiece++)] = book.refCount;
        const qint32 o = owner[r];
        if (o < 0)
            continue;
        ++book.refCount[size_t(o)];
        const qint32 next = book.Refs[r].next;
        if (next > qint32(r)) {
            owner[size_t(next)] = o;
        } else if (next >= 0 && !backwards[size_t(o)]) {
            backwards[size_t(o)] = 1;
            slow.push_back(o);
        }
    }
    auto walk = [&book](qint32 w, auto &&f) {
        for (qint32 r = book.Words[size_t(w)].firstref; r >= 0; r = book.Refs[size_t(r)].next)
            f(r);
    };
    for (qint32 w : slow) {
        qint32 n = 0;
        walk(w, [&n](qint32) { ++n; });
        book.refCount[size_t(w)] = n;
    }
    // The chains are disjoint, so the lists together hold at most nr.
    book.wordRefStart.resize(nw + 1);
    book.wordRefStart[0] = 0;
    for (size_t w = 0; w < nw; ++w)
        book.wordRefStart[w + 1] = book.wordRefStart[w] + book.refCount[w];
    book.wordRefs.clear();
    book.wordRefs.shrink_to_fit();
    book.wordRefs.resize(size_t(book.wordRefStart[nw]));
    auto put = [&book](std::vector<qint32> &fill, qint32 w, qint32 r) {
        const Ref &x = book.Refs[size_t(r)];
        book.wordRefs[size_t(fill[size_t(w)]++)] = WordRef{r, x.verse, x.seq_offset};
    };
    // (a word whose chain steps back is left out here: its counts before a
    // piece say nothing of where it is in its chain)
    parallelPieces(pieces, [&](int k) {
        std::vector<qint32> fill(book.wordRefStart.begin(), book.wordRefStart.end() - 1);
        if (k > 0)
            for (size_t w = 0; w < nw; ++w)
                fill[w] += before[size_t(k)][w];
        for (size_t r = pieceStart[size_t(k)]; r < pieceStart[size_t(k) + 1]; ++r) {
            const qint32 o = owner[r];
            if (o >= 0 && !backwards[size_t(o)])
                put(fill, o, qint32(r));
        }
    });
    std::vector<qint32> fill(book.wordRefStart.begin(), book.wordRefStart.end() - 1);
    for (qint32 w : slow)
        walk(w, [&](qint32 r) { put(fill, w, r); });
}

// What the searches read of the verses by word and by verse, made from the
// occurrence lists once they stand (and the occurrence pass's working
// memory is gone, which keeps the load's peak down).
void ListWordVerses(Book &book)
{
    const size_t nw = book.Words.size();
    // Each word's verses once each, for a list that runs forward through
    // the occurrences and the verses, in one pass over the words, their two
    // halves side by side: room is taken as for the occurrences, but only
    // the pages written to are ever filled. A word found not to run forward
    // gives its room back to the next; the second half's lists are then
    // moved down to follow the first's.
    book.versesListed.assign(nw, 0);
    book.wordVerseStart.assign(nw + 1, 0);
    book.wordVerses.clear();
    book.wordVerses.shrink_to_fit();
    book.wordVerses.resize(book.wordRefs.size());
    qint32 *const out = book.wordVerses.data();
    const bool halves = nw >= 2 && book.Refs.size() >= kThreadedRefs;
    const size_t mid = halves ? nw / 2 : nw;
    qint32 halfEnd[2] = {0, 0};
    parallelPieces(halves ? 2 : 1, [&](int half) {
        const size_t from = half ? mid : 0, to = half ? nw : mid;
        qint32 at = from < nw ? book.wordRefStart[from] : 0;
        for (size_t w = from; w < to; ++w) {
            const qint32 start = at;
            bool forward = true;
            qint32 last = -1, lastRef = -1;
            // (each place written is at most that of the occurrence read)
            for (const WordRef &o : book.occurrencesOf(qint32(w))) {
                forward &= (o.ref > lastRef) & (o.verse >= last) & (o.verse >= 0);
                out[at] = o.verse;
                at += o.verse != last;
                lastRef = o.ref;
                last = o.verse;
            }
            if (!forward)
                at = start;
            book.versesListed[w] = forward ? 1 : 0;
            book.wordVerseStart[w + 1] = at;
        }
        halfEnd[half] = at;
    });
    if (halves) {
        const qint32 gap = book.wordRefStart[mid] - book.wordVerseStart[mid];
        const size_t moved = size_t(halfEnd[1] - book.wordRefStart[mid]);
        if (moved > 0)
            std::memmove(out + book.wordVerseStart[mid], out + book.wordRefStart[mid], moved * sizeof(qint32));
        for (size_t w = mid + 1; w <= nw; ++w)
            book.wordVerseStart[w] -= gap;
    }
    book.verseBlocks.resize(book.Verses.size());
    const qint64 chars = std::min<qint64>(book.ptrs.charnext, book.Chars.size());
    bool readable = qint64(book.ptrs.versenext) >= qint64(book.Verses.size());
    for (size_t v = 0; v < book.Verses.size(); ++v) {
        const Verse &x = book.Verses[v];
        book.verseBlocks[v] = x.block;
        readable = readable && x.text >= 0 && x.text < chars;
    }
    book.allVersesReadable = readable;
}

// Verse texts are read whole, one per verse, while the book loads: each must
// be within the writer's limit, and all of them together within a small
// multiple of the pool, or verses sharing one long string would make the
// work grow with verses times length.
void checkVerseTexts(const Book &book, const SectionFail &rd)
{
    const QStringView pool(book.Chars);
    const qint64 nc = pool.size();
    const qint64 budget = 2 * nc + (1 << 20);
    // Each verse is measured from its text on to the string end, a share of
    // the verses per thread; together they read no more than the budget
    // (and a verse no more than the limit), however the verses share texts.
    std::atomic<qint64> total{0};
    std::atomic<bool> bad{false};
    parallelFor(qint64(book.Verses.size()), 4, [&](long long begin, long long end) {
        qint64 mine = 0;
        for (long long i = begin; i < end; ++i) {
            const qint32 text = book.Verses[size_t(i)].text;
            if (text < 0 || text >= nc)
                continue; // shown as an invalid verse
            const qint64 room = std::min(kMaxVerseChars + 1, nc - text);
            const qsizetype at = pool.mid(text, room).indexOf(QChar(0));
            const qint64 len = at >= 0 ? at : room;
            if (len > kMaxVerseChars) {
                bad = true;
                return;
            }
            mine += len;
            // What this thread has read is told every so often, and the
            // others' taken into account.
            if (mine >= 65536 || i + 1 == end) {
                if (total.fetch_add(mine, std::memory_order_relaxed) + mine > budget) {
                    bad = true;
                    return;
                }
                mine = 0;
                if (bad.load(std::memory_order_relaxed))
                    return;
            }
        }
    });
    if (bad || total > budget)
        rd.fail("Verses");
}

} // namespace

StreamedBook ReadBookStream(Book &book, const QString &path, qint64 *fileSize, QDateTime *fileDate,
                            const std::function<void(const QString &)> &state, QString *resolvedPath)
{
    QMutexLocker lock(&BookFileMutex());
    QStringList found;
    const std::unique_ptr<QFile> f = path.isEmpty() ? nullptr : IO::GetStream(path, &found);
    const QString notAccessed = QLatin1String("File ") + path + QLatin1String(" not accessed.");
    if (!f)
        throw BookLoadError(NotAccessedText(path));
    const QString resolved = found.first();
    if (resolvedPath)
        *resolvedPath = resolved;
    if (fileSize)
        *fileSize = f->size();
    if (fileDate)
        *fileDate = IO::GetLastWriteTime(resolved);
    if (state)
        state(QStringLiteral("Decompressing input file"));
    // A file of a sane size is read whole and inflated in one go; a larger
    // one (damaged or padded) piece by piece.
    const qint64 fileBytes = f->size();
    InflateReader z(
        [&f](char *dst, qint64 n) -> qint64 {
            const qint64 got = f->read(dst, n);
            return f->error() == QFileDevice::NoError ? got : -1;
        },
        kBookInflateCap, fileBytes <= kBookInflateCap / 4 ? fileBytes : -1);
    StreamedBook out;
    qint64 wholeSize = 0;
    if (const char *whole = z.inflatedWhole(&wholeSize)) {
        MemoryInput in(whole, wholeSize, [&z](const char *from, const char *to) { z.dropInflated(from, to); });
        ReadSections(book, in, &out.headFailure, &out.failure);
    } else {
        StreamInput in(z);
        ReadSections(book, in, &out.headFailure, &out.failure);
    }
    // The stream's own soundness is judged first, whatever the sections say:
    // a damaged file is a damaged file.
    if (!z.finish()) {
        if (z.sourceFailed())
            throw BookLoadError(notAccessed);
        throw BookLoadError(z.error().isEmpty() ? QStringLiteral("Damaged compressed data") : z.error());
    }
    return out;
}

void CheckBookHead(const StreamedBook &read, const QString &path)
{
    if (read.headFailure)
        throw BookLoadError(InvalidBookText(path, QLatin1String(read.headFailure)));
}

namespace {

// The occurrences, checked last: every index in range and each entered once.
void checkRefs(const Book &book, const QString &path)
{
    SectionFail rd{path};
    const qint32 nv = qint32(book.Verses.size()), nr = qint32(book.Refs.size());
    // The same rule as for verses (then the chains of the words are disjoint
    // simple paths), a share of the array per thread: each share marks the
    // occurrences its links enter in a bit set of its own, and the sets are
    // then laid over the words' first occurrences, any bit set twice failing.
    const size_t words = bitWords(nr);
    std::vector<std::vector<quint64>> shares;
    std::mutex sharesMutex;
    std::atomic<bool> bad{false};
    parallelFor(nr, 4, [&](long long begin, long long end) {
        std::vector<quint64> into(words, 0);
        for (long long i = begin; i < end; ++i) {
            const Ref &r = book.Refs[size_t(i)];
            if (!inRange(r.next, -1, nr) || !inRange(r.verse, 0, nv)) {
                bad = true;
                return;
            }
            if (r.next >= 0 && !markOnce(into, r.next)) {
                bad = true;
                return;
            }
        }
        const std::lock_guard lock(sharesMutex);
        shares.push_back(std::move(into));
    });
    if (bad)
        rd.fail("Refs");
    std::vector<quint64> all(words, 0);
    for (const bookWord &w : book.Words) {
        if (w.firstref >= 0 && !markOnce(all, w.firstref))
            rd.fail("Refs");
    }
    for (const std::vector<quint64> &into : shares)
        for (size_t i = 0; i < words; ++i) {
            if (all[i] & into[i])
                rd.fail("Refs");
            all[i] |= into[i];
        }
}

} // namespace

void CheckBookRecords(Book &book, const StreamedBook &read, const QString &path)
{
    SectionFail rd{path};
    CheckBookHead(read, path);
    if (read.failure)
        rd.fail(read.failure);
    const Ptrs &p = book.ptrs;
    // Header counts must agree with the sections: later code bounds its
    // loops by either, so both must name the same arrays.
    if (p.tiernext != qint32(book.Tiers.size()))
        rd.fail("Tiers");
    if (p.unitnext != qint32(book.Blocks.size()))
        rd.fail("Blocks");
    if (p.versenext != qint32(book.Verses.size()))
        rd.fail("Verses");
    if (p.wordnext != qint32(book.Words.size()))
        rd.fail("Words");
    if (p.refnext != qint32(book.Refs.size()))
        rd.fail("Refs");

    const qint32 nt = qint32(book.Tiers.size()), nb = qint32(book.Blocks.size()), nv = qint32(book.Verses.size()),
                 nw = qint32(book.Words.size()), nr = qint32(book.Refs.size());
    std::vector<quint8> depth(size_t(nb), 0);
    for (qint32 i = 0; i < nb; ++i) {
        const Block &b = book.Blocks[size_t(i)];
        // Parents, first children and next siblings come later in block order,
        // so every walk along them ends.
        if (!inRange(b.parent, -1, i) || !(b.prev == -1 || inRange(b.prev, 0, i)) ||
            !(b.next == -1 || inRange(b.next, i + 1, nb)) || !(b.child == -1 || inRange(b.child, i + 1, nb)) ||
            !inRange(b.verse, -1, nv) || !inRange(b.tier, 0, nt))
            rd.fail("Blocks");
        // The contents tree and the walks over it go as deep as the blocks.
        if (b.parent >= 0) {
            depth[size_t(i)] = quint8(depth[size_t(b.parent)] + 1);
            if (depth[size_t(i)] >= kMaxBlockDepth)
                rd.fail("Blocks");
        }
    }
    for (const Verse &v : book.Verses) {
        if (!inRange(v.block, 0, nb) || !inRange(v.next, -1, nv))
            rd.fail("Verses");
    }
    checkVerseTexts(book, rd);
    // Each verse is the first of one block or the next of one verse at most;
    // then every chain from a block is a simple path that ends.
    requireOnePredecessor(nv, book.Blocks, &Block::verse, book.Verses, &Verse::next, [&] { rd.fail("Verses"); });

    for (const bookWord &w : book.Words) {
        if (!inRange(w.prev, -1, nw) || !inRange(w.next, -1, nw) || !inRange(w.firstref, -1, nr) ||
            !inRange(w.idxunit, -1, nb))
            rd.fail("Words");
    }
    if (nw > 0) {
        // The sorted chain reaches wordlast without leaving the array or looping.
        std::vector<bool> seen(size_t(nw), false);
        for (qint32 w = p.wordfirst; w != p.wordlast; w = book.Words[size_t(w)].next) {
            if (!inRange(w, 0, nw) || seen[size_t(w)])
                rd.fail("Words");
            seen[size_t(w)] = true;
        }
    }

    book.Name = 0;
    book.Abbrev = qint32(book.GetStr(0).size()) + 1;
    book.LinkID = u'_' + book.GetStr(book.Abbrev) + u'_' + book.id;
}

namespace {

void ParseBookRecords(Book &book, const QByteArray &data, const QString &path)
{
    MemoryInput in(data);
    StreamedBook read;
    ReadSections(book, in, &read.headFailure, &read.failure);
    CheckBookRecords(book, read, path);
}

} // namespace

void ParseBook(Book &book, const QByteArray &data, const QString &path)
{
    ParseBookRecords(book, data, path);
    checkRefs(book, path);
    IndexOccurrences(book);
    ListWordVerses(book);
}

// ------------------------------------------------------------- side data

void LoadHymnSideData(Book &book, const BookLoadSnapshot &snap, const BookLoadHooks &hooks)
{
    auto state = [&hooks](const char *text) {
        if (hooks.state)
            hooks.state(QLatin1String(text));
    };
    book.hymnVideo = snap.hymnVideo;
    book.hymnLicenseOpts = snap.hymnLicenseOpts;
    const QString &home = snap.homePath;
    auto inHome = [&home](const char *file) {
        return home.isEmpty() ? QString() : IO::Combine(home, QLatin1String(file));
    };
    state("Loading HYX_License.csv");
    hymn::ParseLicenseLines(hymn::ReadTextLines(inHome(hymn::kLicenseFile)), book.copyright);
    state("Loading HYX_Links.txt");
    hymn::ParseLinkLines(hymn::ReadTextLines(inHome(hymn::kLinksFile)), book.urls);
    state("Loading HYX_PlayList.txt");
    book.joinPlayTimes(inHome(hymn::kPlayListFile));
}

// -------------------------------------------------------------- word maps

void BuildWordMaps(Book &book, const QString &path)
{
    book.wordsortidx.clear();
    book.wordidx.clear();
    book.wordidxsubs.clear();
    {
        QMutexLocker lock(&book.reversedMutex);
        book.reversedMade = false;
        book.reversedWords.clear();
    }
    if (book.Words.empty())
        return;
    book.wordidx.reserve(qsizetype(book.Words.size()));
    // (one string made per word, the key itself: fresh memory is what this
    // costs most)
    QString lastKey;
    for (qint32 w = book.ptrs.wordfirst; w != book.ptrs.wordlast; w = book.Words[size_t(w)].next) {
        const QString lower = LowerWord(book.StrView(book.Words[size_t(w)].word));
        if (lower.size() > 1 && QStringView(lower).left(2) != lastKey) {
            lastKey = lower.left(2);
            if (!book.wordsortidx.contains(lastKey))
                book.wordsortidx.insert(lastKey, w);
        }
        const qsizetype before = book.wordidx.size();
        book.wordidx.insert(lower, w);
        if (book.wordidx.size() == before)
            throw BookLoadError(InvalidBookText(path, QStringLiteral("Words")));
        for (QChar c : lower) {
            if (IsWordJoiner(c)) {
                book.wordidxsubs.append({lower, w});
                break;
            }
        }
    }
}

// Two threads: the lists and the maps only read the checked records, and
// each writes members of its own.
struct WordIndexing::State {
    std::thread threads[2];
    std::exception_ptr errors[2]; // in the order the steps once ran
    std::function<void(const char *)> failing;
    bool waited = false;
};

WordIndexing::WordIndexing(Book &book, const QString &path, std::function<void(const char *state)> failing)
    : d(std::make_unique<State>())
{
    d->failing = std::move(failing);
    const std::function<void()> steps[2] = {[&book, path] {
                                                checkRefs(book, path);
                                                IndexOccurrences(book);
                                                ListWordVerses(book);
                                            },
                                            [&book, path] { BuildWordMaps(book, path); }};
    const bool threaded = book.Refs.size() >= kThreadedRefs;
    for (int i = 0; i < 2; ++i) {
        auto work = [state = d.get(), i, step = steps[i]] {
            try {
                step();
            } catch (...) {
                state->errors[i] = std::current_exception();
            }
        };
        if (!threaded) {
            work();
            continue;
        }
        try {
            d->threads[i] = std::thread(work);
        } catch (const std::system_error &) {
            work(); // no thread to be had: made here, first
        }
    }
}

WordIndexing::~WordIndexing()
{
    for (std::thread &t : d->threads)
        if (t.joinable())
            t.join();
}

void WordIndexing::wait()
{
    for (std::thread &t : d->threads)
        if (t.joinable())
            t.join();
    static const char *const kStates[2] = {"Reading extracted data", "Building word dictionaries"};
    for (int i = 0; i < 2; ++i) {
        if (const std::exception_ptr &e = d->errors[i]) {
            if (d->failing && !d->waited)
                d->failing(kStates[i]);
            d->waited = true;
            std::rethrow_exception(e);
        }
    }
    d->waited = true;
}

void CopyLinkKinds(Book &book, const BookLoadSnapshot &snap)
{
    book.paths.clear();
    book.paths.insert(QStringLiteral("EXE:"), snap.programPath);
    book.paths.insert(QStringLiteral("DATA:"), snap.homePath);
    book.paths.insert(QStringLiteral("USER:"), snap.userPath);
    book.paths.insert(QStringLiteral("PGM:"), snap.programPath + u',' + snap.homePath + u',' + snap.userPath);
    for (const QString &line : snap.linkKindLines) {
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0)
            continue;
        const QString key = line.left(colon).toUpper() + u':';
        if (book.paths.contains(key))
            throw BookLoadError(QStringLiteral("Duplicate link kind \"%1\" in the hymn resource settings").arg(key));
        book.paths.insert(key, line.mid(colon + 1));
    }
    book.hyxdtlicense = book.paths.value(QStringLiteral("HYXDTLICENSE:"));
}

void BuildChapterKeys(Book &book)
{
    book.chapters.clear();
    book.chap_block.clear();
    const qint32 nb = qint32(book.Blocks.size());
    for (qint32 b = 0; b < nb; ++b) {
        const Block &blk = book.Blocks[size_t(b)];
        bool labelled = false;
        for (qint32 v = blk.verse; v >= 0 && !labelled; v = book.Verses[size_t(v)].next)
            labelled = book.Verses[size_t(v)].ref != -1;
        if (!labelled)
            continue;
        QString key;
        if (book.ptrs.flags & bfHymnal)
            key = QLatin1String("HYX ") + book.GetStr(blk.abbrev);
        else if (book.ptrs.flags & bfDCKeys)
            key = QLatin1String("D&C ") + book.GetStr(blk.abbrev);
        else
            key = book.MakeRef({MakeTag(b, ttBook)});
        if (!book.chap_block.contains(key)) {
            book.chapters.append(key);
            book.chap_block.insert(key, b);
        }
    }
    IndexChapterKeys(book.chapters, book.chapterFolded, book.chapterFoldedAt);
}

namespace {

// Everything after the sections are read and checked.
void BuildBookIndexes(Book &book, const QString &path, const BookLoadSnapshot &snap, const BookLoadHooks &hooks)
{
    auto state = [&hooks](const char *text) {
        if (hooks.state)
            hooks.state(QLatin1String(text));
    };
    auto checkpoint = [&hooks] {
        if (hooks.closing && hooks.closing())
            throw BookLoadError(QStringLiteral("Aborted"));
    };
    if (hooks.progress)
        hooks.progress(13);
    if (book.ptrs.flags & bfHymnal) {
        LoadHymnSideData(book, snap, hooks);
        state("Reading extracted data");
    }
    checkpoint();
    state("Building word dictionaries");
    WordIndexing words(book, path, state);
    words.alongside([&] {
        if (hooks.progress)
            hooks.progress(14);
        checkpoint();
        CopyLinkKinds(book, snap);
        BookLoadHooks model = hooks;
        model.wordsReady = [&words] { words.wait(); };
        book.contents = BuildContentsModel(book, snap, model);
    });
    BuildChapterKeys(book);
}

} // namespace

void LoadBookData(Book &book, QByteArray data, const QString &path, const BookLoadSnapshot &snap,
                  const BookLoadHooks &hooks)
{
    if (hooks.state)
        hooks.state(QStringLiteral("Reading extracted data"));
    ParseBookRecords(book, data, path);
    data = QByteArray(); // the sections are copied out
    BuildBookIndexes(book, path, snap, hooks);
}

bool LoadBook(Book &book, const QString &path, const QString &loadId, const BookLoadSnapshot &snap,
              const BookLoadHooks &hooks, QString *error, QString *stateOut)
{
    QString current;
    BookLoadHooks inner = hooks;
    inner.state = [&](const QString &s) {
        current = s;
        if (hooks.state)
            hooks.state(s);
    };
    book.LoadResult = false;
    try {
        book.id = loadId;
        inner.state(QStringLiteral("Reading input file"));
        qint64 size = 0;
        QDateTime date;
        QString resolved;
        const StreamedBook read = ReadBookStream(book, path, &size, &date, inner.state, &resolved);
        book.filesize = size;
        book.filedate = date;
        book.SourceFile = resolved;
        inner.state(QStringLiteral("Reading extracted data"));
        CheckBookRecords(book, read, resolved);
        BuildBookIndexes(book, resolved, snap, inner);
        book.LoadResult = true;
        return true;
    } catch (const BookLoadError &e) {
        if (error)
            *error = e.message();
    } catch (const std::bad_alloc &) {
        if (error)
            *error = QStringLiteral("Out of memory");
    }
    if (stateOut)
        *stateOut = current;
    book.contents.reset();
    return false;
}

} // namespace qv
