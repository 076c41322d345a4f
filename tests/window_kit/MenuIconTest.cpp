// The status item's images: the drawing each state gets, crisp at the sizes trays ask
// for, and standing out on the real tray of the test session.
#include "window_kit/MenuIcon.h"

#include <QFile>
#include <QProcess>
#include <QSystemTrayIcon>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include "support/EventLoop.h"
#include "support/Png.h"
#include "support/QtPrinters.h"

namespace {
// A device pixel ratio of 1.0 makes one image pixel one unit of `side`, so the tests can turn
// drawing points into rows and columns with side / 18.
QImage drawn(int side) {
    return MenuIcon::idle().pixmap(QSize(side, side), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Ink across a line at one column, in pixels, and whether some pixel of it is solid.
struct Profile {
    double ink = 0;
    bool solid = false;
};
// Adds up coverage instead of counting rows, so a thickness between whole pixels can be measured:
// two full rows and one with alpha 102 give 2.4.
Profile profile(const QImage& image, int x, double lineY, double scale) {
    Profile p;
    // Rows up to halfway to the next line (lines are 4 points apart).
    for (int y = 0; y < image.height(); ++y) {
        // Measures from the middle of the row. For the line at 5 and scale 1, rows 3 to 6 count,
        // with centres 3.5 to 6.5; row 7 already belongs to the next line.
        if (std::abs(y + 0.5 - lineY * scale) > 2 * scale) continue;
        p.ink += qAlpha(image.pixel(x, y)) / 255.0;
        p.solid = p.solid || qAlpha(image.pixel(x, y)) == 255;
    }
    return p;
}

// Sets (or with no colour removes) the foreground the session's tray declares for its icons.
void declareTrayForeground(std::optional<QColor> colour) {
    // Uses Qt's own X connection, so no second client has to be opened.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* conn = x11->connection();
    const auto atom = [&](const char* name) {
        // The 0 asks the server to create the atom if it does not exist yet. xcb replies are
        // allocated with malloc and belong to the caller, hence the free() calls.
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(conn, xcb_intern_atom(conn, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return a;
    };
    // A tray announces itself by owning this selection for screen 0, and the owner is the window
    // that carries the tray's properties.
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(conn, xcb_get_selection_owner(conn, atom("_NET_SYSTEM_TRAY_S0")), nullptr);
    const xcb_window_t tray = owner ? owner->owner : 0;
    free(owner);
    // A failed ASSERT leaves only this function, so the calling test goes on after it.
    ASSERT_NE(tray, 0u) << "no tray";
    const xcb_atom_t colours = atom("_NET_SYSTEM_TRAY_COLORS");
    if (!colour) {
        xcb_delete_property(conn, tray, colours);
    } else {
        const QRgba64 c = colour->rgba64();
        // Four RGB triples, the foreground first, all set to the same colour here. Channels have
        // 16 bits: 200 of 255 is sent as 200 * 257 = 51400.
        uint32_t values[12];
        for (int i = 0; i < 4; ++i)
            values[3 * i] = c.red(), values[3 * i + 1] = c.green(), values[3 * i + 2] = c.blue();
        xcb_change_property(conn, XCB_PROP_MODE_REPLACE, tray, colours, XCB_ATOM_CARDINAL, 32, 12, values);
    }
    // The server handles the requests of one connection in order, so once this reply is here the
    // property change has been carried out. Without it the change could still be waiting in the
    // output buffer.
    free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));  // a round trip: it is set
}

// Contrast ratio of two colours, from 1 (the same) to 21 (black and white).
double contrast(const QColor& a, const QColor& b) {
    // Relative luminance: the sRGB channels are made linear first, then weighted by how bright the
    // eye sees them.
    const auto luminance = [](const QColor& c) {
        const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter; black and
    // white give 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
}  // namespace

TEST(MenuIcon, ThreeLinesThatStartWithThickSegments) {
    const QIcon& icon = MenuIcon::idle();
    EXPECT_TRUE(icon.isMask());
    const QImage image = drawn(18);
    ASSERT_EQ(image.size(), QSize(18, 18));
    // The lines are centred at 5, 9 and 13 of 18 points. Column 4 lies in all three bold starts,
    // column 12 beyond them and column 17 in the empty margin.
    for (double line : {5, 9, 13}) {
        EXPECT_NEAR(profile(image, 4, line, 1).ink, 2.4, 0.3) << "bold start of line at " << line;
        EXPECT_NEAR(profile(image, 12, line, 1).ink, 1.3, 0.3) << "rest of line at " << line;
        EXPECT_NEAR(profile(image, 17, line, 1).ink, 0, 0.05) << "right margin at " << line;
    }
    // The bold starts are 4.5, 3 and 5.5 points long.
    EXPECT_NEAR(profile(image, 7, 9, 1).ink, 1.3, 0.3);
    // The third line is still bold in the column where the second has already gone thin, so these
    // two lengths cannot be swapped unnoticed.
    EXPECT_NEAR(profile(image, 7, 13, 1).ink, 2.4, 0.3);
}

TEST(MenuIcon, DrawnAtTheSizeATrayAsksForWithSolidLines) {
    for (int side : {16, 18, 22, 24, 27, 32, 36, 48}) {
        const QImage image = drawn(side);
        ASSERT_EQ(image.size(), QSize(side, side)) << side;
        // Everything expected grows with this factor: at 27 px it is 1.5, so the bold part is read
        // at column 6 and should hold 3.6 pixels of ink, give or take 0.45.
        const double scale = side / 18.0;
        for (double line : {5, 9, 13}) {
            const Profile bold = profile(image, int(4 * scale), line, scale);
            const Profile thin = profile(image, int(12 * scale), line, scale);
            EXPECT_NEAR(bold.ink, 2.4 * scale, 0.3 * scale) << side << " px, line " << line;
            EXPECT_NEAR(thin.ink, 1.3 * scale, 0.3 * scale) << side << " px, line " << line;
            // The sum of ink cannot show blur: a line of 1.3 spread as 0.65 over two rows adds up
            // the same. One fully opaque row is therefore required as well.
            EXPECT_TRUE(bold.solid && thin.solid) << side << " px, line " << line << ": blurred";
        }
    }
}

TEST(MenuIcon, TheInkStandsOutOnLightAndDarkPanels) {
    const struct {
        QColor panel;
        QColor ink;
    } cases[] = {
        {Qt::black, Qt::white},
        {QColor(0x20, 0x21, 0x24), Qt::white},
        {QColor(0x3c, 0x3f, 0x41), Qt::white},
        {QColor(0x80, 0x80, 0x80), Qt::black},
        {QColor(0xd6, 0xd6, 0xd6), Qt::black},
        {Qt::white, Qt::black},
    };
    for (const auto& c : cases) EXPECT_EQ(MenuIcon::inkOn(c.panel), c.ink) << c.panel.name().toStdString();
}

TEST(MenuIcon, ShowsOnTheSessionsTrayInAnInkThatStandsOut) {
    ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());
    QSystemTrayIcon icon(MenuIcon::idle());
    icon.show();
    // The geometry stays empty until a tray has taken the icon in, and without it there is no
    // place to grab.
    ASSERT_TRUE(spinUntil([&] { return !icon.geometry().isEmpty(); }));
    spinUntil([] { return false; }, 500);  // embedded and painted
    const QImage shown = Backdrop::grab(icon.geometry());
    // The corner pixel stands for the tray's colour, as the drawing leaves a margin around its
    // lines.
    const QColor tray = shown.pixelColor(0, 0);
    // Starts at the lowest possible ratio, so an icon that was not painted stays at 1 and fails
    // below.
    double best = 1;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) best = std::max(best, contrast(shown.pixelColor(x, y), tray));
    EXPECT_GE(best, 4.5) << "the icon's lines against the tray " << tray.name().toStdString();
    shown.save(pngFolder() + "/tray.png");
}

TEST(MenuIcon, TakesTheColourATrayDeclaresForItsIcons) {
    ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());
    QSystemTrayIcon icon(MenuIcon::idle());
    icon.show();
    ASSERT_TRUE(spinUntil([&] { return !icon.geometry().isEmpty(); }));
    // The red is neither black nor white, so finding it shows that the declared colour itself was
    // used and not a choice between those two.
    for (const QColor declared : {QColor(Qt::white), QColor(200, 30, 30)}) {
        declareTrayForeground(declared);
        EXPECT_EQ(MenuIcon::ink(), declared);
        icon.setIcon(MenuIcon::idle());  // the tray paints its icon again
        spinUntil([] { return false; }, 300);
        const QImage shown = Backdrop::grab(icon.geometry());
        bool found = false;
        // Only an exact match counts. Pixels at the edge of a line are blended with the tray, so
        // this needs at least one that is fully covered.
        for (int y = 0; y < shown.height() && !found; ++y)
            for (int x = 0; x < shown.width() && !found; ++x) found = shown.pixelColor(x, y) == declared;
        EXPECT_TRUE(found) << declared.name().toStdString();
    }
    // The property lives on the tray's window and would outlast this test, so it is removed here,
    // which also sets up the last check.
    declareTrayForeground(std::nullopt);
    EXPECT_EQ(MenuIcon::ink(), QColor(Qt::white)) << "a tray that declares nothing";
}

TEST(MenuIcon, StateSymbolsAreDrawnAtTheSizeAsked) {
    for (const char* name : {"waveform", "pause.circle", "exclamationmark.circle"}) {
        for (int side : {18, 22, 27, 36}) {
            const QImage image = MenuIcon::symbol(name).pixmap(QSize(side, side), 1.0).toImage();
            EXPECT_EQ(image.size(), QSize(side, side)) << name << " " << side;
            int inked = 0;
            // Each comparison adds 0 or 1, so this counts the pixels that are more than half
            // opaque.
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) inked += qAlpha(image.pixel(x, y)) > 128;
            // The right size alone would also hold for a blank image; at 18 px at least 19 of the
            // 324 pixels must be inked.
            EXPECT_GT(inked, side) << name << " " << side;
        }
    }
}

