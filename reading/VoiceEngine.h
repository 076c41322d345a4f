#pragma once
// Reads a list of sentences aloud with the neural voice: synthesis on the voice queue at most one
// sentence ahead of playback, playback on the main thread, and the model loaded, warmed up and put
// away as it is needed. Every public member is called on the main thread; every callback comes there.
#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <vector>

#include "platform/Dispatch.h"
#include "reading/Sentences.h"
#include "reading/SpeechRuntime.h"

namespace platform {
class AudioEngine;
}

class VoiceEngine {
public:
    struct State {
        enum class Case { failed, loading, idle, preparing, speaking, paused };
        Case kind = Case::loading;
        QString message;  // what the user is shown, for failed only

        static State failed(QString message) { return {Case::failed, std::move(message)}; }
        static State loading() { return {Case::loading, {}}; }
        static State idle() { return {Case::idle, {}}; }
        static State preparing() { return {Case::preparing, {}}; }
        static State speaking() { return {Case::speaking, {}}; }
        static State paused() { return {Case::paused, {}}; }
        bool operator==(const State&) const = default;
        bool isBusy() const { return kind == Case::preparing || kind == Case::speaking || kind == Case::paused; }
    };

    explicit VoiceEngine(std::shared_ptr<SpeechRuntime> runtime);
    ~VoiceEngine();
    VoiceEngine(const VoiceEngine&) = delete;
    VoiceEngine& operator=(const VoiceEngine&) = delete;

    void read(const std::vector<Sentence>& list, int from, bool startPaused);
    void pauseOrResume();
    void stop();
    void applyNewSettings();
    void warmUp();
    void putAway(const QString& why);

    std::function<void(State)> onStateChange;
    std::function<void(int)> onSentence;
    std::function<void()> onFinished;

    const State& state() const { return state_; }
    const std::vector<Sentence>& sentences() const { return sentences_; }
    int current() const { return current_; }
    bool isReady() const { return isReady_; }
    QString voice = "af_heart";
    double speed = 1.0;
    double keepReadyMinutes() const { return keepReadyMinutes_; }
    void setKeepReadyMinutes(double minutes);

    // The text handed to the model ends in a closing mark, so the voice ends the sentence; exposed for tests.
    static QString withClosingFullStop(const QString& text);

private:
    using Slots = std::counting_semaphore<>;

    void setState(State next);
    void produce(std::int64_t g, int start, const std::vector<Sentence>& list, const std::shared_ptr<Slots>& sem,
                 const QString& voiceId, float modelSpeed);
    // A sentence's audio: made again only when it is not among the last ones made.
    std::vector<float> sentenceAudio(const QString& text, const QString& voiceId, float modelSpeed,
                                     const std::function<bool()>& stopRequested);
    // Empty when the text cannot be said, or when `stopRequested` ends the synthesis early.
    std::vector<float> make(const QString& text, const QString& voiceId, float modelSpeed,
                            const std::function<bool()>& stopRequested);
    void schedule(std::vector<float> samples, int index, bool last, std::int64_t g);
    // Tells the word fixes which words the read writes in lower case; on the queue.
    static void noteWords(const std::vector<Sentence>& list);
    void playedBack(std::int64_t g, const std::shared_ptr<Slots>& sem);
    void finishIfDone();
    static std::optional<QString> voiceFolder();
    bool loadIfNeeded();
    void updatePutAwayTimer();
    void outputChanged();
    std::int64_t generation();
    std::int64_t abandonRead();
    void stopAudio();
    void clearCacheLater();
    void onMain(std::function<void()> step);

    std::shared_ptr<SpeechRuntime> runtime_;
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);

    State state_ = State::loading();
    std::vector<Sentence> sentences_;
    int current_ = -1;
    bool isReady_ = false;
    std::unique_ptr<platform::SerialQueue> queue;
    std::unique_ptr<SpeechModel> tts;  // voice queue only
    bool loadedBefore = false;         // voice queue only
    double keepReadyMinutes_ = 15;
    std::optional<platform::WorkItem> putAwayTimer;
    VoiceStyles voiceStyles;  // voice queue only
    // The last sentences made, newest last (voice queue only): a read started again near where
    // another stopped (a move by sentence, a new output) takes them instead of waiting for the voice.
    struct Made {
        QString text;
        QString voiceId;
        float modelSpeed;
        std::vector<float> samples;
    };
    std::deque<Made> lastMade;
    // The audio engine with its player and time-pitch stage, in 24 kHz mono float.
    std::unique_ptr<platform::AudioEngine> engine;
    std::mutex lock;  // guards _generation alone
    std::int64_t _generation = 0;
    std::shared_ptr<Slots> readSlots;  // the current read's; none until the first read
    std::deque<int> playing;
    bool allMade = false;
    bool pendingPause = false;
    std::chrono::steady_clock::time_point requestedAt = std::chrono::steady_clock::now();
};
