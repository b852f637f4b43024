#include "book/search/Search.h"

#include "book/file/Book.h"
#include "book/search/SearchRequest.h"
#include "book/search/SearchThesaurus.h"
#include "book/search/WordMatch.h"

#include <QSet>

#include <algorithm>
#include <climits>
#include <exception>
#include <memory>

namespace qv {

namespace {

inline bool cancelled(const std::atomic<bool> *cancel)
{
    return cancel && cancel->load(std::memory_order_relaxed);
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
    return (v >= 0 && size_t(v) < bk.Verses.size()) ? bk.Verses[size_t(v)].block : -1;
}

bool bookRequested(const Book &bk, const TSearchFormInfo &sfi)
{
    for (const SearchResource &r : sfi.Resources)
        if (r.book == &bk)
            return true;
    return false;
}

void sortUnique(QList<SearchRange> &list)
{
    // Occurrences of one word come in order already.
    if (!std::is_sorted(list.begin(), list.end()))
        std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

void appendChain(const Book &bk, int word, std::vector<int> &out)
{
    const qint32 n = qint32(bk.Refs.size());
    qint32 guard = n;
    for (qint32 r = bk.Words[size_t(word)].firstref; r >= 0 && r < n && guard-- >= 0; r = bk.Refs[size_t(r)].next)
        out.push_back(r);
}

bool hitLess(const SearchHit &a, const SearchHit &b)
{
    return a.loverse != b.loverse ? a.loverse < b.loverse : a.hiverse < b.hiverse;
}

void sortUniqueHits(QList<SearchHit> &hits)
{
    std::sort(hits.begin(), hits.end(), hitLess);
    hits.erase(std::unique(hits.begin(), hits.end(),
                           [](const SearchHit &a, const SearchHit &b) {
                               return a.loverse == b.loverse && a.hiverse == b.hiverse;
                           }),
               hits.end());
}

// Calls f(slot, ref) for each ref whose verse is verses[slot] (verses sorted,
// distinct). Refs usually come in reading order, so this is one merge walk;
// a ref out of order is found by binary search.
template <typename F>
void matchVerses(const Book &bk, const std::vector<int> &verses, int ref, F &&f, size_t &k, int &lastVerse)
{
    const int v = refVerse(bk, ref);
    if (v < lastVerse) {
        const auto it = std::lower_bound(verses.begin(), verses.end(), v);
        if (it != verses.end() && *it == v)
            f(size_t(it - verses.begin()), ref);
        return;
    }
    lastVerse = v;
    while (k < verses.size() && verses[k] < v)
        ++k;
    if (k < verses.size() && verses[k] == v)
        f(k, ref);
}

template <typename F>
void chainInVerses(const Book &bk, int word, const std::vector<int> &verses, F &&f)
{
    size_t k = 0;
    int last = INT_MIN;
    const qint32 n = qint32(bk.Refs.size());
    qint32 guard = n;
    for (qint32 r = bk.Words[size_t(word)].firstref; r >= 0 && r < n && guard-- >= 0; r = bk.Refs[size_t(r)].next)
        matchVerses(bk, verses, r, f, k, last);
}

template <typename F>
void listInVerses(const Book &bk, const QList<int> &refs, const std::vector<int> &verses, F &&f)
{
    size_t k = 0;
    int last = INT_MIN;
    for (int r : refs)
        matchVerses(bk, verses, r, f, k, last);
}

} // namespace

QList<SearchRange> JoinPhrase(const Book &bk, const QList<SearchRange> &r, const QList<SearchRange> &t, bool gap)
{
    // Walked from the ends as the joined ranges were once inserted after each
    // range; collected into a new list and turned round at the end.
    QList<SearchRange> out;
    qsizetype i = r.size() - 1, j = t.size() - 1;
    while (i >= 0 && j >= 0) {
        const int p = r[i].first, q = t[j].first;
        const int vp = refVerse(bk, p), vq = refVerse(bk, q);
        if (vp > vq) {
            --i;
            continue;
        }
        if (vp == vq) {
            const quint32 pp = refPos(bk, p), pq = refPos(bk, q);
            if (pp >= pq) {
                --i;
                continue;
            }
            if (pq == pp + 1 || gap)
                out.append(SearchRange(r[i].first, t[j].second));
        }
        --j;
    }
    std::reverse(out.begin(), out.end());
    return out;
}

QList<SearchRange> CombineTerms(const Book &bk, const QList<SearchRange> &l, const QList<SearchRange> &t,
                                bool sameChapter, const std::atomic<bool> *cancel, bool *wasCancelled)
{
    QList<SearchRange> out;
    qsizetype i = l.size() - 1, m = t.size() - 1;
    while (i >= 0 && m >= 0) {
        if (cancelled(cancel)) {
            if (wasCancelled)
                *wasCancelled = true;
            return {};
        }
        int p = refVerse(bk, l[i].first), q = refVerse(bk, t[m].first);
        if (sameChapter) {
            p = verseBlock(bk, p);
            q = verseBlock(bk, q);
        }
        if (p < q) {
            --m;
        } else if (p > q) {
            --i;
        } else {
            out.append(SearchRange(qMin(l[i].first, t[m].first), qMax(l[i].second, t[m].second)));
            --m;
        }
    }
    std::reverse(out.begin(), out.end());
    return out;
}

namespace {

QList<SearchRange> ownRanges(const Book &bk, TSearchFormInfo &sfiobj, const SimpleSearchWord *w)
{
    QList<SearchRange> list;
    // A plain word straight from its chain (what GetRefs gives, without the
    // list in between).
    const int idx = LookupWord(bk, w->word);
    if (idx >= 0) {
        const QString lower = LowerWord(w->word);
        if (!sfiobj.allwords.contains(lower))
            sfiobj.allwords.append(lower);
        list.reserve(WordRefCount(bk, idx));
        const qint32 n = qint32(bk.Refs.size());
        qint32 guard = n;
        for (qint32 r = bk.Words[size_t(idx)].firstref; r >= 0 && r < n && guard-- >= 0; r = bk.Refs[size_t(r)].next)
            list.append(SearchRange(r, r));
        sortUnique(list);
        return list;
    }
    const QList<int> refs = GetRefs(bk, w->word, sfiobj.allwords);
    list.reserve(refs.size());
    for (int r : refs)
        list.append(SearchRange(r, r));
    sortUnique(list);
    return list;
}

// One alternative: its word joined with the ranges of the phrase after it.
// The phrase is followed without recursion (a pasted text may be long); only
// a later node with alternatives of its own recurses, through them.
QList<SearchRange> phraseRanges(const Book &bk, TSearchFormInfo &sfiobj, const SimpleSearchWord *alt)
{
    struct Frame {
        QList<SearchRange> list;
        bool gap;
    };
    std::vector<Frame> frames;
    QList<SearchRange> result;
    const SimpleSearchWord *w = alt;
    for (;;) {
        QList<SearchRange> list = ownRanges(bk, sfiobj, w);
        const SimpleSearchWord *t = w->next;
        bool gap = false;
        while (t && t->word == QLatin1String("*")) {
            gap = true;
            t = t->next;
        }
        if (list.isEmpty() || !t) {
            result = list;
            break;
        }
        if (t->or_word) {
            result = JoinPhrase(bk, list, SimpleSearchHelper(bk, sfiobj, t), gap);
            break;
        }
        frames.push_back(Frame{std::move(list), gap});
        w = t;
    }
    for (auto f = frames.rbegin(); f != frames.rend(); ++f)
        result = JoinPhrase(bk, f->list, result, f->gap);
    return result;
}

} // namespace

QList<SearchRange> SimpleSearchHelper(const Book &bk, TSearchFormInfo &sfiobj, const SimpleSearchWord *ssw)
{
    QList<SearchRange> result;
    for (const SimpleSearchWord *alt = ssw; alt; alt = alt->or_word) {
        const QList<SearchRange> list = phraseRanges(bk, sfiobj, alt);
        if (alt == ssw) {
            result = list;
        } else if (!list.isEmpty()) {
            result += list;
            sortUnique(result);
        }
    }
    return result;
}

QList<SearchHit> SimpleSearch(const Book &bk, TSearchFormInfo &sfiobj, const std::atomic<bool> *cancel)
{
    QList<SearchHit> hits;
    if (!sfiobj.ssi || !bookRequested(bk, sfiobj))
        return hits;
    const SimpleSearchInfo &info = *sfiobj.ssi;
    // Only verse and chapter ranges combine terms; any other range keeps to
    // one verse.
    const bool sameChapter = info.range == Ranges::Chapter;
    QList<SearchRange> l;
    bool haveList = false;
    for (const SimpleSearchWord *term : info.wants) {
        if (cancelled(cancel))
            return {};
        if (term->word == QLatin1String("*"))
            continue;
        if (haveList && l.isEmpty())
            break; // nothing can come back
        const QList<SearchRange> t = SimpleSearchHelper(bk, sfiobj, term);
        if (!haveList) {
            l = t;
            haveList = true;
            continue;
        }
        bool wasCancelled = false;
        l = CombineTerms(bk, l, t, sameChapter, cancel, &wasCancelled);
        if (wasCancelled)
            return {};
    }
    if (l.isEmpty())
        return hits;
    // Join overlapping ranges, from the last one back.
    QList<SearchRange> joined;
    SearchRange cur = l.last();
    for (qsizetype i = l.size() - 2; i >= 0; --i) {
        if (cancelled(cancel))
            return {};
        if (refVerse(bk, l[i].second) >= refVerse(bk, cur.first)) {
            cur = SearchRange(l[i].first, qMax(l[i].second, cur.second));
        } else {
            joined.append(cur);
            cur = l[i];
        }
    }
    joined.append(cur);
    std::reverse(joined.begin(), joined.end());
    hits.reserve(joined.size());
    for (const SearchRange &r : std::as_const(joined)) {
        if (cancelled(cancel))
            return hits;
        hits.append(SearchHit{refVerse(bk, r.first), refVerse(bk, r.second), 0});
    }
    return hits;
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
    {
    }
    ~Advanced() { qDeleteAll(phrases_); }

    QList<SearchHit> run();

private:
    bool stop() const { return cancelled(cancel_); }
    void prepare();
    bool lineOccurrences(const QList<QStringList> &line, std::vector<int> &occ);
    bool alternativeCandidates(const QStringList &alternative, std::vector<int> &cands);
    void entryRefs(const LineEntry &e, bool withPhrases, std::vector<int> &out) const;
    bool wordModeTest(const QStringList &alternative, std::vector<int> &cands);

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

void Advanced::entryRefs(const LineEntry &e, bool withPhrases, std::vector<int> &out) const
{
    if (e.alt) {
        const QMap<QString, int> &m = alts_[e.key];
        for (auto a = m.constBegin(); a != m.constEnd(); ++a) {
            const int v = a.value();
            if (v >= 0) {
                appendChain(bk_, v, out);
            } else if (withPhrases && -v < phrases_.size()) {
                for (int r : std::as_const(phrases_[-v]->found))
                    out.push_back(r);
            }
        }
    } else if (e.wordnum >= 0) {
        appendChain(bk_, e.wordnum, out);
    } else if (e.wordnum < -1 && -e.wordnum < phrases_.size()) {
        if (withPhrases)
            for (int r : std::as_const(phrases_[-e.wordnum]->found))
                out.push_back(r);
    }
}

bool Advanced::alternativeCandidates(const QStringList &alternative, std::vector<int> &cands)
{
    cands.clear();
    std::vector<LineEntry> entries;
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
        } else if (std::none_of(entries.begin(), entries.end(), [&](const LineEntry &x) {
                       return x.wordnum == e.wordnum && x.refcnt == e.refcnt;
                   })) {
            entries.push_back(e);
        }
    }
    if (entries.empty() || entries.front().refcnt < 1)
        return true;

