/*
 * Loads a book file into a Book: the file is read and inflated under the shared book-file lock,
 * its sections are parsed and checked, and the in-memory lookups and the contents tree are built
 * from them. LoadBook is the entry point. It calls ReadBookFile, then LoadBookData, which runs
 * ParseBook, the hymn side data, BuildWordMaps, CopyLinkKinds, BuildContentsModel and
 * BuildChapterKeys in that order. Each later step relies on the ranges ParseBook has checked, so a
 * damaged file fails in the parse rather than as a stray index later on. Status text, progress
 * (13, 14, then 15 to 95) and abort checks go through the caller's BookLoadHooks, and any
 * BookLoadError or out-of-memory error becomes a false result with a message.
 */
#include "book/BookLoad.h"

#include "book/Book.h"
#include "book/QXTreeViewItem.h"
#include "foundation/QXIO.h"
#include "foundation/ZlibStream.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QMutexLocker>
#include <QtEndian>
#include <cmath>

namespace qv {

// The message names the file and the failing section; for example, path "a.qv" and section "Words"
// give "Invalid .QUORVEL file--a.qv--Words invalid".
QString InvalidBookText(const QString &path, const QString &section)
{
    return QLatin1String("Invalid .QUORVEL file--") + path + QLatin1String("--") + section +
           QLatin1String(" invalid");
}

// Returns the inflated bytes or throws BookLoadError. The lock is held for the whole read, so
// nothing else that takes BookFileMutex runs during it.
QByteArray ReadBookFile(const QString &path, qint64 *fileSize, QDateTime *fileDate,
                        const std::function<void(const QString &)> &state, QString *resolvedPath)
{
    QMutexLocker lock(&BookFileMutex());
    QStringList found;
    // An empty path is refused before any lookup; IO::GetStream fills found with the paths it
    // resolved, and the first of them is the file actually opened.
    const std::unique_ptr<QFile> f = path.isEmpty() ? nullptr : IO::GetStream(path, &found);
    if (!f)
        throw BookLoadError(QLatin1String("File ") + path + QLatin1String(" not accessed."));
    const QString resolved = found.first();
    if (resolvedPath)
        *resolvedPath = resolved;
    if (fileSize)
        *fileSize = f->size();
    if (fileDate)
        *fileDate = IO::GetLastWriteTime(resolved);
    if (state)
        state(QStringLiteral("Decompressing input file"));
    const QByteArray compressed = f->readAll();
    // A short or failed read is reported like a missing file, so the inflater never sees partial
    // data.
    if (f->error() != QFileDevice::NoError)
        throw BookLoadError(QLatin1String("File ") + path + QLatin1String(" not accessed."));
    f->close();
    QByteArray out;
    QString err;
    // kBookInflateCap bounds the output size, so a small compressed file cannot expand without
    // limit.
    if (!inflateZlib(compressed, out, kBookInflateCap, &err))
        throw BookLoadError(err.isEmpty() ? QStringLiteral("Damaged compressed data") : err);
    return out;
}

// ------------------------------------------------------------------ parse

namespace {

// A view into the file buffer, not a copy: data stays valid only while the QByteArray given to
// SectionReader lives.
struct Section {
    const char *data = nullptr;
    qint32 count = 0;
};

// Walks the sections in file order. Each section is an 8-byte header of two little-endian Int32
// values, record size then record count, followed by size × count bytes. The reader keeps
// references to the bytes and the path, so both must outlive it.
class SectionReader
{
public:
    SectionReader(const QByteArray &bytes, const QString &path) : bytes_(bytes), path_(path) {}

    // Reads one section header and its data; elemSize 0 accepts any size.
    Section read(const char *name, qint32 elemSize, bool allowEmpty, qint32 *actualSize = nullptr)
    {
        if (pos_ + 8 > bytes_.size())
            fail(name);
        // The record size must equal the caller's elemSize exactly. A negative count always fails,
        // and a zero count fails unless allowEmpty is set.
        const qint32 size = readLE32(bytes_.constData() + pos_);
        const qint32 count = readLE32(bytes_.constData() + pos_ + 4);
        pos_ += 8;
        if (size != elemSize || count < 0 || (count == 0 && !allowEmpty))
            fail(name);
        // The length is computed in 64 bits, so a record size of 40 with a count near 2^31 cannot
        // wrap around and slip past the bounds check below.
        const qint64 len = qint64(size) * qint64(count);
        if (len > bytes_.size() - pos_)
            fail(name);
        Section s{bytes_.constData() + pos_, count};
        pos_ += len;
        if (actualSize)
            *actualSize = size;
        return s;
    }

