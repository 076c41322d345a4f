/*
 * Checks the readers of NumPy arrays and of .npz archives, which are zip files of such arrays.
 * `npy` builds the bytes of one array, sound or with a chosen fault, and `writeZip` packs them
 * into an archive. The `Npy` tests hand those bytes straight to `parseNpy`, while the `Npz` tests
 * go through `readNpz` and a file on disk. Damaged input must end in a kokoro `Error`, and several
 * tests look for words in its message that name the fault.
 */
#include <gtest/gtest.h>
#include <zip.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "kokoro/Error.h"
#include "kokoro/NpzReader.h"
#include "tests/kokoro/TempDir.h"

using namespace kokoro;
using namespace kokoro::testing;

namespace {

// An .npy file of the given header version, padded as NumPy pads it.
std::string npy(const std::vector<float>& values, const std::string& shape, int version = 1,
                const std::string& descr = "<f4", const std::string& order = "False") {
    std::string dict = "{'descr': '" + descr + "', 'fortran_order': " + order + ", 'shape': " + shape + ", }";
    // The magic string takes 6 bytes and the version 2; the header length takes 2 more in version
    // 1 and 4 in later ones.
    size_t prefix = version == 1 ? 10 : 12;
    // Spaces and the final newline bring prefix and header to a multiple of 64. For shape "(4,)"
    // in version 1 the dict has 57 characters: 10 + 57 leaves 3 over 64, so 60 spaces and the
    // newline make 118, and the floats start at byte 128.
    dict.append(63 - (prefix + dict.size()) % 64, ' ');
    dict += '\n';
    std::string out = "\x93NUMPY";
    out += char(version);
    out += char(0);
    uint32_t length = uint32_t(dict.size());
    // Taking the first 2 bytes of a 4-byte integer gives its low half only on a little-endian
    // machine.
    out.append(reinterpret_cast<const char*>(&length), version == 1 ? 2 : 4);
    out += dict;
    out.append(reinterpret_cast<const char*>(values.data()), values.size() * 4);
    return out;
}

// The ASSERT macros return from this helper alone, so the calling test goes on after a failure
// here.
void writeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries, bool deflate) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const auto& [name, bytes] : entries) {
        // The 0 leaves the buffer with the caller. libzip reads it only in `zip_close`, so
        // `entries` has to outlive that call.
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE);
        ASSERT_GE(index, 0);
        zip_set_file_compression(archive, zip_uint64_t(index), deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    }
    ASSERT_EQ(zip_close(archive), 0);
}

std::string voicesPath() { return std::string(QUORVANE_DATA_DIR) + "/voice/voices.npz"; }

// Passes when `message` occurs anywhere in the error's text. An exception of another type is not
// caught here and fails the test.
void expectError(const std::string& bytes, const std::string& message) {
    try {
        parseNpy(bytes);
        ADD_FAILURE() << "accepted a damaged array, expected " << message;
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
}

}  // namespace

TEST(Npy, ReadsEveryHeaderVersion) {
    for (int version : {1, 2, 3}) {
        Array a = parseNpy(npy({1, 2, 3, 4, 5, 6}, "(2, 1, 3)", version));
        EXPECT_EQ(a.shape, (std::vector<int64_t>{2, 1, 3})) << version;
        EXPECT_EQ(a.values, (std::vector<float>{1, 2, 3, 4, 5, 6})) << version;
    }
    // A shape without dimensions is a scalar: it holds one value, not none.
    EXPECT_EQ(parseNpy(npy({7}, "()")).shape, std::vector<int64_t>{});
    EXPECT_EQ(parseNpy(npy({7, 8}, "(2,)")).shape, std::vector<int64_t>{2});
}

TEST(Npy, ReadsAnArrayWithAZeroInItsShape) {
    const std::vector<std::pair<std::string, std::vector<int64_t>>> cases{
        {"(0,)", {0}}, {"(0, 256)", {0, 256}}, {"(510, 0, 256)", {510, 0, 256}}};
    for (const auto& [shape, dims] : cases) {
        Array a = parseNpy(npy({}, shape));
        EXPECT_EQ(a.shape, dims) << shape;
        EXPECT_TRUE(a.values.empty()) << shape;
    }
    // The shape holds no values, so the 4 bytes of the one float are too many.
    expectError(npy({1}, "(0, 256)"), "expected 0");
}

