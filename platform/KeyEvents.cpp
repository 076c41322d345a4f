#include "platform/KeyEvents.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace platform {
namespace {

// The evdev keycode of the key in the C position, for layouts without a Latin "c".
constexpr unsigned int cKeyPosition = 54;

class X11KeyEvents final : public KeyEvents {
public:
    std::uint32_t modifierFlags() override {
        Display* dpy = display();
        if (!dpy) return 0;
        Window root, child;
        int rootX, rootY, x, y;
        unsigned int mask = 0;
        XQueryPointer(dpy, DefaultRootWindow(dpy), &root, &child, &rootX, &rootY, &x, &y, &mask);
        return modifierFlagsFromX11(mask);
    }

    void postCopyChord() override {
        Display* dpy = display();
        if (!dpy) return;
        const unsigned int control = XKeysymToKeycode(dpy, XK_Control_L);
        unsigned int c = XKeysymToKeycode(dpy, XK_c);
        if (c == 0) c = cKeyPosition;
        if (control == 0) return;
        XTestFakeKeyEvent(dpy, control, True, CurrentTime);
        XTestFakeKeyEvent(dpy, c, True, CurrentTime);
        XTestFakeKeyEvent(dpy, c, False, CurrentTime);
        XTestFakeKeyEvent(dpy, control, False, CurrentTime);
        XFlush(dpy);
    }

private:
    // Opened on first use; none without a display or without the XTest extension.
    Display* display() {
        if (!opened_) {
            opened_ = true;
            dpy_ = XOpenDisplay(nullptr);
            int event, error, major, minor;
            if (dpy_ && !XTestQueryExtension(dpy_, &event, &error, &major, &minor)) {
                XCloseDisplay(dpy_);
                dpy_ = nullptr;
            }
        }
        return dpy_;
    }

    bool opened_ = false;
    Display* dpy_ = nullptr;
};

}  // namespace

std::uint32_t modifierFlagsFromX11(unsigned int state) {
    std::uint32_t flags = 0;
    if (state & ShiftMask) flags |= KeyEvents::shift;
    if (state & ControlMask) flags |= KeyEvents::control;
    if (state & Mod1Mask) flags |= KeyEvents::option;
    if (state & Mod4Mask) flags |= KeyEvents::command;
    return flags;
}

KeyEvents& KeyEvents::system() {
    static X11KeyEvents* events = new X11KeyEvents;
    return *events;
}

}  // namespace platform
