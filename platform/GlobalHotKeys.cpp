#include "platform/GlobalHotKeys.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <array>
#include <cstdlib>
#include <linux/input-event-codes.h>
#include <map>
#include <utility>
#include <xcb/xcb.h>

#include "platform/Dispatch.h"

// Xlib last: its macros (None, Bool, KeyPress...) clash with Qt's names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace platform {
namespace {

// Virtual key code -> Linux input (evdev) code of the key in the same place.
constexpr std::pair<std::uint32_t, std::uint16_t> kKeys[] = {
    {0, KEY_A},           {1, KEY_S},          {2, KEY_D},          {3, KEY_F},          {4, KEY_H},
    {5, KEY_G},           {6, KEY_Z},          {7, KEY_X},          {8, KEY_C},          {9, KEY_V},
    {10, KEY_102ND},      {11, KEY_B},         {12, KEY_Q},         {13, KEY_W},         {14, KEY_E},
    {15, KEY_R},          {16, KEY_Y},         {17, KEY_T},         {18, KEY_1},         {19, KEY_2},
    {20, KEY_3},          {21, KEY_4},         {22, KEY_6},         {23, KEY_5},         {24, KEY_EQUAL},
    {25, KEY_9},          {26, KEY_7},         {27, KEY_MINUS},     {28, KEY_8},         {29, KEY_0},
    {30, KEY_RIGHTBRACE}, {31, KEY_O},         {32, KEY_U},         {33, KEY_LEFTBRACE}, {34, KEY_I},
    {35, KEY_P},          {36, KEY_ENTER},     {37, KEY_L},         {38, KEY_J},         {39, KEY_APOSTROPHE},
    {40, KEY_K},          {41, KEY_SEMICOLON}, {42, KEY_BACKSLASH}, {43, KEY_COMMA},     {44, KEY_SLASH},
    {45, KEY_N},          {46, KEY_M},         {47, KEY_DOT},       {48, KEY_TAB},       {49, KEY_SPACE},
    {50, KEY_GRAVE},      {51, KEY_BACKSPACE}, {53, KEY_ESC},       {64, KEY_F17},       {65, KEY_KPDOT},
    {67, KEY_KPASTERISK}, {69, KEY_KPPLUS},    {71, KEY_NUMLOCK},   {72, KEY_VOLUMEUP},  {73, KEY_VOLUMEDOWN},
    {74, KEY_MUTE},       {75, KEY_KPSLASH},   {76, KEY_KPENTER},   {78, KEY_KPMINUS},   {79, KEY_F18},
    {80, KEY_F19},        {81, KEY_KPEQUAL},   {82, KEY_KP0},       {83, KEY_KP1},       {84, KEY_KP2},
    {85, KEY_KP3},        {86, KEY_KP4},       {87, KEY_KP5},       {88, KEY_KP6},       {89, KEY_KP7},
    {90, KEY_F20},        {91, KEY_KP8},       {92, KEY_KP9},       {96, KEY_F5},        {97, KEY_F6},
    {98, KEY_F7},         {99, KEY_F3},        {100, KEY_F8},       {101, KEY_F9},       {103, KEY_F11},
    {105, KEY_F13},       {106, KEY_F16},      {107, KEY_F14},      {109, KEY_F10},      {111, KEY_F12},
    {113, KEY_F15},       {114, KEY_INSERT},   {115, KEY_HOME},     {116, KEY_PAGEUP},   {117, KEY_DELETE},
    {118, KEY_F4},        {119, KEY_END},      {120, KEY_F2},       {121, KEY_PAGEDOWN}, {122, KEY_F1},
    {123, KEY_LEFT},      {124, KEY_RIGHT},    {125, KEY_DOWN},     {126, KEY_UP},
};

// X servers with evdev key codes (every current one) number keys 8 above the kernel.
constexpr std::uint32_t kEvdevOffset = 8;

struct Connection {
    Display* display = nullptr;
    xcb_connection_t* xcb = nullptr;
    xcb_window_t root = 0;
};

std::optional<Connection> connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display() || !x11->connection()) return std::nullopt;
    return Connection{x11->display(), x11->connection(), static_cast<xcb_window_t>(XDefaultRootWindow(x11->display()))};
}

// The modifier bit a key sets in this keymap, or the usual one when it sets none.
std::uint16_t modifierOf(Display* display, KeySym key, std::uint16_t usual) {
    const auto mask = static_cast<std::uint16_t>(XkbKeysymToModifiers(display, key));
    return mask ? mask : usual;
}

struct ModifierBits {
    std::uint16_t alt = Mod1Mask, super = Mod4Mask, numLock = Mod2Mask;
    std::uint16_t significant() const { return ShiftMask | ControlMask | alt | super; }
};

ModifierBits& modifierBits() {
    static ModifierBits bits;
    return bits;
}

void readModifierBits(Display* display) {
    modifierBits() = {modifierOf(display, XK_Alt_L, Mod1Mask), modifierOf(display, XK_Super_L, Mod4Mask),
                      modifierOf(display, XK_Num_Lock, Mod2Mask)};
}

std::uint16_t x11Modifiers(std::uint32_t mask) {
    const ModifierBits& bits = modifierBits();
    std::uint16_t x = 0;
    if (mask & GlobalHotKeys::kControl) x |= ControlMask;
    if (mask & GlobalHotKeys::kOption) x |= bits.alt;
    if (mask & GlobalHotKeys::kShift) x |= ShiftMask;
    if (mask & GlobalHotKeys::kCommand) x |= bits.super;
    return x;
}

