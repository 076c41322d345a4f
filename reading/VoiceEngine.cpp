/*
 * Carries each sentence from the voice queue, where produce has it synthesized, to the main
 * thread, where schedule hands it to the player; playedBack then moves the read on to the next
 * one. A semaphore made for each read stops synthesis from running far ahead of playback.
 * Cancelling means counting up a generation number: the steps of a read carry the number it began
 * with and drop out once it no longer matches. The model is loaded by the first queue step that
 * needs it and released by putAway, so a later read simply loads it again.
 */
#include "reading/VoiceEngine.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <charconv>
#include <limits>

#include "platform/AudioEngine.h"
#include "platform/Bundle.h"
#include "platform/Folders.h"
#include "platform/Unicode.h"
#include "reading/Log.h"
#include "speech_text/PronunciationStore.h"
#include "speech_text/TextTidy.h"
#include "speech_text/WordFixes.h"

namespace {

using Clock = std::chrono::steady_clock;

// 128 MiB, passed to the runtime before each model load.
constexpr std::size_t modelCacheLimit = 134217728;
// The sentence before the one heard, that one and the next: about 6 MB at most.
constexpr std::size_t madeKept = 3;
const QString weightsFile = QStringLiteral("kokoro-v1_0.safetensors");
const QString voicesFile = QStringLiteral("voices.npz");
const QString couldNotLoad = QStringLiteral("The voice could not load.");

// The voice archive beside the weights, else the one the bundle carries; a person who places the
// weights by hand has only that one file.
QString voicesPath(const QString& folder) {
    // With no resources path the folder beside the weights is returned even if the archive is not
    // there; readVoices then gives none and the load fails.
    const QString beside = folder + "/" + voicesFile;
    const QString resources = platform::Bundle::resourcesPath();
    if (QFileInfo::exists(beside) || resources.isEmpty()) return beside;
    return resources + "/Voice/" + voicesFile;
}

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// The shortest decimal form that reads back as the same double, always with a fraction: "1.0", "1.35".
QString shortest(double value) {
    char buf[32];
    const auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
    QString text = QString::fromLatin1(buf, end - buf);
    // A whole number such as 2 comes out of to_chars as "2" and gets ".0". The test for 'n' leaves
    // "nan" and "inf" alone, the one for 'e' leaves exponents alone.
    if (!text.contains('.') && !text.contains('e') && !text.contains('n')) text += ".0";
    return text;
}

}  // namespace

VoiceEngine::VoiceEngine(std::shared_ptr<SpeechRuntime> runtime)
    : runtime_(std::move(runtime)),
      queue(std::make_unique<platform::SerialQueue>("quorvane.voice")),
      engine(std::make_unique<platform::AudioEngine>()) {
    QObject::connect(engine.get(), &platform::AudioEngine::configurationChanged, engine.get(),
                     [this] { outputChanged(); });
}

// The order matters. Clearing alive_ turns steps already posted to the main thread into no-ops,
// and abandonRead wakes a producer blocked on a slot; without that wake-up the queue could not
// finish its running step.
VoiceEngine::~VoiceEngine() {
    alive_->store(false);
    if (putAwayTimer) putAwayTimer->cancel();
    abandonRead();
    queue.reset();  // lets the running step end while everything it touches still exists
}

// Setting an equal state does nothing: no callback, and the put-away countdown is not restarted.
// The timer is updated after the callback and reads state_ afresh, so it fits whatever state the
// callback left.
void VoiceEngine::setState(State next) {
    if (next == state_) return;
    state_ = std::move(next);
    if (onStateChange) onStateChange(state_);
    updatePutAwayTimer();
}

