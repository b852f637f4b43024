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

// Whether the occurrence array is larger than the caches hold: walking
// several chains at once then saves memory waits; below, it only costs.
inline bool OccurrencesOutgrowCaches(const Book &bk)
{
    return qint64(bk.Refs.size()) * qint64(sizeof(Ref)) > CachedOccurrenceBytes();
}

// Calls f(i, ref) for every occurrence of words[i] (n words), each word's
// occurrences in its chain's order, read from the word's list. Several
// words' lists are merged, the nearest occurrence first, so together they
// run forward through the occurrence array (in order, for chains that run
// forward). The record of the occurrence a few places ahead in each list is
// fetched while the current one is handed over: the memory waits of many
// occurrences then overlap, which is what keeps a large book's walk as fast
// per occurrence as a small one's.
template <typename F>
void ForEachOccurrence(const Book &bk, const int *words, int n, F &&f)
{
    constexpr size_t kAhead = 16;
    const Ref *const refs = bk.Refs.data();
    auto fetch = [refs](std::span<const qint32> list, size_t at) {
        if (at + kAhead < list.size())
            __builtin_prefetch(refs + list[at + kAhead]);
    };
    if (n == 1) {
        const std::span<const qint32> list = bk.occurrencesOf(words[0]);
        for (size_t j = 0; j < list.size(); ++j) {
            fetch(list, j);
            f(0, list[j]);
        }
        return;
    }
    // A few lists: the nearest of their next occurrences, looked for among
    // them.
    constexpr int kFew = 8;
    if (n <= kFew) {
        std::span<const qint32> lists[kFew];
        size_t at[kFew] = {};
        for (int i = 0; i < n; ++i)
            lists[i] = bk.occurrencesOf(words[i]);
        for (;;) {
            int best = -1;
            for (int i = 0; i < n; ++i)
                if (at[i] < lists[i].size() && (best < 0 || lists[i][at[i]] < lists[best][at[best]]))
                    best = i;
            if (best < 0)
                return;
            fetch(lists[best], at[best]);
            f(best, lists[best][at[best]++]);
        }
    }
    // Many: from a heap of (occurrence, word slot).
    std::vector<std::span<const qint32>> lists(static_cast<size_t>(n));
    std::vector<size_t> at(size_t(n), 0);
    using Entry = std::pair<qint32, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> next;
    for (int i = 0; i < n; ++i) {
        lists[size_t(i)] = bk.occurrencesOf(words[i]);
        if (!lists[size_t(i)].empty())
            next.emplace(lists[size_t(i)][0], i);
    }
    while (!next.empty()) {
        const auto [r, i] = next.top();
        next.pop();
        const std::span<const qint32> list = lists[size_t(i)];
        size_t &j = at[size_t(i)];
        fetch(list, j);
        f(i, r);
        if (++j < list.size())
            next.emplace(list[j], i);
    }
}

} // namespace qv