// A grab holds only for the exact modifier state, so each lock state needs one of its own.
std::array<std::uint16_t, 4> lockVariants(std::uint16_t modifiers) {
    const std::uint16_t num = modifierBits().numLock;
    return {modifiers, static_cast<std::uint16_t>(modifiers | num), static_cast<std::uint16_t>(modifiers | LockMask),
            static_cast<std::uint16_t>(modifiers | num | LockMask)};
}

using Grab = std::pair<std::uint8_t, std::uint16_t>;  // keycode, modifiers without lock bits

class PressFilter;

// Every hot key of the process in one place: the grabs it holds with the number of each, what a
// press of each number runs, and the one filter that watches for the presses.
struct Registry {
    std::map<Grab, std::uint32_t> grabs;
    std::map<std::uint32_t, std::function<void()>> actions;
    PressFilter* filter = nullptr;  // made at the first grab, lives as long as the process
};

Registry& registry() {
    static Registry hotKeys;
    return hotKeys;
}

// The action runs after the event has been handled; it is looked up then, so an action set in
// between is the one that runs.
void runAction(std::uint32_t number) {
    Dispatch::post([number] {
        const auto it = registry().actions.find(number);
        if (it != registry().actions.end() && it->second) it->second();
    });
}

void ungrab(const Connection& c, const Grab& grab) {
    for (std::uint16_t mods : lockVariants(grab.second)) xcb_ungrab_key(c.xcb, grab.first, c.root, mods);
    xcb_flush(c.xcb);
}

// The checked request reports a refusal (BadAccess when another client holds the key) at
// once; the unchecked one would fail silently.
int grab(const Connection& c, const Grab& grab) {
    std::array<xcb_void_cookie_t, 4> cookies{};
    const auto variants = lockVariants(grab.second);
    for (std::size_t i = 0; i < variants.size(); ++i)
        cookies[i] =
            xcb_grab_key_checked(c.xcb, 1, c.root, variants[i], grab.first, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    int status = 0;
    for (xcb_void_cookie_t cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(c.xcb, cookie)) {
            if (status == 0) status = error->error_code;
            std::free(error);
        }
    }
    if (status != 0) ungrab(c, grab);
    return status;
}

// Holding a combination down makes the server repeat it as a release and a press at the same
// time; a hot key fires once per press of the key, so such presses are dropped.
class PressFilter : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const std::uint8_t kind = event->response_type & 0x7f;
        if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE) return false;
        // Press and release events share one layout.
        const auto* key = static_cast<const xcb_key_press_event_t*>(message);
        if (key->event != key->root) return false;
        if (kind == XCB_KEY_RELEASE) {
            lastRelease_ = {key->detail, key->time};
            return false;
        }
        const auto mods = static_cast<std::uint16_t>(key->state & modifierBits().significant());
        const auto it = registry().grabs.find({key->detail, mods});
        if (it == registry().grabs.end()) return false;
        const bool repeat = lastRelease_ == std::pair{key->detail, key->time};
        if (!repeat) runAction(it->second);
        return true;
    }

private:
    std::pair<xcb_keycode_t, xcb_timestamp_t> lastRelease_{0, 0};
};

}  // namespace

GlobalHotKeys::Registration GlobalHotKeys::registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                                          std::uint32_t number) {
    const std::optional<Connection> c = connection();
    if (!c) return {kNoDisplay, std::nullopt};
    const std::optional<std::uint8_t> keycode = x11Keycode(keyCode);
    if (!keycode) return {kUnknownKey, std::nullopt};
    readModifierBits(c->display);
    const Grab key{*keycode, x11Modifiers(modifiers)};
    // The server lets one client grab a combination twice, so our own clashes are caught here.
    if (registry().grabs.count(key)) return {kHeldByThisProcess, std::nullopt};
    if (const int status = grab(*c, key)) return {status, std::nullopt};
    registry().grabs.emplace(key, number);
    if (!registry().filter) {
        registry().filter = new PressFilter;
        qGuiApp->installNativeEventFilter(registry().filter);
    }
    return {0, Ref{key.first, key.second}};
}

void GlobalHotKeys::unregisterHotKey(Ref ref) {
    const Grab key{ref.keycode, ref.modifiers};
    if (!registry().grabs.erase(key)) return;
    if (const std::optional<Connection> c = connection()) ungrab(*c, key);
}

void GlobalHotKeys::setAction(std::uint32_t number, std::function<void()> onPress) {
    registry().actions[number] = std::move(onPress);
}

std::optional<std::uint8_t> GlobalHotKeys::x11Keycode(std::uint32_t keyCode) {
    for (const auto& [virtualKey, evdev] : kKeys)
        if (virtualKey == keyCode) return static_cast<std::uint8_t>(evdev + kEvdevOffset);
    return std::nullopt;
}

std::optional<std::uint32_t> GlobalHotKeys::virtualKeyCode(std::uint32_t x11Keycode) {
    for (const auto& [virtualKey, evdev] : kKeys)
        if (evdev + kEvdevOffset == x11Keycode) return virtualKey;
    return std::nullopt;
}

}  // namespace platform
