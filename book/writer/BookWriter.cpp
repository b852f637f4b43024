/*
 * Turns an in-memory book into file bytes, and builds that in-memory form from blocks and verses.
 * SerializeBook writes the header, chars, tiers, blocks, verses, words and refs sections, each as
 * an eight-byte size-and-count head followed by fixed-size records. WriteBookBytes deflates that
 * and can bend the stream, and SaveBookFile puts the bytes on disk. BookBuilder gathers blocks
 * with addBlock, which tracks nesting on depthStack_, verses with addVerse, and pool placeholders
 * with stringRef and pictureRef. build then lays out the character pool, tiers, sorted word index
 * with occurrence chains, an optional concordance and the header counts; addBlock must come before
 * addVerse.
 */
#include "book/writer/BookWriter.h"

#include "foundation/ZlibStream.h"

#include <QSaveFile>

#include <algorithm>
#include <initializer_list>

namespace qv {

// ------------------------------------------------------------ serializing

namespace {

// Indexed by BookSection, so the order must match the enum; writeSection falls back to these
// whenever the raw element size is not positive.
constexpr int kRealSize[bsCount] = {kHeaderSize, kCharSize, kTierSize, kBlockSize, kVerseSize, kWordSize, kRefSize};

// Replaces rec with each field as four bytes through writeLE32, in the order given. For example,
// three fields give a 12-byte record.
void putFields(QByteArray &rec, std::initializer_list<qint32> fields)
{
    rec.resize(qsizetype(fields.size()) * 4);
    char *p = rec.data();
    for (qint32 f : fields) {
        writeLE32(p, f);
        p += 4;
    }
}

// Each section is an eight-byte head (element size, then count) followed by that many records.
// record fills one record for index i, and the record is then cut or zero-padded to the element
// size.
template <typename Fn>
void writeSection(QByteArray &out, const BookRawOptions &raw, BookSection sec, qint64 count, Fn record)
{
    const int size = raw.elementSize[sec] > 0 ? raw.elementSize[sec] : kRealSize[sec];
    const qint64 shownCount = raw.elementCount[sec] >= 0 ? raw.elementCount[sec] : count;
    char head[8];
    writeLE32(head, size);
    writeLE32(head + 4, qint32(shownCount));
    out.append(head, 8);
    // Only records that exist are written: a real count of 5 with an overridden count of 3 writes
    // 3 records, and an override of 8 still writes 5.
    const qint64 written = std::min(count, shownCount);
    QByteArray rec;
    for (qint64 i = 0; i < written; ++i) {
        record(i, rec);
        // A real tier record is 8 bytes; with elementSize 12 it gains four zero bytes, and with 4
        // it keeps only its first field.
        rec.resize(size, '\0');
        out.append(rec);
    }
}

} // namespace

// Sections always go in the same order. Trailing bytes follow the refs section, and the inflated
// cut is applied last, so it can fall inside the trailing bytes.
QByteArray SerializeBook(const BookImage &im, const BookRawOptions &raw)
{
    QByteArray out;
    const Ptrs &p = im.ptrs;
    // The header is a single record, so its count is 1 unless raw overrides it.
    writeSection(out, raw, bsHeader, 1, [&](qint64, QByteArray &r) {
        putFields(r, {p.charnext, p.tiernext, p.unitnext, p.versenext, p.vrefnext, p.wordnext, p.refnext, p.vreffirst,
                      p.vreflast, p.wordfirst, p.wordlast, p.words_indexed, p.flags});
    });
    // One record per UTF-16 code unit, low byte first.
    writeSection(out, raw, bsChars, im.chars.size(), [&](qint64 i, QByteArray &r) {
        const char16_t u = im.chars.at(qsizetype(i)).unicode();
        r.resize(2);
        r[0] = char(u & 0xFF);
        r[1] = char(u >> 8);
    });
    writeSection(out, raw, bsTiers, qint64(im.tiers.size()), [&](qint64 i, QByteArray &r) {
        const Tier &t = im.tiers[size_t(i)];
        putFields(r, {t.desc, t.last});
    });
    writeSection(out, raw, bsBlocks, qint64(im.blocks.size()), [&](qint64 i, QByteArray &r) {
        const Block &b = im.blocks[size_t(i)];
        putFields(r, {b.prev, b.next, b.parent, b.child, b.title, b.note, b.abbrev, b.verse, b.tier, b.flags});
    });
    writeSection(out, raw, bsVerses, qint64(im.verses.size()), [&](qint64 i, QByteArray &r) {
        const Verse &v = im.verses[size_t(i)];
        putFields(r, {v.block, v.ref, v.text, v.next});
    });
    writeSection(out, raw, bsWords, qint64(im.words.size()), [&](qint64 i, QByteArray &r) {
        const bookWord &w = im.words[size_t(i)];
        putFields(r, {w.word, w.prev, w.next, w.firstref, w.idxunit});
    });
    writeSection(out, raw, bsRefs, qint64(im.refs.size()), [&](qint64 i, QByteArray &r) {
        const Ref &x = im.refs[size_t(i)];
        putFields(r, {x.next, x.verse, qint32(x.seq_offset)});
    });
    out.append(raw.trailing);
    // A cut at or past the end leaves the data whole.
    if (raw.truncateInflatedAt >= 0 && raw.truncateInflatedAt < out.size())
        out.truncate(raw.truncateInflatedAt);
    return out;
}

// The compressed cut comes before the corruption, so a corrupt position past the new end does
// nothing.
QByteArray WriteBookBytes(const BookImage &image, const BookRawOptions &raw)
{
    QByteArray z = deflateZlib(SerializeBook(image, raw));
    if (raw.truncateCompressedAt >= 0 && raw.truncateCompressedAt < z.size())
        z.truncate(raw.truncateCompressedAt);
    if (raw.corruptCompressedAt >= 0 && raw.corruptCompressedAt < z.size())
        z[raw.corruptCompressedAt] = char(~z[raw.corruptCompressedAt]);
    return z;
}

// ---------------------------------------------------------------- builder

namespace {
// A placeholder looks like U+E000, "S" or "P", a decimal list index, then U+E001; for example, the
// fourth stringRef gives U+E000 "S3" U+E001.
constexpr char16_t kRefOpen = 0xE000; // placeholder: U+E000, kind, number, U+E001
constexpr char16_t kRefClose = 0xE001;
} // namespace

bool IsBookPlaceholder(QChar c)
{
    return c == QChar(kRefOpen) || c == QChar(kRefClose);
}

// QIODevice::write may take fewer bytes than offered, so it loops from the first unwritten byte. A
// count of zero or below stops it; zero, or a device with no error text, is reported as "short
// write".
bool WriteWhole(QIODevice &dev, const QByteArray &bytes, QString *error)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = dev.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) {
            if (error)
                *error = dev.errorString().isEmpty() || n == 0 ? QStringLiteral("short write") : dev.errorString();
            return false;
        }
        done += n;
    }
    return true;
}

