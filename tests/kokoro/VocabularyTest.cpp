#include <gtest/gtest.h>

#include "kokoro/Vocabulary.h"

using namespace kokoro;

TEST(Vocabulary, TokenizesByCodePointDroppingUnknownOnesButCountingThem) {
    struct Row {
        std::string phonemes;
        std::vector<int64_t> ids;
        size_t codePoints;
    };
    for (const Row& row : std::vector<Row>{
             {"ðə kˈæt.", {0, 81, 83, 16, 53, 156, 72, 62, 4, 0}, 8},
             {"", {0, 0}, 0},
             {"ɡg", {0, 92, 0}, 2},               // ASCII g is not a phoneme
             {"a\xcc\x83$'", {0, 43, 17, 0}, 4},  // the combining tilde is its own token
             {"a\xff\xc3z", {0, 43, 68, 0}, 4},   // malformed UTF-8 bytes count as unknown
             {"“ᵻ”", {0, 14, 177, 15, 0}, 3},
         })
        EXPECT_EQ(tokenize(row.phonemes).ids, row.ids) << row.phonemes;
    EXPECT_EQ(tokenize("ðə kˈæt.").codePoints, 8u);
    EXPECT_EQ(tokenize("a\xcc\x83$'").codePoints, 4u);
    EXPECT_EQ(tokenize("a\xff\xc3z").codePoints, 4u);
}
