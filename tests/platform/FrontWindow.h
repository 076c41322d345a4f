#pragma once
// Another application's window that has the focus, and xdotool to look at the desktop as a
// user would: which window is active, where the pointer goes, what it clicks.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include "support/EventLoop.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// The test programs run in parallel on one display: only the holder of this lock moves the
// pointer, types, or activates a window. Held for the life of the object.
class DesktopLock {
public:
    DesktopLock() {
        const QByteArray path = "/tmp/quorvane-desktop-" + qgetenv("DISPLAY").replace(':', "") + ".lock";
        fd_ = ::open(path.constData(), O_CREAT | O_RDWR, 0666);
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~DesktopLock() {
        if (fd_ < 0) return;
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
    }
    DesktopLock(const DesktopLock&) = delete;
    DesktopLock& operator=(const DesktopLock&) = delete;

private:
    int fd_ = -1;
};

inline QString xdotool(const QStringList& arguments) {
    QProcess tool;
    tool.start("xdotool", arguments);
    tool.waitForFinished(5000);
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

inline QString activeWindow() { return xdotool({"getactivewindow"}); }

// Waits until the window is on screen where it asked to be (the window manager maps it a little
// after Qt shows it).
inline bool waitUntilOnScreen(QWidget& window) {
    const bool exposed = spinUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); });
    spinUntil([] { return false; }, 150);
    return exposed;
}

// Moves the pointer to a screen point and clicks the left button there.
inline void clickAt(QPoint point) {
    xdotool({"mousemove", "--sync", QString::number(point.x()), QString::number(point.y())});
    xdotool({"click", "1"});
}

class FrontWindow {
public:
    FrontWindow() {
        app_.start("/usr/bin/python3", {"-c", R"py(
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk
w = Gtk.Window(title="FrontTarget")
w.add(Gtk.Entry())
w.set_default_size(300, 120)
w.move(700, 500)
w.connect("destroy", Gtk.main_quit)
w.show_all()
w.present()
Gtk.main()
)py"});
        app_.waitForStarted();
        // GTK makes more than one window of that name; only the mapped one can take the focus.
        spinUntil(
            [this] {
                window_ = xdotool({"search", "--onlyvisible", "--name", "^FrontTarget$"}).section('\n', 0, 0);
                return !window_.isEmpty();
            },
            10000);
        spinUntil(
            [this] {
                xdotool({"windowactivate", "--sync", window_});
                return activeWindow() == window_;
            },
            5000);
    }
    ~FrontWindow() {
        app_.terminate();
        if (!app_.waitForFinished(3000)) app_.kill();
        app_.waitForFinished();
    }
    const QString& id() const { return window_; }

private:
    QProcess app_;
    QString window_;
};