// Starts a new read in place of any other; an empty list leaves the current one running. The index
// is clamped, so with 5 sentences 9 becomes 4 and -2 becomes 0.
void VoiceEngine::read(const std::vector<Sentence>& list, int from, bool startPaused) {
    if (list.empty()) return;
    stopAudio();
    const std::int64_t g = abandonRead();
    // The list may be sentences_ itself, as when applyNewSettings or outputChanged restarts a
    // read, so sentences_ must not be cleared before this assignment.
    sentences_ = list;
    current_ = std::clamp(from, 0, static_cast<int>(list.size()) - 1);
    allMade = false;
    playing.clear();
    requestedAt = Clock::now();
    pendingPause = startPaused;
    // Two slots: one for the sentence being heard and one for the next. A fresh semaphore for each
    // read keeps late releases of an old read from letting the new one run ahead.
    readSlots = std::make_shared<Slots>(2);
    setState(startPaused ? State::paused() : State::preparing());
    if (onSentence) onSentence(current_);
    Log::write(QString("read #%1: %2 sentences from %3, voice %4, speed %5")
                   .arg(g)
                   .arg(list.size())
                   .arg(current_)
                   .arg(voice, shortest(speed)));
    // The model speaks at up to 1.5 and the player's rate makes up the rest. Speed 3.0 gives model
    // speed 1.5 and rate 2.0; speed 1.2 gives model speed 1.2 and rate 1.0, and the stage is
    // bypassed.
    const float rate = std::max(static_cast<float>(speed / 1.5), 1.0f);
    engine->setRate(rate);
    engine->setBypassed(rate == 1.0f);
    queue->async([this, g, start = current_, list, sem = readSlots, voiceId = voice,
                  modelSpeed = static_cast<float>(std::min(speed, 1.5))] {
        // Here, not on the main thread: the words of a long read take a while to gather.
        if (generation() == g) noteWords(list);
        produce(g, start, list, sem, voiceId, modelSpeed);
    });
}

void VoiceEngine::noteWords(const std::vector<Sentence>& list) {
    QStringList texts;
    for (const Sentence& s : list) texts << s.text;
    WordFixes::noteDocument(texts.join(' '));
}

// Runs on the voice queue for the whole length of a read, so other queued work, such as clearing
// the cache, waits until it returns.
void VoiceEngine::produce(std::int64_t g, int start, const std::vector<Sentence>& list,
                          const std::shared_ptr<Slots>& sem, const QString& voiceId, float modelSpeed) {
    if (!alive_->load()) return;
    if (!loadIfNeeded()) {
        onMain([this, g] {
            if (generation() == g) setState(State::failed(couldNotLoad));
        });
        return;
    }
    onMain([this] { isReady_ = true; });
    const int last = static_cast<int>(list.size()) - 1;
    // A stop or a quit ends the sentence under way at the model's next layer.
    const auto abandoned = [this, g] { return !alive_->load() || generation() != g; };
    for (int i = start; i <= last; ++i) {
        // The slot comes first and the check second: abandonRead wakes this wait by releasing
        // slots, and the check then ends the loop before another sentence is made.
        sem->acquire();
        if (abandoned()) return;
        std::vector<float> samples =
            sentenceAudio(list[static_cast<std::size_t>(i)].text, voiceId, modelSpeed, abandoned);
        // Audio cut short by a stop may still be posted; schedule drops it because its generation
        // is out of date.
        onMain([this, samples = std::move(samples), i, isLast = i == last, g]() mutable {
            schedule(std::move(samples), i, isLast, g);
        });
    }
}

// Walks back over blanks, closing quotes and brackets to the last character that counts. (Yes!)
// stays as it is because of the "!", while (yes) becomes (yes). with the stop after the bracket.
// Text made only of blanks and closing marks comes back unchanged.
QString VoiceEngine::withClosingFullStop(const QString& text) {
    static const QStringList closing{"\"", "'", "\u201D", "\u2019", ")", "]"};
    static const QStringList enders{".", "!", "?", "\u2026", ":", ";"};
    const std::vector<qsizetype> bounds = platform::Unicode::characterBounds(text);
    for (std::size_t i = bounds.size() - 1; i > 0; --i) {
        const QStringView c = QStringView(text).mid(bounds[i - 1], bounds[i] - bounds[i - 1]);
        if (platform::Unicode::isWhiteSpace(platform::Unicode::codePointAt(c, 0))) continue;
        if (closing.contains(c)) continue;
        return enders.contains(c) ? text : text + '.';
    }
    return text;
}

