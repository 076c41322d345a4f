/*
 * Checks the rules that rewrite single words, against a lexicon small enough to tell which rule
 * fired. SetUp loads that lexicon before each test and TearDown unloads it; the segment tests load
 * their own on top. fix() is tried on one word with the heading flag and the noted words passed
 * in, while apply() works both out from running text and the last noteDocument call. The remaining
 * tests take sayable, splitCamel and segment on their own.
 */
#include "Cases.h"
#include "Lexicons.h"
#include "speech_text/TextTidy.h"

using namespace Qt::StringLiterals;

namespace {

// A small lexicon where each rule of the word fixes can be seen.
class WordFixesRules : public testing::Test {
protected:
    void SetUp() override {
        QVariantMap gold, silver;
        for (const char* w : {"the", "new", "plan", "walk", "viewer", "blue", "berry", "chapter", "one", "two", "of",
                              "camel", "case", "resume", "site"})
            gold.insert(w, "x");
        for (const char* w : {"and", "parser", "team"}) silver.insert(w, "x");
        // Gauss has a curated entry on purpose: if that table were asked first, the word would
        // come out as markup with "x" instead of staying as it is.
        Lexicons::loadFixture(dir, gold, silver, {{"cwm", u"kˈʊm"_s}, {"zorp", u"zˈɔɹp"_s}, {"gif", u"ɡˈɪf"_s}},
                              {{"Veska", u"vˈɛskə"_s},
                               {"Bosch", u"bˈɑʃ"_s},
                               {"Kit", u"kˈɪt"_s},
                               {u"Kraków"_s, u"kɹˈækW"_s},
                               {"Gauss", "x"}});
    }
    void TearDown() override { WordFixes::unload(); }

