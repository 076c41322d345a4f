/*
 * Builds a complete set of named tensors from a Config, with no stored data. A key is hashed to 32
 * bits, the hash becomes the high half of a 64-bit counter, and each element mixes its own counter
 * value into bits that are scaled to a range chosen from the key and the shape. No state passes
 * between elements or tensors, so the order in which they are computed does not affect a value.
 */
#pragma once
// The reference's "formula weights": every tensor a pure function of its key, so that any
// program can rebuild the weights the golden outputs were made with, bit for bit.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "kokoro/Config.h"
#include "kokoro/Model.h"
#include "tests/kokoro/SafetensorsWriter.h"

namespace kokoro::testing {

inline uint32_t fnv1a(const std::string& key) {
    uint32_t h = 0x811C9DC5u;
    // Bytes are taken as unsigned so that one of 0x80 or more is not sign-extended before the xor;
    // the product wraps modulo 2^32.
    for (unsigned char b : key) h = (h ^ b) * 0x01000193u;
    return h;
}

inline uint64_t splitmix64(uint64_t state) {
    uint64_t z = state + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

enum class Kind { isSigned, positive, negative };

struct Rule {
    Kind kind;
    int exponent;
};

inline bool endsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The first match wins, so the exact keys must stay ahead of the suffix and substring tests that
// would also catch some of them.
inline Rule ruleFor(const std::string& key, const std::vector<int64_t>& shape) {
    const std::string last = key.substr(key.rfind('.') + 1);
    auto has = [&](const char* part) { return key.find(part) != std::string::npos; };
    if (key == "predictor.duration_proj.linear_layer.weight") return {Kind::isSigned, 0};
    if (key == "predictor.duration_proj.linear_layer.bias") return {Kind::negative, 2};
    if (key == "predictor.F0_proj.weight") return {Kind::isSigned, 4};
    if (key == "predictor.F0_proj.bias") return {Kind::positive, 7};
    if (key == "decoder.generator.conv_post.weight_g") return {Kind::positive, -2};
    if (key == "decoder.generator.conv_post.bias") return {Kind::negative, -1};
    if (last == "weight_g") return {Kind::positive, -1};
    if (has(".alpha")) return {Kind::positive, -1};
    if (last == "gamma" || (last == "weight" && has("LayerNorm")) || has("layer_norm.weight"))
        return {Kind::positive, -1};
    if (last == "beta" || last.rfind("bias", 0) == 0) return {Kind::isSigned, -5};
    if (last.rfind("weight_ih", 0) == 0) return {Kind::isSigned, -2};
    if (has("embedding") && !has("mapping")) return {Kind::isSigned, 0};
    int64_t numel = 1;
    for (int64_t d : shape) numel *= d;
    // The remaining keys are scaled by fan-in: k is the smallest integer with 4^k >= fanIn, so
    // 2^-k is at most 1/sqrt(fanIn). Shape {512, 512, 5} gives fanIn 2560 and k = 6, since 4^5 is
    // only 1024. A shape that gets here needs a non-zero first dimension.
    const int64_t fanIn = numel / shape[0];
    int k = 0;
    for (int64_t p = 1; p < fanIn; p *= 4) ++k;
    return {Kind::isSigned, -k};
}

inline std::vector<float> formulaValues(const std::string& key, const std::vector<int64_t>& shape) {
    int64_t numel = 1;
    for (int64_t d : shape) numel *= d;
    const Rule rule = ruleFor(key, shape);
    const uint64_t base = uint64_t(fnv1a(key)) << 32;
    const float scale = std::ldexp(1.0f, rule.exponent - 23);
    std::vector<float> values(static_cast<size_t>(numel));
    for (int64_t i = 0; i < numel; ++i) {
        const uint64_t z = splitmix64(base + uint64_t(i));
        // With exponent e, signed values use 24 bits and lie in [-2^e, 2^e); the others add 23
        // bits to 2^e and lie in [2^e, 2^(e+1)) before the sign. Both fit a float's significand,
        // so nothing is rounded. Exponent 7 gives 128 up to just under 256.
        float v = rule.kind == Kind::isSigned ? float(int32_t(z >> 40) - 8388608) * scale
                                              : std::ldexp(1.0f, rule.exponent) + float(z >> 41) * scale;
        values[size_t(i)] = rule.kind == Kind::negative ? -v : v;
    }
    return values;
}

// Every tensor of the published file for this configuration: what the model takes, plus the
// ALBERT pooler it leaves unused.
inline std::vector<NamedTensor> formulaWeights(const Config& config) {
    auto shapes = Model::weightShapes(config);
    shapes.push_back({"bert.pooler.weight", {config.albertHidden, config.albertHidden}});
    shapes.push_back({"bert.pooler.bias", {config.albertHidden}});
    std::vector<NamedTensor> tensors;
    for (const auto& [name, shape] : shapes) tensors.push_back({name, shape, formulaValues(name, shape)});
    return tensors;
}

// The reduced configuration of the reference data.
inline Config smallConfig() {
    Config c;
    c.nLayer = 1;
    c.textEncoderKernelSize = 3;
    c.albertHidden = 128;
    c.albertHeads = 2;
    c.albertIntermediate = 256;
    c.albertMaxPositions = 256;
    c.albertLayers = 2;
    c.albertEmbedding = 64;
    c.upsampleRates = {4, 2};
    c.upsampleKernelSizes = {8, 4};
    c.resblockKernelSizes = {3, 7};
    c.resblockDilationSizes = {{1, 3, 5}, {1, 3, 5}};
    c.istftNFft = 8;
    c.istftHop = 2;
    return c;
}

}  // namespace kokoro::testing
