#pragma once
// Choosing the style row of a voice pack for a phoneme string.
#include <cstddef>
#include <vector>

#include "kokoro/Array.h"

namespace kokoro {

// A voice pack holds one 256-value style per phoneme-string length: [510, 1, 256].
constexpr int64_t styleRows = 510, styleWidth = 256;

// The row for a string of `codePoints` (1 to 510) code points. Throws Error when the pack is
// not [510, 1, 256] or the length has no row.
std::vector<float> styleRow(const Array& pack, size_t codePoints);

}  // namespace kokoro
