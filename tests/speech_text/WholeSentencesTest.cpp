/*
 * Feeds whole sentences to TextTidy::apply and compares the full result, so a pass that spoils the
 * work of another shows up here. The word lexicons are loaded once for the suite and shared by its
 * tests, together with the set of words last given to noteDocument. Tests that depend on that set
 * call noteDocument first, because each call replaces what an earlier test left.
 */
#include "Cases.h"
#include "Lexicons.h"
#include "speech_text/TextTidy.h"

using namespace Qt::StringLiterals;

namespace {

class WholeSentences : public testing::Test {
protected:
    // Loaded once, not per test, so a test here must not unload or swap the lexicons: the later
    // ones would run without them.
    static void SetUpTestSuite() { Lexicons::loadBundle(); }
    static void TearDownTestSuite() { WordFixes::unload(); }
};

TEST_F(WholeSentences, PassesCombine) {
    // The same kind of token reads differently by its surroundings. 1905 after "in" is a year, but
    // 2048 beside "by" is a plain number; VIII after a name becomes an ordinal, while the initial
    // L. stays a letter.
    expectAll(
        {
            {"On 2024-03-05 she paid $5 million.", "On March fifth, twenty twenty four she paid five million dollars."},
            {"The car reached 100 km/h in 1905.",
             "The car reached one hundred kilometres per hour in nineteen oh five."},
            {"Henry VIII died in 1547.", "Henry the eighth died in fifteen forty seven."},
            {"Stephen L. Carter printed it at 2048 by 2048.",
             "Stephen L. Carter printed it at two thousand forty eight by two thousand forty eight."},
            {"Visit www.example.com at 5:00 for 20% off.",
             "Visit w w w dot example dot com at five o'clock for twenty percent off."},
            {"At 05:40:12 it read /usr/share/locale with python >= 3.5 and int $0x80.",
             "At five forty and twelve seconds it read slash usr slash share slash locale with python greater than or "
             "equal to three point five and int $hex eight zero."},
        },
        TextTidy::apply);
}

TEST_F(WholeSentences, WordFixesWithTheShippedLexicons) {
    WordFixes::noteDocument("x");
    // JSON has phonemes and gets markup, while NASA has none and stays in capitals. "read" is
    // marked only after "has", where the past form is certain. A web address loses its path, so
    // "/docs" is not spoken.
    expectAll(
        {
            {"Our GitHub repo uses PyTorch and JSON files of 5 MB.",
             u"Our [GitHub](/ɡˈɪthˌʌb/) repo uses [PyTorch](/pˈItˌɔɹʧ/) and [JSON](/ʤˈAsᵊn/) files of five megabytes."_s},
            {u"She read the résumé of Dr. Nguyen in 1984."_s,
             u"She read the [résumé](/ɹˈɛzəmˌA/) of Doctor [Nguyen](/wˈɪn/) in nineteen eighty four."_s},
            {"Use the pdfviewer to open the HTMLParser docs at www.example.org/docs.",
             "Use the PDF viewer to open the HTML Parser docs at w w w dot example dot org"},
            {u"Water is H2O and the ratio is 3:2 at 25°C."_s,
             "Water is H two O and the ratio is three to two at twenty five degrees Celsius."},
            {"He said hmm, then typed pwd into the shell.", "He said hmm, then typed p w d into the shell."},
            {"The NASA team has read it.", u"The NASA team has [read](/ɹˈɛd/) it."_s},
        },
        TextTidy::apply);
}

TEST_F(WholeSentences, WordsSplitOnlyWhereTheHalvesMakeSense) {
    WordFixes::noteDocument("x");
    expectAll(
        {
            {"Edit the config, busconfig and fontconfig of the namespaces.",
             "Edit the config, busconfig and fontconfig of the name spaces."},
            {"The validator, the formatter, the inodes and libdbus.",
             "The validator, the formatter, the inodes and libdbus."},
            {"This function is MT-Safe.", "This function is MT Safe."},
            // Neighbours: a compound, and the mountain.
            {"Open the pdfviewer at Mt. Everest.", "Open the PDF viewer at Mount Everest."},
        },
        TextTidy::apply);
}

TEST_F(WholeSentences, MixedCaseNamesSayTheirParts) {
    WordFixes::noteDocument("x");
    // A run of capitals stays together before a longer word, as in HTML Parser. Names with
    // phonemes of their own, such as iPhone, get markup instead of being split.
    expectAll(
        {
            {"Build it with CMake for AArch64.", "Build it with C Make for A Arch sixty four."},
            {"GObject, in C#.", "G Object, in C sharp."},
            {"VMware over IPsec.", "V M ware over I P sec."},
            // Neighbours that stay as they were read.
            {"The HTMLParser on an iPhone with macOS.",
             u"The HTML Parser on an [iPhone](/ˈIfˌOn/) with [macOS](/mˌækOˈɛs/)."_s},
        },
        TextTidy::apply);
}

TEST_F(WholeSentences, PathsAndChoices) {
    // A slash is spoken as "slash" in a path and as "or" between choices, but "and/or" just loses
    // it.
    expectAll(
        {
            {"Edit src/main.cpp and debian/rules.",
             u"Edit s r c slash main dot c p p and [debian](/dˈɛbiən/) slash rules."_s},
            {"Pick red/green/blue and/or yes/no.", "Pick red or green or blue and or yes or no."},
            {"If x != y, built ca. 1600.", "If x not equal to y, built circa sixteen hundred."},
        },
        TextTidy::apply);
}

TEST_F(WholeSentences, AnyTextGoesThroughAndKeepsItsMarkup) {
    const QString markup = u"[Veska](/vˈɛskə/)"_s;
    // Digits of other scripts, characters that take two UTF-16 units, lone surrogates, unclosed
    // markup and a number too long for 64 bits.
    const QStringList odd{
        "",
        " ",
        u"١٩٩٠s ٢٠٢٤-03-05 in ١٩٠٥ 1٣:00 (١٢) ٣/٤ ٣rd"_s,
        u"𝟙𝟚𝟛 and 5 𝟘 km 😀½ 😀x²"_s,
        QString(QChar(0xD800)) + "12" + QChar(0xDC00),
        "$ $$ $x$ \\ \frac{ { } ^ _ | ~ [ ] ( ) ](/ [x](/",
        "99999999999999999999999 1,000,000,000,000,000,000 0.000000000000000000001",
        "MMMMMMMMMMMMMMMMMM XXXXXXL (iiii) Henry LLLLLLL",
        QString(3000, 'a') + " " + QString(500, '9'),
    };
    for (const QString& text : odd) {
        // The text stands on both sides, so an unclosed "[x](/" right before the markup must not
        // swallow it. Only the markup is checked, since the rest has no set reading.
        const QString out = TextTidy::apply(text + " " + markup + " " + text);
        EXPECT_TRUE(out.contains(markup)) << text.toStdString() << " -> " << out.toStdString();
    }
}

}  // namespace
