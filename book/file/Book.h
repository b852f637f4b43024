#pragma once
// One open book file: its sections, the maps built from them while loading,
// and the small read operations every renderer, search and reference uses.
//
// Lifecycle: construct, fill with the load pipeline (BookLoad.h) on any one
// thread, then read it on the main thread. Everything read from the file has
// been range-checked by the loader, so after a successful load every index
// inside the arrays (parent, child, next, verse, block, firstref, idxunit,
// tier) is either -1 where the record allows "none" or a valid index, and
// every chain (verses of a block, occurrences of a word, the sorted word
// chain) ends within the array size without cycles.
#include "book/file/BookRecords.h"
#include "book/hymn/HymnData.h"
#include "foundation/MemoryAdvice.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSemaphore>
#include <QString>
#include <QStringList>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace qv {

class QXTreeViewItem;

enum DecodeResult { drPlainBook, drInvalid };

// Record arrays: large ones get memory of their own (huge pages where the
// system has them), and records are left unset on resize since the loader
// overwrites them at once; a Bible holds close to a million occurrences.
template <typename T>
using RecordArray = std::vector<T, LargeAllocator<T, true>>;

// An occurrence as its word's list holds it: its index in the occurrence
// array and what the searches read of it there.
struct WordRef {
    qint32 ref;
    qint32 verse;
    quint32 seq_offset;

    quint32 offset() const { return seq_offset & 0x3FFFFu; }
    quint32 position() const { return seq_offset >> 18; }
};

// Counting semaphore with a maximum count (the load-done signal).
class LoadDoneSemaphore
{
public:
    explicit LoadDoneSemaphore(int maxCount = 5) : max_(maxCount) {}
    void signal()
    {
        if (sem_.available() < max_)
            sem_.release();
    }
    bool tryWait() { return sem_.tryAcquire(); }
    int available() const { return sem_.available(); }

private:
    QSemaphore sem_;
    int max_;
};

// Process-wide, made on first use and kept for the whole run: reading and
// inflating book files and the thesaurus.
QMutex &BookFileMutex();

// A book file the file layer could not open: "File " + path + " not
// accessed.", then why in the system's words when it says, as in
// "File /b/x.quorvel not accessed. Is a directory.".
QString NotAccessedText(const QString &path);

// The hymn side tables (copyright, urls, links, dirfiles, paths) and their
// lookups (findlink, GetNames, CopyrightLkup, LicenseEval) come from
// hymn::HymnSideData.
class Book : public hymn::HymnSideData
{
public:
    explicit Book(qint32 id = 0);
    ~Book();
    Book(const Book &) = delete;
    Book &operator=(const Book &) = delete;

    static constexpr qint32 MakeTag(qint32 index, TagType tt) { return qv::MakeTag(index, tt); }

    // ---- read operations ----
    // The pool string at offset up to the next NUL (or the pool's end);
    // empty for a negative offset or one at or beyond the pool's length.
    QString GetStr(qint32 offset) const;
    // The same text without a copy; valid while the pool is unchanged.
    QStringView StrView(qint32 offset) const;
    // The raw text of verse ver (no hymn mark translated), or false for no
    // such verse or a text offset outside the pool, as GetVerse decides.
    bool RawVerse(qint32 ver, QStringView *text, qint32 *block) const;
    // Text of verse ver with its first hymn mark translated; drInvalid, empty
    // text and block -1 for no such verse or a text offset outside the pool.
    QString GetVerse(qint32 ver, DecodeResult &how, qint32 &block) const;
    // Human-readable reference of a list of item tags ("Genesis 1:1-3,5").
    QString MakeRef(const QList<qint32> &tags) const;
    // Short label of a list of item tags (short tab names).
    QString MakeAbbrev(const QList<qint32> &tags) const;
    // Picture stored in the pool at code-unit offset n; false when the
    // length or the bytes do not lie inside the pool.
    bool GetPicture(qint32 n, QByteArray *bytes) const;

    QString name() const { return GetStr(Name); }
    QString abbreviation() const { return GetStr(Abbrev); }
    qint32 tierCount() const { return qint32(Tiers.size()); }

    // ---- hymn side data ----
    // str with its first hymn-mark tag translated: marks for a hymnal under
    // the mark settings below, otherwise the tag removed.
    QString XLateVTag(const QString &str) const;
    // The play-time label of a media file (shared play-time table).
    QString PlayLen(const QString &filename) const;
    // The mark settings in force (HYXHymnVideo, HYXHlLicense). A hymnal's
    // load takes them from its snapshot; whoever changes the settings
    // updates them.
    bool hymnVideo = false;
    // TVChars the contents model was made with (its entries' texts are
    // worked out when shown).
    int treeTextChars = 100;
    QString hymnLicenseOpts = QLatin1String(hymn::kNoLicenseMarks);
    // A hymnal's load joins the shared play-time table (reading the play list
    // when the table is empty); the book leaves it when destroyed.
    void joinPlayTimes(const QString &playListPath);

    // ---- state ----
    bool LoadResult = false;
    LoadDoneSemaphore LoadDone;
    QString id;         // "_" + book number + "_"
    QString LinkID;     // "_" + abbreviation + "_" + id
    QString SourceFile; // resolved path of the book file
    qint64 filesize = 0;
    QDateTime filedate;
    qint32 Name = 0;   // pool offset of the full name (always 0)
    qint32 Abbrev = 0; // pool offset of the abbreviation

