#include "kokoro/MemoryCache.h"

#include <c10/core/CPUAllocator.h>
#include <omp.h>
#include <sys/mman.h>
#include <unistd.h>

#include <new>

namespace kokoro {

namespace {

constexpr size_t hugePage = 2 << 20;

// Every page of a fresh block written once, by `threads` threads together. Blocks are asked for
// on one thread (a one-thread step, or the main thread before a parallel step), where their first
// writes would fault them in one page after another; and a page's first touch is slow, above all
// once a virtual machine has handed the freed memory back to its host (a pause between reads).
void faultIn(char* data, size_t size, int threads) {
    const int64_t page = sysconf(_SC_PAGESIZE), pages = int64_t(size) / page, perHugePage = int64_t(hugePage) / page;
    // A huge page's small pages on one thread: it faults the huge page in whole.
#pragma omp parallel for num_threads(threads) schedule(static, perHugePage)
    for (int64_t i = 0; i < pages; ++i) data[i * page] = 0;
}

}  // namespace

MemoryCache& MemoryCache::shared() {
    // Never destroyed: tensors freed while the process exits still find it.
    static MemoryCache* cache = new MemoryCache();
    return *cache;
}

MemoryCache::MemoryCache() : fallback_(c10::GetCPUAllocator()) { c10::SetCPUAllocator(this, /*priority=*/1); }

c10::DataPtr MemoryCache::allocate(size_t bytes) const {
    if (bytes < largeBlock) return fallback_->allocate(bytes);
    const size_t size = (bytes + hugePage - 1) / hugePage * hugePage;
    std::unique_lock guard(lock_);
    // A kept block that fits without wasting more than a quarter of itself.
    void* data = nullptr;
    size_t taken = size;
    auto fit = free_.lower_bound(size);
    if (fit != free_.end() && fit->first <= size + size / 4) {
        data = fit->second;
        taken = fit->first;
        cached_ -= taken;
        free_.erase(fit);
    } else {
        // A block mapped afresh takes its room from the kept ones that did not fit: what is in
        // use and kept together stays within the limit of what was in use before.
        evictOver(limit_ > size ? limit_ - size : 0);
        guard.unlock();
        data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (data == MAP_FAILED) throw std::bad_alloc();
        madvise(data, size, MADV_HUGEPAGE);  // a hint: without it the block still works
        if (!omp_in_parallel() && faultThreads_ > 1) faultIn(static_cast<char*>(data), size, faultThreads_);
        guard.lock();
    }
    inUse_.emplace(data, taken);
    return {data, data, &MemoryCache::release, c10::Device(c10::DeviceType::CPU)};
}

void MemoryCache::release(void* data) {
    MemoryCache& cache = shared();
    size_t size = 0;
    {
        std::lock_guard guard(cache.lock_);
        auto block = cache.inUse_.find(data);
        if (block != cache.inUse_.end()) {
            size = block->second;
            cache.inUse_.erase(block);
            if (cache.cached_ + size <= cache.limit_) {
                cache.free_.emplace(size, data);
                cache.cached_ += size;
                return;
            }
        }
    }
    if (size)
        munmap(data, size);
    else
        cache.fallback_->raw_deleter()(data);  // a small block handed out raw
}

void MemoryCache::evictOver(size_t limit) const {
    while (cached_ > limit) {
        auto largest = std::prev(free_.end());
        cached_ -= largest->first;
        munmap(largest->second, largest->first);
        free_.erase(largest);
    }
}

void MemoryCache::setLimit(size_t bytes) {
    std::lock_guard guard(lock_);
    limit_ = bytes;
    evictOver(limit_);
}

void MemoryCache::setFaultThreads(int threads) { faultThreads_ = threads; }

void MemoryCache::clear() {
    std::lock_guard guard(lock_);
    evictOver(0);
}

size_t MemoryCache::cachedBytes() const {
    std::lock_guard guard(lock_);
    return cached_;
}

}  // namespace kokoro
