/*
 * Checks the model from loading to stopping, on weights computed by formula, so no trained weights
 * are needed. The loading tests write altered copies of those weights to a temporary folder and
 * build models from them. The later tests share one small model, and compare durations, sample
 * counts and the number of questions asked. Where two runs must agree exactly, the noise is set to
 * zero.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "kokoro/Error.h"
#include "kokoro/Model.h"
#include "kokoro/Vocabulary.h"
#include "tests/kokoro/FormulaWeights.h"
#include "tests/kokoro/ModelFiles.h"
#include "tests/kokoro/TempDir.h"

using namespace kokoro;
using namespace kokoro::testing;

namespace {

// Returns the message of the Error that loading throws, or an empty string if the model loads;
// other exceptions pass through and fail the test.
std::string loadError(const Config& config, const std::string& path) {
    try {
        Model model(config, path);
    } catch (const Error& e) {
        return e.what();
    }
    return "";
}

// The name must be in the list, as the result of the search is dereferenced unchecked. The
// reference lasts until the vector reallocates.
NamedTensor& tensorNamed(std::vector<NamedTensor>& tensors, const std::string& name) {
    return *std::find_if(tensors.begin(), tensors.end(), [&](const auto& t) { return t.name == name; });
}

std::vector<float> style() {
    std::vector<float> s(256);
    // A fixed pattern from -0.25 (i = 0) to 16 / 32 - 0.25 = 0.25 (i = 16) that then starts over,
    // so runs get the same style.
    for (size_t i = 0; i < s.size(); ++i) s[i] = float(i % 17) / 32 - 0.25f;
    return s;
}

}  // namespace

TEST(Model, LoadFailsNamingAMissingOrMisShapedTensor) {
    TempDir dir;
    const Config config = smallConfig();
    auto tensors = formulaWeights(config);
    const std::string path = dir.file("w.safetensors");

    // Works on a copy: the second half of the test needs the bias back, so that the wrong shape is
    // the sole defect.
    auto withoutBias = tensors;
    withoutBias.erase(std::find_if(withoutBias.begin(), withoutBias.end(),
                                   [](const auto& t) { return t.name == "decoder.generator.conv_post.bias"; }));
    writeSafetensors(path, withoutBias);
    EXPECT_EQ(loadError(config, path), "weights: tensor decoder.generator.conv_post.bias is missing");

    NamedTensor& lstm = tensorNamed(tensors, "predictor.lstm.weight_hh_l0");
    lstm.shape = {1024, 255};
    // The values shrink along with the shape, so the file agrees with itself and just the
    // comparison with the configuration can fail.
    lstm.values.resize(1024 * 255);
    writeSafetensors(path, tensors);
    EXPECT_EQ(loadError(config, path),
              "weights: tensor predictor.lstm.weight_hh_l0 has shape [1024, 255], expected [1024, 256]");

    EXPECT_NE(loadError(config, dir.file("none.safetensors")).find("cannot open"), std::string::npos);
}

// Half-precision files widen to float32 exactly: a model from BF16 or F16 weights is the model
// from the same values stored as F32.
TEST(Model, HalfPrecisionWeightsGiveTheSameModelAsFloat32) {
    TempDir dir;
    const Config config = smallConfig();
    const std::vector<int64_t> ids = tokenize("ðə kˈæt.").ids;
    for (const std::string dtype : {"BF16", "F16"}) {
        auto tensors = formulaWeights(config);
        // Rounds the values to the half format before either file is written. Otherwise the F32
        // file would keep digits that the half file loses, and the outputs would differ by that
        // rounding.
        for (auto& t : tensors)
            for (float& v : t.values) v = dtype == "BF16" ? fromBf16(toBf16(v)) : fromF16(toF16(v));
        writeSafetensors(dir.file("f32.safetensors"), tensors, "F32");
        writeSafetensors(dir.file("half.safetensors"), tensors, dtype);
        Model wide(config, dir.file("f32.safetensors")), half(config, dir.file("half.safetensors"));
        Stages a, b;
        std::vector<float> audioA = wide.synthesize(ids, style(), 1.0f, Noise::zero, &a);
        std::vector<float> audioB = half.synthesize(ids, style(), 1.0f, Noise::zero, &b);
        // Exact equality, without a tolerance, is meant here: equal weights and zero noise leave
        // nothing to differ.
        EXPECT_EQ(a.predDur, b.predDur) << dtype;
        EXPECT_EQ(a.f0.values, b.f0.values) << dtype;
        EXPECT_EQ(audioA, audioB) << dtype;
    }
}

TEST(Model, OutputLengthIsSamplesPerFrameTimesTheDurationsAndSpeedDividesThem) {
    const Model& model = formulaModel("small");
    const std::vector<int64_t> ids = tokenize("ðə kwˈɪk bɹˈWn fˈɑks").ids;
    Stages normal, fast;
    std::vector<float> audio = model.synthesize(ids, style(), 1.0f, Noise::random, &normal);
    std::vector<float> faster = model.synthesize(ids, style(), 1.5f, Noise::random, &fast);
    int64_t frames = 0, fastFrames = 0;
    for (int64_t d : normal.predDur) frames += d;
    for (int64_t d : fast.predDur) fastFrames += d;
    // The small configuration makes 32 samples per frame, so 10 frames would give 320 samples.
    EXPECT_EQ(int64_t(audio.size()), 32 * frames);
    EXPECT_EQ(int64_t(faster.size()), 32 * fastFrames);
    EXPECT_LT(fastFrames, frames);
    ASSERT_EQ(normal.durRaw.values.size(), fast.durRaw.values.size());
    // Speed is checked on the raw durations, because whole frames hide the exact ratio: a raw 3.0
    // must become 2.0 at speed 1.5.
    for (size_t i = 0; i < normal.durRaw.values.size(); ++i)
        EXPECT_NEAR(fast.durRaw.values[i], normal.durRaw.values[i] / 1.5f, 1e-5) << i;
    for (float v : audio) ASSERT_TRUE(std::isfinite(v));
}

// Asked to stop at any of its questions, a synthesis ends there with Stopped: no layer after the
// request runs, and nothing comes out of an unfinished synthesis.
TEST(Model, StopsAtTheQuestionThatAsksItTo) {
    const Model& model = formulaModel("small");
    const std::vector<int64_t> ids = tokenize("ðə kˈæt.").ids;
    int questions = 0;
    const std::vector<float> audio =
        model.synthesize(ids, style(), 1.0f, Noise::zero, nullptr, [&] { return ++questions, false; });
    EXPECT_FALSE(audio.empty());
    ASSERT_GT(questions, 10) << "between the layers, the generator's among them";
    for (int stopAt = 1; stopAt <= questions; ++stopAt) {
        int asked = 0;
        EXPECT_THROW(model.synthesize(ids, style(), 1.0f, Noise::zero, nullptr, [&] { return ++asked == stopAt; }),
                     Stopped);
        // A count above stopAt would mean that the synthesis went on asking after it was told to
        // stop. The next round uses the same model, so a stopped run must also leave it usable.
        EXPECT_EQ(asked, stopAt);
    }
}
