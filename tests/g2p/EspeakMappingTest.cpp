#include "g2p/EspeakMapping.h"
#include "g2p/Utf8.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* espeak;  // espeak-ng 1.51 --ipa --tie=^
    const char* mapped;
    bool british;
};

class EspeakMapping : public testing::TestWithParam<Case> {};

TEST_P(EspeakMapping, WritesTheModelsSymbols) {
    const Case& c = GetParam();
    EXPECT_EQ(g2p::toUtf8(g2p::fromEspeakIpa(g2p::toUtf32(c.espeak), c.british)), c.mapped) << c.espeak;
}

const Case cases[] = {
    {"kwˈoː^ɹve^ɪn", "kwˈɔɹvAn", false},       // quorvane: 1.51's oː, tied diphthong
    {"kjˈuːbɚnˌiːts", "kjˈubəɹnˌits", false},  // r-coloured schwa, no US length
    {"təmˈe^ɪɾo^ʊ", "təmˈAɾO", false},
    {"bjˈuːɾifə^l", "bjˈuɾifᵊl", false},
    {"fˈa^ɪ^ɚ", "fˈIəɹ", false},
    {"bˈʌʔn\u0329", "bˈʌʔn", false},   // glottal stop before a syllabic n
    {"bˈʌtn\u0329", "bˈʌtᵊn", false},  // syllabic n elsewhere
    {"lˈɑːx", "lˈɑk", false},
    {"ɬænˈɛli", "lænˈɛli", false},
    {"kˈɜːnə^l", "kˈɜɹnᵊl", false},
    {"ʃˈɛdjuːl", "ʃˈɛdjuːl", true},
    {"skˈə^ʊn", "skˈQn", true},
    {"təmˈɑːtə^ʊ", "təmˈɑːtQ", true},
    {"hˈe^ə", "hˈɛː", true},  // square vowel, not A + ə
    {"nˈi^ə", "nˈɪə", true},  // near vowel, tied
    {"njuːmˈə^ʊni^ə", "njuːmˈQnɪə", true},
    {"wˈɛnzde^ɪ", "wˈɛnzdA", true},
};
INSTANTIATE_TEST_SUITE_P(Words, EspeakMapping, testing::ValuesIn(cases));

}  // namespace
