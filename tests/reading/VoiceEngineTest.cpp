#include "reading/VoiceEngine.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "StandInSpeech.h"
#include "platform/Folders.h"
#include "platform/MonitorRecorder.h"
#include "reading/Log.h"
#include "support/EventLoop.h"
#include "support/TestFiles.h"
#include "support/Undo.h"

using State = VoiceEngine::State;

// Lets a failed EXPECT_EQ print a state by name. It has to stay outside the unnamed namespace
// below, because googletest finds it through the namespace of VoiceEngine.
void PrintTo(const State& s, std::ostream* os) {
    // Indexed by the number of the kind, so the order must follow that of State::Case. A kind
    // added there without a name here would read past the end.
    static const char* names[] = {"failed", "loading", "idle", "preparing", "speaking", "paused"};
    *os << names[static_cast<int>(s.kind)];
    if (s.kind == State::Case::failed) *os << "(" << s.message.toStdString() << ")";
}

namespace {

// Seconds to samples at 24000 a second, the fraction dropped: frames(0.75) is 18000.
std::size_t frames(double seconds) { return static_cast<std::size_t>(seconds * 24000); }

// The condition is never true, so this takes the full time. Unlike a sleep it keeps the event loop
// running, so the engine's callbacks still arrive.
void wait(int ms) {
    spinUntil([] { return false; }, ms);
}

// Gives each text the range (start, length) it would have in a document where one space separates
// the sentences: "One." and "Two." get {0, 4} and {5, 4}.
std::vector<Sentence> sentencesOf(const QStringList& texts) {
    std::vector<Sentence> list;
    qsizetype at = 0;
    for (const QString& t : texts) {
        list.push_back({t, {at, t.size()}});
        at += t.size() + 1;
    }
    return list;
}

QString modelFolder() { return platform::Folders::home() + "/Veska/quorvane/models"; }

void placeModelFiles() { writeFile(modelFolder() + "/kokoro-v1_0.safetensors", {}); }

// The log's lines written since it was made, without their time stamps.
class LogSince {
public:
    // Flushes first, so that lines still waiting to be written land before start_ and are not
    // taken for this test's.
    LogSince() {
        Log::flush();
        start_ = QFileInfo(path()).size();
    }
    QStringList lines() const {
        Log::flush();
        QFile file(path());
        // A log that cannot be opened counts as having no lines.
        if (!file.open(QIODevice::ReadOnly)) return {};
        file.seek(start_);
        QStringList out;
        for (const QString& line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts))
            out << line.mid(24);  // "yyyy-MM-dd HH:mm:ss.zzz "
        return out;
    }
    // Each line is matched by itself and without its time stamp, so ^ and $ in a pattern mean the
    // start and the end of the message.
    bool has(const QString& pattern) const { return !lines().filter(QRegularExpression(pattern)).isEmpty(); }
    int count(const QString& pattern) const {
        return static_cast<int>(lines().filter(QRegularExpression(pattern)).size());
    }

private:
    static QString path() { return Log::dir() + "/app.log"; }
    qint64 start_ = 0;
};

// SetUp() only places the weights. A test then calls makeEngine() for an engine that has loaded
// nothing, or warmedUp() for one that is idle and ready.
class VoiceEngineTest : public testing::Test {
protected:
    void SetUp() override { placeModelFiles(); }

    void makeEngine() {
        engine = std::make_unique<VoiceEngine>(speech);
        engine->onStateChange = [this](State s) { states.push_back(s); };
        engine->onSentence = [this](int i) { heard.push_back(i); };
        engine->onFinished = [this] { ++finished; };
    }
    void warmedUp() {
        makeEngine();
        engine->warmUp();
        ASSERT_TRUE(spinUntil([&] { return engine->state() == State::idle(); }));
        states.clear();
    }
    // Finished reads are counted over the whole test: the second read of a test is awaited with
    // finishes(2).
    bool finishes(int count = 1, int limitMs = 10000) {
        return spinUntil([&] { return finished == count; }, limitMs);
    }
    // The sound reaching the sink since the mark, past what was already on its way.
    std::vector<float> soundAfter(std::size_t mark) { return monitor.since(mark + frames(0.06)); }

