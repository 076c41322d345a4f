/*
 * Shows a row of choices as one joined control and ties it to one preference. A click writes the
 * choice's value to the shared defaults, and a change signal for the same key makes read() mark
 * the matching choice. Each button's id is its index in choices_, which links clicks and stored
 * values to the buttons. The picker paints the ground, the highlight and the dividers; the buttons
 * lie on top and paint only their text and focus ring.
 */
#include "settings/SegmentedPicker.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

constexpr double corner = 6;

// One choice: its title only; the picker draws the ground, the pressed choice and the lines.
class Segment : public QPushButton {
public:
    using QPushButton::QPushButton;

    // Leaves 10 pixels on each side of the text and 4 above and below, with a least height of 24:
    // a text of 60 by 17 gives 80 by 25.
    QSize sizeHint() const override {
        const QSize text = fontMetrics().size(Qt::TextShowMnemonic, this->text());
        return {text.width() + 20, std::max(text.height() + 8, 24)};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The active colours are used even in a window without focus, as the picker does for its
        // ground, so text and ground always match.
        const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
        painter.setPen(palette().color(group, isChecked() ? QPalette::HighlightedText : QPalette::ButtonText));
        painter.drawText(rect(), Qt::AlignCenter, text());
        // The ring shows where the keyboard is, once the keyboard has moved it.
        if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
            painter.setRenderHint(QPainter::Antialiasing);
            // On the pressed choice's accent ground the ring takes the text's colour, or it would vanish.
            painter.setPen(
                QPen(palette().color(group, isChecked() ? QPalette::HighlightedText : QPalette::Highlight), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), corner - 2, corner - 2);
        }
    }
};

}  // namespace

SegmentedPicker::SegmentedPicker(Prefs::AnyKey key, std::vector<std::pair<QString, QVariant>> choices, QWidget* parent)
    : QWidget(parent), key_(std::move(key)), choices_(std::move(choices)), group_(new QButtonGroup(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    group_->setExclusive(true);
    for (int index = 0; index < static_cast<int>(choices_.size()); ++index) {
        auto* button = new Segment(choices_[index].first, this);
        button->setCheckable(true);
        button->setFocusPolicy(Qt::TabFocus);
        group_->addButton(button, index);
        layout->addWidget(button);
    }
    read();
    // The highlight is painted by the picker, not by the button, so a choice that goes on or off
    // needs a repaint of the picker too.
    connect(group_, &QButtonGroup::idToggled, this, [this] { update(); });
    // Unlike idToggled, idClicked doesn't come from setChecked(), so read() can't cause a write.
    // If the defaults report this write back, the handler below emits changed() again; listeners
    // must bear a repeat.
    connect(group_, &QButtonGroup::idClicked, this, [this](int index) {
        platform::Defaults::shared().set(key_.name, choices_[index].second);
        emit changed();
    });
    connect(&platform::Defaults::shared(), &platform::Defaults::changed, this, [this](const QString& changedKey) {
        if (changedKey != key_.name) return;
        read();
        emit changed();
    });
}

void SegmentedPicker::read() {
    QVariant stored = platform::Defaults::shared().value(key_.name);
    if (!stored.isValid()) stored = key_.fallback;
    // Numbers compare as numbers: a stored 20 is the choice 20.0.
    const bool number = key_.fallback.typeId() == QMetaType::Double;
    const QSignalBlocker quiet(group_);
    // An exclusive group refuses to uncheck its pressed button, so a value that matches no choice
    // would leave the old one marked. With exclusivity off, such a value leaves none pressed.
    group_->setExclusive(false);
    for (int index = 0; index < static_cast<int>(choices_.size()); ++index) {
        const QVariant& value = choices_[index].second;
        group_->button(index)->setChecked(number ? stored.toDouble() == value.toDouble() : stored == value);
    }
    group_->setExclusive(true);
    // The blocked group sent no idToggled, so the repaint has to be asked for here.
    update();
}

void SegmentedPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    // Half a pixel in, so that the one-pixel outline falls on whole pixels and isn't cut off at
    // the edge.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(frame, corner, corner);
    painter.fillPath(outline, palette().color(group, QPalette::Button));
    QColor line = palette().color(group, QPalette::WindowText);
    line.setAlphaF(0.25);
    // The pressed choice in the accent colour: told apart at a glance, in light and in dark.
    const QList<QAbstractButton*> buttons = group_->buttons();
    for (QAbstractButton* button : buttons) {
        if (!button->isChecked()) continue;
        QPainterPath pressed;
        pressed.addRect(QRectF(button->geometry()));
        // Cutting with the outline rounds the outer corners of the first and last choice and
        // leaves inner edges straight.
        painter.fillPath(pressed.intersected(outline), palette().color(group, QPalette::Highlight));
    }
    painter.setPen(QPen(line, 1));
    for (int i = 1; i < buttons.size(); ++i) {
        // A divider stands before choice i, and those touching the pressed choice are left out:
        // with five choices and index 2 pressed, only the lines before 1 and 4 are drawn.
        if (buttons[i]->isChecked() || buttons[i - 1]->isChecked()) continue;
        const double x = buttons[i]->geometry().left() - 0.5;
        painter.drawLine(QPointF(x, frame.top() + 5), QPointF(x, frame.bottom() - 5));
    }
    painter.setBrush(Qt::NoBrush);
    // Drawn last, so that the highlight doesn't cover the outline.
    painter.drawPath(outline);
}
