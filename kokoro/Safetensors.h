#pragma once
// A memory-mapped safetensors file: every tensor's dtype, shape and bytes, checked against
// the file size when the file is opened.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kokoro {

enum class Dtype { f32, f16, bf16 };

struct TensorBytes {
    Dtype dtype;
    std::vector<int64_t> shape;
    const std::byte* data;
    size_t size;
};

class SafetensorsFile {
public:
    // Throws Error naming the file and the fault when it cannot be read or is damaged.
    explicit SafetensorsFile(const std::string& path);
    ~SafetensorsFile();
    SafetensorsFile(const SafetensorsFile&) = delete;
    SafetensorsFile& operator=(const SafetensorsFile&) = delete;

    const std::map<std::string, TensorBytes>& tensors() const { return tensors_; }

private:
    void parse(const std::string& path);

    void* map_ = nullptr;
    size_t length_ = 0;
    std::map<std::string, TensorBytes> tensors_;
};

}  // namespace kokoro