    MonitorRecorder& monitor = MonitorRecorder::of("ci_sink");
    // Declared before log and created anew for each test, so requests and counters begin at zero.
    std::shared_ptr<StandInSpeech> speech = std::make_shared<StandInSpeech>();
    std::unique_ptr<VoiceEngine> engine;
    std::vector<State> states;
    std::vector<int> heard;
    int finished = 0;
    // Made with the fixture, before the test body runs, so it covers everything the test logs.
    LogSince log;
};

TEST_F(VoiceEngineTest, ReadsEverySentenceInOrderAndFinishes) {
    warmedUp();
    const std::size_t mark = monitor.mark();
    engine->read(sentencesOf({"First one here.", "Second one.", "Third."}), 0, false);
    // Nothing has spun since read(), so the state and the first index must be set by the call
    // itself.
    EXPECT_EQ(engine->state(), State::preparing());
    EXPECT_EQ(heard, std::vector<int>{0}) << "the first index is announced before any audio";
    ASSERT_TRUE(finishes());

    EXPECT_EQ(states, (std::vector<State>{State::preparing(), State::speaking(), State::idle()}));
    EXPECT_EQ(heard, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(engine->current(), -1);
    EXPECT_EQ(engine->sentences().size(), 3u);
    EXPECT_EQ(speech->texts().mid(1), (QStringList{"First one here.", "Second one.", "Third."}));
    wait(100);
    // Three sentences of a quarter second each give 18000 frames, give or take 1200. A gap between
    // sentences or a lost one would leave that range.
    EXPECT_NEAR(static_cast<double>(MonitorRecorder::soundSpan(monitor.since(mark))), frames(0.75), frames(0.05));
    // The clearing may come after onFinished, so it is waited for and not checked at once.
    EXPECT_TRUE(spinUntil([&] { return speech->cacheCleared == 1; }));
    EXPECT_TRUE(log.has("^read #1: 3 sentences from 0, voice af_heart, speed 1\\.0$"));
    EXPECT_TRUE(log.has("^first audio \\d+\\.\\d\\ds after request$"));
    EXPECT_EQ(log.lines().last(), "finished reading");
}

TEST_F(VoiceEngineTest, SynthesisStaysOneSentenceAheadOfPlayback) {
    // Not warmed up, so the requests counted below are those of the read alone.
    makeEngine();
    speech->say = [](const QString&) { return tone(0.5); };
    engine->read(sentencesOf({"One.", "Two.", "Three.", "Four.", "Five."}), 0, false);
    ASSERT_TRUE(spinUntil([&] { return engine->state() == State::speaking(); }));
    // Half of the first sentence's 0.5 s: it is still playing, and an engine that ran further
    // ahead would have had time to ask for a third.
    wait(250);
    EXPECT_EQ(heard, std::vector<int>{0});
    EXPECT_EQ(speech->requests().size(), 2u) << "while the first sentence plays only the next one is made";
    ASSERT_TRUE(finishes());
    EXPECT_EQ(speech->requests().size(), 5u);
}

TEST_F(VoiceEngineTest, ANewReadDropsTheQueuedAudioOfTheOldOne) {
    warmedUp();
    // The loudness tells the two reads apart: 0.5 for the old one and 0.2 for the new one, so a
    // peak near 0.2 means that none of the old audio came through.
    speech->say = [](const QString& text) { return tone(0.5, text.startsWith('A') ? 0.5f : 0.2f); };
    std::size_t mark = monitor.mark();
    engine->read(sentencesOf({"A one.", "A two.", "A three."}), 0, false);
    // Makes sure the old read is really sounding, with more audio queued behind it, before it is
    // paused and replaced.
    ASSERT_TRUE(spinUntil([&] { return MonitorRecorder::soundSpan(monitor.since(mark)) > frames(0.1); }));
    engine->pauseOrResume();
    ASSERT_EQ(engine->state(), State::paused());

    mark = monitor.mark();
    engine->read(sentencesOf({"B one.", "B two."}), 0, false);
    ASSERT_TRUE(finishes());
    wait(100);
    const std::vector<float> after = soundAfter(mark);
    EXPECT_NEAR(MonitorRecorder::peak(after), 0.2f, 0.01f) << "audio of the old read played";
    // Two sentences of 0.5 s make 24000 frames, so the new read is also heard whole and not just
    // quietly.
    EXPECT_NEAR(static_cast<double>(MonitorRecorder::soundSpan(after)), frames(1.0), frames(0.08));
    // The first 0 belongs to the old read, which never reached its second sentence; 0 and 1 are
    // the new one's.
    EXPECT_EQ(heard, (std::vector<int>{0, 0, 1}));
    // The old read was one sentence ahead when it was replaced. Its third sentence is never asked
    // for.
    EXPECT_EQ(speech->texts().filter("A ").size(), 2);
    EXPECT_TRUE(log.has("^read #2: 2 sentences from 0"));
}

TEST_F(VoiceEngineTest, StopEndsTheReadAtOnceWithoutFinishing) {
    warmedUp();
    const int clearedBefore = speech->cacheCleared;
    engine->read(sentencesOf({"One.", "Two.", "Three."}), 0, false);
    ASSERT_TRUE(spinUntil([&] { return engine->state() == State::speaking(); }));
    const std::size_t mark = monitor.mark();
    engine->stop();
    EXPECT_EQ(engine->state(), State::idle());
    EXPECT_EQ(engine->current(), -1);
    // Longer than the two quarter-second sentences already made would take, so audio left in the
    // queue would be heard.
    wait(600);
    // soundAfter() leaves out the first 0.06 s (1440 frames), which may have been on their way to
    // the sink when stop() was called.
    EXPECT_EQ(MonitorRecorder::soundSpan(soundAfter(mark)), 0u);
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(heard, std::vector<int>{0});
    EXPECT_EQ(speech->requests().size(), 3u) << "no sentence made after the stop (Ready. and two)";
    EXPECT_EQ(log.lines().filter("stopped").size(), 1);
    EXPECT_TRUE(spinUntil([&] { return speech->cacheCleared == clearedBefore + 1; }));

    // In the quiet states a stop does nothing at all.
    states.clear();
    const int lines = static_cast<int>(log.lines().size());
    engine->stop();
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(log.lines().size(), lines);
}

// The quiet state a stop returns to depends on whether the voice has ever been ready: loading
// here, idle in the test above.
TEST_F(VoiceEngineTest, StopBeforeTheVoiceWasEverReadyGoesBackToLoading) {
    makeEngine();
    engine->stop();
    EXPECT_TRUE(states.empty());
    engine->read(sentencesOf({"One."}), 0, false);
    // Called without spinning in between, so the load that the read began cannot have reported
    // back yet.
    engine->stop();
    EXPECT_EQ(states, (std::vector<State>{State::preparing(), State::loading()}));
    EXPECT_FALSE(engine->isReady());
}

TEST_F(VoiceEngineTest, PuttingAwayAPausedReadKeepsItPausedAndResumingReadsItAgain) {
    warmedUp();
    speech->say = [](const QString&) { return tone(0.4); };
    engine->read(sentencesOf({"One.", "Two.", "Three."}), 0, false);
    ASSERT_TRUE(spinUntil([&] { return engine->state() == State::speaking(); }));
    engine->pauseOrResume();
    const std::size_t mark = monitor.mark();
    // Allowed while paused: the model goes, but the state and the current sentence stay, and that
    // is what lets the read be taken up again.
    engine->putAway("test");
    ASSERT_TRUE(spinUntil([&] { return log.has("^voice put away \\(test\\)$"); }));
    EXPECT_EQ(engine->state(), State::paused());
    EXPECT_EQ(engine->current(), 0);
    wait(300);
    EXPECT_EQ(MonitorRecorder::soundSpan(soundAfter(mark)), 0u);

    engine->pauseOrResume();
    ASSERT_TRUE(finishes());
    // The second preparing is there because the audio has to be made again after the put-away. A
    // plain pause and resume goes straight back to speaking.
    EXPECT_EQ(states, (std::vector<State>{State::preparing(), State::speaking(), State::paused(), State::preparing(),
                                          State::speaking(), State::idle()}));
    EXPECT_EQ(speech->created, 2);
    EXPECT_TRUE(log.has("^voice loaded again in \\d+\\.\\d\\ds$"));
    EXPECT_TRUE(log.has("^read #3: 3 sentences from 0")) << "the put-away abandoned read #1 as #2";
}

TEST_F(VoiceEngineTest, PutAwayIsIgnoredWhileSpeakingAndSilentWithoutAModel) {
    makeEngine();
    // With no model loaded there is nothing to put away, and no line may claim that there was.
    engine->putAway("nothing loaded");
    engine->read(sentencesOf({"One."}), 0, false);
    ASSERT_TRUE(spinUntil([&] { return engine->state() == State::speaking(); }));
    // Ignored, not postponed: after the read has finished there is still no line about it, and the
    // model was created once.
    engine->putAway("busy");
    ASSERT_TRUE(finishes());
    wait(100);
    EXPECT_FALSE(log.has("put away"));
    EXPECT_EQ(speech->created, 1);
}

TEST_F(VoiceEngineTest, RefusedSentencesAreTriedAgainInHalves) {
    struct Case {
        QString sentence;
        QStringList asked;
        int skipped;  // pieces left out, one log line each
    };
    const std::vector<Case> cases{
        {"one two three", {"one two three."}, 1},
        {"one two three four", {"one two three four.", "one two.", "three four."}, 0},
        {"a b c d e f g", {"a b c d e f g.", "a b c.", "d e f g.", "d e.", "f g."}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence.toStdString());
        speech = std::make_shared<StandInSpeech>();
        speech->refuses = [](const QString& text) { return text.split(' ').size() > 2; };
        speech->say = [](const QString&) { return tone(0.1); };
        finished = 0;
        // Counts the skipped pieces of this case; log would add up those of the cases before it.
        LogSince here;
        makeEngine();
        engine->read(sentencesOf({c.sentence}), 0, false);
        ASSERT_TRUE(finishes());
        EXPECT_EQ(speech->texts(), c.asked);
        EXPECT_EQ(here.count("^voice could not say a piece of \\d+ chars: refused$"), c.skipped);
    }
    // The length is that of the piece before its full stop is added: "one two three" has 13
    // characters, and "a b c" below has 5.
    EXPECT_TRUE(log.has("^voice could not say a piece of 13 chars: refused$"));
    EXPECT_TRUE(log.has("^voice could not say a piece of 5 chars: refused$"));
}

TEST_F(VoiceEngineTest, AReadThatYieldsNoAudioAtAllFinishesNormally) {
    makeEngine();
    // Empty audio is not an error: the read goes through its three sentences, never reaches
    // speaking, and still reports that it finished.
    speech->say = [](const QString&) { return std::vector<float>{}; };
    engine->read(sentencesOf({"One.", "Two.", "Three."}), 0, false);
    ASSERT_TRUE(finishes());
    EXPECT_EQ(states, (std::vector<State>{State::preparing(), State::idle()}));
    EXPECT_EQ(speech->requests().size(), 3u);
    EXPECT_EQ(log.lines().last(), "finished reading");
}

TEST_F(VoiceEngineTest, PausingBeforeTheFirstAudioHoldsItUntilResumed) {
    makeEngine();
    // Keeps the first audio away long enough for both calls below to come before it.
    speech->synthesisTime = std::chrono::milliseconds(200);
    engine->read(sentencesOf({"One."}), 0, false);
    engine->pauseOrResume();
    engine->pauseOrResume();
    ASSERT_TRUE(finishes());
    // Resuming leads to speaking without a second preparing, since the synthesis went on during
    // the pause.
    EXPECT_EQ(states, (std::vector<State>{State::preparing(), State::paused(), State::speaking(), State::idle()}));
}

TEST_F(VoiceEngineTest, AReadPausedBeforeItsAudioMakesTwoSentencesAndWaits) {
    // A read started paused and one paused right after its start must behave the same.
    for (bool startPaused : {true, false}) {
        SCOPED_TRACE(startPaused ? "started paused" : "paused while preparing");
        speech = std::make_shared<StandInSpeech>();
        finished = 0;
        makeEngine();
        const std::size_t mark = monitor.mark();
        engine->read(sentencesOf({"One.", "Two.", "Three.", "Four."}), 0, startPaused);
        if (!startPaused) engine->pauseOrResume();
        ASSERT_TRUE(spinUntil([&] { return speech->requests().size() == 2; }));
        // Time enough for a third sentence to be made or for sound to leak out, if the pause did
        // not hold them back.
        wait(400);
        EXPECT_EQ(speech->requests().size(), 2u);
        EXPECT_EQ(MonitorRecorder::soundSpan(monitor.since(mark)), 0u);
        EXPECT_EQ(finished, 0);
        EXPECT_EQ(engine->state(), State::paused());

        engine->pauseOrResume();
        ASSERT_TRUE(finishes());
        wait(100);
        // Four sentences of a quarter second make 24000 frames: nothing made during the pause is
        // lost or played twice.
        EXPECT_NEAR(static_cast<double>(MonitorRecorder::soundSpan(monitor.since(mark))), frames(1.0), frames(0.06));
        // Spins on after the end to catch a second onFinished.
        wait(100);
        EXPECT_EQ(finished, 1);
    }
}

TEST_F(VoiceEngineTest, TheVoiceIsPutAwayAfterItsIdleMinutes) {
    makeEngine();
    engine->setKeepReadyMinutes(0.005);  // 0.3 s
    // Twice the 0.3 s the voice is kept, so a countdown that ran on during speech would put it
    // away in the middle of the sentence.
    speech->say = [](const QString&) { return tone(0.6); };
    engine->warmUp();
    // 0.005 minutes are logged as 0, the number being rounded to whole minutes.
    ASSERT_TRUE(spinUntil([&] { return log.has("^voice put away \\(0 min unused\\)$"); }));
    EXPECT_EQ(engine->state(), State::idle());
    EXPECT_TRUE(engine->isReady()) << "putting the voice away does not make it unready";

    engine->read(sentencesOf({"One."}), 0, false);
    ASSERT_TRUE(finishes());
    EXPECT_EQ(log.count("put away"), 1) << "never while speaking";
    // The first model was put away, so the read had to create another, and did so without being
    // warmed up again.
    EXPECT_EQ(speech->created, 2);
    EXPECT_TRUE(spinUntil([&] { return log.count("put away") == 2; }));

    // Zero means that the voice is kept for good: 600 ms, twice the earlier limit, pass without
    // another put-away.
    engine->setKeepReadyMinutes(0);
    engine->read(sentencesOf({"One."}), 0, false);
    ASSERT_TRUE(finishes(2));
    wait(600);
    EXPECT_EQ(log.count("put away"), 2);
}

TEST_F(VoiceEngineTest, AnAudioOutputThatCannotStartFailsTheRead) {
    // Points the sound client at a socket that does not exist, so opening the output fails.
    qputenv("PULSE_SERVER", "unix:/nonexistent/quorvane-test");
    makeEngine();
    engine->read(sentencesOf({"One.", "Two."}), 0, false);
    const bool failed = spinUntil([&] { return engine->state() == State::failed("No sound output"); });
    // Undone before the assertion, which would leave the test on failure with the variable still
    // set for the tests after it.
    qunsetenv("PULSE_SERVER");
    ASSERT_TRUE(failed);
    EXPECT_TRUE(log.has("^audio engine failed: .+$"));

    // The same engine is used again: the failed state does not last, and the output is opened anew
    // for this read.
    engine->read(sentencesOf({"One."}), 0, false);
    EXPECT_TRUE(finishes()) << "the next read plays once the output is back";
}

TEST_F(VoiceEngineTest, AChangeOfOutputGoesOnFromTheCurrentSentence) {
    QProcess load;
    // One channel at 24000 a second, so that frames() fits what is recorded from this sink as
    // well.
    load.start("pactl", {"load-module", "module-null-sink", "sink_name=ci_sink_next", "rate=24000", "channels=1",
                         "format=float32le"});
    ASSERT_TRUE(load.waitForFinished());
    // pactl prints the number of the module it loaded, which is needed to unload it.
    const QString module = QString::fromUtf8(load.readAllStandardOutput()).trimmed();
    ASSERT_FALSE(module.isEmpty());
    // Runs however the test ends, a failed assertion included. The default goes back to ci_sink
    // before the other sink disappears.
    const Undo restore([module] {
        QProcess::execute("pactl", {"set-default-sink", "ci_sink"});
        QProcess::execute("pactl", {"unload-module", module});
    });
    MonitorRecorder& next = MonitorRecorder::of("ci_sink_next");
    const auto switchTo = [](const char* sink) {
        ASSERT_EQ(QProcess::execute("pactl", {"set-default-sink", sink}), 0);
    };

    warmedUp();
    speech->say = [](const QString&) { return tone(0.6); };
    const QStringList texts{"One.", "Two.", "Three."};
    engine->read(sentencesOf(texts), 0, false);
    // back() is safe to call at once, because read() announces its first index before it returns.
    ASSERT_TRUE(spinUntil([&] { return heard.back() == 1; }));
    wait(100);  // the third sentence is made by now
    const std::size_t mark = next.mark();
    switchTo("ci_sink_next");
    ASSERT_TRUE(finishes());
    wait(100);
    EXPECT_EQ(log.count("^audio output changed$"), 1);
    EXPECT_TRUE(log.has("^read #2: 3 sentences from 1, voice af_heart, speed 1\\.0$"));
    EXPECT_EQ(speech->texts().mid(1), texts) << "the sentences made already are not made again";
    // The second and third sentences at 0.6 s each, 28800 frames: the one that was interrupted is
    // played again from its start, not from where the old output broke off.
    EXPECT_NEAR(static_cast<double>(MonitorRecorder::soundSpan(next.since(mark))), frames(1.2), frames(0.08));

    // Paused, it stays paused at the same sentence.
    engine->read(sentencesOf(texts), 1, false);
    ASSERT_TRUE(spinUntil([&] { return engine->state() == State::speaking(); }));
    engine->pauseOrResume();
    switchTo("ci_sink");
    ASSERT_TRUE(spinUntil([&] { return log.count("^audio output changed$") == 2; }));
    EXPECT_EQ(engine->state(), State::paused());
    EXPECT_EQ(engine->current(), 1);
    EXPECT_TRUE(log.has("^read #4: 3 sentences from 1"));
    engine->pauseOrResume();
    EXPECT_TRUE(finishes(2));
}

TEST_F(VoiceEngineTest, NewSettingsReReadFromTheCurrentSentence) {
    warmedUp();
    speech->say = [](const QString&) { return tone(0.4); };
    engine->read(sentencesOf({"One.", "Two.", "Three."}), 0, false);
    ASSERT_TRUE(spinUntil([&] { return heard.back() == 1; }));
    // Setting the two fields does not touch the read under way; applyNewSettings() starts it again
    // from the current sentence under a new number.
    engine->voice = "bf_emma";
    engine->speed = 1.2;
    engine->applyNewSettings();
    ASSERT_TRUE(finishes());
    EXPECT_TRUE(log.has("^read #2: 3 sentences from 1, voice bf_emma, speed 1\\.2$"));
    const auto requests = speech->requests();
    EXPECT_EQ(requests.back().style, 2.0f);
    EXPECT_EQ(requests.back().language, SpeechLanguage::britishEnglish);

    engine->applyNewSettings();
    EXPECT_EQ(engine->state(), State::idle()) << "nothing to re-read when idle";
}

TEST_F(VoiceEngineTest, VoiceAndSpeedChooseStyleLanguageModelSpeedAndStretch) {
    struct Case {
        QString voice;
        double speed;
        float style;
        SpeechLanguage language;
        float modelSpeed;
        QString logged;
        double heardSeconds;
    };
    const auto gb = SpeechLanguage::britishEnglish, us = SpeechLanguage::americanEnglish;
    // The model is asked for at most 1.5 and the rest is done by stretching the sound: at speed
    // 3.0 the model gets 1.5, and its 0.6 s play twice as fast, in 0.3 s. At 1.5 and below the
    // length stays as made. A voice that is not in the archive falls back to style 1, but its
    // first letter still sets the language: British for bm_unknown, American for zz_none.
    const std::vector<Case> cases{
        {"af_heart", 1.0, 1, us, 1.0f, "1.0", 0.6},   {"bf_emma", 1.35, 2, gb, 1.35f, "1.35", 0.6},
        {"bm_unknown", 3.0, 1, gb, 1.5f, "3.0", 0.3}, {"zz_none", 0.85, 1, us, 0.85f, "0.85", 0.6},
        {"af_heart", 1.5, 1, us, 1.5f, "1.5", 0.6},
    };
    warmedUp();
    speech->say = [](const QString&) { return tone(0.6); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.voice.toStdString() + " " + c.logged.toStdString());
        engine->voice = c.voice;
        engine->speed = c.speed;
        // The cases share one engine and finished is never reset, so each waits for one more than
        // before.
        const int before = finished;
        const std::size_t mark = monitor.mark();
        engine->read(sentencesOf({"One."}), 0, false);
        ASSERT_TRUE(finishes(before + 1));
        wait(100);
        const StandInSpeech::Request r = speech->requests().back();
        EXPECT_EQ(r.style, c.style);
        EXPECT_EQ(r.language, c.language);
        EXPECT_EQ(r.speed, c.modelSpeed);
        // Escaped so that the dot in "1.0" matches only a dot.
        EXPECT_TRUE(log.has(QString("voice %1, speed %2$").arg(c.voice, QRegularExpression::escape(c.logged))));
        EXPECT_NEAR(static_cast<double>(MonitorRecorder::soundSpan(monitor.since(mark), 0.05f)), frames(c.heardSeconds),
                    frames(0.05));
    }
}

