/*
 * Checks WrappedLines::join by hard-wrapping known prose with wrapped() and expecting the flat
 * prose back, while lines that carry layout must come through as they were. One test runs a table
 * of plain-text inputs against their exact results. The other feeds an indented manual page and
 * checks the number of line breaks and a few fragments.
 */
#include "reading/WrappedLines.h"

#include <gtest/gtest.h>

#include "support/QtPrinters.h"

namespace {

// The words laid out in lines of at most `width` characters, each line starting with `indent`.
QString wrapped(const QString& words, int width, const QString& indent = {}) {
    QStringList lines;
    QString line = indent;
    for (const QString& word : words.split(' ')) {
        // A line holding only the indent takes its first word whatever its length, so no empty
        // line is put out. The 1 counts the joining space: at width 72, a line of 66 and a word of
        // 5 make exactly 72 and stay together.
        if (line.size() > indent.size() && line.size() + 1 + word.size() > width) {
            lines << line;
            line = indent;
        }
        line += (line.size() > indent.size() ? " " : "") + word;
    }
    return (lines << line).join('\n');
}

const QString kProse =
    "The library reads its settings from the file named in the environment, or from the one in your home "
    "folder when nothing is named. It writes nothing back unless you ask it to, and it never follows a link "
    "that leaves the folder it was given.";
const QString kMore =
    "A second paragraph follows a blank line and says what happens when the file cannot be read: the "
    "defaults are used and a line goes to the log.";

struct JoinCase {
    const char* name;
    QString text;
    QString joined;
};

TEST(WrappedLines, JoinsParagraphsAndKeepsTheLayout) {
    const QString para = wrapped(kProse, 72), more = wrapped(kMore, 72);
    const QString flat = kProse, flatMore = kMore;
    // The hanging indent goes in after wrapping, so continuation lines start under the item's
    // text, past the "- ", and may reach 74 characters.
    const QString item = wrapped("- " + kMore, 72).replace("\n", "\n  ");
    const std::vector<JoinCase> cases{
        {"a wrapped README", para + "\n\n" + more, flat + "\n\n" + flatMore},
        {"CR LF lines", QString(para).replace("\n", "\r\n"), flat},
        {"a heading, a list with hanging lines, a rule",
         "# Settings\n" + para + "\n" + item + "\n- two\n* * *\n" + more,
         "# Settings\n" + flat + "\n- " + flatMore + "\n- two\n* * *\n" + flatMore},
        {"a fenced code block", para + "\n```\nmake\nmake install\n```\n" + more,
         flat + "\n```\nmake\nmake install\n```\n" + flatMore},
        {"an underlined title and a quoted reply", "Settings\n========\n" + para + "\n> quoted line one\n> two",
         "Settings\n========\n" + flat + "\n> quoted line one\n> two"},
        {"a table of columns and bars", para + "\nName      Size    Date\nfoo.c     12      2020\n| a | b |\n| c | d |",
         flat + "\nName      Size    Date\nfoo.c     12      2020\n| a | b |\n| c | d |"},
        {"short lines laid out by hand", "Roses are red\nviolets are blue\nsugar is sweet",
         "Roses are red\nviolets are blue\nsugar is sweet"},
        {"lines that are paragraphs", flat + "\n" + flatMore + "\nThanks.", flat + "\n" + flatMore + "\nThanks."},
    };
    for (const JoinCase& c : cases) {
        EXPECT_EQ(WrappedLines::join(c.text), c.joined) << c.name;
    }
}

TEST(WrappedLines, ManualPage) {
    const QString body = wrapped(kProse, 78, QString(7, ' '));
    const QString option =
        wrapped("do not ignore entries starting with a dot, and list the folder itself", 78, QString(14, ' '));
    const QString page = "DESCRIPTION\n" + body + "\n\n       -a, --all\n" + option + "\n";
    const QString joined = WrappedLines::join(page);
    // The five are one after the title, two after the body (its end and the blank line), one after
    // the option and the page's last one.
    EXPECT_EQ(joined.count('\n'), 5) << joined.toStdString();  // after the title, the blank line, the option
    EXPECT_TRUE(joined.startsWith("DESCRIPTION\n       The library")) << joined.toStdString();
    // Only the paragraph's first seven spaces stay. Between the other lines, the break and the
    // indent must shrink to one space, or kProse would not be found whole.
    EXPECT_TRUE(joined.contains("\n       " + kProse + "\n")) << joined.toStdString();  // indentation goes
    EXPECT_TRUE(joined.contains("-a, --all\n              do not ignore")) << joined.toStdString();
}

}  // namespace
