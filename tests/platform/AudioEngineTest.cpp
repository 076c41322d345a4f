/*
 * Plays sine tones through a real AudioEngine and records what reaches the ci_sink output, so the
 * checks rest on sound heard and not on engine state alone. A playback test takes a mark in the
 * recording, schedules tones, turns the event loop until a completion or enough sound arrives, and
 * measures what was recorded since the mark. Sound needs both start() and play(). The last tests
 * change the default output under a running engine and start one with no server to reach.
 */
#include "platform/AudioEngine.h"

#include <QProcess>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

#include "platform/MonitorRecorder.h"
#include "support/EventLoop.h"
#include "support/Undo.h"

using platform::AudioEngine;

namespace {

constexpr std::size_t rate = AudioEngine::sampleRate;

// A sine of seconds times rate samples, any fraction cut off; the amplitude is the peak the
// recording should show.
std::vector<float> tone(double seconds, double hz, float amplitude) {
    std::vector<float> s(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate));
    return s;
}

std::size_t frames(double seconds) { return static_cast<std::size_t>(seconds * rate); }

// Returns void because ASSERT_EQ leaves the function with a plain return; a failed command is
// reported, but the calling test goes on.
void pactl(const QStringList& args) { ASSERT_EQ(QProcess::execute("pactl", args), 0) << args.join(' ').toStdString(); }

void wait(int ms) {
    // The condition is never true, so this lasts the full time while events are still handled.
    spinUntil([] { return false; }, ms);
}

class AudioEngineTest : public testing::Test {
protected:
    MonitorRecorder& monitor = MonitorRecorder::of("ci_sink");
    AudioEngine engine;
};

TEST_F(AudioEngineTest, PlaysBuffersInOrderAndCompletesEachAfterItsLastFrame) {
    std::vector<int> done;
    std::size_t heardAtFirst = 0;
    const std::size_t mark = monitor.mark();
    ASSERT_TRUE(engine.start());
    EXPECT_TRUE(engine.isRunning());
    engine.scheduleBuffer(tone(0.4, 440, 0.5f), [&] {
        done.push_back(1);
        heardAtFirst = MonitorRecorder::soundSpan(monitor.since(mark));
    });
    engine.scheduleBuffer(tone(0.3, 660, 0.25f), [&] { done.push_back(2); });
    wait(200);
    EXPECT_EQ(MonitorRecorder::soundSpan(monitor.since(mark)), 0u) << "nothing plays before play()";
    engine.play();
    ASSERT_TRUE(spinUntil([&] { return done.size() == 2; }, 5000));
    EXPECT_EQ(done, (std::vector<int>{1, 2}));
    // The completion took this measurement itself: of the 0.4 s tone more than 0.3 s must have
    // been recorded by then, which leaves the recorder up to 0.1 s of lag.
    EXPECT_GT(heardAtFirst, frames(0.3)) << "the first completion came before its sound was played";

    wait(150);
    const std::vector<float> heard = monitor.since(mark);
    const std::size_t span = MonitorRecorder::soundSpan(heard);
    EXPECT_NEAR(static_cast<double>(span), frames(0.7), frames(0.03));
    const auto start = std::find_if(heard.begin(), heard.end(), [](float x) { return std::fabs(x) > 0.01f; });
    // The first tone lasts from 0 to 0.4 s and the second from 0.4 to 0.7 s. The cuts, 0 to 0.35 s
    // and 0.45 to 0.65 s, keep clear of the change, so each holds one loudness.
    const std::vector<float> first(start, start + frames(0.35)), second(start + frames(0.45), start + frames(0.65));
    EXPECT_NEAR(MonitorRecorder::peak(first), 0.5f, 0.01f);
    EXPECT_NEAR(MonitorRecorder::peak(second), 0.25f, 0.01f);
}

TEST_F(AudioEngineTest, PauseKeepsQueuedSoundAndResumeGoesOnWhereItStopped) {
    bool done = false;
    const std::size_t mark = monitor.mark();
    ASSERT_TRUE(engine.start());
    engine.scheduleBuffer(tone(0.8, 440, 0.5f), [&] { done = true; });
    engine.play();
    ASSERT_TRUE(spinUntil([&] { return MonitorRecorder::soundSpan(monitor.since(mark)) > frames(0.2); }));
    engine.pause();
    EXPECT_FALSE(engine.isPlaying());
    // Lets sound already on its way to the output die out, so the silence check starts after it.
    wait(150);
    const std::size_t pausedAt = monitor.mark();
    wait(300);
    EXPECT_EQ(MonitorRecorder::soundSpan(monitor.since(pausedAt)), 0u) << "sound went on while paused";
    EXPECT_FALSE(done);

    engine.play();
    ASSERT_TRUE(spinUntil([&] { return done; }, 5000));
    wait(150);
    const std::vector<float> heard = monitor.since(mark);
    // Counts loud samples, since the time from first to last sound would include the pause.
    std::size_t loud = 0;
    for (float x : heard) loud += std::fabs(x) > 0.01f;
    // Every sample played once: nothing lost or repeated around the pause.
    EXPECT_NEAR(static_cast<double>(loud), 0.987 * frames(0.8), frames(0.02));
}

