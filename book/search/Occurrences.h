#pragma once
// Walking the occurrence chains of words, several at once.
#include "book/file/Book.h"
#include "book/search/SearchWords.h"

#include <algorithm>
#include <functional>
#include <queue>
#include <utility>
#include <vector>

namespace qv {

// Calls f(i, ref) for every occurrence of words[i] (n words), each word's
// occurrences in its chain's order. The chains are walked side by side,
// the nearest occurrence first, so together they run forward through the
// occurrence array. Where they are dense the array ahead is fetched in
// order: the walk then costs about one pass over the memory it spans rather
// than one memory wait per occurrence, which is what a chain costs once the
// array no longer fits in the caches. A chain that steps back (a damaged
// file) is followed all the same, and none is followed for more steps than
// there are occurrences.
template <typename F>
void ForEachOccurrence(const Book &bk, const int *words, int n, F &&f)
{
    const qint64 nrefs = qint64(bk.Refs.size());
    qint64 total = 0;
    for (int i = 0; i < n; ++i)
        total += WordRefCount(bk, words[i]);
    // Dense: an occurrence every so many records or closer, per chain that
    // is walked at the same time (the waits of side-by-side chains overlap
    // up to a point). Reading ahead pays sooner in an array larger than the
    // caches.
    constexpr qint64 kCached = qint64(32) << 20;
    const qint64 gap = nrefs * qint64(sizeof(Ref)) > kCached ? 1024 : 128;
    const bool readAhead = total * gap >= nrefs * std::min(n, 8);
    const char *const base = reinterpret_cast<const char *>(bk.Refs.data());
    const char *const end = base + nrefs * qint64(sizeof(Ref));
    const char *fetched = base;
    auto ahead = [&](qint32 r) {
        constexpr qint64 kDistance = 8192;
        const char *at = base + qint64(r) * qint64(sizeof(Ref));
        const char *to = std::min(at + kDistance, end);
        fetched = std::max(fetched, at);
        for (; fetched < to; fetched += 64)
            __builtin_prefetch(fetched);
    };
    auto valid = [nrefs](qint32 r) { return r >= 0 && r < nrefs; };
    if (n == 1) {
        qint64 guard = nrefs;
        for (qint32 r = bk.Words[size_t(words[0])].firstref; valid(r) && guard-- >= 0; r = bk.Refs[size_t(r)].next) {
            if (readAhead)
                ahead(r);
            f(0, r);
        }
        return;
    }
    // The nearest occurrence of all chains next, from a heap of (occurrence,
    // word slot); each chain keeps its own step count.
    using Entry = std::pair<qint32, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> next;
    std::vector<qint64> steps(size_t(n), nrefs);
    for (int i = 0; i < n; ++i) {
        const qint32 r = bk.Words[size_t(words[i])].firstref;
        if (valid(r))
            next.emplace(r, i);
    }
    while (!next.empty()) {
        const auto [r, i] = next.top();
        next.pop();
        if (steps[size_t(i)]-- < 0)
            continue;
        if (readAhead)
            ahead(r);
        f(i, r);
        const qint32 nx = bk.Refs[size_t(r)].next;
        if (valid(nx)) {
            // Fetched while the other chains are visited.
            __builtin_prefetch(&bk.Refs[size_t(nx)]);
            next.emplace(nx, i);
        }
    }
}

} // namespace qv
