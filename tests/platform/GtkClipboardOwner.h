#pragma once
// A GTK application that owns the clipboard, with a text or an image, until it is ended. GTK
// serves an image in every format its image loaders can write, each encoded when asked for.
#include <QProcess>
#include <QSize>
#include <QString>
#include <memory>

#include "support/EventLoop.h"

class GtkClipboardOwner {
public:
    static GtkClipboardOwner text(const QString& text) {
        return GtkClipboardOwner("Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).set_text(sys.argv[1], -1)", {text});
    }
    // An image of one colour.
    static GtkClipboardOwner image(QSize size) {
        return GtkClipboardOwner(R"py(
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf
image = GdkPixbuf.Pixbuf.new(GdkPixbuf.Colorspace.RGB, False, 8, int(sys.argv[1]), int(sys.argv[2]))
image.fill(0x3366aaff)
Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).set_image(image)
)py",
                                 {QString::number(size.width()), QString::number(size.height())});
    }

    GtkClipboardOwner(GtkClipboardOwner&& other) noexcept : app_(std::move(other.app_)) {}
    ~GtkClipboardOwner() {
        if (!app_) return;
        app_->kill();
        app_->waitForFinished();
    }

private:
    GtkClipboardOwner(const QString& take, const QStringList& arguments) : app_(std::make_unique<QProcess>()) {
        const QString script =
            "import sys, gi\n"
            "gi.require_version('Gtk', '3.0')\n"
            "from gi.repository import Gtk, Gdk\n" +
            take +
            "\nprint('ready', flush=True)\n"
            "Gtk.main()\n";
        app_->start("/usr/bin/python3", QStringList{"-c", script} + arguments);
        app_->waitForStarted();
        spinUntil([&] { return app_->canReadLine() || app_->state() != QProcess::Running; }, 10000);
    }

    std::unique_ptr<QProcess> app_;
};
