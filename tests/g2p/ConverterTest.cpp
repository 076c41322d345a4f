#include "g2p/Converter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
    const char* text;
    const char* american;
    const char* british;
};

// One converter for the whole program: loading the lexicons is the slow part.
const g2p::Converter& converter() {
    static const g2p::Converter instance(QUORVANE_DATA_DIR "/lexicons");
    return instance;
}

class Phonemes : public testing::TestWithParam<Case> {};

TEST_P(Phonemes, AmericanAndBritish) {
    const Case& c = GetParam();
    EXPECT_EQ(converter().phonemize(c.text, false), c.american) << c.text;
    EXPECT_EQ(converter().phonemize(c.text, true), c.british) << c.text;
}

const Case sentences[] = {
    {"Hello, world!", "həlˈO, wˈɜɹld!", "həlˈQ, wˈɜːld!"},
    {"The apple and the pear.", "ði ˈæpᵊl ænd ðə pˈɛɹ.", "ði ˈapᵊl and ðə pˈɛː."},
    {"I want to go to every island.", "ˌI wˈɑnt tə ɡˌO tʊ ˈɛvəɹi ˈIlənd.", "ˌI wˈɒnt tə ɡˌQ tʊ ˈɛvəɹi ˈIlənd."},
    {"a cat in a hat", "ɐ kˈæt ɪn ɐ hˈæt", "ɐ kˈat ɪn ɐ hˈat"},
    {"It is in.", "ˌɪt ɪz ˈɪn.", "ˌɪt ɪz ˈɪn."},
    {"And so it begins.", "ˌænd sˌO ɪt bəɡˈɪnz.", "ˌand sˌQ ɪt bɪɡˈɪnz."},
};
INSTANTIATE_TEST_SUITE_P(Sentences, Phonemes, testing::ValuesIn(sentences));

const Case words[] = {
    {"AND", "ˈænd", "ˈand"},
    {"NASA", "nˈæsə", "nˈasə"},
    {"QZX", "kjˌuzˌiˈɛks", "kjˌuːzˌiːˈɛks"},
    {"boxes", "bˈɑksᵻz", "bˈɒksɪz"},
    {"John's horse's", "ʤˈɑnz hˈɔɹsᵻz", "ʤˈɒnz hˈɔːsɪz"},
    {"butter", "bˈʌTəɹ", "bˈʌtə"},
    {"Manhattan", "mænhˈætn", "manhˈatᵊn"},
    {"well-known", "wˌɛlnˈOn", "wˌɛlnˈQn"},
    {"X-ray", "ˈɛksɹˌA", "ˈɛksɹA"},
};
INSTANTIATE_TEST_SUITE_P(Words, Phonemes, testing::ValuesIn(words));

const Case markup[] = {
    {"[Kokoro](/kˈOkəɹO/) reads.", "kˈOkəɹO ɹˈidz.", "kˈOkəɹO ɹˈiːdz."},
    {"say [New York](/nˈu jˈɔɹk/) now", "sˈA nˈu jˈɔɹk nˈW", "sˈA nˈu jˈɔɹk nˈW"},
    {"water [butter](/bˈʌɾəɹ/)", "wˈɔTəɹ bˈʌTəɹ", "wˈɔːtə bˈʌTəɹ"},
};
INSTANTIATE_TEST_SUITE_P(Markup, Phonemes, testing::ValuesIn(markup));

const Case fallback[] = {
    {"quorvane", "kwˈɔɹvAn", "kwˈɔːvAn"},
};
INSTANTIATE_TEST_SUITE_P(Fallback, Phonemes, testing::ValuesIn(fallback));

}  // namespace
