/*
 * Checks the Unicode helpers against literal texts whose right answers follow from the Unicode
 * rules. Positions and lengths are counted in UTF-16 units, as QString counts them, although the
 * bounds fall between user-perceived characters. The cases favour texts where the two counts
 * differ, such as combining marks and surrogate pairs.
 */
#include "platform/Unicode.h"

#include <gtest/gtest.h>

using platform::Unicode;

namespace {

TEST(Unicode, CharacterBoundsFollowGraphemeClusters) {
    struct Case {
        QString text;
        // The bounds include 0 and the text's length, so an empty text still has one. For "ab"
        // they are 0, 1 and 2.
        std::vector<qsizetype> bounds;
    };
    const std::vector<Case> cases{
        {"", {0}},
        {"ab", {0, 1, 2}},
        {QString::fromUtf8("e\xCC\x81x"), {0, 2, 3}},         // e + combining acute
        {"a\r\nb", {0, 1, 3, 4}},                             // CR LF is one character
        {QString::fromUtf8("\xF0\x9F\x98\x80!"), {0, 2, 3}},  // a surrogate pair
    };
    for (const Case& c : cases) EXPECT_EQ(Unicode::characterBounds(c.text), c.bounds) << c.text.toStdString();
}

TEST(Unicode, TrimmingRemovesSpacesAndTabsButNotLineBreaks) {
    // No-break, em and ideographic spaces are trimmed like plain ones, and only at the ends.
    const struct {
        QString in, out;
    } cases[] = {
        {"  Veska\t", "Veska"},
        {QString::fromUtf8("\u00a0\u2003Veska\u3000"), "Veska"},
        {" New York ", "New York"},
        {"\nVeska\n", "\nVeska\n"},
        {" \t ", ""},
        {QString::fromUtf8("\xF0\x9F\x98\x80 "), QString::fromUtf8("\xF0\x9F\x98\x80")}};  // a surrogate pair stays
    for (const auto& c : cases) EXPECT_EQ(Unicode::trimSpacesAndTabs(c.in), c.out) << c.in.toStdString();
}

TEST(Unicode, PropertiesOfCodePoints) {
    EXPECT_TRUE(Unicode::isNumber(U'7'));
    EXPECT_TRUE(Unicode::isNumber(U'\u00BD'));  // ½
    EXPECT_TRUE(Unicode::isNumber(U'\u2167'));  // Roman numeral eight
    EXPECT_FALSE(Unicode::isNumber(U'x'));
    EXPECT_TRUE(Unicode::isWhiteSpace(U'\u00A0'));
    EXPECT_TRUE(Unicode::isWhiteSpace(U'\n'));
    EXPECT_TRUE(Unicode::isLetter(U'\u00E9'));
    EXPECT_TRUE(Unicode::isLowercase(U'\u00DF'));
    EXPECT_TRUE(Unicode::isLineBreak(U'\u2029'));
    EXPECT_FALSE(Unicode::isLineBreak(U' '));
}

TEST(Unicode, SentenceRangesCoverTheText) {
    const QString text = "One here. Two there!\nThree";
    const auto ranges = Unicode::sentenceRanges(text);
    ASSERT_EQ(ranges.size(), 3u);
    // The space after the full stop belongs to the sentence before it, so the next range can begin
    // right at "Two".
    EXPECT_EQ(text.mid(ranges[0].location, ranges[0].length), "One here. ");
    EXPECT_EQ(ranges.back().end(), text.size());
}

}  // namespace