    [[noreturn]] void fail(const char *name) const { throw BookLoadError(InvalidBookText(path_, QLatin1String(name))); }

private:
    const QByteArray &bytes_;
    const QString &path_;
    qint64 pos_ = 0;
};

inline bool inRange(qint32 v, qint32 lo, qint32 hiExcl) { return v >= lo && v < hiExcl; }

// Fails when one of count records is entered more than once: as the head of a
// chain (heads' headField) or as the next of another record (links' nextField).
template <class Heads, class Links, class Head, class Link, class Fail>
void requireOnePredecessor(qint32 count, const Heads &heads, qint32 Head::*headField, const Links &links,
                           qint32 Link::*nextField, Fail fail)
{
    // Counts how many times each index is entered, failing on the second entry, so a quint8 never
    // climbs past 2. Negative values mean "none" and are skipped. Callers must have range-checked
    // every non-negative value against count beforehand.
    std::vector<quint8> into(size_t(count), 0);
    auto enter = [&](qint32 i) {
        if (i >= 0 && ++into[size_t(i)] > 1)
            fail();
    };
    for (const Head &h : heads)
        enter(h.*headField);
    for (const Link &l : links)
        enter(l.*nextField);
}

} // namespace

namespace {

// Occurrences per word. Chains normally run forward through the array, so
// one pass in index order hands each occurrence its word; a chain that steps
// backwards is counted by walking it.
void CountOccurrences(Book &book)
{
    // owner[r] is the word whose chain has reached occurrence r so far. Each word's firstref seeds
    // its chain, and a forward link passes the owner on to a later index that the loop has not
    // reached yet.
    const size_t nw = book.Words.size(), nr = book.Refs.size();
    book.refCount.assign(nw, 0);
    std::vector<qint32> owner(nr, -1);
    for (size_t w = 0; w < nw; ++w)
        if (book.Words[w].firstref >= 0)
            owner[size_t(book.Words[w].firstref)] = qint32(w);
    std::vector<qint32> slow;
    for (size_t r = 0; r < nr; ++r) {
        const qint32 o = owner[r];
        if (o < 0)
            continue;
        ++book.refCount[size_t(o)];
        const qint32 next = book.Refs[r].next;
        // A link back to an earlier index would be missed by this single pass, so the word is
        // queued and recounted. For example, a chain 2→5→1 counts refs 2 and 5 here, queues the
        // word at 5, and the walk below sets the count to 3. A word may be queued twice;
        // recounting it again gives the same result.
        if (next > qint32(r))
            owner[size_t(next)] = o;
        else if (next >= 0)
            slow.push_back(o);
    }
    for (qint32 w : slow) {
        qint32 n = 0;
        // This walk ends because ParseBook has already made each chain a simple path that cannot
        // revisit a record.
        for (qint32 r = book.Words[size_t(w)].firstref; r >= 0; r = book.Refs[size_t(r)].next)
            ++n;
        book.refCount[size_t(w)] = n;
    }
}

} // namespace

void ParseBook(Book &book, const QByteArray &data, const QString &path)
{
    SectionReader rd(data, path);
    // The sections must appear in exactly this order. All of them except Words and Refs must be
    // non-empty, and Header must hold exactly one record.
    const Section head = rd.read("Header", kHeaderSize, false);
    if (head.count != 1)
        rd.fail("Header");
    const Section chars = rd.read("Chars", kCharSize, false);
    const Section tiers = rd.read("Tiers", kTierSize, false);
    const Section blocks = rd.read("Blocks", kBlockSize, false);
    const Section verses = rd.read("Verses", kVerseSize, false);
    const Section words = rd.read("Words", kWordSize, true);
    const Section refs = rd.read("Refs", kRefSize, true);

    // Header.
    {
        // The 13 little-endian Int32 header fields are mapped to Ptrs in the order of the
        // assignments below.
        qint32 f[13];
        for (int i = 0; i < 13; ++i)
            f[i] = readLE32(head.data + 4 * i);
        Ptrs &p = book.ptrs;
        p.charnext = f[0]; p.tiernext = f[1]; p.unitnext = f[2]; p.versenext = f[3];
        p.vrefnext = f[4]; p.wordnext = f[5]; p.refnext = f[6]; p.vreffirst = f[7];
        p.vreflast = f[8]; p.wordfirst = f[9]; p.wordlast = f[10]; p.words_indexed = f[11];
        p.flags = f[12];
    }
    const Ptrs &p = book.ptrs;
    // Header counts must agree with the sections: later code bounds its
    // loops by either, so both must name the same arrays.
    if (p.charnext != chars.count) rd.fail("Chars");
    if (p.tiernext != tiers.count) rd.fail("Tiers");
    if (p.unitnext != blocks.count) rd.fail("Blocks");
    if (p.versenext != verses.count) rd.fail("Verses");
    if (p.wordnext != words.count) rd.fail("Words");
    if (p.refnext != refs.count) rd.fail("Refs");

    // Sections: the records are packed Int32 fields in file order, so each
    // array is one bulk little-endian conversion.
    const qint32 nt = tiers.count, nb = blocks.count, nv = verses.count, nw = words.count, nr = refs.count;
    book.Chars = QString(chars.count, Qt::Uninitialized);
    // Chars holds raw UTF-16 code units; the little-endian conversion writes them directly into
    // the string's buffer.
    qFromLittleEndian<quint16>(chars.data, chars.count, book.Chars.data());
    // The record types are read as packed Int32 fields. fieldsPerRecord must match each struct's
    // layout (2, 10, 4, 5 and 3 fields), and the count passed to qFromLittleEndian is in Int32
    // values, not records.
    auto decode = [](const Section &sec, auto &array, int fieldsPerRecord) {
        array.resize(size_t(sec.count));
        if (sec.count > 0)
            qFromLittleEndian<qint32>(sec.data, qsizetype(sec.count) * fieldsPerRecord, array.data());
    };
    decode(tiers, book.Tiers, 2);
    decode(blocks, book.Blocks, 10);
    decode(verses, book.Verses, 4);
    decode(words, book.Words, 5);
    decode(refs, book.Refs, 3);

    // Parents and earlier siblings must come before a block, and children and later siblings after
    // it. BuildContentsModel depends on this: when it reaches a block, that block's parent node
    // has already been created.
    for (qint32 i = 0; i < nb; ++i) {
        const Block &b = book.Blocks[size_t(i)];
        // Parents, first children and next siblings come later in block order,
        // so every walk along them ends.
        if (!inRange(b.parent, -1, i) || !(b.prev == -1 || inRange(b.prev, 0, i)) ||
            !(b.next == -1 || inRange(b.next, i + 1, nb)) || !(b.child == -1 || inRange(b.child, i + 1, nb)) ||
            !inRange(b.verse, -1, nv) || !inRange(b.tier, 0, nt))
            rd.fail("Blocks");
    }
    // A verse's block must exist, but a block's first verse may be -1, meaning the block has no
    // verses.
    for (const Verse &v : book.Verses) {
        if (!inRange(v.block, 0, nb) || !inRange(v.next, -1, nv))
            rd.fail("Verses");
    }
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
        // The chain stops when it reaches wordlast, so wordlast itself is never visited. An equal
        // wordfirst and wordlast means an empty walk. A chain that leaves the array, reaches -1 or
        // revisits a word fails instead of looping.
        for (qint32 w = p.wordfirst; w != p.wordlast; w = book.Words[size_t(w)].next) {
            if (!inRange(w, 0, nw) || seen[size_t(w)])
                rd.fail("Words");
            seen[size_t(w)] = true;
        }
    }

