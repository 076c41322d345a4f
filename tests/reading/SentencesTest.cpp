/*
 * Checks how text is split into sentences, mostly by tables that pair an input with the pieces
 * expected from it. Whole inputs go through Sentences::split, while finding page footers, shaping,
 * cutting and trimming are also called on their own. Beside the texts, the ranges are checked
 * against the original input: they have to stay valid offsets into it even where the sentence text
 * leaves something out.
 */
#include "reading/Sentences.h"

#include <gtest/gtest.h>

#include "support/QtPrinters.h"

using platform::TextRange;

namespace {

QStringList texts(const std::vector<Sentence>& sentences) {
    QStringList out;
    for (const Sentence& s : sentences) out << s.text;
    return out;
}

std::string show(const QStringList& list) { return ("[" + list.join("] [") + "]").toStdString(); }

// Every range must point at its trimmed piece of the input.
void expectRangesPointAtText(const QString& input, const std::vector<Sentence>& sentences) {
    for (const Sentence& s : sentences) {
        // Compared with its own trimmed form and not with s.text, because the two may differ: a
        // footer inside a sentence is in the range but not in the text.
        const QString piece = input.mid(s.range.location, s.range.length);
        EXPECT_EQ(piece, piece.trimmed());
        EXPECT_FALSE(piece.isEmpty());
    }
}

struct SplitCase {
    const char* name;
    QString input;
    QStringList expected;
};

TEST(Sentences, SplitTable) {
    // Joining lines means that no sentence ends at the break; the line break itself stays in the
    // sentence text.
    const QString wrapped =
        "The committee reviewed the proposal over several long afternoons and\n"
        "finally agreed that the budget could not support a second building. They\n"
        "asked for a smaller plan instead.";
    // A number opens a list item only with a stop or bracket after it, as in "1. eggs" and "2)
    // jam", so a line starting with 2019 is joined to the one before. A tab or a short line before
    // a capital ends a piece without any stop.
    const std::vector<SplitCase> cases{
        {"empty", "", {}},
        {"only white space", " \n\t  \r\n ", {}},
        {"title and figure stops are hidden", "Dr. Smith arrived. See Fig. 3 for details.",
         {"Dr. Smith arrived.", "See Fig. 3 for details."}},
        {"et al before a bracket", "Smith et al. (2020) found it. Others did not.",
         {"Smith et al. (2020) found it.", "Others did not."}},
        {"hard wraps are joined", wrapped,
         {"The committee reviewed the proposal over several long afternoons and\nfinally agreed that the budget "
          "could not support a second building.",
          "They\nasked for a smaller plan instead."}},
        {"short line before a capital keeps its break", "Short heading\nBody text starts here.",
         {"Short heading", "Body text starts here."}},
        {"bullets are never joined",
         "These are the things we need to buy for the trip next weekend\n• bread\n- milk\n1. eggs\n2) jam",
         {"These are the things we need to buy for the trip next weekend", "• bread", "- milk", "1. eggs", "2) jam"}},
        {"a year at a line start is joined",
         "This was the line that reached beyond the fifty unit threshold\n2019 was a good year.",
         {"This was the line that reached beyond the fifty unit threshold\n2019 was a good year."}},
        {"a tab breaks the sentence", "Name\tAlice said hi", {"Name", "Alice said hi"}},
        {"symbol-only pieces are dropped", "First part.\n* * *\nSecond part.", {"First part.", "Second part."}},
        {"CR LF lines", "One line\r\nTwo line", {"One line", "Two line"}},
    };
    for (const SplitCase& c : cases) {
        const auto sentences = Sentences::split(c.input);
        EXPECT_EQ(texts(sentences), c.expected) << c.name << ": " << show(texts(sentences));
        expectRangesPointAtText(c.input, sentences);
    }
}

TEST(Sentences, RunningFooterIsBlankedAndDropped) {
    const QString footer = "Journal of Applied Examples %1";
    QString text;
    // The page numbers differ, as a footer needs, while the pages' own lines spell theirs out and
    // so carry no digits.
    for (int page : {12, 13, 14})
        text += QString("Page %1 has its own text here.\n").arg(page == 12 ? "one" : page == 13 ? "two" : "three") +
                footer.arg(page) + "\n";
    // The three footers fold into one key of small letters, without blanks or number.
    EXPECT_EQ(Sentences::runningLines(text), QSet<QString>{"journalofappliedexamples"});
    const auto sentences = Sentences::split(text);
    EXPECT_EQ(texts(sentences),
              (QStringList{"Page one has its own text here.", "Page two has its own text here.",
                           "Page three has its own text here."}))
        << show(texts(sentences));
    expectRangesPointAtText(text, sentences);

    // A footer line inside a sentence leaves the text but stays inside the range.
    const QString inside = "The results were\n" + footer.arg(7) + "\nquite clear.\n" + footer.arg(8);
    const auto s = Sentences::split(inside);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].text, "The results were\nquite clear.");
    // The range runs to the end of "clear.", which starts at 53 and is 6 long, so its length is
    // 59. The text has 29 characters; the other 30 are the inner footer and its line break.
    EXPECT_EQ(s[0].range, (TextRange{0, static_cast<qsizetype>(inside.indexOf("clear.") + 6)}));
}

