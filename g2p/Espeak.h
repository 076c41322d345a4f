#pragma once
// The fallback for words no lexicon holds: libespeak-ng's en-us and en-gb voices.
#include <string>
#include <string_view>

namespace g2p {

namespace Espeak {

// The word in the accent's phonemes; empty when espeak cannot say it (or cannot start). Only
// its Latin letters, digits and joiners are said.
// espeak-ng is one engine per process, so calls are serialised.
std::u32string phonemes(std::string_view word, bool british);

}  // namespace Espeak

}  // namespace g2p