TEST_F(VoiceEngineTest, TheStartIndexIsClampedToTheList) {
    makeEngine();
    // An empty list changes nothing at all.
    engine->read({}, 0, false);
    EXPECT_TRUE(states.empty());
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(log.lines().isEmpty());

    QStringList ten;
    for (int i = 0; i < 10; ++i) ten << QString("Sentence %1.").arg(i);
    // Started paused, so neither read plays on and heard holds just the index each one announces
    // first.
    engine->read(sentencesOf(ten), -5, true);
    EXPECT_EQ(engine->current(), 0);
    engine->read(sentencesOf(ten), 12, true);
    EXPECT_EQ(engine->current(), 9);
    EXPECT_EQ(heard, (std::vector<int>{0, 9}));
    // The number also shows that the empty list above did not count as a read.
    EXPECT_TRUE(log.has("^read #2: 10 sentences from 9, voice af_heart, speed 1\\.0$"));
    engine->stop();
    EXPECT_EQ(engine->sentences().size(), 10u) << "the list outlives the read";
}

TEST_F(VoiceEngineTest, WarmUpLoadsTheVoiceAndSaysReady) {
    makeEngine();
    engine->warmUp();
    ASSERT_TRUE(spinUntil([&] { return engine->state() == State::idle(); }));
    EXPECT_TRUE(engine->isReady());
    const auto requests = speech->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].text, "Ready.");
    EXPECT_EQ(requests[0].style, 1.0f);
    EXPECT_EQ(requests[0].speed, 1.0f);
    EXPECT_EQ(speech->cacheLimited, 1);
    EXPECT_EQ(speech->weightsPath(), modelFolder() + "/kokoro-v1_0.safetensors");
    EXPECT_TRUE(log.has("^voice loaded: 2 voices$"));
    EXPECT_TRUE(log.has("^voice warm-up done in \\d+\\.\\d\\ds$"));
}

