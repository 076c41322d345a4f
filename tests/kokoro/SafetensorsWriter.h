/*
 * Lays out an 8-byte header length, a JSON header and the packed data, with helpers that convert
 * single floats to and from the two 16-bit formats. writeSafetensors walks the tensors twice in
 * the same order, first to hand out offsets and then to write bytes, so each offset pair matches
 * where its data lands. Numbers are written in host byte order, which fits the format on
 * little-endian machines.
 */
#pragma once
// Writes safetensors files for the tests and the benchmark: tensors in the order given,
// converted to the dtype asked for.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace kokoro::testing {

// The byte range in the header follows from the number of values alone, so the shape has to
// multiply out to that number for the file to be consistent.
struct NamedTensor {
    std::string name;
    std::vector<int64_t> shape;
    std::vector<float> values;
};

inline uint16_t toBf16(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    // Rounds to nearest, ties to even: the sum carries into the upper half when the dropped bits
    // exceed 0x8000, or equal it and the kept part is odd. 0x3F808000 gives 0x3F80, while
    // 0x3F818000 gives 0x3F82.
    return uint16_t((bits + 0x7FFF + ((bits >> 16) & 1)) >> 16);
}

// Values beyond the half-precision range become infinity under the default rounding.
inline uint16_t toF16(float f) {
    _Float16 h = static_cast<_Float16>(f);
    uint16_t bits;
    std::memcpy(&bits, &h, 2);
    return bits;
}

inline float fromBf16(uint16_t b) {
    uint32_t bits = uint32_t(b) << 16;
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

inline float fromF16(uint16_t b) {
    _Float16 h;
    std::memcpy(&h, &b, 2);
    return float(h);
}

// dtype: "F32", "F16" or "BF16".
inline void writeSafetensors(const std::string& path, const std::vector<NamedTensor>& tensors,
                             const std::string& dtype = "F32") {
    size_t width = dtype == "F32" ? 4 : 2;
    nlohmann::json header = nlohmann::json::object();
    uint64_t offset = 0;
    for (const auto& t : tensors) {
        uint64_t bytes = t.values.size() * width;
        // The JSON object sorts its keys, so header order can differ from data order; the offsets
        // are what ties them together.
        header[t.name] = {{"dtype", dtype}, {"shape", t.shape}, {"data_offsets", {offset, offset + bytes}}};
        offset += bytes;
    }
    std::string text = header.dump();
    // Pads with spaces, which JSON allows at the end, so that the data starts on a multiple of 8.
    // 57 characters get 7 spaces; the outer remainder keeps a text of 64 from getting 8 more.
    text.append((8 - text.size() % 8) % 8, ' ');
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    uint64_t length = text.size();
    out.write(reinterpret_cast<const char*>(&length), 8);
    out.write(text.data(), std::streamsize(text.size()));
    std::vector<char> buffer;
    for (const auto& t : tensors) {
        buffer.resize(t.values.size() * width);
        for (size_t i = 0; i < t.values.size(); ++i) {
            if (width == 4) {
                std::memcpy(&buffer[4 * i], &t.values[i], 4);
            } else {
                uint16_t h = dtype == "F16" ? toF16(t.values[i]) : toBf16(t.values[i]);
                std::memcpy(&buffer[2 * i], &h, 2);
            }
        }
        out.write(buffer.data(), std::streamsize(buffer.size()));
    }
}

}  // namespace kokoro::testing