    entryRefs(entries.front(), true, cands);
    auto byVerseOffset = [this](int a, int b) {
        const int va = refVerse(bk_, a), vb = refVerse(bk_, b);
        if (va != vb)
            return va < vb;
        const quint32 oa = refOffset(bk_, a), ob = refOffset(bk_, b);
        return oa != ob ? oa < ob : a < b;
    };
    std::sort(cands.begin(), cands.end(), byVerseOffset);

    // Each further word keeps only the candidates of the verses it occurs in;
    // its occurrences are looked up among the candidate verses by binary search.
    std::vector<int> verses;
    for (size_t k = 1; k < entries.size() && !cands.empty(); ++k) {
        if (stop())
            return false;
        verses.clear();
        for (int c : cands)
            if (verses.empty() || verses.back() != refVerse(bk_, c))
                verses.push_back(refVerse(bk_, c));
        std::vector<char> hit(verses.size(), 0);
        auto mark = [&hit](size_t slot, int) { hit[slot] = 1; };
        const LineEntry &e = entries[k];
        if (e.alt) {
            const QMap<QString, int> &m = alts_[e.key];
            for (auto a = m.constBegin(); a != m.constEnd(); ++a)
                if (a.value() >= 0)
                    chainInVerses(bk_, a.value(), verses, mark);
        } else if (e.wordnum >= 0) {
            chainInVerses(bk_, e.wordnum, verses, mark);
        } else if (e.wordnum < -1 && -e.wordnum < phrases_.size()) {
            // phrases give no verses here
        }
        if (stop())
            return false;
        std::vector<int> kept;
        for (int c : cands) {
            const auto it = std::lower_bound(verses.begin(), verses.end(), refVerse(bk_, c));
            if (hit[size_t(it - verses.begin())])
                kept.push_back(c);
        }
        cands.swap(kept);
    }
    // Verses whose text cannot be read give no hits.
    cands.erase(std::remove_if(cands.begin(), cands.end(),
                               [this](int c) {
                                   const int v = refVerse(bk_, c);
                                   if (v < 0 || v >= bk_.ptrs.versenext || size_t(v) >= bk_.Verses.size())
                                       return true;
                                   const qint32 t = bk_.Verses[size_t(v)].text;
                                   return t < 0 || t >= bk_.ptrs.charnext || t >= bk_.Chars.size();
                               }),
                cands.end());
    if ((info_.usage == Words::InOrder || info_.usage == Words::Exact) && !cands.empty() && alternative.size() > 1)
        return wordModeTest(alternative, cands);
    return true;
}

bool Advanced::wordModeTest(const QStringList &alternative, std::vector<int> &cands)
{
    std::vector<int> verses;
    for (int c : cands)
        if (verses.empty() || verses.back() != refVerse(bk_, c))
            verses.push_back(refVerse(bk_, c));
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
        auto adder = [&](quint32 low, int phraseWords) {
            return [&wc, low, phraseWords, this](size_t slot, int r) {
                wc.all.emplace_back(quint32(slot), PosCode{refPos(bk_, r), low, phraseWords});
            };
        };
        const auto a = alts_.constFind(lw);
        if (a != alts_.constEnd() && !a->isEmpty()) {
            for (auto it = a->constBegin(); it != a->constEnd(); ++it) {
                if (it.value() >= 0) {
                    chainInVerses(bk_, it.value(), verses, adder(quint32(it.value()) & 0x3FFFFu, 0));
                } else if (Phrase *p = Phrase::Find(it.key(), &phrases_)) {
                    const int pi = int(phrases_.indexOf(p));
                    listInVerses(bk_, p->found, verses, adder(quint32(-pi) & 0x3FFFFu, qMax(1, p->wordCount())));
                }
            }
        } else {
            const int idx = LookupWord(bk_, lw);
            if (idx >= 0)
                chainInVerses(bk_, idx, verses, adder(quint32(idx) & 0x3FFFFu, 0));
        }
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
    cands.erase(std::remove_if(cands.begin(), cands.end(), [&](int c) { return !pass[size_t(verseSlot(refVerse(bk_, c)))]; }),
                cands.end());
    return true;
}

bool Advanced::lineOccurrences(const QList<QStringList> &line, std::vector<int> &occ)
{
    occ.clear();
    std::vector<int> cands;
    for (const QStringList &alternative : line) {
        if (!alternativeCandidates(alternative, cands))
            return false;
        occ.insert(occ.end(), cands.begin(), cands.end());
    }
    std::sort(occ.begin(), occ.end());
    occ.erase(std::unique(occ.begin(), occ.end()), occ.end());
    return true;
}

QList<SearchHit> Advanced::run()
{
    prepare();
    qint64 distance = 0;
    switch (info_.range) {
    case Ranges::Verse1: distance = 0; break;
    case Ranges::Verse5: distance = 4; break;
    case Ranges::Verse10: distance = 9; break;
    case Ranges::Chapter: distance = 99999999; break;
    }
    QList<SearchHit> hits;
    std::vector<int> occ;
    int j = 0;
    for (const QList<QStringList> &line : info_.search) {
        ++j;
        if (stop() || !lineOccurrences(line, occ))
            return {};
        if (j == 1) {
            for (int r : occ)
                hits.append(SearchHit{refVerse(bk_, r), refVerse(bk_, r), j});
            sortUniqueHits(hits);
        } else {
            QList<int> verses;
            verses.reserve(qsizetype(occ.size()));
            for (int r : occ)
                verses.append(refVerse(bk_, r));
            hits = NextLineHits(bk_, hits, verses, j, distance, cancel_);
        }
        if (hits.isEmpty())
            return {};
    }
    if (stop())
        return {};
    return FinishHits(bk_, hits);
}

} // namespace

