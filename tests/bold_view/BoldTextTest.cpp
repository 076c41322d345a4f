/*
 * Checks how text is prepared for bold reading, from the letter count for one word up to a
 * formatted QTextDocument. The word walk applies that count to each word, and the styled text
 * holds the resulting heads as offsets into the string, which must still fit once the text is in a
 * document. The later tests cover the cleaning of raw text and the choice of colours, fonts and
 * preferences. The preference test changes shared stored values, so it clears them before and
 * after its checks.
 */
#include <QApplication>
#include <QFontInfo>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <gtest/gtest.h>

#include "bold_view/BoldText.h"
#include "reading/Prefs.h"
#include "support/ForgetPrefs.h"

using platform::TextRange;

// The product of letters and fraction is rounded, then held between 1 and the word's length. 10 at
// 0.35 gives 3.5 and so 4; 1 at 0.35 gives 0.35, which is raised to 1; 4 at 1.5 gives 6, which is
// cut to 4. Zero or negative lengths give 0, not the minimum of 1.
TEST(BoldText, BoldCountRoundsHalvesUpAndGivesEveryWordAtLeastOneLetter) {
    struct Case {
        int letters;
        double fraction;
        int expected;
    } cases[] = {
        {0, 0.45, 0}, {-2, 0.45, 0}, {1, 0.35, 1}, {1, 0.55, 1}, {2, 0.35, 1}, {3, 0.55, 2},
        {5, 0.45, 2}, {10, 0.35, 4}, {4, 1.5, 4},  {4, 0.0, 1},  {7, 0.45, 3}, {20, 0.55, 11},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BoldText::boldCount(c.letters, c.fraction), c.expected) << c.letters << " at " << c.fraction;
}

namespace {
// "head|rest" for every word the walk reports.
QStringList walk(const QString& text, double fraction) {
    QStringList words;
    BoldText::eachWord(text, fraction, [&](TextRange head, TextRange rest) {
        // Head and rest must touch, because the joined string below would not show a gap or an
        // overlap in the offsets.
        EXPECT_EQ(head.end(), rest.location);
        words << text.mid(head.location, head.length) + "|" + text.mid(rest.location, rest.length);
    });
    return words;
}
}  // namespace

// Digits count like letters: 2024 gives 4 × 0.45 = 1.8, so two are bold, and 15 gives 0.9, so one
// is. Text made only of spaces and punctuation reports no word at all.
TEST(BoldText, EachWordSplitsWordsIntoABoldHeadAndTheRest) {
    struct Case {
        QString text;
        double fraction;
        QStringList expected;
    } cases[] = {
        {"Read it aloud.", 0.45, {"Re|ad", "i|t", "al|oud"}},
        {"I can't stop", 0.45, {"I|", "ca|n't", "st|op"}},          // an apostrophe stays inside the word
        {"well-known facts", 0.45, {"we|ll", "kn|own", "fa|cts"}},  // a hyphen splits words
        {"In 2024, 15 of them", 0.45, {"I|n", "20|24", "1|5", "o|f", "th|em"}},
        {"Привет мир", 0.55, {"При|вет", "ми|р"}},
        {"  — ... !", 0.45, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(walk(c.text, c.fraction), c.expected) << c.text.toStdString();
}

TEST(BoldText, ACombiningAccentCountsWithItsLetter) {
    const QString word = QString("e\u0301te\u0301");  // "été" with combining accents, 3 letters in 5 units
    QStringList seen = walk(word, 0.55);
    // Stops the test here if the list is empty, since the next line indexes it.
    ASSERT_EQ(seen.size(), 1);
    // 3 × 0.55 = 1.65 rounds to two letters, and these take three units because the first carries
    // its accent. A head may not end between a letter and its accent.
    EXPECT_EQ(seen[0], QString("e\u0301t|e\u0301"));
}

TEST(BoldText, StyledTextBoldsOnlyTheHeadsWithTheStrongInk) {
    const BoldText::Style style{0.45, 20, 1.4, "system"};
    const QString text = "Bold words, here.\nNext line";
    const BoldText::StyledText styled = BoldText::attributed(text, style, false);
    // Offsets run through the whole string, line break included: the break is at 17, so "Next"
    // starts at 18. Four letters give 1.8 and five give 2.25, so each head here is 2 long.
    const std::vector<TextRange> expected{{0, 2}, {5, 2}, {12, 2}, {18, 2}, {23, 2}};
    EXPECT_EQ(styled.heads, expected);

    QTextDocument document;
    styled.writeTo(document, platform::Look::dark, document.rootFrame()->frameFormat());  // fixed inks ignore the look
    // Qt counts the final paragraph separator as a character, hence the 1 taken off.
    ASSERT_EQ(document.characterCount() - 1, text.size()) << "document positions are the string's offsets";
    // Looks the format up in the live document at each call, so it also serves after the second
    // writeTo below.
    auto formatAt = [&](int position) {
        const QTextBlock block = document.findBlock(position);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.position() <= position && position < f.position() + f.length()) return f.charFormat();
        }
        // A position outside the fragments, such as a separator between blocks, ends here with a
        // default format, which is not bold.
        return QTextCharFormat();
    };
    EXPECT_TRUE(formatAt(0).font().bold());
    EXPECT_EQ(formatAt(0).foreground().color(), QColor::fromRgbF(0.1f, 0.1f, 0.1f));
    EXPECT_FALSE(formatAt(3).font().bold());
    EXPECT_EQ(formatAt(3).foreground().color(), QColor::fromRgbF(0.3f, 0.3f, 0.3f));
    EXPECT_FALSE(formatAt(10).font().bold()) << "punctuation keeps the regular weight";
    EXPECT_FALSE(formatAt(17).font().bold()) << "so does the line break";
    EXPECT_EQ(formatAt(0).font().pixelSize(), 20);
    EXPECT_EQ(document.begin().blockFormat().bottomMargin(), 16);
    // The spacing factor 1.4 arrives as 140, a hundred times the factor.
    EXPECT_EQ(document.lastBlock().blockFormat().lineHeight(), 140);

    // Without a fixed flag the inks follow the look the text is drawn in.
    BoldText::attributed(text, style, std::nullopt)
        .writeTo(document, platform::Look::dark, document.rootFrame()->frameFormat());
    // The document still held the first version when it was written again, so the new ink at
    // offset 0 also shows that the second text does not simply follow the old one.
    EXPECT_EQ(formatAt(0).foreground().color(), QColor::fromRgbF(0.95f, 0.95f, 0.95f));
    EXPECT_EQ(formatAt(3).foreground().color(), QColor::fromRgbF(0.76f, 0.76f, 0.76f));
}

