/*
 * Checks how WordFixes fills its tables from lexicon files and how lookups then use them. Most
 * tests write small files into a temporary folder, load them and look at tables(), knows() or the
 * noted words; the last two load the bundle's own files. The tables are shared by the whole
 * process and stay loaded until unload(), which therefore runs after each test.
 */
#include <QFile>
#include <gtest/gtest.h>

#include "Lexicons.h"
#include "Print.h"
#include "platform/Bundle.h"

namespace {

class WordFixesLexicon : public testing::Test {
protected:
    // Without this the next test would keep these tables, since prepare() reads nothing while some
    // are loaded.
    void TearDown() override { WordFixes::unload(); }
    QTemporaryDir dir;
};

TEST_F(WordFixesLexicon, GoldThenSilverKeysLowerCased) {
    // The arguments after the folder are gold, silver, extra and curated. Gold and silver together
    // make up known, in lower case; the phoneme tables add nothing to it, and curated keeps its
    // capitals.
    Lexicons::loadFixture(dir, {{"Paris", "x"}, {"walk", "x"}}, {{"make", "x"}}, {{"zyx", "zˈIks"}},
                          {{"Veska", "vˈɛskə"}});
    const WordFixes::Tables& t = WordFixes::tables();
    EXPECT_EQ(t.known, QSet<QString>({"paris", "walk", "make"}));
    EXPECT_EQ(t.gold, QSet<QString>({"paris", "walk"}));
    EXPECT_EQ(t.extra.value("zyx"), QString::fromUtf8("zˈIks"));
    EXPECT_EQ(t.curated.value("Veska"), QString::fromUtf8("vˈɛskə"));
    EXPECT_TRUE(WordFixes::knows("PARIS"));
    // Found by its stem: lower-cased to "walking", then "ing" comes off and leaves "walk".
    EXPECT_TRUE(WordFixes::knows("Walking"));
    EXPECT_FALSE(WordFixes::knows("London"));
}

TEST_F(WordFixesLexicon, SilverAloneStillLoads) {
    Lexicons::loadFixture(dir, {}, {{"walk", "x"}});
    EXPECT_TRUE(WordFixes::tables().gold.isEmpty());
    EXPECT_EQ(WordFixes::tables().known, QSet<QString>({"walk"}));
    EXPECT_TRUE(WordFixes::knows("walk"));
}

TEST_F(WordFixesLexicon, NothingLoadedKnowsNothingAndTriesAgain) {
    // A load that finds no file must not count as loaded, or the retry below would be skipped.
    Lexicons::load(dir.filePath("missing"), dir.filePath("missing.json"), dir.filePath("missing.json"));
    EXPECT_FALSE(WordFixes::knows("walk"));
    EXPECT_FALSE(WordFixes::writtenNormallyIfLoaded());

    // The next call loads again, now that a lexicon is there.
    Lexicons::write(dir.filePath("lexicons/us_gold.json"), {{"walk", "x"}});
    // prepare() takes the folder from this variable, so it has to be set before the call. One
    // lexicon file is enough; no silver file is written here.
    qputenv("QUORVANE_LEXICON_DIR", dir.filePath("lexicons").toUtf8());
    WordFixes::prepare();
    Lexicons::clearOverrides();
    EXPECT_TRUE(WordFixes::knows("walk"));
}

TEST_F(WordFixesLexicon, SecondPrepareReadsNoFile) {
    Lexicons::loadFixture(dir, {{"walk", "x"}}, {});
    // A second read would now find "run" and lose "walk", so the checks below tell the two apart.
    Lexicons::write(dir.filePath("lexicons/us_gold.json"), {{"run", "x"}});
    qputenv("QUORVANE_LEXICON_DIR", dir.filePath("lexicons").toUtf8());
    WordFixes::prepare();
    Lexicons::clearOverrides();
    EXPECT_TRUE(WordFixes::knows("walk"));
    EXPECT_FALSE(WordFixes::knows("run"));
}

TEST_F(WordFixesLexicon, PhonemeTablesOfTheWrongShapeAreNotUsed) {
    // One value that is not a string rejects the whole table, so the valid Veska entry goes too.
    // The damaged silver file does not stop gold from loading.
    Lexicons::writeBytes(dir.filePath("curated.json"), R"({"Veska": "vˈɛskə", "Nine": 9})");
    Lexicons::writeBytes(dir.filePath("extra.json"), R"(["not", "an", "object"])");
    Lexicons::write(dir.filePath("lexicons/us_gold.json"), {{"walk", "x"}});
    Lexicons::writeBytes(dir.filePath("lexicons/us_silver.json"), "{broken");
    Lexicons::load(dir.filePath("lexicons"), dir.filePath("extra.json"), dir.filePath("curated.json"));
    EXPECT_TRUE(WordFixes::tables().curated.isEmpty());
    EXPECT_TRUE(WordFixes::tables().extra.isEmpty());
    EXPECT_EQ(WordFixes::tables().known, QSet<QString>({"walk"}));
}

TEST_F(WordFixesLexicon, StemsNeedThreeCharacters) {
    const QSet<QString> set{"walk", "make", "bu", "fox", "quick"};
    struct Case {
        QString word;
        bool known;
    };
    // "bus" and "buing" would leave "bu", which is in the set but has only two characters.
    // "making" gets its "e" back to match "make". Only one ending comes off, so "walkings" stops
    // at "walking", which is not in the set.
    const std::vector<Case> cases{
        {"walk", true},   {"walks", true},  {"walked", true},    {"walking", true},
        {"walk's", true}, {"making", true}, {"foxes", true},     {"quickly", true},
        {"bus", false},   {"buing", false}, {"walkings", false}, {"Walks", false},  // the caller lower-cases
    };
    for (const Case& c : cases) EXPECT_EQ(WordFixes::isKnown(c.word, &set), c.known) << c.word.toStdString();
}

TEST_F(WordFixesLexicon, NoteDocumentKeepsWordsWithALowerCaseLetter) {
    // Needed first: with no lexicon loaded, writtenNormallyIfLoaded() returns null, and the checks
    // below dereference it.
    Lexicons::loadFixture(dir, {{"walk", "x"}}, {});
    WordFixes::noteDocument("NASA and the nasa site");
    EXPECT_EQ(*WordFixes::writtenNormallyIfLoaded(), QSet<QString>({"and", "the", "nasa", "site"}));
    // Each call replaces the set, so words of an earlier document do not linger.
    WordFixes::noteDocument("NASA ONLY");
    EXPECT_TRUE(WordFixes::writtenNormallyIfLoaded()->isEmpty());
    // An apostrophe ends a word, which gives "mcdonald" and "s". A word with a digit inside, such
    // as "x2y", adds nothing.
    WordFixes::noteDocument(QString::fromUtf8("McDonald's Élan x2y"));
    EXPECT_EQ(*WordFixes::writtenNormallyIfLoaded(), QSet<QString>({"mcdonald", "s", "élan"}));
}

TEST_F(WordFixesLexicon, BundleFilesLoadWithoutOverrides) {
    Lexicons::loadBundle();
    const WordFixes::Tables& t = WordFixes::tables();
    EXPECT_GT(t.gold.size(), 80000);
    // Holds only if silver adds words that gold lacks.
    EXPECT_GT(t.known.size(), t.gold.size());
    EXPECT_GT(t.extra.size(), 10000);
    EXPECT_GT(t.curated.size(), 200);
    EXPECT_TRUE(WordFixes::knows("International"));
    // The extra table holds only what the lexicons lack.
    for (auto it = t.extra.begin(); it != t.extra.end(); ++it)
        ASSERT_FALSE(t.known.contains(it.key())) << it.key().toStdString();
}

TEST_F(WordFixesLexicon, ShippedPhonemesUseOnlyTheConverterAlphabet) {
    Lexicons::loadBundle();
    const QString alphabet = QString::fromUtf8("ˈˌbdfhjklmnpstvwzɡŋɹʃʒðθʤʧəiuɑɔɛɜɪʊʌAIWYᵊæOᵻT");
    const QString vowels = QString::fromUtf8("AIOWYiuæɑɔəɛɜɪʊʌᵻ");
    for (const auto* table : {&WordFixes::tables().extra, &WordFixes::tables().curated})
        for (auto it = table->begin(); it != table->end(); ++it) {
            const QString& p = it.value();
            // Going by single QChars works because each symbol of the alphabet fits in one UTF-16
            // unit.
            for (qsizetype i = 0; i < p.size(); ++i) {
                ASSERT_TRUE(alphabet.contains(p[i])) << it.key().toStdString() << " " << p.toStdString();
                // A stress mark stands right before the vowel it stresses.
                if (p[i] == u'ˈ' || p[i] == u'ˌ') {
                    // In "vˈɛskə" the mark is followed by ɛ and passes; "ˈvɛskə" would fail on the
                    // v, and a mark at the very end fails the bounds check.
                    ASSERT_TRUE(i + 1 < p.size() && vowels.contains(p[i + 1]))
                        << it.key().toStdString() << " " << p.toStdString();
                }
            }
        }
}

}  // namespace
