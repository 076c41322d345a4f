// Time from read to the first buffer handed to the player, for a 12-word first sentence, with the
// full-size model on formula weights, warm: reads back to back, and reads after a pause of a few
// seconds, as a person reads (the engine gives its memory back after every read); back to back
// also beside other programs, "busy" processes looping on the benchmark's cores.
//
// The process is kept as the application's: the main thread sleeps in its event loop, and one
// thread at a time runs LibTorch. A second thread's OpenMP team, even idle, makes every team's
// threads sleep at each barrier instead of spinning, and a polling main thread takes a core from
// the voice's threads.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <thread>

#include "platform/Dispatch.h"
#include "reading/VoiceEngine.h"
#include "tests/kokoro/BusyProcesses.h"
#include "tests/kokoro/FormulaWeights.h"
#include "tests/kokoro/SafetensorsWriter.h"

namespace {

bool waitUntil(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer timer;
    timer.start();
    QTimer tick;  // wakes the wait to look at the limit
    tick.start(20);
    while (!done() && timer.elapsed() < limitMs) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

// A private home holding the model folder, its weights written on a thread that ends.
struct Home {
    QTemporaryDir home;
    QString folder = home.path() + "/Veska/quorvane/models";

    Home() {
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_STATE_HOME", (home.path() + "/.local/state").toUtf8());
        if (qEnvironmentVariableIsEmpty("QUORVANE_BUNDLE"))
            qputenv("QUORVANE_BUNDLE", (QCoreApplication::applicationDirPath() + "/../Quorvane.app").toUtf8());
        QDir().mkpath(folder);
        std::thread([this] {
            kokoro::testing::writeSafetensors((folder + "/kokoro-v1_0.safetensors").toStdString(),
                                              kokoro::testing::formulaWeights(kokoro::Config{}));
        }).join();
        QFile::copy(qEnvironmentVariable("QUORVANE_BUNDLE") + "/Resources/Voice/voices.npz", folder + "/voices.npz");
    }
};

const Home& home() {
    static Home h;
    return h;
}

const QString sentence = "The quick brown fox jumps over the lazy dog by the river.";

void ReadToFirstBuffer(benchmark::State& state) {
    home();
    const kokoro::testing::BusyProcesses busy(int(state.range(1)), false);
    // Made for this benchmark alone: destroyed, it takes its voice thread with it.
    VoiceEngine engine(kokoroSpeech());
    engine.warmUp();
    waitUntil([&] { return engine.state() != VoiceEngine::State::loading(); }, 300000);
    if (engine.state() != VoiceEngine::State::idle()) {
        state.SkipWithError("the voice did not warm up");
        return;
    }
    const std::vector<Sentence> sentences{{sentence, {0, sentence.size()}}};
    // The first buffer is scheduled when the read starts speaking. A read that fails (no sound
    // output, as without a session's sound server) gets there at once and would pass for fast.
    const auto reached = [&] {
        return engine.state() == VoiceEngine::State::speaking() ||
               engine.state().kind == VoiceEngine::State::Case::failed;
    };
    const int pauseMs = int(state.range(0));
    for (auto _ : state) {
        engine.read(sentences, 0, false);
        if (!waitUntil(reached, 60000)) state.SkipWithError("no first buffer");
        if (engine.state().kind == VoiceEngine::State::Case::failed) {
            state.SkipWithError(("the read failed: " + engine.state().message).toStdString().c_str());
            break;
        }
        state.PauseTiming();
        engine.stop();
        if (pauseMs > 0) waitUntil([] { return false; }, pauseMs);
        state.ResumeTiming();
    }
}
BENCHMARK(ReadToFirstBuffer)
    ->ArgNames({"pause_ms", "busy"})
    ->Args({0, 0})
    ->Args({5000, 0})
    ->Args({0, 2})
    ->Args({0, 4})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(8);

// The model alone on the same sentence, on a thread of its own as the engine's: what the engine
// adds is the difference.
void SynthesisAlone(benchmark::State& state) {
    const QString folder = home().folder;
    const std::shared_ptr<SpeechRuntime> runtime = kokoroSpeech();
    platform::SerialQueue thread("synthesis");
    std::unique_ptr<SpeechModel> model;
    thread.sync([&] { model = runtime->create(folder + "/kokoro-v1_0.safetensors"); });
    if (!model) {
        state.SkipWithError("the model did not load");
        return;
    }
    const VoiceStyles voices = runtime->readVoices(folder + "/voices.npz").value_or(VoiceStyles{});
    if (!voices.contains("af_heart.npy")) {
        state.SkipWithError("no voices");
        return;
    }
    std::size_t samples = 0;
    for (auto _ : state)
        thread.sync([&] {
            samples =
                model->generate(voices.at("af_heart.npy"), SpeechLanguage::americanEnglish, sentence, 1.0f, {}).size();
        });
    thread.sync([&] { model.reset(); });
    state.counters["audio_s"] = static_cast<double>(samples) / 24000;
}
BENCHMARK(SynthesisAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
