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
// Symbols a word of the accent may hold: its phonemes and the two stress marks.
bool isAccentSymbol(char32_t c, bool british);
// Every code point the model has a token for; it drops all others silently.
bool isModelSymbol(char32_t c);

// The phonemes with every symbol outside the accent's set removed.
std::u32string keepAccentSymbols(std::u32string_view phonemes, bool british);
std::u32string keepModelSymbols(std::u32string_view phonemes);
bool hasVowel(std::u32string_view phonemes);

}  // namespace Alphabet

}  // namespace g2p