    for (const Ref &r : book.Refs) {
        // Unlike a block's verse, every occurrence must point to a real verse.
        if (!inRange(r.next, -1, nr) || !inRange(r.verse, 0, nv))
            rd.fail("Refs");
    }
    // The same rule for occurrences: then the chains of the words are
    // disjoint simple paths.
    requireOnePredecessor(nr, book.Words, &bookWord::firstref, book.Refs, &Ref::next, [&] { rd.fail("Refs"); });
    // This must run after the Refs check: CountOccurrences indexes owner with firstref and next
    // values and walks the chains.
    CountOccurrences(book);

    book.Name = 0;
    // The abbreviation is taken to start one unit past the end of the name at offset 0. For
    // example, a 9-character name puts it at offset 10.
    book.Abbrev = qint32(book.GetStr(0).size()) + 1;
    book.LinkID = u'_' + book.GetStr(book.Abbrev) + u'_' + book.id;
}

// ------------------------------------------------------------- side data

void LoadHymnSideData(Book &book, const BookLoadSnapshot &snap, const BookLoadHooks &hooks)
{
    // Status text is optional; without a state hook these messages are dropped.
    auto state = [&hooks](const char *text) {
        if (hooks.state)
            hooks.state(QLatin1String(text));
    };
    // The video and licence options are copied from the snapshot as given; the three files below
    // are read from the home folder.
    book.hymnVideo = snap.hymnVideo;
    book.hymnLicenseOpts = snap.hymnLicenseOpts;
    const QString &home = snap.homePath;
    // An empty home path gives an empty file name rather than a path relative to the current
    // folder.
    auto inHome = [&home](const char *file) { return home.isEmpty() ? QString() : IO::Combine(home, QLatin1String(file)); };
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
    // All three maps are cleared first, so a book with no words ends up with empty maps.
    book.wordsortidx.clear();
    book.wordidx.clear();
    book.wordidxsubs.clear();
    if (book.Words.empty())
        return;
    book.wordidx.reserve(qsizetype(book.Words.size()));
    // This walks the sorted chain that ParseBook validated, so it ends and stays inside Words.
    for (qint32 w = book.ptrs.wordfirst; w != book.ptrs.wordlast; w = book.Words[size_t(w)].next) {
        const QString lower = LowerWord(book.GetStr(book.Words[size_t(w)].word));
        if (lower.size() > 1) {
            // The sorted order means the first word seen for a two-letter prefix is the first word
            // with that prefix, and later words never replace it. One-letter words get no prefix
            // entry.
            const QString key = lower.left(2);
            if (!book.wordsortidx.contains(key))
                book.wordsortidx.insert(key, w);
        }
        // Two words that are equal once lowercased make the file invalid, since wordidx must map
        // each lowercase form to a single word.
        if (book.wordidx.contains(lower))
            throw BookLoadError(InvalidBookText(path, QStringLiteral("Words")));
        book.wordidx.insert(lower, w);
        for (QChar c : lower) {
            if (IsWordJoiner(c)) {
                // A word is listed once, however many joiner characters it contains.
                book.wordidxsubs.append({lower, w});
                break;
            }
        }
    }
}

