// The engine with the real runtime: the reduced-configuration model on formula weights, the
// converter, the voice archive and the null sink.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <semaphore>
#include <thread>

#include "platform/Folders.h"
#include "platform/MonitorRecorder.h"
#include "reading/Log.h"
#include "reading/VoiceEngine.h"
#include "support/EventLoop.h"
#include "support/TestFiles.h"
#include "support/Undo.h"
#include "tests/kokoro/FormulaWeights.h"
#include "tests/kokoro/SafetensorsWriter.h"

namespace {

// The real runtime, with what each request gave: its samples, how often the model asked whether
// to stop, and whether it stopped. `onStopCheck`, set before a read, is called on the voice's
// thread at each of those questions with its number.
class CountingSpeech : public SpeechRuntime {
public:
    struct Synthesis {
        std::size_t samples = 0;
        int stopChecks = 0;
        bool stopped = false;
    };

    // Wraps the given runtime and passes each call on, so the engine hears real synthesis while
    // the test learns how many samples to expect at the sink.
    explicit CountingSpeech(std::shared_ptr<SpeechRuntime> real) : real_(std::move(real)) {}

    std::vector<Synthesis> syntheses() const {
        std::lock_guard hold(mutex_);
        return syntheses_;
    }
    std::vector<std::size_t> lengths() const {
        std::vector<std::size_t> lengths;
        for (const Synthesis& s : syntheses()) lengths.push_back(s.samples);
        return lengths;
    }
    std::function<void(int)> onStopCheck;

    std::unique_ptr<SpeechModel> create(const QString& weightsPath) override {
        std::unique_ptr<SpeechModel> real = real_->create(weightsPath);
        // A failed load stays a null model. Wrapped, it would look like a loaded one and crash at
        // the first request.
        if (!real) return nullptr;
        return std::make_unique<Model>(std::move(real), *this);
    }
    std::optional<VoiceStyles> readVoices(const QString& path) override { return real_->readVoices(path); }
    void setCacheLimit(std::size_t bytes) override { real_->setCacheLimit(bytes); }
    void clearCache() override { real_->clearCache(); }

private:
    class Model : public SpeechModel {
    public:
        Model(std::unique_ptr<SpeechModel> real, CountingSpeech& owner) : real_(std::move(real)), owner_(owner) {}
        std::vector<float> generate(const VoiceStyle& style, SpeechLanguage language, const QString& text, float speed,
                                    const std::function<bool()>& stopRequested) override {
            Synthesis made;
            const auto counted = [&] {
                ++made.stopChecks;
                if (owner_.onStopCheck) owner_.onStopCheck(made.stopChecks);
                return stopRequested();
            };
            try {
                std::vector<float> samples = real_->generate(style, language, text, speed, counted);
                made.samples = samples.size();
                owner_.add(made);
                return samples;
            } catch (...) {
                made.stopped = stopRequested();
                owner_.add(made);
                throw;
            }
        }

    private:
        std::unique_ptr<SpeechModel> real_;
        CountingSpeech& owner_;
    };

    void add(const Synthesis& s) {
        std::lock_guard hold(mutex_);
        syntheses_.push_back(s);
    }

