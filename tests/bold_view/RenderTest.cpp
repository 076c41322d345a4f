// The reading panel as the screen shows it: pictures for people to look at (build/png/,
// scripts/render-pngs makes them at each scale), and checks that its corners are round and
// that its status line and hint are shown whole.
#include <gtest/gtest.h>

#include "PanelText.h"
#include "bold_view/BoldPanel.h"
#include "platform/FakePortal.h"
#include "platform/FrontWindow.h"
#include "reading/Prefs.h"
#include "support/EventLoop.h"
#include "support/Png.h"
#include "support/QtPrinters.h"

namespace {
// Expects a panel that has already been presented. The picture is taken after the fade, or once
// the wait limit runs out, and a label whose shown text differs from its full text fails the check
// under the picture's name.
void picture(BoldPanel& panel, const QString& name) {
    spinUntil([&] { return panel.alpha() >= 1.0; }, 1000);
    // The condition is never true, so the event loop runs for the full 400.
    spinUntil([] { return false; }, 400);  // the scroll to the lit sentence
    EXPECT_TRUE(roundCorners(writePng(&panel, name))) << name.toStdString();
    EXPECT_EQ(panel.statusLabel()->shownText(), panel.statusLabel()->text()) << name.toStdString();
    EXPECT_EQ(panel.hintLabel()->shownText(), panel.hintLabel()->text()) << name.toStdString();
}

// The look only goes into the picture names and switches nothing, so a caller that wants another
// scheme must set it up first. One panel goes through all three states in turn.
void renderBoth(const QString& look) {
    DesktopLock desktop;  // presenting activates the panel
    Backdrop behind;
    const QString text = panelText();
    const auto sentences = Sentences::split(text);
    BoldPanel panel;
    panel.present(text, sentences, BoldPanel::Mode::view, 0.45, 20, 1.0);
    picture(panel, "panel-view-" + look);
    panel.switchToFollow();
    // Picks a sentence near the middle, counting from 0: seven sentences give 7 / 2 = 3, the
    // fourth one.
    panel.setFollowState(BoldPanel::FollowState::playing(static_cast<int>(sentences.size()) / 2));
    picture(panel, "panel-follow-" + look);
    panel.setFollowState(BoldPanel::FollowState::paused(static_cast<int>(sentences.size()) / 2));
    picture(panel, "panel-paused-" + look);
}
}  // namespace

TEST(Render, PanelInViewAndFollowModeLight) {
    Prefs::registerDefaults();
    renderBoth("light");
}

TEST(Render, PanelInViewAndFollowModeDark) {
    Prefs::registerDefaults();
    FakePortal portal;
    // In the desktop portal's settings, 1 means that dark is preferred. The portal is in place
    // before the panel is built and outlives it.
    portal.set("color-scheme", 1);
    renderBoth("dark");
}

TEST(Render, PanelFontsAndThemes) {
    // Declared first and so released last, after the panels are gone.
    DesktopLock desktop;
    Backdrop behind;
    Prefs::registerDefaults();
    const QString text = panelText();
    for (const char* font : {"rounded", "serif"}) {
        // Set before the panel is built, so that its text is made with this font.
        Prefs::boldFont.set(font);
        BoldPanel panel;
        panel.present(text, Sentences::split(text), BoldPanel::Mode::view, 0.55, 17, 1.0);
        picture(panel, QString("panel-font-") + font);
    }
    // Back to the default font, so the warm picture differs by its theme and sizes only.
    Prefs::boldFont.remove();
    Prefs::boldTheme.set("warm");
    BoldPanel panel;
    panel.present(text, Sentences::split(text), BoldPanel::Mode::follow, 0.35, 24, 1.35);
    panel.setFollowState(BoldPanel::FollowState::playing(0));
    picture(panel, "panel-follow-warm");
    Prefs::boldTheme.remove();

    // Here the panel is already presented when the portal arrives, unlike in the dark test, so the
    // contrast setting has to reach a panel in use.
    FakePortal portal;
    portal.set("contrast", 1);
    panel.setFollowState(BoldPanel::FollowState::playing(2));
    picture(panel, "panel-follow-contrast");
}
