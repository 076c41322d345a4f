#pragma once
// Words the lexicon holds only in parts: well-known, iPhone, 'hello'.
#include "g2p/Lexicon.h"

#include <optional>
#include <string>
#include <string_view>

namespace g2p {

// The whole word if the lexicon knows it, else its longest known parts from the right, joined.
// Nothing when any part is unknown: the fallback then takes the whole word.
std::optional<std::u32string> lookupCompound(const Lexicon& lexicon, std::string_view word,
                                             const LookupContext& context);

}  // namespace g2p
