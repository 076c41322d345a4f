/*
 * Shows notices on one shared toast and checks its size, its place, how long it stays and what its
 * button does. The fixture puts the pointer on the primary screen and empties avoid before each
 * test, then cancels a waiting hide and orders the toast out, since the same toast serves the next
 * test. Size and place are read straight after show, while hides, fades and screen clicks are
 * followed by spinning the event loop.
 */
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWindow>
#include <gtest/gtest.h>

#include "app/Toast.h"
#include "platform/A11yMonitor.h"
#include "platform/FrontWindow.h"
#include "platform/WindowLook.h"
#include "support/EventLoop.h"

namespace {
QRect visible() { return QGuiApplication::primaryScreen()->availableGeometry(); }
void wait(int ms) {
    spinUntil([] { return false; }, ms);
}

Toast& toast() {
    // Never deleted, so static cleanup at exit does not destroy a widget.
    static Toast* shared = new Toast;
    return *shared;
}

class ToastTest : public testing::Test {
protected:
    DesktopLock desktop;  // the toast goes to the screen under the pointer
    void SetUp() override {
        // visible() measures the primary screen, so the pointer must be there for the expected
        // positions to hold.
        QCursor::setPos(visible().center());
        // Some tests set an avoid that refers to their own local rectangles; a later show would
        // read them after they are gone.
        toast().avoid = {};
    }
    void TearDown() override {
        // A hide left waiting would take away the next test's notice.
        if (toast().hideWork) toast().hideWork->cancel();
        toast().orderOut();
    }
};

// Milliseconds from now until the toast is ordered out.
qint64 msUntilGone(int limitMs) {
    // The clock starts after show has returned, so the result can fall slightly short of the real
    // time. If the toast stays, the result is about limitMs, and callers check the visibility as
    // well.
    QElapsedTimer timer;
    timer.start();
    spinUntil([] { return !toast().isVisible(); }, limitMs);
    return timer.elapsed();
}
}  // namespace

TEST_F(ToastTest, ATopBarCentredUnderTheTopOfTheVisibleFrame) {
    toast().show("Copied", "checkmark.circle.fill", std::nullopt, 3.5);
    const QRect v = visible();
    EXPECT_EQ(toast().y(), v.y() + 18);
    EXPECT_EQ(toast().height(), 44);
    EXPECT_NEAR(toast().x() + toast().width() / 2.0, v.center().x(), 1);
    EXPECT_EQ(toast().width(), 280) << "a short text gets the minimum width";
    EXPECT_FALSE(toast().button()->isVisible());
    EXPECT_EQ(toast().label()->text(), "Copied");
}

// Whether the label shows every line of its text.
bool showsItWhole(const QLabel* label) { return label->height() >= label->heightForWidth(label->width()); }

TEST_F(ToastTest, ALongTextIsCappedAndTakesMoreLinesToShowItWhole) {
    const QString text = QString("A very long notice that goes on and on ").repeated(8);
    toast().show(text, "exclamationmark.triangle", QString("Open Settings"), 3.5);
    // The screen's width less 48, but at most 880: 752 on a screen 800 wide, 880 on one 1280 wide.
    EXPECT_EQ(toast().width(), std::min(visible().width() - 48, 880));
    EXPECT_GT(toast().height(), 44);
    EXPECT_TRUE(showsItWhole(toast().label()));
    EXPECT_TRUE(toast().button()->isVisible());
    // The blanks pad the button's text, so the name for screen readers is set apart from it.
    EXPECT_EQ(toast().button()->text(), "  Open Settings  ");
    EXPECT_EQ(toast().button()->accessibleName(), "Open Settings") << "no blanks read out";
}

// The notices that tell the person what to do keep every word of it, whatever the screen's width.
TEST_F(ToastTest, NoticesThatSayWhatToDoShowTheirWholeText) {
    const struct {
        QString text;
        std::optional<QString> button;
    } notices[] = {
        {"Your desktop shows no tray icons, so the Quorvane icon is hidden. Open Quorvane from your applications "
         "menu for Settings.",
         QString("Open Settings")},
        {"Copied “the first words of this sentence”. In your document, press Ctrl+F and paste to find this spot.",
         std::nullopt},
        {"Select some text first, then press the shortcut again.", QString("How?")},
        {"Copied", std::nullopt},
    };
    for (const auto& n : notices) {
        toast().show(n.text, "magnifyingglass", n.button, 3.5);
        EXPECT_TRUE(showsItWhole(toast().label())) << n.text.toStdString();
        EXPECT_LE(toast().width(), visible().width() - 48);
    }
    toast().show("Select some text first, then press the shortcut again.", "text.cursor", QString("How?"), 3.5);
    // The text fits on one line even with the button beside it, so the height stays at its
    // minimum.
    EXPECT_EQ(toast().height(), 44) << "a text that fits stays on one line";
}

