// Hot keys against the real X server of the test session: presses made with xdotool, and a
// second X client (a small Python program on libX11) that holds the focus and grabs keys.
#include "window_kit/HotKey.h"

#include <QProcess>
#include <gtest/gtest.h>

#include "platform/FrontWindow.h"
#include "reading/Log.h"
#include "support/EventLoop.h"
#include "support/TestFiles.h"
#include "window_kit/ShortcutStore.h"

namespace {

// Opens a window of its own (which takes the focus) and answers "grab <keysym> <mask>" and
// "ungrab <keysym> <mask>" with "<command> <X error code or 0>".
const char* const kHolderScript = R"PY(
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
vp, ul = ctypes.c_void_p, ctypes.c_ulong
x.XOpenDisplay.restype = vp; x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ul; x.XDefaultRootWindow.argtypes = [vp]
x.XStringToKeysym.restype = ul; x.XStringToKeysym.argtypes = [ctypes.c_char_p]
x.XKeysymToKeycode.restype = ctypes.c_ubyte; x.XKeysymToKeycode.argtypes = [vp, ul]
x.XCreateSimpleWindow.restype = ul
x.XCreateSimpleWindow.argtypes = [vp, ul, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ul, ul]
x.XStoreName.argtypes = [vp, ul, ctypes.c_char_p]
x.XMapWindow.argtypes = [vp, ul]
x.XSync.argtypes = [vp, ctypes.c_int]
x.XGrabKey.argtypes = [vp, ctypes.c_int, ctypes.c_uint, ul, ctypes.c_int, ctypes.c_int, ctypes.c_int]
x.XUngrabKey.argtypes = [vp, ctypes.c_int, ctypes.c_uint, ul]

class XErrorEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("display", vp), ("resourceid", ul), ("serial", ul),
                ("error_code", ctypes.c_ubyte), ("request_code", ctypes.c_ubyte), ("minor_code", ctypes.c_ubyte)]
errors = []
def on_error(display, event):
    errors.append(ctypes.cast(event, ctypes.POINTER(XErrorEvent)).contents.error_code)
    return 0
handler = ctypes.CFUNCTYPE(ctypes.c_int, vp, vp)(on_error)
x.XSetErrorHandler(handler)

d = x.XOpenDisplay(None)
root = x.XDefaultRootWindow(d)
w = x.XCreateSimpleWindow(d, root, 100, 100, 320, 200, 0, 0, 0xffffff)
x.XStoreName(d, w, b"qv-key-holder")
x.XSelectInput.argtypes = [vp, ul, ctypes.c_long]
x.XNextEvent.argtypes = [vp, vp]
x.XSelectInput(d, w, 1 << 17)  # StructureNotifyMask
x.XMapWindow(d, w)
# The window manager maps the window a little later: only then can it be activated.
event = (ctypes.c_long * 24)()
while True:
    x.XNextEvent(d, event)
    if ctypes.cast(event, ctypes.POINTER(ctypes.c_int))[0] == 19:  # MapNotify
        break
print("window", w, flush=True)
for line in sys.stdin:
    command, keysym, mask = line.split()
    code, mask = x.XKeysymToKeycode(d, x.XStringToKeysym(keysym.encode())), int(mask)
    del errors[:]
    for lock in (0, 0x10, 0x2, 0x12):
        if command == "grab":
            x.XGrabKey(d, code, mask | lock, root, 1, 1, 1)
        else:
            x.XUngrabKey(d, code, mask | lock, root)
    x.XSync(d, 0)
    print(command, errors[0] if errors else 0, flush=True)
)PY";

constexpr int kControlAltX11 = 0x4 | 0x8;

class KeyHolder {
public:
    KeyHolder() {
        process_.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kHolderScript)});
        const QString first = line();
        if (first.startsWith(QLatin1String("window "))) window_ = first.mid(7);
    }
    ~KeyHolder() {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(2000)) process_.kill();
        process_.waitForFinished(1000);
    }

    const QString& window() const { return window_; }

    // The X error code of the request, 0 when it succeeded, -1 when the holder did not answer.
    int request(const QString& command, const QString& keysym, int mask) {
        process_.write(QStringLiteral("%1 %2 %3\n").arg(command, keysym).arg(mask).toUtf8());
        const QStringList answer = line().split(' ');
        return answer.size() == 2 && answer[0] == command ? answer[1].toInt() : -1;
    }

private:
    QString line() {
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(5000)) return {};
        return QString::fromUtf8(process_.readLine()).trimmed();
    }

    QProcess process_;
    QString window_;
};

QString run(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(5000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

void press(const QString& keys) { run(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}); }

// Presses until done() holds: a press is lost when a test running beside this one holds a
// modifier at the same moment (the X server has one keyboard).
template <typename Pred>
bool pressUntil(const QString& keys, Pred done) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        press(keys);
        if (spinUntil(done, 1500)) return true;
    }
    return false;
}

// Waits long enough for a press to have arrived, so that its absence means something.
void settle() {
    spinUntil([] { return false; }, 400);
}

QString logText() {
    Log::flush();
    return readText(Log::dir() + "/app.log");
}

struct HotKeyTest : testing::Test {
    DesktopLock desktop;  // these tests activate a window and type
    KeyHolder holder;
    int presses = 0;
    HotKey::Combo read = ShortcutStore::combo(ShortcutAction::read);

    void SetUp() override {
        ASSERT_FALSE(holder.window().isEmpty()) << "the holder program did not start";
        // A window manager that is still busy with the new window may drop the first request.
        const bool active = spinUntil([this] {
            run(QStringLiteral("xdotool"),
                {QStringLiteral("windowactivate"), QStringLiteral("--sync"), holder.window()});
            return run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}) == holder.window();
        });
        ASSERT_TRUE(active) << "the holder window never became active";
    }
};