// The key holds the model's speed, not the user's, so a change from 1.75 to 2.0 can reuse kept
// audio: both are made at 1.5 and differ only in the player's rate.
std::vector<float> VoiceEngine::sentenceAudio(const QString& text, const QString& voiceId, float modelSpeed,
                                              const std::function<bool()>& stopRequested) {
    for (const Made& made : lastMade)
        if (made.text == text && made.voiceId == voiceId && made.modelSpeed == modelSpeed) return made.samples;
    std::vector<float> samples = make(text, voiceId, modelSpeed, stopRequested);
    // A synthesis ended early may hold part of the sentence only.
    if (samples.empty() || stopRequested()) return samples;
    lastMade.push_back({text, voiceId, modelSpeed, samples});
    if (lastMade.size() > madeKept) lastMade.pop_front();
    return samples;
}

std::vector<float> VoiceEngine::make(const QString& text, const QString& voiceId, float modelSpeed,
                                     const std::function<bool()>& stopRequested) {
    if (!loadIfNeeded() || !tts) return {};
    auto style = voiceStyles.find(voiceId.toStdString() + ".npy");
    // A voice id missing from the archive falls back to af_heart; the language below still follows
    // the id asked for.
    if (style == voiceStyles.end()) style = voiceStyles.find("af_heart.npy");
    if (style == voiceStyles.end()) return {};
    const SpeechLanguage language =
        voiceId.startsWith('b') ? SpeechLanguage::britishEnglish : SpeechLanguage::americanEnglish;
    const QString spoken = withClosingFullStop(TextTidy::apply(PronunciationStore::apply(text)));
    try {
        return tts->generate(style->second, language, spoken, modelSpeed, stopRequested);
    } catch (const std::exception& error) {
        // An exception also reports a requested stop, so this test must come before the split, or
        // a cancelled sentence would be tried again in halves.
        if (stopRequested()) return {};
        // Text the model refuses is halved by words and each half tried in turn. Ten words become
        // 5 and 5, a refused 5 becomes 2 and 3, and a refused piece under four words is logged and
        // left silent. The split takes the original text, since each call applies the
        // pronunciations and tidying itself.
        const QStringList pieces = text.split(' ', Qt::SkipEmptyParts);
        if (pieces.size() < 4) {
            Log::write(QString("voice could not say a piece of %1 chars: %2")
                           .arg(platform::Unicode::characterCount(text))
                           .arg(QString::fromUtf8(error.what())));
            return {};
        }
        const qsizetype half = pieces.size() / 2;
        std::vector<float> samples = make(pieces.mid(0, half).join(' '), voiceId, modelSpeed, stopRequested);
        const std::vector<float> rest = make(pieces.mid(half).join(' '), voiceId, modelSpeed, stopRequested);
        samples.insert(samples.end(), rest.begin(), rest.end());
        return samples;
    }
}

void VoiceEngine::schedule(std::vector<float> samples, int index, bool last, std::int64_t g) {
    if (generation() != g) return;
    // Set before the empty case below, so a read whose last sentence yields no audio can still
    // finish.
    if (last) allMade = true;
    if (samples.empty() || samples.size() > std::numeric_limits<std::uint32_t>::max()) {
        // No buffer will be played for this sentence, so playedBack will not free its slot; it has
        // to be freed here or the producer would wait for it.
        if (readSlots) readSlots->release();
        finishIfDone();
        return;
    }
    if (!engine->isRunning()) {
        QString error;
        if (!engine->start(&error)) {
            Log::write("audio engine failed: " + error);
            setState(State::failed("No sound output"));
            return;
        }
    }
    // Playback caught up with synthesis. If sentence 4 ended before 5 was made, playedBack found
    // nothing to move on to and current_ stayed at 4; it moves to 5 here.
    const bool ranDry = playing.empty() && state_.kind == State::Case::speaking;
    playing.push_back(index);
    if (ranDry && index != current_) {
        current_ = index;
        if (onSentence) onSentence(index);
    }
    // The callback holds its own copy of alive_, because the engine object may be gone when it
    // runs and the flag must be readable without it. It also frees the slot of its own read's
    // semaphore.
    engine->scheduleBuffer(std::move(samples), [this, alive = alive_, g, sem = readSlots] {
        if (alive->load()) playedBack(g, sem);
    });
    switch (state_.kind) {
    case State::Case::preparing:
        Log::write(QString::asprintf("first audio %.2fs after request", secondsSince(requestedAt)));
        engine->play();
        setState(State::speaking());
        // Differs when the sentences before this one gave no audio.
        if (index != current_) {
            current_ = index;
            if (onSentence) onSentence(index);
        }
        break;
    case State::Case::speaking:
        // After a resume that came before any audio was ready, the state is already speaking but
        // the player has not been started; the first buffer starts it.
        if (!engine->isPlaying()) engine->play();
        break;
    default: break;  // a paused read keeps its buffers queued in the paused player
    }
}

