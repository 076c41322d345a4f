/*
 * Parses the reference index on first use and keeps it for the run. A case found there names its
 * archive, from which one array is unzipped into memory and handed to the .npy parser. Arrays
 * stored column by column take a detour through a rewritten header and a transpose, so callers get
 * C order either way. An unknown case name, archive or array throws std::runtime_error.
 */
#pragma once
// The reference outputs of shared/data/kokoro-reference: the index golden.json and the float
// arrays of each case.
#include <zip.h>

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "kokoro/NpzReader.h"

namespace kokoro::testing {

inline std::string referenceDir() { return std::string(QUORVANE_DATA_DIR) + "/kokoro-reference"; }

inline const nlohmann::json& golden() {
    // If parsing throws, the static stays uninitialised and the next call tries again.
    static const nlohmann::json index = nlohmann::json::parse(std::ifstream(referenceDir() + "/golden.json"));
    return index;
}

// The reference points into the static index, so it stays valid after the call.
inline const nlohmann::json& goldenCase(const std::string& config, const std::string& name) {
    for (const auto& c : golden()["configs"][config]["cases"])
        if (c["name"] == name) return c;
    throw std::runtime_error("no golden case " + config + "/" + name);
}

// Some 2-D reference arrays are stored in Fortran order: read them as their C-order
// transpose and transpose back.
inline Array fromFortranOrder(std::string bytes) {
    const std::string fortran = "'fortran_order': True";
    size_t at = bytes.find(fortran);
    // The search covers the data too, so a match past byte 128 is not taken for the header's.
    if (at == std::string::npos || at > 128) return parseNpy(bytes);
    size_t open = bytes.find('(', at), comma = bytes.find(',', open), close = bytes.find(')', open);
    // "(2, 3)" gives rows "2" and columns "3"; comma + 2 skips the space as well.
    std::string rows = bytes.substr(open + 1, comma - open - 1), columns = bytes.substr(comma + 2, close - comma - 2);
    std::string header = bytes.substr(10, size_t(uint8_t(bytes[8])) | size_t(uint8_t(bytes[9])) << 8);
    header.replace(header.find(fortran), fortran.size(), "'fortran_order': False");
    header.replace(header.find('('), header.find(')') - header.find('(') + 1, "(" + columns + ", " + rows + ")");
    std::string data = bytes.substr(10 + (size_t(uint8_t(bytes[8])) | size_t(uint8_t(bytes[9])) << 8));
    std::string c = bytes.substr(0, 8);
    // "False" is one character longer than "True", so the header's little-endian length has to be
    // written anew.
    c += char(header.size() & 0xFF);
    c += char(header.size() >> 8);
    Array t = parseNpy(c + header + data);
    Array a{{t.shape[1], t.shape[0]}, std::vector<float>(t.values.size())};
    // For a 2 by 3 array, t is 3 by 2: element (0, 1) goes to index 1 and comes from index 1 * 2 +
    // 0 = 2.
    for (int64_t i = 0; i < a.shape[0]; ++i)
        for (int64_t j = 0; j < a.shape[1]; ++j)
            a.values[size_t(i * a.shape[1] + j)] = t.values[size_t(j * a.shape[0] + i)];
    return a;
}

// One float32 array of a case's .npz (the archive also holds int64 ids, read from the index).
inline Array goldenArray(const nlohmann::json& goldenCase, const std::string& name) {
    std::string path = referenceDir() + "/" + goldenCase["file"].get<std::string>();
    int error = 0;
    // Declared before the entry's handle, so the entry is closed first and the archive after it.
    std::unique_ptr<zip_t, decltype(&zip_discard)> archive(zip_open(path.c_str(), ZIP_RDONLY, &error), zip_discard);
    if (!archive) throw std::runtime_error("cannot open " + path);
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen(archive.get(), (name + ".npy").c_str(), 0),
                                                            zip_fclose);
    if (!file) throw std::runtime_error("no " + name + " in " + path);
    std::string bytes;
    char chunk[1 << 16];
    for (zip_int64_t n; (n = zip_fread(file.get(), chunk, sizeof chunk)) > 0;) bytes.append(chunk, size_t(n));
    return fromFortranOrder(bytes);
}

}  // namespace kokoro::testing
