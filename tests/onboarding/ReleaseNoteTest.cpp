// The release-notes grammar: headings with and without dates, items, and the lines it ignores.
#include <gtest/gtest.h>

#include "onboarding/ReleaseNote.h"
#include "platform/Bundle.h"
#include "support/QtPrinters.h"

namespace {

// Pairs a text with the notes that ReleaseNote::parse must give for it, so that each rule of the
// grammar is a test of its own. A separate test then loads the notes of the bundle from disk and
// tries a path that does not exist.
struct Case {
    const char* text;
    QList<ReleaseNote> notes;
};

class ReleaseNoteParse : public testing::TestWithParam<Case> {};

TEST_P(ReleaseNoteParse, GivesTheNotesOfTheText) {
    EXPECT_EQ(ReleaseNote::parse(QString::fromUtf8(GetParam().text)), GetParam().notes);
}

// The version ends at the first " (" if the heading closes with a bracket, so "2.0 (1 May) (beta)"
// splits into "2.0" and "1 May) (beta". One space after the hyphen is dropped and further ones
// stay. A heading without a version or without items gives no note.
INSTANTIATE_TEST_SUITE_P(
    Grammar, ReleaseNoteParse,
    testing::Values(Case{"## 1.4 (12 May 2025)\n- Faster start.", {{"1.4", "12 May 2025", {"Faster start."}}}},
                    Case{"## 2.0\n- New voice.", {{"2.0", "", {"New voice."}}}},
                    Case{"## 2.0 (beta\n- x", {{"2.0 (beta", "", {"x"}}}},
                    Case{"## 2.0 (1 May) (beta)\n- x", {{"2.0", "1 May) (beta", {"x"}}}},
                    Case{"## 2.0 ( 1 May )\n- x", {{"2.0", " 1 May ", {"x"}}}},
                    Case{"- early\n## 1.0\n- kept", {{"1.0", "", {"kept"}}}},
                    Case{"## 1.0\n\n### Fixes\n## 1.1\n- x", {{"1.1", "", {"x"}}}},
                    Case{"##2.0\n- a\n### 2.1\n- b\n-item\n* star\nplain", {}},
                    Case{"## 1.0\n   - Item\n\t-   x", {{"1.0", "", {"Item", "  x"}}}},
                    Case{"## 1.0\r\n- a\r\n## 1.0\r\n- b", {{"1.0", "", {"a"}}, {"1.0", "", {"b"}}}},
                    Case{"## (no version)\n- dropped\n## 3.0\n- y", {{"3.0", "", {"y"}}}}, Case{"", {}}));

TEST(ReleaseNote, TheBundleCarriesNotesAndAMissingFileGivesNone) {
    const QList<ReleaseNote> notes = ReleaseNote::load(platform::Bundle::path());
    ASSERT_FALSE(notes.isEmpty());
    EXPECT_FALSE(notes.first().items.isEmpty());
    EXPECT_TRUE(ReleaseNote::load("/nonexistent/Quorvane.app").isEmpty());
}

}  // namespace
