/*
 * Checks that text with hard wraps, page footers, abbreviations and list items splits into the
 * expected sentences, each with a range into the unchanged input. Table tests send inputs through
 * Sentences::split and compare the resulting texts, and several of them pass the same result to
 * expectRangesPointAtText. Other tests call the steps on their own: runningLines,
 * shapedForSplitting, cut and trim. The shaped copy must keep the length of its input, so that an
 * index means the same place in both. One test uses random text to compare the hidden stops with a
 * plain ICU search.
 */
#include "reading/Sentences.h"

#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <unicode/regex.h>

#include "support/QtPrinters.h"

using platform::TextRange;

namespace {

QStringList texts(const std::vector<Sentence>& sentences) {
    QStringList out;
    for (const Sentence& s : sentences) out << s.text;
    return out;
}

// Brackets make stray blanks and line breaks at the edges of a piece visible in a failure message:
// two pieces a and b print as "[a] [b]". An empty list prints as "[]".
std::string show(const QStringList& list) { return ("[" + list.join("] [") + "]").toStdString(); }

// Every range must point at its trimmed piece of the input.
void expectRangesPointAtText(const QString& input, const std::vector<Sentence>& sentences) {
    for (const Sentence& s : sentences) {
        // The piece is not compared with s.text, because a footer dropped from the text still lies
        // inside the range. What must hold for every sentence is that its range neither starts nor
        // ends on white space and is not empty.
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
    // Both breaks follow lines of more than 50 units without an end mark, so both are expected to
    // be joined. The second line ends with "They", which puts a sentence start just before a
    // break; the expected text keeps that break as "\n" and does not turn it into a space.
    const QString wrapped =
        "The committee reviewed the proposal over several long afternoons and\n"
        "finally agreed that the budget could not support a second building. They\n"
        "asked for a smaller plan instead.";
    // Some rows work as pairs. "1. eggs" and "2) jam" start list items and keep the break before
    // them, while "2019 was" has neither a stop nor a bracket after its digits and is joined. The
    // long line above each of them rules out line length as the cause.
    const std::vector<SplitCase> cases{
        {"empty", "", {}},
        {"only white space", " \n\t  \r\n ", {}},
        {"title and figure stops are hidden",
         "Dr. Smith arrived. See Fig. 3 for details.",
         {"Dr. Smith arrived.", "See Fig. 3 for details."}},
        {"et al before a bracket",
         "Smith et al. (2020) found it. Others did not.",
         {"Smith et al. (2020) found it.", "Others did not."}},
        {"hard wraps are joined",
         wrapped,
         {"The committee reviewed the proposal over several long afternoons and\nfinally agreed that the budget "
          "could not support a second building.",
          "They\nasked for a smaller plan instead."}},
        {"short line before a capital keeps its break",
         "Short heading\nBody text starts here.",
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
    // The number must change from page to page, since a repeated line with the same number does
    // not count as a footer; RunningLineRules covers that case.
    for (int page : {12, 13, 14})
        text += QString("Page %1 has its own text here.\n")
                    .arg(page == 12   ? "one"
                         : page == 13 ? "two"
                                      : "three") +
                footer.arg(page) + "\n";
    // The key holds the letters alone, in lower case and without blanks or the page number, so the
    // three footers fall together into one entry.
    EXPECT_EQ(Sentences::runningLines(text), QSet<QString>{"journalofappliedexamples"});
    const auto sentences = Sentences::split(text);
    EXPECT_EQ(texts(sentences), (QStringList{"Page one has its own text here.", "Page two has its own text here.",
                                             "Page three has its own text here."}))
        << show(texts(sentences));
    expectRangesPointAtText(text, sentences);

    // A footer line inside a sentence leaves the text but stays inside the range.
    const QString inside = "The results were\n" + footer.arg(7) + "\nquite clear.\n" + footer.arg(8);
    const auto s = Sentences::split(inside);
    // Must stop the test on failure, because the next lines read s[0].
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].text, "The results were\nquite clear.");
    // The range covers 59 units while the text has 29. The other 30 are the footer "Journal of
    // Applied Examples 7" and its line break.
    EXPECT_EQ(s[0].range, (TextRange{0, static_cast<qsizetype>(inside.indexOf("clear.") + 6)}));
}

TEST(Sentences, RunningLineRules) {
    struct Case {
        const char* name;
        QString text;
        bool footer;
    };
    // Each row without a footer breaks one condition of the first row. Numbers are compared as
    // written, so "07" and "7" count as two. "Short Title" has 10 letters and is too short, while
    // "Journal of Applied Examples" has 24 and is enough.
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
    // The stop after "10" ends its line and must stay, while the one after "pp" comes before a
    // number and is hidden. The tab becomes a line break, one unit for one unit, so the size does
    // not change.
    const QString text = "Mr. Brown met Prof. Green.\nSee Eq. 4\tand pp. 10.\nnext";
    const QString shaped = Sentences::shapedForSplitting(text, {});
    ASSERT_EQ(shaped.size(), text.size());
    EXPECT_EQ(shaped, "Mr_ Brown met Prof_ Green.\nSee Eq_ 4\nand pp_ 10.\nnext");
}

TEST(Sentences, LongSentencesAreCutNearTheirMiddle) {
    // 600 characters with commas: cut at the comma nearest the middle, then each half again.
    QString clause = "and the long road went on past fields";  // 37 characters
    QStringList parts;
    while (parts.join(", ").size() < 600) parts << clause;
    // Sixteen clauses are the first to reach 600, which gives 623 units with the final stop. Two
    // pieces of at most 280 could hold only 560, hence at least three pieces.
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
    // Sixty words of five units make 300, and trimming leaves 299, still above 280. The space at
    // index 149 is in the middle, with 30 words on either side, so the halves may differ by no
    // more than one word and its blank.
    words = words.trimmed();
    const auto halves = Sentences::split(words);
    ASSERT_EQ(halves.size(), 2u);
    EXPECT_LE(std::abs(halves[0].text.size() - halves[1].text.size()), 5);

    // Nowhere to cut: stays one long sentence.
    const QString run(400, 'x');
    EXPECT_EQ(Sentences::split(run).size(), 1u);
}

TEST(Sentences, CutCountsCharactersNotCodeUnits) {
    // 200 accented letters in decomposed form are 400 code units but 200 characters: no cut.
    QString text;
    // Each round adds three code units, the letter, its combining accent and a blank, which make
    // two characters. The text thus has 300 units but 200 characters: counting units would pass
    // the limit of 280 and cut it.
    for (int i = 0; i < 100; ++i) text += QString::fromUtf8("e\xCC\x81 ");
    const auto ranges = Sentences::cut(text, {0, text.size()});
    EXPECT_EQ(ranges.size(), 1u);
}

TEST(Sentences, TrimSkipsWhiteSpaceCharacters) {
    // Starts with a no-break space, which must be skipped like an ordinary blank. The range {0, 3}
    // below covers that character, a blank and a line break, so nothing is left of it.
    const QString text = QString::fromUtf8("\xC2\xA0 \n Hello there \t\n");
    const TextRange r = Sentences::trim(text, {0, text.size()});
    EXPECT_EQ(text.mid(r.location, r.length), "Hello there");
    EXPECT_EQ(Sentences::trim(text, {0, 3}).length, 0);
}

// The stop patterns, searched over the whole text at once: the reference the splitter must agree with.
QString hideStopsByWholeTextSearch(const QString& text) {
    static const char16_t* patterns[] = {
        uR"(\b(?:Figs?|Eqs?|Vols?|No|Nos|Ch|Chs|Secs?|Sect|pp|p|c|ca|cf|Ref|Refs|Tab|App|approx|al|ed|eds|Jan|Feb|Mar|Apr|Jun|Jul|Aug|Sep|Sept|Oct|Nov|Dec|vol|no|fig|eq)\.(?=\s+[\d(\[]))",
        uR"(\b(?:St|Mt|Dr|Prof|Mr|Mrs|Ms|Messrs|Gen|Col|Lt|Capt|Sgt|Rev|Hon|Gov|Sen|Rep|Pres|Fr|Ft)\.(?=\s+[A-Z]))",
    };
    // The matchers below refer to this string and do not copy it, so it has to outlive them. ICU
    // counts in UTF-16 units as QString does, so match positions can index the QString directly.
    const icu::UnicodeString u(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<int32_t>(text.size()));
    QString out = text;
    // Both patterns search u, which stays unchanged, and write to out. A stop hidden by the first
    // pattern therefore cannot affect what the second one finds.
    for (const char16_t* p : patterns) {
        UErrorCode status = U_ZERO_ERROR;
        UParseError parse{};
        std::unique_ptr<icu::RegexPattern> pattern(icu::RegexPattern::compile(icu::UnicodeString(p), 0, parse, status));
        // The lookahead is not part of the match, so the match ends right after the stop and end -
        // 1 is the stop itself. The matcher also needs its pattern alive; being declared later, it
        // is destroyed first.
        std::unique_ptr<icu::RegexMatcher> m(pattern->matcher(u, status));
        while (U_SUCCESS(status) && m->find(status)) out[m->end(status) - 1] = u'_';
    }
    return out;
}

TEST(Sentences, StopsHiddenAsByAWholeTextSearch) {
    // The entries up to "Ft" are the short forms of the two patterns. Those from "DR" on probe the
    // edges: other case, a letter, digit or underscore touching the form, combining accents, a
    // surrogate pair before it, and a form inside a longer word.
    const QStringList words{
        "Fig",
        "Figs",
        "Eq",
        "Eqs",
        "Vol",
        "Vols",
        "No",
        "Nos",
        "Ch",
        "Chs",
        "Sec",
        "Secs",
        "Sect",
        "pp",
        "p",
        "c",
        "ca",
        "cf",
        "Ref",
        "Refs",
        "Tab",
        "App",
        "approx",
        "al",
        "ed",
        "eds",
        "Jan",
        "Feb",
        "Mar",
        "Apr",
        "Jun",
        "Jul",
        "Aug",
        "Sep",
        "Sept",
        "Oct",
        "Nov",
        "Dec",
        "vol",
        "no",
        "fig",
        "eq",
        "St",
        "Mt",
        "Dr",
        "Prof",
        "Mr",
        "Mrs",
        "Ms",
        "Messrs",
        "Gen",
        "Col",
        "Lt",
        "Capt",
        "Sgt",
        "Rev",
        "Hon",
        "Gov",
        "Sen",
        "Rep",
        "Pres",
        "Fr",
        "Ft",
        "DR",
        "dr",
        "FIG",
        "May",
        "xSt",
        "_Dr",
        "Dr_",
        "1Dr",
        "pDr",
        "approximately",
        "Smithsonian",
        "e\u0301Dr",
        "\u00E9Dr",
        "\U0001F600Dr",
        "Dr\u0301",
        "aaaaaaaaaaaaaaaaaaSt",
        "Mr.Mrs",
        "p.p",
        "word",
    };
    // The empty gap and the "." matter as much as the blanks: they put the next word straight
    // after the stop or double the stop, and the patterns ask for white space there.
    const QStringList gaps{" ",      "  ",     "\u00A0", "\u2003", "\u3000", "\n", "\t",  "\r\n",
                           "\u000B", "\u000C", "\u0085", "\u2028", "",       ".",  " \n "};
    // Mixes starts that let a stop be hidden with close misses: "smith" is in lower case, the
    // accented capital lies outside A to Z, and ")" closes a bracket where only an opening one
    // counts.
    const QStringList next{"3",  "12",         "(", "[",      "Smith",   "smith", "\u00C9mile",
                           "_x", "\U0001F600", ")", "\u0661", "\u0301A", "Z",     "a"};
    // The fixed seed gives the same texts on every run of the same build, so the round number in a
    // failure message is enough to find the text again.
    std::mt19937 random(20251221);
    auto pick = [&](const QStringList& list) {
        return list[std::uniform_int_distribution<int>(0, list.size() - 1)(random)];
    };
    for (int round = 0; round < 40; ++round) {
        QString text;
        for (int k = 0; k < 400; ++k) {
            text += pick(words);
            // Three words in four get a stop, and about half are followed by an entry from next.
            // The rest run into another word of the first list, which gives chains of short forms.
            if (random() % 4) text += '.';
            text += pick(gaps);
            if (random() % 2) text += pick(next) + pick(gaps);
        }
        const QString shaped = Sentences::shapedForSplitting(text, {});
        // The joining and tab passes leave every '.' and '_' where it was, so undoing the hidden stops
        // gives the text the stop pass worked on.
        QString beforeStops = shaped;
        for (qsizetype i = 0; i < text.size(); ++i)
            if (text[i] == u'.') beforeStops[i] = u'.';
        // The reference gets beforeStops and not text, because the earlier passes may have changed
        // line breaks and tabs. Against text, those changes would show up as differences that have
        // nothing to do with stops.
        ASSERT_EQ(shaped, hideStopsByWholeTextSearch(beforeStops)) << "round " << round;
    }
}

TEST(Sentences, SplitMoreTexts) {
    // One unit apart on purpose: before a line that starts with a capital, 49 units keep the break
    // and 50 join it.
    const QString x49(49, 'x'), x50(50, 'x');
    // Line length matters before a capital, but "short" and "line continues." are joined after
    // only five units because the next line starts in lower case. An end mark such as a colon or
    // an ellipsis keeps the break even after a long line.
    const std::vector<SplitCase> cases{
        {"titles before a capital",
         "He met St. Clair at Mt. Hood. They left.",
         {"He met St. Clair at Mt. Hood.", "They left."}},
        {"references before a number or bracket",
         "See Tab. 2 and App. [3] and Sec. (4). Done.",
         {"See Tab. 2 and App. [3] and Sec. (4).", "Done."}},
        {"abbreviations are case-sensitive", "I saw dr. Smith today.", {"I saw dr.", "Smith today."}},
        {"an ellipsis ends a line",
         QString::fromUtf8("He paused, thinking of what to say to all of them\u2026\nthen he spoke."),
         {QString::fromUtf8("He paused, thinking of what to say to all of them\u2026"), "then he spoke."}},
        {"a colon ends a line",
         "Ends with a colon that is long enough to pass fifty units:\nnext one.",
         {"Ends with a colon that is long enough to pass fifty units:", "next one."}},
        {"a decimal at a line start counts as a list item",
         "This line is long enough to pass the fifty unit mark for sure\n3.5 percent of people agreed.",
         {"This line is long enough to pass the fifty unit mark for sure", "3.5 percent of people agreed."}},
        {"a line of blanks keeps both breaks",
         QString::fromUtf8("Some text here\n\u00A0 \nmore text."),
         {"Some text here", "more text."}},
        {"49 units before a capital keep the break", x49 + "\nThe end.", {x49, "The end."}},
        {"50 units before a capital are joined", x50 + "\nThe end.", {x50 + "\nThe end."}},
        {"a tab in the next line keeps the break",
         "a long line that has no end mark and is definitely over fifty units\nand\tthen",
         {"a long line that has no end mark and is definitely over fifty units", "and", "then"}},
        {"every kind of list item",
         QString::fromUtf8("Wrapped text with no end mark at all on this long line here\n\u25AA square\n\u25E6 ring\n"
                           "\u2014 dash\n\u2013 en\n\u00B7 dot\n* star\n12) twelve"),
         {"Wrapped text with no end mark at all on this long line here", QString::fromUtf8("\u25AA square"),
          QString::fromUtf8("\u25E6 ring"), QString::fromUtf8("\u2014 dash"), QString::fromUtf8("\u2013 en"),
          QString::fromUtf8("\u00B7 dot"), "* star", "12) twelve"}},
        {"CR LF wrapped lines are joined",
         "short\r\nline continues. A line long enough to reach fifty units\r\nAnd more.",
         {"short\r\nline continues.", "A line long enough to reach fifty units\r\nAnd more."}},
    };
    for (const SplitCase& c : cases) {
        const auto sentences = Sentences::split(c.input);
        EXPECT_EQ(texts(sentences), c.expected) << c.name << ": " << show(texts(sentences));
        expectRangesPointAtText(c.input, sentences);
    }
}

TEST(Sentences, ShortFormsAndSignsEndNoSentence) {
    // "vs.", "Rm.", "ext." and "a.m." are in neither of the two patterns above, so these rows
    // cover rules beyond them. What follows decides as well: "a.m. Friday" goes on, "p.m. The"
    // ends the sentence, and "!" before "=" is not an end mark.
    const std::vector<SplitCase> cases{
        {"initials",
         "The U.S. Navy said J. Doe had left. It sailed.",
         {"The U.S. Navy said J. Doe had left.", "It sailed."}},
        {"a time before its day",
         "We met at 8 a.m. Friday and left at 5 p.m. The bus was late.",
         {"We met at 8 a.m. Friday and left at 5 p.m.", "The bus was late."}},
        {"short forms from our list",
         "Lions vs. Tigers, Gov. Newsom and Capt. Kirk met in Rm. 4. See Fig. 2.",
         {"Lions vs. Tigers, Gov. Newsom and Capt. Kirk met in Rm. 4.", "See Fig. 2."}},
        {"an extension before its number", "Call ext. 12 now. Then wait.", {"Call ext. 12 now.", "Then wait."}},
        {"words that end like a short form",
         "Plug in the USB. Then read the next. Then the text. Done.",
         {"Plug in the USB.", "Then read the next.", "Then the text.", "Done."}},
        {"not equal", "If x != y, stop. If a!=b then go.", {"If x != y, stop.", "If a!=b then go."}},
        {"an exclamation", "Stop! Go.", {"Stop!", "Go."}},
    };
    for (const SplitCase& c : cases) {
        const auto sentences = Sentences::split(c.input);
        EXPECT_EQ(texts(sentences), c.expected) << c.name << ": " << show(texts(sentences));
    }
}

TEST(Sentences, HardWrappedParagraphsReadAsOne) {
    // Lines under 50 units, one ending in a semicolon before a capital: the width of the wrap
    // shows that the break is no sentence end.
    const QString text =
        "The library reads its settings from the\n"
        "file named by the environment, or from\n"
        "the folder that Linux gives each user;\n"
        "Windows has its own place for them.\n\n"
        "Short heading\n"
        "Body text starts here.";
    EXPECT_EQ(
        texts(Sentences::split(text)),
        (QStringList{"The library reads its settings from the\nfile named by the environment, or from\nthe folder "
                     "that Linux gives each user;\nWindows has its own place for them.",
                     "Short heading", "Body text starts here."}));
}

TEST(Sentences, CRLFFootersAreDroppedButStayInTheRange) {
    const QString text =
        "Text one.\r\nJournal of Applied Examples 12\r\nText two.\r\nJournal of Applied Examples 13\r\n";
    const auto s = Sentences::split(text);
    ASSERT_EQ(texts(s), (QStringList{"Text one.", "Text two."})) << show(texts(s));
    // The second range begins at the footer before its sentence, not at "Text two.". It starts at
    // 11 and has 41 units: 30 for the footer, 2 for CR LF and 9 for the sentence.
    EXPECT_EQ(s[1].range, (TextRange{text.indexOf("Journal"), text.indexOf("two.") + 4 - text.indexOf("Journal")}));
}

TEST(Sentences, CutPlaces) {
    struct Case {
        const char* name;
        QString text;
        TextRange range;
        // The expected ranges touch without gaps and together cover the whole input range. The
        // blank or mark at a cut belongs to the piece before it, so a cut at the space at index
        // 140 gives {0, 141} and {141, 140}.
        std::vector<TextRange> expected;
    };
    const QString x140(140, 'x');
    // Counted from the start of the range at 3, the spaces are at 144 and 146 around the middle at
    // 145. The earlier one wins, so the first piece has 145 units and the second starts at 148.
    const QString tie = "ab " + QString(144, 'x') + " x " + QString(143, 'x');  // spaces 1 before and after the middle
    // Fifty times "1,000 " makes 300 units whose commas all stand before a digit. After the cut
    // behind "Start,", 301 units remain, still over 280, and only spaces are left to cut at: 151
    // and 150.
    QString digits;
    while (digits.size() < 300) digits += "1,000 ";
    const std::vector<Case> cases{
        {"280 characters stay whole", x140.left(139) + " " + x140, {0, 280}, {{0, 280}}},
        {"281 characters are cut", x140 + " " + x140, {0, 281}, {{0, 141}, {141, 140}}},
        {"a tie goes to the earlier place; positions count from the range", tie, {3, 290}, {{3, 145}, {148, 145}}},
        {"a comma far from the middle beats a space; a comma before a digit is no cut",
         "Start, " + digits,
         {0, 7 + digits.size()},
         {{0, 6}, {6, 151}, {157, digits.size() - 150}}},
        {"an en dash before a space is a cut",
         QString::fromUtf8("Start \u2013 ") + digits,
         {0, 8 + digits.size()},
         {{0, 7}, {7, 151}, {158, digits.size() - 150}}},
    };
    for (const Case& c : cases) EXPECT_EQ(Sentences::cut(c.text, c.range), c.expected) << c.name;
}

}  // namespace
