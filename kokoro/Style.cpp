/*
 * Checks a voice pack's shape and value count, then copies out the single row that belongs to a
 * phoneme string's length.
 */
#include "kokoro/Style.h"

#include <string>

#include "kokoro/Error.h"

namespace kokoro {

std::vector<float> styleRow(const Array& pack, size_t codePoints) {
    if (pack.shape != std::vector<int64_t>{styleRows, 1, styleWidth} ||
        pack.values.size() != size_t(styleRows * styleWidth))
        throw Error("the voice style is not a [510, 1, 256] array");
    if (codePoints < 1 || codePoints > size_t(styleRows))
        throw Error("no voice style row for " + std::to_string(codePoints) + " phonemes");
    // Lengths start at 1 and rows at 0: 3 code points take values 512 up to 768.
    auto begin = pack.values.begin() + std::ptrdiff_t((codePoints - 1) * styleWidth);
    return std::vector<float>(begin, begin + styleWidth);
}

}  // namespace kokoro
