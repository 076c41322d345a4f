// The Bold view tab: what each picker stores, the preview's runs in each theme, and its cap.
#include <QProcess>
#include <QPushButton>
#include <gtest/gtest.h>

#include "platform/FakePortal.h"
#include "reading/Prefs.h"
#include "settings/BoldTab.h"
#include "support/EventLoop.h"
#include "support/ForgetPrefs.h"
#include "support/QtPrinters.h"

namespace {

// The window reads the look preferences as the application does, over its registered defaults.
class RegisteredDefaults : public testing::Environment {
    // GoogleTest calls this from RUN_ALL_TESTS, before the first test, so the defaults are in
    // place when a tab is built.
    void SetUp() override { Prefs::registerDefaults(); }
};
// Initialised before main, which is early enough for the environment to take part in the run.
// GoogleTest takes ownership of it and deletes it.
const testing::Environment* const registered = testing::AddGlobalTestEnvironment(new RegisteredDefaults);

// Gives the first button whose text matches exactly, or null when there is none.
QPushButton* choice(QWidget* root, const QString& label) {
    for (QPushButton* button : root->findChildren<QPushButton*>())
        if (button->text() == label) return button;
    return nullptr;
}

// Whether the preview's paper, beside its text, is dark as the tab draws it now.
bool paperIsDark(BoldTab& tab) {
    for (QWidget* child : tab.findChildren<QWidget*>())
        if (child->accessibleName().startsWith("Preview: ")) {
            // grab() draws the widget at the moment of the call, so the sample shows the current
            // state and not an earlier frame.
            const QImage image = child->grab().toImage();
            // Lightness runs from 0 to 255, so 128 splits it in the middle.
            return QColor(image.pixel(6, image.height() / 2)).lightness() < 128;
        }
    // Marks the test as failed but does not stop it; the false below only gives the caller
    // something to go on with.
    ADD_FAILURE() << "no preview";
    return false;
}

}  // namespace

TEST(BoldTab, EachPickerStoresItsValue) {
    BoldTab tab;
    // The rows run in order on one tab and their values pile up: "Match my desktop" overwrites the
    // "warm" stored two rows before it.
    const struct {
        const char* label;
        const Prefs::Name& key;
        QVariant value;
    } cases[] = {{"More", Prefs::boldAmount, 0.55},
                 {"Extra large", Prefs::boldSize, 28.0},
                 {"Roomy", Prefs::boldSpacing, 1.7},
                 {"Warm", Prefs::boldTheme, QString("warm")},
                 {"Serif", Prefs::boldFont, QString("serif")},
                 {"Match my desktop", Prefs::boldTheme, QString("auto")}};
    for (const auto& c : cases) {
        QPushButton* button = choice(&tab, c.label);
        ASSERT_TRUE(button) << c.label;
        button->click();
        // Read from the shared store by the key's name, so this checks what was written and not
        // what the picker believes.
        EXPECT_EQ(platform::Defaults::shared().value(c.key.name), c.value) << c.label;
        EXPECT_TRUE(button->isChecked()) << c.label;
    }
    // "Extra large" previews at the largest size that fits.
    EXPECT_EQ(BoldTab::previewStyle().size, 24);
    // The spacing stored by "Roomy" reaches the preview unchanged, unlike the size, which goes
    // from 28 to 24.
    EXPECT_EQ(BoldTab::previewStyle().spacing, 1.7);
    // Clears the five keys the loop wrote. The tab is still alive, so the next check also shows
    // that its pickers follow a removal made outside them.
    forgetPrefs({Prefs::boldAmount, Prefs::boldSize, Prefs::boldSpacing, Prefs::boldTheme, Prefs::boldFont});
    EXPECT_TRUE(choice(&tab, "Medium")->isChecked()) << "back to the default";
}

TEST(BoldTab, PreviewIsDarkForTheDarkThemeAndForAutoInADarkDesktop) {
    // Only "auto" gives a different answer for each desktop look. The named themes are set against
    // the opposite look, so a preview that followed the desktop would fail.
    const struct {
        const char* theme;
        platform::Look scheme;
        bool dark;
    } cases[] = {{"dark", platform::Look::light, true},  {"auto", platform::Look::dark, true},
                 {"auto", platform::Look::light, false}, {"warm", platform::Look::dark, false},
                 {"light", platform::Look::dark, false}, {"sepia", platform::Look::dark, false}};
    for (const auto& c : cases) EXPECT_EQ(BoldTab::previewDark(c.theme, c.scheme), c.dark) << c.theme;
}

