// The tray menu as the delegate fills it in each state, and what its items do.
#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>
#include <gtest/gtest.h>

#include "DelegateStandIns.h"
#include "app/Toast.h"
#include "bold_view/BoldPanel.h"
#include "platform/FakePortal.h"
#include "platform/FrontWindow.h"
#include "reading/Prefs.h"
#include "support/EventLoop.h"
#include "support/ForgetPrefs.h"
#include "window_kit/ShortcutStore.h"

using State = VoiceEngine::State;

// Lists print as their lines.
void PrintTo(const QStringList& list, std::ostream* os) { *os << list.join(" | ").toStdString(); }

namespace {

const QString threeSentences = "The first one is here. The second one follows it. The third one ends it.";

// One line per item: the title, "-" when disabled, "✓" when checked, its key, ">" for a submenu.
QStringList lines(const QMenu& menu) {
    // The markers come in a fixed order: disabled, checked, key, submenu. An enabled "Settings…"
    // with its key gives "Settings… Ctrl+,". A separator gives a bare "---", so the position of
    // each group is compared too.
    QStringList out;
    for (const QAction* a : menu.actions()) {
        if (a->isSeparator()) {
            out << "---";
            continue;
        }
        QString line = a->text();
        if (!a->isEnabled()) line += " -";
        if (a->isChecked()) line += " ✓";
        if (!a->shortcut().isEmpty()) line += " " + a->shortcut().toString();
        if (a->menu()) line += " >";
        out << line;
    }
    return out;
}

// Matches the start of the title because titles carry the current value, as "Voice: Heart" does.
// Returns null when no submenu matches, which one test uses to show that a submenu is gone. The
// menu keeps ownership, and the pointer lasts only until the menu is next rebuilt.
QMenu* submenu(QMenu& menu, const QString& start) {
    for (QAction* a : menu.actions())
        if (a->menu() && a->text().startsWith(start)) return a->menu();
    return nullptr;
}

class TrayMenuTest : public testing::Test {
public:
    DesktopLock desktop;
    StandIns standIns;
    std::unique_ptr<AppDelegate> app;

    void SetUp() override {
        // The model file and the preferences must be in place before the delegate is built,
        // because the launch loads the voice and an earlier test may have changed both.
        placeModelFile();
        forgetPrefs({Prefs::sameKeyStops, Prefs::voice, Prefs::speed, Prefs::shortcut("read")});
        Prefs::welcomeShown.set(true);
        ReadingHistory::shared().clear();
        standIns.speech->say = [](const QString&) { return tone(0.8); };
        app = std::make_unique<AppDelegate>(standIns.services());
        app->applicationDidFinishLaunching();
        // The launch loads the voice in the background. Until the engine is idle the menu has an
        // extra line at the top, which would shift the positions the tests rely on.
        ASSERT_TRUE(spinUntil([&] { return app->engine().state() == State::idle(); }, 10000));
    }
    void TearDown() override {
        // Reading is stopped while the delegate still exists. The shortcuts and the model file are
        // then put back, since tests here change the one and delete the other.
        app->engine().stop();
        app.reset();
        ShortcutStore::restoreDefaults();
        placeModelFile();
    }

    // Emits the signal that comes before an opening, so the items are filled in without a window
    // on the screen. A call can replace the submenus, so fetch a submenu again after it instead of
    // keeping an older pointer.
    QMenu& menu() {
        QMenu* menu = app->statusItem()->contextMenu();
        menu->aboutToShow();
        return *menu;
    }
    void remember(const QString& title, int count, int at) { rememberRead(title, count, at); }
};

// What follows the head in the tested states, as long as the permission is given and no read is
// remembered. Either change adds items, so those tests spell out their own lists.
const QStringList tail = {"---", "Clipboard >",      "---", "Voice: Heart >",      "Speed: 1× >",
                          "---", "Settings… Ctrl+,", "---", "Quit Quorvane Ctrl+Q"};
const QStringList idleHead = {"Select some text, then: -", "Read Aloud Ctrl+Alt+R", "Bold View Ctrl+Alt+B",
                              "Follow Along Ctrl+Alt+F"};

}  // namespace