// QSaveFile writes to a temporary file, and only commit replaces path. A write failure cancels, so
// commit is never reached and the old file stays.
bool SaveBookFile(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile out(path);
    QString reason;
    // Unbuffered, so a full disk shows in the write's own count.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        reason = out.errorString();
    else if (!WriteWhole(out, bytes, &reason))
        out.cancelWriting();
    else if (!out.commit())
        reason = out.errorString();
    // An empty reason means open, every write and commit all succeeded.
    if (reason.isEmpty())
        return true;
    if (error)
        *error = QStringLiteral("%1: cannot write: %2").arg(path, reason);
    return false;
}

BookBuilder::BookBuilder(const QString &name, const QString &abbrev) : name_(name), abbrev_(abbrev) {}

// depth may be 0 up to the current stack size, which is one deeper than the last block. Resizing
// the stack to depth leaves the parent on top: for depths 0, 1, 1 the third block's parent is
// block 0. With a stack of 1, depth 3 reports "3 levels deeper".
qint32 BookBuilder::addBlock(int depth, const QString &title, const QString &abbrev, qint32 flags, QString *error)
{
    if (depth < 0 || depth > int(depthStack_.size())) {
        if (error)
            *error = depth < 0 ? QStringLiteral("bad block depth")
                               : QStringLiteral("block is %1 levels deeper than its parent")
                                     .arg(depth - int(depthStack_.size()) + 1);
        return -1;
    }
    // Checked after the parent test, so a depth that is well-formed but too deep gets its own
    // message.
    if (depth >= kMaxBlockDepth) {
        if (error)
            *error = QStringLiteral("blocks nest more than %1 levels deep").arg(kMaxBlockDepth);
        return -1;
    }
    depthStack_.resize(size_t(depth));
    WBlock b;
    b.depth = depth;
    b.title = title;
    b.abbrev = abbrev;
    b.flags = flags;
    b.parent = depth == 0 ? -1 : depthStack_.back();
    blocks_.push_back(b);
    const qint32 idx = qint32(blocks_.size()) - 1;
    depthStack_.push_back(idx);
    return idx;
}

