/*
 * Hands layers their weights by name and shape, either copied from a safetensors file as float32
 * or as zero placeholders while the requests are recorded.
 */
#include "kokoro/Weights.h"

#include <cstring>
#include <sstream>

#include "kokoro/Error.h"
#include "kokoro/Safetensors.h"

namespace kokoro {

// The magnitude g has one value per entry of the first dimension: a v of [512, 256, 3] needs a g
// of [512, 1, 1]. Both go through the virtual take, g first, so a ShapeRecorder lists them in that
// order.
torch::Tensor Weights::normalized(const std::string& prefix, const Shape& vShape) {
    Shape gShape(vShape.size(), 1);
    gShape[0] = vShape[0];
    torch::Tensor g = take(prefix + ".weight_g", gShape);
    torch::Tensor v = take(prefix + ".weight_v", vShape);
    return torch::_weight_norm(v, g, 0);
}

namespace {

std::string text(const Shape& shape) {
    std::ostringstream out;
    out << '[';
    for (size_t i = 0; i < shape.size(); ++i) out << (i ? ", " : "") << shape[i];
    out << ']';
    return out.str();
}

torch::ScalarType scalarType(Dtype dtype) {
    switch (dtype) {
    case Dtype::f16: return torch::kHalf;
    case Dtype::bf16: return torch::kBFloat16;
    case Dtype::f32: break;
    }
    return torch::kFloat;
}

}  // namespace

torch::Tensor FileWeights::take(const std::string& name, const Shape& shape) {
    auto found = file_.tensors().find(name);
    if (found == file_.tensors().end()) throw Error("weights: tensor " + name + " is missing");
    const TensorBytes& bytes = found->second;
    if (bytes.shape != shape)
        throw Error("weights: tensor " + name + " has shape " + text(bytes.shape) + ", expected " + text(shape));
    // Copied out of the mapping: the file's data need not be aligned for its dtype.
    torch::Tensor t = torch::empty(shape, scalarType(bytes.dtype));
    // Relies on bytes.size being the element count times the dtype's width, since t is allocated
    // from the shape alone.
    std::memcpy(t.data_ptr(), bytes.data, bytes.size);
    // A tensor that is float32 already is returned as it is, with no second copy.
    return t.to(torch::kFloat);
}

torch::Tensor ShapeRecorder::take(const std::string& name, const Shape& shape) {
    shapes.emplace_back(name, shape);
    // One stored zero is viewed at the full shape, so even the largest weight costs a single
    // float; its elements share that memory.
    return torch::zeros({1}).expand(shape);
}

}  // namespace kokoro
