#pragma once
// LibTorch's large CPU blocks, mapped with transparent huge pages and, up to the memory-cache
// limit, kept when freed for the next tensor that fits; a block mapped afresh gives back kept
// ones for its room. A long sentence's stage tensors (100 MB
// and more) would otherwise fault in every 4 KiB page afresh: a quarter of its time at one
// thread. Smaller blocks go to LibTorch's own allocator. Internal (LibTorch).
#include <c10/core/Allocator.h>

#include <atomic>
#include <map>
#include <mutex>
#include <unordered_map>

namespace kokoro {

class MemoryCache final : public c10::Allocator {
public:
    // The process's one cache; the first call makes it LibTorch's CPU allocator.
    static MemoryCache& shared();

    c10::DataPtr allocate(size_t bytes) const override;
    c10::DeleterFnPtr raw_deleter() const override { return &release; }
    // Freed blocks kept at most; lowering it releases what is over.
    void setLimit(size_t bytes);
    // Threads that fault in a freshly mapped block's pages together; 1 leaves it to its first writes.
    // Set with the intra-op count, and kept apart from it: a one-thread step's budget lowers that.
    void setFaultThreads(int threads);
    // Releases every kept block.
    void clear();
    size_t cachedBytes() const;

    static constexpr size_t largeBlock = 4 << 20;  // smallest size it serves

private:
    MemoryCache();
    // Every block's context is its address, as LibTorch's raw allocations require.
    static void release(void* data);
    void evictOver(size_t limit) const;

    c10::Allocator* fallback_;
    mutable std::mutex lock_;
    mutable std::unordered_map<void*, size_t> inUse_;  // address to size
    mutable std::multimap<size_t, void*> free_;        // by size
    mutable size_t cached_ = 0;
    size_t limit_ = 0;
    std::atomic<int> faultThreads_ = 1;
};

}  // namespace kokoro
