/*
 * Runs a floating strip of playback controls: it places itself near a point, fades in and out,
 * mirrors the engine's state and reports clicks. State comes in through update; clicks go out
 * through the on... callbacks, which may be left unset. Two members keep showing and hiding apart:
 * hideWork holds a hide that is still waiting, and shown_ counts the calls of show, so a fade-out
 * from an earlier showing cannot take away a chip that has been shown again.
 */
#include "app/PlayerChip.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QPointer>
#include <charconv>

#include "platform/Appearance.h"
#include "platform/Screens.h"
#include "platform/WindowLook.h"
#include "reading/Log.h"
#include "reading/Voices.h"

namespace {
constexpr int chipHeight = 44;
constexpr int controlSize = 30;
constexpr int gap = 28;    // between the point and the chip
constexpr int margin = 8;  // inside the visible frame
constexpr double fadeIn = 0.15;
constexpr double fadeOut = 0.2;
const QColor waveTint = QColor::fromRgbF(0.62f, 0.56f, 1.0f, 1);
const QColor hudBackground = QColor(28, 28, 32, 236);
const QColor listBackground = QColor(28, 28, 32);  // a list window has no see-through ground

QIcon symbol(const QString& name) { return QIcon(platform::Symbols::image(name, 13, QFont::Bold, Qt::white, 2.0)); }

void setUpButton(ChipButton* button, const QString& name, const QString& description) {
    button->setIcon(symbol(name));
    // The 13 is the size symbol() draws at; change the two together, or the icon no longer fits
    // its box.
    button->setIconSize({platform::Symbols::side(13), platform::Symbols::side(13)});
    button->setAccessibleName(description);
    button->setToolTip(description);
    button->setFixedSize(controlSize, controlSize);
}

void setUpPopUp(ChipPopUp* popup, const QString& label, const QString& tip) {
    popup->setFont(platform::WindowLook::sized(popup->font(), 12, QFont::Medium));
    // The pill is dark in light and dark alike, and so are its lists.
    QPalette palette = platform::WindowLook::palette(platform::Look::dark);
    for (const auto role : {QPalette::Window, QPalette::Base, QPalette::Button}) palette.setColor(role, listBackground);
    palette.setColor(QPalette::ButtonText, Qt::white);
    popup->setPalette(palette);
    // The list is a window of its own, and draws its items in the menus' look unless told: both
    // are given the pill's.
    popup->view()->window()->setPalette(palette);
    popup->view()->setPalette(palette);
    popup->setAccessibleName(label);
    popup->setToolTip(tip);
}

// The shortest decimal that reads back the same, with at least one digit after the point.
QString decimal(double value) {
    char buffer[32];
    // to_chars writes no terminating zero, so the length comes from the returned end. 1.0 is
    // written as "1" and becomes "1.0", 1.25 stays, and a number with an exponent is left alone.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    QString text = QString::fromLatin1(buffer, end - buffer);
    if (!text.contains('.') && !text.contains('e')) text += ".0";
    return text;
}
}  // namespace

PlayerChip::PlayerChip()
    : wave_(new platform::SymbolView),
      back_(new ChipButton),
      playPause_(new ChipButton),
      voicePopup_(new ChipPopUp),
      speedPopup_(new ChipPopUp),
      separator_(new QFrame),
      close_(new ChipButton) {
    resize(340, chipHeight);
    setBackground(hudBackground);
    setCornerRadius(22);
    setMovableByBackground(true);
    setWindowTitle("Quorvane player");

    wave_->setSymbol("waveform", 15, QFont::DemiBold, waveTint);
    setUpButton(back_, "backward.fill", "Back one sentence");
    setUpButton(playPause_, "pause.fill", "Pause");
    setUpButton(close_, "xmark", "Stop");
    connect(back_, &QPushButton::clicked, this, &PlayerChip::tapBack);
    connect(playPause_, &QPushButton::clicked, this, &PlayerChip::tapPlayPause);
    connect(close_, &QPushButton::clicked, this, &PlayerChip::tapClose);

    for (const Voices::Voice& voice : Voices::all()) {
        // The id travels as the item's data: update finds the voice by it and pickVoice reports
        // it, so the name is for display only.
        voicePopup_->addItem(voice.name, voice.id);
        voicePopup_->setItemData(voicePopup_->count() - 1, voice.name + ", " + voice.accent, Qt::ToolTipRole);
    }
    for (double speed : Voices::speeds) speedPopup_->addItem(Voices::speedText(speed), speed);
    setUpPopUp(voicePopup_, "Voice", "Voice (your choice is remembered)");
    setUpPopUp(speedPopup_, "Speed", "Speed (your choice is remembered)");
    // activated fires for the user's choice only. With currentIndexChanged, the setCurrentIndex
    // calls in update would come back as picks.
    connect(voicePopup_, &QComboBox::activated, this, &PlayerChip::pickVoice);
    connect(speedPopup_, &QComboBox::activated, this, &PlayerChip::pickSpeed);

    separator_->setFrameShape(QFrame::VLine);
    separator_->setFixedHeight(20);
    QPalette lines = separator_->palette();
    lines.setColor(QPalette::WindowText, QColor(255, 255, 255, 60));
    separator_->setPalette(lines);

    // The controls were made without a parent; adding them to the layout installed on the chip
    // makes the chip their owner.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 10, 0);
    row->setSpacing(8);
    for (QWidget* view :
         std::initializer_list<QWidget*>{wave_, back_, playPause_, voicePopup_, speedPopup_, separator_, close_})
        row->addWidget(view, 0, Qt::AlignVCenter);
}

