/*
 * Compares GlobalHotKeys with the X server the tests run on. The first two tests translate key
 * codes to X keycodes and back, taking the expected keycodes from Xlib at run time, so they hold
 * for whatever keymap is loaded. The last test registers a combination twice, releases it and
 * registers it again. A registration stays in force until its ref is given to unregisterHotKey, so
 * what a test registers it also has to release.
 */
#include "platform/GlobalHotKeys.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

// Xlib last: its macros clash with Qt's names.
#include <X11/Xlib.h>

namespace {

using platform::GlobalHotKeys;

Display* display() {
    // The interface is null when Qt runs on a platform plugin other than X11; the caller's
    // ASSERT_NE then stops the test before Xlib gets a null display.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

TEST(GlobalHotKeysTest, VirtualKeyCodesNameTheSameKeysAsTheKeyboardInUse) {
    Display* d = display();
    ASSERT_NE(d, nullptr);
    struct Row {
        std::uint32_t keyCode;
        const char* keysym;
    };
    for (const Row& row :
         {Row{0, "a"},       Row{15, "r"},         Row{11, "b"},         Row{3, "f"},       Row{8, "c"},
          Row{18, "1"},      Row{29, "0"},         Row{24, "equal"},     Row{50, "grave"},  Row{49, "space"},
          Row{36, "Return"}, Row{48, "Tab"},       Row{51, "BackSpace"}, Row{53, "Escape"}, Row{117, "Delete"},
          Row{115, "Home"},  Row{122, "F1"},       Row{96, "F5"},        Row{111, "F12"},   Row{123, "Left"},
          Row{126, "Up"},    Row{82, "KP_Insert"}, Row{76, "KP_Enter"}}) {
        const std::optional<std::uint8_t> keycode = GlobalHotKeys::x11Keycode(row.keyCode);
        ASSERT_TRUE(keycode) << row.keysym;
        EXPECT_EQ(*keycode, XKeysymToKeycode(d, XStringToKeysym(row.keysym))) << row.keysym;
        // Both directions are checked per row: 15 has to give the server's keycode for "r", and
        // that keycode has to give 15 again.
        EXPECT_EQ(GlobalHotKeys::virtualKeyCode(*keycode), row.keyCode) << row.keysym;
    }
    // Modifier keys and codes without a key have no counterpart.
    EXPECT_EQ(GlobalHotKeys::x11Keycode(55), std::nullopt);
    EXPECT_EQ(GlobalHotKeys::x11Keycode(52), std::nullopt);
    EXPECT_EQ(GlobalHotKeys::virtualKeyCode(XKeysymToKeycode(d, XStringToKeysym("Control_L"))), std::nullopt);
}

TEST(GlobalHotKeysTest, EveryMappedKeyMapsBack) {
    for (std::uint32_t keyCode = 0; keyCode < 128; ++keyCode) {
        // Codes without a key are skipped. Two codes sharing one keycode would fail here, since
        // the way back can return just one of them.
        if (const auto keycode = GlobalHotKeys::x11Keycode(keyCode)) {
            EXPECT_EQ(GlobalHotKeys::virtualKeyCode(*keycode), keyCode) << keyCode;
        }
    }
}

// Ctrl+Alt+Shift+F9: none of the application's defaults, which other tests grab meanwhile.
constexpr std::uint32_t kF9 = 101, kCtrlAltShift = 0x1A00;

TEST(GlobalHotKeysTest, RefusesWhatThisProcessHoldsAndKeysItCannotName) {
    const GlobalHotKeys::Registration first = GlobalHotKeys::registerHotKey(kF9, kCtrlAltShift, 1);
    ASSERT_EQ(first.status, 0);
    // Same key and modifiers with a different third argument, so the refusal has to come from the
    // combination itself.
    const GlobalHotKeys::Registration again = GlobalHotKeys::registerHotKey(kF9, kCtrlAltShift, 2);
    EXPECT_EQ(again.status, GlobalHotKeys::kHeldByThisProcess);
    EXPECT_FALSE(again.ref);
    GlobalHotKeys::unregisterHotKey(*first.ref);

    const GlobalHotKeys::Registration afterwards = GlobalHotKeys::registerHotKey(kF9, kCtrlAltShift, 2);
    EXPECT_EQ(afterwards.status, 0);
    // Released again so that the combination is free for whatever runs next in this process.
    if (afterwards.ref) GlobalHotKeys::unregisterHotKey(*afterwards.ref);

    const GlobalHotKeys::Registration unknown = GlobalHotKeys::registerHotKey(52, kCtrlAltShift, 3);
    EXPECT_EQ(unknown.status, GlobalHotKeys::kUnknownKey);
    EXPECT_FALSE(unknown.ref);
}

}  // namespace
