// The model against the outputs of the reference implementation, run on formula weights with
// the source noise zeroed, stage by stage within the reference's recommended tolerances.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "kokoro/Model.h"
#include "kokoro/NpzReader.h"
#include "kokoro/Style.h"
#include "kokoro/Vocabulary.h"
#include "tests/kokoro/FormulaWeights.h"
#include "tests/kokoro/Golden.h"
#include "tests/kokoro/ModelFiles.h"

using namespace kokoro;
using namespace kokoro::testing;

namespace {

// The packs are read on the first call and shared by all later ones in the process.
const std::map<std::string, Array>& voices() {
    static const auto packs = readNpz(std::string(QUORVANE_DATA_DIR) + "/voice/voices.npz");
    return packs;
}

// The largest difference between values at the same index. Unequal lengths are reported as a
// failure, and the comparison then covers the shorter length.
double maxAbsDifference(const std::vector<float>& a, const std::vector<float>& b) {
    EXPECT_EQ(a.size(), b.size());
    double worst = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) worst = std::max(worst, std::fabs(double(a[i]) - b[i]));
    return worst;
}

// Root mean square, summed in double so that many small squares are not lost: {3, 4} gives sqrt(25
// / 2), about 3.54.
double rms(const std::vector<float>& a) {
    double sum = 0;
    for (float v : a) sum += double(v) * v;
    return std::sqrt(sum / double(a.size()));
}

// Pearson correlation: 1 for the same waveform whatever its gain or offset, about 0 for unrelated
// ones. `b` must be at least as long as `a`, whose length bounds the loops.
double correlation(const std::vector<float>& a, const std::vector<float>& b) {
    double ab = 0, aa = 0, bb = 0, ma = 0, mb = 0;
    for (size_t i = 0; i < a.size(); ++i) ma += a[i], mb += b[i];
    ma /= double(a.size()), mb /= double(b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    return ab / std::sqrt(aa * bb);
}

struct Case {
    std::string config, name;
};

// GoogleTest allows only letters, digits and underscores in these names, so
// "p042_af_heart_speed1.3" under "small" becomes "small_p042_af_heart_speed1_3".
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name = info.param.config + "_" + info.param.name;
    for (char& c : name)
        if (c == '.') c = '_';
    return name;
}

std::vector<float> styleOf(const nlohmann::json& g) {
    Tokens tokens = tokenize(g["phonemes"].get<std::string>());
    // The row is chosen by the number of code points in the text, not by the number of ids, which
    // leaves out unknown characters and has an end marker on both sides.
    return styleRow(voices().at(g["voice"].get<std::string>() + ".npy"), tokens.codePoints);
}

}  // namespace

// Checks the hash, then the generator, then the finished values, so the first failure shows which
// step differs. The values are compared exactly, since the formula has to give the same floats as
// the reference.
TEST(FormulaWeights, MatchTheReferenceCheckValues) {
    for (const auto& [key, check] : golden()["formula_check"].items()) {
        EXPECT_EQ(fnv1a(key), std::stoul(check["fnv1a32"].get<std::string>(), nullptr, 16)) << key;
        // The key's hash fills the upper 32 bits of the seed and the lower half is free for the
        // index, so `seed + i` does not run into another hash's range for any `i` below 2^32.
        uint64_t seed = uint64_t(fnv1a(key)) << 32;
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(splitmix64(seed + i), std::stoull(check["splitmix64_first4"][i].get<std::string>(), nullptr, 16));
        std::vector<float> values = formulaValues(key, check["shape"].get<std::vector<int64_t>>());
        for (size_t i = 0; i < 4; ++i) EXPECT_EQ(values[i], check["first4"][i].get<double>()) << key << " " << i;
    }
}

TEST(FormulaWeights, CoverThePublishedKeySetAndShapes) {
    for (const char* config : {"full", "small"}) {
        Config c = configNamed(config);
        auto shapes = Model::weightShapes(c);
        // The pooler's weight matrix and bias are counted in the reference totals but not listed
        // by `weightShapes`. They are added by hand here, and as the `+ 2` tensors below.
        int64_t parameters = c.albertHidden * c.albertHidden + c.albertHidden;  // the unused pooler
        for (const auto& [name, shape] : shapes) {
            // Starting from 1 makes a shape of {3, 4} count 12 and a scalar count 1.
            int64_t n = 1;
            for (int64_t d : shape) n *= d;
            parameters += n;
        }
        EXPECT_EQ(int64_t(shapes.size()) + 2, golden()["configs"][config]["tensors"].get<int64_t>()) << config;
        EXPECT_EQ(parameters, golden()["configs"][config]["parameters"].get<int64_t>()) << config;
    }
}