namespace {
// A tray of its own for the test, on the display the test runs on, in a colour of its own.
class Tray {
public:
    explicit Tray(const char* tint) {
        tray_.start("trayer", {"--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24",
                               "--SetDockType", "true", "--transparent", "true", "--alpha", "0", "--tint", tint});
        // Waits for the process only, not for its panel to appear, so callers still have to wait
        // until the icon is docked.
        tray_.waitForStarted();
    }
    ~Tray() {
        tray_.kill();
        // Waits for the exit, so that a following panel does not start while this one is still
        // running.
        tray_.waitForFinished();
    }

private:
    QProcess tray_;
};

bool docked(const QSystemTrayIcon& icon) { return !icon.geometry().isEmpty(); }

// The strongest contrast within the icon's place against the tray's own colour beside the icon.
double standsOut(const QSystemTrayIcon& icon) {
    const QRect at = icon.geometry();
    // Takes in a strip 4 units wide to the left of the icon, where pixel column 1 shows the bare
    // panel.
    const QImage around = Backdrop::grab(at.adjusted(-4, 0, 0, 0));
    const QColor tray = around.pixelColor(1, around.height() / 2);
    double best = 1;
    // Skips that strip, converted to image pixels: for an icon 24 wide and a grab of 56 pixels the
    // search starts at 4 * 56 / 28 = 8.
    for (int y = 0; y < around.height(); ++y)
        for (int x = 4 * around.width() / (at.width() + 4); x < around.width(); ++x)
            best = std::max(best, contrast(around.pixelColor(x, y), tray));
    return best;
}
}  // namespace

