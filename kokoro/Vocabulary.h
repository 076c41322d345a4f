#pragma once
// The model's phoneme vocabulary: one token per Unicode code point of a phoneme string.
#include <cstdint>
#include <string_view>
#include <vector>

namespace kokoro {

struct Tokens {
    std::vector<int64_t> ids;  // with the pad token 0 at both ends
    size_t codePoints = 0;     // of the phoneme string, counted before unknown ones are dropped
};

// Code points outside the vocabulary are dropped, as the model was trained.
Tokens tokenize(std::string_view phonemes);

}  // namespace kokoro
