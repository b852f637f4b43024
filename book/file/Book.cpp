/*
 * Classifies word letters, lowercases words and splits verse texts into word tokens, and gives a
 * book its readers. A book keeps strings, verse texts and pictures in one UTF-16 pool, Chars,
 * addressed by offsets: strings end at a NUL, and pictures are length-prefixed bytes packed two to
 * a code unit. Verse, block and word records hold such offsets, and the readers bound them by the
 * ptrs limits and by the array sizes. MakeRef and MakeAbbrev turn lists of item tags into
 * reference and abbreviation texts built from block titles, abbreviations and verse refs.
 */
#include "book/file/Book.h"

#include "book/contents/QXTreeViewItem.h"
#include "foundation/QXIO.h"

#include <algorithm>
#include <iterator>

namespace qv {

// ---------------------------------------------------------------- letters

namespace {
// Sorted list of the single code units outside the Latin ranges.
constexpr char16_t kLetters[] = {
    0x0100, 0x0101, 0x0102, 0x0103, 0x0113, 0x0411, 0x041C, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0435, 0x0436,
    0x0438, 0x0439, 0x043B, 0x043C, 0x043D, 0x043E, 0x0440, 0x0441, 0x0442, 0x0443, 0x0446, 0x0448, 0x044C, 0x044E,
    0x044F, 0x05B2, 0x05B5, 0x05B6, 0x05B8, 0x05B9, 0x05BE, 0x05D0, 0x05D1, 0x05D2, 0x05D3, 0x05D4, 0x05D5, 0x05D7,
    0x05D9, 0x05DA, 0x05DC, 0x05DD, 0x05DE, 0x05E2, 0x05E8, 0x05E9, 0x05EA, 0x0B85, 0x0B86, 0x0B87, 0x0B89, 0x0B8E,
    0x0B92, 0x0B95, 0x0B99, 0x0B9A, 0x0BA8, 0x0BA9, 0x0BAF, 0x0BB0, 0x0BB1, 0x0BB2, 0x0BB5, 0x0BBF, 0x0BC0, 0x0BC1,
    0x0BC6, 0x0BC7, 0x0C02, 0x0C15, 0x0C28, 0x0C2E, 0x0C30, 0x0C32, 0x0C38, 0x0C39, 0x0C3E, 0x0C3F, 0x0C41, 0x0C42,
    0x0C47, 0x0C48, 0x0C4B, 0x3002, 0x3042, 0x3044, 0x3046, 0x304B, 0x304C, 0x304F, 0x3055, 0x3057, 0x3064, 0x3068,
    0x3075, 0x307E, 0x307F, 0x3082, 0x3085, 0x308A, 0x4E0E, 0x4E38, 0x4E3B, 0x4EAB, 0x4F60, 0x5149, 0x5206, 0x540C,
    0x5728, 0x591C, 0x5982, 0x5B89, 0x5DB7, 0x5EB7, 0x5FC3, 0x613F, 0x65B9, 0x65E0, 0x6726, 0x6C34, 0x6D41, 0x6DD9,
    0x7075, 0x7231, 0x7684, 0x7942, 0x795D, 0x798F, 0x89C1, 0x8BBA, 0x90A3, 0x91CC, 0x9ED1,
};
} // namespace

// ASCII letters and the whole range 0xC0 to 0xFE count as letters. Above 0xFF only the code units
// listed in kLetters count, and binary_search finds them only while that list stays sorted.
bool IsWordLetter(QChar qc)
{
    const char16_t c = qc.unicode();
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))
        return true;
    if (c >= 0x00C0 && c <= 0x00FE)
        return true;
    if (c < 0x0100)
        return false;
    return std::binary_search(std::begin(kLetters), std::end(kLetters), c);
}

QString LowerWord(const QString &s)
{
    return LowerWord(QStringView(s));
}

// Gives one output unit for each input unit, so the lengths match and token offsets taken on the
// original text still fit the lowered one. ASCII takes a fast path, and surrogate halves are
// copied unchanged.
QString LowerWord(QStringView s)
{
    QString out(s.size(), Qt::Uninitialized);
    const QChar *in = s.constData();
    QChar *o = out.data();
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t u = in[i].unicode();
        if (u < 0x80)
            o[i] = QChar((u >= u'A' && u <= u'Z') ? char16_t(u + 32) : u);
        else if (QChar::isSurrogate(u))
            o[i] = QChar(u);
        else
            o[i] = QChar(char16_t(QChar::toLower(char32_t(u))));
    }
    return out;
}

