#pragma once
// espeak-ng's IPA in the model's alphabet.
#include <string>
#include <string_view>

namespace g2p {

// ipa: espeak's phonemes with "^" tying the parts of one sound (e^ɪ). The result may still hold
// symbols outside the accent's set; the caller filters them.
std::u32string fromEspeakIpa(std::u32string_view ipa, bool british);

}  // namespace g2p
