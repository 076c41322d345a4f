#pragma once
// The one short-notice window: a dark bar at the top of the screen under the pointer, with a
// symbol, a line of text (more lines when it is too wide) and an optional button, announced to
// screen readers, gone by itself.
#include <QLabel>
#include <QRect>
#include <functional>
#include <optional>

#include "app/ChipButton.h"
#include "platform/Dispatch.h"
#include "platform/FloatingPanel.h"
#include "platform/Symbols.h"
#include "window_kit/MenuIcon.h"  // the shell finds the status item's images here too

class Toast : public platform::FloatingPanel {
    Q_OBJECT
public:
    Toast();

    // Shows a notice, replacing any on screen; it stays `seconds`, 3 s more with a button.
    void show(const QString& text, const QString& symbol, const std::optional<QString>& buttonTitle, double seconds,
              std::function<void()> action = {});
    // The button's action: away at once, then the action.
    void tapButton();

    // The pending hide (the shell cancels the installer's status toast through it).
    std::optional<platform::WorkItem> hideWork;
    // A screen rectangle the toast must keep clear of (the player chip while it is visible); it
    // keeps clear of the other floating panels on screen (the Bold view) by itself too.
    std::function<std::optional<QRect>()> avoid;

    QLabel* label() const { return label_; }
    platform::SymbolView* icon() const { return icon_; }
    ChipButton* button() const { return button_; }

private:
    // The top edge for a toast at x and that large: clear of what it must not cover.
    int clearY(const QRect& visible, int x, int width, int height) const;
    // The width the bar takes besides its text: margins, icon, button and the gaps between.
    int widthAroundText() const;
    void cancelHide();

    QLabel* label_;
    platform::SymbolView* icon_;
    ChipButton* button_;
    std::function<void()> action_;
    int shown_ = 0;
};
