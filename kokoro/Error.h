#pragma once
// The one exception type of the voice runtime: damaged files, bad input, a failed load.
#include <stdexcept>
#include <string>

namespace kokoro {

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace kokoro
