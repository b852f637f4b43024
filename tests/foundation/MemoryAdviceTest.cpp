/*
 * Allocates raw large blocks below, at and above kLargeBlock, checks that each is usable to its
 * last byte and that those of at least kLargeBlock bytes are huge-page aligned, then drives
 * std::vector through LargeAllocator while it grows, shrinks and value-initializes.
 */
#include "foundation/MemoryAdvice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

TEST(LargeBlocks, LargeOnesStartOnAHugePageAndHoldTheirWholeSize)
{
    for (std::size_t bytes : {std::size_t(100), qv::kLargeBlock - 1, qv::kLargeBlock, qv::kLargeBlock * 3 + 17}) {
        SCOPED_TRACE(bytes);
        auto *p = static_cast<unsigned char *>(qv::allocateLargeBlock(bytes));
        ASSERT_NE(p, nullptr);
#ifndef __SANITIZE_ADDRESS__
        if (bytes >= qv::kLargeBlock) {
            // 2 << 20 is 2097152, so a zero remainder means the block starts on a 2 MiB boundary;
            // AddressSanitizer builds skip this check.
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % (std::uintptr_t(2) << 20), 0u);
        }
#endif
        std::memset(p, 0xA5, bytes); // every byte is ours
        EXPECT_EQ(p[bytes - 1], 0xA5);
        qv::freeLargeBlock(p, bytes);
    }
}

TEST(LargeBlocks, ArraysKeepTheirContentsWhileGrowingPastTheThreshold)
{
    std::vector<int, qv::LargeAllocator<int>> zeroed(10);
    EXPECT_EQ(zeroed[9], 0); // the ordinary allocator's value-initialization
    std::vector<int, qv::LargeAllocator<int, true>> v;
    // n is twice the int count of one large block plus five, so the vector's buffer grows past
    // kLargeBlock before the loop ends.
    const int n = int(qv::kLargeBlock / sizeof(int)) * 2 + 5;
    for (int i = 0; i < n; ++i)
        v.push_back(i * 7);
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(v[size_t(i)], i * 7) << i;
    v.resize(5);
    v.shrink_to_fit();
    // After resize(5) the last element is 4 * 7 = 28, so shrink_to_fit kept the surviving
    // contents.
    EXPECT_EQ(v.back(), 28);
}