// Apostrophe, the single quotation marks, hyphen-minus, the figure, en and em dashes and the
// horizontal bar. They join two words only when TokenizeVerse finds a letter right after them.
bool IsWordJoiner(QChar qc)
{
    switch (qc.unicode()) {
    case 0x0027:
    case 0x2018:
    case 0x2019:
    case 0x002D:
    case 0x2012:
    case 0x2013:
    case 0x2014:
    case 0x2015:
        return true;
    default:
        return false;
    }
}

// Appends start and length pairs, counted in the text's own units, to out without clearing it
// first. For example, "don't-stop end-" gives {0,10} and {11,3}: each joiner inside is followed by
// a letter, but the final hyphen is not.
void TokenizeVerse(const QString &text, QList<WordToken> &out)
{
    const qsizetype n = text.size();
    const QChar *s = text.constData();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c == u'<') {
            // Nothing after a picture tag is tokenized.
            if (text.mid(i, 7) == QLatin1String("<image="))
                return; // a picture ends the text
            const qsizetype close = text.indexOf(u'>', i + 1);
            if (close < 0) {
                ++i; // a lone "<" is plain text
                continue;
            }
            // The text of a footnote caller, up to its "</a>", holds no words. Without a closing
            // "</a>" only the tag itself is skipped.
            if (text.mid(i, 3) == QLatin1String("<f=")) {
                // footnote caller: skip through its "</a>"
                const qsizetype end = text.indexOf(QLatin1String("</a>"), close + 1);
                i = end < 0 ? close + 1 : end + 4;
            } else {
                i = close + 1;
            }
            continue;
        }
        // "&nbsp;" is skipped whole, so "nbsp" never becomes a word.
        if (c == u'&' && text.mid(i, 6) == QLatin1String("&nbsp;")) {
            i += 6;
            continue;
        }
        if (!IsWordLetter(c)) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        ++i;
        while (i < n) {
            if (IsWordLetter(s[i])) {
                ++i;
            } else if (IsWordJoiner(s[i]) && i + 1 < n && IsWordLetter(s[i + 1])) {
                i += 2;
            } else {
                break;
            }
        }
        out.append(WordToken{int(start), int(i - start)});
    }
}

// ---------------------------------------------------------- shared objects

QMutex &BookFileMutex()
{
    static QMutex m;
    return m;
}

// For example "File a.txt not accessed.", with the reason and a period added when
// IO::WhyNotReadable gives one.
QString NotAccessedText(const QString &path)
{
    const QString text = QLatin1String("File ") + path + QLatin1String(" not accessed.");
    const QString why = IO::WhyNotReadable(path);
    return why.isEmpty() ? text : text + QLatin1Char(' ') + why + QLatin1Char('.');
}

// ------------------------------------------------------------------ Book

Book::Book(qint32)
{
    // Made before any loader thread can race for it.
    BookFileMutex();
}

// The contents tree is dropped first. removeUser runs only after joinPlayTimes has run, so each
// addUser is matched by exactly one removeUser.
Book::~Book()
{
    contents.reset();
    if (joinedPlayTimes_)
        hymn::PlayTimeTable::shared().removeUser();
}

// At most one addUser per book. Later calls are ignored, even when they pass a different path.
void Book::joinPlayTimes(const QString &playListPath)
{
    if (joinedPlayTimes_)
        return;
    joinedPlayTimes_ = true;
    hymn::PlayTimeTable::shared().addUser(playListPath);
}

QString Book::GetStr(qint32 offset) const
{
    return StrView(offset).toString();
}

// Returns a view into Chars, so it is valid only while Chars is unchanged. An out-of-range offset
// gives an empty view, and a string with no NUL runs to the pool's end. With Chars "ab\0cd\0",
// offset 3 gives "cd".
QStringView Book::StrView(qint32 offset) const
{
    if (offset < 0 || offset >= Chars.size())
        return {};
    const QStringView pool(Chars);
    const qsizetype end = pool.indexOf(QChar(0), offset);
    return pool.mid(offset, (end < 0 ? pool.size() : end) - offset);
}

