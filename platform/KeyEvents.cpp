/*
 * Sends Control+C through XTest, reads the modifier state and finds out when another application
 * has worked through the keys. Two X connections take part: a Display for keys and modifiers, and
 * an xcb connection in Pings for pings and their answers. The server keeps order only within one
 * connection, so whenKeysTaken syncs the first before it pings on the second. A ping waits in
 * waiting_ under its serial until the answer or the time limit brings it to finish. No lock guards
 * this state, so the calls, the notifier and the limits must share one thread.
 */
#include "platform/KeyEvents.h"

#include <QSocketNotifier>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>
#include <xcb/xcb.h>

#include "platform/Dispatch.h"

namespace platform {
namespace {

// The evdev keycode of the key in the C position, for layouts without a Latin "c".
constexpr unsigned int cKeyPosition = 54;

// The keys held down now that set Shift, Control, Alt or Super.
std::vector<KeyCode> heldModifierKeys(Display* dpy) {
    // One bit for each of 256 keycodes: keycode 50 is bit 2 of byte 6, since 50 / 8 is 6 and 50 %
    // 8 is 2.
    char down[32];
    XQueryKeymap(dpy, down);
    XModifierKeymap* map = XGetModifierMapping(dpy);
    std::vector<KeyCode> held;
    if (!map) return held;
    // Each modifier has a row of max_keypermod slots, with 0 in the unused ones. Caps Lock's row
    // is left out, so its key is never let go and pressed again. A keycode that stands in several
    // slots is taken once, or the caller would release and press it twice.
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

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// _NET_WM_PING on a connection of its own, which watches the root window for the answers.
class Pings {
public:
    void send(std::uint32_t window, double limitSeconds, std::function<void(bool)> done) {
        if (!connect() || !takesPings(window)) {
            Dispatch::post([done = std::move(done)] { done(false); });
            return;
        }
        const std::uint32_t serial = ++serial_;
        xcb_client_message_event_t ping{};
        ping.response_type = XCB_CLIENT_MESSAGE;
        ping.format = 32;
        ping.window = window;
        ping.type = protocols_;
        ping.data.data32[0] = ping_;
        ping.data.data32[1] = serial;  // handed back unchanged; stands in for the timestamp
        ping.data.data32[2] = window;
        // With an empty event mask the server delivers the message to the client that created the
        // window, whatever events that client has selected.
        xcb_send_event(conn_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ping));
        xcb_flush(conn_);
        // The entry must be stored before readAnswers runs, so that an answer already queued finds
        // it. The limit captures this, so the object has to outlive every ping it sends.
        waiting_[serial] = {std::move(done), Dispatch::after(limitSeconds, [this, serial] { finish(serial, false); })};
        readAnswers();  // the round trips above may have queued events that the notifier will not see
    }

private:
    struct Waiting {
        std::function<void(bool)> done;
        WorkItem limit;
    };

    // Keeps a working connection and replaces a broken one. Pings sent on the old connection stay
    // in waiting_ and end with false at their limit; serial_ counts on, so new pings do not take
    // their numbers.
    bool connect() {
        if (conn_ && !xcb_connection_has_error(conn_)) return true;
        if (conn_) xcb_disconnect(conn_);
        notifier_.reset();
        int screen = 0;
        conn_ = xcb_connect(nullptr, &screen);
        // xcb_connect returns an object even when it fails, so this check is what tells. The
        // failed object stays in conn_, and the next call frees it and tries again.
        if (xcb_connection_has_error(conn_)) return false;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn_));
        for (int i = 0; i < screen && it.rem; ++i) xcb_screen_next(&it);
        // Answers go to the root window, for its structure (Qt) or its children's (GTK).
        const std::uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(conn_, it.data->root, XCB_CW_EVENT_MASK, &events);
        protocols_ = atom("WM_PROTOCOLS");
        ping_ = atom("_NET_WM_PING");
        notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(conn_), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readAnswers(); });
        return !xcb_connection_has_error(conn_);
    }

    xcb_atom_t atom(const char* name) {
        Reply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
                                  nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    bool takesPings(std::uint32_t window) {
        Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(conn_, xcb_get_property(conn_, 0, window, protocols_, XCB_ATOM_ATOM, 0, 64),
                                   nullptr),
            &std::free);
        // A window without the property gives format 0, and one that no longer exists gives no
        // reply; both count as taking no pings.
        if (!reply || reply->format != 32) return false;
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
        return std::find(atoms, atoms + count, ping_) != atoms + count;
    }

    void readAnswers() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(conn_)) {
            // The top bit marks events sent by another client: a client message is type 33 and
            // such an answer arrives as 161, so the bit is masked off before comparing.
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* answer = reinterpret_cast<xcb_client_message_event_t*>(event);
                if (answer->type == protocols_ && answer->data.data32[0] == ping_) finish(answer->data.data32[1], true);
            }
            std::free(event);
        }
    }

    // Both the answer and the limit end here, and whichever comes second finds no entry and does
    // nothing. The entry leaves the map before done runs, because done may send a new ping and
    // change the map.
    void finish(std::uint32_t serial, bool answered) {
        const auto found = waiting_.find(serial);
        if (found == waiting_.end()) return;
        Waiting waiting = std::move(found->second);
        waiting_.erase(found);
        waiting.limit.cancel();
        waiting.done(answered);
    }

    xcb_connection_t* conn_ = nullptr;
    std::unique_ptr<QSocketNotifier> notifier_;
    xcb_atom_t protocols_ = XCB_ATOM_NONE;
    xcb_atom_t ping_ = XCB_ATOM_NONE;
    std::uint32_t serial_ = 0;
    std::map<std::uint32_t, Waiting> waiting_;
};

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
        // With Shift and Alt held, the events are Shift up, Alt up, Control down, C down, C up,
        // Control up, Shift down, Alt down. A Control key the user holds is also let go first, so
        // the chord starts with a fresh press.
        for (KeyCode code : held) XTestFakeKeyEvent(dpy, code, False, CurrentTime);
        XTestFakeKeyEvent(dpy, control, True, CurrentTime);
        XTestFakeKeyEvent(dpy, c, True, CurrentTime);
        XTestFakeKeyEvent(dpy, c, False, CurrentTime);
        XTestFakeKeyEvent(dpy, control, False, CurrentTime);
        for (KeyCode code : held) XTestFakeKeyEvent(dpy, code, True, CurrentTime);
        XFlush(dpy);
    }

    void whenKeysTaken(std::uint32_t window, double limitSeconds, std::function<void(bool)> done) override {
        // The keys go out before the ping, so an answer comes after they were read.
        if (Display* dpy = display()) XSync(dpy, False);
        pings_.send(window, limitSeconds, std::move(done));
    }

private:
    // Opened on first use; none without a display or without the XTest extension.
    Display* display() {
        // The first attempt decides: a failed open leaves dpy_ null with opened_ set, and later
        // calls return null without trying again.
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
    Pings pings_;
};

}  // namespace

// Bits without a portable flag, such as mouse buttons and the lock keys, are dropped: state 0x15
// (Shift 0x1, Control 0x4, Mod2 0x10) gives 0x20000 | 0x40000 = 0x60000.
std::uint32_t modifierFlagsFromX11(unsigned int state) {
    std::uint32_t flags = 0;
    if (state & ShiftMask) flags |= KeyEvents::shift;
    if (state & ControlMask) flags |= KeyEvents::control;
    if (state & Mod1Mask) flags |= KeyEvents::option;
    if (state & Mod4Mask) flags |= KeyEvents::command;
    return flags;
}

KeyEvents& KeyEvents::shared() {
    // Never deleted, so the pending limits and the notifier that point into it cannot outlive it,
    // and nothing is torn down at exit after the Qt application has gone.
    static X11KeyEvents* events = new X11KeyEvents;
    return *events;
}

}  // namespace platform
