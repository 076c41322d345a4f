#pragma once
// The small floating player shown while a text is read aloud. It never acts on the voice: it
// reports the listener's intents through its callback slots and is driven by the app shell.
#include <QFrame>
#include <QPoint>
#include <QString>
#include <functional>
#include <optional>

#include "app/ChipButton.h"
#include "platform/Dispatch.h"
#include "platform/FloatingPanel.h"
#include "platform/Symbols.h"
#include "reading/VoiceEngine.h"

class PlayerChip : public platform::FloatingPanel {
    Q_OBJECT
public:
    PlayerChip();

    std::function<void()> onPauseResume;
    std::function<void()> onBack;
    std::function<void()> onStop;
    std::function<void(const QString&)> onVoice;
    std::function<void(double)> onSpeed;

    // Places the chip by a screen point (below it, or above it near the bottom) and fades it in.
    void show(QPoint near);
    // Fades the chip out after a delay, unless it is shown again first.
    void hide(double after);
    void update(const VoiceEngine::State& state, const QString& voice, double speed);

    // The pending hide; the app shell cancels it to keep a visible chip up.
    std::optional<platform::WorkItem> hideWork;

    // Read-only views for the shell and tests.
    ChipButton* backButton() const { return back_; }
    ChipButton* playPauseButton() const { return playPause_; }
    ChipButton* closeButton() const { return close_; }
    ChipPopUp* voicePopup() const { return voicePopup_; }
    ChipPopUp* speedPopup() const { return speedPopup_; }
    platform::SymbolView* wave() const { return wave_; }
    bool showingPaused() const { return showingPaused_; }

private:
    void showPaused(bool paused);
    void setWaveAnimating(bool on);
    void tapPlayPause();
    void tapBack();
    void tapClose();
    void pickVoice(int index);
    void pickSpeed(int index);
    void cancelHide();

    platform::SymbolView* wave_;
    ChipButton* back_;
    ChipButton* playPause_;
    ChipPopUp* voicePopup_;
    ChipPopUp* speedPopup_;
    QFrame* separator_;
    ChipButton* close_;
    bool showingPaused_ = false;
    bool animating_ = false;
    int shown_ = 0;
};