TEST_F(VoiceEngineTest, AReadDuringTheWarmUpKeepsItsState) {
    makeEngine();
    // Keeps the warm-up busy while the read arrives, so its end falls into the read.
    speech->synthesisTime = std::chrono::milliseconds(300);
    engine->warmUp();
    engine->read(sentencesOf({"One."}), 0, false);
    ASSERT_TRUE(spinUntil([&] { return log.has("warm-up done"); }));
    // The end of a warm-up normally sets idle. With a read waiting it must not, or the reader
    // would look finished before its first sentence.
    EXPECT_NE(engine->state(), State::idle());
    ASSERT_TRUE(finishes());
    EXPECT_EQ(states, (std::vector<State>{State::preparing(), State::speaking(), State::idle()}));
}

TEST_F(VoiceEngineTest, WithoutModelFilesTheVoiceCannotLoad) {
    // Takes away what SetUp() placed, so that no folder has weights.
    ASSERT_TRUE(QFile::remove(modelFolder() + "/kokoro-v1_0.safetensors"));
    makeEngine();
    engine->warmUp();
    ASSERT_TRUE(spinUntil([&] { return engine->state() == State::failed("The voice could not load."); }));
    EXPECT_FALSE(engine->isReady());
    EXPECT_TRUE(log.has("^voice files not found$"));
    EXPECT_TRUE(log.has("^voice warm-up FAILED in \\d+\\.\\d\\ds$"));

    engine->read(sentencesOf({"One."}), 0, false);
    // The three are failed from the warm-up, then preparing and failed from this read.
    ASSERT_TRUE(spinUntil([&] { return states.size() == 3; }));
    EXPECT_EQ(states.back(), State::failed("The voice could not load."));
    EXPECT_EQ(log.count("^voice files not found$"), 2) << "each read looks again";
    // The search for the files fails first, so the runtime is never asked for a model.
    EXPECT_EQ(speech->created, 0);
}

