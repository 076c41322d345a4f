// The tray menu: rebuilt from the current state each time it opens, and the actions its items send.
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>
#include <cmath>

#include "app/AppDelegate.h"
#include "app/Windows.h"
#include "platform/Accessibility.h"
#include "platform/WindowLook.h"
#include "reading/Voices.h"
#include "window_kit/MenuIcon.h"
#include "window_kit/ShortcutStore.h"
#include "window_kit/Updater.h"

namespace {

using Case = VoiceEngine::State::Case;

// A disabled action can't be chosen, so the line is text only.
void addLine(QMenu* menu, const QString& title) { menu->addAction(title)->setEnabled(false); }

}  // namespace

// Needs statusItem_ to exist already, as the menu and the click handler are attached to it.
void AppDelegate::makeMenu() {
    // The tray menu and its submenus are windows of their own: they take the application's look.
    platform::WindowLook::followInApplication();
    menu_ = std::make_unique<QMenu>();
    // The menu is empty until this signal, which comes just before it appears; all its items are
    // made there.
    connect(menu_.get(), &QMenu::aboutToShow, this, [this] { menuNeedsUpdate(menu_.get()); });
    statusItem_->setContextMenu(menu_.get());
    // The icon is drawn for the tray behind it: again whenever a tray takes it in.
    MenuIcon::whenDocked(this, [this] { refreshIcon(); });
    // A left click opens the menu too, as a right click does.
    connect(statusItem_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Trigger is the plain click. The right click isn't handled here, as the tray opens the
        // context menu for it by itself. popup() returns at once instead of waiting for a choice.
        if (reason == QSystemTrayIcon::Trigger) menu_->popup(QCursor::pos());
    });
}

// Turns a stored shortcut into the one a menu item shows. Only single letters and digits are
// translated; for other keys, such as "F5", the result is empty and the item shows no shortcut.
QKeySequence AppDelegate::keyEquivalent(const HotKey::Combo& combo) {
    // Labels read "Ctrl+Alt+R": the key is what follows the modifier words.
    const QString prefix = HotKey::Combo::labelPrefix(combo.modifiers);
    if (!combo.label.startsWith(prefix)) return {};
    // With "Ctrl+Alt+" cut from "Ctrl+Alt+R", "R" is left. The test below refuses whatever is
    // longer than one character.
    const QString key = combo.label.mid(prefix.size());
    if (key.size() != 1 || !key.front().isLetterOrNumber()) return {};
    using Keys = platform::GlobalHotKeys;
    // The hot key flags are not Qt's, so each is mapped by itself: kOption becomes Alt and
    // kCommand becomes Meta.
    int modifiers = 0;
    if (combo.modifiers & Keys::kControl) modifiers |= Qt::ControlModifier;
    if (combo.modifiers & Keys::kOption) modifiers |= Qt::AltModifier;
    if (combo.modifiers & Keys::kShift) modifiers |= Qt::ShiftModifier;
    if (combo.modifiers & Keys::kCommand) modifiers |= Qt::MetaModifier;
    // Qt's key codes for letters are those of the capitals, so "r" must be raised first to give
    // Qt::Key_R.
    return QKeySequence(QKeyCombination(Qt::KeyboardModifiers(modifiers), Qt::Key(key.toUpper().front().unicode())));
}

// Adds an item that calls a method of this object. The shortcut is looked up anew at each rebuild,
// so a changed one shows the next time the menu is filled. The action is returned for callers that
// set more on it, as for Settings.
QAction* AppDelegate::item(QMenu* menu, const QString& title, void (AppDelegate::*action)(),
                           std::optional<ShortcutAction> shortcut) {
    QAction* item = menu->addAction(title);
    connect(item, &QAction::triggered, this, action);
    if (shortcut) item->setShortcut(keyEquivalent(ShortcutStore::combo(*shortcut)));
    return item;
}