TEST(Sentences, RunningLineRules) {
    struct Case {
        const char* name;
        QString text;
        bool footer;
    };
    // The same letters must come with two different numbers, one at an edge of each line. Numbers
    // are compared as written, so 07 and 7 count as two. "Short Title" has 10 letters and fails,
    // the journal's title has 24.
    const std::vector<Case> cases{
        {"two numbers", "Journal of Applied Examples 12\nJournal of Applied Examples 13", true},
        {"seen once", "Journal of Applied Examples 12", false},
        {"same number twice", "Journal of Applied Examples 12\nJournal of Applied Examples 12", false},
        {"07 and 7 differ", "7 Journal of Applied Examples\n07 Journal of Applied Examples", true},
        {"two runs of digits", "Journal 3 of Applied Examples 12\nJournal 3 of Applied Examples 13", false},
        {"five digits", "Journal of Applied Examples 12345\nJournal of Applied Examples 12346", false},
        {"too few letters", "Short Title 12\nShort Title 13", false},
        {"number not at an edge", "Journal of 12 Applied Examples\nJournal of 13 Applied Examples", false},
        {"line with a tab", "Journal of Applied\tExamples 12\nJournal of Applied\tExamples 13", false},
    };
    for (const Case& c : cases) EXPECT_EQ(!Sentences::runningLines(c.text).isEmpty(), c.footer) << c.name;
}

TEST(Sentences, ShapedCopyKeepsEveryOffset) {
    const QString text = "Mr. Brown met Prof. Green.\nSee Eq. 4\tand pp. 10.\nnext";
    const QString shaped = Sentences::shapedForSplitting(text, {});
    ASSERT_EQ(shaped.size(), text.size());
    // Characters are swapped one for one: the stop of an abbreviation becomes an underscore and
    // the tab a line break, so an offset in the copy is valid in the original.
    EXPECT_EQ(shaped, "Mr_ Brown met Prof_ Green.\nSee Eq_ 4\nand pp_ 10.\nnext");
}

TEST(Sentences, LongSentencesAreCutNearTheirMiddle) {
    // 600 characters with commas: cut at the comma nearest the middle, then each half again.
    QString clause = "and the long road went on past fields";  // 37 characters
    QStringList parts;
    while (parts.join(", ").size() < 600) parts << clause;
    // Sixteen clauses make 622 characters, 623 with the stop. One cut leaves about 311 on each
    // side, still above 280, so a second round is needed.
    const QString text = parts.join(", ") + ".";
    const auto pieces = Sentences::split(text);
    ASSERT_GE(pieces.size(), 3u);
    for (const Sentence& s : pieces) {
        EXPECT_LE(s.text.size(), 280);
        EXPECT_TRUE(s.text.endsWith(",") || s.text.endsWith(".")) << s.text.toStdString();
    }
    expectRangesPointAtText(text, pieces);

    // 300 characters of words without punctuation: cut at the space nearest the middle.
    QString words;
    while (words.size() < 300) words += "word ";
    // Sixty words are left with 299 characters; a cut at the middle blank gives 149 on each side.
    words = words.trimmed();
    const auto halves = Sentences::split(words);
    ASSERT_EQ(halves.size(), 2u);
    EXPECT_LE(std::abs(halves[0].text.size() - halves[1].text.size()), 5);

    // Nowhere to cut: stays one long sentence.
    const QString run(400, 'x');
    // Far above the limit, but without a blank or a comma to cut at.
    EXPECT_EQ(Sentences::split(run).size(), 1u);
}

TEST(Sentences, CutCountsCharactersNotCodeUnits) {
    // 200 accented letters in decomposed form are 400 code units but 200 characters: no cut.
    QString text;
    // Each round adds an e, a combining accent and a blank: three code units but two characters.
    // The 300 units would pass the limit of 280, the 200 characters do not.
    for (int i = 0; i < 100; ++i) text += QString::fromUtf8("e\xCC\x81 ");
    const auto ranges = Sentences::cut(text, {0, text.size()});
    EXPECT_EQ(ranges.size(), 1u);
}

TEST(Sentences, TrimSkipsWhiteSpaceCharacters) {
    const QString text = QString::fromUtf8("\xC2\xA0 \n Hello there \t\n");
    const TextRange r = Sentences::trim(text, {0, text.size()});
    EXPECT_EQ(text.mid(r.location, r.length), "Hello there");
    // The first three units are a no-break space, a blank and a line break, so nothing is left
    // after trimming.
    EXPECT_EQ(Sentences::trim(text, {0, 3}).length, 0);
}

}  // namespace