    std::shared_ptr<SpeechRuntime> real_;
    mutable std::mutex mutex_;
    std::vector<Synthesis> syntheses_;
};

QString modelFolder() { return platform::Folders::home() + "/Veska/quorvane/models"; }

// Every folder the weights may be put in, emptied.
void clearVoiceFolders() {
    for (const QString& folder : {modelFolder(), platform::Folders::applicationSupport() + "/Quorvane/Voice"}) {
        QFile::remove(folder + "/kokoro-v1_0.safetensors");
        QFile::remove(folder + "/voices.npz");
    }
}

// The formula weights of the reduced configuration, written once.
const QString& smallWeights() {
    static const QString path = [] {
        const QString file = platform::Folders::home() + "/small-weights.safetensors";
        kokoro::testing::writeSafetensors(file.toStdString(),
                                          kokoro::testing::formulaWeights(kokoro::testing::smallConfig()));
        return file;
    }();
    return path;
}

bool placeWeights(const QString& folder) {
    QDir().mkpath(folder);
    return QFile::copy(smallWeights(), folder + "/kokoro-v1_0.safetensors");
}

void placeSmallModel() {
    clearVoiceFolders();
    ASSERT_TRUE(placeWeights(modelFolder()));
    ASSERT_TRUE(QFile::copy(QUORVANE_DATA_DIR "/voice/voices.npz", modelFolder() + "/voices.npz"));
}

// The build's bundle without any weights a person may have put into it: its Resources/ links to
// everything the build put there but the folder Voice/, which holds the voice archive or nothing.
class BundleWithoutWeights {
public:
    explicit BundleWithoutWeights(bool withVoices) {
        const QString resources = dir_.path() + "/Resources";
        QDir().mkpath(resources + "/Voice");
        QFile::link(built_ + "/Info.json", dir_.path() + "/Info.json");
        for (const QString& entry : QDir(built_ + "/Resources").entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            if (entry != "Voice") QFile::link(built_ + "/Resources/" + entry, resources + "/" + entry);
        if (withVoices) QFile::link(built_ + "/Resources/Voice/voices.npz", resources + "/Voice/voices.npz");
    }
    QString voiceFolder() const { return dir_.path() + "/Resources/Voice"; }

private:
    const QString built_ = qEnvironmentVariable("QUORVANE_BUNDLE");
    QTemporaryDir dir_;
    ScopedEnv env_{"QUORVANE_BUNDLE", dir_.path().toUtf8()};
};

// Gives the log from a byte offset taken earlier with logSize(). The flush comes first so that
// lines still held in memory are in the file. An unreadable log gives an empty string.
QString logSince(qint64 offset) {
    Log::flush();
    QFile log(Log::dir() + "/app.log");
    if (!log.open(QIODevice::ReadOnly) || !log.seek(offset)) return {};
    return QString::fromUtf8(log.readAll());
}

qint64 logSize() {
    Log::flush();
    return QFileInfo(Log::dir() + "/app.log").size();
}

// Good voices beside a weights file that is cut off, or holds the wrong tensors: the load fails
// and says why, instead of a ready voice that reads every sentence in silence.
TEST(VoiceEngineWithKokoro, DamagedWeightsFailTheLoad) {
    placeSmallModel();
    const QString weights = modelFolder() + "/kokoro-v1_0.safetensors";
    const struct {
        const char* name;
        std::function<void()> damage;
        QString why;
    } damages[] = {
        {"cut off", [&] { ASSERT_TRUE(QFile::resize(weights, QFileInfo(weights).size() / 2)); }, weights + ": "},
        {"other tensors",
         [&] {
             kokoro::testing::writeSafetensors(weights.toStdString(), {{"bert.unknown", {2}, {1.0f, 2.0f}}});
         },
         " is missing"},
    };
    for (const auto& [name, damage, why] : damages) {
        SCOPED_TRACE(name);
        damage();
        const qint64 mark = logSize();
        VoiceEngine engine(kokoroSpeech(kokoro::testing::smallConfig()));
        engine.warmUp();
        ASSERT_TRUE(spinUntil([&] { return engine.state() != VoiceEngine::State::loading(); }, 60000));
        EXPECT_EQ(engine.state(), VoiceEngine::State::failed("The voice could not load."));
        EXPECT_FALSE(engine.isReady());
        const QString lines = logSince(mark);
        const qsizetype unreadable = lines.indexOf(" voice model unreadable: ");
        ASSERT_GE(unreadable, 0) << lines.toStdString();
        EXPECT_TRUE(lines.mid(unreadable, lines.indexOf('\n', unreadable) - unreadable).contains(why))
            << lines.toStdString();
        EXPECT_TRUE(lines.contains(" voice warm-up FAILED in ")) << lines.toStdString();
        EXPECT_FALSE(lines.contains("voice loaded")) << lines.toStdString();
    }
}

TEST(VoiceEngineWithKokoro, ReadsThreeSentencesAloud) {
    placeSmallModel();
    MonitorRecorder& monitor = MonitorRecorder::of("ci_sink");
    auto speech = std::make_shared<CountingSpeech>(kokoroSpeech(kokoro::testing::smallConfig()));
    VoiceEngine engine(speech);
    int finished = 0;
    engine.onFinished = [&] { ++finished; };
    engine.warmUp();
    ASSERT_TRUE(spinUntil([&] { return engine.state() == VoiceEngine::State::idle(); }, 60000));
    ASSERT_EQ(speech->lengths().size(), 1u) << "the warm-up says Ready.";

    const std::size_t mark = monitor.mark();
    engine.read({{"The cat sat on the mat.", {0, 23}},
                 {"It was a sunny day.", {24, 19}},
                 {"Birds sang in the trees.", {44, 24}}},
                0, false);
    ASSERT_TRUE(spinUntil([&] { return finished == 1; }, 60000));
    EXPECT_EQ(engine.state(), VoiceEngine::State::idle());
    spinUntil([] { return false; }, 150);

    const std::vector<std::size_t> lengths = speech->lengths();
    ASSERT_EQ(lengths.size(), 4u);
    std::size_t expected = 0;
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_GT(lengths[i], 0u);
        expected += lengths[i];
    }
    const std::vector<float> heard = monitor.since(mark);
    EXPECT_GT(MonitorRecorder::peak(heard), 0.05f);
    // Sentences may reach the sink with pauses between them while the next one is made.
    EXPECT_NEAR(static_cast<double>(MonitorRecorder::soundLength(heard, 1200)), static_cast<double>(expected),
                0.1 * static_cast<double>(expected) + 1200);
}

// A person who places or downloads only the weights file: the voices come from the bundle.
TEST(VoiceEngineWithKokoro, WeightsInEachPlaceReadWithTheBundlesVoices) {
    BundleWithoutWeights bundle(true);
    const QString places[] = {bundle.voiceFolder(), modelFolder(),
                              platform::Folders::applicationSupport() + "/Quorvane/Voice"};
    for (const QString& place : places) {
        SCOPED_TRACE(place.toStdString());
        clearVoiceFolders();
        ASSERT_TRUE(placeWeights(place));
        Undo removed([&] { QFile::remove(place + "/kokoro-v1_0.safetensors"); });
        const qint64 mark = logSize();
        auto speech = std::make_shared<CountingSpeech>(kokoroSpeech(kokoro::testing::smallConfig()));
        VoiceEngine engine(speech);
        int finished = 0;
        engine.onFinished = [&] { ++finished; };
        engine.warmUp();
        ASSERT_TRUE(spinUntil([&] { return engine.state() != VoiceEngine::State::loading(); }, 60000));
        ASSERT_EQ(engine.state(), VoiceEngine::State::idle()) << logSince(mark).toStdString();
        EXPECT_TRUE(logSince(mark).contains(" voice loaded: 13 voices\n")) << logSince(mark).toStdString();
        engine.read({{"The cat sat on the mat.", {0, 23}}}, 0, false);
        ASSERT_TRUE(spinUntil([&] { return finished == 1; }, 60000));
        ASSERT_EQ(speech->lengths().size(), 2u);
        EXPECT_GT(speech->lengths()[1], 0u);
    }
}

// A voice archive that is damaged, or missing everywhere, fails the load and names the file.
TEST(VoiceEngineWithKokoro, AnUnreadableVoiceArchiveFailsTheLoad) {
    const struct {
        const char* name;
        bool bundleHasVoices;
        QByteArray besideWeights;  // empty: no archive beside the weights
        bool namedBeside;
    } cases[] = {
        {"damaged beside the weights", true, "not a zip archive", true},
        {"in neither folder", false, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BundleWithoutWeights bundle(c.bundleHasVoices);
        clearVoiceFolders();
        ASSERT_TRUE(placeWeights(modelFolder()));
        Undo removed(clearVoiceFolders);
        if (!c.besideWeights.isEmpty()) writeFile(modelFolder() + "/voices.npz", c.besideWeights);
        const QString named = (c.namedBeside ? modelFolder() : bundle.voiceFolder()) + "/voices.npz";
        const qint64 mark = logSize();
        VoiceEngine engine(kokoroSpeech(kokoro::testing::smallConfig()));
        engine.warmUp();
        ASSERT_TRUE(spinUntil([&] { return engine.state() != VoiceEngine::State::loading(); }, 60000));
        EXPECT_EQ(engine.state(), VoiceEngine::State::failed("The voice could not load."));
        const QString lines = logSince(mark);
        EXPECT_TRUE(lines.contains(" voice archive unreadable: cannot read " + named + ": ")) << lines.toStdString();
        EXPECT_TRUE(lines.contains(" voice warm-up FAILED in ")) << lines.toStdString();
    }
}

// An engine on the real runtime, warmed up, that has started a read of one long sentence and is
// held at the model's second question whether to stop, until `release`.
struct HeldRead {
    std::atomic<bool> reached = false;
    std::counting_semaphore<> released{0};
    std::shared_ptr<CountingSpeech> speech =
        std::make_shared<CountingSpeech>(kokoroSpeech(kokoro::testing::smallConfig()));
    std::unique_ptr<VoiceEngine> engine = std::make_unique<VoiceEngine>(speech);
    int whole = 0;  // the questions of a synthesis that runs to its end

    ~HeldRead() {
        release();  // a test that failed early leaves the voice's thread held
        engine.reset();
    }

    void start() {
        placeSmallModel();
        engine->warmUp();
        ASSERT_TRUE(spinUntil([&] { return engine->state() == VoiceEngine::State::idle(); }, 60000));
        ASSERT_EQ(speech->syntheses().size(), 1u) << "the warm-up says Ready.";
        whole = speech->syntheses()[0].stopChecks;
        ASSERT_GT(whole, 4) << "asked between the layers";
        speech->onStopCheck = [this](int check) {
            if (check != 2) return;
            reached = true;
            released.acquire();
        };
        const QString text = "The old cat sat on the warm mat by the door and watched the birds in the tall trees.";
        engine->read({{text, {0, text.size()}}}, 0, false);
        ASSERT_TRUE(spinUntil([&] { return reached.load(); }, 60000));
    }
    void release() { released.release(); }
    CountingSpeech::Synthesis read() const { return speech->syntheses().back(); }
};

// A stop while a sentence is made ends its synthesis at the model's next layer, so that what the
// voice's thread is asked next (here a put-away) runs at once, not after the sentence.
TEST(VoiceEngineWithKokoro, StopEndsTheSynthesisUnderWay) {
    HeldRead held;
    ASSERT_NO_FATAL_FAILURE(held.start());
    const qint64 mark = logSize();
    held.engine->stop();
    held.engine->putAway("test");
    held.release();
    ASSERT_TRUE(spinUntil([&] { return logSince(mark).contains("voice put away (test)"); }, 60000));
    ASSERT_EQ(held.speech->syntheses().size(), 2u);
    EXPECT_TRUE(held.read().stopped);
    EXPECT_EQ(held.read().stopChecks, 2) << "stopped at the first question after the stop";
    EXPECT_FALSE(logSince(mark).contains("could not say")) << "a stopped sentence is not split and tried again";
}

// Quitting while a sentence is made ends its synthesis too: the engine goes within a layer.
TEST(VoiceEngineWithKokoro, QuitEndsTheSynthesisUnderWay) {
    HeldRead held;
    ASSERT_NO_FATAL_FAILURE(held.start());
    // Released while the engine is being destroyed, which waits for the voice's thread.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        held.release();
    });
    held.engine.reset();
    releaser.join();
    ASSERT_EQ(held.speech->syntheses().size(), 2u);
    EXPECT_TRUE(held.read().stopped);
    EXPECT_LT(held.read().stopChecks, held.whole);
}

}  // namespace
