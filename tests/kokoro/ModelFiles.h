#pragma once
// Formula-weights files and models shared by the tests of one run (each is written once).
#include <string>

#include "kokoro/Config.h"
#include "kokoro/Model.h"

namespace kokoro::testing {

// "full" (v1.0) or "small" (the reference's reduced configuration).
Config configNamed(const std::string& name);
const std::string& formulaWeightsFile(const std::string& config);
const Model& formulaModel(const std::string& config);

}  // namespace kokoro::testing
