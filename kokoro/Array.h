#pragma once
// A float32 array in C order, as the voice archive and the model's stages hand them out.
#include <cstdint>
#include <vector>

namespace kokoro {

struct Array {
    std::vector<int64_t> shape;
    std::vector<float> values;
};

}  // namespace kokoro