void CopyLinkKinds(Book &book, const BookLoadSnapshot &snap)
{
    book.paths.clear();
    // The built-in kinds are inserted first, so a settings line that repeats one of them fails as
    // a duplicate.
    book.paths.insert(QStringLiteral("EXE:"), snap.programPath);
    book.paths.insert(QStringLiteral("DATA:"), snap.homePath);
    book.paths.insert(QStringLiteral("USER:"), snap.userPath);
    book.paths.insert(QStringLiteral("PGM:"), snap.programPath + u',' + snap.homePath + u',' + snap.userPath);
    for (const QString &line : snap.linkKindLines) {
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0)
            continue;
        // The line is split at its first colon, and the kind is uppercased. For example,
        // "Video:c:\x" gives the key "VIDEO:" and the value "c:\x". Lines without any colon are
        // skipped.
        const QString key = line.left(colon).toUpper() + u':';
        if (book.paths.contains(key))
            throw BookLoadError(QStringLiteral("Duplicate link kind \"%1\" in the hymn resource settings").arg(key));
        book.paths.insert(key, line.mid(colon + 1));
    }
    // This is empty when no HYXDTLICENSE line is given; BuildContentsModel then drops any verse
    // entry that uses the placeholder.
    book.hyxdtlicense = book.paths.value(QStringLiteral("HYXDTLICENSE:"));
}

// ------------------------------------------------------------ tree texts

QString DeHTML(const QString &text)
{
    // Removes every "<...>" run. A "<" with no ">" after it keeps the rest verbatim: "a<b>c" gives
    // "ac", while "a<b" stays "a<b".
    QString out;
    out.reserve(text.size());
    qsizetype p = 0;
    while (p < text.size()) {
        const qsizetype lt = text.indexOf(u'<', p);
        const qsizetype gt = lt < 0 ? -1 : text.indexOf(u'>', lt + 1);
        if (gt < 0) {
            out += QStringView(text).mid(p);
            break;
        }
        out += QStringView(text).mid(p, lt - p);
        p = gt + 1;
    }
    return out;
}

