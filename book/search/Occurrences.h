#pragma once
// Walking the occurrences of words, several at once.
#include "book/file/Book.h"
#include "book/search/SearchWords.h"

#include <algorithm>
#include <functional>
#include <queue>
#include <span>
#include <utility>
#include <vector>

namespace qv {

// Calls f(i, occurrence) (a WordRef) for every occurrence of words[i] (n
// words), each word's occurrences in its chain's order, read from the word's
// list: one pass over memory in order, whatever the size of the book.
// Several words' lists are merged, the nearest occurrence first, so
// together they run forward through the occurrence array (in order, for
// chains that run forward).
template <typename F>
void ForEachOccurrence(const Book &bk, const int *words, int n, F &&f)
{
    if (n == 1) {
        for (const WordRef &o : bk.occurrencesOf(words[0]))
            f(0, o);
        return;
    }
    // A few lists: the nearest of their next occurrences, looked for among
    // them.
    constexpr int kFew = 8;
    if (n <= kFew) {
        std::span<const WordRef> lists[kFew];
        size_t at[kFew] = {};
        for (int i = 0; i < n; ++i)
            lists[i] = bk.occurrencesOf(words[i]);
        for (;;) {
            int best = -1;
            for (int i = 0; i < n; ++i)
                if (at[i] < lists[i].size() && (best < 0 || lists[i][at[i]].ref < lists[best][at[best]].ref))
                    best = i;
            if (best < 0)
                return;
            f(best, lists[best][at[best]++]);
        }
    }
    // Many: from a heap of (occurrence, word slot).
    std::vector<std::span<const WordRef>> lists(static_cast<size_t>(n));
    std::vector<size_t> at(size_t(n), 0);
    using Entry = std::pair<qint32, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> next;
    for (int i = 0; i < n; ++i) {
        lists[size_t(i)] = bk.occurrencesOf(words[i]);
        if (!lists[size_t(i)].empty())
            next.emplace(lists[size_t(i)][0].ref, i);
    }
    while (!next.empty()) {
        const int i = next.top().second;
        next.pop();
        const std::span<const WordRef> list = lists[size_t(i)];
        size_t &j = at[size_t(i)];
        f(i, list[j]);
        if (++j < list.size())
            next.emplace(list[j].ref, i);
    }
}

} // namespace qv
