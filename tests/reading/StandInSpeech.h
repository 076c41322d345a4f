/*
 * Provides a speech runtime for tests that loads no weights and answers from callbacks. A test
 * sets the callbacks and delays first, then create hands out models whose generate records each
 * request in the shared owner before it refuses or returns samples. The record and the weights
 * path are behind one mutex and the counters are atomic, so a test can read them while another
 * thread speaks.
 */
#pragma once
// A speech runtime under the test's control: chosen samples, refusals and synthesis time, with a
// record of every request.
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <numbers>
#include <stdexcept>
#include <thread>

#include "reading/SpeechRuntime.h"

inline std::vector<float> tone(double seconds, float amplitude = 0.3f, double hz = 440) {
    // The fraction of a sample is cut off; the default of 0.25 seconds gives 6000 samples.
    std::vector<float> s(static_cast<std::size_t>(seconds * 24000));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / 24000));
    return s;
}

class StandInSpeech : public SpeechRuntime {
public:
    struct Request {
        QString text;
        SpeechLanguage language;
        float speed;
        float style;  // the first value of the style: 1 for "af_heart", 2 for "bf_emma"
    };

    // Set before a read starts.
    std::function<std::vector<float>(const QString&)> say = [](const QString&) { return tone(0.25); };
    std::function<bool(const QString&)> refuses = [](const QString&) { return false; };
    std::chrono::milliseconds synthesisTime{0};
    std::chrono::milliseconds loadTime{0};

    std::atomic<int> created{0};
    std::atomic<int> cacheCleared{0};
    std::atomic<int> cacheLimited{0};

    std::vector<Request> requests() const {
        std::lock_guard hold(mutex_);
        return requests_;
    }
    QStringList texts() const {
        QStringList t;
        // Takes no lock of its own: requests() already does, and locking the same std::mutex twice
        // on one thread is not allowed.
        for (const Request& r : requests()) t << r.text;
        return t;
    }
    QString weightsPath() const {
        std::lock_guard hold(mutex_);
        return weightsPath_;
    }

    std::unique_ptr<SpeechModel> create(const QString& weightsPath) override {
        // Counted before the load delay, while the path is stored after it, so created may already
        // be 1 when weightsPath() is still empty.
        ++created;
        std::this_thread::sleep_for(loadTime);
        std::lock_guard hold(mutex_);
        weightsPath_ = weightsPath;
        return std::make_unique<Model>(*this);
    }
    std::optional<VoiceStyles> readVoices(const QString&) override {
        return VoiceStyles{{"af_heart.npy", {{1}, {1.0f}}}, {"bf_emma.npy", {{1}, {2.0f}}}};
    }
    void setCacheLimit(std::size_t bytes) override {
        if (bytes == 134217728) ++cacheLimited;
    }
    void clearCache() override { ++cacheCleared; }

private:
    class Model : public SpeechModel {
    public:
        explicit Model(StandInSpeech& owner) : owner_(owner) {}
        // The last argument has no name and is not called, so a stop request does not shorten the
        // delay.
        std::vector<float> generate(const VoiceStyle& style, SpeechLanguage language, const QString& text, float speed,
                                    const std::function<bool()>&) override {
            std::this_thread::sleep_for(owner_.synthesisTime);
            {
                std::lock_guard hold(owner_.mutex_);
                owner_.requests_.push_back({text, language, speed, style.values.at(0)});
            }
            // Runs after the request is stored, so refused texts appear in the record too. The
            // lock is already released, so both callbacks may call requests().
            if (owner_.refuses(text)) throw std::runtime_error("refused");
            return owner_.say(text);
        }

    private:
        // The runtime must outlive every model it creates.
        StandInSpeech& owner_;
    };

    mutable std::mutex mutex_;
    std::vector<Request> requests_;
    QString weightsPath_;
};