QString RemoveTreeTags(const QString &text)
{
    QString out;
    out.reserve(text.size());
    qsizetype p = 0;
    while (p < text.size()) {
        const qsizetype lt = text.indexOf(u'<', p);
        const qsizetype gt = lt < 0 ? -1 : text.indexOf(u'>', lt + 1);
        if (gt < 0) {
            out += QStringView(text).mid(p);
            break;
        }
        out += QStringView(text).mid(p, lt - p);
        const QStringView tag = QStringView(text).mid(lt, gt - lt + 1);
        // A tag becomes one space unless that would double a blank or come just before a space or
        // ";"; small-caps tags vanish outright. So "God<br>is" gives "God is" and "<sc>Lord</sc>"
        // gives "Lord". A tag at the very start still yields a leading space, which trimControls
        // removes later.
        const bool quiet = out.endsWith(u' ') || (gt + 1 < text.size() && (text[gt + 1] == u' ' || text[gt + 1] == u';')) ||
                           tag == QLatin1String("<sc>") || tag == QLatin1String("</sc>");
        if (!quiet)
            out += u' ';
        p = gt + 1;
    }
    return out;
}

QString ShortenTreeText(const QString &text, int tvChars)
{
    // A tvChars of zero or less turns shortening off.
    if (tvChars < 1 || text.size() <= tvChars)
        return text;
    // If the character just past the limit is a space, the cut falls exactly at a word end.
    if (text[tvChars] == u' ')
        return text.left(tvChars);
    // The search goes back to a space and cuts before it, but never keeps fewer than 60
    // characters. For example, with tvChars 80 and a space at index 70, 70 characters are kept.
    // With no such space, or a limit under 61, the text is cut hard at tvChars.
    for (int pos = tvChars; pos >= 61; --pos) { // 1-based positions
        if (text[pos - 1] == u' ')
            return text.left(pos - 1);
    }
    return text.left(tvChars);
}

QString TreeViewName(const QString &bookName, const QStringList &taken)
{
    QString base;
    for (QChar c : bookName) {
        if (c == u' ')
            c = u'_';
        if (c == u'_' || IsWordLetter(c) || (c >= u'0' && c <= u'9'))
            base += c;
    }
    QString name = base;
    // Numbers are added until the name is free; for example, "My Book!" gives "My_Book", or
    // "My_Book_2" if that is taken.
    for (int n = 2; taken.contains(name); ++n)
        name = base + u'_' + QString::number(n);
    return name;
}

int PacedProgress(qint64 n, qint64 versenext, qint64 wordnext)
{
    // Progress runs from 15 to 95 over verses and then words. For example, with 100 verses and 99
    // words, step 100 gives 100·80/200+15 = 55.
    const double v = double(n) * 80.0 / double(versenext + wordnext + 1) + 15.0;
    return int(std::nearbyint(v)); // default rounding mode: halves to even
}

