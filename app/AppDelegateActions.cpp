// The global shortcuts' registration, the hooks through which the settings and welcome windows
// act, the preference observer, reopening and becoming active, and the actions offered on the bus.
#include <QDesktopServices>
#include <QPointer>
#include <QUrl>
#include <cmath>

#include "app/AppDelegate.h"
#include "app/Installation.h"
#include "app/PlayerChip.h"
#include "app/Toast.h"
#include "app/Windows.h"
#include "bold_view/BoldPanel.h"
#include "bold_view/BoldText.h"
#include "platform/Bundle.h"
#include "platform/LoginItem.h"
#include "reading/AppActions.h"
#include "reading/Log.h"
#include "reading/Prefs.h"

// Releases all four keys before registering the stored combinations, so it can run again at any
// time: at launch, after a recording ends and after the defaults are restored. A combination that
// can't be had doesn't stop the others; the failed labels are gathered into one notice.
void AppDelegate::registerShortcuts() {
    pauseShortcuts();
    QStringList failed;
    for (const ShortcutAction action : kAllShortcutActions) {
        const HotKey::Combo combo = ShortcutStore::combo(action);
        // Key numbers start at 1, so the action with value 0 gets key 1. hotKey() picks the
        // handler by that number, so the order of ShortcutAction must match the order of its
        // arrays.
        if (!hotKey(static_cast<int>(action) + 1).registerCombo(combo)) failed << combo.label;
    }
    if (failed.isEmpty()) return;
    const bool one = failed.size() == 1;
    const QString text = failed.join(" and ") + (one ? " is" : " are") +
                         " in use by another app. Quit that app to use " + (one ? "it" : "them") + " here.";
    QPointer<AppDelegate> self(this);
    platform::Dispatch::after(1, [self, text] {
        if (self) self->notice(text, "keyboard", 6);
    });
}

// Runs once per burst of preference changes, posted by observe(). It compares with what engine_
// and boldLook_ already hold, so a change made through setVoice or setSpeed, which set the engine
// first, finds nothing left to do here.
void AppDelegate::prefsChanged() {
    const QString signature = lookSignature();
    const QString voice = Prefs::voice();
    const double speed = Prefs::speed();
    // Speeds closer than 0.001 count as equal: 1.2 to 1.25 is a change, 1.2 to 1.2004 is not.
    if (engine_.voice != voice || std::abs(engine_.speed - speed) > 0.001) {
        engine_.voice = voice;
        engine_.speed = speed;
        if (engine_.state().isBusy()) engine_.applyNewSettings();
        chip().update(engine_.state(), engine_.voice, engine_.speed);
        panel().setSpeed(engine_.speed);
    }
    // Only hides. When the preference is turned on, the chip appears with the next busy state, in
    // updateChip.
    if (!Prefs::showPlayer()) chip().hide(0);
    if (signature != boldLook_) {
        boldLook_ = signature;
        panel().applyStyle(BoldText::Style::current());
    }
}

void AppDelegate::pauseShortcuts() {
    for (int number = 1; number <= 4; ++number) hotKey(number).unregister();
}

// Checks the desktop's own shortcuts first, then whether the combination can be registered. A
// refusal at either step leaves the stored shortcut as it was.
ShortcutAnswer AppDelegate::tryShortcut(ShortcutAction action, const HotKey::Combo& combo) {
    if (ShortcutStore::usedBySystem(combo))
        return ShortcutAnswer::refuse("Your desktop already uses " + combo.label + ". Pick another one.");
    HotKey& key = hotKey(static_cast<int>(action) + 1);
    const bool free = key.registerCombo(combo);
    key.unregister();  // a trial only: the Shortcuts tab resumes them when recording ends
    if (!free) return ShortcutAnswer::refuse("Another app already uses " + combo.label + ". Pick another one.");
    // Storing doesn't make the key live; the next registerShortcuts reads it from the store.
    ShortcutStore::set(combo, action);
    return ShortcutAnswer::accept();
}

// The hooks live in a shared object that can outlast the delegate, so those that need it hold a
// QPointer and do nothing once it is gone.
void AppDelegate::setUpActions() {
    AppActions& actions = AppActions::shared();
    QPointer<AppDelegate> self(this);
    actions.playSample = [self](const QString& text) {
        if (self) self->readAtPointer(text);
    };
    actions.tryShortcut = [self](ShortcutAction action, const HotKey::Combo& combo) {
        return self ? self->tryShortcut(action, combo) : ShortcutAnswer();  // gone: refused
    };
    actions.restoreShortcuts = [self] {
        if (!self) return;
        // The store must change first, because registerShortcuts reads its combinations from
        // there.
        ShortcutStore::restoreDefaults();
        self->registerShortcuts();
    };
    actions.pauseShortcuts = [self] {
        if (self) self->pauseShortcuts();
    };
    actions.resumeShortcuts = [self] {
        if (self) self->registerShortcuts();
    };
    actions.showWelcome = [windows = services_.windows] { windows->showWelcome(); };
    actions.openAccessibility = [self] {
        if (self) self->allowAccessFromMenu();
    };
    actions.showLogs = [self] {
        if (self) self->openLogs();
    };
}

// Taking an arrival uses it up, so it is announced once and the next reopening shows the settings.
void AppDelegate::applicationShouldHandleReopen() {
    if (const std::optional<Installer::Arrival> arrival = services_.installation->takeArrival()) {
        say(*arrival);
        services_.installation->closeInstallerDisk();
        return;
    }
    platform::Dispatch::post([windows = services_.windows] { windows->showSettings(std::nullopt); });
}

void AppDelegate::applicationDidBecomeActive() {
    // Until launch has begun in earnest, a waiting arrival is left for sayLaunchNotices to take.
    if (!launched_) return;
    if (const std::optional<Installer::Arrival> arrival = services_.installation->takeArrival()) say(*arrival);
    services_.installation->closeInstallerDisk();
}

void AppDelegate::toggleShowPlayer() {
    const bool show = !Prefs::showPlayer();
    Prefs::showPlayer.set(show);
    // Hides at once, without waiting for the posted prefsChanged.
    if (!show) chip().hide(0);
}

void AppDelegate::toggleLoginItem() {
    namespace LoginItem = platform::LoginItem;
    // Set before the attempt, so the choice counts as settled even when the change fails.
    Prefs::openAtLoginSettled.set(true);
    const bool on = LoginItem::status() != LoginItem::Status::enabled;
    // Both calls return the failure's text, or nothing on success.
    const std::optional<QString> failure =
        on ? LoginItem::registerBundle(platform::Bundle::path()) : LoginItem::unregister();
    if (!failure) return;
    Log::write(QString("open at login: couldn't turn ") + (on ? "on: " : "off: ") + *failure);
    notice("Couldn't change Open at Login: " + *failure, "exclamationmark.triangle", 3.5);
}

void AppDelegate::openLogs() {
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(Log::dir())))
        Log::write("couldn't open the log folder " + Log::dir());
}
