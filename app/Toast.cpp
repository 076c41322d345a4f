/*
 * Shows one notice at a time and takes it away after a while. show() fills the widgets, measures
 * the text with what stays visible around it, picks a spot on the screen under the pointer, then
 * fades the bar in and schedules its hiding. The pending hide and a running count of shows work
 * together, so that an earlier notice's timer or fade does not remove a later one.
 */
#include "app/Toast.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPointer>
#include <cmath>

#include "platform/Announcer.h"
#include "platform/Screens.h"
#include "platform/WindowLook.h"

namespace {
constexpr int toastHeight = 44;
constexpr double fadeIn = 0.15;
constexpr double fadeOut = 0.25;
constexpr double buttonExtraSeconds = 3;
constexpr int topGap = 18;
constexpr int minWidth = 280;
constexpr int maxWidth = 880;
constexpr int lineInset = 8;  // above and below a text of more than one line
const QColor iconTint = QColor::fromRgbF(0.66f, 0.61f, 1.0f, 1);
const QColor hudBackground = QColor(28, 28, 32, 236);

}  // namespace

Toast::Toast() : label_(new QLabel), icon_(new platform::SymbolView), button_(new ChipButton) {
    resize(420, toastHeight);
    setBackground(hudBackground);
    // Half of toastHeight, so a bar of one line has fully round ends.
    setCornerRadius(22);
    setWindowTitle("Quorvane notice");
    setAccessibleName("Notice");

    label_->setFont(platform::WindowLook::sized(label_->font(), 13));
    // What a notice says is shown whole: a text too wide for the bar takes more lines.
    label_->setWordWrap(true);
    QPalette white = label_->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    white.setColor(QPalette::ButtonText, Qt::white);
    label_->setPalette(white);

    button_->setFont(platform::WindowLook::sized(button_->font(), 12.5, QFont::Medium));
    button_->setPalette(white);
    button_->setFixedHeight(30);
    button_->restingColor = QColor::fromRgbF(1, 1, 1, 0.16f);
    button_->setHover(false);
    connect(button_, &QPushButton::clicked, this, &Toast::tapButton);

    // The widgets were made without a parent; adding them to this layout makes the toast their
    // owner. Vertical margins stay zero because show() adds lineInset to the height.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 8, 0);
    row->setSpacing(10);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    row->addWidget(label_, 1, Qt::AlignVCenter);
    row->addWidget(button_, 0, Qt::AlignVCenter);
}

int Toast::clearY(const QRect& visible, int x, int width, int height) const {
    QList<QRect> keepClear = otherShownFrames();
    if (avoid)
        if (const std::optional<QRect> asked = avoid()) keepClear.push_back(*asked);
    // Under the top of the frame, else under or over something in the way, else at the bottom.
    const int top = visible.y() + topGap;
    std::vector<int> places{top};
    for (const QRect& r : keepClear) places.push_back(r.y() + r.height() + 8);
    for (const QRect& r : keepClear) places.push_back(r.y() - 8 - height);
    places.push_back(visible.y() + visible.height() - topGap - height);
    // The overlap in square pixels for a top edge at y, with 4 px of air above and below.
    // Candidates stand 8 px off a rectangle and so clear it: one at y 18, 60 high, ends at 78 and
    // gives 86, tested from 82.
    const auto covered = [&](int y) {
        const QRect grown(x, y - 4, width, height + 8);
        qint64 area = 0;
        for (const QRect& r : keepClear) {
            const QRect both = r.intersected(grown);
            if (!both.isEmpty()) area += qint64(both.width()) * both.height();
        }
        return area;
    };
    int best = top;
    for (int y : places) {
        if (y < top || y + height > visible.y() + visible.height()) continue;
        if (covered(y) == 0) return y;
        // Nothing is free so far, so the least covered place is kept, the earlier one on a tie.
        // When no place fits the screen, the answer stays top.
        if (covered(y) < covered(best)) best = y;
    }
    return best;
}

int Toast::widthAroundText() const {
    const QMargins margins = layout()->contentsMargins();
    int around = margins.left() + margins.right();
    // isHidden() tells what show() set even while the toast is off screen, when isVisible() would
    // be false for both. Each part counted brings one gap, the one between it and the text.
    for (QWidget* part : {static_cast<QWidget*>(icon_), static_cast<QWidget*>(button_)})
        if (!part->isHidden()) around += part->sizeHint().width() + layout()->spacing();
    return around;
}

void Toast::cancelHide() {
    if (hideWork) hideWork->cancel();
    hideWork.reset();
}

void Toast::show(const QString& text, const QString& symbol, const std::optional<QString>& buttonTitle, double seconds,
                 std::function<void()> action) {
    label_->setText(text);
    icon_->setSymbol(symbol, 14, QFont::DemiBold, iconTint);
    icon_->setVisible(!platform::Symbols::image(symbol, 14, QFont::DemiBold, iconTint).isNull());
    button_->setVisible(buttonTitle.has_value());
    // The button's pill brings its own room; without it the text gets the icon side's margin.
    layout()->setContentsMargins(14, 0, buttonTitle ? 8 : 14, 0);
    button_->setText(buttonTitle ? "  " + *buttonTitle + "  " : QString());
    // Screen readers read the title, not the room around it.
    button_->setAccessibleName(buttonTitle.value_or(QString()));
    action_ = std::move(action);
    layout()->activate();
    button_->setHover(false);

    const QRect visible = platform::Screens::visibleFrameUnderPointer();
    const int around = widthAroundText();
    // The text's width on one line, rounded up with room for the rounding of scaled screens.
    const int oneLine = static_cast<int>(std::ceil(QFontMetricsF(label_->font()).horizontalAdvance(text))) + 2;
    // With 60 px around a 900 px line on a 1920 px screen, 960 is cut to 880 and the text wraps
    // within 820; a very short text still gets 280.
    const int width = std::min({std::max(around + oneLine, minWidth), visible.width() - 48, maxWidth});
    const int lines = label_->heightForWidth(width - around);
    const int height = std::min(std::max(toastHeight, lines + 2 * lineInset), visible.height() - 2 * topGap);
    const int x = visible.x() + visible.width() / 2 - width / 2;
    setGeometry(x, clearY(visible, x, width, height), width, height);

    cancelHide();
    // cancelHide() drops a hide still waiting, but a fade-out may already be running. Its
    // completion compares this number: the one from show 1 finds 2 here and leaves the newer
    // notice up.
    const int generation = ++shown_;
    setAlpha(0);
    orderFront();
    fade(1, fadeIn);
    platform::Announcer::announce(this, text, platform::Announcer::Priority::high);

    QPointer<Toast> self(this);
    const double stay = seconds + (buttonTitle ? buttonExtraSeconds : 0);
    hideWork = platform::Dispatch::after(stay, [self, generation] {
        if (!self) return;
        self->fade(0, fadeOut, [self, generation] {
            if (self && self->shown_ == generation) self->orderOut();
        });
    });
}

void Toast::tapButton() {
    // The pending hide goes first; without an action the button just dismisses the notice.
    cancelHide();
    orderOut();
    if (action_) action_();
}
