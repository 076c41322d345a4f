#include "platform/Workspace.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <xcb/xcb.h>

#include "platform/Bundle.h"

namespace platform {
namespace {

struct FreeReply {
    void operator()(void* p) const { std::free(p); }
};
using PropertyReply = std::unique_ptr<xcb_get_property_reply_t, FreeReply>;

QString identifierOfBundle(const QString& folder) {
    QFile file(folder + "/Info.json");
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object().value("CFBundleIdentifier").toString();
}

class X11Workspace final : public Workspace {
public:
    std::optional<RunningApplication> frontmostApplication() override {
        if (!connect()) return std::nullopt;
        const PropertyReply active = property(root_, activeWindow_, XCB_ATOM_WINDOW);
        if (!active || xcb_get_property_value_length(active.get()) < 4) return std::nullopt;
        const xcb_window_t window = *static_cast<xcb_window_t*>(xcb_get_property_value(active.get()));
        if (window == XCB_NONE) return std::nullopt;

        RunningApplication app;
        app.window = window;
        const PropertyReply pid = property(window, wmPid_, XCB_ATOM_CARDINAL);
        if (pid && xcb_get_property_value_length(pid.get()) >= 4)
            app.pid = *static_cast<std::uint32_t*>(xcb_get_property_value(pid.get()));
        if (app.pid > 0) {
            const QString exe = QFileInfo(QString("/proc/%1/exe").arg(app.pid)).symLinkTarget();
            if (!exe.isEmpty()) {
                app.bundlePath = QFileInfo(exe).absolutePath();
                app.bundleIdentifier = identifierOfBundle(app.bundlePath);
            }
        }
        app.localizedName = className(window);
        if (app.localizedName.isEmpty() && app.pid > 0) app.localizedName = processName(app.pid);
        return app;
    }

    RunningApplication currentApplication() override {
        RunningApplication app;
        app.pid = ::getpid();
        app.bundlePath = QCoreApplication::applicationDirPath();
        app.bundleIdentifier = Bundle::info("CFBundleIdentifier").toString();
        app.localizedName = QCoreApplication::applicationName();
        return app;
    }

private:
    bool connect() {
        if (conn_ && !xcb_connection_has_error(conn_)) return true;
        if (conn_) xcb_disconnect(conn_);
        int screen = 0;
        conn_ = xcb_connect(nullptr, &screen);
        if (xcb_connection_has_error(conn_)) return false;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn_));
        for (int i = 0; i < screen && it.rem; ++i) xcb_screen_next(&it);
        root_ = it.data->root;
        activeWindow_ = atom("_NET_ACTIVE_WINDOW");
        wmPid_ = atom("_NET_WM_PID");
        return true;
    }

    xcb_atom_t atom(const char* name) {
        const auto cookie = xcb_intern_atom(conn_, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
        std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> reply(xcb_intern_atom_reply(conn_, cookie, nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // An error (a window that is gone) gives no reply.
    PropertyReply property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
        const auto cookie = xcb_get_property(conn_, 0, window, name, type, 0, 1024);
        PropertyReply reply(xcb_get_property_reply(conn_, cookie, nullptr));
        if (reply && reply->type == XCB_ATOM_NONE) return {};
        return reply;
    }

    // WM_CLASS holds the instance and the class name, each ending in a zero byte.
    QString className(xcb_window_t window) {
        const PropertyReply reply = property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
        if (!reply) return {};
        const QByteArray value(static_cast<const char*>(xcb_get_property_value(reply.get())),
                               xcb_get_property_value_length(reply.get()));
        const QList<QByteArray> parts = value.split('\0');
        return parts.size() >= 2 ? QString::fromLocal8Bit(parts[1]) : QString();
    }

    static QString processName(qint64 pid) {
        QFile comm(QString("/proc/%1/comm").arg(pid));
        if (!comm.open(QIODevice::ReadOnly)) return {};
        return QString::fromLocal8Bit(comm.readAll()).trimmed();
    }

    xcb_connection_t* conn_ = nullptr;
    xcb_window_t root_ = XCB_NONE;
    xcb_atom_t activeWindow_ = XCB_ATOM_NONE;
    xcb_atom_t wmPid_ = XCB_ATOM_NONE;
};

}  // namespace

Workspace& Workspace::shared() {
    static X11Workspace* workspace = new X11Workspace;
    return *workspace;
}

}  // namespace platform
