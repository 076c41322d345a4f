// The settings window as a screen reader finds it over the real accessibility bus: each control
// named by its own text and described by its row, headings read before their rows.
#include <QWindow>
#include <algorithm>
#include <gtest/gtest.h>

#include "reading/Prefs.h"
#include "settings/SettingsWindowController.h"
#include "support/EventLoop.h"
#include "support/QtPrinters.h"
#include "support/ScreenReader.h"

namespace {

std::vector<AccessibleElement> settingsAsRead() {
    Prefs::registerDefaults();
    SettingsWindowController& controller = SettingsWindowController::shared();
    controller.show("General");
    QWidget* window = controller.window();
    spinUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); });
    std::vector<AccessibleElement> elements = screenReaderView();
    window->close();
    return elements;
}

}  // namespace

TEST(SettingsForScreenReaders, EachControlIsNamedByItsOwnTextAndDescribedByItsRow) {
    const std::vector<AccessibleElement> elements = settingsAsRead();
    const struct {
        const char* name;
        const char* role;
        const char* description;
    } controls[] = {
        {"Show logs", "push button", "Something not working?"},
        {"Email us", "push button", "Something not working?"},
        {"Show", "push button", "Show the welcome window again"},
        {"Clear", "push button", "Saved reads"},
        {"Play sample", "push button", "Voice"},
        {"Slower", "label", "Speed"},
        {"Faster", "label", "Speed"},
        // A control with no text of its own is named by its row.
        {"Open Quorvane when you log in", "check box", ""},
    };
    for (const auto& c : controls) {
        const auto found = named(elements, c.name);
        const auto control = std::find_if(found.begin(), found.end(), [&](const auto& e) { return e.role == c.role; });
        ASSERT_NE(control, found.end()) << c.name;
        EXPECT_EQ(control->description, c.description) << c.name;
    }
    // The rows' labels name themselves only, and the speed slider, which shows no text.
    EXPECT_EQ(named(elements, "Something not working?").size(), 1u);
    const auto roles = [&](const QString& name) {
        QStringList found;
        for (const AccessibleElement& e : named(elements, name)) found << e.role;
        return found;
    };
    EXPECT_EQ(roles("Speed"), QStringList({"label", "slider"}));
    EXPECT_EQ(roles("Saved reads"), QStringList({"label"})) << "the count says its number";
    // The label-for relation: a control with no text of its own is labelled by its row.
    // The label-for relation: a pop-up, which says its value, and a slider are labelled by their row.
    for (const auto& [role, label] : {std::pair{"combo box", "Where the player appears"}, {"slider", "Speed"}}) {
        EXPECT_TRUE(std::any_of(elements.begin(), elements.end(), [&](const AccessibleElement& e) {
            return e.role == role && e.labelledBy == label;
        })) << label;
    }
}

TEST(SettingsForScreenReaders, SectionHeadingsComeBeforeTheirRows) {
    const std::vector<AccessibleElement> elements = settingsAsRead();
    const std::pair<const char*, const char*> sections[] = {
        {"Continue listening", "Remember where I stop in long reads"},
        {"Permission", "See the text you select"},
        {"Help", "Show the welcome window again"},
        {"Say it like this", "Add a word"},
        {"Automatic updates", "Check for updates"},
    };
    for (const auto& [heading, row] : sections) {
        const int headingAt = readingIndex(elements, heading), rowAt = readingIndex(elements, row);
        ASSERT_GE(headingAt, 0) << heading;
        ASSERT_GE(rowAt, 0) << row;
        EXPECT_LT(headingAt, rowAt) << heading;
    }
}
