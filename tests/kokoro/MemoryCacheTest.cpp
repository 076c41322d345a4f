// Large blocks are kept up to the limit and handed out again; small ones are not its business.
#include <gtest/gtest.h>
#include <torch/torch.h>

#include <sys/mman.h>
#include <unistd.h>

#include <vector>

#include "kokoro/MemoryCache.h"
#include "kokoro/Runtime.h"

using kokoro::MemoryCache;

namespace {

// How many of the tensor's pages are in memory.
size_t residentPages(const torch::Tensor& t) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE)), bytes = size_t(t.nbytes()), pages = (bytes + page - 1) / page;
    std::vector<unsigned char> resident(pages);
    if (mincore(t.data_ptr(), bytes, resident.data()) != 0) return 0;
    size_t count = 0;
    for (unsigned char r : resident) count += r & 1;
    return count;
}

}  // namespace

TEST(MemoryCache, KeepsLargeBlocksUpToTheLimitAndReusesThem) {
    MemoryCache& cache = MemoryCache::shared();
    cache.setLimit(64 << 20);
    cache.clear();
    const int64_t floats = 10 << 20;  // 40 MiB
    torch::Tensor large = torch::ones({floats});
    const void* first = large.data_ptr();
    large = torch::Tensor();
    EXPECT_EQ(cache.cachedBytes(), size_t(40) << 20);

    torch::Tensor again = torch::empty({floats - 1000});
    EXPECT_EQ(again.data_ptr(), first);
    EXPECT_EQ(cache.cachedBytes(), 0u);
    again.fill_(2);
    EXPECT_EQ(again.sum().item<double>(), 2.0 * double(floats - 1000));

    // Twice the size does not fit the limit: freed, not kept.
    torch::Tensor larger = torch::empty({2 * floats});
    larger = torch::Tensor();
    EXPECT_EQ(cache.cachedBytes(), 0u);

    torch::Tensor small = torch::empty({1000});
    small = torch::Tensor();
    EXPECT_EQ(cache.cachedBytes(), 0u);

    again = torch::Tensor();
    EXPECT_EQ(cache.cachedBytes(), size_t(40) << 20);
    // A block that the kept one does not fit is mapped afresh and takes its room: both would be
    // 70 MiB resident, over the limit.
    torch::Tensor other = torch::empty({floats * 3 / 4});
    EXPECT_EQ(cache.cachedBytes(), 0u);
    other = torch::Tensor();
    EXPECT_EQ(cache.cachedBytes(), size_t(30) << 20);
    cache.setLimit(16 << 20);  // lowering the limit releases what is over it
    EXPECT_EQ(cache.cachedBytes(), 0u);
    cache.setLimit(0);
}

// The runtime's limit covers the memory cache and malloc's heap together: two freed blocks of
// 24 MiB are both under a 64 MiB limit, but the cache may keep only one of them.
TEST(MemoryCache, TakesHalfOfTheRuntimesLimit) {
    MemoryCache& cache = MemoryCache::shared();
    kokoro::setMemoryCacheLimit(64 << 20);
    cache.clear();
    torch::Tensor a = torch::empty({6 << 20}), b = torch::empty({6 << 20});
    a = torch::Tensor();
    b = torch::Tensor();
    EXPECT_EQ(cache.cachedBytes(), size_t(24) << 20);
    kokoro::setMemoryCacheLimit(0);
}

// A block mapped afresh comes with every page in memory when several threads fault it in; with
// one, its pages wait for their first writes.
TEST(MemoryCache, FaultsFreshBlocksInOnTheThreads) {
    MemoryCache& cache = MemoryCache::shared();
    cache.setLimit(0);
    const int64_t floats = 10 << 20;  // 40 MiB, 10,240 pages of 4 KiB
    const size_t pages = size_t(floats) * sizeof(float) / size_t(sysconf(_SC_PAGESIZE));
    cache.setFaultThreads(4);
    torch::Tensor faulted = torch::empty({floats});
    EXPECT_EQ(residentPages(faulted), pages);
    EXPECT_EQ(faulted.count_nonzero().item<int64_t>(), 0);
    cache.setFaultThreads(1);
    torch::Tensor untouched = torch::empty({floats});
    EXPECT_EQ(residentPages(untouched), 0u);
}
