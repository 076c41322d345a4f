/*
 * Runs whole texts through the English phoneme converter and compares the result with what each
 * accent should give. Most tests are tables of a text with its American and British phonemes, all
 * fed to one parameterised test. The rest check properties that hold for any wording: which
 * symbols may appear, what happens to other scripts, very long runs, and calls from several
 * threads. They all share one converter, built on first use, so no test may depend on changing it.
 */
#include "g2p/Converter.h"
#include "g2p/Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

struct Case {
    const char* text;
    const char* american;
    const char* british;
};

// One converter for the whole program: loading the lexicons is the slow part.
const g2p::Converter& converter() {
    // A function-local static is built once, on the first call, even if threads race for it. The
    // path is joined from two string literals, so the macro must expand to a literal.
    static const g2p::Converter instance(QUORVANE_DATA_DIR "/lexicons");
    return instance;
}

class Phonemes : public testing::TestWithParam<Case> {};

TEST_P(Phonemes, AmericanAndBritish) {
    const Case& c = GetParam();
    EXPECT_EQ(converter().phonemize(c.text, false), c.american) << c.text;
    EXPECT_EQ(converter().phonemize(c.text, true), c.british) << c.text;
}

// These rows turn on the neighbours of a word. "the" follows the sound and not the spelling: ði
// before "hour", ðə before "one". "to" is tə before a consonant, tʊ before a vowel, and full at
// the end of a phrase. "a" is ɐ as an article but ˈA as a letter name before a comma or full stop.
const Case sentences[] = {
    {"Hello, world!", "həlˈO, wˈɜɹld!", "həlˈQ, wˈɜːld!"},
    {"The apple and the pear.", "ði ˈæpᵊl ænd ðə pˈɛɹ.", "ði ˈapᵊl and ðə pˈɛː."},
    {"I want to go to every island.", "ˌI wˈɑnt tə ɡˌO tʊ ˈɛvəɹi ˈIlənd.", "ˌI wˈɒnt tə ɡˌQ tʊ ˈɛvəɹi ˈIlənd."},
    {"a cat in a hat", "ɐ kˈæt ɪn ɐ hˈæt", "ɐ kˈat ɪn ɐ hˈat"},
    {"It is in.", "ˌɪt ɪz ˈɪn.", "ˌɪt ɪz ˈɪn."},
    {"And so it begins.", "ˌænd sˌO ɪt bəɡˈɪnz.", "ˌand sˌQ ɪt bɪɡˈɪnz."},
    {"the hour, the one", "ði ˈWəɹ, ðə wˈʌn", "ði ˈWə, ðə wˈʌn"},
    {"plan A. Go to", "plˈæn ˈA. ɡˌO tu", "plˈan ˈA. ɡˌQ tuː"},
    {"by the way, stand by", "bI ðə wˈA, stˈænd bˈI", "bI ðə wˈA, stˈand bˈI"},
    {"vitamin a, a cat", "vˈITəmən ˈA, ɐ kˈæt", "vˈɪtəmɪn ˈA, ɐ kˈat"},
    {"Am I? I am.", "æm ˌI? ˌI æm.", "am ˌI? ˌI am."},
    {"I used to go, it was used.", "ˌI jˈust tə ɡˌO, ɪt wʌz jˈuzd.", "ˌI jˈuːst tə ɡˌQ, ɪt wɒz jˈuːzd."},
    {"red vs. blue vs green", "ɹˈɛd vˈɜɹsəs blˈu vˈɜɹsəs ɡɹˈin", "ɹˈɛd vˈɜːsəs blˈuː vˈɜːsəs ɡɹˈiːn"},
};
INSTANTIATE_TEST_SUITE_P(Sentences, Phonemes, testing::ValuesIn(sentences));