// The index must lie under both ptrs.versenext and Verses.size(), and the text offset under both
// ptrs.charnext and Chars.size(). On failure *text is empty and *block is -1. Both pointers must
// be non-null.
bool Book::RawVerse(qint32 ver, QStringView *text, qint32 *block) const
{
    if (ver >= 0 && ver < ptrs.versenext && size_t(ver) < Verses.size()) {
        const Verse &v = Verses[size_t(ver)];
        if (v.text >= 0 && v.text < ptrs.charnext && v.text < Chars.size()) {
            *text = StrView(v.text);
            *block = v.block;
            return true;
        }
    }
    *text = {};
    *block = -1;
    return false;
}

QString Book::GetVerse(qint32 ver, DecodeResult &how, qint32 &block) const
{
    QStringView raw;
    if (RawVerse(ver, &raw, &block)) {
        how = drPlainBook;
        return XLateVTag(raw.toString());
    }
    how = drInvalid;
    return {};
}

// n is a code-unit offset, so the picture starts at byte 2n. Each unit gives its low byte first. A
// big-endian length follows; when it is below 1, a second length after it is used instead. With n
// = 10 the length sits at bytes 20..23 and the data starts at 24. With bytes null, the call only
// checks that the picture fits in the pool.
bool Book::GetPicture(qint32 n, QByteArray *bytes) const
{
    const qint64 poolBytes = qint64(Chars.size()) * 2;
    auto byteAt = [this](qint64 k) -> unsigned char {
        const char16_t u = Chars.at(qsizetype(k / 2)).unicode();
        return (k & 1) ? (u >> 8) & 0xFF : u & 0xFF;
    };
    auto be32 = [&](qint64 at, qint32 *v) {
        if (at < 0 || at + 4 > poolBytes)
            return false;
        unsigned char b[4] = {byteAt(at), byteAt(at + 1), byteAt(at + 2), byteAt(at + 3)};
        *v = readBE32(b);
        return true;
    };
    if (n < 0)
        return false;
    qint64 at = qint64(n) * 2;
    qint32 len = 0;
    if (!be32(at, &len))
        return false;
    at += 4;
    if (len < 1) {
        if (!be32(at, &len))
            return false;
        at += 4;
    }
    // Also refuses a negative second length and any picture running past the pool.
    if (len < 0 || at + len > poolBytes)
        return false;
    if (bytes) {
        bytes->resize(len);
        for (qint32 i = 0; i < len; ++i)
            (*bytes)[i] = char(byteAt(at + i));
    }
    return true;
}

// A text without "<" is returned as it is. Otherwise the hymnal flag, video and licence options
// decide the marks.
QString Book::XLateVTag(const QString &str) const
{
    if (!str.contains(u'<'))
        return str; // most texts: no tag at all, so no mark either
    return HymnSideData::XLateVTag(str, hymn::MarkOptions{(ptrs.flags & bfHymnal) != 0, hymnVideo, hymnLicenseOpts});
}

QString Book::PlayLen(const QString &filename) const
{
    return hymn::PlayLen(filename);
}

// ------------------------------------------------------------ references

