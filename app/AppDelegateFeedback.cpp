// What the delegate does with the reports of the voice engine, the remembered reads, the player
// chip and the Bold view panel: the tray icon, the chip, the panel's state and the notices.
#include <QGuiApplication>
#include <QScreen>
#include <QSystemTrayIcon>

#include "app/AppDelegate.h"
#include "app/PlayerChip.h"
#include "app/Toast.h"
#include "bold_view/BoldPanel.h"
#include "platform/Pasteboard.h"
#include "platform/Screens.h"
#include "reading/Log.h"
#include "reading/Prefs.h"
#include "reading/Voices.h"
#include "window_kit/MenuIcon.h"
#include "window_kit/ShortcutStore.h"

namespace {

using Case = VoiceEngine::State::Case;
using FollowState = BoldPanel::FollowState;

}  // namespace

void AppDelegate::refreshIcon() {
    // State changes can come before showStatusItem has made the icon; it calls this itself once
    // the icon exists.
    if (!statusItem_) return;
    switch (engine_.state().kind) {
    case Case::loading:
    case Case::idle:
    case Case::preparing: statusItem_->setIcon(MenuIcon::idle()); return;
    case Case::speaking: statusItem_->setIcon(MenuIcon::symbol("waveform")); return;
    case Case::paused: statusItem_->setIcon(MenuIcon::symbol("pause.circle")); return;
    case Case::failed: statusItem_->setIcon(MenuIcon::symbol("exclamationmark.circle")); return;
    }
}

// activity_ decides who hears of a state: the chip for a read aloud, the panel for a Follow along,
// neither when nothing is being read, as during the warm-up. Every state but idle returns inside
// the switch, so the last line is reached only when the engine is idle.
void AppDelegate::engineChanged(const VoiceEngine::State& state) {
    refreshIcon();
    switch (activity_) {
    case Activity::none:
        chip().hide(0);
        if (state.kind != Case::idle) return;
        break;
    case Activity::reading:
        updateChip(state);
        if (state.kind != Case::idle) return;
        // Reset only after updateChip has handled the idle state. A Follow along keeps its
        // activity when idle, so the panel goes on receiving states.
        activity_ = Activity::none;
        break;
    case Activity::following: {
        const int current = engine_.current();
        switch (state.kind) {
        case Case::loading: panel().setFollowState(FollowState::loading()); break;
        case Case::idle: break;
        case Case::preparing:
            // While the voice isn't ready, preparing shows as loading. Once it is ready, the
            // current sentence shows as playing; with no current sentence (below 0) the panel
            // keeps its state.
            if (!engine_.isReady())
                panel().setFollowState(FollowState::loading());
            else if (current >= 0)
                panel().setFollowState(FollowState::playing(current));
            break;
        case Case::speaking:
            if (current >= 0) panel().setFollowState(FollowState::playing(current));
            break;
        case Case::paused: panel().setFollowState(FollowState::paused(std::max(current, 0))); break;
        case Case::failed:
            panel().setFollowState(FollowState::stopped());
            notice(state.message, "exclamationmark.triangle", 3.5);
            break;
        }
        if (state.kind != Case::idle) return;
        break;
    }
    }
    // The flag is cleared before the call, so the states caused by that very read don't announce
    // it again.
    if (std::exchange(sayAllSetWhenReady_, false)) sayAllSet();
}

void AppDelegate::sayAllSet() {
    read("All set. Select any text and press " + ShortcutStore::combo(ShortcutAction::read).spelled() +
             ", and I'll read it to you.",
         std::nullopt);
}

void AppDelegate::updateChip(const VoiceEngine::State& state) {
    PlayerChip& c = chip();
    c.update(state, engine_.voice, engine_.speed);
    if (state.isBusy()) {
        if (!Prefs::showPlayer()) return;
        // A visible chip stays where it is unless a new place is pending. Cancelling the hide
        // matters when a new read begins during the delay that followed the last one; otherwise
        // the chip would vanish in the middle of it.
        if (!chipPending_ && c.isVisible()) {
            if (c.hideWork) c.hideWork->cancel();
            return;
        }
        c.show(playerPoint(chipPending_ ? chipPoint_ : pointer()));
        // The pending point serves one showing; later busy states then find the chip visible and
        // leave it in place.
        chipPending_ = false;
        return;
    }
    switch (state.kind) {
    case Case::idle:
        // A stop by the user hides the chip at once, any other end after a delay of 2. The flag is
        // cleared so that it counts for one idle state only.
        c.hide(userStopped_ ? 0 : 2);
        userStopped_ = false;
        return;
    case Case::failed:
        c.hide(0);
        notice(state.message, "exclamationmark.triangle", 3.5);
        return;
    default: return;
    }
}

