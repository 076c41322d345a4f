#pragma once
// What the application's own windows are drawn with: the palettes of light and dark, the fonts
// sized in logical pixels, and the room a window has on its screen.
#include <QFont>
#include <QPalette>
#include <QWidget>

#include "platform/Appearance.h"

namespace platform::WindowLook {

QPalette palette(Look look);
// The font at a size in the desktop's logical pixels (1 px at scale 1), the unit of every size
// the design gives; Qt's points are 4/3 of a pixel at 96 dpi.
QFont sized(QFont font, double pixels, QFont::Weight weight = QFont::Normal);
// The largest size of the window's content that, centred on its screen's free area, keeps the
// whole window with its title bar on the screen.
QSize roomOnScreen(const QWidget* window);
// Moves a shown window that has grown past its screen's free area back onto it.
void keepOnScreen(QWidget* window);
// Keeps the window in the desktop's look from now on.
void follow(QWidget* window);
// Keeps the application's palette in the desktop's look from now on: the one that menus (the
// tray's, the lists of combo boxes), dialogs and other windows without a look of their own take.
void followInApplication();

}  // namespace platform::WindowLook
