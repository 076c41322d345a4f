#pragma once
// English text to the phonemes of the Kokoro v1.0 model, as American or British English.
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace g2p {

class Lexicon;

class Converter {
public:
    // lexiconDir holds us_gold.json, us_silver.json, gb_gold.json and gb_silver.json. Each
    // accent's lexicons are read once, when that accent is first asked for.
    explicit Converter(std::filesystem::path lexiconDir);
    ~Converter();
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // The phonemes of one piece of text (UTF-8 in and out). Words written as
    // "[word](/phonemes/)" are said with those phonemes. Only symbols of the model's
    // vocabulary come out; what cannot be said is left out. Safe to call from any thread.
    std::string phonemize(std::string_view text, bool british) const;

private:
    const Lexicon& lexicon(bool british) const;

    std::filesystem::path dir_;
    mutable std::once_flag loaded_[2];
    mutable std::unique_ptr<Lexicon> lexicons_[2];
};

}  // namespace g2p
