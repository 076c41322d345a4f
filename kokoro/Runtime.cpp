#include "kokoro/Runtime.h"

#include <ATen/Parallel.h>
#include <malloc.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <iostream>
#include <mutex>
#include <thread>

#include "kokoro/Error.h"
#include "kokoro/FreeCores.h"
#include "kokoro/MemoryCache.h"
#include "kokoro/Model.h"
#include "kokoro/Style.h"
#include "kokoro/ThreadBudget.h"
#include "kokoro/Vocabulary.h"

namespace kokoro {

namespace {

std::atomic<int> threadCount{0};  // as set; 0 until it is
std::atomic<size_t> heapKept{0};  // the heap's free memory kept at most when the caches are cleared

std::mutex coresLock;
FreeCores& freeCores() {
    static FreeCores cores;
    return cores;
}

// The threads of one piece of work (a load, a synthesis), for its scope: the count set, or as
// many as other programs leave cores free. A thread more than the free cores makes every step
// wait at its end for one that the system has taken away, while the others spin: beside two busy
// programs on eight cores, eight threads were 15 to 70 times slower than six.
class WorkThreads {
public:
    WorkThreads() : budget_(start()) {}
    ~WorkThreads() {
        std::lock_guard hold(coresLock);
        freeCores().atEnd();
    }
    WorkThreads(const WorkThreads&) = delete;
    WorkThreads& operator=(const WorkThreads&) = delete;

private:
    static int start() {
        std::lock_guard hold(coresLock);
        const int set = threadCount.load() > 0 ? threadCount.load() : defaultThreadCount();
        const int threads = std::clamp(int(std::lround(freeCores().atStart())), 1, set);
        MemoryCache::shared().setFaultThreads(threads);
        return threads;
    }
    ThreadBudget budget_;
};

}  // namespace

Runtime::Runtime(const std::string& weightsPath, std::shared_ptr<PhonemeConverter> converter, const Config& config)
    : converter_(std::move(converter)) {
    try {
        const WorkThreads threads;
        model_ = std::make_unique<Model>(config, weightsPath);
    } catch (const std::exception& e) {
        loadError_ = e.what();
    }
}

Runtime::~Runtime() = default;

std::vector<float> Runtime::generate(const Array& style, Language language, const std::string& text, float speed,
                                     const StopRequested& stop) const {
    if (!model_) throw Error("the voice model did not load: " + loadError_);
    if (!std::isfinite(speed) || speed <= 0) throw Error("speed " + std::to_string(speed) + " is not usable");
    std::string phonemes = converter_->phonemes(text, language);
    if (phonemes.empty()) throw Error("the text gives no phonemes");
    Tokens tokens = tokenize(phonemes);
    const auto window = size_t(model_->config().maxPhonemes());
    if (tokens.codePoints > window)
        throw Error(std::to_string(tokens.codePoints) + " phonemes exceed the model's window of " +
                    std::to_string(window));
    const WorkThreads threads;
    return model_->synthesize(tokens.ids, styleRow(style, tokens.codePoints), speed, Noise::random, nullptr, stop);
}

int defaultThreadCount() {
    cpu_set_t cores;
    const int usable =
        sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : int(std::thread::hardware_concurrency());
    return std::clamp(usable, 1, 8);
}

void setThreadCount(int threads) {
    if (threads <= 0) threads = defaultThreadCount();
    threadCount = threads;
    at::set_num_threads(threads);
    MemoryCache::shared().setFaultThreads(threads);
    std::clog << "kokoro: " << at::get_num_threads() << " intra-op threads\n";
}

// Two caches hold LibTorch's freed CPU memory and share the limit, half each: the memory cache
// its large blocks, malloc's heap the rest (free memory above its half goes back to the system;
// blocks below the largest mmap threshold stay on the heap, as malloc's own adaptive threshold
// would keep them, and fixing one threshold turns the other off).
void setMemoryCacheLimit(size_t bytes) {
    const size_t half = bytes / 2;
    heapKept = half;
    MemoryCache::shared().setLimit(half);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, int(std::min<size_t>(half, INT_MAX)));
}

// The heap's free memory is given back only when it is over its half of the limit: handed back
// after every read, it was faulted in again page by page by the next read's first sentence
// (8,700 faults, 5 to 10 ms of a short sentence).
void clearMemoryCache() {
    MemoryCache::shared().clear();
    if (mallinfo2().fordblks > heapKept) malloc_trim(0);
}

}  // namespace kokoro