void VoiceEngine::playedBack(std::int64_t g, const std::shared_ptr<Slots>& sem) {
    if (generation() != g) return;
    sem->release();
    if (!playing.empty()) playing.pop_front();
    // The front of the queue is what is heard now. Indexes may jump, say from 3 to 5, when
    // sentence 4 had no audio.
    if (!playing.empty() && playing.front() != current_) {
        current_ = playing.front();
        if (onSentence) onSentence(current_);
    }
    finishIfDone();
}

// Needs both the last sentence made and nothing left to play. A paused read is not finished here,
// which is why pauseOrResume calls this again after resuming.
void VoiceEngine::finishIfDone() {
    if (!allMade || !playing.empty()) return;
    if (state_.kind != State::Case::preparing && state_.kind != State::Case::speaking) return;
    stopAudio();
    current_ = -1;
    setState(State::idle());
    Log::write("finished reading");
    clearCacheLater();
    // Called last, with the state already idle, so the callback may start another read.
    if (onFinished) onFinished();
}

void VoiceEngine::pauseOrResume() {
    switch (state_.kind) {
    case State::Case::preparing:
        pendingPause = true;
        setState(State::paused());
        break;
    case State::Case::speaking:
        engine->pause();
        setState(State::paused());
        break;
    case State::Case::paused:
        // Paused before anything was played: audio may be queued already or still to come, in
        // which case schedule starts the player.
        if (pendingPause) {
            pendingPause = false;
            setState(State::speaking());
            if (!playing.empty()) engine->play();
            finishIfDone();
        } else if (!engine->isRunning()) {
            // The engine was stopped during the pause, as putAway does, so its buffers are gone
            // and the current sentence is read again from its beginning.
            read(sentences_, std::max(current_, 0), false);
        } else {
            engine->play();
            setState(State::speaking());
            finishIfDone();
        }
        break;
    default: break;
    }
}

void VoiceEngine::stop() {
    if (!state_.isBusy()) return;
    abandonRead();
    stopAudio();
    current_ = -1;
    // While the warm-up is unfinished the state goes back to loading, which the end of warmUp
    // turns into idle or failed.
    setState(isReady_ ? State::idle() : State::loading());
    Log::write("stopped");
    clearCacheLater();
}

void VoiceEngine::applyNewSettings() {
    if (state_.isBusy()) read(sentences_, std::max(current_, 0), state_.kind == State::Case::paused);
}

std::optional<QString> VoiceEngine::voiceFolder() {
    QStringList candidates;
    const QString resources = platform::Bundle::resourcesPath();
    if (!resources.isEmpty() && QFileInfo(resources).isDir()) candidates << resources + "/Voice";
    candidates << platform::Folders::home() + "/Veska/quorvane/models";
    // Where scripts/run keeps the weights it downloads: outside the build, so a clean build keeps them.
    candidates << platform::Folders::applicationSupport() + "/Quorvane/Voice";
    // The first folder holding the weights wins; the voice archive is looked for separately.
    for (const QString& folder : candidates)
        if (QFileInfo::exists(folder + "/" + weightsFile)) return folder;
    return std::nullopt;
}

bool VoiceEngine::loadIfNeeded() {
    if (tts && !voiceStyles.empty()) return true;
    const std::optional<QString> folder = voiceFolder();
    if (!folder) {
        Log::write("voice files not found");
        return false;
    }
    const Clock::time_point start = Clock::now();
    runtime_->setCacheLimit(modelCacheLimit);
    tts = runtime_->create(*folder + "/" + weightsFile);
    if (!tts) return false;
    // The styles outlive putAway, so loading the model again does not read the archive again.
    if (voiceStyles.empty()) voiceStyles = runtime_->readVoices(voicesPath(*folder)).value_or(VoiceStyles{});
    if (loadedBefore)
        Log::write(QString::asprintf("voice loaded again in %.2fs", secondsSince(start)));
    else
        Log::write(QString("voice loaded: %1 voices").arg(voiceStyles.size()));
    loadedBefore = true;
    return !voiceStyles.empty();
}