// Blank lines, even with a tab or no-break space in them, shrink to one break and take the next
// line's indent along. A single break stays, with its indent, between short lines, but becomes a
// space inside the long wrapped paragraph.
TEST(BoldText, TidyNormalisesLineBreaksAndTrims) {
    struct Case {
        QString text, expected;
    } cases[] = {
        {"a\r\nb\rc", "a\nb\nc"},
        {"one\n\n\ntwo", "one\ntwo"},
        {"one\n \t\n  two", "one\ntwo"},
        {QString("one\n\u00A0\n\ttwo"), "one\ntwo"},
        {"one\n  two", "one\n  two"},
        {"The library reads its settings from the\nfile named by the environment, or from\nthe folder that Linux gives "
         "each user.\n\nNext paragraph.",
         "The library reads its settings from the file named by the environment, or from the folder that Linux gives "
         "each user.\nNext paragraph."},
        {" \n\t text \n\n ", "text"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(BoldText::tidy(c.text), c.expected) << c.text.toStdString();
}

// Names match by exact case: "Light" does not get the white of "light", and "Dark" has no fixed
// look, just like "auto". The flag picks the dark paper for "auto" but leaves "light" white.
TEST(BoldText, ThemesGiveTheirPaperAndLook) {
    using BoldText::paper;
    EXPECT_EQ(paper("light", true), QColor::fromRgbF(1, 1, 1));
    EXPECT_EQ(paper("warm", false), QColor::fromRgbF(0.973f, 0.933f, 0.851f));
    EXPECT_EQ(paper("dark", false), QColor::fromRgbF(0.11f, 0.11f, 0.118f));
    EXPECT_EQ(paper("auto", true), QColor::fromRgbF(0.11f, 0.11f, 0.12f));
    EXPECT_EQ(paper("Light", false), QColor::fromRgbF(0.984f, 0.973f, 0.945f));
    EXPECT_EQ(BoldText::appearance("light"), platform::Look::light);
    EXPECT_EQ(BoldText::appearance("warm"), platform::Look::light);
    EXPECT_EQ(BoldText::appearance("dark"), platform::Look::dark);
    EXPECT_EQ(BoldText::appearance("auto"), std::nullopt);
    EXPECT_EQ(BoldText::appearance("Dark"), std::nullopt);
    EXPECT_EQ(BoldText::Theme::highlight().dark, QColor::fromRgbF(0.43f, 0.36f, 0.85f, 0.38f));
    EXPECT_EQ(BoldText::Theme::accent(), QColor::fromRgbF(0.431f, 0.357f, 0.851f));
}

TEST(BoldText, FontsMapToTheDesktopsDesigns) {
    // QFontInfo reports the font actually found, not the one asked for, so the rounded check needs
    // Comfortaa to be installed.
    auto family = [](const QString& design, bool bold = false) {
        return QFontInfo(BoldText::Style{0.45, 20, 1.4, design}.qFont(bold)).family();
    };
    const QString system = family("system");
    EXPECT_EQ(system, QFontInfo(QApplication::font()).family());
    EXPECT_EQ(family("rounded"), "Comfortaa");
    EXPECT_NE(family("serif"), system);
    for (const char* other : {"", "Serif", "monospaced", "ROUNDED"}) EXPECT_EQ(family(other), system) << other;
    EXPECT_TRUE(QFontInfo(BoldText::Style{0.45, 20, 1.4, "serif"}.qFont(true)).bold());
}

TEST(BoldText, CurrentStyleComesFromThePreferences) {
    Prefs::registerDefaults();
    // Values left in the store would hide the registered defaults that are checked next.
    forgetPrefs({Prefs::boldAmount, Prefs::boldFont});
    BoldText::Style style = BoldText::Style::current();
    EXPECT_EQ(style.fraction, 0.45);
    EXPECT_EQ(style.size, 20);
    EXPECT_EQ(style.spacing, 1.4);
    EXPECT_EQ(style.font, "system");
    Prefs::boldAmount.set(0.55);
    Prefs::boldFont.set("serif");
    // A Style is a snapshot, so it has to be fetched again after the preferences change.
    style = BoldText::Style::current();
    EXPECT_EQ(style.fraction, 0.55);
    EXPECT_EQ(style.font, "serif");
    // Writes a number under the font's key directly through the store; reading must then fall back
    // to "system".
    platform::Defaults::shared().set(Prefs::boldFont.name, 3.0);  // not a string
    EXPECT_EQ(BoldText::Style::current().font, "system");
    forgetPrefs({Prefs::boldAmount, Prefs::boldFont});
}