void AppDelegate::menuNeedsUpdate(QMenu* menu) {
    // clear() drops the submenus' items but not the submenus, children of the menu: they go too,
    // later, as the rebuild may run while one of them is open or still in use on the stack.
    for (QMenu* old : menu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) old->deleteLater();
    // This deletes the menu's own actions, so a QAction from an earlier filling must not be kept.
    menu->clear();
    const VoiceEngine::State& state = engine_.state();
    if (state.kind == Case::loading) addLine(menu, "Getting the voice ready…");
    if (state.kind == Case::failed) addLine(menu, state.message);

    // Both must hold: once the engine is no longer busy, the item that starts a read is offered
    // even if activity_ still says reading.
    if (activity_ == Activity::reading && state.isBusy()) {
        const bool paused = state.kind == Case::paused;
        addLine(menu, paused ? "Paused." : "Reading aloud.");
        item(menu, paused ? "Resume" : "Pause", &AppDelegate::pauseOrResume);
        // Shows the shortcut for reading because readShortcut() stops a busy read aloud when
        // sameKeyStops() is on.
        item(menu, "Stop Reading", &AppDelegate::stop, ShortcutAction::read);
    } else {
        // Read Aloud stays enabled without the permission: choosing it leads to withSelection(),
        // which then asks for it.
        addLine(menu, isTrusted() ? "Select some text, then:" : "Allow Quorvane to see selected text first.");
        item(menu, "Read Aloud", &AppDelegate::readSelectionFromMenu, ShortcutAction::read);
    }
    item(menu, "Bold View", &AppDelegate::boldFromMenu, ShortcutAction::bold);
    // While following, the item changes its action but keeps its shortcut, as followShortcut() can
    // do both.
    if (activity_ == Activity::following)
        item(menu, "Stop Following Along", &AppDelegate::stopFollowingFromMenu, ShortcutAction::follow);
    else
        item(menu, "Follow Along", &AppDelegate::followFromMenu, ShortcutAction::follow);

    addContinueListening(menu);

    menu->addSeparator();
    // These three go through clipboardText(), which doesn't ask for the accessibility permission,
    // so they are offered with or without it.
    QMenu* clipboard = menu->addMenu("Clipboard");
    item(clipboard, "Read Aloud", &AppDelegate::readClipboard);
    item(clipboard, "Bold View", &AppDelegate::boldClipboard);
    item(clipboard, "Follow Along", &AppDelegate::followClipboard);

    menu->addSeparator();
    addVoiceAndSpeed(menu);

    menu->addSeparator();
    if (!isTrusted()) item(menu, "Allow Reading Selected Text…", &AppDelegate::allowAccessFromMenu);
    item(menu, "Settings…", &AppDelegate::openSettings)->setShortcut(QKeySequence("Ctrl+,"));
    if (services_.updater().hasController()) item(menu, "Check for Updates…", &AppDelegate::checkForUpdates);
    menu->addSeparator();
    QAction* quit = menu->addAction("Quit Quorvane", qApp, &QApplication::quit);
    quit->setShortcut(QKeySequence("Ctrl+Q"));
}

// Adds no submenu at all when there is no place to continue.
void AppDelegate::addContinueListening(QMenu* menu) {
    const std::vector<ReadingHistory::Place>& places = history_.recentPlaces();
    if (places.empty()) return;
    QMenu* list = menu->addMenu("Continue Listening");
    for (const ReadingHistory::Place& place : places) {
        // A place at sentence 5 of 11 titled "Report – Page 3 of 12" reads "Report, 50% heard".
        const QString title = shortTitle(place.title, 42) + ", " + QString::number(percentage(place)) + "% heard";
        QAction* entry = list->addAction(title);
        // Copied for the click, which comes later, when the list that place refers to may have
        // changed. continuePlace() looks the id up again and says so if it is gone.
        const QString id = place.id;
        connect(entry, &QAction::triggered, this, [this, id] { continuePlace(id); });
        // Compares addresses, so exactly the first entry gets the shortcut. It is also the one
        // continueShortcut() takes when no stopped read is at hand.
        if (&place == &places.front())
            entry->setShortcut(keyEquivalent(ShortcutStore::combo(ShortcutAction::continueListening)));
        entry->setData(id);
        entry->setToolTip(cut(place.sentenceText, 60));
    }
    // Without this a QMenu doesn't show the tooltips of its actions.
    list->setToolTipsVisible(true);
    list->addSeparator();
    item(list, "Clear This List", &AppDelegate::clearHistory);
}