TEST_F(AudioEngineTest, StoppingDropsQueuedBuffersAndTheirCompletions) {
    int completions = 0;
    ASSERT_TRUE(engine.start());
    std::size_t mark = monitor.mark();
    engine.scheduleBuffer(tone(1.0, 440, 0.5f), [&] { ++completions; });
    engine.scheduleBuffer(tone(1.0, 440, 0.5f), [&] { ++completions; });
    engine.play();
    ASSERT_TRUE(spinUntil([&] { return MonitorRecorder::soundSpan(monitor.since(mark)) > frames(0.1); }));

    // The player's stop: the old sound must not come back on the next play.
    engine.stopPlayer();
    EXPECT_TRUE(engine.isRunning());
    wait(100);
    mark = monitor.mark();
    // The new completion adds 10 and the dropped ones 1 each, so a total of exactly 10 shows that
    // only the new one ran.
    engine.scheduleBuffer(tone(0.3, 440, 0.2f), [&] { completions += 10; });
    engine.play();
    ASSERT_TRUE(spinUntil([&] { return completions == 10; }, 5000));
    wait(100);
    const std::vector<float> afterStop = monitor.since(mark);
    // The dropped tones peak at 0.5, so a peak of 0.2 shows that none of them was played on.
    EXPECT_NEAR(MonitorRecorder::peak(afterStop), 0.2f, 0.01f);
    EXPECT_NEAR(static_cast<double>(MonitorRecorder::soundSpan(afterStop)), frames(0.3), frames(0.03));

    // The engine's stop.
    engine.scheduleBuffer(tone(1.0, 440, 0.5f), [&] { ++completions; });
    mark = monitor.mark();
    // No new play() is needed: the player is still playing from the call above, so the buffer
    // starts by itself.
    ASSERT_TRUE(spinUntil([&] { return MonitorRecorder::soundSpan(monitor.since(mark)) > frames(0.1); }));
    engine.stop();
    EXPECT_FALSE(engine.isRunning());
    EXPECT_FALSE(engine.isPlaying());
    wait(100);
    mark = monitor.mark();
    // Longer than the 1 s buffer, so any rest of it would be heard within this time.
    wait(1200);
    EXPECT_EQ(MonitorRecorder::soundSpan(monitor.since(mark)), 0u);
    EXPECT_EQ(completions, 10);

    // Started again, it plays only what is scheduled from then on.
    ASSERT_TRUE(engine.start());
    engine.scheduleBuffer(tone(0.1, 440, 0.5f), [&] { completions += 100; });
    engine.play();
    EXPECT_TRUE(spinUntil([&] { return completions == 110; }, 5000));
}

TEST_F(AudioEngineTest, FasterRateShortensTheSoundAndKeepsItsPitch) {
    bool done = false;
    engine.setRate(2.0f);
    engine.setBypassed(false);
    ASSERT_TRUE(engine.start());
    const std::size_t mark = monitor.mark();
    engine.scheduleBuffer(tone(1.2, 440, 0.5f), [&] { done = true; });
    engine.play();
    ASSERT_TRUE(spinUntil([&] { return done; }, 5000));
    wait(200);
    const std::vector<float> heard = monitor.since(mark);
    EXPECT_NEAR(static_cast<double>(MonitorRecorder::soundSpan(heard, 0.05f)), frames(0.6), frames(0.05));

    // Zero crossings over the middle of the sound: 880 a second for 440 Hz.
    const auto start = std::find_if(heard.begin(), heard.end(), [](float x) { return std::fabs(x) > 0.05f; });
    int crossings = 0;
    // Each change of sign between neighbours counts as one: 440 Hz gives 2 * 440 * 0.4 = 352 over
    // these 0.4 s. Sound merely played twice as fast would be at 880 Hz and give 704.
    for (auto it = start + frames(0.1); it < start + frames(0.5); ++it) crossings += (*it < 0) != (*(it + 1) < 0);
    EXPECT_NEAR(crossings / 0.4, 880, 30);
}

TEST_F(AudioEngineTest, NoticesANewDefaultOutputAndTheLossOfTheOneInUse) {
    int notices = 0;
    QObject::connect(&engine, &AudioEngine::configurationChanged, [&] { ++notices; });
    ASSERT_TRUE(engine.start());
    QProcess load;
    load.start("pactl", {"load-module", "module-null-sink", "sink_name=ci_sink_other", "rate=24000", "channels=1",
                         "format=float32le"});
    ASSERT_TRUE(load.waitForFinished());
    const QString module = QString::fromUtf8(load.readAllStandardOutput()).trimmed();
    ASSERT_FALSE(module.isEmpty());
    const Undo restore([module] {
        QProcess unload;  // its output is not shown: the test unloads the module itself when all goes well
        unload.start("pactl", {"unload-module", module});
        unload.waitForFinished();
        QProcess::execute("pactl", {"set-default-sink", "ci_sink"});
    });
    wait(100);
    EXPECT_EQ(notices, 0) << "a new device that is not the default changes nothing";
    EXPECT_TRUE(engine.isRunning());

    pactl({"set-default-sink", "ci_sink_other"});
    ASSERT_TRUE(spinUntil([&] { return notices > 0; }));
    EXPECT_FALSE(engine.isRunning()) << "the engine stops on a change of output";

    // Started again it plays on the new default; removing that device is a change too.
    wait(100);
    ASSERT_TRUE(engine.start());
    // One change may give several notices, so the count so far is the base and not a fixed number.
    const int before = notices;
    pactl({"unload-module", module});
    ASSERT_TRUE(spinUntil([&] { return notices > before; }));
    EXPECT_FALSE(engine.isRunning());
    pactl({"set-default-sink", "ci_sink"});
    ASSERT_TRUE(engine.start());
}

TEST(AudioEngineWithoutServer, StartFailsWithTheReason) {
    qputenv("PULSE_SERVER", "unix:/nonexistent/quorvane-test");
    AudioEngine engine;
    QString error;
    EXPECT_FALSE(engine.start(&error));
    // Unset before the remaining checks, so engines made later do not look for the missing server.
    qunsetenv("PULSE_SERVER");
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(engine.isRunning());
}

}  // namespace
