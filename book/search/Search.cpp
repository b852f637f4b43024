#include "book/search/Search.h"

#include "book/file/Book.h"
#include "book/search/Occurrences.h"
#include "book/search/SearchRequest.h"
#include "book/search/SearchThesaurus.h"
#include "book/search/WordMatch.h"

#include <QSet>

#include <algorithm>
#include <bit>
#include <climits>
#include <exception>
#include <iterator>
#include <memory>

namespace qv {

namespace {

inline bool cancelled(const std::atomic<bool> *cancel)
{
    return cancel && cancel->load(std::memory_order_relaxed);
}

// The turn of the search running on this thread, reached from its long
// loops without handing it through every step; a search started during a
// turn sets its own and gives the outer one back when it ends.
thread_local const SearchTurn *currentTurn = nullptr;

class TurnScope
{
public:
    explicit TurnScope(const SearchTurn &turn) : saved_(currentTurn) { currentTurn = turn ? &turn : nullptr; }
    ~TurnScope() { currentTurn = saved_; }
    TurnScope(const TurnScope &) = delete;
    TurnScope &operator=(const TurnScope &) = delete;

private:
    const SearchTurn *saved_;
};

inline void takeTurn()
{
    if (currentTurn)
        (*currentTurn)();
}

inline int refVerse(const Book &bk, int r)
{
    return bk.Refs[size_t(r)].verse;
}

inline quint32 refPos(const Book &bk, int r)
{
    return bk.Refs[size_t(r)].seq_offset >> 18;
}

inline quint32 refOffset(const Book &bk, int r)
{
    return bk.Refs[size_t(r)].seq_offset & 0x3FFFFu;
}

inline int verseBlock(const Book &bk, int v)
{
    if (size_t(quint32(v)) < bk.verseBlocks.size())
        return bk.verseBlocks[size_t(v)];
    return (v >= 0 && size_t(v) < bk.Verses.size()) ? bk.Verses[size_t(v)].block : -1;
}

// Lists of occurrences run through the verses in order but with gaps the
// hardware does not foresee: their verse records are fetched this many
// entries ahead.
constexpr size_t kVerseAhead = 16;

// The address is worked out as a number: a prefetch never faults, so a
// verse number outside the array needs no test (and behind such a test the
// compiler left the prefetch out).
inline void fetchVerse(const Book &bk, int v)
{
    __builtin_prefetch(
        reinterpret_cast<const void *>(quintptr(bk.Verses.data()) + quintptr(quint32(v)) * sizeof(Verse)));
}

bool bookRequested(const Book &bk, const TSearchFormInfo &sfi)
{
    for (const SearchResource &r : sfi.Resources)
        if (r.book == &bk)
            return true;
    return false;
}

// Working lists are kept from one search to the next (searches run on the
// main thread; another thread gets lists of its own): a search over a
// common word then writes into memory it already has instead of fresh pages.
template <typename T>
class ListPool
{
public:
    void give(std::vector<T> &&v)
    {
        // Up to 32 MB of lists of a kind are kept: what a search on a
        // Bible takes, not what one on a far larger book may.
        const size_t bytes = v.capacity() * sizeof(T);
        if (bytes == 0 || kept_ + bytes > (size_t(32) << 20))
            return;
        kept_ += bytes;
        free_.push_back(std::move(v));
    }
    std::vector<T> take()
    {
        if (free_.empty())
            return {};
        std::vector<T> v = std::move(free_.back());
        free_.pop_back();
        kept_ -= v.capacity() * sizeof(T);
        v.clear();
        return v;
    }

private:
    std::vector<std::vector<T>> free_;
    size_t kept_ = 0;
};

template <typename T>
ListPool<T> &listPool()
{
    thread_local ListPool<T> pool;
    return pool;
}

// A working list from the pool, given back when it goes.
template <typename T>
class Scratch
{
public:
    Scratch() : v_(listPool<T>().take()) {}
    ~Scratch() { listPool<T>().give(std::move(v_)); }
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
    std::vector<T> &operator*() { return v_; }
    std::vector<T> *operator->() { return &v_; }

private:
    std::vector<T> v_;
};

// Several working lists from the pool, given back when they go.
template <typename T>
class ScratchLists
{
public:
    explicit ScratchLists(size_t n)
    {
        lists_.reserve(n);
        for (size_t i = 0; i < n; ++i)
            lists_.push_back(listPool<T>().take());
    }
    ~ScratchLists()
    {
        for (std::vector<T> &v : lists_)
            listPool<T>().give(std::move(v));
    }
    ScratchLists(const ScratchLists &) = delete;
    ScratchLists &operator=(const ScratchLists &) = delete;
    std::vector<std::vector<T>> &operator*() { return lists_; }

private:
    std::vector<std::vector<T>> lists_;
};

// A match as the joins work on it: its first and last occurrence, with what
// they read of them (the verses of both, the position of the first) taken
// while the occurrences were at hand, so no join goes back to the array.
struct Span {
    int first = 0, last = 0;
    int firstVerse = 0, lastVerse = 0;
    quint32 firstPos = 0;
    bool operator<(const Span &o) const { return first != o.first ? first < o.first : last < o.last; }
    bool operator==(const Span &o) const { return first == o.first && last == o.last; }
};

Span spanOf(const Book &bk, int first, int last)
{
    return Span{first, last, refVerse(bk, first), refVerse(bk, last), refPos(bk, first)};
}

// The first end of a and the last end of b.
Span spanFrom(const Span &a, const Span &b)
{
    return Span{a.first, b.last, a.firstVerse, b.lastVerse, a.firstPos};
}

using Spans = std::vector<Span>;

void sortUnique(Spans &list)
{
    // Occurrences of one word come in order already.
    if (!std::is_sorted(list.begin(), list.end()))
        std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

// list := list and more (both sorted, without duplicates) merged, without
// duplicates.
void mergeUnique(Spans &list, const Spans &more)
{
    if (more.empty())
        return;
    if (list.empty() || list.back() < more.front()) {
        list.insert(list.end(), more.begin(), more.end());
        return;
    }
    Scratch<Span> merged;
    merged->reserve(list.size() + more.size());
    std::set_union(list.begin(), list.end(), more.begin(), more.end(), std::back_inserter(*merged));
    list.swap(*merged);
}

Spans spansOf(const Book &bk, const QList<SearchRange> &ranges)
{
    Spans out;
    out.reserve(size_t(ranges.size()));
    for (const SearchRange &r : ranges)
        out.push_back(spanOf(bk, r.first, r.second));
    return out;
}

// An occurrence with its verse, offset and position, taken while it was at
// hand (as its word's list holds it).
using Occurrence = WordRef;

Occurrence occurrenceOf(const Book &bk, int r)
{
    const Ref &x = bk.Refs[size_t(r)];
    return Occurrence{r, x.verse, x.seq_offset};
}

QList<SearchRange> rangesOf(const Spans &spans)
{
    QList<SearchRange> out;
    out.reserve(qsizetype(spans.size()));
    for (const Span &s : spans)
        out.append(SearchRange(s.first, s.last));
    return out;
}

// The occurrences of the words, their chains walked side by side.
void appendChains(const Book &bk, const std::vector<int> &words, std::vector<Occurrence> &out)
{
    size_t count = 0;
    for (int w : words)
        count += size_t(WordRefCount(bk, w));
    out.reserve(out.size() + count);
    ForEachOccurrence(bk, words.data(), int(words.size()), [&](int, const WordRef &o) { out.push_back(o); });
}

inline bool hitLess(const SearchHit &a, const SearchHit &b)
{
    return a.loverse != b.loverse ? a.loverse < b.loverse : a.hiverse < b.hiverse;
}

inline bool sameHit(const SearchHit &a, const SearchHit &b)
{
    return a.loverse == b.loverse && a.hiverse == b.hiverse;
}

// One stable counting pass of the hits by one verse field into out; false
// (nothing done) when the field's values spread too far for it to pay.
bool countingPass(const std::vector<SearchHit> &in, std::vector<SearchHit> &out, int SearchHit::*field)
{
    int lo = INT_MAX, hi = INT_MIN;
    for (const SearchHit &h : in) {
        lo = std::min(lo, h.*field);
        hi = std::max(hi, h.*field);
    }
    const qint64 span = qint64(hi) - lo + 1;
    if (span > qint64(in.size()) * 4 + 4096)
        return false;
    Scratch<quint32> count;
    count->assign(size_t(span) + 1, 0);
    for (const SearchHit &h : in)
        ++(*count)[size_t(h.*field - lo) + 1];
    for (size_t i = 1; i < count->size(); ++i)
        (*count)[i] += (*count)[i - 1];
    out.resize(in.size());
    for (const SearchHit &h : in)
        out[(*count)[size_t(h.*field - lo)]++] = h;
    return true;
}

// Sorts hits by first, then last verse. Verse numbers are small and dense,
// so two counting passes (last verse, then first) do it in linear time.
void sortHits(std::vector<SearchHit> &hits)
{
    if (std::is_sorted(hits.begin(), hits.end(), hitLess))
        return;
    if (hits.size() >= 256) {
        Scratch<SearchHit> tmp;
        if (countingPass(hits, *tmp, &SearchHit::hiverse) && countingPass(*tmp, hits, &SearchHit::loverse))
            return;
    }
    std::sort(hits.begin(), hits.end(), hitLess);
}

void sortUniqueHits(std::vector<SearchHit> &hits)
{
    sortHits(hits);
    hits.erase(std::unique(hits.begin(), hits.end(), sameHit), hits.end());
}

// Calls f(slot) when verse v is verses[slot] (verses sorted, distinct).
// Verses usually come in reading order, so this is one merge walk; one out
// of order is found by binary search.
template <typename F>
void matchVerse(const std::vector<int> &verses, int v, F &&f, size_t &k, int &lastVerse)
{
    if (v < lastVerse) {
        const auto it = std::lower_bound(verses.begin(), verses.end(), v);
        if (it != verses.end() && *it == v)
            f(size_t(it - verses.begin()));
        return;
    }
    lastVerse = v;
    while (k < verses.size() && verses[k] < v)
        ++k;
    if (k < verses.size() && verses[k] == v)
        f(k);
}

// Calls f(slot, occurrence, i) for the occurrences of words[i] in the
// verses (see matchVerse); the words' lists are walked side by side.
template <typename F>
void chainsInVerses(const Book &bk, const std::vector<int> &words, const std::vector<int> &verses, F &&f)
{
    size_t k = 0;
    int last = INT_MIN;
    ForEachOccurrence(bk, words.data(), int(words.size()), [&](int i, const WordRef &o) {
        matchVerse(
            verses, o.verse, [&](size_t slot) { f(slot, o, i); }, k, last);
    });
}

// Calls f(slot, ref) for the refs in the verses (see matchVerse).
template <typename F>
void listInVerses(const Book &bk, const QList<int> &refs, const std::vector<int> &verses, F &&f)
{
    size_t k = 0;
    int last = INT_MIN;
    for (int r : refs)
        matchVerse(
            verses, refVerse(bk, r), [&](size_t slot) { f(slot, r); }, k, last);
}

void joinPhrase(const Spans &r, const Spans &t, bool gap, Spans &out)
{
    // Walked from the ends as the joined ranges were once inserted after each
    // range; collected into a new list and turned round at the end.
    out.clear();
    qsizetype i = qsizetype(r.size()) - 1, j = qsizetype(t.size()) - 1;
    while (i >= 0 && j >= 0) {
        const Span &p = r[size_t(i)], &q = t[size_t(j)];
        if (p.firstVerse > q.firstVerse) {
            --i;
            continue;
        }
        if (p.firstVerse == q.firstVerse) {
            if (p.firstPos >= q.firstPos) {
                --i;
                continue;
            }
            if (q.firstPos == p.firstPos + 1 || gap)
                out.push_back(spanFrom(p, q));
        }
        --j;
    }
    std::reverse(out.begin(), out.end());
}

// What the term join matches ranges by: the chapter of their first verse
// under the chapter range, else that verse.
inline int joinKey(const Book &bk, const Span &s, bool sameChapter)
{
    return sameChapter ? verseBlock(bk, s.firstVerse) : s.firstVerse;
}

// Of each run of ranges with one key, only the last: all the join with a
// later term takes of a list. The join walks both lists from their ends; a
// run of the first list is passed over whole or stopped at its last range,
// and every range of a run of the second meets the same range of the first,
// so in a list that a later term joins, the run's last range stands for it.
void keepLastOfKeys(const Book &bk, Spans &list, bool sameChapter)
{
    size_t n = 0;
    int lastKey = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const int k = joinKey(bk, list[i], sameChapter);
        if (n > 0 && k == lastKey)
            --n;
        list[n++] = list[i];
        lastKey = k;
    }
    list.resize(n);
}

bool combineTerms(const Book &bk, const Spans &l, const Spans &t, bool sameChapter, const std::atomic<bool> *cancel,
                  Spans &out)
{
    out.clear();
    // Each range's verse (or chapter) is looked up once, as the walk reaches
    // it.
    auto key = [&bk, sameChapter](const Span &s) { return joinKey(bk, s, sameChapter); };
    qsizetype i = qsizetype(l.size()) - 1, m = qsizetype(t.size()) - 1;
    if (i < 0 || m < 0)
        return true;
    int p = key(l[size_t(i)]), q = key(t[size_t(m)]);
    for (quint32 steps = 0;; ++steps) {
        if ((steps & 1023) == 0) {
            if (steps != 0)
                takeTurn();
            if (cancelled(cancel))
                return false;
        }
        if (p > q) {
            if (--i < 0)
                break;
            p = key(l[size_t(i)]);
            continue;
        }
        if (p == q) {
            const Span &a = l[size_t(i)], &b = t[size_t(m)];
            out.push_back(spanFrom(a.first <= b.first ? a : b, a.last >= b.last ? a : b));
        }
        if (--m < 0)
            break;
        q = key(t[size_t(m)]);
    }
    std::reverse(out.begin(), out.end());
    return true;
}

void simpleHelper(const Book &bk, TSearchFormInfo &sfiobj, const SimpleSearchWord *ssw, Spans &out);

// lastOfKeys: the list is for a join with a later term under the chapter
// range (1) or the verse range (0): of each run of one key only the last
// range is kept (see keepLastOfKeys); -1: every range.
void ownRanges(const Book &bk, TSearchFormInfo &sfiobj, const SimpleSearchWord *w, Spans &list, int lastOfKeys = -1)
{
    list.clear();
    // What GetRefs gives, straight from the chains without the list in
    // between.
    const std::vector<int> words = MatchedWords(bk, w->word, sfiobj.allwords);
    size_t count = 0;
    for (int word : words)
        count += size_t(WordRefCount(bk, word));
    list.reserve(lastOfKeys < 0 ? count : std::min<size_t>(count, 4096));
    // Lists that run forward come out in order without repeats: no sort.
    qint64 last = -1;
    bool ascending = true;
    if (lastOfKeys >= 0) {
        // The runs are kept short as the list is made: a range replaces the
        // one before it when their keys agree.
        int lastKey = 0;
        ForEachOccurrence(bk, words.data(), int(words.size()), [&](int, const WordRef &o) {
            const Span s{o.ref, o.ref, o.verse, o.verse, o.position()};
            const int k = joinKey(bk, s, lastOfKeys == 1);
            if (!list.empty() && k == lastKey)
                list.back() = s;
            else
                list.push_back(s);
            lastKey = k;
            ascending = ascending && o.ref > last;
            last = o.ref;
        });
        if (ascending)
            return;
        // Out of order: made again whole, sorted, then kept short.
        list.clear();
        last = -1;
    }
    ForEachOccurrence(bk, words.data(), int(words.size()), [&](int, const WordRef &o) {
        list.push_back(Span{o.ref, o.ref, o.verse, o.verse, o.position()});
        ascending = ascending && o.ref > last;
        last = o.ref;
    });
    if (!ascending)
        sortUnique(list);
    if (lastOfKeys >= 0)
        keepLastOfKeys(bk, list, lastOfKeys == 1);
}

// A phrase of plain words (no "*" gap, no alternatives after its head) from
// its rarest word; false, with nothing done, when the phrase is not such.
// The words found are added for highlighting as the general join adds them:
// in order, up to the first word that does not occur.
bool plainPhraseRanges(const Book &bk, TSearchFormInfo &sfiobj, const SimpleSearchWord *alt, Spans &out)
{
    QList<int> words;
    for (const SimpleSearchWord *w = alt; w; w = w->next) {
        if ((w != alt && w->or_word) || w->word == QLatin1String("*"))
            return false;
        const int idx = LookupWord(bk, w->word);
        if (idx < 0 && WildWord(w->word))
            return false;
        words.append(idx);
    }
    if (words.size() < 2)
        return false;
    out.clear();
    const SimpleSearchWord *w = alt;
    for (int idx : words) {
        if (idx < 0)
            return true;
        const QString lower = LowerWord(w->word);
        if (!sfiobj.allwords.contains(lower))
            sfiobj.allwords.append(lower);
        if (WordRefCount(bk, idx) == 0)
            return true;
        w = w->next;
    }
    const int last = int(words.size()) - 1;
    for (int a : PhrasePlaces(bk, words))
        out.push_back(spanOf(bk, a, a + last));
    return true;
}

// One alternative: its word joined with the ranges of the phrase after it.
// The phrase is followed without recursion (a pasted text may be long); only
// a later node with alternatives of its own recurses, through them.
void phraseRanges(const Book &bk, TSearchFormInfo &sfiobj, const SimpleSearchWord *alt, Spans &result)
{
    if (plainPhraseRanges(bk, sfiobj, alt, result))
        return;
    struct Frame {
        Spans list;
        bool gap;
    };
    std::vector<Frame> frames;
    const SimpleSearchWord *w = alt;
    for (;;) {
        takeTurn();
        Spans list = listPool<Span>().take();
        ownRanges(bk, sfiobj, w, list);
        const SimpleSearchWord *t = w->next;
        bool gap = false;
        while (t && t->word == QLatin1String("*")) {
            gap = true;
            t = t->next;
        }
        if (list.empty() || !t) {
            result.swap(list);
            listPool<Span>().give(std::move(list));
            break;
        }
        if (t->or_word) {
            Scratch<Span> tail;
            simpleHelper(bk, sfiobj, t, *tail);
            joinPhrase(list, *tail, gap, result);
            listPool<Span>().give(std::move(list));
            break;
        }
        frames.push_back(Frame{std::move(list), gap});
        w = t;
    }
    Scratch<Span> joined;
    for (auto f = frames.rbegin(); f != frames.rend(); ++f) {
        takeTurn();
        joinPhrase(f->list, result, f->gap, *joined);
        result.swap(*joined);
        listPool<Span>().give(std::move(f->list));
    }
}

void simpleHelper(const Book &bk, TSearchFormInfo &sfiobj, const SimpleSearchWord *ssw, Spans &out)
{
    out.clear();
    Scratch<Span> list;
    for (const SimpleSearchWord *alt = ssw; alt; alt = alt->or_word) {
        if (alt == ssw) {
            phraseRanges(bk, sfiobj, alt, out);
        } else {
            phraseRanges(bk, sfiobj, alt, *list);
            mergeUnique(out, *list);
        }
    }
}

} // namespace

QList<SearchRange> JoinPhrase(const Book &bk, const QList<SearchRange> &r, const QList<SearchRange> &t, bool gap)
{
    Spans out;
    joinPhrase(spansOf(bk, r), spansOf(bk, t), gap, out);
    return rangesOf(out);
}

QList<SearchRange> CombineTerms(const Book &bk, const QList<SearchRange> &l, const QList<SearchRange> &t,
                                bool sameChapter, const std::atomic<bool> *cancel, bool *wasCancelled)
{
    Spans out;
    if (!combineTerms(bk, spansOf(bk, l), spansOf(bk, t), sameChapter, cancel, out)) {
        if (wasCancelled)
            *wasCancelled = true;
        return {};
    }
    return rangesOf(out);
}

QList<SearchRange> SimpleSearchHelper(const Book &bk, TSearchFormInfo &sfiobj, const SimpleSearchWord *ssw)
{
    Scratch<Span> out;
    simpleHelper(bk, sfiobj, ssw, *out);
    return rangesOf(*out);
}

namespace {

// Reads verse numbers as hits (v, v).
struct VerseHits {
    const qint32 *p;
    using iterator_category = std::random_access_iterator_tag;
    using value_type = SearchHit;
    using difference_type = std::ptrdiff_t;
    using pointer = const SearchHit *;
    using reference = SearchHit;
    SearchHit operator*() const { return SearchHit{*p, *p, 0}; }
    VerseHits &operator++()
    {
        ++p;
        return *this;
    }
    VerseHits operator++(int)
    {
        VerseHits t = *this;
        ++p;
        return t;
    }
    difference_type operator-(const VerseHits &o) const { return p - o.p; }
    bool operator==(const VerseHits &o) const { return p == o.p; }
};

// A term's whole shape (its words, phrase chain and alternatives) as one
// text, walked without recursion: equal texts, equal terms.
QString termKey(const SimpleSearchWord *term)
{
    QString key;
    std::vector<const SimpleSearchWord *> stack{term};
    while (!stack.empty()) {
        const SimpleSearchWord *n = stack.back();
        stack.pop_back();
        if (!n) {
            key += QLatin1Char('.');
            continue;
        }
        key += QString::number(n->word.size()) + (n->syn ? QLatin1Char('s') : QLatin1Char('w')) + n->word;
        stack.push_back(n->or_word);
        stack.push_back(n->next);
    }
    return key;
}

// Two terms of one shape (words, phrase chains, alternatives), compared
// without recursion.
bool sameTerm(const SimpleSearchWord *a, const SimpleSearchWord *b)
{
    if (!a->next && !a->or_word && !b->next && !b->or_word) // plain words, the most of them
        return a->syn == b->syn && a->word == b->word;
    std::vector<std::pair<const SimpleSearchWord *, const SimpleSearchWord *>> stack{{a, b}};
    while (!stack.empty()) {
        const auto [x, y] = stack.back();
        stack.pop_back();
        if (!x || !y) {
            if (x != y)
                return false;
            continue;
        }
        if (x->syn != y->syn || x->word != y->word)
            return false;
        stack.emplace_back(x->or_word, y->or_word);
        stack.emplace_back(x->next, y->next);
    }
    return true;
}

// The terms that are met by verses, each once: a term given again adds
// nothing to the hits but another walk of all its occurrences (a pasted
// text may say "the" thousands of times). The first of equal terms stays.
// A few terms are compared pair by pair; many through their texts.
std::vector<const SimpleSearchWord *> distinctTerms(const QList<SimpleSearchWord *> &wants)
{
    std::vector<const SimpleSearchWord *> terms;
    terms.reserve(size_t(wants.size()));
    constexpr qsizetype kFew = 16;
    QSet<QString> seen;
    for (const SimpleSearchWord *term : wants) {
        if (term->word == QLatin1String("*"))
            continue;
        if (wants.size() <= kFew) {
            if (std::any_of(terms.begin(), terms.end(),
                            [term](const SimpleSearchWord *t) { return sameTerm(t, term); }))
                continue;
        } else {
            const QString key = termKey(term);
            if (seen.contains(key))
                continue;
            seen.insert(key);
        }
        terms.push_back(term);
    }
    return terms;
}

// A request of one plain word: its hits are the verses it stands in, read
// straight from its verse list. false, with nothing done, for any other
// request, or for a word without a verse list (a book the writer did not
// make), which the general way joins.
bool oneWordHits(const Book &bk, TSearchFormInfo &sfiobj, const std::vector<const SimpleSearchWord *> &terms,
                 const std::atomic<bool> *cancel, QList<SearchHit> &hits)
{
    if (terms.size() != 1)
        return false;
    const SimpleSearchWord *w = terms.front();
    if (w->next || w->or_word || w->word == QLatin1String("*"))
        return false;
    const int idx = LookupWord(bk, w->word);
    if (idx < 0)
        return false;
    hits.clear();
    if (cancelled(cancel))
        return true;
    // The word's verses, each once, made while the book loaded: the hits
    // are written from them in one go. A word without them (its list does
    // not run forward) is left to the general way.
    std::span<const qint32> verses;
    if (!bk.versesOf(idx, verses))
        return false;
    if (!verses.empty() && quint32(verses.back()) >= quint32(std::min<size_t>(bk.Verses.size(), INT_MAX)))
        return false;
    hits = QList<SearchHit>(VerseHits{verses.data()}, VerseHits{verses.data() + verses.size()});
    if (cancelled(cancel)) {
        hits.clear();
        return true;
    }
    const QString lower = LowerWord(w->word);
    if (!sfiobj.allwords.contains(lower))
        sfiobj.allwords.append(lower);
    return true;
}

} // namespace

namespace {

QList<SearchHit> simpleHits(const Book &bk, TSearchFormInfo &sfiobj, const SimpleSearchInfo &info,
                            const std::atomic<bool> *cancel, const SearchTurn &turn)
{
    QList<SearchHit> hits;
    const std::vector<const SimpleSearchWord *> terms = distinctTerms(info.wants);
    if (oneWordHits(bk, sfiobj, terms, cancel, hits))
        return hits;
    const TurnScope scope(turn);
    // Only verse and chapter ranges combine terms; any other range keeps to
    // one verse.
    const bool sameChapter = info.range == Ranges::Chapter;
    Scratch<Span> l, t, combined;
    bool haveList = false;
    // Every term but the last is joined with a later one: of its ranges
    // only the last of each verse (chapter) counts.
    const SimpleSearchWord *lastTerm = terms.empty() ? nullptr : terms.back();
    for (const SimpleSearchWord *term : terms) {
        takeTurn();
        if (cancelled(cancel))
            return {};
        if (haveList && l->empty())
            break; // nothing can come back
        if (term == lastTerm) {
            simpleHelper(bk, sfiobj, term, *t);
        } else if (!term->next && !term->or_word) {
            ownRanges(bk, sfiobj, term, *t, sameChapter ? 1 : 0);
        } else {
            simpleHelper(bk, sfiobj, term, *t);
            keepLastOfKeys(bk, *t, sameChapter);
        }
        if (!haveList) {
            l->swap(*t);
            haveList = true;
            continue;
        }
        if (!combineTerms(bk, *l, *t, sameChapter, cancel, *combined))
            return {};
        l->swap(*combined);
    }
    if (l->empty())
        return hits;
    // Join overlapping ranges, from the last one back.
    Scratch<Span> joined;
    Span cur = l->back();
    for (qsizetype i = qsizetype(l->size()) - 2; i >= 0; --i) {
        if (cancelled(cancel))
            return {};
        const Span &r = (*l)[size_t(i)];
        if (r.lastVerse >= cur.firstVerse) {
            cur = spanFrom(r, r.last >= cur.last ? r : cur);
        } else {
            joined->push_back(cur);
            cur = r;
        }
    }
    joined->push_back(cur);
    hits.reserve(qsizetype(joined->size()));
    for (auto r = joined->rbegin(); r != joined->rend(); ++r) {
        if (cancelled(cancel))
            return hits;
        hits.append(SearchHit{r->firstVerse, r->lastVerse, 0});
    }
    return hits;
}

} // namespace

QList<SearchHit> SimpleSearch(const Book &bk, TSearchFormInfo &sfiobj, const std::atomic<bool> *cancel,
                              const SearchTurn &turn)
{
    if (!sfiobj.ssi || !bookRequested(bk, sfiobj))
        return {};
    return simpleHits(bk, sfiobj, *sfiobj.ssi, cancel, turn);
}

namespace {

struct LineEntry {
    int wordnum = -1;
    int refcnt = 0;
    QString key;
    bool alt = false; // a word with alternates
};

// A position of a word (or phrase) in a verse; ordered as the packed
// position codes (position, then the low 18 bits of the number).
struct PosCode {
    quint32 pos = 0;
    quint32 low = 0;
    int phraseWords = 0; // > 0 for a phrase
    bool operator<(const PosCode &o) const { return pos != o.pos ? pos < o.pos : low < o.low; }
};

class Advanced
{
public:
    Advanced(const Book &bk, TSearchFormInfo &sfi, const std::atomic<bool> *cancel)
        : bk_(bk), sfi_(sfi), info_(*sfi.asi), cancel_(cancel)
    {}
    ~Advanced() { qDeleteAll(phrases_); }

