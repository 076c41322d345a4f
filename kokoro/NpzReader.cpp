/*
 * Turns .npy bytes into an Array of floats, and a zip of such entries into a map. readNpz opens
 * the archive and readEntry unpacks one entry at a time into memory. parseNpy then checks the
 * fixed prefix, cuts out the header text and checks the data's size before copying it. The header
 * is not parsed as Python: valueOf finds a key by text search, and descrOf and shapeOf cut their
 * value out of what follows. Failures are thrown as Error, to which readNpz adds the path and the
 * entry.
 */
#include "kokoro/NpzReader.h"

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "kokoro/Error.h"

namespace kokoro {

namespace {

constexpr std::string_view magic = "\x93NUMPY";

// The value text after 'key': in the header's Python dict literal.
std::string_view valueOf(std::string_view header, std::string_view key) {
    for (char quote : {'\'', '"'}) {
        std::string quoted = std::string(1, quote) + std::string(key) + quote;
        size_t at = header.find(quoted);
        if (at == std::string_view::npos) continue;
        at = header.find(':', at + quoted.size());
        if (at == std::string_view::npos) break;
        at = header.find_first_not_of(" ", at + 1);
        if (at == std::string_view::npos) break;
        // The view runs on to the header's end, past the value itself, so each caller has to find
        // where its value stops.
        return header.substr(at);
    }
    throw Error("npy header has no " + std::string(key));
}

std::string descrOf(std::string_view header) {
    std::string_view v = valueOf(header, "descr");
    if (v.empty() || (v[0] != '\'' && v[0] != '"')) throw Error("npy header has a bad descr");
    // The closing quote must be the same character as the opening one: '<f4' has it at 4, and the
    // three characters between are returned.
    size_t end = v.find(v[0], 1);
    if (end == std::string_view::npos) throw Error("npy header has a bad descr");
    return std::string(v.substr(1, end - 1));
}

std::vector<int64_t> shapeOf(std::string_view header) {
    std::string_view v = valueOf(header, "shape");
    if (v.empty() || v[0] != '(') throw Error("npy header has a bad shape");
    size_t end = v.find(')');
    if (end == std::string_view::npos) throw Error("npy header has a bad shape");
    std::vector<int64_t> shape;
    std::string_view inner = v.substr(1, end - 1);
    size_t i = 0;
    // Spaces and commas only separate, so "(510, 1, 256)" gives three sizes and "(3,)" one. "()"
    // gives an empty shape. A minus sign is refused, so no size is negative.
    while (i < inner.size()) {
        if (inner[i] == ' ' || inner[i] == ',') {
            ++i;
            continue;
        }
        if (inner[i] < '0' || inner[i] > '9') throw Error("npy header has a bad shape");
        int64_t d = 0;
        while (i < inner.size() && inner[i] >= '0' && inner[i] <= '9') {
            // Leaves room for one more digit, up to 9, so the next line cannot overflow.
            if (d > (std::numeric_limits<int64_t>::max() - 9) / 10) throw Error("npy shape is too large");
            d = d * 10 + (inner[i++] - '0');
        }
        shape.push_back(d);
    }
    return shape;
}

uint64_t littleEndian(std::string_view bytes, size_t at, size_t width) {
    uint64_t v = 0;
    // The cast to uint8_t keeps a byte of 0x80 or more from being sign-extended over the higher
    // ones. The caller must have checked that the bytes are there.
    for (size_t i = 0; i < width; ++i) v |= uint64_t(uint8_t(bytes[at + i])) << (8 * i);
    return v;
}

std::string readEntry(zip_t* archive, zip_uint64_t index) {
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen_index(archive, index, 0), zip_fclose);
    if (!file) throw Error(zip_strerror(archive));
    // Read in chunks, so that a lying size field cannot make us allocate what is not there.
    std::string bytes;
    char chunk[1 << 16];
    for (;;) {
        zip_int64_t n = zip_fread(file.get(), chunk, sizeof chunk);
        if (n < 0) throw Error(zip_file_strerror(file.get()));
        if (n == 0) break;
        bytes.append(chunk, size_t(n));
    }
    return bytes;
}

}  // namespace

Array parseNpy(std::string_view bytes) {
    // Ten bytes are the magic's 6, the version's 2 and the 2 of the shortest length field.
    if (bytes.size() < 10 || bytes.substr(0, magic.size()) != magic) throw Error("not an npy array");
    int major = uint8_t(bytes[6]);
    if (major < 1 || major > 3) throw Error("npy version " + std::to_string(major) + " is not supported");
    // Version 1 stores the header's length in 2 bytes, later ones in 4, which the minimum of 10
    // does not cover; hence the second size check.
    size_t width = major == 1 ? 2 : 4;
    if (bytes.size() < 8 + width) throw Error("npy header is truncated");
    uint64_t headerLength = littleEndian(bytes, 8, width);
    size_t dataAt = 8 + width;
    // Compared by subtraction, which cannot wrap after the check above, where adding a huge length
    // could.
    if (headerLength > bytes.size() - dataAt) throw Error("npy header is truncated");
    std::string_view header = bytes.substr(dataAt, headerLength);
    dataAt += headerLength;

    std::string descr = descrOf(header);
    if (descr != "<f4") throw Error("npy dtype " + descr + " is not little-endian float32");
    if (valueOf(header, "fortran_order").substr(0, 5) != "False") throw Error("npy array is not in C order");
    Array array;
    array.shape = shapeOf(header);
    // A zero anywhere in the shape holds nothing, however large the other sizes.
    uint64_t count = std::ranges::find(array.shape, 0) == array.shape.end() ? 1 : 0;
    for (int64_t d : array.shape) {
        if (count == 0) break;
        // d is not zero here, as a zero in the shape has already ended the loop. Dividing first
        // keeps count at or below the byte count, so neither the product nor count * 4 overflows.
        if (count > bytes.size() / uint64_t(d)) throw Error("npy data is truncated");
        count *= uint64_t(d);
    }
    // Must match exactly, so surplus bytes are refused too: [510, 1, 256] is 130560 values and
    // needs 522240 bytes. An empty shape counts as one value.
    if (count * 4 != bytes.size() - dataAt)
        throw Error("npy data has " + std::to_string(bytes.size() - dataAt) + " bytes, expected " +
                    std::to_string(count * 4));
    array.values.resize(count);
    // An empty array's data() may be null, which memcpy must never get.
    if (count > 0) std::memcpy(array.values.data(), bytes.data() + dataAt, count * 4);
    return array;
}

std::map<std::string, Array> readNpz(const std::string& path) {
    int code = 0;
    // zip_discard closes the archive without writing anything back, also when an entry throws.
    std::unique_ptr<zip_t, decltype(&zip_discard)> archive(zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code),
                                                           zip_discard);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        // Copied into a string before zip_error_fini, which may free the text.
        std::string why = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw Error("cannot read " + path + ": " + why);
    }
    std::map<std::string, Array> arrays;
    zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive.get(), zip_uint64_t(i), 0);
        // Set outside the try because the handler needs it; an entry without a name is reported by
        // its index, such as "#3".
        std::string entry = name ? name : "#" + std::to_string(i);
        try {
            if (!name) throw Error(zip_strerror(archive.get()));
            // One bad entry fails the whole archive, and a repeated name would keep the later
            // array.
            arrays[entry] = parseNpy(readEntry(archive.get(), zip_uint64_t(i)));
        } catch (const Error& e) {
            throw Error(path + ", entry " + entry + ": " + e.what());
        }
    }
    return arrays;
}

}  // namespace kokoro
