/*
 * Checks that safetensors files are read with the right types, shapes and bytes, and that damaged
 * ones are refused with an `Error`. Sound files come from `writeSafetensors`, while `writeRaw`
 * puts down any header text unchecked, which allows faults a proper writer would not produce. The
 * parameterised `SafetensorsDamage` test runs one header fault at a time, and the last test
 * damages the file's length or its length field.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kokoro/Error.h"
#include "kokoro/Safetensors.h"
#include "tests/kokoro/SafetensorsWriter.h"
#include "tests/kokoro/TempDir.h"

using namespace kokoro;
using namespace kokoro::testing;

namespace {

// Writes the format's three parts: the header's length in 8 bytes, the header, then zeros as
// tensor data. The length goes out in the machine's byte order, which matches the format only on a
// little-endian machine.
void writeRaw(const std::string& path, const std::string& header, size_t dataBytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    uint64_t length = header.size();
    out.write(reinterpret_cast<const char*>(&length), 8);
    out << header << std::string(dataBytes, '\0');
}

float floatAt(const TensorBytes& t, size_t i) {
    float f;
    // Copying avoids reading a float through a pointer that may not be aligned for one.
    std::memcpy(&f, t.data + 4 * i, 4);
    return f;
}

}  // namespace

TEST(Safetensors, ReadsEveryTensorWithDtypeShapeAndBytes) {
    TempDir dir;
    std::string path = dir.file("w.safetensors");
    writeSafetensors(path, {{"a.weight", {2, 3}, {1, 2, 3, 4, 5, 6}}, {"b", {1}, {-0.5f}}});
    SafetensorsFile file(path);
    ASSERT_EQ(file.tensors().size(), 2u);
    const TensorBytes& a = file.tensors().at("a.weight");
    EXPECT_EQ(a.dtype, Dtype::f32);
    EXPECT_EQ(a.shape, (std::vector<int64_t>{2, 3}));
    ASSERT_EQ(a.size, 24u);
    EXPECT_EQ(floatAt(a, 5), 6.0f);
    EXPECT_EQ(floatAt(file.tensors().at("b"), 0), -0.5f);
}

TEST(Safetensors, AcceptsHalfPrecisionDtypesAndMetadata) {
    TempDir dir;
    std::string path = dir.file("h.safetensors");
    // Three F16 values take bytes 0 to 6. The empty shape is a scalar, so one BF16 value takes
    // bytes 6 to 8. The metadata entry must not be counted as a tensor.
    writeRaw(path,
             R"({"__metadata__":{"format":"pt"},"h":{"dtype":"F16","shape":[3],"data_offsets":[0,6]},)"
             R"("b":{"dtype":"BF16","shape":[],"data_offsets":[6,8]}})",
             8);
    SafetensorsFile file(path);
    ASSERT_EQ(file.tensors().size(), 2u);
    EXPECT_EQ(file.tensors().at("h").dtype, Dtype::f16);
    EXPECT_EQ(file.tensors().at("b").dtype, Dtype::bf16);
    EXPECT_TRUE(file.tensors().at("b").shape.empty());
}

// One fault: `name` ends up in the test's name, so it must be unique and plain letters or digits,
// and `message` is a part of the expected error text.
struct Damage {
    const char* name;
    std::string header;
    size_t dataBytes;
    const char* message;
};

class SafetensorsDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(SafetensorsDamage, IsRejectedWithAClearError) {
    TempDir dir;
    std::string path = dir.file("bad.safetensors");
    writeRaw(path, GetParam().header, GetParam().dataBytes);
    try {
        SafetensorsFile file(path);
        FAIL() << "accepted a damaged file";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
        // The error must also say which file is bad.
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
}

// Each header is meant to break one rule. In `PastTheEnd` two floats match the 8 bytes claimed,
// but the file has 4. In `HugeShape` the product 2^32 * 2^32 is 2^64, which wraps to 0 in 64 bits,
// so the overflow has to be noticed before the size is compared.
INSTANTIATE_TEST_SUITE_P(
    Faults, SafetensorsDamage,
    ::testing::Values(
        Damage{"NotJson", "{\"a\": [1,", 0, "not a JSON object"}, Damage{"JsonArray", "[1,2]", 0, "not a JSON object"},
        Damage{"UnsupportedDtype", R"({"a":{"dtype":"I32","shape":[1],"data_offsets":[0,4]}})", 4,
               "unsupported dtype I32"},
        Damage{"BytesDoNotMatchShape", R"({"a":{"dtype":"F32","shape":[2],"data_offsets":[0,4]}})", 4,
               "does not match"},
        Damage{"PastTheEnd", R"({"a":{"dtype":"F32","shape":[2],"data_offsets":[0,8]}})", 4, "outside the file"},
        Damage{"OffsetsReversed", R"({"a":{"dtype":"F32","shape":[1],"data_offsets":[4,0]}})", 4, "outside the file"},
        Damage{"NegativeDimension", R"({"a":{"dtype":"F32","shape":[-1],"data_offsets":[0,4]}})", 4, "bad shape"},
        Damage{"HugeShape", R"({"a":{"dtype":"F32","shape":[4294967296,4294967296],"data_offsets":[0,4]}})", 4,
               "too large"},
        Damage{"NoOffsets", R"({"a":{"dtype":"F32","shape":[1]}})", 4, "malformed"},
        Damage{"EntryNotObject", R"({"a":3})", 0, "malformed"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Safetensors, RejectsTruncatedFilesAndBadHeaderLengths) {
    TempDir dir;
    std::string path = dir.file("t.safetensors");
    writeSafetensors(path, {{"a", {4, 4}, std::vector<float>(16, 1.0f)}});
    auto size = std::filesystem::file_size(path);
    // From the largest down: one byte short of the data, half the file, inside the header, inside
    // the 8-byte length, and empty.
    for (auto cut : {size - 1, size / 2, uintmax_t(12), uintmax_t(5), uintmax_t(0)}) {
        std::filesystem::resize_file(path, cut);
        // The braces matter: `SafetensorsFile(path)` as a statement would declare a new variable
        // called `path` instead of opening the file.
        EXPECT_THROW(SafetensorsFile{path}, Error) << "cut at " << cut;
    }
    // The length field reads 2^63 - 1 with just two bytes of header behind it, so adding the 8
    // bytes of the field to it would overflow a signed 64-bit number.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string("\xff\xff\xff\xff\xff\xff\xff\x7f{}", 10);
    EXPECT_THROW(SafetensorsFile{path}, Error);
    EXPECT_THROW(SafetensorsFile{dir.file("missing.safetensors")}, Error);
}