TEST_F(TrayMenuTest, EachStateGivesItsItems) {
    // Each case brings the engine into one state and names the items expected above the shared
    // tail. An ASSERT inside one of these functions leaves just that function, so the menu is
    // still compared afterwards.
    const struct {
        const char* name;
        std::function<void(TrayMenuTest&)> setUp;
        QStringList head;
    } cases[] = {
        {"idle", [](TrayMenuTest&) {}, idleHead},
        {"speaking",
         [](TrayMenuTest& t) {
             t.app->readAloudService(threeSentences);
             ASSERT_TRUE(spinUntil([&] { return t.app->engine().state() == State::speaking(); }));
         },
         {"Reading aloud. -", "Pause", "Stop Reading Ctrl+Alt+R", "Bold View Ctrl+Alt+B", "Follow Along Ctrl+Alt+F"}},
        {"paused",
         [](TrayMenuTest& t) {
             t.app->readAloudService(threeSentences);
             ASSERT_TRUE(spinUntil([&] { return t.app->engine().state() == State::speaking(); }));
             t.app->engine().pauseOrResume();
         },
         {"Paused. -", "Resume", "Stop Reading Ctrl+Alt+R", "Bold View Ctrl+Alt+B", "Follow Along Ctrl+Alt+F"}},
        {"preparing",
         [](TrayMenuTest& t) {
             t.app->readAloudService(threeSentences);
             // Checked without running the event loop, while the voice has not begun to speak. The
             // menu already offers Pause and Stop, just as in the speaking case.
             ASSERT_EQ(t.app->engine().state(), State::preparing());
         },
         {"Reading aloud. -", "Pause", "Stop Reading Ctrl+Alt+R", "Bold View Ctrl+Alt+B", "Follow Along Ctrl+Alt+F"}},
        {"following",
         [](TrayMenuTest& t) {
             // Following along also makes the engine speak, yet the menu shows no Pause and keeps
             // Read Aloud. Only the Follow Along item turns into its stop form.
             t.app->follow(threeSentences, std::nullopt);
             ASSERT_TRUE(spinUntil([&] { return t.app->engine().state() == State::speaking(); }));
         },
         {"Select some text, then: -", "Read Aloud Ctrl+Alt+R", "Bold View Ctrl+Alt+B",
          "Stop Following Along Ctrl+Alt+F"}},
        {"loading",
         [](TrayMenuTest& t) {
             // The voice is already loaded after SetUp, so it has to be put away before it can be
             // seen loading. The longer load time keeps that state in place while the menu is
             // read.
             t.app->engine().putAway("test");
             t.standIns.speech->loadTime = std::chrono::milliseconds(1500);
             t.app->engine().warmUp();
             ASSERT_EQ(t.app->engine().state(), State::loading());
         },
         QStringList{"Getting the voice ready… -"} + idleHead},
        {"failed",
         [](TrayMenuTest& t) {
             // The order matters: a voice still in memory would not need its file, so it is put
             // away first, then the file is removed, and the read that follows runs into the
             // failed load.
             t.app->engine().putAway("test");
             removeModelFile();
             t.app->readAloudService(threeSentences);
             ASSERT_TRUE(spinUntil([&] { return t.app->engine().state().kind == State::Case::failed; }));
         },
         {"The voice could not load. -", "Select some text, then: -", "Read Aloud Ctrl+Alt+R", "Bold View Ctrl+Alt+B",
          "Follow Along Ctrl+Alt+F"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp once, so the first round takes that delegate down
        // and starts anew. This way no case inherits the state of the one before, and the
        // framework's own TearDown handles the last.
        TearDown();
        SetUp();
        c.setUp(*this);
        EXPECT_EQ(lines(menu()), c.head + tail);
    }
}

TEST_F(TrayMenuTest, WithoutThePermissionTheHintAndTheAllowItemShow) {
    // Withdrawn after the launch, so the menu has to look at the permission when it opens and not
    // just once at the start.
    standIns.accessibility.trusted = false;
    EXPECT_EQ(lines(menu()), QStringList({"Allow Quorvane to see selected text first. -", "Read Aloud Ctrl+Alt+R",
                                          "Bold View Ctrl+Alt+B", "Follow Along Ctrl+Alt+F", "---", "Clipboard >",
                                          "---", "Voice: Heart >", "Speed: 1× >", "---", "Allow Reading Selected Text…",
                                          "Settings… Ctrl+,", "---", "Quit Quorvane Ctrl+Q"}));
    // The list of actions is taken once, so the menu is filled once and the items stay the same
    // while the loop runs.
    for (QAction* a : menu().actions())
        if (a->text() == "Allow Reading Selected Text…") a->trigger();
    EXPECT_EQ(standIns.accessibility.prompts, 1);
}

TEST_F(TrayMenuTest, RememberedReadsListUnderContinueListening) {
    // The limit for a title is 42 characters. This one has 43 and is cut to 41 plus the ellipsis,
    // while the 42 of the next stay whole. The next one also loses its " - Page 2 of 9" ending.
    remember("A title of exactly forty-three characters!!", 15, 7);  // 43 characters
    remember("Forty-two characters make up this title!!! - Page 2 of 9", 20, 6);
    const QStringList top = lines(menu());
    // The four idle items take the indexes 0 to 3, so the submenu and its separator are expected
    // at 4 and 5.
    ASSERT_EQ(top.mid(4, 2), QStringList({"Continue Listening >", "---"}));
    QMenu* list = submenu(menu(), "Continue Listening");
    ASSERT_NE(list, nullptr);
    // The read remembered last stands first, and it alone carries the shortcut.
    EXPECT_EQ(lines(*list).join(" | ").toStdString(),
              QStringList({"Forty-two characters make up this title!!!, 31% heard Ctrl+Alt+C",
                           "A title of exactly forty-three characters…, 50% heard", "---", "Clear This List"})
                  .join(" | ")
                  .toStdString());
    // The position counts from zero: the newest read was stored at 6, which is the sentence
    // numbered 7.
    EXPECT_EQ(list->actions().front()->toolTip().toStdString(), "Sentence number 7 of the long read.");
    // The last action is the clearing one. It empties the shared history, and the next filling
    // then leaves the whole submenu out instead of showing an empty one.
    list->actions().back()->trigger();
    EXPECT_TRUE(ReadingHistory::shared().places().empty());
    EXPECT_EQ(app->toast().label()->text(), "Your Continue Listening list is cleared.");
    EXPECT_EQ(submenu(menu(), "Continue Listening"), nullptr);
}

TEST_F(TrayMenuTest, VoiceAndSpeedSubmenusCheckTheCurrentOnes) {
    for (const auto& [speed, parent, checked] :
         {std::tuple{1.0, "Speed: 1×", "1× (normal) ✓"}, std::tuple{1.35, "Speed: 1.35×", "1.35× ✓"}}) {
        // The parent title and the checked entry differ at normal speed: "Speed: 1×" above, "1×
        // (normal)" inside. At 1.35 both use the same text.
        app->setSpeed(speed);
        QMenu* speeds = submenu(menu(), "Speed: ");
        ASSERT_NE(speeds, nullptr);
        EXPECT_EQ(speeds->menuAction()->text().toStdString(), parent);
        const QStringList entries = lines(*speeds);
        EXPECT_EQ(entries.size(), 10);
        EXPECT_TRUE(entries.contains(checked)) << entries.join(" | ").toStdString();
        EXPECT_EQ(entries.filter("✓").size(), 1);
        EXPECT_EQ(entries.first(), "0.85×");
        EXPECT_TRUE(entries.contains("2×"));
    }
    // Fetched after the loop, because each round there refilled the menu.
    QMenu* voices = submenu(menu(), "Voice: ");
    ASSERT_NE(voices, nullptr);
    EXPECT_EQ(lines(*voices).size(), 13);
    EXPECT_EQ(lines(*voices).first(), "Heart  (American) ✓");
    // The index runs over the submenu's actions, where any separator counts as well. The title is
    // looked up in a refilled menu, since the old one still names Heart.
    voices->actions()[9]->trigger();
    EXPECT_EQ(app->engine().voice, "bf_emma");
    EXPECT_TRUE(submenu(menu(), "Voice: Emma"));
}

TEST_F(TrayMenuTest, KeyEquivalentsFollowTheShortcutsLabel) {
    // Starts from the stored combination so that the modifiers stay as they are and just the key
    // changes. A key labelled Space gives the item no shortcut text, so the line is the bare
    // title.
    HotKey::Combo space = ShortcutStore::combo(ShortcutAction::read);
    space.keyCode = 49;
    space.label = HotKey::Combo::labelPrefix(space.modifiers) + "Space";
    ShortcutStore::set(space, ShortcutAction::read);
    EXPECT_EQ(lines(menu())[1], "Read Aloud");
    // The 7 appears in the label alone, so the key must be taken from there. Qt writes the Super
    // key as Meta and puts it first.
    EXPECT_EQ(AppDelegate::keyEquivalent({"", 0, 0x200 | 0x100, "Shift+Super+7"}).toString(), "Meta+Shift+7");
}

TEST_F(TrayMenuTest, ClipboardReadAloudReadsTheClipboard) {
    standIns.clipboard.setText("Words from the clipboard.");
    submenu(menu(), "Clipboard")->actions().front()->trigger();
    // The requests to the voice are joined before the search, so it does not matter which of them
    // carried the words.
    EXPECT_TRUE(spinUntil([&] { return standIns.speech->texts().join('\n').contains("Words from the clipboard"); }));
    EXPECT_EQ(app->activity(), AppDelegate::Activity::reading);
}

// The mean lightness (0-255) of what a menu shows when it opens.
int shownLightness(QMenu& menu) {
    // Popping up makes the menu refill itself, so the picture shows what a user would see. The
    // menu is hidden again before the pixels are summed.
    menu.popup(QPoint(200, 200));
    spinUntil([&] { return menu.isVisible(); });
    const QImage image = menu.grab().toImage().convertToFormat(QImage::Format_RGB32);
    menu.hide();
    qint64 sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) sum += QColor(image.pixel(x, y)).lightness();
    // The divisor is at least 1, so an empty picture gives 0 instead of a division by zero.
    return static_cast<int>(sum / std::max<qint64>(1, qint64(image.width()) * image.height()));
}

TEST_F(TrayMenuTest, TheMenuAndItsSubmenusFollowTheDesktopIntoDarkAndBack) {
    FakePortal portal;
    // Dark comes first and light second, so the second round shows that an already darkened menu
    // changes back.
    for (const auto& [scheme, dark] : {std::pair{1u, true}, {0u, false}}) {
        portal.set("color-scheme", scheme);
        // Opening rebuilds the menu: its submenus are the ones it has once shown.
        QMenu& top = *app->statusItem()->contextMenu();
        // The top menu is shown before the submenus are looked up, because showing it replaces
        // them. The bounds of 90 and 170 leave a wide gap, so a half-changed menu fits neither.
        const int topLightness = shownLightness(top);
        if (dark)
            EXPECT_LT(topLightness, 90);
        else
            EXPECT_GT(topLightness, 170);
        for (QMenu* m : {submenu(top, "Voice:"), submenu(top, "Speed:")}) {
            ASSERT_NE(m, nullptr);
            const int lightness = shownLightness(*m);
            if (dark)
                EXPECT_LT(lightness, 90) << m->title().toStdString();
            else
                EXPECT_GT(lightness, 170) << m->title().toStdString();
        }
    }
}

TEST_F(TrayMenuTest, OpeningAgainAndAgainKeepsOnlyTheShownSubmenus) {
    remember("A read to continue", 15, 7);  // Continue Listening makes a fourth submenu
    QMenu& top = *app->statusItem()->contextMenu();
    // This pointer turns null by itself when the menu is deleted, which is how the test sees that
    // the first submenu is gone.
    const QPointer<QMenu> first = submenu(menu(), "Voice:");
    ASSERT_TRUE(first);
    for (int round = 0; round < 40; ++round) {
        top.popup(QPoint(100, 100));
        ASSERT_TRUE(spinUntil([&] { return top.isVisible(); }));
        // Ten of the forty rounds, 0, 4 and so on to 36, open the menu a second time while a
        // submenu is showing. The other rounds cover the plain opening.
        if (round % 4 == 0) {
            // Opened again while its Voice submenu shows: the shown one is rebuilt away.
            top.setActiveAction(submenu(top, "Voice:")->menuAction());
            ASSERT_TRUE(spinUntil([&] { return submenu(top, "Voice:")->isVisible(); }, 1000));
            top.popup(QPoint(120, 120));
        }
        // What the event loop does once the opening's work is done.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        top.hide();
    }
    // Deletions asked for after the last delivery inside the loop are carried out here, before
    // anything is counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first) << "an old submenu outlived its rebuild";
    // Four are expected: Continue Listening, Clipboard, Voice and Speed. Looking at direct
    // children finds submenus that no item refers to any more, which the count of lines below
    // would miss.
    EXPECT_EQ(top.findChildren<QMenu*>(Qt::FindDirectChildrenOnly).size(), 4);
    EXPECT_EQ(lines(top).filter(" >").size(), 4);
    // The menu as rebuilt last still works.
    submenu(top, "Voice:")->actions()[9]->trigger();
    EXPECT_EQ(app->engine().voice, "bf_emma");
}