// block must be an index returned by addBlock. hasNote lets even an empty note be interned; an
// empty abbrev, by contrast, is dropped in build.
void BookBuilder::setBlockNote(qint32 block, const QString &note)
{
    blocks_[size_t(block)].note = note;
    blocks_[size_t(block)].hasNote = true;
}

// The verse is tied to whichever block was added last at this moment; later blocks do not move it.
qint32 BookBuilder::addVerse(const QString &label, bool hasLabel, const QString &text, QString *error)
{
    if (blocks_.empty()) {
        if (error)
            *error = QStringLiteral("verse before the first block");
        return -1;
    }
    verses_.push_back(WVerse{label, text, hasLabel, lastBlock()});
    return qint32(verses_.size()) - 1;
}

// Each call takes a new index, even for a repeated string; build's interning still gives repeats
// the same pool offset.
QString BookBuilder::stringRef(const QString &s)
{
    refStrings_.append(s);
    return QChar(kRefOpen) + QStringLiteral("S%1").arg(refStrings_.size() - 1) + QChar(kRefClose);
}

QString BookBuilder::pictureRef(const QByteArray &bytes)
{
    pictures_.append(bytes);
    return QChar(kRefOpen) + QStringLiteral("P%1").arg(pictures_.size() - 1) + QChar(kRefClose);
}

