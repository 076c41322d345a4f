/*
 * Maps a weights file read-only and indexes its tensors without copying their bytes. The
 * constructor makes the mapping and parse reads the 8-byte header length, the JSON header and the
 * start of the data behind it. describe turns each header entry into a TensorBytes that points
 * into the mapping, so those pointers are valid only while the SafetensorsFile lives.
 */
#include "kokoro/Safetensors.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

#include "kokoro/Error.h"

namespace kokoro {

namespace {

size_t elementSize(Dtype dtype) { return dtype == Dtype::f32 ? 4 : 2; }

Dtype dtypeNamed(const std::string& name, const std::string& key) {
    if (name == "F32") return Dtype::f32;
    if (name == "F16") return Dtype::f16;
    if (name == "BF16") return Dtype::bf16;
    throw Error("tensor " + key + " has unsupported dtype " + name);
}

uint64_t asCount(const nlohmann::json& v, const std::string& key, const char* field) {
    // Refuses negative numbers, fractions and strings, so that get cannot convert them silently.
    if (!v.is_number_unsigned()) throw Error("tensor " + key + " has a bad " + field);
    return v.get<uint64_t>();
}

// Element count of a shape, refusing products that overflow.
uint64_t elementCount(const std::vector<int64_t>& shape, const std::string& key) {
    uint64_t n = 1;
    for (int64_t d : shape) {
        // The extra division by 8 leaves room for the later multiplication by the element size. A
        // zero size is skipped to avoid dividing by it; an empty shape counts as one element.
        if (d != 0 && n > std::numeric_limits<uint64_t>::max() / 8 / uint64_t(d))
            throw Error("tensor " + key + " is too large");
        n *= uint64_t(d);
    }
    return n;
}

TensorBytes describe(const std::string& key, const nlohmann::json& entry, const std::byte* data, uint64_t dataSize) {
    if (!entry.is_object() || !entry.contains("dtype") || !entry.contains("shape") || !entry.contains("data_offsets") ||
        !entry["dtype"].is_string() || !entry["shape"].is_array() || !entry["data_offsets"].is_array() ||
        entry["data_offsets"].size() != 2)
        throw Error("tensor " + key + " has a malformed header entry");
    TensorBytes t;
    t.dtype = dtypeNamed(entry["dtype"].get<std::string>(), key);
    // Capped at 2^62 so that the cast to int64_t cannot turn a huge size negative.
    for (const auto& d : entry["shape"])
        t.shape.push_back(int64_t(std::min<uint64_t>(asCount(d, key, "shape"), uint64_t(1) << 62)));
    uint64_t begin = asCount(entry["data_offsets"][0], key, "data offset");
    uint64_t end = asCount(entry["data_offsets"][1], key, "data offset");
    // Offsets count from the start of the data, not of the file. With begin <= end settled, the
    // subtractions below cannot wrap.
    if (begin > end || end > dataSize) throw Error("tensor " + key + " lies outside the file");
    // An F16 tensor of shape [2, 3] must span 6 * 2 = 12 bytes.
    if (end - begin != elementCount(t.shape, key) * elementSize(t.dtype))
        throw Error("tensor " + key + " has " + std::to_string(end - begin) +
                    " bytes, which does not match its dtype and shape");
    t.data = data + begin;
    t.size = end - begin;
    return t;
}

}  // namespace

SafetensorsFile::SafetensorsFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw Error("cannot open " + path + ": " + std::strerror(errno));
    struct stat st {};
    // A directory can be opened read-only too, so the file type is checked before its size is
    // used.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw Error("cannot read " + path + ": not a regular file");
    }
    length_ = size_t(st.st_size);
    // mmap refuses a length of zero; an empty file keeps a null map_ and is reported by parse as
    // too short.
    if (length_ > 0) {
        map_ = ::mmap(nullptr, length_, PROT_READ, MAP_PRIVATE, fd, 0);
        // MAP_FAILED is not null. Turning it into null lets every later test of map_ mean "there
        // is a mapping".
        if (map_ == MAP_FAILED) map_ = nullptr;
    }
    ::close(fd);
    if (length_ > 0 && !map_) throw Error("cannot map " + path);
    // The destructor does not run when the constructor throws, so the mapping has to be released
    // here.
    try {
        parse(path);
    } catch (...) {
        if (map_) ::munmap(map_, length_);
        throw;
    }
}

SafetensorsFile::~SafetensorsFile() {
    if (map_) ::munmap(map_, length_);
}

void SafetensorsFile::parse(const std::string& path) {
    const auto* bytes = static_cast<const std::byte*>(map_);
    // Has to come before the first read, as bytes is null for an empty file; it also keeps length_
    // - 8 from wrapping.
    if (length_ < 8) throw Error(path + ": too short for a safetensors header");
    uint64_t headerLength = 0;
    std::memcpy(&headerLength, bytes, 8);  // little-endian, as is this machine
    if (headerLength > length_ - 8) throw Error(path + ": header length runs past the end of the file");
    // The final false turns exceptions off: bad JSON comes back as a discarded value, tested next.
    nlohmann::json header =
        nlohmann::json::parse(reinterpret_cast<const char*>(bytes) + 8,
                              reinterpret_cast<const char*>(bytes) + 8 + headerLength, nullptr, false);
    if (header.is_discarded() || !header.is_object()) throw Error(path + ": header is not a JSON object");
    const std::byte* data = bytes + 8 + headerLength;
    uint64_t dataSize = length_ - 8 - headerLength;
    try {
        // "__metadata__" is the format's entry for free-form text, not a tensor, and describe
        // would refuse it.
        for (const auto& [key, entry] : header.items())
            if (key != "__metadata__") tensors_.emplace(key, describe(key, entry, data, dataSize));
    } catch (const Error& e) {
        throw Error(path + ": " + e.what());
    }
}

}  // namespace kokoro
