#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "kokoro/Error.h"
#include "kokoro/NpzReader.h"
#include "kokoro/Runtime.h"
#include "tests/kokoro/ModelFiles.h"
#include "tests/kokoro/TempDir.h"

using namespace kokoro;
using namespace kokoro::testing;

namespace {

// Stands in for the English converter: hands back preset phonemes and notes what it was asked.
class StandInConverter : public PhonemeConverter {
public:
    std::string phonemes(const std::string& text, Language language) override {
        lastText = text;
        lastLanguage = language;
        return reply;
    }
    std::string reply = "ðə kˈæt.";
    std::string lastText;
    Language lastLanguage = Language::americanEnglish;
};

// The archive is read by the first caller only; later tests share the same array by const
// reference.
const Array& heart() {
    static const Array pack = readNpz(std::string(QUORVANE_DATA_DIR) + "/voice/voices.npz").at("af_heart.npy");
    return pack;
}

// An empty result means that generation succeeded, so one string comparison can check either
// outcome. Exceptions not derived from Error pass through and fail the test.
std::string errorOf(const Runtime& runtime, const Array& style, const std::string& text, float speed) {
    try {
        runtime.generate(style, Language::americanEnglish, text, speed);
    } catch (const Error& e) {
        return e.what();
    }
    return "";
}

class RuntimeTest : public ::testing::Test {
protected:
    // Has to stay above runtime: members are initialised in declaration order, and the runtime's
    // initialiser uses this pointer.
    std::shared_ptr<StandInConverter> converter = std::make_shared<StandInConverter>();
    Runtime runtime{formulaWeightsFile("small"), converter, configNamed("small")};
};

}  // namespace

TEST_F(RuntimeTest, GeneratesFramesOfSamplesThroughTheConverter) {
    std::vector<float> samples = runtime.generate(heart(), Language::britishEnglish, "The cat.", 1.0f);
    EXPECT_EQ(converter->lastText, "The cat.");
    EXPECT_EQ(converter->lastLanguage, Language::britishEnglish);
    // The reference gives this phoneme string and voice 47 frames of 32 samples.
    EXPECT_EQ(samples.size(), 47u * 32u);
    for (float v : samples) ASSERT_TRUE(std::isfinite(v));
    // A higher speed has to give shorter audio from the same phonemes.
    EXPECT_LT(runtime.generate(heart(), Language::americanEnglish, "The cat.", 1.5f).size(), samples.size());
}

TEST_F(RuntimeTest, RefusesWhatItCannotSay) {
    converter->reply = "";
    EXPECT_EQ(errorOf(runtime, heart(), "…", 1.0f), "the text gives no phonemes");

    // The reduced model's window is 254 phonemes; longer strings are refused, never cut.
    converter->reply = std::string(255, 'a');
    EXPECT_EQ(errorOf(runtime, heart(), "long", 1.0f), "255 phonemes exceed the model's window of 254");
    converter->reply = std::string(254, 'a');
    EXPECT_EQ(errorOf(runtime, heart(), "long", 1.0f), "");

    converter->reply = "ðə kˈæt.";
    // 510 × 256 and 510 × 1 × 256 hold the same number of values, so only the missing middle
    // dimension can cause the refusal.
    Array flat{{510, 256}, heart().values};
    EXPECT_EQ(errorOf(runtime, flat, "The cat.", 1.0f), "the voice style is not a [510, 1, 256] array");
    EXPECT_EQ(errorOf(runtime, Array{}, "The cat.", 1.0f), "the voice style is not a [510, 1, 256] array");
    // NaN compares false with everything, so a bare test for speed <= 0 would let it through, and
    // infinity would pass it too.
    for (float speed : {0.0f, -1.0f, NAN, INFINITY})
        EXPECT_NE(errorOf(runtime, heart(), "The cat.", speed).find("is not usable"), std::string::npos) << speed;
}

TEST(Runtime, CreationNeverFailsButGenerationReportsTheLoadError) {
    TempDir dir;
    std::ofstream(dir.file("bad.safetensors")) << "garbage that is no safetensors file";
    auto converter = std::make_shared<StandInConverter>();
    for (const std::string name : {"bad.safetensors", "missing.safetensors"}) {
        // Built outside errorOf, so an exception from the constructor would fail the test instead
        // of being taken for the load error.
        Runtime runtime(dir.file(name), converter);
        std::string error = errorOf(runtime, heart(), "The cat.", 1.0f);
        // rfind with start position 0 can match only at the very beginning, which makes this a
        // prefix test.
        EXPECT_EQ(error.rfind("the voice model did not load: ", 0), 0u) << error;
        EXPECT_NE(error.find(name), std::string::npos) << error;
    }
}
