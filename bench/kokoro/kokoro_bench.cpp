// Speed of the full-size v1.0 model (formula weights) on sentences of about 5, 15 and 40
// words, and on the reference's 8-, 42- and 147-phoneme strings, at 1, 4 and the default
// threads (8, or the cores the benchmark may run on when fewer). "rtf" is compute seconds per
// second of audio; "peak_MB" the process's largest resident memory while it synthesizes,
// "idle_MB" its resident memory once the caches are cleared. The two short strings also run on
// the default threads beside other programs: "busy" processes that loop on the same cores, or
// ("on_half" 1) on the first half of them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "kokoro/NpzReader.h"
#include "kokoro/Runtime.h"
#include "tests/kokoro/BusyProcesses.h"
#include "tests/kokoro/FormulaWeights.h"
#include "tests/kokoro/TempDir.h"

using namespace kokoro;

namespace {

// The benchmark's texts are phoneme strings already.
class PassThrough : public PhonemeConverter {
public:
    std::string phonemes(const std::string& text, Language) override { return text; }
};

const std::vector<std::pair<std::string, std::string>> texts{
    {"words5", "ðə kwˈɪk bɹˈWn fˈɑks ʤˈʌmps."},
    {"words15", "ðə kwˈɪk bɹˈWn fˈɑks ʤˈʌmps ˌOvəɹ ðə dˈɔɡ, ænd ðə bˈɜɹdz bəɡˈæn tə sˈɪŋ."},
    {"words40",
     "ɪn ðə mˈɔɹnɪŋ, ðə sˈʌn ɹˈOz ˌOvəɹ ðə hˈɪlz ænd ðə bˈɜɹdz bəɡˈæn tə sˈɪŋ. “wˈʌt ə bjˈuɾəfəl dˈA!” ʃi sˈɛd "
     "— ænd wˌi wˈɔkt tə ðə ɹˈɪvəɹ; ɪz ɪt kˈɑːm? ðə kwˈɪk bɹˈWn fˈɑks ʤˈʌmps ˌOvəɹ ðə dˈɔɡ!"},
    {"p008", "ðə kˈæt."},
    {"p042", "ðə kwˈɪk bɹˈWn fˈɑks ʤˈʌmps ˌOvəɹ ðə dˈɔɡ!"},
    {"p147",
     "ɪn ðə mˈɔɹnɪŋ, ðə sˈʌn ɹˈOz ˌOvəɹ ðə hˈɪlz ænd ðə bˈɜɹdz bəɡˈæn tə sˈɪŋ. “wˈʌt ə bjˈuɾəfəl dˈA!” ʃi sˈɛd "
     "— ænd wˌi wˈɔkt tə ðə ɹˈɪvəɹ; ɪz ɪt kˈɑːm?"},
};

const std::string& weightsFile() {
    static testing::TempDir dir;
    static const std::string path = [] {
        std::string p = dir.file("kokoro-v1_0.safetensors");
        testing::writeSafetensors(p, testing::formulaWeights(Config{}));
        return p;
    }();
    return path;
}

// The data folder: $QUORVANE_DATA_DIR, else ../shared/data next to the checkout.
std::string dataDir() {
    if (const char* dir = std::getenv("QUORVANE_DATA_DIR")) return dir;
    return (std::filesystem::path(__FILE__).parent_path() / "../../../shared/data").string();
}

const Array& voice() {
    static const Array pack = readNpz(dataDir() + "/voice/voices.npz").at("af_heart.npy");
    return pack;
}

Runtime& runtime() {
    static Runtime r(weightsFile(), std::make_shared<PassThrough>());
    return r;
}

// A figure of /proc/self/status ("VmRSS", "VmHWM") in megabytes.
double residentMegabytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1)) / 1024;
    return 0;
}

// Starts the peak ("VmHWM") again from the present resident memory.
void resetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

void Load(benchmark::State& state) {
    weightsFile();
    setMemoryCacheLimit(128 << 20);
    for (auto _ : state) Runtime r(weightsFile(), std::make_shared<PassThrough>());
}

void Synthesize(benchmark::State& state, const std::string& phonemes) {
    const testing::BusyProcesses busy(int(state.range(1)), state.range(2) != 0);
    setThreadCount(int(state.range(0)));
    setMemoryCacheLimit(128 << 20);
    runtime().generate(voice(), Language::americanEnglish, phonemes, 1.0f);  // warm-up
    clearMemoryCache();
    state.counters["idle_MB"] = residentMegabytes("VmRSS");
    resetPeakMemory();
    double audioSeconds = 0, computeSeconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        auto samples = runtime().generate(voice(), Language::americanEnglish, phonemes, 1.0f);
        computeSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        audioSeconds += double(samples.size()) / Runtime::sampleRate;
    }
    state.counters["rtf"] = computeSeconds / audioSeconds;
    state.counters["audio_s"] = audioSeconds / double(state.iterations());
    state.counters["peak_MB"] = residentMegabytes("VmHWM");
}

}  // namespace

BENCHMARK(Load)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char** argv) {
    const int64_t threads = defaultThreadCount();
    for (const auto& [name, phonemes] : texts) {
        auto* b = benchmark::RegisterBenchmark(("Synthesize/" + name).c_str(), Synthesize, phonemes)
                      ->ArgNames({"threads", "busy", "on_half"})
                      ->Args({1, 0, 0})
                      ->Args({4, 0, 0})
                      ->Args({threads, 0, 0});
        if (name == "p008" || name == "p042")
            for (int64_t busy : {2, 4}) b->Args({threads, busy, 0})->Args({threads, busy, 1});
        b->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
