#pragma once
// Readers of NumPy's .npy arrays and .npz archives (a zip of .npy entries, stored or
// deflated). Only little-endian float32 in C order is accepted: that is what voice packs hold.
#include <map>
#include <string>
#include <string_view>

#include "kokoro/Array.h"

namespace kokoro {

// One .npy file (header versions 1 to 3). Throws Error on anything damaged or unsupported.
Array parseNpy(std::string_view bytes);

// Every entry of an .npz archive by its name ("af_heart.npy"). Throws Error naming the file
// and the entry on anything damaged or unsupported.
std::map<std::string, Array> readNpz(const std::string& path);

}  // namespace kokoro
