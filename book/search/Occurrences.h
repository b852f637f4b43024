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

// Whether the occurrence array is larger than the caches hold: walking
// several chains at once then saves memory waits; below, it only costs.
inline bool OccurrencesOutgrowCaches(const Book &bk)
{
    return qint64(bk.Refs.size()) * qint64(sizeof(Ref)) > CachedOccurrenceBytes();
}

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
    const qint64 gap = OccurrencesOutgrowCaches(bk) ? 1024 : 128;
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
    auto step = [&](qint32 r) {
        const qint32 nx = bk.Refs[size_t(r)].next;
        // Fetched while the other chains are visited.
        if (valid(nx))
            __builtin_prefetch(&bk.Refs[size_t(nx)]);
        return nx;
    };
    // A few chains: the nearest of their next occurrences, looked for
    // among them; each chain keeps its own step count.
    constexpr int kFew = 8;
    if (n <= kFew) {
        qint32 at[kFew];
        qint64 left[kFew];
        for (int i = 0; i < n; ++i) {
            at[i] = bk.Words[size_t(words[i])].firstref;
            left[i] = nrefs;
        }
        for (;;) {
            int best = -1;
            for (int i = 0; i < n; ++i)
                if (valid(at[i]) && left[i] >= 0 && (best < 0 || at[i] < at[best]))
                    best = i;
            if (best < 0)
                return;
            const qint32 r = at[best];
            --left[best];
            if (readAhead)
                ahead(r);
            f(best, r);
            at[best] = step(r);
        }
    }
    // Many: from a heap of (occurrence, word slot).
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
        const qint32 nx = step(r);
        if (valid(nx))
            next.emplace(nx, i);
    }
}

} // namespace qv