TEST(BoldTab, PreviewRunsSetWordStartsBoldInTheStrongInk) {
    for (const bool dark : {true, false}) {
        // With 0.45 as its first value, "Reading" splits into three bold letters and four regular
        // ones, near 0.45 × 7 = 3.15.
        const BoldText::Style style{0.45, 20, 1.4, "serif"};
        const std::vector<BoldTab::Run> runs = BoldTab::preview(style, dark);
        QString joined;
        for (const BoldTab::Run& run : runs) joined += run.text;
        EXPECT_EQ(joined, BoldTab::sample);
        // Stops here when there are too few runs, since the lines below index the first three.
        ASSERT_GE(runs.size(), 3u);
        EXPECT_EQ(runs[0].text, "Rea");
        EXPECT_EQ(runs[0].font.weight(), QFont::Bold);
        // The strong ink lies farther from the paper than the soft one in both themes: 0.95
        // against 0.76 on dark, 0.1 against 0.3 on light.
        EXPECT_EQ(runs[0].ink, QColor::fromRgbF(dark ? 0.95 : 0.1, dark ? 0.95 : 0.1, dark ? 0.95 : 0.1));
        EXPECT_EQ(runs[1].text, "ding");
        EXPECT_EQ(runs[1].font.weight(), QFont::Normal);
        EXPECT_EQ(runs[1].ink, QColor::fromRgbF(dark ? 0.76 : 0.3, dark ? 0.76 : 0.3, dark ? 0.76 : 0.3));
        EXPECT_EQ(runs[2].text, " ") << "the gap between words is soft and regular";
        EXPECT_EQ(runs[2].font.weight(), QFont::Normal);
        EXPECT_EQ(runs[0].font.family(), style.qFont(true).family());
        // The closing full stop is a run of its own and not part of the last word.
        EXPECT_EQ(runs.back().text, ".");
    }
}

TEST(BoldTab, PreviewFollowsTheDesktopIntoDarkAndBackWhileShown) {
    FakePortal portal;
    // In the desktop portal's setting 1 asks for dark and 2 for light. It is set before the tab
    // exists, so the first check covers the look found at opening.
    portal.set("color-scheme", 1);
    BoldTab tab;
    tab.show();
    EXPECT_TRUE(paperIsDark(tab)) << "a dark desktop when the tab opens";
    // As the desktop switches while the window is open: only the portal's signal tells.
    for (const auto& [scheme, dark] : {std::pair{2u, false}, {1u, true}}) {
        portal.change("color-scheme", scheme);
        // The change arrives through the event loop, so the test has to spin it; a plain check
        // straight after the change could still see the old paper.
        EXPECT_TRUE(spinUntil([&] { return paperIsDark(tab) == dark; }, 3000)) << scheme;
    }
    // The loop ended with the desktop dark, so a light paper here can come only from the theme.
    // There is no wait, so the preview must follow the preference at once.
    Prefs::boldTheme.set("light");
    EXPECT_FALSE(paperIsDark(tab)) << "a light theme stays light in a dark desktop";
    Prefs::boldTheme.remove();
}

TEST(BoldTab, TheKeyboardsRingShowsOnThePressedChoiceToo) {
    BoldTab tab;
    tab.show();
    tab.activateWindow();
    // The keys sent below go to the active window, so the test cannot go on without this.
    ASSERT_TRUE(spinUntil([&] { return tab.isActiveWindow(); }));
    QPushButton* system = choice(&tab, "System");
    ASSERT_TRUE(system && system->isChecked());
    QWidget* picker = system->parentWidget();
    // Tabs until the focus arrives, at most 20 times. The condition that is never true just runs
    // the event loop for 50 ms, which lets each key be delivered.
    for (int step = 0; step < 20 && !system->hasFocus(); ++step) {
        QProcess::execute("xdotool", {"key", "Tab"});
        spinUntil([] { return false; }, 50);
    }
    ASSERT_TRUE(system->hasFocus());
    // The ring, 1 to 3 px in from the edge, against the accent ground beside it.
    const QImage image = picker->grab().toImage();
    // The button's position is relative to its parent, which is the widget grabbed above.
    const int y = system->y() + system->height() / 2;
    // Two pixels in falls inside the ring and seven lies past it, on the button's own ground.
    const QColor ring = image.pixelColor(system->x() + 2, y);
    const QColor ground = image.pixelColor(system->x() + 7, y);
    EXPECT_GT(std::abs(ring.lightness() - ground.lightness()), 60)
        << ring.name().toStdString() << " on " << ground.name().toStdString();
}
