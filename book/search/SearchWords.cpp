/*
 * Answers word questions about a loaded Book from its word records, sorted word chain, occurrence
 * records and character pool. Most walks follow the chain from ptrs.wordfirst through each
 * record's next link. FindWords narrows a pattern through a reversed-key list that is built once
 * per book under its mutex and then reused. MatchedWords and GetRefs turn a request word into word
 * numbers and occurrence indices, recording each match in allwords. PhraseCheck finds phrases from
 * their rarest word's occurrences, and FillAlts expands request words through patterns and a
 * ThesaurusView into alternates and resolved phrases.
 */
#include "book/search/SearchWords.h"

#include "book/file/Book.h"
#include "book/search/Occurrences.h"
#include "book/search/SearchRequest.h"
#include "book/search/SearchThesaurus.h"
#include "book/search/WordMatch.h"

#include <QMutexLocker>
#include <QSet>

#include <algorithm>

namespace qv {

namespace {

// Walks the sorted word chain; the loader has checked that it ends.
template <typename F>
void forEachChainWord(const Book &bk, F &&f)
{
    // The walk stops on an index outside Words, on reaching ptrs.wordlast (which is not visited),
    // when f returns false, or after n + 1 steps, so a looping chain cannot hang it.
    const qint32 n = qint32(bk.Words.size());
    qint32 w = bk.ptrs.wordfirst;
    qint32 guard = n;
    while (w >= 0 && w < n && w != bk.ptrs.wordlast && guard-- >= 0) {
        if (!f(w))
            return;
        w = bk.Words[size_t(w)].next;
    }
}

// A word's text where it stands in the pool (what GetStr would copy out).
QString chainText(const Book &bk, qint32 w)
{
    // The record holds an offset into Chars; an offset outside the pool gives an empty string
    // instead of a read out of range.
    const qint32 at = bk.Words[size_t(w)].word;
    const qsizetype size = bk.Chars.size();
    if (at < 0 || at >= size)
        return {};
    const QChar *pool = bk.Chars.constData();
    const qsizetype end = QStringView(pool + at, size - at).indexOf(QChar(0));
    // The text runs to the next NUL unit or the pool's end, and fromRawData shares the pool
    // without copying, so the result is valid only while Chars is unchanged; callers that keep a
    // text copy it.
    return QString::fromRawData(pool + at, end < 0 ? size - at : end);
}

// One unit as the pattern test tells units apart, or coarser: two units it
// takes as equal always fold alike.
inline QChar foldUnit(QChar c)
{
    // Every apostrophe folds to ' and every dash to -, as WildMatch groups them; only ASCII A–Z is
    // lower-cased because WildMatch ignores case only for ASCII letters.
    if (IsApostropheChar(c))
        return QLatin1Char('\'');
    if (IsDashChar(c))
        return QLatin1Char('-');
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') ? QChar(char16_t(u + 32)) : c;
}

// The word is reversed and folded so its end becomes the key's start: "Lord’s" gives "s'drol", and
// every word ending in one suffix has that suffix's key as a prefix.
QString reversedKey(QStringView s)
{
    QString key(s.size(), Qt::Uninitialized);
    QChar *d = key.data();
    for (qsizetype i = 0; i < s.size(); ++i)
        d[i] = foldUnit(s[s.size() - 1 - i]);
    return key;
}

const std::vector<Book::ReversedWord> &reversedWords(const Book &bk)
{
    // Concurrent searches on one const Book share a single build; the first call makes the list
    // and later calls return the stored one.
    QMutexLocker lock(&bk.reversedMutex);
    if (!bk.reversedMade) {
        std::vector<Book::ReversedWord> list;
        list.reserve(bk.Words.size());
        // rank is the word's place in the chain, kept so FindWords can restore chain order after
        // sorting by key.
        qint32 rank = 0;
        forEachChainWord(bk, [&](qint32 w) {
            list.push_back(Book::ReversedWord{reversedKey(chainText(bk, w)), w, rank++});
            return true;
        });
        // Only keys are compared, so equal keys may land in any order; FindWords' later sort by
        // rank makes that harmless.
        std::sort(list.begin(), list.end(),
                  [](const Book::ReversedWord &a, const Book::ReversedWord &b) { return a.key < b.key; });
        bk.reversedWords = std::move(list);
        bk.reversedMade = true;
    }
    return bk.reversedWords;
}

} // namespace

QString WordText(const Book &bk, int word)
{
    if (word < 0 || size_t(word) >= bk.Words.size())
        return {};
    return bk.GetStr(bk.Words[size_t(word)].word);
}

int WordRefCount(const Book &bk, int word)
{
    if (word < 0 || size_t(word) >= bk.Words.size())
        return 0;
    // Stored counts are used when they cover this word; otherwise the occurrence chain is counted
    // through each Ref's next link, stopping after n + 1 steps on a looping chain.
    if (size_t(word) < bk.refCount.size())
        return bk.refCount[size_t(word)];
    int count = 0;
    const qint32 n = qint32(bk.Refs.size());
    for (qint32 r = bk.Words[size_t(word)].firstref; r >= 0 && r < n && count <= n; r = bk.Refs[size_t(r)].next)
        ++count;
    return count;
}

bool OccurrenceIs(const Book &bk, int ref, const QString &key)
{
    if (ref < 0 || size_t(ref) >= bk.Refs.size())
        return false;
    const Ref &r = bk.Refs[size_t(ref)];
    if (r.verse < 0 || size_t(r.verse) >= bk.Verses.size())
        return false;
    const qint32 text = bk.Verses[size_t(r.verse)].text;
    const qsizetype size = bk.Chars.size();
    if (text < 0 || text >= size)
        return false;
    // The word starts at its verse's text start plus the occurrence's offset; a key that would run
    // past the pool's end cannot match.
    const qsizetype at = qsizetype(text) + qsizetype(r.offset());
    if (at + key.size() > size)
        return false;
    const QChar *s = bk.Chars.constData() + at;
    const QChar *k = key.constData();
    // key must already be lower-cased as LowerWord does it, since only the pool side goes through
    // LowerUnit: key "lord" matches "LORD" in the text.
    for (qsizetype i = 0; i < key.size(); ++i)
        if (LowerUnit(s[i]) != k[i])
            return false;
    // The word ends where the key does (the tokenizer's rule: letters, or a
    // joiner with a letter after it, carry it on).
    const qsizetype end = at + key.size();
    if (end < size) {
        const QChar c = bk.Chars.at(end);
        // E.g. key "lord" fails at "lords" because of the s, but passes at "lord,".
        if (IsWordLetter(c) || (IsWordJoiner(c) && end + 1 < size && IsWordLetter(bk.Chars.at(end + 1))))
            return false;
    }
    return true;
}

int LookupWord(const Book &bk, const QString &lookup)
{
    // The exact lower-cased text is tried first; only a word with a dash or apostrophe falls back
    // to scanning wordidxsubs, where WildMatch treats all apostrophes alike and all dashes alike,
    // so "don’t" finds a stored "don't".
    const QString lower = LowerWord(lookup);
    const auto it = bk.wordidx.constFind(lower);
    if (it != bk.wordidx.constEnd())
        return *it;
    if (!HasDashOrApostrophe(lower))
        return -1;
    for (const auto &pair : bk.wordidxsubs)
        if (WildMatch(pair.first, lower))
            return pair.second;
    return -1;
}

QList<WordIndex> FindWordsByScan(const Book &bk, const QString &wrd)
{
    // Each word's text is tested where it stands in the pool; only the
    // matches are copied.
    QList<WordIndex> out;
    forEachChainWord(bk, [&](qint32 w) {
        const QString text = chainText(bk, w);
        if (WildMatch(text, wrd))
            out.append(WordIndex{QString(text.constData(), text.size()), w});
        return true;
    });
    return out;
}

QList<WordIndex> FindWords(const Book &bk, const QString &wrd)
{
    // A match ends with the pattern's fixed end (what follows its last "*"
    // or "?"): only words whose reversed key starts with that end reversed
    // can match, and they are one run of the sorted keys.
    qsizetype fixed = 0;
    // Counts the pattern's trailing units that are neither "*" nor "?": "*ness" gives 4 and key
    // "ssen", "lo?e" gives 1 and key "e".
    while (fixed < wrd.size()) {
        const QChar c = wrd[wrd.size() - 1 - fixed];
        if (c == QLatin1Char('*') || c == QLatin1Char('?'))
            break;
        ++fixed;
    }
    // With no fixed end, as in "lov*" or "*", any word could match, so the whole chain is scanned.
    if (fixed == 0)
        return FindWordsByScan(bk, wrd);
    const QString key = reversedKey(QStringView(wrd).right(fixed));
    const std::vector<Book::ReversedWord> &list = reversedWords(bk);
    // lower_bound finds the first key not below the suffix key; the run of keys that start with it
    // holds every candidate, each then checked against the whole pattern.
    auto it = std::lower_bound(list.begin(), list.end(), key,
                               [](const Book::ReversedWord &e, const QString &k) { return e.key < k; });
    std::vector<std::pair<qint32, qint32>> found; // chain rank, word
    for (; it != list.end() && it->key.startsWith(key); ++it)
        if (WildMatch(chainText(bk, it->word), wrd))
            found.emplace_back(it->rank, it->word);
    // Sorting the (rank, word) pairs restores chain order, the same order FindWordsByScan gives.
    std::sort(found.begin(), found.end());
    QList<WordIndex> out;
    out.reserve(qsizetype(found.size()));
    for (const auto &f : found) {
        const QString text = chainText(bk, f.second);
        out.append(WordIndex{QString(text.constData(), text.size()), f.second});
    }
    return out;
}

bool BookHasWordLike(const Book &bk, const QString &part)
{
    if (part.contains(QLatin1Char('*')) || part.contains(QLatin1Char('?')))
        return !FindWords(bk, part).isEmpty();
    // A plain word can only match a word with the same lower-cased text, up to
    // the kind of its apostrophes and dashes.
    const QString lower = LowerWord(part);
    const auto it = bk.wordidx.constFind(lower);
    // The index hit is checked with WildMatch against the stored text, so a word that differs from
    // part only in a non-ASCII letter's case does not count.
    if (it != bk.wordidx.constEnd() && WildMatch(WordText(bk, *it), part))
        return true;
    // Only a word with a dash or apostrophe can differ from its index entry in those units, so
    // only then are the substitute entries scanned.
    if (!HasDashOrApostrophe(lower))
        return false;
    for (const auto &pair : bk.wordidxsubs)
        if (WildMatch(pair.first, lower) && WildMatch(WordText(bk, pair.second), part))
            return true;
    return false;
}

std::vector<int> MatchedWords(const Book &bk, const QString &lookup, QStringList &allwords)
{
    QList<WordIndex> matched;
    // LookupWord is tried first; only when it finds nothing and lookup is a pattern is it expanded
    // through FindWords. An exact hit keeps lookup, as typed, as its text.
    const int idx = LookupWord(bk, lookup);
    if (idx >= 0)
        matched.append(WordIndex{lookup, idx});
    else if (WildWord(lookup))
        matched = FindWords(bk, lookup);
    std::vector<int> words;
    // A pattern may match hundreds of words: a set keeps the check for
    // words already listed from growing with the square of their number.
    QSet<QString> listed;
    // With more than 8 matches the already listed words are copied into a set once; otherwise
    // allwords is searched directly.
    if (matched.size() > 8)
        listed = QSet<QString>(allwords.cbegin(), allwords.cend());
    for (const WordIndex &w : std::as_const(matched)) {
        // Every matched word number is returned even when its text was already listed; only
        // allwords is kept free of repeats.
        words.push_back(w.idx);
        const QString lower = LowerWord(w.word);
        if (matched.size() > 8) {
            if (listed.contains(lower))
                continue;
            listed.insert(lower);
        } else if (allwords.contains(lower)) {
            continue;
        }
        allwords.append(lower);
    }
    return words;
}

QList<int> GetRefs(const Book &bk, const QString &lookup, QStringList &allwords)
{
    const std::vector<int> words = MatchedWords(bk, lookup, allwords);
    QList<int> result;
    qsizetype count = 0;
    for (int w : words)
        count += WordRefCount(bk, w);
    // Walked side by side, the nearest first: the places of several words
    // come out in order already.
    result.reserve(count);
    ForEachOccurrence(bk, words.data(), int(words.size()), [&result](int, const WordRef &o) { result.append(o.ref); });
    // A single word's list is kept in the order ForEachOccurrence gives it; several words are
    // sorted only when the merged output is not already ascending.
    if (words.size() > 1 && !std::is_sorted(result.begin(), result.end()))
        std::sort(result.begin(), result.end());
    return result;
}

int Phrase::wordCount() const
{
    // SkipEmptyParts makes a run of spaces one separator, the same split Resolve uses.
    return int(word.split(QLatin1Char(' '), Qt::SkipEmptyParts).size());
}

bool Phrase::Resolve(const Book &bk)
{
    // Clearing first means a failed resolve leaves the phrase with no words and no places.
    words.clear();
    found.clear();
    const QStringList parts = word.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return false;
    for (const QString &p : parts) {
        const int w = LookupWord(bk, p);
        if (w < 0) {
            words.clear();
            return false;
        }
        words.append(w);
    }
    // A phrase whose words all exist but never stand together still returns false.
    found = PhrasePlaces(bk, words);
    return !found.isEmpty();
}

PhraseCheck::PhraseCheck(const Book &bk, const QList<int> &words) : bk_(bk), words_(words)
{
    for (qsizetype i = 0; i < words.size(); ++i) {
        // keys_ holds each word's lower-cased text for OccurrenceIs; rare_ moves only on a
        // strictly smaller count, so the first of equally rare words is kept.
        keys_.append(LowerWord(WordText(bk, words[i])));
        if (WordRefCount(bk, words[i]) < WordRefCount(bk, words[rare_]))
            rare_ = i;
    }
}

namespace {
// A word's list is merged with the candidates while it holds at most this
// many occurrences per candidate: reading them in order then costs less
// than the memory waits of looking next to each candidate.
constexpr qsizetype kMergePerCandidate = 16;
} // namespace

bool PhraseCheck::merged(std::span<const WordRef> cands, std::vector<qsizetype> &alive, qsizetype k, qsizetype i) const
{
    // The list is read whole: a chain that does not run forward (a book the
    // writer did not make) leaves its word to the text test.
    const std::span<const WordRef> list = bk_.occurrencesOf(words_[i]);
    // Survivors are gathered separately and swapped in only on success, so a false return leaves
    // alive unchanged for the text test.
    std::vector<qsizetype> kept;
    kept.reserve(alive.size());
    // A list with verses listed is known at load to run forward.
    std::span<const qint32> listedVerses;
    const bool forward = bk_.versesOf(words_[i], listedVerses);
    // j only moves forward: alive is ascending whenever places merges, so each list entry is
    // passed at most once.
    size_t j = 0;
    qint64 prev = -1;
    for (const qsizetype c : alive) {
        const WordRef &here = cands[size_t(c)];
        // Word i of the phrase whose word k is here must be the occurrence i - k places away in
        // reading order: with k = 2, i = 0 and here.ref = 500 it is ref 498.
        const qint64 want = qint64(here.ref) - k + i;
        if (forward) {
            while (j < list.size() && list[j].ref < want)
                ++j;
        } else {
            for (; j < list.size() && list[j].ref < want; ++j) {
                // A list that does not strictly ascend cannot be merged; false sends this word to
                // the text test.
                if (list[j].ref <= prev)
                    return false;
                prev = list[j].ref;
            }
        }
        if (j == list.size() || list[j].ref != want)
            continue;
        // A phrase never runs from one verse into the next.
        const WordRef &x = list[j];
        if (x.verse == here.verse && qint64(x.position()) == qint64(here.position()) - k + i)
            kept.push_back(c);
    }
    // An unordered tail could hold a wanted ref the forward pass already went by, so the whole
    // list must be seen to ascend before the result is trusted.
    for (; !forward && j < list.size(); ++j) {
        if (list[j].ref <= prev)
            return false;
        prev = list[j].ref;
    }
    alive.swap(kept);
    return true;
}

bool PhraseCheck::byText(const WordRef &here, qsizetype k, const std::vector<qsizetype> &others) const
{
    // a is the first word's ref and first its word position; places has kept a through a + n - 1
    // inside Refs, so each a + i index is in range.
    const qint64 a = qint64(here.ref) - k;
    const qint64 first = qint64(here.position()) - k;
    for (const qsizetype i : others) {
        const Ref &x = bk_.Refs[size_t(a + i)];
        // Each other word must lie in the same verse, at the matching word position, with the
        // expected text where its occurrence points.
        if (x.verse != here.verse || qint64(x.position()) != first + i || !OccurrenceIs(bk_, int(a + i), keys_[i]))
            return false;
    }
    return true;
}

QList<int> PhraseCheck::places(std::span<const WordRef> cands, qsizetype k) const
{
    const qsizetype n = words_.size();
    const qint64 nrefs = qint64(bk_.Refs.size());
    // The candidates whose phrase would lie inside the array.
    std::vector<qsizetype> alive;
    alive.reserve(cands.size());
    bool ascending = true;
    for (size_t c = 0; c < cands.size(); ++c) {
        const qint64 a = qint64(cands[c].ref) - k;
        // A candidate whose phrase would start before ref 0 or run past the last ref is dropped;
        // with k = 1, a candidate at ref 0 goes.
        if (a < 0 || a + n > nrefs)
            continue;
        // ascending stays true only while the kept candidates' refs strictly increase, which
        // merged needs to read each list once.
        ascending = ascending && (alive.empty() || cands[size_t(alive.back())].ref < cands[c].ref);
        alive.push_back(qsizetype(c));
    }
    std::vector<qsizetype> others;
    for (qsizetype i = 0; i < n; ++i)
        if (i != k)
            others.push_back(i);
    // Fewest occurrences first shrinks alive soonest; the stable sort keeps phrase order among
    // equal counts.
    std::stable_sort(others.begin(), others.end(), [this](qsizetype x, qsizetype y) {
        return WordRefCount(bk_, words_[x]) < WordRefCount(bk_, words_[y]);
    });
    std::vector<qsizetype> textWords;
    for (const qsizetype i : others) {
        if (alive.empty())
            break;
        // E.g. with 100 candidates alive, a word of up to 1,600 occurrences is merged; a longer
        // list, unordered candidates or a failed merge sends the word to the text test.
        const bool fewEnough = qint64(WordRefCount(bk_, words_[i])) <= qint64(alive.size()) * kMergePerCandidate;
        if (!(ascending && fewEnough && merged(cands, alive, k, i)))
            textWords.push_back(i);
    }
    QList<int> out;
    // Every word was merged, so each surviving candidate is a place at its ref minus k.
    if (textWords.empty()) {
        out.reserve(qsizetype(alive.size()));
        for (const qsizetype c : alive)
            out.append(int(qint64(cands[size_t(c)].ref) - k));
        return out;
    }
    // In windows: the neighbours' records first, then their verses, then
    // the verse texts where the words stand; then the tests, which find all
    // at hand.
    constexpr size_t kWindow = 64;
    const qsizetype chars = bk_.Chars.size();
    // Each window of 64 candidates is prefetched in three rounds: the Ref of the rarest
    // text-tested word, each candidate's verse record, then the pool units where that Ref's word
    // stands.
    for (size_t from = 0; from < alive.size(); from += kWindow) {
        const size_t to = std::min(alive.size(), from + kWindow);
        const qsizetype near = textWords.front();
        for (size_t c = from; c < to; ++c)
            __builtin_prefetch(&bk_.Refs[size_t(cands[size_t(alive[c])].ref - k + near)]);
        for (size_t c = from; c < to; ++c) {
            const int v = cands[size_t(alive[c])].verse;
            if (v >= 0 && size_t(v) < bk_.Verses.size())
                __builtin_prefetch(&bk_.Verses[size_t(v)]);
        }
        for (size_t c = from; c < to; ++c) {
            const Ref &x = bk_.Refs[size_t(cands[size_t(alive[c])].ref - k + near)];
            if (x.verse < 0 || size_t(x.verse) >= bk_.Verses.size())
                continue;
            const qint64 at = qint64(bk_.Verses[size_t(x.verse)].text) + x.offset();
            if (at >= 0 && at < chars)
                __builtin_prefetch(bk_.Chars.constData() + at);
        }
        for (size_t c = from; c < to; ++c) {
            const WordRef &here = cands[size_t(alive[c])];
            // Candidates are tested in window order, so out keeps the order of cands.
            if (byText(here, k, textWords))
                out.append(int(qint64(here.ref) - k));
        }
    }
    return out;
}

QList<int> PhrasePlaces(const Book &bk, const QList<int> &words)
{
    if (words.isEmpty())
        return {};
    const PhraseCheck check(bk, words);
    // The rarest word's occurrences are the candidates, so the fewest places are tested; the
    // result is sorted only when it is not already ascending.
    QList<int> places = check.places(bk.occurrencesOf(words[check.rarest()]), check.rarest());
    if (!std::is_sorted(places.begin(), places.end()))
        std::sort(places.begin(), places.end());
    return places;
}

Phrase *Phrase::Find(const QString &text, const QList<Phrase *> *list)
{
    if (!list)
        return nullptr;
    // The whole text is compared case-insensitively; null entries are skipped and the first match
    // wins.
    for (Phrase *p : *list)
        if (p && p->word.compare(text, Qt::CaseInsensitive) == 0)
            return p;
    return nullptr;
}

AltMap FillAlts(const Book &bk, const QStringList &allwords, QStringList &altwords, QList<Phrase *> &phrases,
                SynonymType syntype, const ThesaurusView &thesaurus)
{
    AltMap result;
    QStringList patterns;
    for (const QString &w : allwords) {
        if (WildWord(w)) {
            const QString key = LowerWord(w);
            // Each pattern gets an entry even when no book word matches it.
            result.insert(key, {});
            patterns.append(key);
        }
    }
    if (!patterns.isEmpty()) {
        // One chain walk serves every pattern; each lower-cased text keeps the first word number
        // that gave it, so case variants of one word become one alternate.
        forEachChainWord(bk, [&](qint32 w) {
            const QString t = LowerWord(bk.GetStr(bk.Words[size_t(w)].word));
            for (const QString &p : std::as_const(patterns)) {
                QMap<QString, int> &entry = result[p];
                if (!entry.contains(t) && WildMatch(t, p))
                    entry.insert(t, w);
            }
            return true;
        });
    }
    if (syntype == SynonymType::stNone)
        return result;
    for (const QString &w : allwords) {
        if (result.contains(w))
            continue;
        const QString key = LowerWord(w);
        ThesaurusEntry d;
        // A word the thesaurus lacks gets no entry; a known one gets an entry even if none of its
        // alternates is in the book.
        if (!thesaurus.find(key, d))
            continue;
        QMap<QString, int> &entry = result[key];
        QList<QStringList> lists;
        // The lists are the word itself, its stems, and its synonyms for normal and broad
        // searches; broad also adds each stem's own synonym list unless an equal list is already
        // present.
        lists.append(QStringList{w});
        if (!d.stems.isEmpty())
            lists.append(d.stems);
        if (syntype == SynonymType::stNormal || syntype == SynonymType::stBroad)
            lists.append(d.synonyms);
        if (syntype == SynonymType::stBroad) {
            for (const QString &stem : std::as_const(d.stems)) {
                ThesaurusEntry e;
                if (thesaurus.find(LowerWord(stem), e) && !e.synonyms.isEmpty() && !lists.contains(e.synonyms))
                    lists.append(e.synonyms);
            }
        }
        for (const QStringList &list : std::as_const(lists)) {
            for (const QString &t : list) {
                const QString lt = LowerWord(t);
                // A text is tried as a book word first; one absent from the book is kept only when
                // it holds a space and resolves as a phrase, so a missing single word is dropped.
                const int idx = LookupWord(bk, t);
                if (idx >= 0) {
                    if (!entry.contains(lt))
                        entry.insert(lt, idx);
                } else if (t.contains(QLatin1Char(' ')) && !entry.contains(lt)) {
                    auto *phrase = new Phrase(t);
                    if (phrase->Resolve(bk)) {
                        // A phrase is stored as minus its index in altwords: after the two
                        // placeholder entries the first phrase gets -2, so phrase values are
                        // negative and cannot be mistaken for a word number.
                        entry.insert(lt, -int(altwords.size()));
                        altwords.append(lt);
                        // Resolved phrases are handed out through phrases and not deleted here; an
                        // unresolved one is deleted at once.
                        phrases.append(phrase);
                    } else {
                        delete phrase;
                    }
                }
            }
        }
    }
    return result;
}

QList<WordIndex> GetWordOpts(const Book &bk, const QString &leading)
{
    QList<WordIndex> out;
    // Fewer than two units, or a book without the two-unit index, gives no candidates.
    if (leading.size() < 2 || bk.wordsortidx.isEmpty())
        return out;
    // wordsortidx is keyed by the first two units lower-cased and gives the chain word the walk
    // starts from.
    const QString key = LowerWord(leading.left(2));
    const auto it = bk.wordsortidx.constFind(key);
    if (it == bk.wordsortidx.constEnd())
        return out;
    const qint32 n = qint32(bk.Words.size());
    qint32 guard = n;
    for (qint32 w = *it; w >= 0 && w < n && w != bk.ptrs.wordlast && guard-- >= 0; w = bk.Words[size_t(w)].next) {
        const QString text = bk.GetStr(bk.Words[size_t(w)].word);
        // A word that no longer begins with the two-unit key means the walk has left that part of
        // the sorted chain.
        if (!text.startsWith(key, Qt::CaseInsensitive))
            break;
        // Matches stand together in the sorted chain, so the first miss after a match ends the
        // walk; misses before the first match are passed over.
        if (text.startsWith(leading, Qt::CaseInsensitive))
            out.append(WordIndex{text, w});
        else if (!out.isEmpty())
            break;
    }
    return out;
}

} // namespace qv
