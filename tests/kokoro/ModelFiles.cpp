/*
 * Builds weights files and models on first request and keeps them in function-local statics, keyed
 * by configuration name, so the returned references stay valid until the program exits.
 */
#include "tests/kokoro/ModelFiles.h"

#include <map>
#include <memory>

#include "kokoro/Runtime.h"
#include "tests/kokoro/FormulaWeights.h"
#include "tests/kokoro/TempDir.h"

namespace kokoro::testing {

Config configNamed(const std::string& name) { return name == "small" ? smallConfig() : Config{}; }

const std::string& formulaWeightsFile(const std::string& config) {
    // Static like the map, so the directory object lives as long as the paths kept into it.
    static TempDir dir;
    static std::map<std::string, std::string> files;
    std::string& path = files[config];
    if (path.empty()) {
        path = dir.file(config + ".safetensors");
        writeSafetensors(path, formulaWeights(configNamed(config)));
    }
    return path;
}

const Model& formulaModel(const std::string& config) {
    static std::map<std::string, std::unique_ptr<Model>> models;
    auto& model = models[config];
    if (!model) {
        setThreadCount(4);
        model = std::make_unique<Model>(configNamed(config), formulaWeightsFile(config));
    }
    return *model;
}

}  // namespace kokoro::testing
