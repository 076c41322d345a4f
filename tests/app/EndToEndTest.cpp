// The real program under the test session: a home of its own with the full-size model on formula
// weights, links from a second copy, D-Bus calls, and the global shortcut pressed on a GTK window.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>

#include "platform/AppBus.h"
#include "platform/Defaults.h"
#include "platform/FrontWindow.h"
#include "platform/MonitorRecorder.h"
#include "reading/Prefs.h"
#include "support/EventLoop.h"
#include "support/LogLines.h"
#include "support/TestFiles.h"
#include "support/Undo.h"
#include "support/UpdateFeed.h"
#include "tests/kokoro/FormulaWeights.h"
#include "tests/kokoro/SafetensorsWriter.h"

namespace {

// Starts the built program as separate processes in a temporary home and judges them from outside:
// by their log, the sound at a recorded sink, the windows xdotool finds and their exit codes.
// home() puts the voice files in place once, and each Quorvane object points its process there, so
// the copies share preferences and one growing log. Checks that must see only new lines therefore
// note the log's length before they act. In the fixture, SetUp frees the bus name, launch() waits
// until the voice is ready, and terminate() ends the copy before the next test starts its own.
void wait(int ms) {
    spinUntil([] { return false; }, ms);
}

// The variable must be set for the test process: the executable, the voices and the resources are
// all looked up under this folder.
QString bundle() { return qEnvironmentVariable("QUORVANE_BUNDLE"); }

// The same file the copies use, as their XDG_CONFIG_HOME is the .config folder of this home.
platform::Defaults preferences(const QString& home) {
    return platform::Defaults(home + "/.config/Quorvane/preferences.json");
}

void setWelcomeShown(const QString& home, bool shown) { preferences(home).set(Prefs::welcomeShown.name, shown); }

// One home for every copy the tests start, with the voice's files in place (written once).
const QString& home() {
    // The statics are initialised in this order at the first call, and the folder is removed when
    // the test process exits.
    static QTemporaryDir dir;
    static const bool placed = [] {
        const QString folder = dir.path() + "/Veska/quorvane/models";
        QDir().mkpath(folder);
        kokoro::testing::writeSafetensors((folder + "/kokoro-v1_0.safetensors").toStdString(),
                                          kokoro::testing::formulaWeights(kokoro::Config{}));
        // Takes dir.path() because home() is still initialising its statics here; calling it again
        // from inside would be undefined behaviour.
        setWelcomeShown(dir.path(), true);  // a returning user, but for the first-run test
        return QFile::copy(bundle() + "/Resources/Voice/voices.npz", folder + "/voices.npz");
    }();
    // An empty path means that the voices could not be copied; SetUp asserts on it, so the
    // fixture's tests stop there instead of waiting for a voice that cannot load.
    static const QString path = placed ? dir.path() : QString();
    return path;
}

QStringList logLines() { return logMessagesIn(home() + "/.local/state/Quorvane/app.log"); }

// A copy of quorvane with the tests' home.
class Quorvane {
public:
    // Without a bundle folder, the bundle is the executable's folder.
    explicit Quorvane(const QStringList& arguments = {}, bool withDisplay = true, const QString& bundleFolder = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home());
        env.insert("XDG_CONFIG_HOME", home() + "/.config");
        env.insert("XDG_STATE_HOME", home() + "/.local/state");
        env.insert("XDG_DATA_HOME", home() + "/.local/share");
        // The variable is set for the test process and would be inherited, so it has to be removed
        // for a copy that should find its bundle by its own executable.
        bundleFolder.isEmpty() ? env.remove("QUORVANE_BUNDLE") : env.insert("QUORVANE_BUNDLE", bundleFolder);
        if (!withDisplay) {
            // Both go, since Qt could otherwise still reach a desktop through the one that is
            // left.
            env.remove("DISPLAY");
            env.remove("WAYLAND_DISPLAY");
        }
        process_.setProcessEnvironment(env);
        process_.start(bundle() + "/quorvane", arguments);
        process_.waitForStarted(5000);
    }
    // Ends a copy that a failed assertion left running, which would otherwise keep the bus name
    // and answer the next test's links.
    ~Quorvane() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished(5000);
    }

    QProcess& process() { return process_; }
    // Ends it as a desktop's session does; its exit status, or -1 when it did not end. Quitting
    // lets a sentence under synthesis finish, which takes long while other suites load the machine.
    int terminate() {
        ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
        if (!spinUntil([this] { return process_.state() == QProcess::NotRunning; }, 60000)) return -1;
        // A copy that died of a signal gives -1 as well, because exitCode() has a meaning only
        // after a normal exit.
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }
    bool ended(int limitMs = 10000) {
        // Spins the event loop rather than sleeping, as QProcess notices the end of its process
        // while events are handled.
        return spinUntil([this] { return process_.state() == QProcess::NotRunning; }, limitMs);
    }