// Looks up the golden case and the model for the current parameter, so each test body is written
// once for all configurations and phrases.
class ReferenceCheck : public ::testing::TestWithParam<Case> {
protected:
    const nlohmann::json& g() const { return goldenCase(GetParam().config, GetParam().name); }
    Array expected(const std::string& name) const { return goldenArray(g(), name); }
    const Model& model() const { return formulaModel(GetParam().config); }
};

TEST_P(ReferenceCheck, EveryStageMatchesEndToEnd) {
    const bool full = GetParam().config == "full";
    Tokens tokens = tokenize(g()["phonemes"].get<std::string>());
    // Ids and style are the model's inputs. If either differs, the comparisons below mean nothing,
    // so the test stops.
    ASSERT_EQ(tokens.ids, g()["input_ids"].get<std::vector<int64_t>>());
    std::vector<float> style = styleOf(g());
    ASSERT_EQ(style, expected("ref_s").values);

    Stages stages;
    std::vector<float> audio = model().synthesize(tokens.ids, style, g()["speed"].get<float>(), Noise::zero, &stages);

    const auto& bert = g()["stats"]["bert"];
    // For this stage the golden data is read as its first 16 values and its mean, not as a whole
    // array.
    for (size_t i = 0; i < 16; ++i) EXPECT_NEAR(stages.bert.values[i], bert["first16"][i].get<double>(), 5e-5) << i;
    double mean = 0;
    for (float v : stages.bert.values) mean += v;
    EXPECT_NEAR(mean / double(stages.bert.values.size()), bert["mean"].get<double>(), 5e-5);
    EXPECT_LE(maxAbsDifference(stages.dEn.values, expected("d_en").values), 2e-5);
    // The full model is allowed ten times the difference of the small one at this stage.
    EXPECT_LE(maxAbsDifference(stages.d.values, expected("d").values), full ? 5e-4 : 5e-5);
    EXPECT_LE(maxAbsDifference(stages.durRaw.values, expected("dur_raw").values), 2e-4);
    // Durations are whole numbers, so no tolerance applies, and the test ends here if one differs.
    ASSERT_EQ(stages.predDur, g()["pred_dur"].get<std::vector<int64_t>>());
    EXPECT_LE(maxAbsDifference(stages.tEn.values, expected("t_en").values), 2e-5);
    EXPECT_LE(maxAbsDifference(stages.f0.values, expected("F0_pred").values), 0.05);
    EXPECT_LE(maxAbsDifference(stages.n.values, expected("N_pred").values), 2e-4);

    // The audio is chaotic in the source's last bits: only coarse figures carry over.
    std::vector<float> golden = expected("audio").values;
    ASSERT_EQ(audio.size(), g()["audio_samples"].get<size_t>());
    for (float v : audio) ASSERT_TRUE(std::isfinite(v));
    // The loudness may differ by a tenth either way, and the waveforms need only be clearly
    // related.
    EXPECT_NEAR(rms(audio) / rms(golden), 1.0, 0.1);
    EXPECT_GE(correlation(audio, golden), 0.3);
}

// Feeds the decoder the reference's own intermediate arrays, so differences from earlier stages
// cannot build up.
TEST_P(ReferenceCheck, DecoderMatchesOnTheReferenceInputs) {
    std::vector<float> style = expected("ref_s").values;
    Array harSource;
    std::vector<float> audio = model().decode(expected("t_en"), g()["pred_dur"].get<std::vector<int64_t>>(),
                                              expected("F0_pred"), expected("N_pred"), style, Noise::zero, &harSource);
    // The harmonic source has to be equal to the last bit. That is what lets the audio be held to
    // 1e-5 below, where the end-to-end test can ask only for coarse figures.
    ASSERT_EQ(harSource.values, expected("har_source").values);
    EXPECT_LE(maxAbsDifference(audio, expected("audio").values), 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Small, ReferenceCheck,
                         ::testing::Values(Case{"small", "p008_af_heart"}, Case{"small", "p042_af_heart"},
                                           Case{"small", "p147_af_heart"}, Case{"small", "p042_bm_george"},
                                           Case{"small", "p042_af_heart_speed1.3"}),
                         caseName);

INSTANTIATE_TEST_SUITE_P(Full, ReferenceCheck,
                         ::testing::Values(Case{"full", "p008_af_heart"}, Case{"full", "p042_af_heart"},
                                           Case{"full", "p147_af_heart"}, Case{"full", "p042_bm_george"},
                                           Case{"full", "p042_af_heart_speed1.3"}),
                         caseName);
