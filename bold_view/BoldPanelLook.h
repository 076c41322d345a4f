#pragma once
// The measures and drawing helpers that the reading panel's files share.
#include <QFont>
#include <QIcon>
#include <QWidget>

#include "platform/Symbols.h"
#include "platform/WindowLook.h"

namespace BoldPanelLook {

constexpr int headerHeight = 56;
constexpr int barHeight = 52;  // the bar's row of controls
constexpr int floorHeight = 190;

inline QIcon symbolIcon(const QString& name, double points, QFont::Weight weight, const QColor& tint) {
    return QIcon(platform::Symbols::image(name, points, weight, tint, 2.0));
}

// Sizes are the desktop's logical pixels, as in every other window.
inline void setFontSize(QWidget* widget, double pixels, QFont::Weight weight = QFont::Normal) {
    widget->setFont(platform::WindowLook::sized(widget->font(), pixels, weight));
}

}  // namespace BoldPanelLook
