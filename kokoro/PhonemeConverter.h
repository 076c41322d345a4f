#pragma once
// The English grapheme-to-phoneme converter the runtime is created with: text in, a phoneme
// string in the model's alphabet out.
#include <string>

namespace kokoro {

enum class Language { americanEnglish, britishEnglish };

class PhonemeConverter {
public:
    virtual ~PhonemeConverter() = default;
    virtual std::string phonemes(const std::string& text, Language language) = 0;
};

}  // namespace kokoro
