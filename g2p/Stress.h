#pragma once
// Raising or lowering the stress of a word's phonemes. Requests used here: -0.5 (the lighter
// part of a compound), 0.5 (a Capitalised word, the stem of an -ing word), 2 (ALL CAPS).
#include <string>
#include <string_view>

namespace g2p {

std::u32string applyStress(std::u32string phonemes, double request);
// Letter names joined into one word: only the last letter keeps a primary stress.
std::u32string stressSpelled(std::u32string joined);

}  // namespace g2p