// Case and full stops decide here. QZX is spelled out with the main stress on its last letter,
// while NASA is said as a word. US is two letters in "the US army" but the pronoun when the whole
// sentence is in capitals. "No." means number before "five" and the plain word elsewhere.
const Case capitals[] = {
    {"AND", "ˈænd", "ˈand"},
    {"NASA", "nˈæsə", "nˈasə"},
    {"QZX", "kjˌuzˌiˈɛks", "kjˌuːzˌiːˈɛks"},
    {"polish Polish", "pˈɑlɪʃ pˈOlɪʃ", "pˈɒlɪʃ pˈQlɪʃ"},
    {"the US army", "ðə jˌuˈɛs ˈɑɹmi", "ðə jˌuːˈɛs ˈɑːmi"},
    {"WE LOVE US", "wˈi lˈʌv ˈʌs", "wˈiː lˈʌv ˈʌs"},
    {"the U.S. and e.g. this", "ðə jˌuˈɛs ænd ˌiʤˈi ðˈɪs", "ðə jˌuːˈɛs and ˌiːʤˈiː ðˈɪs"},
    {"Mr. Smith", "mˈɪstəɹ smˈɪθ", "mˈɪstə smˈɪθ"},
    {"No. five, no. No.", "nˈʌmbəɹ fˈIv, nˈO. nˈO.", "nˈʌmbə fˈIv, nˈQ. nˈQ."},
};
INSTANTIATE_TEST_SUITE_P(Capitals, Phonemes, testing::ValuesIn(capitals));

// Endings follow the sound before them: "horse's" gains a syllable, "John's" just a z. Quote marks
// around a word are dropped, yet the apostrophe in "dogs'" belongs to the word. The last row shows
// that ligatures and full-width letters are read as their plain forms.
const Case derived[] = {
    {"boxes", "bˈɑksᵻz", "bˈɒksɪz"},
    {"John's horse's", "ʤˈɑnz hˈɔɹsᵻz", "ʤˈɒnz hˈɔːsɪz"},
    {"the dogs' bowls", "ðə dˈɔɡz bˈOlz", "ðə dˈɒɡz bˈQlz"},
    {"patted", "pˈæTᵻd", "pˈatɪd"},
    {"running", "ɹˈʌnɪŋ", "ɹˈʌnɪŋ"},
    {"butter", "bˈʌTəɹ", "bˈʌtə"},
    {"Manhattan", "mænhˈætn", "manhˈatᵊn"},
    {"well-known well‐known", "wˌɛlnˈOn wˌɛlnˈOn", "wˌɛlnˈQn wˌɛlnˈQn"},  // ASCII and typeset hyphen
    {"X-ray", "ˈɛksɹˌA", "ˈɛksɹA"},
    {"iPhone", "ˈIfˌOn", "ˈIfˌQn"},
    {"'hello' she said", "həlˈO ʃi sˈɛd", "həlˈQ ʃiː sˈɛd"},
    {"'The end,' said 'I'", "ði ˈɛnd, sˈɛd ˌI", "ði ˈɛnd, sˈɛd ˌI"},
    {"ﬁnd Ｈｅｌｌｏ，ｗｏｒｌｄ", "fˈInd həlˈO,wˈɜɹld", "fˈInd həlˈQ,wˈɜːld"},  // ligature, full width
};
INSTANTIATE_TEST_SUITE_P(Derived, Phonemes, testing::ValuesIn(derived));

// Phonemes between slashes replace the word in both accents, so British output keeps the American
// O in Kokoro. They still pass through the symbol mapping (ɾ becomes T) and still steer the word
// before: "the" turns to ði before the given ˈæpəl. Without slashes, as in (abc), the word is read
// normally, and an empty pair silences it.
const Case markup[] = {
    {"[Kokoro](/kˈOkəɹO/) reads.", "kˈOkəɹO ɹˈidz.", "kˈOkəɹO ɹˈiːdz."},
    {"say [New York](/nˈu jˈɔɹk/) now", "sˈA nˈu jˈɔɹk nˈW", "sˈA nˈu jˈɔɹk nˈW"},
    {"water [butter](/bˈʌɾəɹ/)", "wˈɔTəɹ bˈʌTəɹ", "wˈɔːtə bˈʌTəɹ"},
    {"the [apple](/ˈæpəl/)", "ði ˈæpəl", "ði ˈæpəl"},
    {"[Kokoro](/kˈOkəɹO/)'s", "kˈOkəɹOs", "kˈOkəɹOs"},
    {"a [silent](//) word", "ɐ wˈɜɹd", "ɐ wˈɜːd"},
    {"[read](/ɹˈɛd/) [word](abc)", "ɹˈɛd wˈɜɹd", "ɹˈɛd wˈɜːd"},
    {"[gone](/ɡ☃n/)", "ɡn", "ɡn"},  // what the model has no symbol for is left out
};
INSTANTIATE_TEST_SUITE_P(Markup, Phonemes, testing::ValuesIn(markup));

