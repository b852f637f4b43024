#pragma once
// The searches' steps written out the plain way the rules read (lists edited
// in place, every occurrence list built whole from its word's chain), for
// the tests to hold the fast forms against.
#include "book/file/Book.h"
#include "book/search/Search.h"
#include "book/search/SearchRequest.h"
#include "book/search/SearchWords.h"
#include "book/search/WordMatch.h"
#include "foundation/IniStrings.h"

#include <QList>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace qvtest::slow {

using namespace qv;

// Phrase continuation as a walk that inserts after and erases in place.
inline QList<SearchRange> slowJoinPhrase(const Book &bk, QList<SearchRange> r, const QList<SearchRange> &t, bool gap)
{
    qsizetype i = r.size() - 1, j = t.size() - 1;
    while (i >= 0 && j >= 0) {
        const Ref &p = bk.Refs[size_t(r[i].first)];
        const Ref &q = bk.Refs[size_t(t[j].first)];
        if (p.verse > q.verse) {
            r.removeAt(i);
            --i;
        } else if (p.verse == q.verse && p.position() >= q.position()) {
            r.removeAt(i);
            --i;
        } else if (p.verse == q.verse &&
                   ((!gap && q.position() == p.position() + 1) || (gap && q.position() > p.position()))) {
            r.insert(i + 1, SearchRange(r[i].first, t[j].second));
            --j;
        } else {
            --j;
        }
    }
    if (i >= 0)
        r.remove(0, i + 1);
    return r;
}

inline QList<SearchRange> slowCombine(const Book &bk, QList<SearchRange> l, const QList<SearchRange> &t, bool chapter)
{
    qsizetype i = l.size() - 1, m = t.size() - 1;
    while (i >= 0 && m >= 0) {
        int p = bk.Refs[size_t(l[i].first)].verse, q = bk.Refs[size_t(t[m].first)].verse;
        if (chapter) {
            p = bk.Verses[size_t(p)].block;
            q = bk.Verses[size_t(q)].block;
        }
        if (p < q) {
            --m;
        } else if (p > q) {
            l.removeAt(i);
            --i;
        } else {
            l.insert(i + 1, SearchRange(qMin(l[i].first, t[m].first), qMax(l[i].second, t[m].second)));
            --m;
        }
    }
    if (i >= 0)
        l.remove(0, i + 1);
    return l;
}

// The line step as the hit-by-occurrence loop, and the finish, written out.
inline QList<SearchHit> slowNextLine(const Book &bk, QList<SearchHit> hits, const QList<int> &occ, int j, qint64 d)
{
    for (qsizetype h = hits.size() - 1; h >= 0; --h) {
        if (hits[h].keep != j - 1)
            continue;
        const SearchHit old = hits[h];
        for (qsizetype o = occ.size() - 1; o >= 0; --o) {
            const int z = occ[o];
            if (!(old.loverse + d >= z && z >= old.hiverse - d &&
                  bk.Verses[size_t(z)].block == bk.Verses[size_t(old.loverse)].block))
                continue;
            if (z >= old.loverse && z <= old.hiverse)
                hits[h].keep = j;
            else
                hits.append(SearchHit{qMin(old.loverse, z), qMax(old.hiverse, z), j});
        }
    }
    hits.removeIf([j](const SearchHit &x) { return x.keep < j; });
    return hits;
}

inline QList<SearchHit> slowFinish(const Book &bk, QList<SearchHit> hits)
{
    auto less = [](const SearchHit &a, const SearchHit &b) {
        return a.loverse != b.loverse ? a.loverse < b.loverse : a.hiverse < b.hiverse;
    };
    if (hits.size() < 2)
        return hits;
    std::sort(hits.begin(), hits.end(), less);
    qsizetype r = hits.size() - 1;
    for (qsizetype u = r - 1; u >= 0; --u) {
        if (bk.Verses[size_t(hits[u].loverse)].block == bk.Verses[size_t(hits[r].loverse)].block &&
            hits[u].hiverse >= hits[r].loverse) {
            hits[u] = SearchHit{hits[u].loverse, qMax(hits[u].hiverse, hits[r].hiverse), hits[r].keep};
            hits.removeAt(r);
        }
        r = u;
    }
    std::sort(hits.begin(), hits.end(), less);
    return hits;
}