private:
    QProcess process_;
};

// Waits until the log holds a line that contains the text, written after line `from`.
bool logged(const QString& text, qsizetype from = 0, int limitMs = 60000) {
    // `from` is an index into the list of lines: with 12 lines at the time it was noted, 12 is the
    // first new one. A check that expects no such line waits for the whole limit, which is why
    // those callers pass a short one.
    return spinUntil(
        [&] {
            // Read again on each turn, since the copies keep writing while the test waits.
            const QStringList lines = logLines();
            for (qsizetype i = from; i < lines.size(); ++i)
                if (lines[i].contains(text)) return true;
            return false;
        },
        limitMs);
}

// Several sentences, so that a read is still going when a test pauses or stops it. The text must
// stay free of double quotes and backslashes, because the GTK test pastes it into a Python string
// literal.
const QString longText =
    "The river ran wide and slow past the old mill. Birds sang in the tall trees by the water. "
    "A small boat drifted along with the current. The sun came out from behind the clouds. "
    "Children played on the bank and laughed. Evening came and the light turned gold.";

class EndToEndTest : public testing::Test {
protected:
    // As a member it outlives the test body, so the copies a test holds in local variables are
    // gone before it is released.
    DesktopLock desktop;
    MonitorRecorder& monitor = MonitorRecorder::of("ci_sink");
    // Stays 0 until launch() has read the measured time from the log; heard() then falls back to
    // its lower bound.
    double warmUpSeconds = 0;

    void SetUp() override {
        ASSERT_FALSE(home().isEmpty());
        // The delegate tests of this process served the bus; the copies started here take the name.
        QDBusConnection::sessionBus().unregisterService(platform::AppBus::serviceName);
    }

    // The first copy, launched with its voice ready.
    std::unique_ptr<Quorvane> launch() {
        // Noted before the start, so that the lines of earlier copies in the shared log cannot
        // pass for this one's.
        const qsizetype from = logLines().size();
        auto app = std::make_unique<Quorvane>();
        // EXPECT and not ASSERT here, since a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_TRUE(logged("Quorvane launched, accessibility trusted: true", from));
        EXPECT_TRUE(logged("voice warm-up done", from, 120000));
        const QStringList lines = logLines();
        static const QRegularExpression took("voice warm-up done in ([0-9.]+)s");
        // Goes through all new lines and keeps the last match. "voice warm-up done in 3.5s" gives
        // 3.5, and heard() then allows 35 seconds for the first audio; a warm-up of 1.5 would give
        // 15 and is raised to 20.
        for (qsizetype i = from; i < lines.size(); ++i)
            if (const QRegularExpressionMatch m = took.match(lines[i]); m.hasMatch())
                warmUpSeconds = m.captured(1).toDouble();
        return app;
    }
    // Whether a read is heard: the engine says it started playing (its "first audio" line after
    // line `from`) within ten warm-ups as the program measured them on this machine, and its
    // sound then reaches the sink.
    bool heard(qsizetype from) {
        // Marked before the wait for the log line, so that sound arriving while the line is being
        // looked for still counts.
        const std::size_t mark = monitor.mark();
        const int engineMs = std::max(20000, static_cast<int>(10 * 1000 * warmUpSeconds));
        if (!logged("first audio ", from, engineMs)) return false;
        return spinUntil([&] { return MonitorRecorder::soundSpan(monitor.since(mark)) > 2400; }, 10000);
    }
    // Whether sound reaches the sink within the limit (a resumed read: nothing to make first).
    bool soundWithin(int limitMs) {
        // Only sound recorded after this call counts, so it has to follow the action that should
        // cause it.
        const std::size_t mark = monitor.mark();
        return spinUntil([&] { return MonitorRecorder::soundSpan(monitor.since(mark)) > 2400; }, limitMs);
    }
    // Takes the full time even when sound comes early, and a single stretch of sound after the
    // mark makes it false.
    bool silentFor(int ms) {
        const std::size_t mark = monitor.mark();
        wait(ms);
        return MonitorRecorder::soundSpan(monitor.since(mark)) == 0;
    }
    // Opens a link the way xdg-open does: a second copy that hands it over and ends.
    void open(const QString& link) {
        const qsizetype from = logLines().size();
        // Needs a copy that is already running. With none, this process would stay as the first
        // copy and ended() would fail after 10 seconds.
        Quorvane second({link});
        ASSERT_TRUE(second.ended());
        EXPECT_EQ(second.process().exitCode(), 0);
        EXPECT_TRUE(logged("another Quorvane is already open at ", from, 1000));
        EXPECT_TRUE(logged("link ", from, 5000));
    }
};

}  // namespace

