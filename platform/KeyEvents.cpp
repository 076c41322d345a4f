#include "platform/KeyEvents.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <algorithm>
#include <vector>

namespace platform {
namespace {

// The evdev keycode of the key in the C position, for layouts without a Latin "c".
constexpr unsigned int cKeyPosition = 54;

// The keys held down now that set Shift, Control, Alt or Super.
std::vector<KeyCode> heldModifierKeys(Display* dpy) {
    char down[32];
    XQueryKeymap(dpy, down);
    XModifierKeymap* map = XGetModifierMapping(dpy);
    std::vector<KeyCode> held;
    if (!map) return held;
    for (int modifier : {ShiftMapIndex, ControlMapIndex, Mod1MapIndex, Mod4MapIndex}) {
        for (int i = 0; i < map->max_keypermod; ++i) {
            const KeyCode code = map->modifiermap[modifier * map->max_keypermod + i];
            if (code && (down[code / 8] & (1 << (code % 8))) && std::find(held.begin(), held.end(), code) == held.end())
                held.push_back(code);
        }
    }
    XFreeModifiermap(map);
    return held;
}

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
        // The chord carries Control alone: keys still held from the shortcut are let go for it,
        // then pressed again, since the user still holds them.
        const std::vector<KeyCode> held = heldModifierKeys(dpy);
        for (KeyCode code : held) XTestFakeKeyEvent(dpy, code, False, CurrentTime);
        XTestFakeKeyEvent(dpy, control, True, CurrentTime);
        XTestFakeKeyEvent(dpy, c, True, CurrentTime);
        XTestFakeKeyEvent(dpy, c, False, CurrentTime);
        XTestFakeKeyEvent(dpy, control, False, CurrentTime);
        for (KeyCode code : held) XTestFakeKeyEvent(dpy, code, True, CurrentTime);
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