// Works on copies and leaves the builder's state as it was, so build can run again. *out is
// assigned only on success, and failedVerse_ is reset on each call.
bool BookBuilder::build(BookImage *out, QString *error)
{
    failedVerse_ = -1;
    auto fail = [error](const QString &msg) {
        if (error)
            *error = msg;
        return false;
    };
    if (blocks_.empty() || verses_.empty())
        return fail(QStringLiteral("a book needs at least one block and one verse"));

    BookImage im;
    QString &pool = im.chars;
    QHash<QString, qint32> interned;
    // Returns a string's offset in UTF-16 units and appends the string with a NUL after it only
    // the first time. For example, after the pool "Ab\0", interning "x" gives 3 and the pool
    // becomes "Ab\0x\0".
    auto intern = [&](const QString &s) -> qint32 {
        auto it = interned.constFind(s);
        if (it != interned.constEnd())
            return it.value();
        const qint32 at = qint32(pool.size());
        pool += s;
        pool += QChar(0);
        interned.insert(s, at);
        return at;
    };
    // The name sits at offset 0 and the abbrev follows it. Both are appended directly, not
    // interned, so a verse string equal to either gets its own copy.
    pool += name_;
    pool += QChar(0);
    pool += abbrev_;
    pool += QChar(0);

    // Pictures: big-endian length, then the bytes, padded to whole code units.
    QList<qint32> pictureAt;
    // A 3-byte picture becomes 4 length bytes plus 3 bytes, padded to 8, which makes 4 code units
    // built low byte first. pictureAt records where the length begins.
    for (const QByteArray &pic : pictures_) {
        pictureAt.append(qint32(pool.size()));
        QByteArray b;
        const quint32 n = quint32(pic.size());
        b.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
        b.append(pic);
        if (b.size() % 2)
            b.append('\0');
        for (qsizetype i = 0; i < b.size(); i += 2)
            pool += QChar(char16_t(quint8(b[i]) | (quint8(b[i + 1]) << 8)));
    }
    QList<qint32> stringAt;
    for (const QString &s : refStrings_)
        stringAt.append(intern(s));

    // Swaps each complete placeholder for the decimal pool offset it names. Text with no opener
    // comes back unchanged, and an opener with no closer after it leaves the rest of the text as
    // it is.
    auto expand = [&](const QString &text) {
        if (!text.contains(QChar(kRefOpen)))
            return text;
        QString r;
        qsizetype p = 0;
        while (p < text.size()) {
            const qsizetype a = text.indexOf(QChar(kRefOpen), p);
            const qsizetype z = a < 0 ? -1 : text.indexOf(QChar(kRefClose), a);
            if (z < 0) {
                r += QStringView(text).mid(p);
                break;
            }
            r += QStringView(text).mid(p, a - p);
            const QChar kind = text.at(a + 1);
            const int n = text.mid(a + 2, z - a - 2).toInt();
            r += QString::number(kind == u'P' ? pictureAt.value(n) : stringAt.value(n));
            p = z + 1;
        }
        return r;
    };

    // Tiers: at least one per depth used; the concordance gets two of its
    // own after them, so the book's own tiers count only its own blocks.
    int maxDepth = 0;
    for (const WBlock &b : blocks_)
        maxDepth = std::max(maxDepth, b.depth);
    // The given names are padded with "Level N" up to one tier per depth: one name with a deepest
    // depth of 2 adds "Level 2" and "Level 3".
    QStringList tiers = tierNames_;
    while (tiers.size() < maxDepth + 1)
        tiers.append(QStringLiteral("Level %1").arg(tiers.size() + 1));
    // Taken before the concordance tiers are appended, so it is the index of the first of them.
    const int concTier = int(tiers.size());

    // Verse texts and words.
    struct WordEntry {
        QString display;
        bool sawLower = false;
        std::vector<qint32> refs;
    };
    QHash<QString, qint32> wordOf;
    std::vector<WordEntry> entries;
    std::vector<QString> keys;
    QList<WordToken> tokens;
    std::vector<QString> texts(verses_.size());
    // Placeholders are expanded first, so the length limits and token offsets apply to the final
    // text that goes into the pool.
    for (size_t v = 0; v < verses_.size(); ++v) {
        texts[v] = expand(verses_[v].text);
        tokens.clear();
        TokenizeVerse(texts[v], tokens);
        if (texts[v].size() > kMaxVerseChars) {
            failedVerse_ = qint32(v);
            return fail(QStringLiteral("verse is too long for the word index"));
        }
        // Positions start at 0, so kMaxRefPosition + 1 tokens is the most whose positions still
        // fit.
        if (tokens.size() > qsizetype(kMaxRefPosition) + 1) {
            failedVerse_ = qint32(v);
            return fail(QStringLiteral("verse has too many words for the word index"));
        }
        for (qsizetype pos = 0; pos < tokens.size(); ++pos) {
            const WordToken &t = tokens[pos];
            if (quint32(t.offset) > kMaxRefOffset) {
                failedVerse_ = qint32(v);
                return fail(QStringLiteral("verse is too long for the word index"));
            }
            const QString word = texts[v].mid(t.offset, t.length);
            const QString key = LowerWord(word);
            auto it = wordOf.constFind(key);
            qint32 e;
            if (it == wordOf.constEnd()) {
                e = qint32(entries.size());
                wordOf.insert(key, e);
                entries.push_back(WordEntry{word, false, {}});
                keys.push_back(key);
            } else {
                e = it.value();
            }
            if (!entries[size_t(e)].sawLower && word == key) {
                entries[size_t(e)].display = word;
                entries[size_t(e)].sawLower = true;
            }
            // Occurrences are numbered in verse and position order, so each entry's refs list is
            // ascending. next stays -1 until the words pass chains them.
            entries[size_t(e)].refs.push_back(qint32(im.refs.size()));
            im.refs.push_back(Ref{-1, qint32(v), Ref::pack(quint32(t.offset), quint32(pos))});
        }
    }
    std::vector<qint32> order(entries.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = qint32(i);
    // Sorts by lower-cased key, comparing QString by UTF-16 code unit, which fixes both the word
    // record order and the concordance letter order.
    std::sort(order.begin(), order.end(), [&](qint32 a, qint32 b) { return keys[size_t(a)] < keys[size_t(b)]; });

    // Blocks, with the concordance and its letter blocks at the end.
    std::vector<WBlock> blocks = blocks_;
    std::vector<qint32> letterBlockOfEntry(entries.size(), -1);
    // The concordance is a top-level block after all the book's blocks, at the first tier past the
    // book's own, and its letter blocks are one tier deeper.
    if (concordance_ && !entries.empty()) {
        tiers << QStringLiteral("Concordance") << QStringLiteral("Concordance letters");
        WBlock conc;
        conc.title = QStringLiteral("Concordance");
        conc.tier = concTier;
        blocks.push_back(conc);
        const qint32 concIdx = qint32(blocks.size()) - 1;
        QChar letter;
        for (qint32 e : order) {
            const QChar first = keys[size_t(e)].at(0).toUpper();
            // The concordance block's own parent is -1, which forces a letter block for the first
            // entry. For example, keys "apple", "axe" and "bee" give letter blocks "A" and "B",
            // and both a-words point to "A".
            if (blocks.back().parent != concIdx || first != letter) {
                letter = first;
                WBlock lb;
                lb.depth = 1;
                lb.tier = concTier + 1;
                lb.title = QString(letter);
                lb.parent = concIdx;
                blocks.push_back(lb);
            }
            letterBlockOfEntry[size_t(e)] = qint32(blocks.size()) - 1;
        }
    }

    im.tiers.resize(size_t(tiers.size()));
    for (qsizetype t = 0; t < tiers.size(); ++t)
        im.tiers[size_t(t)].desc = intern(tiers[t]);

    const qint32 nb = qint32(blocks.size());
    im.blocks.resize(size_t(nb));
    // One last-child slot per parent, plus slot nb for top-level blocks, which have no parent
    // record to hold their first child.
    std::vector<qint32> lastChild(size_t(nb) + 1, -1); // slot nb: top level
    for (qint32 i = 0; i < nb; ++i) {
        const WBlock &w = blocks[size_t(i)];
        Block &b = im.blocks[size_t(i)];
        b.parent = w.parent;
        b.title = intern(w.title);
        b.note = w.hasNote ? intern(w.note) : -1;
        b.abbrev = w.abbrev.isEmpty() ? -1 : intern(w.abbrev);
        // Each block's tier index must be below tiers.size(), which holds because tiers cover
        // every depth and the concordance tiers are added with their blocks.
        b.tier = w.tier >= 0 ? w.tier : w.depth;
        b.flags = w.flags;
        // Blocks are visited in index order, so each tier ends up holding its highest-numbered
        // block.
        im.tiers[size_t(b.tier)].last = i;
        const size_t slot = w.parent < 0 ? size_t(nb) : size_t(w.parent);
        // A block after a sibling joins the prev/next chain; a first child is instead hooked to
        // its parent's child field.
        if (lastChild[slot] >= 0) {
            im.blocks[size_t(lastChild[slot])].next = i;
            b.prev = lastChild[slot];
        } else if (w.parent >= 0) {
            im.blocks[size_t(w.parent)].child = i;
        }
        lastChild[slot] = i;
    }

    const qint32 nv = qint32(verses_.size());
    im.verses.resize(size_t(nv));
    // Verses of a block are chained by next in the order they were added, and the block's verse
    // field holds the first of them.
    std::vector<qint32> lastVerse(size_t(nb), -1);
    for (qint32 v = 0; v < nv; ++v) {
        const WVerse &w = verses_[size_t(v)];
        Verse &x = im.verses[size_t(v)];
        x.block = w.block;
        x.ref = w.hasLabel ? intern(w.label) : -1;
        x.text = intern(texts[size_t(v)]);
        if (lastVerse[size_t(w.block)] >= 0)
            im.verses[size_t(lastVerse[size_t(w.block)])].next = v;
        else
            im.blocks[size_t(w.block)].verse = v;
        lastVerse[size_t(w.block)] = v;
    }

    // Words: record 0 and W+1 hold the chain's ends.
    const qint32 nw = qint32(entries.size());
    // With nw words, records 0 and nw+1 are chain ends around the sorted words. For nw = 2, prev
    // is -1,0,1,2 and next is 1,2,3,-1.
    im.words.resize(size_t(nw) + 2);
    const qint32 empty = intern(QString());
    for (qint32 k = 0; k < nw + 2; ++k) {
        bookWord &w = im.words[size_t(k)];
        w.prev = k - 1;
        w.next = k + 1 < nw + 2 ? k + 1 : -1;
        w.word = empty;
    }
    // Sorted entry k goes to record k+1. firstref starts its occurrence chain, which runs through
    // Ref::next in ascending order, and idxunit is its letter block, or -1 without a concordance.
    for (qint32 k = 0; k < nw; ++k) {
        const qint32 e = order[size_t(k)];
        const WordEntry &entry = entries[size_t(e)];
        bookWord &w = im.words[size_t(k) + 1];
        w.word = intern(entry.display);
        w.firstref = entry.refs.empty() ? -1 : entry.refs.front();
        w.idxunit = letterBlockOfEntry[size_t(e)];
        for (size_t i = 0; i + 1 < entry.refs.size(); ++i)
            im.refs[size_t(entry.refs[i])].next = entry.refs[i + 1];
    }

    // Each "next" count equals its section's length; wordfirst and wordlast skip the two chain-end
    // records.
    Ptrs &p = im.ptrs;
    p.charnext = qint32(pool.size());
    p.tiernext = qint32(im.tiers.size());
    p.unitnext = nb;
    p.versenext = nv;
    p.wordnext = nw + 2;
    p.refnext = qint32(im.refs.size());
    p.wordfirst = 1;
    p.wordlast = nw + 1;
    p.words_indexed = nw;
    p.flags = flags_;
    *out = std::move(im);
    return true;
}

} // namespace qv