// Signs are brought down to the set the model knows: straight quotes become curly ones, spaced or
// double hyphens a dash, and square brackets round ones. Signs such as # and * vanish, & is read
// as a word, and runs of white space shrink to one space, with none at the ends.
const Case punctuation[] = {
    {"\"Hello,\" he said; \"bye…\"", "“həlˈO,” hi sˈɛd; “bˈI…”", "“həlˈQ,” hiː sˈɛd; “bˈI…”"},
    {"this - that -- those—these", "ðˈɪs — ðæt — ðˈOz—ðˈiz", "ðˈɪs — ðat — ðˈQz—ðˈiːz"},
    {"(brackets) [square]", "(bɹˈækəts) (skwˈɛɹ)", "(bɹˈakɪts) (skwˈɛː)"},
    {"wait... what?!", "wˈAt... wˌʌt?!", "wˈAt... wˌɒt?!"},
    {"#hashtag *bold* and/or", "hˈæʃtˌæɡ bˈOld ænd ɔɹ", "hˈaʃtaɡ bˈQld and ɔː"},
    {"salt & pepper", "sˈɔlt ænd pˈɛpəɹ", "sˈɒlt and pˈɛpə"},
    {"  spaced \t out \n ", "spˈAst ˈWt", "spˈAst ˈWt"},
};
INSTANTIATE_TEST_SUITE_P(Punctuation, Phonemes, testing::ValuesIn(punctuation));

const Case fallback[] = {
    {"quorvane", "kwˈɔɹvAn", "kwˈɔːvAn"},
    {"Kokoro's", "kəkˈɔɹOz", "kəkˈɔːɹQz"},
    {"café", "kæfˈA", "kafˈA"},
};
INSTANTIATE_TEST_SUITE_P(Fallback, Phonemes, testing::ValuesIn(fallback));

// With no word to say, white space and unspoken signs give an empty string, while known
// punctuation passes through.
const Case nothing[] = {
    {"", "", ""},
    {"   \n", "", ""},
    {"#*~^|", "", ""},
    {"!?", "!?", "!?"},
};
INSTANTIATE_TEST_SUITE_P(Nothing, Phonemes, testing::ValuesIn(nothing));

// Texts that reach the fallback and the punctuation in odd ways.
const char* const varied[] = {
    "Zürich, Dvořák and Łódź; jalapeño — Saint-Saëns!",
    "Ça va? Naïve façade… «quoted» „low“ ¡hola! ¿qué?",
    "hmm, brrr, pfft, shh — tsk tsk.",
    "Call 555-0199 at 3:30pm re: item #42 (v2.1_beta).",
    "The café's crème brûlée, señor; Straße, Ærø.",
    "日本語 and Русский, ελληνικά or עברית 😀 ☃",  // the English words only
    "kubernetes github PyTorch JSON iOS macOS WiFi",
};

bool allowed(char32_t c, bool british) {
    // Each accent adds symbols the other must not use, so an American O in British output fails.
    // Texts with phoneme markup therefore do not belong in the varied list, as their symbols are
    // passed on in either accent.
    const std::u32string_view shared = U"ˈˌbdfhjklmnpstvwzɡŋɹʃʒðθʤʧəiuɑɔɛɜɪʊʌAIWYᵊɐT ;:,.!?—…“”()";
    const std::u32string_view own = british ? U"aQɒː" : U"æOᵻ";
    return shared.find(c) != std::u32string_view::npos || own.find(c) != std::u32string_view::npos;
}