TEST_F(EndToEndTest, ASecondCopyHandsItsLinkOverAndPauseStopWork) {
    std::unique_ptr<Quorvane> app = launch();
    const qsizetype from = logLines().size();
    // Encoded because the text has spaces and must arrive as one query value.
    open("quorvane://speak?text=" + QUrl::toPercentEncoding(longText));
    EXPECT_TRUE(logged("link speak", from, 5000));
    EXPECT_TRUE(logged("read #", from, 5000));
    ASSERT_TRUE(heard(from)) << "the first copy reads it aloud";
    // "river" is in the first sentence of the text, so it would show up if the log quoted the
    // beginning of what is read.
    for (const QString& line : logLines()) EXPECT_FALSE(line.contains("river")) << "no log line carries the text";

    open("quorvane://pause");
    // Sound already on its way to the sink can still arrive after the pause; it gets 300 ms to
    // pass before silentFor() sets its mark.
    wait(300);
    EXPECT_TRUE(silentFor(1000)) << "paused";
    // The same link works as a switch: sent while paused, it resumes the read.
    open("quorvane://pause");
    EXPECT_TRUE(soundWithin(5000)) << "resumed";
    const qsizetype beforeStop = logLines().size();
    open("quorvane://stop");
    EXPECT_TRUE(logged("stopped", beforeStop, 5000));
    wait(300);
    EXPECT_TRUE(silentFor(800));
    // Zero shows that the program handles SIGTERM and quits in order; the signal's default action
    // would have ended it abnormally and given -1.
    EXPECT_EQ(app->terminate(), 0);
    EXPECT_TRUE(logLines().contains("quit on SIGTERM"));
}

TEST_F(EndToEndTest, BadLinksAreLoggedAndChangeNothing) {
    std::unique_ptr<Quorvane> app = launch();
    const qsizetype from = logLines().size();
    // In turn: no command, an unknown one, an escape that is not hexadecimal, a read without text,
    // a step forward with nothing being read, and a developer command. Each is still handed over
    // and logged, which open() checks.
    for (const char* link : {"quorvane:", "quorvane://nothing-here", "quorvane://speak?text=%E2%82%ZZ",
                             "quorvane://speak", "quorvane://forward", "quorvane://put-away-voice"})
        open(link);
    EXPECT_TRUE(logged("link nothing-here", from, 2000));
    EXPECT_FALSE(logged("voice put away", from, 500)) << "a developer command, off by default";
    EXPECT_EQ(app->process().state(), QProcess::Running);
    EXPECT_EQ(app->terminate(), 0);
}

