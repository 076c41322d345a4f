// Speed of the full-size v1.0 model (formula weights) on sentences of about 5, 15 and 40
// words, and on the reference's 8-, 42- and 147-phoneme strings, at 1, 4 and 8 threads (or as
// many as there are cores to run on, when fewer: a ninth spinning thread on eight cores doubles
// the time). "rtf" is compute seconds per second of audio.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "kokoro/NpzReader.h"
#include "kokoro/Runtime.h"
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

void Load(benchmark::State& state) {
    weightsFile();
    setMemoryCacheLimit(128 << 20);
    for (auto _ : state) Runtime r(weightsFile(), std::make_shared<PassThrough>());
}

void Synthesize(benchmark::State& state, const std::string& phonemes) {
    setThreadCount(int(state.range(0)));
    setMemoryCacheLimit(128 << 20);
    runtime().generate(voice(), Language::americanEnglish, phonemes, 1.0f);  // warm-up
    double audioSeconds = 0, computeSeconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        auto samples = runtime().generate(voice(), Language::americanEnglish, phonemes, 1.0f);
        computeSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        audioSeconds += double(samples.size()) / Runtime::sampleRate;
    }
    state.counters["rtf"] = computeSeconds / audioSeconds;
    state.counters["audio_s"] = audioSeconds / double(state.iterations());
}

// The cores this process may run on.
int usableCores() {
    cpu_set_t set;
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 8;
}

}  // namespace

BENCHMARK(Load)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char** argv) {
    const int most = std::min(8, usableCores());
    for (const auto& [name, phonemes] : texts)
        benchmark::RegisterBenchmark(("Synthesize/" + name).c_str(), Synthesize, phonemes)
            ->Arg(1)
            ->Arg(4)
            ->Arg(most)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3)
            ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
