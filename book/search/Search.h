#pragma once
// Simple and advanced searches of one open book with a parsed request.
#include "book/search/SearchWords.h"

#include <QList>
#include <QPair>

#include <atomic>
#include <functional>

namespace qv {

class Book;
class TSearchFormInfo;
struct SimpleSearchWord;

// A match: occurrence indices of its first and last word.
using SearchRange = QPair<int, int>;

// Called now and then by a long search, on the thread it runs on, so that a
// search on the main thread can let the program handle its messages (the
// caller decides whether a turn is due). The book must stay open meanwhile.
using SearchTurn = std::function<void()>;

// The searches read cancel (set by the window, may be null) as they go and
// return no hits once it is set. Nothing is thrown. A simple request's
// repeated terms are searched once.
QList<SearchHit> PerformSearch(const Book &bk, TSearchFormInfo &sfiobj, const std::atomic<bool> *cancel = nullptr,
                               const SearchTurn &turn = {});
QList<SearchHit> SimpleSearch(const Book &bk, TSearchFormInfo &sfiobj, const std::atomic<bool> *cancel = nullptr,
                              const SearchTurn &turn = {});
// A request of plain words with nothing else asked (see AdvancedSearchByLines)
// is searched the simple way, with the same hits and words to highlight.
QList<SearchHit> AdvancedSearch(const Book &bk, TSearchFormInfo &sfiobj, const std::atomic<bool> *cancel = nullptr,
                                const SearchTurn &turn = {});
// The advanced search line by line, for every request (also exposed for tests).
QList<SearchHit> AdvancedSearchByLines(const Book &bk, TSearchFormInfo &sfiobj,
                                       const std::atomic<bool> *cancel = nullptr, const SearchTurn &turn = {});
// Ranges of one term node with its phrase continuation and alternatives,
// sorted, without duplicates.
QList<SearchRange> SimpleSearchHelper(const Book &bk, TSearchFormInfo &sfiobj, const SimpleSearchWord *ssw);

// The two joins of the simple search, exposed for tests.
// Phrase continuation: ranges of r followed (next word, or later in the verse
// with gap) by a range of t.
QList<SearchRange> JoinPhrase(const Book &bk, const QList<SearchRange> &r, const QList<SearchRange> &t, bool gap);
// Combining the ranges of a further term (same verse, or same chapter).
QList<SearchRange> CombineTerms(const Book &bk, const QList<SearchRange> &l, const QList<SearchRange> &t,
                                bool sameChapter, const std::atomic<bool> *cancel, bool *cancelled);

// The steps of the advanced search after the first line, exposed for tests:
// hits of line j from the hits of line j - 1 and the verses of line j's
// occurrences (sorted, equal hits merged); and the final joining of hits that
// overlap within one chapter.
QList<SearchHit> NextLineHits(const Book &bk, const QList<SearchHit> &hits, const QList<int> &occurrenceVerses, int j,
                              qint64 distance, const std::atomic<bool> *cancel = nullptr);
QList<SearchHit> FinishHits(const Book &bk, QList<SearchHit> hits);
// All lines at once: the finished hits of lines whose occurrences stand in
// lineVerses[j - 1] (the first line's verses give the first hits), as
// NextLineHits line after line and then FinishHits give them (without
// finish: the last line's hits, sorted). Under the chapter range it works on
// a table per chapter; empty when cancelled.
QList<SearchHit> LinesHits(const Book &bk, const QList<QList<int>> &lineVerses, qint64 distance,
                           const std::atomic<bool> *cancel = nullptr, bool finish = true);

} // namespace qv
