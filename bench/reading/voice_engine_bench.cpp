// Time from read to the first buffer handed to the player, for a 12-word first sentence, with the
// full-size model on formula weights, warm.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "reading/VoiceEngine.h"
#include "tests/kokoro/FormulaWeights.h"
#include "tests/kokoro/SafetensorsWriter.h"

namespace {

bool spinUntil(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limitMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// A private home holding the model folder, and the engine warmed up on it.
struct Setup {
    QTemporaryDir home;
    QString folder = home.path() + "/Veska/quorvane/models";
    std::unique_ptr<VoiceEngine> engine;

    Setup() {
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_STATE_HOME", (home.path() + "/.local/state").toUtf8());
        if (qEnvironmentVariableIsEmpty("QUORVANE_BUNDLE"))
            qputenv("QUORVANE_BUNDLE", (QCoreApplication::applicationDirPath() + "/../Quorvane.app").toUtf8());
        QDir().mkpath(folder);
        kokoro::testing::writeSafetensors((folder + "/kokoro-v1_0.safetensors").toStdString(),
                                          kokoro::testing::formulaWeights(kokoro::Config{}));
        QFile::copy(qEnvironmentVariable("QUORVANE_BUNDLE") + "/Resources/Voice/voices.npz", folder + "/voices.npz");
        engine = std::make_unique<VoiceEngine>(kokoroSpeech());
        engine->warmUp();
        spinUntil([&] { return engine->state() != VoiceEngine::State::loading(); }, 300000);
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

const QString sentence = "The quick brown fox jumps over the lazy dog by the river.";

void ReadToFirstBuffer(benchmark::State& state) {
    VoiceEngine& engine = *setup().engine;
    if (engine.state() != VoiceEngine::State::idle()) {
        state.SkipWithError("the voice did not warm up");
        return;
    }
    const std::vector<Sentence> sentences{{sentence, {0, sentence.size()}}};
    // The first buffer is scheduled when the read starts speaking (or finds no sound output).
    const auto reached = [&] {
        return engine.state() == VoiceEngine::State::speaking() || engine.state().kind == VoiceEngine::State::Case::failed;
    };
    for (auto _ : state) {
        engine.read(sentences, 0, false);
        if (!spinUntil(reached, 60000)) state.SkipWithError("no first buffer");
        state.PauseTiming();
        engine.stop();
        state.ResumeTiming();
    }
}
BENCHMARK(ReadToFirstBuffer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

// The model alone on the same sentence, on this thread: what the engine adds is the difference.
void SynthesisAlone(benchmark::State& state) {
    const std::shared_ptr<SpeechRuntime> runtime = kokoroSpeech();
    const std::unique_ptr<SpeechModel> model = runtime->create(setup().folder + "/kokoro-v1_0.safetensors");
    if (!model) {
        state.SkipWithError("the model did not load");
        return;
    }
    const VoiceStyles voices = runtime->readVoices(setup().folder + "/voices.npz").value_or(VoiceStyles{});
    if (!voices.contains("af_heart.npy")) {
        state.SkipWithError("no voices");
        return;
    }
    std::size_t samples = 0;
    for (auto _ : state)
        samples = model->generate(voices.at("af_heart.npy"), SpeechLanguage::americanEnglish, sentence, 1.0f).size();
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