    // fix() returns no value when it leaves a word alone, so an expected result equal to the input
    // means "unchanged".
    static QString fix(const QString& word, bool heading = false, const QSet<QString>& written = {}) {
        return WordFixes::fix(word, heading, written).value_or(word);
    }
    QTemporaryDir dir;
};

TEST_F(WordFixesRules, EachRuleOfFix) {
    // The possessive ending follows the last sound: z after a vowel, ᵻz after ʃ, s after t. The
    // label in the markup drops the apostrophe. Case matters as well: "pwd" is spelled out but
    // "Pwd" is not, and "kW" is but "Kw" is not.
    const std::vector<Case> cases{
        // Said in a set way by the final step, so never touched here.
        {"Gauss", "Gauss"},
        {"GAUSS", "GAUSS"},
        {u"Résumé"_s, u"Résumé"_s},
        // Curated, possessives included.
        {"Veska", u"[Veska](/vˈɛskə/)"_s},
        {"veska", u"[veska](/vˈɛskə/)"_s},
        {"Veska's", u"[Veskas](/vˈɛskəz/)"_s},
        {"Bosch's", u"[Boschs](/bˈɑʃᵻz/)"_s},
        {"Kit's", u"[Kits](/kˈɪts/)"_s},
        {u"Kraków"_s, u"[Kraków](/kɹˈækW/)"_s},
        // Accents folded; a script that does not fold stays.
        {u"résumés"_s, "resumes"},
        {u"Zoë"_s, "Zoe"},
        {u"Москва"_s, u"Москва"_s},
        // The lexicon knows it.
        {"walking", "walking"},
        {"THE", "THE"},
        // Short words without vowels.
        {"pwd", "p w d"},
        {"kw", "k w"},
        {"hmm", "hmm"},
        {"shh", "shh"},
        {"nth", "nth"},
        {"Pwd", "Pwd"},
        // Capitals: spelled unless something says they are a word.
        {"NASA", "NASA"},
        {"ABC", "ABC"},
        {"GIF", u"[Gif](/ɡˈɪf/)"_s},
        // Capital plurals.
        {"URLs", "URLs"},
        {"CDs", "CDs"},
        // Camel case.
        {"HTMLParser", "HTML Parser"},
        {"camelCaseWalk", "camel Case Walk"},
        {"camelCase", "camelCase"},
        {"iPhone", "iPhone"},
        // Plural of a spelled word, short mixed case.
        {"MiBs", "M I Bs"},
        {"MiB", "M I B"},
        {"kW", "K W"},
        {"Kw", "Kw"},
        // The extra table, possessive included.
        {"cwm", u"[cwm](/kˈʊm/)"_s},
        {"zorp", u"[zorp](/zˈɔɹp/)"_s},
        {"zorp's", u"[zorps](/zˈɔɹpz/)"_s},
        // Compounds.
        {"pdfviewer", "PDF viewer"},
        {"Blueberry", "Blue berry"},
        {"blueberry", "blue berry"},
        {"Qwxzvb", "Qwxzvb"},
    };
    for (const Case& c : cases) EXPECT_EQ(fix(c.in), c.out) << c.in.toStdString();
}

TEST_F(WordFixesRules, CapitalsReadAsAWord) {
    // Either sign is enough alone: the document also writes the word in lower case, or it stands
    // in a heading and is sayable. With neither, NASA keeps its capitals, as in the table above.
    EXPECT_EQ(fix("NASA", false, {"nasa"}), "Nasa");
    EXPECT_EQ(fix("NASA", true), "Nasa");  // in a heading, and sayable
    EXPECT_EQ(fix("NASA's", true), "Nasa's");
    EXPECT_EQ(fix("ABC", true), "ABC");    // too short to be said in a heading
    EXPECT_EQ(fix("NSFW", true), "NSFW");  // not sayable
}

TEST_F(WordFixesRules, ApplyRewritesStretchesOutsideMarkup) {
    // Puts "nasa" into the noted words, which is what turns NASA’S into Nasa's below.
    WordFixes::noteDocument("NASA and the nasa site");
    // ZORA is in no table, so only the heading rule can change it. That takes a line all in
    // capitals with enough known words: three beside it do, one does not, and the mixed-case
    // Chapter line is no heading. Words in brackets and words with a digit stay, while a hyphen
    // separates words.
    expectAll(
        {
            {u"NASA’S plan"_s, "Nasa's plan"},
            {u"don’t"_s, "don't"},
            {"THE NEW ZORA PLAN", "THE NEW Zora PLAN"},
            {"NEW ZORA", "NEW ZORA"},
            {"Chapter ZORA of TWO", "Chapter ZORA of TWO"},
            {"[pwd](/x/) pwd and [pwd] x-pwd", "[pwd](/x/) p w d and [pwd] x-p w d"},
            {"a pwd1 b", "a pwd1 b"},
        },
        WordFixes::apply);
}

TEST_F(WordFixesRules, NothingChangesBeforeTheLexiconsLoad) {
    // Undoes the load in SetUp. Even the curly apostrophe must survive, though apply() straightens
    // it once lexicons are loaded.
    WordFixes::unload();
    EXPECT_EQ(WordFixes::apply(u"NASA’S pwd"_s), u"NASA’S pwd"_s);
}

TEST_F(WordFixesRules, Sayable) {
    // Judged by letter pattern, not by lookup: "nasa" passes without being in the lexicon, while
    // real words such as "gym" fail. "result" and "resulb" differ only in the last letter, so the
    // ending counts.
    for (const char* w : {"nasa", "radar", "result", "banana"}) EXPECT_TRUE(WordFixes::sayable(w)) << w;
    for (const char* w : {"resulb", "strengthen", "beautiful", "gym", "a"}) EXPECT_FALSE(WordFixes::sayable(w)) << w;
}

TEST_F(WordFixesRules, SplitCamel) {
    // The last capital of a run goes with the lower-case letters after it if there are at least
    // two: "ABCde" gives AB and Cde, but "ABCd" stays whole. A digit prevents any split. "iPhone"
    // is split here although fix() leaves it alone.
    const std::vector<std::pair<QString, QStringList>> cases{
        {"camelCase", {"camel", "Case"}}, {"HTMLParser", {"HTML", "Parser"}},
        {"iPhone", {"i", "Phone"}},       {"ABCd", {"ABCd"}},
        {"ABCde", {"AB", "Cde"}},         {"abc1Def", {"abc1Def"}},
    };
    for (const auto& [word, parts] : cases) EXPECT_EQ(WordFixes::splitCamel(word), parts) << word.toStdString();
}

TEST_F(WordFixesRules, SegmentScoresSplits) {
    QVariantMap gold;
    for (const char* w : {"ab", "cdefgh", "abc", "defgh", "abcd", "efghij", "abcdef", "ghij", "pqr", "stu", "vwx"})
        gold.insert(w, "x");
    Lexicons::loadFixture(dir, gold, {});
    using Parts = std::optional<QStringList>;
    // The second argument is the least length of a part; the third, when true, accepts lexicon
    // words only. "my" and "pdf" below pass without being in the lexicon, and "my" even below the
    // least length.
    EXPECT_EQ(WordFixes::segment("abcdefgh", 3, false), Parts({"abc", "defgh"}));      // 13 beats 2
    // Both abcd + efghij and abcdef + ghij fit, with lengths 4 and 6 either way round, so the
    // scores tie.
    EXPECT_EQ(WordFixes::segment("abcdefghij", 3, false), Parts({"abcd", "efghij"}));  // the earlier of equal scores
    EXPECT_EQ(WordFixes::segment("pqrstuvwx", 3, false), Parts({"pqr", "stu", "vwx"}));
    EXPECT_EQ(WordFixes::segment("pqrstuvw", 3, false), std::nullopt);  // three parts need nine letters
    EXPECT_EQ(WordFixes::segment("abc", 2, false), std::nullopt);
    EXPECT_EQ(WordFixes::segment("abcdefgh", 4, false), std::nullopt);  // "abc" is too short
    EXPECT_EQ(WordFixes::segment("myabcd", 3, false), Parts({"my", "abcd"}));
    EXPECT_EQ(WordFixes::segment("pdfabcd", 3, false), Parts({"pdf", "abcd"}));
    EXPECT_EQ(WordFixes::segment("pdfabcd", 3, true), std::nullopt);  // the acronym is no lexicon word
}

TEST_F(WordFixesRules, SegmentFindsPartsAsLongAsTheLongestWordWithAnEnding) {
    // With "ing" a part has 43 letters, three more than the longest lexicon entry. A search that
    // stopped at 40 would miss it, whether it comes first, last or in the middle.
    const QString longest(40, 'q');
    Lexicons::loadFixture(dir, {{longest, "x"}, {"stu", "x"}, {"vwx", "x"}}, {});
    using Parts = std::optional<QStringList>;
    EXPECT_EQ(WordFixes::segment(longest + "ing" + "stu", 3, false), Parts({longest + "ing", "stu"}));
    EXPECT_EQ(WordFixes::segment("stu" + longest + "ing", 3, false), Parts({"stu", longest + "ing"}));
    EXPECT_EQ(WordFixes::segment("stu" + longest + "s" + "vwx", 3, false), Parts({"stu", longest + "s", "vwx"}));
    // Even three parts of 43 letters cover only 129 of these 8192, so there is no split to find.
    EXPECT_EQ(WordFixes::segment(QString(8192, 'q'), 3, false), std::nullopt);
}

}  // namespace