namespace {

QString doubleAmps(QString s)
{
    // Each "&" is doubled, so "A & B" becomes "A && B" in the shown text.
    if (s.contains(u'&'))
        s.replace(u'&', QLatin1String("&&"));
    return s;
}

QString trimControls(const QString &s)
{
    qsizetype a = 0, b = s.size();
    // Trims any UTF-16 unit at or below 0x20 from both ends, which covers control characters as
    // well as spaces.
    while (a < b && s[a].unicode() <= 0x20)
        ++a;
    while (b > a && s[b - 1].unicode() <= 0x20)
        --b;
    return s.mid(a, b - a);
}

void stripMarkup(const Book &book, QString &text);

// Steps shared by a verse's own entry and its extra link entries: placeholders,
// footnote callers, tags, blanks, length. Sets bold for "<b>" texts.
QString finishTreeText(const Book &book, QString text, int tvChars, bool *bold)
{
    *bold = false;
    // The bold flag is read before stripMarkup removes the tags.
    if (text.contains(u'<')) {
        *bold = text.contains(QLatin1String("<b>"));
        stripMarkup(book, text);
    }
    text = trimControls(text);
    if (text.contains(u'&'))
        text.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    // This is one pass of non-overlapping replacements, so a run of three spaces becomes two, not
    // one.
    text.replace(QLatin1String("  "), QLatin1String(" "));
    // Books flagged bfFullTree keep their full texts.
    if (!(book.ptrs.flags & bfFullTree))
        text = ShortenTreeText(text, tvChars);
    return text;
}

// Placeholders, footnote callers and tags of a tree text.
void stripMarkup(const Book &book, QString &text)
{
    // Licence placeholders; one without its ">" is left to the tag removal.
    for (int guard = int(text.count(QLatin1String("<cr="))) + 1; guard > 0; --guard) {
        // The guard limits the loop to one more pass than the number of placeholders at the start.
        // A lookup result that itself contains "<cr=" therefore cannot make the loop run forever.
        // Each replace call changes every copy of that placeholder at once.
        const qsizetype at = text.indexOf(QLatin1String("<cr="));
        if (at < 0)
            break;
        const qsizetype gt = text.indexOf(u'>', at);
        if (gt < 0)
            break;
        const QString run = text.mid(at, gt - at + 1);
        text.replace(run, book.CopyrightLkup(run));
    }
    // Footnote callers.
    for (;;) {
        const qsizetype at = text.indexOf(QLatin1String("<f=\""));
        if (at < 0)
            break;
        const qsizetype end = text.indexOf(QLatin1String("]</a>"), at);
        if (end < 0)
            break;
        // Removes the caller from "<f=\"" through the closing "]</a>", whose 5 characters are
        // included. An opening without a close ends the loop and is left for RemoveTreeTags.
        text.remove(at, end + 5 - at);
    }
    text = RemoveTreeTags(text);
}

// The text a refrain verse stands for: the target verse's text with its
// checkpoint tag removed. Refrains expand one level only: a target that is
// itself a refrain reference stands for nothing.
QString refrainTarget(const Book &book, qint32 n)
{
    DecodeResult how;
    qint32 block;
    QString t = book.GetVerse(n, how, block);
    if (t.startsWith(QLatin1String("<refrainopt:")))
        return {};
    t.remove(QLatin1String("<t>"));
    return t;
}

// Throttles progress reports. A value equal to the last one sent is always dropped. Paced values
// are sent at most once every 125 ms, while unpaced milestones such as 15 and 95 go through at
// once.
class Pacer
{
public:
    explicit Pacer(const BookLoadHooks &hooks) : hooks_(hooks) { clock_.start(); }
    void push(int value, bool paced)
    {
        if (!hooks_.progress || value == last_)
            return;
        if (paced && clock_.elapsed() < 125)
            return;
        hooks_.progress(value);
        last_ = value;
        clock_.restart();
    }

private:
    const BookLoadHooks &hooks_;
    QElapsedTimer clock_;
    int last_ = -1;
};

} // namespace

