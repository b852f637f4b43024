#include "foundation/MemoryAdvice.h"

#include <cstdint>
#include <cstdlib>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace qv {

// Address-sanitizer builds keep every block on the heap, where overruns are caught.
#if defined(__linux__) && defined(MADV_HUGEPAGE) && !defined(__SANITIZE_ADDRESS__)
#define QV_OWN_MAPPINGS 1
#endif

namespace {
constexpr std::uintptr_t kHuge = std::uintptr_t(2) << 20;

[[maybe_unused]] std::size_t roundUpHuge(std::size_t bytes)
{
    return (bytes + kHuge - 1) & ~std::size_t(kHuge - 1);
}
} // namespace

namespace {
#ifdef __linux__
// advice for the whole huge pages inside [from, to) only, so it never reaches
// memory the caller does not own.
[[maybe_unused]] void adviseInside(std::uintptr_t from, std::uintptr_t to, int advice)
{
    const std::uintptr_t first = (from + kHuge - 1) & ~(kHuge - 1), last = to & ~(kHuge - 1);
    if (last > first)
        (void)madvise(reinterpret_cast<void *>(first), last - first, advice);
}
#endif
} // namespace

void adviseLargeBuffer(void *data, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (!data || bytes < 2 * kHuge)
        return;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(data);
    adviseInside(start, start + bytes, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

void dropHugePagesInside(const void *from, const void *to)
{
#ifdef __linux__
    adviseInside(reinterpret_cast<std::uintptr_t>(from), reinterpret_cast<std::uintptr_t>(to), MADV_DONTNEED);
#else
    (void)from;
    (void)to;
#endif
}

void *allocateLargeBlock(std::size_t bytes)
{
#ifdef QV_OWN_MAPPINGS
    if (bytes >= kLargeBlock) {
        // A mapping of its own, trimmed to start on a huge-page boundary and
        // to end on one, so every page of it can be a huge page.
        const std::size_t size = roundUpHuge(bytes);
        void *raw = mmap(nullptr, size + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED)
            throw std::bad_alloc();
        const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw);
        const std::uintptr_t aligned = (start + kHuge - 1) & ~(kHuge - 1);
        if (aligned > start)
            munmap(raw, aligned - start);
        const std::uintptr_t end = aligned + size, rawEnd = start + size + kHuge;
        if (rawEnd > end)
            munmap(reinterpret_cast<void *>(end), rawEnd - end);
        (void)madvise(reinterpret_cast<void *>(aligned), size, MADV_HUGEPAGE);
        return reinterpret_cast<void *>(aligned);
    }
#endif
    if (void *p = std::malloc(bytes ? bytes : 1))
        return p;
    throw std::bad_alloc();
}

void freeLargeBlock(void *data, [[maybe_unused]] std::size_t bytes) noexcept
{
    if (!data)
        return;
#ifdef QV_OWN_MAPPINGS
    if (bytes >= kLargeBlock) {
        munmap(data, roundUpHuge(bytes));
        return;
    }
#endif
    std::free(data);
}

} // namespace qv