void AppDelegate::addVoiceAndSpeed(QMenu* menu) {
    // The submenu's title names the current choice, so it can be seen without opening the submenu.
    QMenu* voices = menu->addMenu("Voice: " + Voices::name(engine_.voice));
    for (const Voices::Voice& voice : Voices::all()) {
        QAction* entry = voices->addAction(Voices::title(voice));
        entry->setData(voice.id);
        entry->setCheckable(true);
        entry->setChecked(voice.id == engine_.voice);
        // The id is copied into the handler, as the loop's reference doesn't outlive this method.
        connect(entry, &QAction::triggered, this, [this, id = voice.id] { setVoice(id, true); });
    }
    QMenu* speeds = menu->addMenu("Speed: " + Voices::speedText(engine_.speed));
    for (const double speed : Voices::speeds) {
        QAction* entry = speeds->addAction(Voices::speedText(speed) + (speed == 1.0 ? " (normal)" : ""));
        entry->setData(speed);
        entry->setCheckable(true);
        // Compared with a tolerance, as a speed that was stored or computed may differ in its last
        // digits. A speed that isn't in the list leaves every entry unchecked, though the title
        // above still shows it.
        entry->setChecked(std::abs(speed - engine_.speed) < 0.001);
        connect(entry, &QAction::triggered, this, [this, speed] { setSpeed(speed); });
    }
}

// ---- Actions

void AppDelegate::clearHistory() {
    history_.clear();
    notice("Your Continue Listening list is cleared.", "trash", 3.5);
}

// item() connects only to methods without arguments, so actions that need some, or that belong to
// another object, have a small method of their own here.
void AppDelegate::pauseOrResume() { engine_.pauseOrResume(); }

// The empty first argument makes withSelection() show its own hint when nothing is selected.
void AppDelegate::readSelectionFromMenu() {
    withSelection({}, [this](const QString& text) { read(text, std::nullopt); });
}

void AppDelegate::boldFromMenu() {
    withSelection({}, [this](const QString& text) { showBold(text); });
}

void AppDelegate::followFromMenu() {
    withSelection({}, [this](const QString& text) { follow(text, std::nullopt); });
}

// true closes the panel as well as ending the read.
void AppDelegate::stopFollowingFromMenu() { stopFollowing(true); }

void AppDelegate::readClipboard() {
    // Unlike withSelection(), clipboardText() doesn't note where the pointer is, so this goes
    // through readAtPointer(), which does.
    clipboardText([this](const QString& text) { readAtPointer(text); });
}

void AppDelegate::boldClipboard() {
    // showBold() needs no pointer position, as the text appears in the panel.
    clipboardText([this](const QString& text) { showBold(text); });
}

void AppDelegate::followClipboard() {
    clipboardText([this](const QString& text) { follow(text, std::nullopt); });
}

void AppDelegate::allowAccessFromMenu() {
    // Asks for the permission and then opens the desktop's settings page. The second call also
    // starts the timer that notices when the permission is given.
    services_.accessibility->promptForTrust();
    openAccessibilitySettings();
}

// No tab is named, just as for a "settings" link without "tab=".
void AppDelegate::openSettings() { services_.windows->showSettings(std::nullopt); }

void AppDelegate::checkForUpdates() { services_.updater().checkForUpdates(); }
