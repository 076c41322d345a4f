/*
 * Sorts and filters phonemes by searching fixed symbol strings, with no mutable state. Espeak
 * output is first cut to one accent's symbols; the converter's joined text is cut to the model's
 * vocabulary last.
 */
#include "g2p/Alphabet.h"

#include <algorithm>
#include <iterator>

namespace g2p::Alphabet {

namespace {

// ɐ and ᵊ are in neither this set nor the consonants, so a search for a word's first sound passes
// over them.
constexpr std::u32string_view vowels = U"AIOQWYaiuæɑɒɔəɛɜɪʊʌᵻ";
constexpr std::u32string_view consonants = U"bdfhjklmnpstvwzðŋɡɹɾʃʒʤʧθTʔ";
constexpr std::u32string_view shared = U"ˈˌbdfhjklmnpstvwzɡŋɹʃʒðθʤʧəiuɑɔɛɜɪʊʌAIWYᵊɐ";
// ɾ is listed but T is not: the converter writes T only after this filter has run.
constexpr std::u32string_view americanOnly = U"æOᵻɾʔ";
constexpr std::u32string_view britishOnly = U"aQɒː";
// The model's vocabulary (config.json of Kokoro v1.0, ids 1..177).
constexpr std::u32string_view model =
    U";:,.!?—…\"()“” "
    U"\u0303ʣʥʦʨᵝ\uAB67AIOQSTWYᵊabcdefhijklmnopqrstuvwxyzɑɐɒæβɔɕçɖðʤəɚɛɜɟɡɥɨɪʝɯɰŋɳɲɴøɸθœɹɾɻʁɽʂʃʈʧʊʋʌɣɤχʎʒʔˈˌːʰʲ↓→↗↘ᵻ";

bool contains(std::u32string_view set, char32_t c) { return set.find(c) != std::u32string_view::npos; }

bool isAccentSymbol(char32_t c, bool british) {
    // For example, ː passes for British and is dropped for American. A space fails for both, so
    // callers split on spaces first.
    return contains(shared, c) || contains(british ? britishOnly : americanOnly, c);
}

bool isModelSymbol(char32_t c) { return contains(model, c); }

template <typename Keep>
std::u32string keepIf(std::u32string_view phonemes, Keep keep) {
    std::u32string out;
    std::copy_if(phonemes.begin(), phonemes.end(), std::back_inserter(out), keep);
    return out;
}

}  // namespace

bool isVowel(char32_t c) { return contains(vowels, c); }

bool isConsonant(char32_t c) { return contains(consonants, c); }

std::u32string keepAccentSymbols(std::u32string_view phonemes, bool british) {
    return keepIf(phonemes, [british](char32_t c) { return isAccentSymbol(c, british); });
}

std::u32string keepModelSymbols(std::u32string_view phonemes) { return keepIf(phonemes, isModelSymbol); }

// False for an empty string, so a piece the filter emptied is dropped too.
bool hasVowel(std::u32string_view phonemes) { return std::any_of(phonemes.begin(), phonemes.end(), isVowel); }

}  // namespace g2p::Alphabet