TEST_F(EndToEndTest, DBusCallsReadAndAWrongArgumentIsRefused) {
    std::unique_ptr<Quorvane> app = launch();
    const qsizetype from = logLines().size();
    const auto call = [](const QVariant& argument) {
        QDBusMessage message =
            QDBusMessage::createMethodCall(platform::AppBus::serviceName, platform::AppBus::objectPath,
                                           platform::AppBus::servicesInterface, "readAloud");
        message << argument;
        return QDBusConnection::sessionBus().call(message, QDBus::Block, 5000);
    };
    // A number where the method takes a string. The reply must be an error, and no read may be
    // counted for it.
    EXPECT_EQ(call(42).type(), QDBusMessage::ErrorMessage);
    // Sent before the real text on purpose: had the empty text counted as a read, it would be
    // number 1 and the long text number 2, and the check for "read #2:" would fail.
    EXPECT_EQ(call(QString("")).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(call(longText).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(logged("read #1:", from, 5000));
    EXPECT_TRUE(heard(from));
    EXPECT_FALSE(logged("read #2:", from, 200)) << "the empty text read nothing";
    EXPECT_EQ(app->terminate(), 0);
}

TEST_F(EndToEndTest, TheReadShortcutReadsAGtkSelectionAndStopsIt) {
    std::unique_ptr<Quorvane> app = launch();
    QProcess gtk;
    // A window of another process, so that the selection has to be fetched across applications.
    // arg() puts the text in place of %1, and select_region(0, -1) selects the entry to its end.
    gtk.start("/usr/bin/python3", {"-c", QString(R"py(
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk
w = Gtk.Window(title="SelectionSource")
e = Gtk.Entry()
e.set_text("%1")
w.add(e)
w.set_default_size(600, 80)
w.move(300, 400)
w.connect("destroy", Gtk.main_quit)
w.show_all()
e.grab_focus()
e.select_region(0, -1)
w.present()
Gtk.main()
)py")
                                             .arg(longText)});
    ASSERT_TRUE(gtk.waitForStarted());
    QString window;
    ASSERT_TRUE(spinUntil(
        [&] {
            // xdotool prints one window id to a line; the first is taken, and an empty answer
            // means that the window is not up yet.
            window = xdotool({"search", "--onlyvisible", "--name", "^SelectionSource$"}).section('\n', 0, 0);
            return !window.isEmpty();
        },
        10000));
    // Activation is asked for again on each turn until the window is really the active one,
    // because the shortcut reads the selection of the application in front.
    ASSERT_TRUE(spinUntil(
        [&] {
            xdotool({"windowactivate", "--sync", window});
            return activeWindow() == window;
        },
        5000));
    // Puts the pointer at a known place, from which the expected position of the chip is worked
    // out below.
    xdotool({"mousemove", "--sync", "500", "300"});

    const qsizetype from = logLines().size();
    xdotool({"key", "--clearmodifiers", "ctrl+alt+r"});
    EXPECT_TRUE(logged("read shortcut pressed (state idle)", from, 5000));
    EXPECT_TRUE(logged("selection via ", from, 5000));
    EXPECT_TRUE(logged("read #", from, 5000));
    ASSERT_TRUE(heard(from));

    const QString chip = xdotool({"search", "--onlyvisible", "--name", "^Quorvane player$"}).section('\n', 0, 0);
    ASSERT_FALSE(chip.isEmpty()) << "the player chip is up";
    const QString geometry = xdotool({"getwindowgeometry", chip});
    // Compared after the chip has appeared: had it taken the focus, the active window would no
    // longer be the GTK one.
    EXPECT_EQ(activeWindow(), window) << "the chip took no focus";
    // xdotool prints position and size on separate lines, so the dot must match line breaks for
    // one pattern to span both.
    const QRegularExpression at("Position: (\\d+),(\\d+).*Geometry: (\\d+)x",
                                QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = at.match(geometry);
    ASSERT_TRUE(m.hasMatch()) << geometry.toStdString();
    // The left edge plus half the width is the chip's centre. At 400,330 with a width of 200 the
    // centre is 500, and the top is 2 away from the expected 328, so both checks pass.
    EXPECT_NEAR(m.captured(1).toInt() + m.captured(3).toInt() / 2, 500, 40) << "centred on the pointer";
    EXPECT_NEAR(m.captured(2).toInt(), 300 + 28, 40) << "just below it";

    const qsizetype beforeStop = logLines().size();
    // The same keys as before: pressed while the program is speaking, they stop the read instead
    // of starting another.
    xdotool({"key", "--clearmodifiers", "ctrl+alt+r"});
    EXPECT_TRUE(logged("read shortcut pressed (state speaking)", beforeStop, 5000));
    EXPECT_TRUE(logged("stopped", beforeStop, 5000));
    gtk.terminate();
    gtk.waitForFinished(3000);
    EXPECT_EQ(app->terminate(), 0);
}

TEST_F(EndToEndTest, AFirstRunOpensTheWelcomeWindow) {
    // Set before the launch, so that the copy finds it when it starts.
    setWelcomeShown(home(), false);
    std::unique_ptr<Quorvane> app = launch();
    EXPECT_TRUE(spinUntil(
        [] {
            return !xdotool({"search", "--onlyvisible", "--name", "^Welcome to Quorvane$"}).isEmpty();
        },
        10000));
    EXPECT_EQ(app->terminate(), 0);
    // The home is shared, so the flag must be put back or later copies would open the welcome
    // window too. The check above is an EXPECT, so this line is reached even when it fails.
    setWelcomeShown(home(), true);
}

TEST_F(EndToEndTest, ASecondLaunchWithNoLinkOpensTheSettingsOfTheFirst) {
    std::unique_ptr<Quorvane> app = launch();
    // Any of these titles is accepted, so the test does not depend on which page the settings
    // open.
    const QString settings = "^(General|Voice|Bold View|Shortcuts|Updates)$";
    // With no such window beforehand, the one found later must come from the second launch.
    ASSERT_TRUE(xdotool({"search", "--onlyvisible", "--name", settings}).isEmpty());
    Quorvane second;
    ASSERT_TRUE(second.ended());
    EXPECT_EQ(second.process().exitCode(), 0);
    EXPECT_TRUE(spinUntil([&] { return !xdotool({"search", "--onlyvisible", "--name", settings}).isEmpty(); }, 10000));
    EXPECT_EQ(app->terminate(), 0);
}

TEST_F(EndToEndTest, CopiesStartedTogetherLeaveOneRunningThatTakesEveryLink) {
    // As a login start meeting a click on a link, or a script opening several links: none runs.
    const qsizetype from = logLines().size();
    std::vector<std::unique_ptr<Quorvane>> copies;
    // Each copy gets a link of its own, so that a lost link and one delivered twice can both be
    // told apart in the log.
    for (int i = 1; i <= 10; ++i)
        copies.push_back(std::make_unique<Quorvane>(QStringList{QString("quorvane://copy-%1").arg(i)}));
    const auto running = [&] {
        return std::count_if(copies.begin(), copies.end(),
                             [](const auto& copy) { return copy->process().state() != QProcess::NotRunning; });
    };
    ASSERT_TRUE(spinUntil([&] { return running() <= 1; }, 60000)) << running() << " still running";
    // The wait above also ends when no copy is left. After one more second exactly one must still
    // run, which catches a last copy that quits late.
    wait(1000);
    ASSERT_EQ(running(), 1);
    for (const auto& copy : copies)
        if (copy->process().state() == QProcess::NotRunning) {
            EXPECT_EQ(copy->process().exitCode(), 0);
        }
    EXPECT_TRUE(
        spinUntil([&] { return logLines().mid(from).filter(QRegularExpression("^link copy-")).size() >= 10; }, 10000));
    const QStringList lines = logLines().mid(from);
    // The pattern is anchored at both ends; without the closing $ "copy-1" would match the line of
    // "copy-10" as well and be counted twice.
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(lines.filter(QRegularExpression(QString("^link copy-%1$").arg(i))).size(), 1) << "copy-" << i;
    EXPECT_EQ(lines.filter("Quorvane launched").size(), 1);
    // Ten copies were started and one stays, so nine must have logged that they quit.
    EXPECT_EQ(lines.filter("so this copy quits").size(), 9);
    for (const auto& copy : copies)
        if (copy->process().state() != QProcess::NotRunning) {
            EXPECT_EQ(copy->terminate(), 0);
        }
}

// A copy in ~/Applications: the bundle's information and resources, the executable a link to the
// built one. Its identifier is its own, so that it quits no copy of the other suites as elsewhere.
const QString& installedBundle() {
    // Made once and then reused by each launch of the installed copy.
    static const QString folder = [] {
        const QString made = home() + "/Applications/Quorvane.app";
        QDir().mkpath(made);
        QFile source(bundle() + "/Info.json"), info(made + "/Info.json");
        if (source.open(QIODevice::ReadOnly) && info.open(QIODevice::WriteOnly)) {
            QJsonObject fields = QJsonDocument::fromJson(source.readAll()).object();
            fields["CFBundleIdentifier"] = fields["CFBundleIdentifier"].toString() + ".installed";
            info.write(QJsonDocument(fields).toJson());
        }
        // QFile::link takes the existing target first and the name of the new link second.
        QFile::link(bundle() + "/Resources", made + "/Resources");
        QFile::link(bundle() + "/quorvane", made + "/quorvane");
        return made;
    }();
    return folder;
}

TEST_F(EndToEndTest, OpenAtLoginIsTurnedOnOnceForEarlierUsersOfAnInstalledCopy) {
    const QString entry = home() + "/.config/autostart/quorvane.desktop";
    // Launches the installed copy, waits for each expected line and then compares the number of
    // "open at login" lines, so that a further decision in the same run fails the test too.
    const auto launchInstalled = [](const QStringList& expected) {
        const qsizetype from = logLines().size();
        // The process started is still the executable of the build; the third argument makes it
        // take the installed folder as its bundle.
        Quorvane app({}, true, installedBundle());
        EXPECT_TRUE(logged("Quorvane launched", from));
        for (const QString& line : expected) EXPECT_TRUE(logged(line, from, 2000)) << line.toStdString();
        const QStringList lines = logLines().mid(from).filter("open at login: ");
        EXPECT_EQ(lines.size(), expected.size()) << lines.join(" | ").toStdString();
        EXPECT_EQ(app.terminate(), 0);
    };
    // Removes both marks, so that the next launch has to decide about opening at login afresh.
    const auto forget = [] {
        for (const Prefs::Name& key : {Prefs::openAtLoginSettled, Prefs::loginItemSettled})
            preferences(home()).remove(key.name);
    };
    forget();
    // Leaves the shared home without the marks and the autostart entry, so that later copies do
    // not depend on how this test went.
    const Undo undo([&] {
        forget();
        QFile::remove(entry);
    });
    launchInstalled({"open at login: off", "open at login: turned on (people from before 1.0.6)"});
    EXPECT_TRUE(QFile::exists(entry));
    // Removed by hand, so that an entry found after the next launch could only have been written
    // by it.
    QFile::remove(entry);
    launchInstalled({"open at login: off"});  // decided once
    EXPECT_FALSE(QFile::exists(entry));

    forget();
    // Only this one mark is set while the other stays forgotten: the launch must then leave the
    // autostart entry alone instead of turning it on.
    preferences(home()).set(Prefs::loginItemSettled.name, true);
    launchInstalled({"open at login: off", "open at login: left off (turned off before 1.0.8)"});
    EXPECT_FALSE(QFile::exists(entry));
}

// A plain TEST, as it needs no desktop, sink or loaded voice: the copy has to give up before any
// of them matters.
TEST(EndToEnd, WithoutADisplayItSaysSoAndExitsNonZero) {
    Quorvane app({}, false);
    ASSERT_TRUE(app.ended());
    EXPECT_NE(app.process().exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(app.process().readAllStandardError()).contains("needs a graphical desktop"));
}

TEST_F(EndToEndTest, TheTrayMenuOpensOnALeftClickAndReadsTheClipboard) {
    QProcess owner;  // xclip keeps the clipboard until the test ends
    owner.start("xclip", {"-i", "-selection", "clipboard", "-loops", "1"});
    ASSERT_TRUE(owner.waitForStarted());
    owner.write(longText.toUtf8());
    // xclip reads its input to the end before it offers the text, so the channel must be closed
    // for the clipboard to be filled.
    owner.closeWriteChannel();
    std::unique_ptr<Quorvane> app = launch();
    ASSERT_TRUE(logged("menu bar icon at {{", 0, 10000));
    QString line;
    // No break, so the last match wins: the log also holds the icon lines of earlier copies, and
    // the newest one comes last.
    for (const QString& l : logLines())
        if (l.contains("menu bar icon at {{")) line = l;
    // The line gives {{x, y}, {width, height}}, where x and y may be negative. {{1200, 0}, {24,
    // 24}} leads to a click at 1212, 12, the middle of the icon.
    const QRegularExpressionMatch m =
        QRegularExpression("\\{\\{(-?\\d+), (-?\\d+)\\}, \\{(\\d+), (\\d+)\\}\\}").match(line);
    ASSERT_TRUE(m.hasMatch()) << line.toStdString();
    const int x = m.captured(1).toInt() + m.captured(3).toInt() / 2,
              y = m.captured(2).toInt() + m.captured(4).toInt() / 2;
    xdotool({"mousemove", "--sync", QString::number(x), QString::number(y)});
    xdotool({"click", "1"});
    wait(500);
    // Read Aloud, Bold View, Follow Along, then Clipboard and its first item.
    const qsizetype from = logLines().size();
    for (const char* key : {"Down", "Down", "Down", "Down", "Right", "Return"}) {
        xdotool({"key", key});
        // Gives the menu time to handle each key; Return must not arrive before Right has opened
        // the submenu.
        wait(100);
    }
    EXPECT_TRUE(heard(from)) << "the clipboard is read aloud";
    EXPECT_EQ(app->terminate(), 0);
}

// An update downloaded by an earlier run: at the next start it takes the bundle's place before
// anything of the old build runs, and the new build is started in its stead, with the arguments.
TEST(EndToEndUpdate, AnUpdateKeptForTheNextStartIsSwappedInAndStarted) {
    QTemporaryDir folder;
    const QString bundle = folder.path() + "/Quorvane.app";
    // The public half goes into the bundle's information and the private half signs the archive,
    // so the update passes as signed for this bundle.
    const SigningKey key;
    // The two bundles differ in their build number: 1 is installed and 2 is in the archive, which
    // makes the archive the newer one.
    const auto info = [&](int build) {
        return QJsonDocument(QJsonObject{{"CFBundleIdentifier", "app.quorvane.Quorvane"},
                                         {"CFBundleVersion", QString::number(build)},
                                         {"UpdateFeedURL", "http://127.0.0.1:9/appcast.xml"},
                                         {"UpdatePublicKey", QString::fromLatin1(key.publicKeyBase64())}})
            .toJson();
    };
    writeFile(bundle + "/Info.json", info(1));
    // The new build is a shell script that writes its arguments, one to a line, into "started"
    // beside itself. It needs the executable bits in its mode, or it could not be run after
    // unpacking.
    const QByteArray archive = zipOf(
        {{"Quorvane.app/Info.json", info(2)},
         {"Quorvane.app/quorvane", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/started\"\n", 0100755}});
    // The archive and its signature lie beside the bundle and not in it, under the names an
    // earlier run would have left.
    for (const auto& [path, bytes] : {std::pair{QString("/.Quorvane (update).zip"), archive},
                                      std::pair{QString("/.Quorvane (update).zip.sig"), key.sign(archive)}})
        writeFile(folder.path() + path, bytes);

    const qsizetype from = logLines().size();
    // Runs the executable of the build with this folder as its bundle; the link is there to show
    // that arguments reach the new build.
    Quorvane app({"quorvane://speak?text=Hi."}, true, bundle);
    ASSERT_TRUE(app.ended());
    EXPECT_EQ(app.process().exitCode(), 0);
    QFile started(bundle + "/started");
    ASSERT_TRUE(started.open(QIODevice::ReadOnly)) << "the new build was started";
    // One line and nothing else: the new build got exactly the one argument, unchanged.
    EXPECT_EQ(started.readAll(), "quorvane://speak?text=Hi.\n");
    EXPECT_TRUE(logged("updates: installed build 2", from, 1000));
    EXPECT_TRUE(logged("updates: starting the new build", from, 1000));
    EXPECT_FALSE(logged("Quorvane launched", from, 200)) << "nothing of the old build ran";
    // Hidden entries are listed too, because the archive and its signature begin with a dot and
    // would otherwise be missed if they were left behind.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"Quorvane.app"});
}