QList<SearchHit> NextLineHits(const Book &bk, const QList<SearchHit> &hits, const QList<int> &occurrenceVerses, int j,
                              qint64 distance, const std::atomic<bool> *cancel)
{
    // Occurrence verses by chapter, so each hit looks only at its own
    // chapter's window.
    std::vector<std::pair<int, int>> byChapter; // (block, verse)
    byChapter.reserve(size_t(occurrenceVerses.size()));
    for (int v : occurrenceVerses)
        byChapter.emplace_back(verseBlock(bk, v), v);
    std::sort(byChapter.begin(), byChapter.end());
    byChapter.erase(std::unique(byChapter.begin(), byChapter.end()), byChapter.end());
    QList<SearchHit> next;
    for (const SearchHit &h : hits) {
        if (cancelled(cancel))
            return {};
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
                next.append(SearchHit{qMin(h.loverse, z), qMax(h.hiverse, z), j});
        }
        if (confirmed)
            next.append(SearchHit{h.loverse, h.hiverse, j});
    }
    // Equal hits behave alike from here on and the finish would join them.
    sortUniqueHits(next);
    return next;
}

QList<SearchHit> FinishHits(const Book &bk, QList<SearchHit> hits)
{
    if (hits.size() < 2)
        return hits;
    std::sort(hits.begin(), hits.end(), hitLess);
    QList<SearchHit> joined;
    SearchHit r = hits.back();
    for (qsizetype i = hits.size() - 2; i >= 0; --i) {
        const SearchHit &u = hits[i];
        if (verseBlock(bk, u.loverse) == verseBlock(bk, r.loverse) && u.hiverse >= r.loverse) {
            r = SearchHit{u.loverse, qMax(u.hiverse, r.hiverse), r.keep};
        } else {
            joined.append(r);
            r = u;
        }
    }
    joined.append(r);
    std::sort(joined.begin(), joined.end(), hitLess);
    return joined;
}

QList<SearchHit> AdvancedSearch(const Book &bk, TSearchFormInfo &sfiobj, const std::atomic<bool> *cancel)
{
    if (!sfiobj.asi || !bookRequested(bk, sfiobj))
        return {};
    Advanced adv(bk, sfiobj, cancel);
    return adv.run();
}

QList<SearchHit> PerformSearch(const Book &bk, TSearchFormInfo &sfiobj, const std::atomic<bool> *cancel)
{
    try {
        if (sfiobj.ssi)
            return SimpleSearch(bk, sfiobj, cancel);
        if (sfiobj.asi)
            return AdvancedSearch(bk, sfiobj, cancel);
    } catch (const std::exception &) {
        // A search never takes the program down; it finds nothing instead.
    }
    return {};
}

} // namespace qv
