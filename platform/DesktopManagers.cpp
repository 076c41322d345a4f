#include "platform/DesktopManagers.h"

#include <QGuiApplication>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

#include <X11/Xlib.h>  // last: its macros clash with Qt names

namespace platform::DesktopManagers {

namespace {
// xcb replies come from malloc, so they must go back through free, not delete.
struct Free {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, Free>;

struct Connection {
    xcb_connection_t* conn;
    int screen;
};

// Borrowed from Qt, so nothing here may close it; empty when Qt does not run on X11.
std::optional<Connection> connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection() || !x11->display()) return std::nullopt;
    return Connection{x11->connection(), DefaultScreen(x11->display())};
}

xcb_atom_t atom(xcb_connection_t* conn, const QByteArray& name) {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        conn, xcb_intern_atom(conn, 0, static_cast<std::uint16_t>(name.size()), name.constData()), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The window that owns a manager selection of the default screen, 0 when nobody does.
xcb_window_t owner(const Connection& x, const char* prefix) {
    // On screen 0 the prefix "_NET_WM_CM_S" gives "_NET_WM_CM_S0".
    const xcb_atom_t selection = atom(x.conn, prefix + QByteArray::number(x.screen));
    if (selection == XCB_ATOM_NONE) return 0;
    Reply<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(x.conn, xcb_get_selection_owner(x.conn, selection), nullptr));
    return reply ? reply->owner : 0;
}
}  // namespace

bool compositing() {
    const std::optional<Connection> x = connection();
    return !x || owner(*x, "_NET_WM_CM_S") != 0;
}

std::optional<QColor> trayForeground() {
    const std::optional<Connection> x = connection();
    const xcb_window_t tray = x ? owner(*x, "_NET_SYSTEM_TRAY_S") : 0;
    if (!tray) return std::nullopt;
    xcb_connection_t* conn = x->conn;
    // Twelve cardinals, red, green and blue of four colours 0 to 65535; the first is the usual one.
    const auto cookie =
        xcb_get_property(conn, 0, tray, atom(conn, "_NET_SYSTEM_TRAY_COLORS"), XCB_ATOM_CARDINAL, 0, 12);
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(conn, cookie, nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 3 * 4) return std::nullopt;
    const auto* rgb = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return QColor::fromRgba64(static_cast<ushort>(rgb[0]), static_cast<ushort>(rgb[1]), static_cast<ushort>(rgb[2]));
}

}  // namespace platform::DesktopManagers