TEST_F(ToastTest, SizesAreLogicalPixels) {
    EXPECT_EQ(QFontInfo(toast().label()->font()).pixelSize(), 13);
    // Compared by the height of the font, because pixelSize is a whole number and cannot tell 12.5
    // from its neighbours.
    EXPECT_NEAR(QFontMetricsF(toast().button()->font()).height(),
                QFontMetricsF(platform::WindowLook::sized(QFont(), 12.5)).height(), 0.01);
    // The counter-check: the same font with 13 taken as points is about 17 pixels at 96 dpi, so it
    // must come out larger.
    QFont points = toast().label()->font();
    points.setPointSizeF(13);
    EXPECT_LT(QFontInfo(toast().label()->font()).pixelSize(), QFontInfo(points).pixelSize()) << "not Qt points";
}

TEST_F(ToastTest, TheTextHasTheIconSidesMarginWhenThereIsNoButton) {
    toast().show("Copied the first words of this sentence, and a few words more", "doc.on.clipboard", std::nullopt,
                 3.5);
    const QRect text = toast().label()->geometry();
    // The room right of the label equals the room left of the icon.
    EXPECT_EQ(toast().width() - (text.x() + text.width()), toast().icon()->x());
    toast().show("Continue where you stopped?", "bookmark", QString("Continue"), 6);
    const QRect button = toast().button()->geometry();
    EXPECT_EQ(toast().width() - (button.x() + button.width()), 8) << "the pill brings its own room";
}

TEST_F(ToastTest, AnUnknownSymbolLeavesTheTextAndButton) {
    // The icon is hidden when its symbol is not known, and the notice appears all the same.
    toast().show("Saved", "no.such.symbol", QString("Undo"), 3.5);
    EXPECT_FALSE(toast().icon()->isVisible());
    EXPECT_TRUE(toast().label()->isVisible());
    EXPECT_TRUE(toast().button()->isVisible());
}

TEST_F(ToastTest, KeepsClearOfTheChipAtTheTopButNotOfOneLower) {
    const QRect v = visible();
    // Spans 20 to 64 below the top of the screen, across the toast's usual 18 to 62. The toast
    // therefore moves to 20 + 44 + 8 = 72.
    const QRect chipAtTop(v.center().x() - 170, v.y() + 20, 340, 44);
    toast().avoid = [&] { return std::optional<QRect>(chipAtTop); };
    toast().show("Reading from your place", "bookmark", std::nullopt, 3.5);
    EXPECT_EQ(toast().y(), chipAtTop.y() + chipAtTop.height() + 8);

    const QRect chipLower(v.center().x() - 170, v.center().y(), 340, 44);
    // avoid is replaced between shows, and the next show must go by the new answer.
    toast().avoid = [&] { return std::optional<QRect>(chipLower); };
    toast().show("Reading from your place", "bookmark", std::nullopt, 3.5);
    EXPECT_EQ(toast().y(), v.y() + 18);

    // An empty answer means there is nothing to avoid, which gives the usual place.
    toast().avoid = [] { return std::optional<QRect>(); };
    toast().show("Reading", "bookmark", std::nullopt, 3.5);
    EXPECT_EQ(toast().y(), v.y() + 18);
}

// The Bold view is a floating panel too: the toast finds it on screen without being told.
TEST_F(ToastTest, KeepsClearOfAShownPanelBelowItAboveItOrAtTheBottom) {
    const QRect v = visible();
    const int top = v.y() + 18;
    // Measured from the top of a screen of height 800: the header ends at 330, so the toast goes
    // to 338. The tall panel ends at 708, and the toast fits at 716 to 760. In the last case the
    // panel ends at 768; a toast at 776 would run to 820, so it sits 18 above the bottom, at 738,
    // over the panel.
    struct Case {
        const char* where;
        QRect panel;
        int toastTop;
    } cases[] = {
        {"header under the toast", QRect(v.x() + 100, v.y() + 30, v.width() - 200, 300), v.y() + 30 + 300 + 8},
        {"panel lower down", QRect(v.x() + 100, v.y() + 200, v.width() - 200, 300), top},
        {"tall panel: room under it", QRect(v.x() + 100, v.y() + 8, v.width() - 200, v.height() - 100),
         v.y() + 8 + v.height() - 100 + 8},
        {"no room under it", QRect(v.x() + 100, v.y() + 8, v.width() - 200, v.height() - 40),
         v.y() + v.height() - 18 - 44},
    };
    for (const Case& c : cases) {
        // A new panel for each case, ordered out at the end, so that the toast meets just one at a
        // time.
        platform::FloatingPanel panel;
        panel.setGeometry(c.panel);
        panel.orderFront();
        toast().show("Copied the first words of this sentence", "doc.on.clipboard", std::nullopt, 7);
        EXPECT_EQ(toast().y(), c.toastTop) << c.where;
        panel.orderOut();
    }
}

