#pragma once
// Where the layers take their weights from, by the key names of the published
// "kokoro-v1_0.safetensors". Internal to the library: it brings in LibTorch.
#include <torch/torch.h>

#include <string>
#include <utility>
#include <vector>

namespace kokoro {

using Shape = std::vector<int64_t>;

class Weights {
public:
    virtual ~Weights() = default;
    // The float32 tensor of that name; fails naming it when missing or of another shape.
    virtual torch::Tensor take(const std::string& name, const Shape& shape) = 0;

    // A weight-normalised layer's weight, g · v / ‖v‖ over every dimension but the first.
    torch::Tensor normalized(const std::string& prefix, const Shape& vShape);
};

class SafetensorsFile;

// The tensors of a safetensors file, half-precision ones widened to float32.
class FileWeights : public Weights {
public:
    explicit FileWeights(const SafetensorsFile& file) : file_(file) {}
    torch::Tensor take(const std::string& name, const Shape& shape) override;

private:
    const SafetensorsFile& file_;
};

// Notes every name and shape asked for, handing out zeros.
class ShapeRecorder : public Weights {
public:
    torch::Tensor take(const std::string& name, const Shape& shape) override;
    std::vector<std::pair<std::string, Shape>> shapes;
};

}  // namespace kokoro
