#pragma once
// The managers an X desktop may run beside the window manager, found by the selections they
// own: a compositing manager ("_NET_WM_CM_Sn") and a system tray ("_NET_SYSTEM_TRAY_Sn").
// Off X11 (Wayland) the compositor always composites and there is no tray window to look at.
#include <QColor>
#include <optional>

namespace platform::DesktopManagers {

// Whether a compositing manager draws the screen: without one, the clear parts of a
// translucent window show black.
bool compositing();

// The colour the system tray asks its icons to be drawn in ("_NET_SYSTEM_TRAY_COLORS"), when
// it says one.
std::optional<QColor> trayForeground();

}  // namespace platform::DesktopManagers
