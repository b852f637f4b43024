#include "book/search/SearchWords.h"

#include "book/file/Book.h"
#include "book/search/SearchRequest.h"
#include "book/search/SearchThesaurus.h"
#include "book/search/WordMatch.h"

#include <algorithm>

namespace qv {

namespace {

// Walks the sorted word chain; the loader has checked that it ends.
template <typename F>
void forEachChainWord(const Book &bk, F &&f)
{
    const qint32 n = qint32(bk.Words.size());
    qint32 w = bk.ptrs.wordfirst;
    qint32 guard = n;
    while (w >= 0 && w < n && w != bk.ptrs.wordlast && guard-- >= 0) {
        if (!f(w))
            return;
        w = bk.Words[size_t(w)].next;
    }
}

void appendOccurrences(const Book &bk, int word, QList<int> &out)
{
    const qint32 n = qint32(bk.Refs.size());
    qint32 r = bk.Words[size_t(word)].firstref;
    qint32 guard = n;
    while (r >= 0 && r < n && guard-- >= 0) {
        out.append(r);
        r = bk.Refs[size_t(r)].next;
    }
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
    if (size_t(word) < bk.refCount.size())
        return bk.refCount[size_t(word)];
    int count = 0;
    const qint32 n = qint32(bk.Refs.size());
    for (qint32 r = bk.Words[size_t(word)].firstref; r >= 0 && r < n && count <= n; r = bk.Refs[size_t(r)].next)
        ++count;
    return count;
}

int LookupWord(const Book &bk, const QString &lookup)
{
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

QList<WordIndex> FindWords(const Book &bk, const QString &wrd)
{
    QList<WordIndex> out;
    forEachChainWord(bk, [&](qint32 w) {
        const QString text = bk.GetStr(bk.Words[size_t(w)].word);
        if (WildMatch(text, wrd))
            out.append(WordIndex{text, w});
        return true;
    });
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
    if (it != bk.wordidx.constEnd() && WildMatch(WordText(bk, *it), part))
        return true;
    if (!HasDashOrApostrophe(lower))
        return false;
    for (const auto &pair : bk.wordidxsubs)
        if (WildMatch(pair.first, lower) && WildMatch(WordText(bk, pair.second), part))
            return true;
    return false;
}

QList<int> GetRefs(const Book &bk, const QString &lookup, QStringList &allwords)
{
    QList<WordIndex> matched;
    const int idx = LookupWord(bk, lookup);
    if (idx >= 0)
        matched.append(WordIndex{lookup, idx});
    else if (WildWord(lookup))
        matched = FindWords(bk, lookup);
    QList<int> result;
    if (matched.isEmpty())
        return result;
    if (matched.size() == 1)
        result.reserve(WordRefCount(bk, matched.first().idx));
    for (const WordIndex &w : std::as_const(matched)) {
        appendOccurrences(bk, w.idx, result);
        const QString lower = LowerWord(w.word);
        if (!allwords.contains(lower))
            allwords.append(lower);
    }
    if (matched.size() > 1)
        std::sort(result.begin(), result.end());
    return result;
}

int Phrase::wordCount() const
{
    return int(word.split(QLatin1Char(' '), Qt::SkipEmptyParts).size());
}

bool Phrase::Resolve(const Book &bk)
{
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
    // One cursor per later word: the first word's places only grow, so each
    // cursor only moves forward along its chain. A chain that steps backwards
    // (a damaged file) is walked from its start each time instead.
    const qint32 nrefs = qint32(bk.Refs.size());
    auto ascending = [&bk, nrefs](int w) {
        qint32 guard = nrefs;
        for (qint32 r = bk.Words[size_t(w)].firstref; r >= 0 && r < nrefs && guard-- >= 0; r = bk.Refs[size_t(r)].next) {
            const qint32 nx = bk.Refs[size_t(r)].next;
            if (nx >= 0 && nx <= r)
                return false;
        }
        return true;
    };
    std::vector<qint32> cursor(size_t(words.size()), -1);
    std::vector<char> forward(size_t(words.size()), 1);
    for (qsizetype i = 1; i < words.size(); ++i) {
        cursor[size_t(i)] = bk.Words[size_t(words[i])].firstref;
        forward[size_t(i)] = ascending(words[i]);
    }
    qint32 guard = nrefs;
    for (qint32 a = bk.Words[size_t(words[0])].firstref; a >= 0 && a < nrefs && guard-- >= 0;
         a = bk.Refs[size_t(a)].next) {
        bool ok = true;
        for (qsizetype i = 1; i < words.size() && ok; ++i) {
            const qint32 want = a + qint32(i);
            qint32 c = forward[size_t(i)] ? cursor[size_t(i)] : bk.Words[size_t(words[i])].firstref;
            qint32 steps = nrefs;
            while (c >= 0 && c < nrefs && c < want && steps-- >= 0)
                c = bk.Refs[size_t(c)].next;
            if (forward[size_t(i)])
                cursor[size_t(i)] = c;
            // A phrase never runs from one verse into the next.
            ok = c == want && want < nrefs && bk.Refs[size_t(want)].verse == bk.Refs[size_t(a)].verse;
        }
        if (ok)
            found.append(a);
    }
    return !found.isEmpty();
}

Phrase *Phrase::Find(const QString &text, const QList<Phrase *> *list)
{
    if (!list)
        return nullptr;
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
            result.insert(key, {});
            patterns.append(key);
        }
    }
    if (!patterns.isEmpty()) {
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
        if (!thesaurus.find(key, d))
            continue;
        QMap<QString, int> &entry = result[key];
        QList<QStringList> lists;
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
                const int idx = LookupWord(bk, t);
                if (idx >= 0) {
                    if (!entry.contains(lt))
                        entry.insert(lt, idx);
                } else if (t.contains(QLatin1Char(' ')) && !entry.contains(lt)) {
                    auto *phrase = new Phrase(t);
                    if (phrase->Resolve(bk)) {
                        entry.insert(lt, -int(altwords.size()));
                        altwords.append(lt);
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
    if (leading.size() < 2 || bk.wordsortidx.isEmpty())
        return out;
    const QString key = LowerWord(leading.left(2));
    const auto it = bk.wordsortidx.constFind(key);
    if (it == bk.wordsortidx.constEnd())
        return out;
    const qint32 n = qint32(bk.Words.size());
    qint32 guard = n;
    for (qint32 w = *it; w >= 0 && w < n && w != bk.ptrs.wordlast && guard-- >= 0; w = bk.Words[size_t(w)].next) {
        const QString text = bk.GetStr(bk.Words[size_t(w)].word);
        if (!text.startsWith(key, Qt::CaseInsensitive))
            break;
        if (text.startsWith(leading, Qt::CaseInsensitive))
            out.append(WordIndex{text, w});
        else if (!out.isEmpty())
            break;
    }
    return out;
}

} // namespace qv
