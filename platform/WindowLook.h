#pragma once
// The palettes the application's own windows are drawn with, light or dark.
#include <QPalette>
#include <QWidget>

#include "platform/Appearance.h"

namespace platform::WindowLook {

QPalette palette(Look look);
// Keeps the window in the desktop's look from now on.
void follow(QWidget* window);

}  // namespace platform::WindowLook