TEST(Npy, RejectsDamagedOrUnsupportedArrays) {
    std::string good = npy({1, 2, 3, 4}, "(4,)");
    expectError("", "not an npy array");
    expectError("\x93NUMPX" + good.substr(6), "not an npy array");
    std::string v4 = good;
    // Byte 6, just after the magic string, is the major version.
    v4[6] = 4;
    expectError(v4, "version 4");
    // The header runs to byte 128, so 40 bytes end inside it.
    expectError(good.substr(0, 40), "header is truncated");
    // Four floats need exactly 16 bytes: 15 are refused here and 20 on the next line.
    expectError(good.substr(0, good.size() - 1), "expected 16");
    expectError(good + "xxxx", "expected 16");
    expectError(npy({1, 2}, "(2,)", 1, ">f4"), "not little-endian float32");
    // Two floats fill the 8 bytes of one `<f8`, so the size fits and only the type is at fault.
    expectError(npy({1, 2}, "(1,)", 1, "<f8"), "not little-endian float32");
    expectError(npy({1, 2}, "(2,)", 1, "<f4", "True"), "not in C order");
    expectError(npy({1, 2}, "[2]"), "bad shape");
    // The product of these dimensions, about 10^22, does not fit in 64 bits, so a wrapped size
    // must not pass for a real one.
    expectError(npy({1, 2}, "(99999999999, 99999999999)"), "truncated");
}

TEST(Npz, ReadsTheVoicePacks) {
    auto voices = readNpz(voicesPath());
    ASSERT_EQ(voices.size(), 13u);
    for (const auto& [name, pack] : voices) {
        EXPECT_EQ(pack.shape, (std::vector<int64_t>{510, 1, 256})) << name;
        EXPECT_EQ(pack.values.size(), 510u * 256u) << name;
    }
    const Array& heart = voices.at("af_heart.npy");
    EXPECT_FLOAT_EQ(heart.values[0], -0.25429046f);
    EXPECT_FLOAT_EQ(heart.values[1], 0.26149097f);
    EXPECT_FLOAT_EQ(heart.values[128], -0.09511749f);
    // Each of the 510 rows has 256 values, so this is the first value of the last row.
    EXPECT_FLOAT_EQ(heart.values[509 * 256], -0.21525179f);
    EXPECT_TRUE(voices.count("bm_george.npy"));
}

TEST(Npz, ReadsStoredAndDeflatedEntries) {
    TempDir dir;
    for (bool deflate : {false, true}) {
        std::string path = dir.file(deflate ? "d.npz" : "s.npz");
        writeZip(path,
                 {{"a.npy", npy({1, 2, 3}, "(3,)")}, {"b.npy", npy(std::vector<float>(1000, 0.5f), "(10, 100)", 2)}},
                 deflate);
        auto arrays = readNpz(path);
        ASSERT_EQ(arrays.size(), 2u);
        EXPECT_EQ(arrays.at("a.npy").values, (std::vector<float>{1, 2, 3}));
        EXPECT_EQ(arrays.at("b.npy").shape, (std::vector<int64_t>{10, 100}));
        EXPECT_EQ(arrays.at("b.npy").values[999], 0.5f);
    }
}

TEST(Npz, RejectsDamagedArchivesNamingTheFault) {
    TempDir dir;
    std::string path = dir.file("v.npz");
    std::filesystem::copy_file(voicesPath(), path);
    // The copy takes over the permissions of its source, which may be read-only, and the steps
    // below write to it.
    std::filesystem::permissions(path, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    // A flipped byte inside the first voice's floats fails its checksum.
    {
        // Opening for both reading and writing keeps the rest of the file, where writing alone
        // would empty it. The block closes the stream, so the byte is on disk before the archive
        // is read.
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(1000);
        f.put('\x55');
    }
    try {
        readNpz(path);
        ADD_FAILURE() << "accepted a corrupt archive";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("af_heart.npy"), std::string::npos) << e.what();
    }
    // The sizes go down, so each step really shortens the file; growing it would fill it with
    // zeros. A zip lists its entries at the end, which a cut removes. An empty file must throw
    // too, not give an empty result.
    for (auto cut : {uintmax_t(6792116 - 100), uintmax_t(3000000), uintmax_t(100), uintmax_t(0)}) {
        std::filesystem::resize_file(path, cut);
        EXPECT_THROW(readNpz(path), Error) << "cut at " << cut;
    }
    // The unnamed stream is closed at the end of this statement, so the text is written before the
    // next line reads it.
    std::ofstream(dir.file("text.npz")) << "not a zip archive";
    EXPECT_THROW(readNpz(dir.file("text.npz")), Error);
    EXPECT_THROW(readNpz(dir.file("missing.npz")), Error);
    writeZip(dir.file("ints.npz"), {{"i.npy", npy({1, 2}, "(1,)", 1, "<i8")}}, true);
    EXPECT_THROW(readNpz(dir.file("ints.npz")), Error);
}
