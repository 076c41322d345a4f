/*
 * Connects the speech interfaces used by the reader to the kokoro runtime and the g2p converter.
 * The runtime object makes models that all use one phoneme converter, and reads voice archives.
 * Weights or an archive that cannot be read are logged and reported as null or an empty optional.
 */
#include "reading/SpeechRuntime.h"

#include <filesystem>

#include "g2p/Converter.h"
#include "kokoro/Error.h"
#include "kokoro/NpzReader.h"
#include "kokoro/Runtime.h"
#include "platform/Bundle.h"
#include "reading/Log.h"

namespace {

class Phonemes : public kokoro::PhonemeConverter {
public:
    explicit Phonemes(std::filesystem::path lexicons) : converter_(std::move(lexicons)) {}
    std::string phonemes(const std::string& text, kokoro::Language language) override {
        // The converter is told only whether the language is British English; any other value
        // passes false.
        return converter_.phonemize(text, language == kokoro::Language::britishEnglish);
    }

private:
    g2p::Converter converter_;
};

class KokoroModel : public SpeechModel {
public:
    KokoroModel(const QString& weightsPath, std::shared_ptr<kokoro::PhonemeConverter> converter,
                const kokoro::Config& config)
        : runtime_(weightsPath.toStdString(), std::move(converter), config) {}

    std::vector<float> generate(const VoiceStyle& style, SpeechLanguage language, const QString& text, float speed,
                                const std::function<bool()>& stopRequested) override {
        return runtime_.generate(style, language, text.toStdString(), speed, stopRequested);
    }
    // Empty when the weights loaded. create checks it before handing the model out.
    const std::string& loadError() const { return runtime_.loadError(); }

private:
    kokoro::Runtime runtime_;
};

class KokoroSpeech : public SpeechRuntime {
public:
    explicit KokoroSpeech(kokoro::Config config) : config_(std::move(config)) {}

    std::unique_ptr<SpeechModel> create(const QString& weightsPath) override {
        // On the thread that synthesizes: LibTorch's thread count is kept per thread.
        kokoro::setThreadCount(0);
        // The converter's lexicons stay loaded when the model is put away.
        if (!converter_) converter_ = std::make_shared<Phonemes>(platform::Bundle::resourcesPath().toStdString());
        auto model = std::make_unique<KokoroModel>(weightsPath, converter_, config_);
        // A failed load leaves a constructed model with an error text, so construction alone
        // proves nothing; the failed one is destroyed on return.
        if (model->loadError().empty()) return model;
        Log::write("voice model unreadable: " + QString::fromStdString(model->loadError()));
        return nullptr;
    }

    // Only kokoro::Error becomes an empty optional; other exceptions reach the caller.
    std::optional<VoiceStyles> readVoices(const QString& archivePath) override {
        try {
            return kokoro::readNpz(archivePath.toStdString());
        } catch (const kokoro::Error& error) {
            Log::write("voice archive unreadable: " + QString::fromUtf8(error.what()));
            return std::nullopt;
        }
    }

    // The cache functions are free functions, so neither call needs a model to exist.
    void setCacheLimit(std::size_t bytes) override { kokoro::setMemoryCacheLimit(bytes); }
    void clearCache() override { kokoro::clearMemoryCache(); }

private:
    kokoro::Config config_;
    // Null until the first create, then reused by each later one.
    std::shared_ptr<kokoro::PhonemeConverter> converter_;
};

}  // namespace

std::shared_ptr<SpeechRuntime> kokoroSpeech(const kokoro::Config& config) {
    return std::make_shared<KokoroSpeech>(config);
}