TEST_F(HotKeyTest, PressRunsTheHandlerOnceWhileAnotherWindowHasFocusAndNothingAfterUnregister) {
    HotKey hotKey(1, [this] { ++presses; });
    ASSERT_TRUE(hotKey.registerCombo(read));
    EXPECT_TRUE(hotKey.isActive());

    EXPECT_TRUE(pressUntil(QStringLiteral("ctrl+alt+r"), [&] { return presses > 0; }));
    settle();
    EXPECT_EQ(presses, 1);

    // The grab must hold in every lock state, not only the one it was made in.
    press(QStringLiteral("Num_Lock"));
    EXPECT_TRUE(pressUntil(QStringLiteral("ctrl+alt+r"), [&] { return presses == 2; }));
    press(QStringLiteral("Num_Lock"));

    hotKey.unregister();
    EXPECT_FALSE(hotKey.isActive());
    ASSERT_TRUE(hotKey.combo());
    EXPECT_EQ(hotKey.combo()->id, QStringLiteral("ctrl-opt-r"));
    press(QStringLiteral("ctrl+alt+r"));
    settle();
    EXPECT_EQ(presses, 2);
}

TEST_F(HotKeyTest, CombinationHeldByAnotherClientIsRefusedWithItsStatus) {
    ASSERT_EQ(holder.request("grab", "r", kControlAltX11), 0);
    HotKey hotKey(1, [this] { ++presses; });
    EXPECT_FALSE(hotKey.registerCombo(read));
    EXPECT_FALSE(hotKey.isActive());
    ASSERT_TRUE(hotKey.combo());
    EXPECT_EQ(hotKey.combo()->label, QStringLiteral("Ctrl+Alt+R"));
    EXPECT_TRUE(logText().contains("shortcut Ctrl+Alt+R register status 10\n"));

    // Nothing of the failed attempt stays behind: once the other client lets go, it works.
    ASSERT_EQ(holder.request("ungrab", "r", kControlAltX11), 0);
    EXPECT_TRUE(hotKey.registerCombo(read));
    EXPECT_TRUE(logText().contains("shortcut Ctrl+Alt+R register status 0\n"));
    EXPECT_TRUE(pressUntil(QStringLiteral("ctrl+alt+r"), [&] { return presses == 1; }));
}

TEST_F(HotKeyTest, RegisteringTwiceLeavesExactlyOneGrab) {
    HotKey hotKey(1, [this] { ++presses; });
    ASSERT_TRUE(hotKey.registerCombo(read));
    ASSERT_TRUE(hotKey.registerCombo(read));
    EXPECT_TRUE(pressUntil(QStringLiteral("ctrl+alt+r"), [&] { return presses > 0; }));
    settle();
    EXPECT_EQ(presses, 1);

    // One unregister frees the combination for everybody.
    hotKey.unregister();
    EXPECT_EQ(holder.request("grab", "r", kControlAltX11), 0);
    EXPECT_EQ(holder.request("ungrab", "r", kControlAltX11), 0);
}

TEST_F(HotKeyTest, SecondHotKeyOfThisProcessCannotTakeTheSameCombination) {
    int otherPresses = 0;
    HotKey first(1, [this] { ++presses; });
    HotKey second(2, [&] { ++otherPresses; });
    ASSERT_TRUE(first.registerCombo(read));
    EXPECT_FALSE(second.registerCombo(read));
    EXPECT_TRUE(logText().contains("shortcut Ctrl+Alt+R register status -3\n"));
    EXPECT_TRUE(first.isActive());

    EXPECT_TRUE(pressUntil(QStringLiteral("ctrl+alt+r"), [&] { return presses == 1; }));
    settle();
    EXPECT_EQ(otherPresses, 0);
}

TEST_F(HotKeyTest, HoldingTheKeysDownIsOnePress) {
    HotKey hotKey(1, [this] { ++presses; });
    ASSERT_TRUE(hotKey.registerCombo(read));
    for (int attempt = 0; attempt < 3 && presses == 0; ++attempt) {  // see pressUntil
        run(QStringLiteral("xdotool"), {QStringLiteral("keydown"), QStringLiteral("ctrl+alt+r")});
        spinUntil([] { return false; }, 1500);  // past the keyboard's repeat delay
        run(QStringLiteral("xdotool"), {QStringLiteral("keyup"), QStringLiteral("ctrl+alt+r")});
        settle();
    }
    EXPECT_EQ(presses, 1);
    EXPECT_TRUE(pressUntil(QStringLiteral("ctrl+alt+r"), [&] { return presses == 2; }));
}

TEST_F(HotKeyTest, EachHotKeyRunsItsOwnHandler) {
    int boldPresses = 0, followPresses = 0;
    HotKey readKey(1, [this] { ++presses; });
    HotKey boldKey(2, [&] { ++boldPresses; });
    HotKey followKey(3, [&] { ++followPresses; });
    ASSERT_TRUE(readKey.registerCombo(read));
    ASSERT_TRUE(boldKey.registerCombo(ShortcutStore::combo(ShortcutAction::bold)));
    ASSERT_TRUE(followKey.registerCombo({"custom-40-768", 40, 0x300, "Shift+Super+K"}));
    EXPECT_TRUE(pressUntil(QStringLiteral("ctrl+alt+b"), [&] { return boldPresses == 1; }));
    EXPECT_TRUE(pressUntil(QStringLiteral("super+shift+k"), [&] { return followPresses == 1; }));
    settle();
    EXPECT_EQ(presses, 0);
    EXPECT_EQ(boldPresses, 1);
}

}  // namespace
