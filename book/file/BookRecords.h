#pragma once
// Records of a ".quorvel" book file, item tags and the word-letter rules.
// Shared by the loader and the book writer so the two cannot drift.
//
// File: one zlib stream; inflated, seven sections in this order, each
//   Int32 element size, Int32 element count, size x count bytes:
//   header (52 x 1), string pool (2), tiers (8), blocks (40), verses (16),
//   words (20), occurrences (12). All integers little-endian.
#include <QList>
#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <cstring>

namespace qv {

// ---- little-endian helpers (explicit, independent of the host) ----
inline qint32 readLE32(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return qint32(quint32(u[0]) | (quint32(u[1]) << 8) | (quint32(u[2]) << 16) | (quint32(u[3]) << 24));
}
inline void writeLE32(char *p, qint32 v)
{
    const quint32 u = quint32(v);
    p[0] = char(u & 0xFF);
    p[1] = char((u >> 8) & 0xFF);
    p[2] = char((u >> 16) & 0xFF);
    p[3] = char((u >> 24) & 0xFF);
}
inline qint32 readBE32(const unsigned char *u)
{
    return qint32((quint32(u[0]) << 24) | (quint32(u[1]) << 16) | (quint32(u[2]) << 8) | quint32(u[3]));
}

// ---- records: every field a 32-bit integer, in file order ----
struct Ptrs {
    qint32 charnext = 0;      // string pool length in code units
    qint32 tiernext = 0;      // number of tiers
    qint32 unitnext = 0;      // number of blocks
    qint32 versenext = 0;     // number of verses
    qint32 vrefnext = 0;      // kept, unused
    qint32 wordnext = 0;      // number of word records
    qint32 refnext = 0;       // number of occurrences
    qint32 vreffirst = 0;     // kept, unused
    qint32 vreflast = 0;      // kept, unused
    qint32 wordfirst = 0;     // first word of the sorted chain
    qint32 wordlast = 0;      // the chain stops at this index (not visited)
    qint32 words_indexed = 0; // kept, unused
    qint32 flags = 0;         // BookFlag bits
};

struct Tier {
    qint32 desc = 0;
    qint32 last = 0;
};

struct Block {
    qint32 prev = -1;   // previous sibling
    qint32 next = -1;   // next sibling
    qint32 parent = -1; // -1 top level; always smaller than the block's own index
    qint32 child = -1;  // first child
    qint32 title = 0;   // pool offset
    qint32 note = -1;   // pool offset, negative for none
    qint32 abbrev = -1; // pool offset of the short name
    qint32 verse = -1;  // first verse of the block's chain
    qint32 tier = 0;    // index into Tiers
    qint32 flags = 0;   // BlockFlag bits
};

struct Verse {
    qint32 block = 0; // owning block
    qint32 ref = -1;  // pool offset of the label, -1 none
    qint32 text = 0;  // pool offset of the text with markup
    qint32 next = -1; // next verse of the same block
};

struct bookWord {
    qint32 word = 0;  // pool offset
    qint32 prev = -1; // sorted chain
    qint32 next = -1;
    qint32 firstref = -1; // first occurrence in Refs
    qint32 idxunit = -1;  // concordance block, -1 none
};

// No member defaults: books hold close to a million of these, filled in bulk.
struct Ref {
    qint32 next; // next occurrence of the same word, -1 at the end
    qint32 verse;
    quint32 seq_offset; // bits 0-17 char offset, bits 18-31 word position

    quint32 offset() const { return seq_offset & 0x3FFFFu; }
    quint32 position() const { return seq_offset >> 18; }
    static quint32 pack(quint32 offset, quint32 position) { return (offset & 0x3FFFFu) | (position << 18); }
};

// Element sizes on file; the in-memory records match them one to one.
inline constexpr int kHeaderSize = 52;
inline constexpr int kCharSize = 2;
inline constexpr int kTierSize = 8;
inline constexpr int kBlockSize = 40;
inline constexpr int kVerseSize = 16;
inline constexpr int kWordSize = 20;
inline constexpr int kRefSize = 12;
static_assert(sizeof(Ptrs) == kHeaderSize, "header record layout");
static_assert(sizeof(Tier) == kTierSize, "tier record layout");
static_assert(sizeof(Block) == kBlockSize, "block record layout");
static_assert(sizeof(Verse) == kVerseSize, "verse record layout");
static_assert(sizeof(bookWord) == kWordSize, "word record layout");
static_assert(sizeof(Ref) == kRefSize, "occurrence record layout");
static_assert(alignof(Ptrs) == 4 && alignof(Tier) == 4 && alignof(Block) == 4 && alignof(Verse) == 4 &&
                  alignof(bookWord) == 4 && alignof(Ref) == 4,
              "records are packed 32-bit fields");
inline constexpr quint32 kMaxRefOffset = 0x3FFFFu;
inline constexpr quint32 kMaxRefPosition = 0x3FFFu;
// Longest verse text (markup included) a book may hold: the word index
// cannot point further into a verse.
inline constexpr qint64 kMaxVerseChars = qint64(kMaxRefOffset) + 1;
// Deepest block nesting a book may have (a top-level block is at depth 0);
// real books use a handful of levels.
inline constexpr int kMaxBlockDepth = 64;

// Inflated size cap for one book file.
inline constexpr qint64 kBookInflateCap = 256LL * 1024 * 1024;

enum BookFlag : qint32 {
    bfHymnal = 0x1,
    bfSlashRule = 0x2,
    bfBible = 0x4,
    bfSuperscript = 0x20,
    bfDCKeys = 0x40,
    bfMormon = 0x80,
    bfFullTree = 0x100,
};

enum BlockFlag : qint32 {
    blHeading = 0x1, // never stands for its verses
    blPara = 0x2,    // each verse opens a paragraph
    blNoLinks = 0x4, // no previous/next links when shown
};

// ---- item tags: index x 16 + kind ----
enum TagType : qint32 { ttInvld = 0, ttBook = 1, ttVerse = 2, ttLinkEntry = 3, ttRef = 4 };

inline constexpr qint32 MakeTag(qint32 index, TagType tt)
{
    return qint32(quint32(index) * 16u + quint32(tt));
}
inline constexpr TagType TagTypeOf(qint32 tag)
{
    return TagType(tag & 15);
}
inline constexpr qint32 TagIndexOf(qint32 tag)
{
    return qint32(quint32(tag) >> 4);
}

// The fixed set of code units that count as word letters.
bool IsWordLetter(QChar c);

// '0'..'9' only: QChar::isDigit also takes other scripts' digits.
inline bool IsAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Lower-casing for word matching: each UTF-16 code unit on its own, so the
// result has the same length and offsets keep their meaning. The one
// implementation used by the loader, the writer and the lookups.
QString LowerWord(const QString &s);
QString LowerWord(QStringView s);

// Apostrophes and dashes that may join two parts of one word.
bool IsWordJoiner(QChar c);

// One word occurrence found by TokenizeVerse: offset and length in code units.
struct WordToken {
    int offset = 0;
    int length = 0;
};

// Splits verse text (with markup) into words in reading order. Markup tags
// ("<" .. ">") and footnote callers ("<f=..>CALLER</a>") hold no words; a
// picture tag ends the text. A word is a run of word letters, possibly joined
// by an apostrophe or dash with letters on both sides.
void TokenizeVerse(const QString &text, QList<WordToken> &out);

} // namespace qv
