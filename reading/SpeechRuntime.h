#pragma once
// What the voice engine asks of the neural speech runtime: a model made from a weights file, the
// voice styles of a voice archive, and the memory cache of the arrays it computes with.
#include <QString>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kokoro/Array.h"
#include "kokoro/Config.h"
#include "kokoro/PhonemeConverter.h"

using SpeechLanguage = kokoro::Language;

// One voice of the archive, as stored: a float array in C order.
using VoiceStyle = kokoro::Array;

// Keyed by the archive's entry names, a voice id followed by ".npy".
using VoiceStyles = std::map<std::string, VoiceStyle>;

class SpeechModel {
public:
    virtual ~SpeechModel() = default;
    // 24 kHz mono samples; throws a std::exception whose what() says why it cannot, also when
    // `stopRequested`, asked as it goes, says the samples are no longer wanted.
    virtual std::vector<float> generate(const VoiceStyle& style, SpeechLanguage language, const QString& text,
                                        float speed, const std::function<bool()>& stopRequested) = 0;
};

class SpeechRuntime {
public:
    virtual ~SpeechRuntime() = default;
    // The model of the weights file, with the English grapheme-to-phoneme converter; none when
    // the weights could not load (the runtime logs why).
    virtual std::unique_ptr<SpeechModel> create(const QString& weightsPath) = 0;
    // None when the archive cannot be read.
    virtual std::optional<VoiceStyles> readVoices(const QString& archivePath) = 0;
    virtual void setCacheLimit(std::size_t bytes) = 0;
    virtual void clearCache() = 0;
};

// The Kokoro runtime (a model of another configuration for tests) with the English converter
// reading the bundle's lexicons.
std::shared_ptr<SpeechRuntime> kokoroSpeech(const kokoro::Config& config = {});