TEST_F(ToastTest, APlainNoticeGoesAfterItsTimeAndTheFade) {
    toast().show("Stopped", "xmark", std::nullopt, 0.4);
    const qint64 gone = msUntilGone(3000);
    EXPECT_FALSE(toast().isVisible());
    // 400 ms on show plus a fade of 250, less 50 of slack for the clock's late start.
    EXPECT_GE(gone, 400 + 250 - 50);
}

TEST_F(ToastTest, ANoticeWithAButtonStaysThreeSecondsLonger) {
    toast().show("Continue where you stopped?", "bookmark", QString("Continue"), 0.2);
    // The waits add up: still there at 2.8 s and at 3.05 s, then gone before 4.55 s. The hide
    // starts at 3.2 s and its fade takes another quarter of a second.
    wait(2800);
    EXPECT_TRUE(toast().isVisible()) << "0.2 s asked, 3.2 s given";
    EXPECT_FALSE(spinUntil([] { return !toast().isVisible(); }, 250));
    EXPECT_TRUE(spinUntil([] { return !toast().isVisible(); }, 1500));
}

TEST_F(ToastTest, ASecondShowReplacesTheFirstAndItsHide) {
    toast().show("First", "bookmark", std::nullopt, 0.5);
    wait(300);
    // Comes 200 ms before the first hide is due. If that hide still ran, its fade would end about
    // 750 ms after the first show and the toast would be gone before the checks.
    toast().show("Second", "bookmark", std::nullopt, 0.5);
    wait(500);  // the first hide would have started by now
    EXPECT_TRUE(toast().isVisible());
    EXPECT_DOUBLE_EQ(toast().alpha(), 1.0);
    EXPECT_EQ(toast().label()->text(), "Second");
    EXPECT_TRUE(spinUntil([] { return !toast().isVisible(); }, 2000));
}

TEST_F(ToastTest, TheButtonOrdersOutAtOnceAndRunsTheActionOnce) {
    int runs = 0;
    toast().show("Saved your place", "bookmark", QString("Undo"), 0.2, [&] { ++runs; });
    // click() runs its handlers before it returns, so the results can be checked without spinning
    // the loop.
    toast().button()->click();
    EXPECT_FALSE(toast().isVisible());
    EXPECT_EQ(runs, 1);
    // Longer than the 0.2 + 3 seconds and the fade the notice would have had, so a timer left over
    // from it would have gone off by now.
    wait(3600);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(toast().isVisible());
}

TEST_F(ToastTest, EveryNoticeIsAnnouncedAssertively) {
    // Has to exist before show, so that it is listening when the announcement is made.
    A11yMonitor monitor;
    toast().show("Copied the first words of this sentence", "doc.on.clipboard", std::nullopt, 3.5);
    // An assertion that ends the test on failure, because the next line dereferences what find
    // returns.
    ASSERT_TRUE(monitor.waitFor("Copied the first words of this sentence"));
    EXPECT_EQ(monitor.find("Copied the first words of this sentence")->politeness, 2);
}

TEST_F(ToastTest, NeverTakesTheFocusEvenWhenItsButtonIsClicked) {
    FrontWindow front;
    int runs = 0;
    toast().show("Continue where you stopped?", "bookmark", QString("Continue"), 3.5, [&] { ++runs; });
    // The click is aimed at screen coordinates, so the toast must have reached the screen.
    ASSERT_TRUE(waitUntilOnScreen(toast()));
    EXPECT_EQ(activeWindow(), front.id());
    clickAt(toast().button()->mapToGlobal(toast().button()->rect().center()));
    // The action runs once the click has come through the event loop; the focus is compared after
    // that.
    EXPECT_TRUE(spinUntil([&] { return runs == 1; }));
    EXPECT_EQ(activeWindow(), front.id());
}