using JoinFn = QList<SearchRange> (*)(const Book &, QList<SearchRange>, const QList<SearchRange> &, bool);

// A node's ranges as the rules read: every occurrence of its word, the phrase
// after it joined on (recursively, with that node's alternatives), then its
// own alternatives appended. join is the phrase join to use (the list-editing
// form is quadratic: a Bible's common words want the walking one).
inline QList<SearchRange> helper(const Book &bk, QStringList &allwords, const SimpleSearchWord *w, JoinFn join)
{
    QList<SearchRange> list;
    for (int r : GetRefs(bk, w->word, allwords))
        list.append(SearchRange(r, r));
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    if (!list.isEmpty() && w->next) {
        const SimpleSearchWord *t = w->next;
        bool gap = false;
        while (t && t->word == QLatin1String("*")) {
            gap = true;
            t = t->next;
        }
        if (t)
            list = join(bk, list, helper(bk, allwords, t, join), gap);
    }
    if (w->or_word) {
        const QList<SearchRange> more = helper(bk, allwords, w->or_word, join);
        if (!more.isEmpty()) {
            list += more;
            std::sort(list.begin(), list.end());
            list.erase(std::unique(list.begin(), list.end()), list.end());
        }
    }
    return list;
}

inline QList<SearchRange> walkJoin(const Book &bk, QList<SearchRange> r, const QList<SearchRange> &t, bool gap)
{
    return JoinPhrase(bk, r, t, gap);
}

using CombineFn = QList<SearchRange> (*)(const Book &, QList<SearchRange>, const QList<SearchRange> &, bool);

inline QList<SearchRange> walkCombine(const Book &bk, QList<SearchRange> l, const QList<SearchRange> &t, bool chapter)
{
    return CombineTerms(bk, l, t, chapter, nullptr, nullptr);
}

// The whole simple search: every term's ranges combined, overlapping ranges
// joined from the last one back.
// A term written out whole (words, phrase, alternatives).
inline QString termShape(const SimpleSearchWord *w)
{
    if (!w)
        return QStringLiteral("-");
    return QStringLiteral("(%1%2 %3 %4)")
        .arg(w->syn ? QStringLiteral("~") : QString(), w->word, termShape(w->next), termShape(w->or_word));
}

// A term given again counts once.
inline QList<SearchHit> simpleSearch(const Book &bk, TSearchFormInfo &info, JoinFn join, CombineFn combine)
{
    QList<SearchRange> l;
    bool first = true;
    QStringList seen;
    for (const SimpleSearchWord *term : std::as_const(info.ssi->wants)) {
        if (term->word == QLatin1String("*") || seen.contains(termShape(term)))
            continue;
        seen.append(termShape(term));
        const QList<SearchRange> t = helper(bk, info.allwords, term, join);
        l = first ? t : combine(bk, l, t, info.ssi->range == Ranges::Chapter);
        first = false;
    }
    for (qsizetype i = l.size() - 1; i >= 1; --i) {
        if (bk.Refs[size_t(l[i - 1].second)].verse >= bk.Refs[size_t(l[i].first)].verse) {
            l[i - 1] = SearchRange(l[i - 1].first, qMax(l[i - 1].second, l[i].second));
            l.removeAt(i);
        }
    }
    QList<SearchHit> hits;
    for (const SearchRange &r : std::as_const(l))
        hits.append(SearchHit{bk.Refs[size_t(r.first)].verse, bk.Refs[size_t(r.second)].verse, 0});
    return hits;
}