    // ---- sections ----
    // Words and occurrences, for lookups: wordidx[LowerWord(w)] gives a word
    // index; its occurrences run from Words[i].firstref through Refs[r].next
    // to -1, in reading order (Ref::position() counts words within the verse,
    // Ref::offset() is the code-unit offset in the verse text); refCount[i]
    // is their number. The sorted chain runs from ptrs.wordfirst through
    // Words[i].next up to, not including, ptrs.wordlast. Verses of a block
    // run from Blocks[b].verse through Verses[v].next to -1.
    QString Chars; // string pool (also holds picture bytes)
    RecordArray<Tier> Tiers;
    RecordArray<Block> Blocks;
    RecordArray<Verse> Verses;
    RecordArray<bookWord> Words;
    RecordArray<Ref> Refs;
    Ptrs ptrs;

    // ---- derived while loading ----
    QStringList chapters;              // chapter keys in block order
    QHash<QString, qint32> chap_block; // chapter key -> block
    // The chapter keys case-folded and sorted, each with its place in
    // chapters: the keys that start with a name are one run of them.
    QStringList chapterFolded;
    std::vector<qint32> chapterFoldedAt;
    QHash<QString, qint32> wordsortidx;        // first two chars of a lower-cased word -> first word of the chain
    QHash<QString, qint32> wordidx;            // lower-cased word -> word index
    QList<QPair<QString, qint32>> wordidxsubs; // lower-cased words holding a dash or apostrophe
    std::vector<qint32> refCount;              // occurrences per word (index as Words)
    // The occurrences again, grouped by word: those of word i are
    // wordRefs[wordRefStart[i]] up to wordRefStart[i + 1], in chain order,
    // each with its verse and offset. A search reads a word's occurrences
    // one after another from one place instead of hopping along its chain
    // through the whole array, which costs a memory wait per occurrence once
    // the array outgrows the caches.
    RecordArray<WordRef> wordRefs;
    std::vector<qint32> wordRefStart; // Words.size() + 1 entries
    // The verses of each word's occurrences, each verse once, for the
    // searches that want only verses: those of word i are
    // wordVerses[wordVerseStart[i]] up to wordVerseStart[i + 1] (the array
    // has room for as many as there are occurrences). Made only
    // for a word whose list runs forward through the occurrences and the
    // verses (as the writer makes every word's); another has none and is not
    // versesListed.
    RecordArray<qint32> wordVerses;
    std::vector<qint32> wordVerseStart; // Words.size() + 1 entries
    std::vector<quint8> versesListed;   // per word, 1: its verses are in wordVerses
    // Word's verses, ascending; false (and none) for a word outside Words or
    // one not versesListed.
    bool versesOf(qint32 word, std::span<const qint32> &out) const
    {
        out = {};
        if (word < 0 || size_t(word) >= versesListed.size() || size_t(word) + 1 >= wordVerseStart.size() ||
            !versesListed[size_t(word)])
            return false;
        const qint32 from = wordVerseStart[size_t(word)];
        out = {wordVerses.data() + from, size_t(wordVerseStart[size_t(word) + 1] - from)};
        return true;
    }
    // Every verse's text lies in the pool (as the writer makes them): the
    // searches then need not look at the verse records to know it.
    bool allVersesReadable = false;
    // Verses[v].block again, four bytes a verse: the chapter joins look up
    // the chapter of every occurrence they meet, and on a large book the
    // whole verse records no longer stay in the caches.
    std::vector<qint32> verseBlocks;
    // The chain's words keyed by their text read backwards (ASCII letters
    // lower-cased, every apostrophe one, every dash one), sorted by key: a
    // pattern with a fixed end finds its candidates as one run of keys
    // instead of testing every word. rank is the word's place in the chain.
    // Made by the searches on first need (the load stays as fast), under
    // reversedMutex; the load's word maps clear it.
    struct ReversedWord {
        QString key;
        qint32 word = -1;
        qint32 rank = 0;
    };
    mutable QMutex reversedMutex;
    mutable bool reversedMade = false;
    mutable std::vector<ReversedWord> reversedWords;
    // Word's entries of wordRefs; none for a word outside Words.
    std::span<const WordRef> occurrencesOf(qint32 word) const
    {
        if (word < 0 || size_t(word) + 1 >= wordRefStart.size())
            return {};
        const qint32 from = wordRefStart[size_t(word)];
        return {wordRefs.data() + from, size_t(wordRefStart[size_t(word) + 1] - from)};
    }
    QString hyxdtlicense;
    // Markup tag names the formatter did not know and has reported once
    // (main thread only).
    QStringList unknownTagsReported;

    // The contents model built by the load; the panel takes it over.
    std::unique_ptr<QXTreeViewItem> contents;

    // Panel-side objects, owned by the panel (set by the threaded loader).
    QObject *HostTab = nullptr;
    QObject *TreeView = nullptr;
    QObject *mp = nullptr;
    bool tvselected = false;

private:
    bool joinedPlayTimes_ = false;
};

} // namespace qv
