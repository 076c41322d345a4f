#pragma once
// The symbols of the Kokoro v1.0 phoneme alphabet, and which of them each accent uses.
#include <string>
#include <string_view>

namespace g2p {

namespace Alphabet {

constexpr char32_t primary = U'ˈ';
constexpr char32_t secondary = U'ˌ';

// Vowels that carry stress marks (the small schwa does not).
bool isVowel(char32_t c);
bool isConsonant(char32_t c);
// The phonemes without the symbols a word of the accent never holds (its set: its phonemes
// and the two stress marks).
std::u32string keepAccentSymbols(std::u32string_view phonemes, bool british);
// Without the code points the model has no token for (it would drop them silently).
std::u32string keepModelSymbols(std::u32string_view phonemes);
bool hasVowel(std::u32string_view phonemes);

}  // namespace Alphabet

}  // namespace g2p