std::unique_ptr<QXTreeViewItem> BuildContentsModel(Book &book, const BookLoadSnapshot &snap,
                                                   const BookLoadHooks &hooks)
{
    // checkpoint lets the caller abort between phases; the BookLoadError it throws is turned into
    // a false result by LoadBook.
    auto checkpoint = [&hooks] {
        if (hooks.closing && hooks.closing())
            throw BookLoadError(QStringLiteral("Aborted"));
    };
    auto state = [&hooks](const char *s) {
        if (hooks.state)
            hooks.state(QLatin1String(s));
    };
    Pacer pacer(hooks);

    auto root = std::make_unique<QXTreeViewItem>();
    auto *title = new QXTreeViewItem(root.get());
    title->Text = doubleAmps(book.name());
    title->Tag = 0;
    title->Bold = true;

    checkpoint();
    state("Filling TreeView books list");
    const qint32 nb = qint32(book.Blocks.size());
    std::vector<QXTreeViewItem *> nodes(size_t(nb), nullptr);
    for (qint32 b = 0; b < nb; ++b) {
        const Block &blk = book.Blocks[size_t(b)];
        // Block parents always have lower indices, so nodes[parent] was filled earlier in this
        // loop.
        QXTreeViewItem *parent = blk.parent < 0 ? root.get() : nodes[size_t(blk.parent)];
        auto *node = new QXTreeViewItem(parent);
        QString text = book.XLateVTag(book.GetStr(blk.title));
        if (blk.note >= 0)
            text += u' ' + book.GetStr(blk.note);
        node->Text = doubleAmps(DeHTML(text));
        node->Tag = MakeTag(b, ttBook);
        nodes[size_t(b)] = node;
    }
    pacer.push(15, false);

    checkpoint();
    state("Adding Chapter/Verse to TreeView");
    const qint64 vn = book.ptrs.versenext, wn = book.ptrs.wordnext;
    const int tv = snap.treeTextChars;
    for (qint32 v = 0; v < book.ptrs.versenext; ++v) {
        DecodeResult how;
        qint32 blockIdx;
        QString text = book.GetVerse(v, how, blockIdx);
        // Only verses that decode as drPlainBook get tree entries.
        if (how != drPlainBook)
            continue;
        const qsizetype img = text.indexOf(QLatin1String("<image="));
        if (img >= 0)
            text = text.left(img) + QLatin1String("[image content]");
        pacer.push(PacedProgress(v, vn, wn), true);
        QXTreeViewItem *blockNode = nodes[size_t(blockIdx)];

        bool exists = true;
        const bool markup = text.contains(u'<');
        // An empty licence text removes the whole entry; otherwise the placeholder is replaced by
        // that text.
        if (markup && text.contains(QLatin1String("<HYXDTLicense>"))) {
            if (book.hyxdtlicense.isEmpty()) {
                exists = false;
                text.clear();
            } else {
                text.replace(QLatin1String("<HYXDTLicense>"), book.hyxdtlicense);
            }
        }
        if (markup) {
            text.replace(QLatin1String("<version>"), snap.versionText);
            text.replace(QLatin1String("<buildinfo>"), snap.buildText);
            if (text.contains(QLatin1String("<v=")))
                text = book.XLateVTag(text);
            text.replace(QLatin1String("<sep>"), QLatin1String("; "));
        }
        if (markup && text.startsWith(QLatin1String("<refrainopt:"))) {
            if (snap.refrain == HyxRefrain::hyxrFirst) {
                exists = false;
                text.clear();
            } else {
                bool ok = false;
                // "<refrainopt:" is 12 characters long, so the next 6 characters hold the target
                // verse number. A number that does not parse skips this verse, while a number out
                // of range leaves the text unchanged.
                const qint32 n = text.mid(12, 6).trimmed().toInt(&ok);
                if (!ok)
                    continue; // a damaged refrain reference only costs its own entry
                if (n > 0 && n < book.ptrs.versenext) {
                    text = refrainTarget(book, n);
                    if (snap.refrain == HyxRefrain::hyxrHint) {
                        // In hint mode, only the part of the refrain before its first colon is
                        // shown.
                        const qsizetype colon = text.indexOf(u':');
                        if (colon >= 0)
                            text.truncate(colon);
                    }
                }
            }
        }
        if (!exists)
            continue;
        // A verse whose text is empty still gets a node with its tag and no text.
        if (text.isEmpty()) {
            auto *node = new QXTreeViewItem(blockNode);
            node->Tag = MakeTag(v, ttVerse);
            continue;
        }

        QStringList entries;
        if (markup && text.startsWith(QLatin1String("<Link:"))) {
            const QString targets = book.findlink(text);
            if (targets.isEmpty())
                continue;
            // The label is the text after "<Link:" with its last character and anything from "="
            // onward removed. Each tab-separated target adds one entry of the form label, last
            // folder and file name. For example, "C:\hymns\scores\12.pdf" gives "Score:  scores:
            // 12.pdf". Both slash kinds are accepted.
            QString label = text.mid(6);
            label.chop(1);
            const qsizetype eq = label.indexOf(u'=');
            if (eq >= 0)
                label.truncate(eq);
            for (const QString &t : targets.split(u'\t')) {
                const qsizetype slash = std::max(t.lastIndexOf(u'/'), t.lastIndexOf(u'\\'));
                const QString fileName = t.mid(slash + 1);
                QString folder;
                if (slash >= 0) {
                    const QString dir = t.left(slash);
                    folder = dir.mid(std::max(dir.lastIndexOf(u'/'), dir.lastIndexOf(u'\\')) + 1);
                }
                entries.append(label + QLatin1String(":  ") + folder + QLatin1String(": ") + fileName);
            }
        } else {
            entries.append(text);
        }

        for (qsizetype e = 0; e < entries.size(); ++e) {
            auto *node = new QXTreeViewItem(blockNode);
            // The first entry stands for the verse itself; any later ones are tagged as extra link
            // entries.
            node->Tag = MakeTag(v, e == 0 ? ttVerse : ttLinkEntry);
            bool bold = false;
            const QString shown = finishTreeText(book, entries[e], tv, &bold);
            if (!shown.isEmpty()) {
                node->Text = doubleAmps(shown.contains(u'<') ? book.XLateVTag(shown) : shown);
                node->Bold = bold;
            }
        }
    }

    checkpoint();
    state("Creating word concordance");
    if (!book.Words.empty()) {
        qint64 visited = 0;
        // Concordance progress continues after the verses, starting at vn + 1, so the bar keeps
        // climbing through the words. Words with no idxunit are left out, and each node shows the
        // count from CountOccurrences.
        for (qint32 w = book.ptrs.wordfirst; w != book.ptrs.wordlast; w = book.Words[size_t(w)].next, ++visited) {
            const bookWord &word = book.Words[size_t(w)];
            if (word.idxunit < 0)
                continue;
            pacer.push(PacedProgress(vn + 1 + visited, vn, wn), true);
            const qint64 count = book.refCount[size_t(w)];
            auto *node = new QXTreeViewItem(nodes[size_t(word.idxunit)]);
            node->Text = doubleAmps(book.XLateVTag(book.GetStr(word.word))) + QLatin1String("  ") +
                         QString::number(count);
            node->Tag = MakeTag(w, ttRef);
        }
    }
    checkpoint();
    pacer.push(95, false);
    return root;
}