void VoiceEngine::warmUp() {
    setState(State::loading());
    const Clock::time_point start = Clock::now();
    queue->async([this, start] {
        if (!alive_->load()) return;
        const bool ok = loadIfNeeded();
        WordFixes::prepare();
        // Calls make directly, so this audio is not kept in lastMade.
        if (ok) make("Ready.", "af_heart", 1.0f, [this] { return !alive_->load(); });
        onMain([this, ok, start] {
            isReady_ = ok;
            Log::write(QString::asprintf("voice warm-up %s in %.2fs", ok ? "done" : "FAILED", secondsSince(start)));
            // A read started during the warm-up has set its own state, which must not be
            // overwritten.
            if (state_.kind == State::Case::loading) setState(ok ? State::idle() : State::failed(couldNotLoad));
        });
    });
}

void VoiceEngine::setKeepReadyMinutes(double minutes) {
    keepReadyMinutes_ = minutes;
    updatePutAwayTimer();
}

// Restarts the countdown from the full time, and only in states where the model is not at work. At
// 15 minutes it fires after 900 seconds; zero or less turns it off.
void VoiceEngine::updatePutAwayTimer() {
    if (putAwayTimer) putAwayTimer->cancel();
    putAwayTimer.reset();
    if (keepReadyMinutes_ <= 0) return;
    const auto k = state_.kind;
    if (k != State::Case::idle && k != State::Case::paused && k != State::Case::failed) return;
    putAwayTimer = platform::Dispatch::after(keepReadyMinutes_ * 60, [this, alive = alive_] {
        if (alive->load()) putAway(QString("%1 min unused").arg(static_cast<long long>(keepReadyMinutes_)));
    });
}

void VoiceEngine::putAway(const QString& why) {
    const auto k = state_.kind;
    if (k != State::Case::idle && k != State::Case::paused && k != State::Case::failed) return;
    if (k == State::Case::paused) {
        // A paused read's producer may be waiting for a slot and would hold up the queue step
        // below. The state stays paused; clearing pendingPause makes a resume take the branch that
        // reads the sentence again.
        abandonRead();
        stopAudio();
        pendingPause = false;
    }
    queue->async([this, why] {
        if (!alive_->load() || !tts) return;
        lastMade.clear();
        tts.reset();
        runtime_->clearCache();
        Log::write("voice put away (" + why + ")");
    });
}

void VoiceEngine::outputChanged() {
    Log::write("audio output changed");
    if (state_.isBusy()) read(sentences_, std::max(current_, 0), state_.kind == State::Case::paused);
}

std::int64_t VoiceEngine::generation() {
    std::lock_guard hold(lock);
    return _generation;
}

// A new generation: every step of the read under way drops out, and a producer waiting for a
// slot wakes to see it.
std::int64_t VoiceEngine::abandonRead() {
    // The number is read on the voice queue and changed on the main thread, hence the lock.
    std::lock_guard hold(lock);
    ++_generation;
    if (readSlots) readSlots->release(3);
    return _generation;
}

// Does not change the generation; callers that cut a read short also call abandonRead, so late
// playback callbacks are ignored.
void VoiceEngine::stopAudio() {
    engine->stopPlayer();
    if (engine->isRunning()) engine->stop();
    playing.clear();
}

void VoiceEngine::clearCacheLater() {
    queue->async([this] {
        if (!alive_->load()) return;
        lastMade.clear();
        runtime_->clearCache();
    });
}

// The flag is tested on the main thread, where the engine is also destroyed, so it cannot change
// between the test and the step.
void VoiceEngine::onMain(std::function<void()> step) {
    platform::Dispatch::post([alive = alive_, step = std::move(step)] {
        if (alive->load()) step();
    });
}
