#include "g2p/Converter.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <set>
#include <string>

namespace {

const std::filesystem::path lexicons = QUORVANE_DATA_DIR "/lexicons";

std::string replaced(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

// The lexicons write the flap and the glottal stop as ɾ and ʔ; the model was trained on T and t.
std::string forModel(const std::string& phonemes) { return replaced(replaced(phonemes, "ɾ", "T"), "ʔ", "t"); }

// Said on its own, a word ends its phrase: the "None" form where the lexicon has one.
std::string expectedAlone(const nlohmann::json& value) {
    if (value.is_string()) return forModel(value.get<std::string>());
    return forModel(value.value("None", value["DEFAULT"].get<std::string>()));
}

// Words whose form is decided by the sentence, not the lexicon: articles, in, I, and No. (a
// number sign only before a number), vs (versus).
const std::set<std::string> decidedByContext = {"I", "No.", "a", "an", "in", "the", "vs"};

class EveryWord : public testing::TestWithParam<std::string> {};

TEST_P(EveryWord, ComesOutAsTheLexiconSays) {
    const std::string name = GetParam();
    const bool british = name.starts_with("gb");
    std::ifstream in(lexicons / (name + ".json"));
    const auto json = nlohmann::json::parse(in);
    const g2p::Converter converter(lexicons);
    int checked = 0;
    for (const auto& [word, value] : json.items()) {
        // All-caps words spelled as nouns (US, IT) are checked in the sentence table.
        if (decidedByContext.contains(word) || (value.is_object() && value.contains("NOUN") && value["NOUN"].is_null()))
            continue;
        ASSERT_EQ(converter.phonemize(word, british), expectedAlone(value)) << name << ": " << word;
        ++checked;
    }
    EXPECT_GT(checked, 85000);
}

INSTANTIATE_TEST_SUITE_P(Lexicons, EveryWord, testing::Values("us_gold", "us_silver", "gb_gold", "gb_silver"));

class Fixture : public testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("g2p-lexicon-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    void write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }

    std::filesystem::path dir;
};

TEST_F(Fixture, ReadsTheAccentsOwnFilesWithCaseVariants) {
    write("us_gold.json", R"({"kokoro": "kˈOkəɹO", "Veska": "vˈɛskə", "read": {"DEFAULT": "ɹˈid", "None": "ɹˈɛd"}})");
    write("us_silver.json", R"({"quorvane": "kwˈɔɹvAn"})");
    write("gb_gold.json", R"({"kokoro": "kˈQkəɹQ"})");
    const g2p::Converter converter(dir);
    EXPECT_EQ(converter.phonemize("kokoro Kokoro veska Veska quorvane", false),
              "kˈOkəɹO kˈOkəɹO vˈɛskə vˈɛskə kwˈɔɹvAn");
    EXPECT_EQ(converter.phonemize("read kokoro, read", false), "ɹˈid kˈOkəɹO, ɹˈɛd");
    EXPECT_EQ(converter.phonemize("kokoro", true), "kˈQkəɹQ");
}

TEST_F(Fixture, AFileThatCannotBeReadLeavesItsWordsToTheFallback) {
    write("us_gold.json", "{ \"kokoro\": ");
    write("us_silver.json", R"({"quorvane": "kwˈɔɹvAn"})");
    write("gb_gold.json", R"(["not", "an", "object"])");
    const g2p::Converter converter(dir);
    EXPECT_EQ(converter.phonemize("quorvane hello", false), "kwˈɔɹvAn həlˈO");
    EXPECT_EQ(converter.phonemize("hello", true), "həlˈQ");
}

TEST(Lexicon, AMissingFolderLeavesEveryWordToTheFallback) {
    const g2p::Converter converter("/nonexistent/lexicons");
    EXPECT_EQ(converter.phonemize("Hello, world!", false), "həlˈO, wˈɜɹld!");
}

}  // namespace