// Verses (ascending, once each) where the words stand as an exact sequence
// by the word-mode rule: for each place of the first word, each next word's
// first place after the one before must be the very next position.
inline QList<int> exactVerses(const Book &bk, const QList<int> &words)
{
    // positions of each word, by verse, from its whole chain
    QList<QHash<int, QList<int>>> at;
    for (int w : words) {
        QHash<int, QList<int>> byVerse;
        for (qint32 r = bk.Words[size_t(w)].firstref; r >= 0; r = bk.Refs[size_t(r)].next)
            byVerse[bk.Refs[size_t(r)].verse].append(int(bk.Refs[size_t(r)].position()));
        at.append(byVerse);
    }
    QList<int> out;
    for (auto v = at[0].constBegin(); v != at[0].constEnd(); ++v) {
        bool pass = false;
        QList<int> starts = v.value();
        std::sort(starts.begin(), starts.end());
        for (int start : std::as_const(starts)) {
            int prev = start;
            bool ok = true;
            for (qsizetype k = 1; k < words.size() && ok; ++k) {
                QList<int> later = at[k].value(v.key());
                std::sort(later.begin(), later.end());
                const auto it = std::upper_bound(later.begin(), later.end(), prev);
                ok = it != later.end() && *it == prev + 1;
                if (ok)
                    prev = *it;
            }
            if (ok) {
                pass = true;
                break;
            }
        }
        if (pass)
            out.append(v.key());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// ---- random requests ----

// The word of each occurrence, from the chains.
inline std::vector<int> wordOfRefs(const Book &bk)
{
    std::vector<int> of(bk.Refs.size(), -1);
    for (size_t w = 0; w < bk.Words.size(); ++w)
        for (qint32 r = bk.Words[w].firstref; r >= 0; r = bk.Refs[size_t(r)].next)
            of[size_t(r)] = int(w);
    return of;
}

// Up to n words standing side by side in one verse from a random place.
inline QList<int> wordsFromText(const Book &bk, const std::vector<int> &wordOf, QRandomGenerator &rng, int n)
{
    const int r = rng.bounded(int(bk.Refs.size()));
    QList<int> words;
    for (int x = r; x < r + n && size_t(x) < bk.Refs.size() && bk.Refs[size_t(x)].verse == bk.Refs[size_t(r)].verse;
         ++x)
        words.append(wordOf[size_t(x)]);
    return words;
}

// A few words from the text (least to least + 3 of them), now and then any
// word after them; texts receives their texts.
inline QList<int> randomWords(const Book &bk, const std::vector<int> &wordOf, QRandomGenerator &rng, int least,
                              QStringList &texts)
{
    QList<int> words = wordsFromText(bk, wordOf, rng, least + rng.bounded(4));
    if (rng.bounded(4) == 0)
        words.append(rng.bounded(int(bk.Words.size())));
    texts.clear();
    for (int w : std::as_const(words))
        texts.append(WordText(bk, w));
    return words;
}

inline bool plainWord(const QString &w)
{
    return !w.isEmpty() && std::all_of(w.begin(), w.end(), [](QChar c) { return IsWordLetter(c); });
}

// One phrase of a random query: words from the text (or any words), now and
// then a "*" gap or a pattern in place of a word.
inline QString randomPhrase(const Book &bk, const std::vector<int> &wordOf, QRandomGenerator &rng)
{
    QStringList parts;
    randomWords(bk, wordOf, rng, 1, parts);
    if (parts.size() > 2 && rng.bounded(5) == 0)
        parts[1 + rng.bounded(int(parts.size()) - 2)] = QStringLiteral("*");
    if (rng.bounded(6) == 0) {
        QString &p = parts[rng.bounded(int(parts.size()))];
        if (p.size() > 3)
            p = p.left(3) + QLatin1Char('*');
    }
    const QString text = parts.join(QLatin1Char(' '));
    return parts.size() > 1 ? QLatin1Char('"') + text + QLatin1Char('"') : text;
}

inline QString randomQuery(const Book &bk, const std::vector<int> &wordOf, QRandomGenerator &rng)
{
    QStringList terms;
    for (int t = 1 + rng.bounded(3); t > 0; --t) {
        QString term = randomPhrase(bk, wordOf, rng);
        if (rng.bounded(3) == 0)
            term += QStringLiteral(" or ") + randomPhrase(bk, wordOf, rng);
        terms.append(term);
    }
    return terms.join(QLatin1Char(' '));
}

inline QString simpleRequestDoc(const QString &bookName, const QString &query, bool chapter)
{
    IniString root(QStringLiteral("Simple"));
    root.attr.insert(QStringLiteral("verse"), chapter ? QStringLiteral("Chapter") : QStringLiteral("1"));
    root.CreateChild(QStringLiteral("target"))->value = QStringList{query};
    root.CreateChild(QStringLiteral("book"))->value = QStringList{bookName};
    return root.ToString();
}

// What each random check needs: the words of the occurrences, the book as
// an open book, the generator. run(round) says whether the round found
// something; the count of those is returned.
struct RandomRounds {
    Book &bk;
    std::vector<int> wordOf;
    QList<OpenBookInfo> open;
    QRandomGenerator rng;
    RandomRounds(Book &book, const QString &bookName, quint32 seed)
        : bk(book), wordOf(wordOfRefs(book)), open{{&book, bookName, QStringLiteral("book.quorvel")}}, rng(seed)
    {}
    template <typename F>
    int run(int rounds, F &&round)
    {
        int found = 0;
        for (int i = 0; i < rounds; ++i)
            found += round() ? 1 : 0;
        return found;
    }
};

// Random simple requests on bk: each term's ranges, the words kept for
// highlighting and the hits must be those of the plain forms. Returns how
// many requests found something.
inline int checkSimpleSearches(Book &bk, const QString &bookName, quint32 seed, int rounds, JoinFn join,
                               CombineFn combine)
{
    RandomRounds r(bk, bookName, seed);
    return r.run(rounds, [&] {
        const QString doc = simpleRequestDoc(bookName, randomQuery(bk, r.wordOf, r.rng), r.rng.bounded(3) == 0);
        auto fast = TSearchFormInfo::CreateFromXML(doc, &bk, r.open);
        auto plain = TSearchFormInfo::CreateFromXML(doc, &bk, r.open);
        EXPECT_EQ(fast->ssi->wants.size(), plain->ssi->wants.size());
        for (qsizetype t = 0; t < fast->ssi->wants.size(); ++t) {
            const QList<SearchRange> got = SimpleSearchHelper(bk, *fast, fast->ssi->wants[t]);
            const QList<SearchRange> want = helper(bk, plain->allwords, plain->ssi->wants[t], join);
            EXPECT_EQ(got, want) << doc.toStdString();
            if (got != want)
                return false;
        }
        EXPECT_EQ(fast->allwords, plain->allwords) << doc.toStdString();
        auto fastAll = TSearchFormInfo::CreateFromXML(doc, &bk, r.open);
        auto plainAll = TSearchFormInfo::CreateFromXML(doc, &bk, r.open);
        const QList<SearchHit> hits = PerformSearch(bk, *fastAll);
        EXPECT_EQ(hits, simpleSearch(bk, *plainAll, join, combine)) << doc.toStdString();
        return !hits.isEmpty();
    });
}

inline QString advancedRequestDoc(const QString &bookName, const QStringList &lines, const char *word,
                                  const char *verse)
{
    IniString root(QStringLiteral("Advanced"));
    if (*word)
        root.attr.insert(QStringLiteral("word"), QLatin1String(word));
    root.attr.insert(QStringLiteral("verse"), QLatin1String(verse));
    root.CreateChild(QStringLiteral("target"))->value = lines;
    root.CreateChild(QStringLiteral("book"))->value = QStringList{bookName};
    return root.ToString();
}

// Random exact sequences of plain words (mostly from the text): the
// advanced search's verses must be those of the word-mode rule.
inline int checkExactSearches(Book &bk, const QString &bookName, quint32 seed, int rounds)
{
    RandomRounds r(bk, bookName, seed);
    return r.run(rounds, [&] {
        QStringList parts;
        const QList<int> words = randomWords(bk, r.wordOf, r.rng, 2, parts);
        if (parts.size() < 2 || !std::all_of(parts.begin(), parts.end(), plainWord))
            return false;
        const QString doc = advancedRequestDoc(bookName, {parts.join(QLatin1Char(' '))}, "E", "1");
        auto info = TSearchFormInfo::CreateFromXML(doc, &bk, r.open);
        QList<int> got;
        for (const SearchHit &h : PerformSearch(bk, *info)) {
            EXPECT_EQ(h.loverse, h.hiverse);
            got.append(h.loverse);
        }
        EXPECT_EQ(got, exactVerses(bk, words)) << doc.toStdString();
        return !got.isEmpty();
    });
}

} // namespace qvtest::slow
