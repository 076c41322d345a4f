#include "Cases.h"
#include "Lexicons.h"
#include "speech_text/TextTidy.h"

using namespace Qt::StringLiterals;

namespace {

TEST(TextTidyFrame, SpellsWholeNumbersInAmericanEnglish) {
    EXPECT_EQ(TextTidy::spell(0), "zero");
    EXPECT_EQ(TextTidy::spell(21), "twenty one");
    EXPECT_EQ(TextTidy::spell(-7), "minus seven");
    EXPECT_EQ(TextTidy::spell(1234567), "one million two hundred thirty four thousand five hundred sixty seven");
    EXPECT_EQ(TextTidy::spell(2000000000000), "two trillion");
}

TEST(TextTidyFrame, ReplaceAllUsesGroupsAndDoesNotSearchItsOutput) {
    EXPECT_EQ(TextTidy::replaceAll("a1 b2", R"((\w)(\d))", "$2$1"), "1a 2b");
    EXPECT_EQ(TextTidy::replaceAll("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(TextTidy::replaceAll("Ab ab", "ab", "x"), "Ab x");  // no options: case-sensitive
    EXPECT_EQ(TextTidy::replaceAll("a\nb", "a.b", "x"), "a\nb");  // "." stops at a line break
}

TEST(TextTidyFrame, JoinWrappedLinesWithoutLexicons) {
    WordFixes::unload();
    expectAll(
        {
            {"inter-\nnational", "inter-national"},
            {u"inter\u2010 \r national"_s, "inter-national"},
            {u"inter\u2010\r\nnational"_s, u"inter\u2010 national"_s},  // only one break may follow the hyphen
            {"Inter-\nNational", "Inter- National"},
            {"a\n\n\tb", "a b"},
            {"one  \n  two", "one two"},
            {u"soft\u00ADhyphen\u0000s"_s, "softhyphens"},
            {u"a\u2028b\u2029c\fd"_s, "a b c d"},
            {"keep  two spaces", "keep  two spaces"},
            {QString(8192, 'a') + " inter-\nnational", QString(8192, 'a') + " inter-national"},
        },
        TextTidy::joinWrappedLines);
}

TEST(TextTidyFrame, JoinWrappedLinesAsksTheLexicon) {
    QTemporaryDir dir;
    Lexicons::loadFixture(dir, {{"international", "x"}}, {});
    EXPECT_EQ(TextTidy::joinWrappedLines("inter-\nnational"), "international");
    EXPECT_EQ(TextTidy::joinWrappedLines("inter-\nnationals"), "internationals");  // a stem counts
    EXPECT_EQ(TextTidy::joinWrappedLines(u"Inter\u2010\nnational"_s), "International");
    EXPECT_EQ(TextTidy::joinWrappedLines("cross-\nover"), "cross-over");
    WordFixes::unload();
}

TEST(TextTidyFrame, CitationBracketsDisappear) {
    expectAll(
        {
            {"The 1990s saw [12] changes", "The 1990s saw changes"},
            {"as shown [4, 7].", "as shown."},
            {u"as shown [12–15] and[3-4]"_s, "as shown and"},
            {"[1000] stays", "[1000] stays"},
            {"[a] stays", "[a] stays"},
        },
        TextTidy::citationBrackets);
}

TEST(TextTidyFrame, ClockTimesAndRatios) {
    expectAll(
        {
            {"5:00", "5 o'clock"},
            {"5:05", "5 oh 5"},
            {"5:30", "5 30"},
            {"3:2", "3 to 2"},
            // A time with seconds: hours without a leading zero, no seconds when they are zero.
            {"12:45:10", "12 45 and 10 seconds"},
            {"05:40:00", "5 40"},
            {"12:00:01 and 23:59:59.5", "12 o'clock and 1 second and 23 59 and 59.5 seconds"},
            {"at 12:17:15,123 INFO", "at 12 17 and 15.123 seconds INFO"},
            {"1:2:3 and 12:61:10", "1:2:3 and 12 61 to 10"},  // no time
            {"v1.2:3", "v1.2:3"},
        },
        TextTidy::clockTimes);
}

TEST(TextTidyFrame, MoneyAndPercent) {
    expectAll(
        {
            {"$1.50", "1 dollar and 50 cents"},
            {"$1,200.99", "1,200 dollars and 99 cents"},
            {"$1", "1 dollar"},
            {"$1.5", "1 dollars.5"},
            {"$15", "15 dollars"},
            {u"₹ 500"_s, "500 rupees"},
            {u"£20 and €3"_s, "20 pounds and 3 euros"},
            {"12.5%", "12.5 percent"},
            {"50 %", "50 percent"},
            {QString(16384, '7') + " and 1.5%", QString(16384, '7') + " and 1.5 percent"},
        },
        TextTidy::moneyAndPercent);
}

TEST(TextTidyFrame, CoreEndsWithTheCommaFixes) {
    expectAll(
        {
            {"et cetera., and", "et cetera, and"},
            {"apples, etc., and e.g., pears", "apples, et cetera, and for example, pears"},
            {"a,, b", "a, b"},
            {"a,,, b", "a,, b"},
        },
        TextTidy::tidyCore);
}

TEST(TextTidyFrame, ApplyRunsTheStepsInOrder) {
    WordFixes::unload();
    expectAll(
        {
            {"", ""},
            // The joined lines reach the citation pass as one bracket.
            {"as shown [12,\n13] here", "as shown here"},
            // A line break between hours and minutes is gone before the clock times.
            {"at\n5:00", "at five o'clock"},
            // The clock time is read before the money: "$5 o'clock" keeps its sign for the money pass.
            {"$5:00", "five dollars o'clock"},
            // Mark-up is not given to the citation pass, but the core group runs over it.
            {u"see [x](/θɹˈi/) [3] and [y](/12%/)"_s, u"see [x](/θɹˈi/) and [y](/12 percent/)"_s},
            // The final step sees what the core group wrote.
            {"I will read JSON at 5:00.", u"I will [read](/ɹˈid/) [JSON](/ʤˈAsᵊn/) at five o'clock."_s},
        },
        TextTidy::apply);
}

}  // namespace