// For the "top" place, a visible frame at (0, 32) sized 1920 by 1040 gives the point (960, 16).
// Any other place returns the point unchanged.
QPoint AppDelegate::playerPoint(QPoint point) const {
    if (Prefs::playerPlace() != "top") return point;
    // A point outside every screen falls back to the primary screen, and without any screen to a
    // fixed frame.
    const QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect visible = screen ? screen->availableGeometry() : platform::Screens::noScreenFrame;
    // 16 points beyond the top edge of the visible frame: the chip shows below the point it is given.
    return {visible.x() + visible.width() / 2, visible.y() - 16};
}

void AppDelegate::sentenceHeard(int index) {
    // Noted before the activity check, so the remembered place moves for reads aloud as well as
    // for Follow alongs.
    history_.moved(index, engine_.sentences());
    if (activity_ != Activity::following) return;
    if (engine_.state().kind == Case::paused)
        panel().setFollowState(FollowState::paused(index));
    else
        panel().setFollowState(engine_.isReady() ? FollowState::playing(index) : FollowState::loading());
}

// Clears both the current and the last stopped read, as nothing is left to continue. A Follow
// along stays active, so a later "read again" from its panel still reports there.
void AppDelegate::readFinished() {
    history_.finished();
    currentRead_.reset();
    lastStopped_.reset();
    if (activity_ == Activity::following)
        panel().setFollowState(FollowState::finished());
    else
        activity_ = Activity::none;
}

// The shared path of back, forward, read again and the panel's jump: it starts the engine again on
// the sentences it already holds. The index isn't checked here, so callers must pass one within
// the list.
void AppDelegate::readFrom(int index) {
    if (engine_.sentences().empty()) return;
    // A move while paused stays paused: the next Space resumes there, as the panel shows.
    engine_.read(engine_.sentences(), index, engine_.state().kind == Case::paused);
}

void AppDelegate::back() {
    // On the first sentence the index stays 0, which starts that sentence over.
    if (!engine_.sentences().empty()) readFrom(std::max(engine_.current() - 1, 0));
}

void AppDelegate::forward() {
    const int n = static_cast<int>(engine_.sentences().size());
    // With 5 sentences, current 3 moves to 4, and current 4, the last, does nothing.
    if (n > 0 && engine_.current() < n - 1) readFrom(engine_.current() + 1);
}

void AppDelegate::readAgain() {
    if (engine_.sentences().empty()) return;
    // After a failure at sentence 7 it tries again from 7; in any other state it starts from 0.
    readFrom(engine_.state().kind == Case::failed ? std::max(engine_.current(), 0) : 0);
}

// The engine takes the voice before the preference is written, so the prefsChanged that follows
// sees no difference. A running read changes its voice and the sample is skipped; the preview
// plays only when the engine isn't busy.
void AppDelegate::setVoice(const QString& id, bool preview) {
    engine_.voice = id;
    Prefs::voice.set(id);
    if (engine_.state().isBusy()) {
        engine_.applyNewSettings();
    } else if (preview) {
        readAtPointer(Voices::sampleSentence(id));
    }
    chip().update(engine_.state(), engine_.voice, engine_.speed);
}

void AppDelegate::setSpeed(double speed) {
    engine_.speed = speed;
    Prefs::speed.set(speed);
    if (engine_.state().isBusy()) engine_.applyNewSettings();
    // Both the chip and the panel are told here, because prefsChanged will find the speed already
    // applied and skip them.
    chip().update(engine_.state(), engine_.voice, engine_.speed);
    panel().setSpeed(speed);
}

void AppDelegate::copyFindPhrase() {
    const int i = std::max(engine_.current(), 0);
    // Also covers an empty list: the index is 0 and so is the size, and the clipboard is left
    // untouched.
    if (i >= static_cast<int>(engine_.sentences().size())) return;
    const QString phrase = ReadingHistory::findPhrase(engine_.sentences()[i].text);
    const platform::Pasteboard::Items items{{{QStringLiteral("UTF8_STRING"), phrase.toUtf8()}}};
    for (platform::Pasteboard* pasteboard : {services_.pasteboard, services_.findPasteboard}) {
        pasteboard->clearContents();
        pasteboard->writeItems(items);
    }
    // The copied words themselves are kept out of the log.
    Log::write("history: find words copied");
    notice("Copied “" + phrase + "”. In your document, press Ctrl+F and paste to find this spot.", "magnifyingglass",
           7);
}