void PlayerChip::cancelHide() {
    if (hideWork) hideWork->cancel();
    hideWork.reset();
}

void PlayerChip::show(QPoint near) {
    // Stops a hide that is still waiting. One already fading is past cancelling, and the new
    // shown_ value deals with that.
    cancelHide();
    ++shown_;
    const int width = std::max(sizeHint().width(), 300);
    const QRect visible = platform::Screens::visibleFrame(near);
    QPoint origin(near.x() - width / 2, near.y() + gap);
    // Too close to the bottom: above the point instead.
    if (origin.y() + chipHeight > visible.y() + visible.height() - margin) origin.setY(near.y() - gap - chipHeight);
    origin = platform::Screens::clampedOrigin(origin, {width, chipHeight}, visible, margin);
    setGeometry(origin.x(), origin.y(), width, chipHeight);
    // Made clear before it is ordered in, so that it does not flash at full strength before the
    // fade.
    setAlpha(0);
    orderFront();
    fade(1, fadeIn);
}

void PlayerChip::hide(double after) {
    cancelHide();
    // If show made shown_ 1, this hide remembers 1. Another show during the fade-out makes it 2,
    // and the end of the old fade then leaves the chip in place.
    const int generation = shown_;
    // The delayed work and the fade's end may run after the chip is deleted; the QPointer is null
    // by then, and both test it.
    QPointer<PlayerChip> self(this);
    hideWork = platform::Dispatch::after(after, [self, generation] {
        if (!self) return;
        self->fade(0, fadeOut, [self, generation] {
            if (self && self->shown_ == generation) self->orderOut();
        });
    });
}

void PlayerChip::update(const VoiceEngine::State& state, const QString& voice, double speed) {
    using Case = VoiceEngine::State::Case;
    // When no item has this id, the selection stays as it was.
    for (int i = 0; i < voicePopup_->count(); ++i) {
        if (voicePopup_->itemData(i).toString() == voice) {
            voicePopup_->setCurrentIndex(i);
            break;
        }
    }
    for (int i = 0; i < speedPopup_->count(); ++i) {
        // Speeds are doubles, so they match within a tolerance: 1.2 and 1.2004 count as equal, 1.2
        // and 1.25 do not.
        if (std::abs(speedPopup_->itemData(i).toDouble() - speed) < 0.001) {
            speedPopup_->setCurrentIndex(i);
            break;
        }
    }
    showPaused(state.kind == Case::paused);
    // While preparing, the wave moves but both buttons stay disabled; when paused, the wave rests
    // and they stay enabled, so that Resume can be clicked.
    const bool busy = state.kind == Case::speaking || state.kind == Case::paused;
    playPause_->setEnabled(busy);
    back_->setEnabled(busy);
    setWaveAnimating(state.kind == Case::preparing || state.kind == Case::speaking);
}

void PlayerChip::showPaused(bool paused) {
    showingPaused_ = paused;
    const QString title = paused ? "Resume" : "Pause";
    playPause_->setIcon(symbol(paused ? "play.fill" : "pause.fill"));
    playPause_->setToolTip(title);
    playPause_->setAccessibleName(title);
}

void PlayerChip::setWaveAnimating(bool on) {
    // Repeated updates with the same state end here and do not set the animation again. Reduce
    // Motion is therefore read only when the wave starts or stops.
    if (animating_ == on) return;
    animating_ = on;
    // With Reduce Motion the waveform stands still, fully opaque.
    wave_->setVariableColor(on && !platform::Appearance::shared().reduceMotion());
    wave_->setOpacity(on ? 1.0 : 0.6);
}

void PlayerChip::tapPlayPause() {
    Log::write(QString("chip: ") + (showingPaused_ ? "resume" : "pause") + " clicked");
    // The button flips before the callback runs, so the click shows at once. The next update sets
    // it again from the engine's state.
    showPaused(!showingPaused_);
    if (onPauseResume) onPauseResume();
}

void PlayerChip::tapBack() {
    Log::write("chip: back clicked");
    if (onBack) onBack();
}

void PlayerChip::tapClose() {
    Log::write("chip: close clicked");
    // A waiting hide would otherwise still run on the closed chip. The chip leaves without a fade,
    // and is already gone when onStop runs.
    cancelHide();
    orderOut();
    if (onStop) onStop();
}

void PlayerChip::pickVoice(int index) {
    const QVariant id = voicePopup_->itemData(index);
    // An index without an item gives an invalid QVariant, which this type test also turns away.
    if (id.typeId() != QMetaType::QString) return;
    Log::write("chip: voice " + id.toString() + " picked");
    if (onVoice) onVoice(id.toString());
}

void PlayerChip::pickSpeed(int index) {
    const QVariant speed = speedPopup_->itemData(index);
    // The constructor stores the speeds as doubles. Items added with an int would be ignored here,
    // as the exact type is tested.
    if (speed.typeId() != QMetaType::Double) return;
    Log::write("chip: speed " + decimal(speed.toDouble()) + " picked");
    if (onSpeed) onSpeed(speed.toDouble());
}