QString Book::MakeRef(const QList<qint32> &tags) const
{
    // Each block label ends in ":" and verses follow it. A deeper tier nests after a blank, while
    // the same or a shallower tier starts after "; ". A verse whose index equals the previous
    // verse's next joins a range. For example, block "John" followed by verses 1, 2, 3 with refs
    // "1", "2", "3" gives "John:1", then pendingEnd "2", then "3", and finally "John:1-3".
    QString r, pendingEnd;
    qint32 lastTier = -1;
    qint32 nextVerse = -1;
    QList<QPair<QString, QString>> pairs;
    const qint32 verseLevel = tierCount();

    for (qint32 tag : tags) {
        const TagType kind = TagTypeOf(tag);
        const qint32 idx = TagIndexOf(tag);
        const qint32 prevNext = nextVerse;
        QString label;
        qint32 level = verseLevel;
        bool blockLevel = false;
        if (kind == ttBook) {
            nextVerse = -1;
            if (idx >= 0 && size_t(idx) < Blocks.size()) {
                const Block &b = Blocks[size_t(idx)];
                label = XLateVTag(GetStr(b.title));
                level = b.tier;
                blockLevel = true;
                if (b.abbrev > 0)
                    pairs.append({label, GetStr(b.abbrev)});
            }
        } else if (kind == ttVerse) {
            if (idx >= 0 && size_t(idx) < Verses.size()) {
                const Verse &v = Verses[size_t(idx)];
                label = v.ref >= 0 ? GetStr(v.ref) : QString();
                nextVerse = v.next;
            } else {
                nextVerse = -1;
            }
        } else if (kind == ttRef) {
            nextVerse = -1;
            if (idx >= 0 && size_t(idx) < Words.size())
                label = GetStr(Words[size_t(idx)].word);
        }
        // A label loses one trailing period. An empty label adds nothing, but its nextVerse has
        // already been updated.
        if (label.endsWith(u'.'))
            label.chop(1);
        if (label.isEmpty())
            continue;

        if (blockLevel) {
            if (!pendingEnd.isEmpty()) {
                r += u'-' + pendingEnd;
                pendingEnd.clear();
            }
            if (level > lastTier) {
                if (r.endsWith(u':'))
                    r[r.size() - 1] = u' ';
                r += label + u':';
            } else if (!r.isEmpty()) {
                r += QLatin1String("; ") + label + u':';
            }
            lastTier = level;
        } else if (kind == ttVerse && prevNext >= 0 && idx == prevNext) {
            if (r.endsWith(u':'))
                r += label;
            else
                pendingEnd = label;
        } else {
            if (!pendingEnd.isEmpty()) {
                r += u'-' + pendingEnd;
                pendingEnd.clear();
            }
            if (r.endsWith(u':'))
                r += label;
            else
                r += u',' + label;
        }
    }
    if (!pendingEnd.isEmpty())
        r += u'-' + pendingEnd;
    // A leading comma appears when a verse comes before any block label.
    if (r.startsWith(u','))
        r.remove(0, 1);
    if (r.endsWith(u':'))
        r.chop(1);

    // Too long: abbreviate later titles first, never the first one; stop
    // when nothing is left to shorten.
    for (qsizetype j = pairs.size() - 1; j >= 1 && r.size() > 120; --j) {
        if (pairs[j].first.isEmpty())
            break;
        r.replace(pairs[j].first, pairs[j].second);
    }
    return r;
}

// Only blocks with no child above 0 give a piece. The parent's abbreviation, or its title when it
// has none, is put in front only when the parent differs from the previous block's parent. Pieces
// are joined with ", ", and every ":" is removed at the end.
QString Book::MakeAbbrev(const QList<qint32> &tags) const
{
    QString s;
    qint32 lastParent = -1;
    for (qint32 tag : tags) {
        const TagType kind = TagTypeOf(tag);
        const qint32 idx = TagIndexOf(tag);
        QString piece;
        if (kind == ttBook) {
            if (idx < 0 || size_t(idx) >= Blocks.size())
                continue;
            const Block &b = Blocks[size_t(idx)];
            if (b.child > 0)
                continue;
            if (b.parent != lastParent && b.parent >= 0 && size_t(b.parent) < Blocks.size()) {
                const Block &p = Blocks[size_t(b.parent)];
                const QString pa = GetStr(p.abbrev);
                piece = (pa.isEmpty() ? XLateVTag(GetStr(p.title)) : pa) + u' ';
            }
            lastParent = b.parent;
            const QString ab = GetStr(b.abbrev);
            if (ab.isEmpty()) {
                piece += XLateVTag(GetStr(b.title));
            } else {
                piece += ab;
                // The abbreviation goes through XLateVTag as a verse tag. Its result is appended
                // only when the translation no longer holds "v=".
                const QString marks = XLateVTag(QLatin1String("<v=") + ab + u'>');
                if (!marks.contains(QLatin1String("v=")))
                    piece += marks;
            }
        } else if (kind == ttRef) {
            if (idx >= 0 && size_t(idx) < Words.size())
                piece = GetStr(Words[size_t(idx)].word);
        }
        if (!piece.isEmpty())
            s += QLatin1String(", ") + piece;
    }
    if (s.startsWith(QLatin1String(", ")))
        s.remove(0, 2);
    s.remove(u':');
    return s;
}

} // namespace qv