void BuildChapterKeys(Book &book)
{
    book.chapters.clear();
    book.chap_block.clear();
    const qint32 nb = qint32(book.Blocks.size());
    for (qint32 b = 0; b < nb; ++b) {
        const Block &blk = book.Blocks[size_t(b)];
        bool labelled = false;
        // A block gets a chapter key only if at least one verse in its chain has a ref.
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
        // When two blocks produce the same key, the first one wins; chapters keeps the blocks in
        // file order.
        if (!book.chap_block.contains(key)) {
            book.chapters.append(key);
            book.chap_block.insert(key, b);
        }
    }
}

void LoadBookData(Book &book, QByteArray data, const QString &path, const BookLoadSnapshot &snap,
                  const BookLoadHooks &hooks)
{
    auto state = [&hooks](const char *text) {
        if (hooks.state)
            hooks.state(QLatin1String(text));
    };
    auto checkpoint = [&hooks] {
        if (hooks.closing && hooks.closing())
            throw BookLoadError(QStringLiteral("Aborted"));
    };
    state("Reading extracted data");
    ParseBook(book, data, path);
    // ParseBook copies every section into the book's own arrays, so the inflated buffer can be
    // released here, lowering peak memory before the tree is built.
    data = QByteArray(); // the sections are copied out
    if (hooks.progress)
        hooks.progress(13);
    if (book.ptrs.flags & bfHymnal) {
        LoadHymnSideData(book, snap, hooks);
        state("Reading extracted data");
    }
    checkpoint();
    state("Building word dictionaries");
    BuildWordMaps(book, path);
    if (hooks.progress)
        hooks.progress(14);
    checkpoint();
    // This must run before BuildContentsModel, which reads hyxdtlicense and may resolve links
    // through book.paths.
    CopyLinkKinds(book, snap);
    book.contents = BuildContentsModel(book, snap, hooks);
    BuildChapterKeys(book);
}

bool LoadBook(Book &book, const QString &path, const QString &loadId, const BookLoadSnapshot &snap,
              const BookLoadHooks &hooks, QString *error, QString *stateOut)
{
    QString current;
    BookLoadHooks inner = hooks;
    // The last status message is remembered, so on failure stateOut tells the caller which phase
    // was running.
    inner.state = [&](const QString &s) {
        current = s;
        if (hooks.state)
            hooks.state(s);
    };
    // LoadResult becomes true only when every step has succeeded. Exceptions other than these two
    // types are not caught here and propagate to the caller.
    book.LoadResult = false;
    try {
        book.id = loadId;
        inner.state(QStringLiteral("Reading input file"));
        qint64 size = 0;
        QDateTime date;
        QByteArray data;
        QString resolved;
        data = ReadBookFile(path, &size, &date, inner.state, &resolved);
        book.filesize = size;
        book.filedate = date;
        book.SourceFile = resolved;
        LoadBookData(book, std::move(data), resolved, snap, inner);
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
    // On failure, any tree built so far is dropped; the other fields already set on the book are
    // left as they are.
    book.contents.reset();
    return false;
}

} // namespace qv