TEST(Converter, WritesOnlyTheAccentsSymbolsWithStressBeforeAVowel) {
    const std::u32string_view vowels = U"AIOQWYaiuæɑɒɔəɛɜɪʊʌᵻ";
    for (const bool british : {false, true}) {
        for (const char* text : varied) {
            // Decoded to UTF-32 so that each index is one symbol; in UTF-8 a stress mark alone
            // takes two bytes.
            const std::u32string out = g2p::toUtf32(converter().phonemize(text, british));
            EXPECT_FALSE(out.empty()) << text;
            for (size_t k = 0; k < out.size(); ++k) {
                EXPECT_TRUE(allowed(out[k], british)) << text << " -> " << g2p::toUtf8(out) << " at " << k;
                if (out[k] == U'ˈ' || out[k] == U'ˌ') {
                    // A stress mark at the very end is compared as a null character, which is not
                    // among the vowels, so it fails as well.
                    EXPECT_NE(vowels.find(k + 1 < out.size() ? out[k + 1] : U'\0'), std::u32string_view::npos)
                        << text << " -> " << g2p::toUtf8(out);
                }
            }
        }
    }
}

// Words of other scripts are not English: they are left out, as espeak-ng would misread them (it
// reads freed memory on some of them, with an apostrophe inside or an unassigned character).
TEST(Converter, LeavesWordsOfOtherScriptsOut) {
    const char* const words[] = {"한'국어", "한’국어", "हिन्दी'भाषा", "हिन्दी’भाषा", "\u0BDE", "日本語", "Русский"};
    for (const bool british : {false, true}) {
        // The dropped word must leave no trace, not even a second space, for the two results to be
        // equal.
        const std::string plain = converter().phonemize("say it now", british);
        for (const char* word : words)
            EXPECT_EQ(converter().phonemize(std::string("say ") + word + " it now", british), plain) << word;
    }
}

// A long chain of parts is looked up part by part; the key with the most hyphens is still whole.
TEST(Converter, SaysLongChainsOfPartsPartByPart) {
    EXPECT_EQ(converter().phonemize("what-you-see-is-what-you-get", false), "wˌʌtjəsˈiɪswˌʌtjəɡˌɛt");
    std::string chain;
    // Each round adds one part, and "now" joins the last underscore, so the converter gets a
    // single chain of 20,001 parts.
    for (int k = 0; k < 20000; ++k) chain += "x_";
    const std::string out = converter().phonemize("say " + chain + "now", false);
    size_t parts = 0;
    // One hit for each x. Moving on by a single byte lands inside ɛ, where UTF-8 cannot match the
    // start of the pattern.
    for (size_t at = out.find("ɛks"); at != std::string::npos; at = out.find("ɛks", at + 1)) ++parts;
    EXPECT_EQ(parts, 20000u);
    // No space is expected before the last word, because it is part of the chain.
    EXPECT_TRUE(out.starts_with("sˈA ") && out.ends_with("nˈW")) << out.substr(0, 40);
}

// Runs no lexicon holds go to the fallback whole: a word of 8,000 letters, a number of 16,000 digits.
TEST(Converter, HandsLongRunsToTheFallback) {
    // Whole alphabets are added until the limit is reached, so the word ends up with 308 × 26 =
    // 8,008 letters; the digits come to exactly 16,000.
    std::string letters, digits;
    while (letters.size() < 8000) letters += "abcdefghijklmnopqrstuvwxyz";
    while (digits.size() < 16000) digits += "1234567890";
    for (const std::string& run : {letters, digits}) {
        const std::string out = converter().phonemize("say " + run + " now", false);
        EXPECT_TRUE(out.starts_with("sˈA ") && out.ends_with(" nˈW")) << out.substr(0, 40);
        // A rough lower bound in bytes, 2,002 for the letters and 4,000 for the digits, which
        // fails if most of the run was dropped.
        EXPECT_GT(out.size(), run.size() / 4) << out.substr(0, 40);
    }
}

TEST(Converter, GivesTheSameAnswersFromManyThreads) {
    std::vector<std::string> expected;
    // Answers from one thread serve as the reference. This also builds the shared converter before
    // any thread starts.
    for (const char* text : varied) expected.push_back(converter().phonemize(text, false));
    std::vector<std::thread> threads;
    // Each thread writes to its own element and the vector never grows, so the counters need no
    // lock.
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t) {
        // The index is copied because the loop changes it while the thread runs. The rest is
        // captured by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round)
                for (size_t k = 0; k < expected.size(); ++k)
                    wrong[t] += converter().phonemize(varied[k], false) != expected[k];
        });
    }
    // All counters must be final before they are read, and destroying a thread that was not joined
    // would end the program.
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

}  // namespace