// Run in a display of its own (below): the session's tray stays as it is.
TEST(MenuIcon, DrawnAgainForEachTrayItDocksInto) {
    // The variable is set by IsDrawnForATrayThatStartsAgain, which runs this test in a child
    // process; an ordinary run skips it.
    if (!qEnvironmentVariableIsSet("QV_OWN_TRAYS")) GTEST_SKIP() << "runs on a display of its own";
    QSystemTrayIcon icon(MenuIcon::idle());
    MenuIcon::whenDocked(&icon, [&] { icon.setIcon(MenuIcon::idle()); });  // as the application does
    icon.show();
    spinUntil([] { return false; }, 500);
    // A panel that starts after the program, as at login.
    auto tray = std::make_unique<Tray>("0xe8e8e8");
    ASSERT_TRUE(spinUntil([&] { return docked(icon); }, 5000));
    spinUntil([] { return false; }, 3500);
    EXPECT_GE(standsOut(icon), 4.5) << "on the light tray that started later";
    // The panel restarts, now dark.
    tray.reset();
    tray = std::make_unique<Tray>("0x202124");
    // Asked at once, docked() could still answer from the icon's place in the panel that has just
    // gone.
    spinUntil([] { return false; }, 500);
    ASSERT_TRUE(spinUntil([&] { return docked(icon); }, 5000));
    spinUntil([] { return false; }, 3500);
    EXPECT_GE(standsOut(icon), 4.5) << "on the dark tray it docked into";
    // Assigning without this reset would start the new panel before the old one is killed, as the
    // right-hand side is built first.
    tray.reset();
    tray = std::make_unique<Tray>("0xe8e8e8");
    spinUntil([] { return false; }, 500);
    ASSERT_TRUE(spinUntil([&] { return docked(icon); }, 5000));
    spinUntil([] { return false; }, 3500);
    EXPECT_GE(standsOut(icon), 4.5) << "on the light tray again";
}

TEST(MenuIcon, IsDrawnForATrayThatStartsAgain) {
    if (qEnvironmentVariableIsSet("QV_OWN_TRAYS")) GTEST_SKIP();
    int display = 150;
    // Takes the first number with neither a socket nor a lock file: with 150 and 151 in use it
    // becomes 152.
    while (QFile::exists(QString("/tmp/.X11-unix/X%1").arg(display)) ||
           QFile::exists(QString("/tmp/.X%1-lock").arg(display)))
        ++display;
    QProcess screen;
    screen.start("Xvfb", {QString(":%1").arg(display), "-screen", "0", "800x200x24", "-nolisten", "tcp"});
    ASSERT_TRUE(spinUntil([&] { return QFile::exists(QString("/tmp/.X11-unix/X%1").arg(display)); }, 5000));
    // A running application stays on the display it connected to at its start, so the other test
    // needs a process of its own.
    QProcess run;
    // Starts from the present environment because setProcessEnvironment replaces all of it, and
    // the child still needs the rest.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", QString(":%1").arg(display));
    env.insert("QV_OWN_TRAYS", "1");
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=MenuIcon.DrawnAgainForEachTrayItDocksInto"});
    // The child's fixed pauses add up to 12 seconds and its three waits for docking to at most 15
    // more, well within this limit.
    spinUntil([&] { return run.state() == QProcess::NotRunning; }, 60000);
    const QString output = QString::fromUtf8(run.readAll());
    EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
    // A skipped test, or a filter that matches nothing, also exits with 0, so the line of a test
    // that really passed is asked for too.
    EXPECT_TRUE(output.contains("[       OK ]")) << output.toStdString();
    screen.kill();
    screen.waitForFinished();
}