    QList<SearchHit> run();

private:
    bool stop() const { return cancelled(cancel_); }
    void prepare();
    bool lineOccurrences(const QList<QStringList> &line, std::vector<Occurrence> &occ);
    // The verses of a line of one plain word, each once, from the word's
    // verse list; false, with nothing done, for any other line.
    bool plainWordVerses(const QList<QStringList> &line, std::vector<int> &verses) const;
    bool alternativeCandidates(const QStringList &alternative, std::vector<Occurrence> &cands);
    void entryRefs(const LineEntry &e, bool withPhrases, std::vector<Occurrence> &out) const;
    bool wordModeTest(const QStringList &alternative, std::vector<Occurrence> &cands);
    bool plainExact(const QStringList &alternative, std::vector<Occurrence> &cands, int front);
    bool lineEntries(const QStringList &alternative, std::vector<LineEntry> &entries) const;
    // The book words among the alternates of a word.
    std::vector<int> altWords(const QString &key) const
    {
        std::vector<int> words;
        const QMap<QString, int> m = alts_.value(key);
        for (auto a = m.constBegin(); a != m.constEnd(); ++a)
            if (a.value() >= 0)
                words.push_back(a.value());
        return words;
    }

    const Book &bk_;
    TSearchFormInfo &sfi_;
    const AdvancedSearchInfo &info_;
    const std::atomic<bool> *cancel_;
    AltMap alts_;
    QStringList altwords_;
    QList<Phrase *> phrases_;
    QHash<QString, cntdWord> counts_;    // working-list words
    QHash<QString, cntdWord> altCounts_; // words with alternates, by their lower-cased text
};

void Advanced::prepare()
{
    std::sort(sfi_.allwords.begin(), sfi_.allwords.end());
    altwords_ = {QStringLiteral("notwild"), QStringLiteral("notwild")};
    phrases_ = {new Phrase(QStringLiteral("notwild")), new Phrase(QStringLiteral("notwild"))};
    alts_ = FillAlts(bk_, sfi_.allwords, altwords_, phrases_, info_.synonyms, sfi_.Thesaurus());

    QStringList working;
    QStringList withAlts;
    QSet<QString> inWorking, inAltwords(altwords_.begin(), altwords_.end());
    for (const QString &w : std::as_const(sfi_.allwords)) {
        const QString lw = LowerWord(w);
        if (!inWorking.contains(lw)) {
            inWorking.insert(lw);
            working.append(lw);
        }
        const auto it = alts_.constFind(lw);
        if (it != alts_.constEnd() && !inAltwords.contains(lw)) {
            inAltwords.insert(lw);
            altwords_.append(lw);
            withAlts.append(lw);
            for (auto a = it->constBegin(); a != it->constEnd(); ++a) {
                if (!inWorking.contains(a.key())) {
                    inWorking.insert(a.key());
                    working.append(a.key());
                }
            }
        }
    }
    std::sort(working.begin(), working.end());
    for (const QString &w : std::as_const(working)) {
        cntdWord c;
        const int idx = LookupWord(bk_, w);
        if (idx >= 0) {
            c = {idx, WordRefCount(bk_, idx)};
        } else {
            for (qsizetype i = 0; i < phrases_.size(); ++i)
                if (phrases_[i]->word.compare(w, Qt::CaseInsensitive) == 0)
                    c = {-int(i), int(phrases_[i]->found.size())};
        }
        counts_.insert(w, c);
    }
    QSet<QString> inAll(sfi_.allwords.begin(), sfi_.allwords.end());
    for (const QString &w : std::as_const(working)) {
        if (!inAll.contains(w)) {
            inAll.insert(w);
            sfi_.allwords.append(w);
        }
    }
    // Kept apart from the plain counts: an upper-cased key would equal the
    // word itself in scripts without case and in numbers.
    for (const QString &w : std::as_const(withAlts)) {
        if (altCounts_.contains(w))
            continue;
        int sum = 0;
        const QMap<QString, int> &m = alts_[w];
        for (auto a = m.constBegin(); a != m.constEnd(); ++a) {
            const auto c = counts_.constFind(a.key());
            if (c != counts_.constEnd())
                sum += c->refcnt;
        }
        altCounts_.insert(w, cntdWord{-int(altwords_.lastIndexOf(w)), sum});
    }
}

void Advanced::entryRefs(const LineEntry &e, bool withPhrases, std::vector<Occurrence> &out) const
{
    if (e.alt) {
        const QMap<QString, int> &m = alts_[e.key];
        appendChains(bk_, altWords(e.key), out);
        for (auto a = m.constBegin(); a != m.constEnd(); ++a) {
            const int v = a.value();
            if (v < 0 && withPhrases && -v < phrases_.size()) {
                for (int r : std::as_const(phrases_[-v]->found))
                    out.push_back(occurrenceOf(bk_, r));
            }
        }
    } else if (e.wordnum >= 0) {
        appendChains(bk_, {e.wordnum}, out);
    } else if (e.wordnum < -1 && -e.wordnum < phrases_.size()) {
        if (withPhrases)
            for (int r : std::as_const(phrases_[-e.wordnum]->found))
                out.push_back(occurrenceOf(bk_, r));
    }
}

bool Advanced::lineEntries(const QStringList &alternative, std::vector<LineEntry> &entries) const
{
    entries.clear();
    for (const QString &word : alternative) {
        if (stop())
            return false;
        const QString lw = LowerWord(word);
        LineEntry e;
        e.key = lw;
        if (const auto a = altCounts_.constFind(lw); a != altCounts_.constEnd()) {
            e.wordnum = a->wordnum;
            e.refcnt = a->refcnt;
            e.alt = true;
        } else if (const auto c = counts_.constFind(lw); c != counts_.constEnd()) {
            e.wordnum = c->wordnum;
            e.refcnt = c->refcnt;
        } else {
            entries.insert(entries.begin(), e);
            continue;
        }
        // entries stay ordered by count: before the first with a larger count
        auto larger = std::upper_bound(entries.begin(), entries.end(), e.refcnt,
                                       [](int cnt, const LineEntry &x) { return cnt < x.refcnt; });
        if (larger != entries.end()) {
            entries.insert(larger, e);
        } else if (std::none_of(entries.begin(), entries.end(),
                                [&](const LineEntry &x) { return x.wordnum == e.wordnum && x.refcnt == e.refcnt; })) {
            entries.push_back(e);
        }
    }
    return true;
}

bool Advanced::alternativeCandidates(const QStringList &alternative, std::vector<Occurrence> &cands)
{
    cands.clear();
    std::vector<LineEntry> entries;
    if (!lineEntries(alternative, entries))
        return false;
    if (entries.empty() || entries.front().refcnt < 1)
        return true;

    entryRefs(entries.front(), true, cands);
    auto byVerseOffset = [](const Occurrence &a, const Occurrence &b) {
        if (a.verse != b.verse)
            return a.verse < b.verse;
        return a.offset() != b.offset() ? a.offset() < b.offset() : a.ref < b.ref;
    };
    if (!std::is_sorted(cands.begin(), cands.end(), byVerseOffset))
        std::sort(cands.begin(), cands.end(), byVerseOffset);
    // An exact sequence of plain words is found from its rarest word; the
    // other words are then known to stand in the verses it keeps.
    const bool exactPlain =
        info_.usage == Words::Exact && alternative.size() > 1 &&
        std::none_of(entries.begin(), entries.end(), [](const LineEntry &x) { return x.alt || x.wordnum < 0; }) &&
        std::all_of(alternative.begin(), alternative.end(),
                    [this](const QString &w) { return alts_.value(LowerWord(w)).isEmpty(); });
    if (exactPlain && !plainExact(alternative, cands, entries.front().wordnum))
        return false;

    // Each further word keeps only the candidates of the verses it occurs in;
    // its occurrences are looked up among the candidate verses by binary search.
    Scratch<int> versesList;
    Scratch<Occurrence> keptList;
    std::vector<int> &verses = *versesList;
    for (size_t k = exactPlain ? entries.size() : 1; k < entries.size() && !cands.empty(); ++k) {
        if (stop())
            return false;
        verses.clear();
        for (const Occurrence &c : cands)
            if (verses.empty() || verses.back() != c.verse)
                verses.push_back(c.verse);
        std::vector<char> hit(verses.size(), 0);
        auto mark = [&hit](size_t slot, const WordRef &, int) { hit[slot] = 1; };
        const LineEntry &e = entries[k];
        // (a word with alternates counts by its book-word alternates; a
        // phrase gives no verses here)
        if (e.alt)
            chainsInVerses(bk_, altWords(e.key), verses, mark);
        else if (e.wordnum >= 0)
            chainsInVerses(bk_, {e.wordnum}, verses, mark);
        if (stop())
            return false;
        std::vector<Occurrence> &kept = *keptList;
        kept.clear();
        for (const Occurrence &c : cands) {
            const auto it = std::lower_bound(verses.begin(), verses.end(), c.verse);
            if (hit[size_t(it - verses.begin())])
                kept.push_back(c);
        }
        cands.swap(kept);
    }
    // Verses whose text cannot be read give no hits (each verse looked at
    // once, a few candidates ahead; in a book whose every verse text was
    // found in place while it loaded, none).
    auto readable = [this](int v) {
        if (v < 0 || v >= bk_.ptrs.versenext || size_t(v) >= bk_.Verses.size())
            return false;
        const qint32 t = bk_.Verses[size_t(v)].text;
        return t >= 0 && t < bk_.ptrs.charnext && t < bk_.Chars.size();
    };
    if (bk_.allVersesReadable) {
        const size_t nv = bk_.Verses.size();
        cands.erase(std::remove_if(cands.begin(), cands.end(),
                                   [nv](const Occurrence &c) { return size_t(quint32(c.verse)) >= nv; }),
                    cands.end());
    } else {
        size_t keep = 0;
        int lastVerse = INT_MIN;
        bool lastReadable = false;
        for (size_t i = 0; i < cands.size(); ++i) {
            if (i + kVerseAhead < cands.size())
                fetchVerse(bk_, cands[i + kVerseAhead].verse);
            if (cands[i].verse != lastVerse) {
                lastVerse = cands[i].verse;
                lastReadable = readable(lastVerse);
            }
            if (lastReadable)
                cands[keep++] = cands[i];
        }
        cands.resize(keep);
    }
    if ((info_.usage == Words::InOrder || info_.usage == Words::Exact) && !exactPlain && !cands.empty() &&
        alternative.size() > 1)
        return wordModeTest(alternative, cands);
    return true;
}

bool Advanced::plainExact(const QStringList &alternative, std::vector<Occurrence> &cands, int front)
{
    // The candidates are the occurrences of the rarest word: the sequence is
    // tested at each, that word standing at its first place in it.
    QList<int> words;
    for (const QString &word : alternative)
        words.append(counts_.value(LowerWord(word)).wordnum);
    const qsizetype k = words.indexOf(front);
    Scratch<int> passing;
    const QList<int> places = PhraseCheck(bk_, words).places(cands, k);
    if (stop())
        return false;
    // The places come in the candidates' order, which is by verse.
    qsizetype p = 0;
    for (const Occurrence &c : cands) {
        if (p < places.size() && qint64(places[p]) + k == c.ref) {
            if (passing->empty() || passing->back() != c.verse)
                passing->push_back(c.verse);
            ++p;
        }
    }
    size_t at = 0;
    cands.erase(std::remove_if(cands.begin(), cands.end(),
                               [&](const Occurrence &c) {
                                   while (at < passing->size() && (*passing)[at] < c.verse)
                                       ++at;
                                   return at == passing->size() || (*passing)[at] != c.verse;
                               }),
                cands.end());
    return true;
}

bool Advanced::wordModeTest(const QStringList &alternative, std::vector<Occurrence> &cands)
{
    std::vector<int> verses;
    for (const Occurrence &c : cands)
        if (verses.empty() || verses.back() != c.verse)
            verses.push_back(c.verse);
    auto verseSlot = [&verses](int v) -> qsizetype {
        const auto it = std::lower_bound(verses.begin(), verses.end(), v);
        return (it != verses.end() && *it == v) ? qsizetype(it - verses.begin()) : -1;
    };
    // Per word, its positions in the candidate verses: one flat list sorted
    // by verse slot, then position code, with the start of each slot.
    struct WordCodes {
        std::vector<std::pair<quint32, PosCode>> all; // (slot, code)
        std::vector<size_t> start;                    // slot -> first entry; size slots + 1
    };
    const qsizetype nw = alternative.size();
    std::vector<WordCodes> codes;
    codes.resize(size_t(nw));
    for (qsizetype k = 0; k < nw; ++k) {
        if (stop())
            return false;
        WordCodes &wc = codes[size_t(k)];
        const QString lw = LowerWord(alternative[k]);
        auto addPhrase = [&](quint32 low, int phraseWords) {
            return [&wc, low, phraseWords, this](size_t slot, int r) {
                wc.all.emplace_back(quint32(slot), PosCode{refPos(bk_, r), low, phraseWords});
            };
        };
        // Book words, their chains walked side by side.
        std::vector<int> words;
        auto addWords = [&](size_t slot, const WordRef &o, int i) {
            wc.all.emplace_back(quint32(slot), PosCode{o.position(), quint32(words[size_t(i)]) & 0x3FFFFu, 0});
        };
        const auto a = alts_.constFind(lw);
        if (a != alts_.constEnd() && !a->isEmpty()) {
            words = altWords(lw);
            for (auto it = a->constBegin(); it != a->constEnd(); ++it) {
                if (it.value() >= 0)
                    continue;
                if (Phrase *p = Phrase::Find(it.key(), &phrases_)) {
                    const int pi = int(phrases_.indexOf(p));
                    listInVerses(bk_, p->found, verses, addPhrase(quint32(-pi) & 0x3FFFFu, qMax(1, p->wordCount())));
                }
            }
        } else {
            const int idx = LookupWord(bk_, lw);
            if (idx >= 0)
                words = {idx};
        }
        chainsInVerses(bk_, words, verses, addWords);
        std::sort(wc.all.begin(), wc.all.end(), [](const auto &x, const auto &y) {
            return x.first != y.first ? x.first < y.first : x.second < y.second;
        });
        wc.start.assign(verses.size() + 1, wc.all.size());
        for (size_t i = wc.all.size(); i-- > 0;)
            wc.start[wc.all[i].first] = i;
        for (size_t sl = verses.size(); sl-- > 0;)
            wc.start[sl] = qMin(wc.start[sl], wc.start[sl + 1]);
    }
    auto firstAfter = [&codes](qsizetype k, size_t s, quint32 pos) -> const PosCode * {
        const WordCodes &wc = codes[size_t(k)];
        for (size_t i = wc.start[s]; i < wc.start[s + 1]; ++i)
            if (wc.all[i].second.pos > pos)
                return &wc.all[i].second;
        return nullptr;
    };
    std::vector<char> pass(verses.size(), 0);
    for (size_t s = 0; s < verses.size(); ++s) {
        if (stop())
            return false;
        const WordCodes &w0 = codes[0];
        if (w0.start[s] == w0.start[s + 1])
            continue;
        if (info_.usage == Words::InOrder) {
            quint32 pos = w0.all[w0.start[s]].second.pos;
            bool ok = true;
            for (qsizetype k = 1; k < nw && ok; ++k) {
                const PosCode *c = firstAfter(k, s, pos);
                ok = c != nullptr;
                if (ok)
                    pos = c->pos;
            }
            pass[s] = ok;
            continue;
        }
        for (size_t i = w0.start[s]; i < w0.start[s + 1]; ++i) {
            PosCode prev = w0.all[i].second;
            bool ok = true;
            for (qsizetype k = 1; k < nw && ok; ++k) {
                const PosCode *c = firstAfter(k, s, prev.pos);
                if (!c) {
                    ok = false;
                    break;
                }
                const quint32 want = prev.pos + (prev.phraseWords > 0 ? quint32(prev.phraseWords) : 1u);
                ok = c->pos == want;
                prev = *c;
            }
            if (ok) {
                pass[s] = 1;
                break;
            }
        }
    }
    cands.erase(std::remove_if(cands.begin(), cands.end(),
                               [&](const Occurrence &c) { return !pass[size_t(verseSlot(c.verse))]; }),
                cands.end());
    return true;
}

bool Advanced::plainWordVerses(const QList<QStringList> &line, std::vector<int> &verses) const
{
    if (line.size() != 1 || line.front().size() != 1 || !bk_.allVersesReadable)
        return false;
    const QString &word = line.front().front();
    if (word == QLatin1String("*") || WildWord(word) || alts_.contains(LowerWord(word)))
        return false;
    const int idx = LookupWord(bk_, word);
    std::span<const qint32> list;
    if (idx < 0 || !bk_.versesOf(idx, list))
        return false;
    if (!list.empty() && quint32(list.back()) >= quint32(std::min<size_t>(bk_.Verses.size(), INT_MAX)))
        return false;
    verses.assign(list.begin(), list.end());
    return true;
}

bool Advanced::lineOccurrences(const QList<QStringList> &line, std::vector<Occurrence> &occ)
{
    occ.clear();
    Scratch<Occurrence> cands;
    for (const QStringList &alternative : line) {
        if (!alternativeCandidates(alternative, *cands))
            return false;
        occ.insert(occ.end(), cands->begin(), cands->end());
    }
    auto byRef = [](const Occurrence &a, const Occurrence &b) { return a.ref < b.ref; };
    if (!std::is_sorted(occ.begin(), occ.end(), byRef))
        std::sort(occ.begin(), occ.end(), byRef);
    occ.erase(
        std::unique(occ.begin(), occ.end(), [](const Occurrence &a, const Occurrence &b) { return a.ref == b.ref; }),
        occ.end());
    return true;
}

// Hits of line j from the hits of line j - 1 and the verses of line j's
// occurrences, sorted, equal hits merged; false when cancelled.
bool nextLineHits(const Book &bk, const std::vector<SearchHit> &hits, const std::vector<int> &occurrenceVerses, int j,
                  qint64 distance, const std::atomic<bool> *cancel, std::vector<SearchHit> &next)
{
    next.clear();
    // Occurrence verses by chapter, so each hit looks only at its own
    // chapter's window.
    Scratch<std::pair<int, int>> chapters; // (block, verse)
    std::vector<std::pair<int, int>> &byChapter = *chapters;
    byChapter.reserve(occurrenceVerses.size());
    for (int v : occurrenceVerses)
        byChapter.emplace_back(verseBlock(bk, v), v);
    if (!std::is_sorted(byChapter.begin(), byChapter.end()))
        std::sort(byChapter.begin(), byChapter.end());
    byChapter.erase(std::unique(byChapter.begin(), byChapter.end()), byChapter.end());
    for (const SearchHit &h : hits) {
        if (cancelled(cancel))
            return false;
        if (h.keep != j - 1)
            continue;
        const int block = verseBlock(bk, h.loverse);
        const qint64 lowZ = qint64(h.hiverse) - distance, highZ = qint64(h.loverse) + distance;
        auto it = std::lower_bound(byChapter.begin(), byChapter.end(),
                                   std::make_pair(block, int(qMax<qint64>(lowZ, INT_MIN))));
        bool confirmed = false;
        for (; it != byChapter.end() && it->first == block && it->second <= highZ; ++it) {
            const int z = it->second;
            if (z >= h.loverse && z <= h.hiverse)
                confirmed = true;
            else
                next.push_back(SearchHit{qMin(h.loverse, z), qMax(h.hiverse, z), j});
        }
        if (confirmed)
            next.push_back(SearchHit{h.loverse, h.hiverse, j});
    }
    // Equal hits behave alike from here on and the finish would join them.
    sortUniqueHits(next);
    return true;
}

// Joins the hits that overlap within one chapter, in place.
void finishHits(const Book &bk, std::vector<SearchHit> &hits)
{
    if (hits.size() < 2)
        return;
    sortHits(hits);
    Scratch<SearchHit> joined;
    SearchHit r = hits.back();
    for (qsizetype i = qsizetype(hits.size()) - 2; i >= 0; --i) {
        const SearchHit &u = hits[size_t(i)];
        // Chapters are looked up only for hits that meet.
        if (u.hiverse >= r.loverse && verseBlock(bk, u.loverse) == verseBlock(bk, r.loverse)) {
            r = SearchHit{u.loverse, qMax(u.hiverse, r.hiverse), r.keep};
        } else {
            joined->push_back(r);
            r = u;
        }
    }
    joined->push_back(r);
    // Collected from the last back: each first verse below the one before,
    // so turned round the list is in order.
    hits.assign(joined->rbegin(), joined->rend());
}

// Under the chapter range every hit meets every occurrence of its chapter,
// so a chapter's hits are kept as a table over the verses its occurrences
// fall in: row a holds the last verses b of the hits (a, b). A line's step is
// then a few word operations per row instead of one new hit per hit and
// occurrence, and the hits themselves are made once, after the last line
// (finished, or sorted). false: a chapter holds too many such verses for a
// table, or the chapters do not follow one another in verse order.
bool chapterTableHits(const Book &bk, const std::vector<std::vector<int>> &lines, const std::atomic<bool> *cancel,
                      bool finish, std::vector<SearchHit> &out, bool *wasCancelled)
{
    constexpr size_t kMaxVerses = 2048;
    const size_t nl = lines.size();
    // Each line's (chapter, verse) pairs in order: a line's occurrences come
    // in reading order, so in a book this needs no sort.
    ScratchLists<std::pair<int, int>> byLineLists(nl);
    std::vector<std::vector<std::pair<int, int>>> &byLine = *byLineLists;
    for (size_t l = 0; l < nl; ++l) {
        const std::vector<int> &line = lines[l];
        byLine[l].reserve(line.size());
        for (const int v : line)
            byLine[l].emplace_back(verseBlock(bk, v), v);
        if (!std::is_sorted(byLine[l].begin(), byLine[l].end()))
            std::sort(byLine[l].begin(), byLine[l].end());
    }
    out.clear();
    std::vector<size_t> at(nl, 0), end(nl, 0);
    std::vector<int> verses;
    std::vector<quint64> lineBits, rows, next, suffix;
    int lastVerse = INT_MIN;
    for (;;) {
        if (cancelled(cancel)) {
            *wasCancelled = true;
            return false;
        }
        // The next chapter that every line occurs in; the others give no hits.
        int block = INT_MIN;
        bool done = false, agreed = false;
        while (!done && !agreed) {
            agreed = true;
            for (size_t l = 0; l < nl && !done; ++l) {
                while (at[l] < byLine[l].size() && byLine[l][at[l]].first < block)
                    ++at[l];
                if (at[l] == byLine[l].size()) {
                    done = true;
                } else if (byLine[l][at[l]].first > block) {
                    agreed = l == 0;
                    block = byLine[l][at[l]].first;
                }
            }
        }
        if (done)
            break;
        verses.clear();
        for (size_t l = 0; l < nl; ++l) {
            for (end[l] = at[l]; end[l] < byLine[l].size() && byLine[l][end[l]].first == block; ++end[l])
                verses.push_back(byLine[l][end[l]].second);
        }
        std::sort(verses.begin(), verses.end());
        verses.erase(std::unique(verses.begin(), verses.end()), verses.end());
        const size_t n = verses.size();
        if (n > kMaxVerses)
            return false;
        const size_t w = (n + 63) / 64;
        // Which of the chapter's verses each line occurs in.
        lineBits.assign(nl * w, 0);
        for (size_t l = 0; l < nl; ++l) {
            for (size_t i = at[l], k = 0; i < end[l]; ++i) {
                while (verses[k] != byLine[l][i].second)
                    ++k;
                lineBits[l * w + k / 64] |= quint64(1) << (k % 64);
            }
            at[l] = end[l];
        }
        // The first line's hits are its verses, (v, v).
        rows.assign(n * w, 0);
        for (size_t k = 0; k < n; ++k)
            if (lineBits[k / 64] >> (k % 64) & 1)
                rows[k * w + k / 64] |= quint64(1) << (k % 64);
        bool any = true;
        for (size_t l = 1; l < nl && any; ++l) {
            const quint64 *z = &lineBits[l * w];
            next.assign(n * w, 0);
            suffix.assign(w, 0); // rows after a, or-ed
            qint64 zmin = -1;    // first line verse at or after a
            any = false;
            for (size_t a = n; a-- > 0;) {
                const quint64 *r = &rows[a * w];
                quint64 *o = &next[a * w];
                if (z[a / 64] >> (a % 64) & 1)
                    zmin = qint64(a);
                qint64 first = -1;
                for (size_t i = 0; i < w && first < 0; ++i)
                    if (r[i])
                        first = qint64(i * 64 + size_t(std::countr_zero(r[i])));
                if (first >= 0 && zmin >= 0) {
                    // (a, b) stays for a line verse z with a <= z <= b; (a, z)
                    // comes for a line verse z after some b.
                    for (size_t i = 0; i < w; ++i) {
                        const size_t lo = i * 64;
                        quint64 keep = r[i], later = z[i];
                        if (qint64(lo + 64) <= zmin)
                            keep = 0;
                        else if (qint64(lo) < zmin)
                            keep &= ~quint64(0) << (zmin - qint64(lo));
                        if (qint64(lo + 64) <= first + 1)
                            later = 0;
                        else if (qint64(lo) < first + 1)
                            later &= ~quint64(0) << (first + 1 - qint64(lo));
                        o[i] = keep | later;
                    }
                }
                // (z, b) comes from every hit (a', b) with a' > z = a.
                if (z[a / 64] >> (a % 64) & 1)
                    for (size_t i = 0; i < w; ++i)
                        o[i] |= suffix[i];
                for (size_t i = 0; i < w; ++i) {
                    suffix[i] |= r[i];
                    any = any || o[i];
                }
            }
            rows.swap(next);
        }
        if (!any)
            continue;
        // The table gives the hits in order. Finished right here, a hit
        // joins the one before when that one's last verse reaches its first
        // (as the finish joins them), provided the chapters come one after
        // another in verse order, as in every book the writer makes.
        if (finish && verses.front() <= lastVerse)
            return false;
        lastVerse = verses.back();
        bool open = false;
        int prevLast = 0;
        SearchHit run;
        auto take = [&](const SearchHit &h) {
            if (!finish) {
                out.push_back(h);
            } else if (open && prevLast >= h.loverse) {
                run.hiverse = std::max(run.hiverse, h.hiverse);
            } else {
                if (open)
                    out.push_back(run);
                run = h;
                open = true;
            }
            prevLast = h.hiverse;
        };
        for (size_t a = 0; a < n; ++a) {
            const quint64 *row = &rows[a * w];
            size_t lo = n, hi = 0;
            for (size_t i = 0; i < w; ++i) {
                if (!row[i])
                    continue;
                lo = std::min(lo, i * 64 + size_t(std::countr_zero(row[i])));
                hi = i * 64 + 63 - size_t(std::countl_zero(row[i]));
            }
            if (lo == n)
                continue;
            if (finish && lo >= a) {
                // The row's hits all reach back to its own verse, so each
                // after the first joins the one before: the row gives its
                // first hit, stretched to its last.
                take(SearchHit{verses[a], verses[lo], int(nl)});
                run.hiverse = std::max(run.hiverse, verses[hi]);
                prevLast = verses[hi];
                continue;
            }
            for (size_t i = 0; i < w; ++i)
                for (quint64 bits = row[i]; bits; bits &= bits - 1)
                    take(SearchHit{verses[a], verses[i * 64 + size_t(std::countr_zero(bits))], int(nl)});
        }
        if (open)
            out.push_back(run);
    }
    return true;
}

// The hits of the lines whose occurrences stand in the verses lines[j - 1],
// finished (or only sorted); false when cancelled.
bool linesHits(const Book &bk, const std::vector<std::vector<int>> &lines, qint64 distance,
               const std::atomic<bool> *cancel, std::vector<SearchHit> &hits, bool finish = true)
{
    hits.clear();
    if (lines.empty())
        return true;
    bool wasCancelled = false;
    if (lines.size() > 1 && qint64(bk.Verses.size()) <= distance &&
        chapterTableHits(bk, lines, cancel, finish, hits, &wasCancelled)) {
        if (!finish)
            sortHits(hits);
        return true;
    }
    if (wasCancelled)
        return false;
    hits.clear();
    for (int v : lines.front())
        hits.push_back(SearchHit{v, v, 1});
    sortUniqueHits(hits);
    Scratch<SearchHit> next;
    for (size_t l = 1; l < lines.size() && !hits.empty(); ++l) {
        if (!nextLineHits(bk, hits, lines[l], int(l) + 1, distance, cancel, *next))
            return false;
        hits.swap(*next);
    }
    if (finish)
        finishHits(bk, hits);
    return true;
}

QList<SearchHit> Advanced::run()
{
    prepare();
    qint64 distance = 0;
    switch (info_.range) {
    case Ranges::Verse1:
        distance = 0;
        break;
    case Ranges::Verse5:
        distance = 4;
        break;
    case Ranges::Verse10:
        distance = 9;
        break;
    case Ranges::Chapter:
        distance = 99999999;
        break;
    }
    Scratch<SearchHit> hitList, nextList;
    std::vector<SearchHit> &hits = *hitList;
    Scratch<Occurrence> occList;
    Scratch<int> verseList;
    std::vector<Occurrence> &occ = *occList;
    if (info_.range == Ranges::Chapter) {
        // Every line's verses first, for the chapter tables (a verse
        // standing again next to itself once: the tables count verses).
        ScratchLists<int> lineLists(size_t(info_.search.size()));
        std::vector<std::vector<int>> &lines = *lineLists;
        size_t l = 0;
        for (const QList<QStringList> &line : info_.search) {
            takeTurn();
            if (stop())
                return {};
            std::vector<int> &verses = lines[l++];
            if (plainWordVerses(line, verses)) {
                if (verses.empty())
                    return {};
                continue;
            }
            if (!lineOccurrences(line, occ) || occ.empty())
                return {};
            for (const Occurrence &o : occ)
                if (verses.empty() || verses.back() != o.verse)
                    verses.push_back(o.verse);
        }
        if (!linesHits(bk_, lines, distance, cancel_, hits) || stop())
            return {};
        return QList<SearchHit>(hits.begin(), hits.end());
    }
    int j = 0;
    for (const QList<QStringList> &line : info_.search) {
        ++j;
        takeTurn();
        if (stop() || !lineOccurrences(line, occ))
            return {};
        if (j == 1) {
            for (const Occurrence &o : occ)
                hits.push_back(SearchHit{o.verse, o.verse, j});
            sortUniqueHits(hits);
        } else {
            verseList->clear();
            for (const Occurrence &o : occ)
                verseList->push_back(o.verse);
            if (!nextLineHits(bk_, hits, *verseList, j, distance, cancel_, *nextList))
                return {};
            hits.swap(*nextList);
        }
        if (hits.empty())
            return {};
    }
    if (stop())
        return {};
    finishHits(bk_, hits);
    return QList<SearchHit>(hits.begin(), hits.end());
}

} // namespace

QList<SearchHit> NextLineHits(const Book &bk, const QList<SearchHit> &hits, const QList<int> &occurrenceVerses, int j,
                              qint64 distance, const std::atomic<bool> *cancel)
{
    const std::vector<SearchHit> in(hits.begin(), hits.end());
    const std::vector<int> verses(occurrenceVerses.begin(), occurrenceVerses.end());
    std::vector<SearchHit> next;
    if (!nextLineHits(bk, in, verses, j, distance, cancel, next))
        return {};
    return QList<SearchHit>(next.begin(), next.end());
}

QList<SearchHit> LinesHits(const Book &bk, const QList<QList<int>> &lineVerses, qint64 distance,
                           const std::atomic<bool> *cancel, bool finish)
{
    std::vector<std::vector<int>> lines;
    for (const QList<int> &l : lineVerses)
        lines.emplace_back(l.begin(), l.end());
    std::vector<SearchHit> hits;
    if (!linesHits(bk, lines, distance, cancel, hits, finish))
        return {};
    return QList<SearchHit>(hits.begin(), hits.end());
}

QList<SearchHit> FinishHits(const Book &bk, QList<SearchHit> hits)
{
    std::vector<SearchHit> v(hits.begin(), hits.end());
    finishHits(bk, v);
    return QList<SearchHit>(v.begin(), v.end());
}

namespace {

// An advanced request that asks for no more than the verses holding every
// one of some plain words: one alternative a line, no pattern, no synonyms,
// no word order, and one line or the one-verse range (every later line must
// then stand in the hit's own verse). A verse without its text makes the
// general way drop what stands in it, so such a book goes that way.
bool plainWordsRequest(const Book &bk, const AdvancedSearchInfo &info)
{
    if (info.synonyms != SynonymType::stNone || info.search.isEmpty() || !bk.allVersesReadable)
        return false;
    if (info.search.size() > 1 && info.range != Ranges::Verse1)
        return false;
    for (const QList<QStringList> &line : info.search) {
        if (line.size() != 1 || line.front().isEmpty())
            return false;
        const QStringList &words = line.front();
        if (words.size() > 1 && info.usage != Words::HasAll)
            return false;
        for (const QString &w : words)
            if (w == QLatin1String("*") || WildWord(w))
                return false;
    }
    return true;
}

// Such a request as the simple request of the same words under the verse
// range; the hits and the words to highlight as the general way gives them:
// each hit confirmed by the last line, the request's words sorted and each
// lower-cased once.
QList<SearchHit> plainWordsHits(const Book &bk, TSearchFormInfo &sfiobj, const std::atomic<bool> *cancel,
                                const SearchTurn &turn)
{
    const AdvancedSearchInfo &adv = *sfiobj.asi;
    SimpleSearchInfo simple;
    simple.range = Ranges::Verse1;
    for (const QList<QStringList> &line : adv.search)
        for (const QString &w : line.front())
            simple.wants.append(simple.newNode(w));
    QStringList highlight = sfiobj.allwords;
    std::sort(highlight.begin(), highlight.end());
    QStringList working;
    for (const QString &w : std::as_const(highlight))
        working.append(LowerWord(w));
    std::sort(working.begin(), working.end());
    QSet<QString> inAll(highlight.begin(), highlight.end());
    for (const QString &w : std::as_const(working))
        if (!inAll.contains(w)) {
            inAll.insert(w);
            highlight.append(w);
        }
    QList<SearchHit> hits = simpleHits(bk, sfiobj, simple, cancel, turn);
    sfiobj.allwords = highlight;
    if (cancelled(cancel))
        return {};
    const int last = int(adv.search.size());
    for (SearchHit &h : hits)
        h.keep = last;
    return hits;
}

} // namespace

QList<SearchHit> AdvancedSearch(const Book &bk, TSearchFormInfo &sfiobj, const std::atomic<bool> *cancel,
                                const SearchTurn &turn)
{
    if (!sfiobj.asi || !bookRequested(bk, sfiobj))
        return {};
    if (plainWordsRequest(bk, *sfiobj.asi))
        return plainWordsHits(bk, sfiobj, cancel, turn);
    return AdvancedSearchByLines(bk, sfiobj, cancel, turn);
}

QList<SearchHit> AdvancedSearchByLines(const Book &bk, TSearchFormInfo &sfiobj, const std::atomic<bool> *cancel,
                                       const SearchTurn &turn)
{
    if (!sfiobj.asi || !bookRequested(bk, sfiobj))
        return {};
    const TurnScope scope(turn);
    Advanced adv(bk, sfiobj, cancel);
    return adv.run();
}

QList<SearchHit> PerformSearch(const Book &bk, TSearchFormInfo &sfiobj, const std::atomic<bool> *cancel,
                               const SearchTurn &turn)
{
    try {
        if (sfiobj.ssi)
            return SimpleSearch(bk, sfiobj, cancel, turn);
        if (sfiobj.asi)
            return AdvancedSearch(bk, sfiobj, cancel, turn);
    } catch (const std::exception &) {
        // A search never takes the program down; it finds nothing instead.
    }
    return {};
}

} // namespace qv
