/*
 * Checks the inline pronunciation form [word](/phonemes/) from both sides: the helper that builds
 * it, the walker that applies a function only to the text around it, and two passes that insert
 * it. Text already in that form must come through unchanged, or a later pass would rewrite
 * phonemes or mark a word twice.
 */
#include "Cases.h"
#include "speech_text/TextTidy.h"

using namespace Qt::StringLiterals;

namespace {

// Apostrophes, hyphens and spaces go, while ½ counts as part of the word. When nothing is left,
// "x" stands in so that the brackets are never empty.
TEST(Markup, KeepsOnlyLettersAndDigitsOfTheWord) {
    EXPECT_EQ(TextTidy::markup("don't", u"ɹˈid"_s), u"[dont](/ɹˈid/)"_s);
    EXPECT_EQ(TextTidy::markup(u"Wi‑Fi"_s, u"ɹˈid"_s), u"[WiFi](/ɹˈid/)"_s);
    EXPECT_EQ(TextTidy::markup("Wi-Fi 6", u"ɹˈid"_s), u"[WiFi6](/ɹˈid/)"_s);
    EXPECT_EQ(TextTidy::markup("+++", u"ɹˈid"_s), u"[x](/ɹˈid/)"_s);
    EXPECT_EQ(TextTidy::markup("", u"ɹˈid"_s), u"[x](/ɹˈid/)"_s);
    EXPECT_EQ(TextTidy::markup(u"Gödel½"_s, "x"), u"[Gödel½](/x/)"_s);
    // An accent written as a combining mark belongs to its letter.
    EXPECT_EQ(TextTidy::markup(u"Poke\u0301mon's"_s, "x"), u"[Poke\u0301mons](/x/)"_s);
}

TEST(Markup, OutsideMarkupTransformsEveryStretchOnce) {
    QStringList seen;
    // Returns its input unchanged and notes it, so the list shows which stretches were passed, in
    // order.
    const auto record = [&](const QString& s) {
        seen << s;
        return s;
    };
    EXPECT_EQ(TextTidy::outsideMarkup(u"[Kac](/kˈɑts/)"_s, record), u"[Kac](/kˈɑts/)"_s);
    EXPECT_EQ(seen, QStringList({"", ""}));

    seen.clear();
    EXPECT_EQ(TextTidy::outsideMarkup("plain", record), "plain");
    EXPECT_EQ(seen, QStringList({"plain"}));

    seen.clear();
    TextTidy::outsideMarkup("[a](/x/)[b](/y/)", record);
    // Empty stretches are passed too: two marks give three calls, before, between and after them.
    EXPECT_EQ(seen, QStringList({"", "", ""}));

    const auto upper = [](const QString& s) { return s.toUpper(); };
    EXPECT_EQ(TextTidy::outsideMarkup(u"a [Kac](/kˈɑts/) c"_s, upper), u"A [Kac](/kˈɑts/) C"_s);
    // Not mark-up: a line break inside, or no slashes around the phonemes.
    EXPECT_EQ(TextTidy::outsideMarkup("[a\nb](/x/) [c](x)", upper), "[A\nB](/X/) [C](X)");
}

// A cue counts up to three words back: "have never really read" is past. Without a cue before it,
// "yesterday" or "ago" later in the sentence can decide; a full stop ends the search. With
// neither, the word stays unmarked.
TEST(Markup, ReadTakesItsTenseFromTheWordsBefore) {
    const QString present = u"ɹˈid"_s, past = u"ɹˈɛd"_s;
    // Builds the expected mark-up by hand rather than through TextTidy::markup, so a fault there
    // cannot hide in both sides.
    const auto r = [](const QString& word, const QString& ph) { return "[" + word + "](/" + ph + "/)"; };
    expectAll(
        {
            {"Read the label.", r("Read", present) + " the label."},
            {"I will read it.", "I will " + r("read", present) + " it."},
            {"I have read it.", "I have " + r("read", past) + " it."},
            {"I have never really read it.", "I have never really " + r("read", past) + " it."},
            {"We just also only read it.", "We just also only read it."},
            {"She read it yesterday.", "She " + r("read", past) + " it yesterday."},
            {"She read it.", "She read it."},
            {"I will. Read it.", "I will. " + r("Read", present) + " it."},
            {"They had all just only read it.", "They had all just only read it."},  // "had" is four back
            {"I didn't read it.", "I didn't " + r("read", present) + " it."},
            {u"I didn’t read it."_s, u"I didn’t read it."_s},  // the curly apostrophe ends the word: "t"
            {"Yesterday I read it. Now I read it.", "Yesterday I " + r("read", past) + " it. Now I read it."},
            {"READ reader bread re-reading", "READ reader bread re-reading"},
            {"Re-read it yesterday", "Re-" + r("read", past) + " it yesterday"},
            {"To read, and then read again", "To " + r("read", present) + ", and then read again"},
            {"[read](/x/)", "[read](/x/)"},
            {"We read it 3 years ago", "We " + r("read", past) + " it 3 years ago"},
        },
        TextTidy::fixRead);
}

// "JSON" matches only in capitals, while "lakh" matches in any case and with a plural s. A
// possessive ending stays outside the mark-up, and the last row shows that the tense of "read" is
// settled in the same call.
TEST(Markup, FinishWritesTheSayItLikeWords) {
    expectAll(
        {
            {"JSON Json json", u"[JSON](/ʤˈAsᵊn/) Json json"_s},
            {"lakh LAKH Lakh LAKHS", u"[lakh](/lˈɑhk/) [LAKH](/lˈɑhk/) [Lakh](/lˈɑhk/) [LAKHS](/lˈɑhks/)"_s},
            {u"résumés and a résumé"_s, u"résumés and a [résumé](/ɹˈɛzəmˌA/)"_s},
            {"Fourier's law", u"[Fourier](/fˈʊɹiˌA/)'s law"_s},
            {u"[Gauss](/ɡˈWs/) and GAUSS"_s, u"[Gauss](/ɡˈWs/) and [GAUSS](/ɡˈWs/)"_s},
            {u"Schrödinger"_s, u"[Schrödinger](/ʃɹˈOdɪŋəɹ/)"_s},
            {"I will read JSON", u"I will [read](/ɹˈid/) [JSON](/ʤˈAsᵊn/)"_s},
        },
        TextTidy::finish);
}

}  // namespace
