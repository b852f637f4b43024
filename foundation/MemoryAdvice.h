#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace qv {

// Asks the kernel to back a large, freshly allocated buffer with huge pages
// where it can: filling such a buffer then takes a few hundred page faults
// fewer per megabyte, which shows in book loads. Only a hint; small buffers
// and systems without the feature are left alone.
void adviseLargeBuffer(void *data, std::size_t bytes);
// Gives back the whole huge pages inside [from, to) of memory the caller owns
// and no longer needs (they read as zeros afterwards).
void dropHugePagesInside(const void *from, const void *to);

// Memory for blocks of at least kLargeBlock bytes, aligned to the huge-page
// size and advised as above, so none of it is filled a small page at a time;
// smaller blocks come from the ordinary heap. Freed with the same size.
inline constexpr std::size_t kLargeBlock = std::size_t(1) << 20;
void *allocateLargeBlock(std::size_t bytes);
void freeLargeBlock(void *data, std::size_t bytes) noexcept;

// Allocator for big arrays built while loading books. With uninitialized set,
// trivially constructible elements are left unset on resize (they are
// overwritten at once).
template <typename T, bool uninitialized = false>
struct LargeAllocator {
    using value_type = T;
    template <typename U>
    struct rebind {
        using other = LargeAllocator<U, uninitialized>;
    };
    LargeAllocator() = default;
    template <typename U>
    LargeAllocator(const LargeAllocator<U, uninitialized> &) noexcept
    {}
    T *allocate(std::size_t n)
    {
        if (n > std::size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T *>(allocateLargeBlock(n * sizeof(T)));
    }
    void deallocate(T *p, std::size_t n) noexcept { freeLargeBlock(p, n * sizeof(T)); }
    template <typename U>
    void construct(U *p) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        if constexpr (uninitialized)
            ::new (static_cast<void *>(p)) U;
        else
            ::new (static_cast<void *>(p)) U();
    }
    template <typename U, typename... Args>
    void construct(U *p, Args &&...args)
    {
        ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
    }
    template <typename U>
    bool operator==(const LargeAllocator<U, uninitialized> &) const noexcept
    {
        return true;
    }
};

} // namespace qv