TEST_F(VoiceEngineTest, TheBundlesModelComesFirst) {
    QTemporaryDir bundle;
    writeFile(bundle.path() + "/Info.json", "{}");
    // SetUp() has put weights in the home folder too, so both places have them and the order of
    // the search decides.
    writeFile(bundle.path() + "/Resources/Voice/kokoro-v1_0.safetensors", {});
    const QByteArray saved = qgetenv("QUORVANE_BUNDLE");
    qputenv("QUORVANE_BUNDLE", bundle.path().toUtf8());
    makeEngine();
    engine->warmUp();
    const bool ready = spinUntil([&] { return engine->state() == State::idle(); });
    // Restored before the assertion, so that a failure does not leave the variable pointing at a
    // folder that is about to be deleted.
    qputenv("QUORVANE_BUNDLE", saved);
    ASSERT_TRUE(ready);
    EXPECT_EQ(speech->weightsPath(), bundle.path() + "/Resources/Voice/kokoro-v1_0.safetensors");
}

// Needs neither engine nor sound, so it does without the fixture.
TEST(VoiceEngineText, TheSentenceEndsInAClosingMark) {
    // The last character that counts is found by looking back past spaces, quotes and brackets. If
    // it is a closing mark the text stays as it is; otherwise the full stop goes at the very end,
    // even after a line break. Text with nothing but spaces or quotes stays unchanged. A letter
    // with a combining accent counts as a letter, and a dot with an accent on it does not count as
    // a full stop.
    const std::vector<std::pair<QString, QString>> cases{
        {"Hello", "Hello."},
        {"Hello!", "Hello!"},
        {"Wait\u2026", "Wait\u2026"},
        {"Note:", "Note:"},
        {"(see above)", "(see above)."},
        {"He said \u201Cyes.\u201D", "He said \u201Cyes.\u201D"},
        {"Yes \u00BB", "Yes \u00BB."},
        {"Hello \"there\"  \n", "Hello \"there\"  \n."},
        {"   ", "   "},
        {"\")'", "\")'"},
        {"", ""},
        {"e\u0301", "e\u0301."},
        {".\u0301", ".\u0301."},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(VoiceEngine::withClosingFullStop(text), expected) << text.toStdString();
}

}  // namespace
