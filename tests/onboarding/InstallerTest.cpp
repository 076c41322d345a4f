// Where this copy lives, what the installer decides from that, and the installation itself in a
// temporary tree ($QUORVANE_ROOT for the system folders, a private home for the rest).
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include "onboarding/Installer.h"
#include "platform/AppBus.h"
#include "platform/Bundle.h"
#include "platform/Defaults.h"
#include "platform/Workspace.h"
#include "reading/Log.h"
#include "reading/Prefs.h"
#include "support/EventLoop.h"
#include "support/QtPrinters.h"
#include "support/TestBundle.h"
#include "support/TestFiles.h"
#include "support/TestVolume.h"
#include "support/Undo.h"

namespace {

// Set before anything reads the installer's folders.
QTemporaryDir& systemRoot() {
    // Made by the first call, which is the initializer of rootIsSet, and deleted with its contents
    // when the process ends. The tests of this process share it, so what one leaves in it the next
    // one finds.
    static QTemporaryDir dir;
    return dir;
}
// Runs with the static initializers, before a test body does. The first test asserts the result.
const bool rootIsSet = qputenv("QUORVANE_ROOT", systemRoot().path().toUtf8());

// Both values are written as JSON strings. For the build this matters: buildNumber gives nothing
// for a bare number.
QString infoJson(const QString& identifier, const QString& version) {
    return QString(R"({"CFBundleIdentifier": "%1", "CFBundleVersion": "%2"})").arg(identifier, version);
}

TEST(Installer, InApplicationsIsAPrefixTestOnTheResolvedPath) {
    ASSERT_TRUE(rootIsSet);
    const QString home = QDir::homePath();
    const QString system = Installer::applications();
    EXPECT_EQ(system, systemRoot().path() + "/Applications");
    // The folder the link points to is made first, so that the link can be resolved.
    QDir().mkpath(home + "/Downloads/Quorvane.app");
    QDir().mkpath(home + "/Applications");
    QFile::link(home + "/Downloads/Quorvane.app", home + "/Applications/Linked.app");
    // The prefix has to end at a folder boundary: "/Applications2/Quorvane.app" begins with the
    // text "/Applications" and is still outside, and the folder itself does not count as inside
    // itself. Depth does not matter, as Tools/Quorvane.app shows.
    const struct {
        QString path;
        bool inside;
    } cases[] = {
        {system + "/Quorvane.app", true},
        {system + "/Tools/Quorvane.app", true},
        {system + "2/Quorvane.app", false},
        {system, false},
        {home + "/Applications/Quorvane.app", true},
        {home + "/Applications/Linked.app", false},  // points into Downloads
        {home + "/Downloads/Quorvane.app", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Installer::isInApplications(c.path), c.inside) << c.path.toStdString();
}

TEST(Installer, DeveloperCopiesAreBuildFolders) {
    const QString home = QDir::homePath();
    writeFile(home + "/tree/CMakeCache.txt", "");
    QDir().mkpath(home + "/tree/out/Quorvane.app");
    // The first two paths are not created here and are judged by their names: a folder DerivedData
    // or build on the way. The third has neither name and counts because of the CMakeCache.txt two
    // levels above the bundle. Case matters, so derivedData is no build folder.
    const struct {
        QString path;
        bool dev;
    } cases[] = {
        {"/Users/a/Library/Developer/Xcode/DerivedData/Q/Quorvane.app", true},
        {"/home/a/Veska/quorvane/build/Quorvane.app", true},
        {home + "/tree/out/Quorvane.app", true},  // inside a CMake build tree
        {home + "/Downloads/Quorvane.app", false},
        {"/home/a/derivedData/Quorvane.app", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Installer::isDevCopy(c.path), c.dev) << c.path.toStdString();
    EXPECT_TRUE(Installer::isDevCopy(Installer::bundleURL()));  // the bundle of this build
}

TEST(Installer, BuildNumbersAreWholeDecimalNumbers) {
    const QString bundle = QDir::homePath() + "/Numbered.app";
    // The whole string must be a decimal number, with or without a sign, that fits qint64.
    // 99999999999999999999 has 20 digits, while the largest qint64, 9223372036854775807, has 19,
    // so the result is nothing and not a wrapped or clamped number.
    const struct {
        QByteArray info;
        std::optional<qint64> number;
    } cases[] = {
        {R"({"CFBundleVersion": "108"})", 108},
        {R"({"CFBundleVersion": "+108"})", 108},
        {R"({"CFBundleVersion": "-3"})", -3},
        {R"({"CFBundleVersion": "1.0.8"})", std::nullopt},
        {R"({"CFBundleVersion": "108a"})", std::nullopt},
        {R"({"CFBundleVersion": " 108"})", std::nullopt},
        {R"({"CFBundleVersion": ""})", std::nullopt},
        {R"({"CFBundleVersion": "99999999999999999999"})", std::nullopt},
        {R"({"CFBundleVersion": 108})", std::nullopt},  // a number, not a string
        {R"({"CFBundleName": "Quorvane"})", std::nullopt},
        {"not json", std::nullopt},
    };
    for (const auto& c : cases) {
        // The same file is rewritten for each case, so a number remembered from the case before
        // would fail here.
        writeFile(bundle + "/Info.json", c.info);
        EXPECT_EQ(Installer::buildNumber(bundle), c.number) << c.info.toStdString();
    }
    QFile::remove(bundle + "/Info.json");
    EXPECT_EQ(Installer::buildNumber(bundle), std::nullopt);
}

TEST(Installer, AnArrivalIsTakenOnce) {
    Prefs::installArrival.set(QStringLiteral("installed"));
    EXPECT_EQ(Installer::takeArrival(), Installer::Arrival::installed);
    EXPECT_EQ(Installer::takeArrival(), std::nullopt);
    // The stored word is matched with its case, so "Installed" is no arrival. It is removed all
    // the same, and an unknown word does not stay behind for the next launch.
    Prefs::installArrival.set(QStringLiteral("Installed"));
    EXPECT_EQ(Installer::takeArrival(), std::nullopt);
    EXPECT_FALSE(Prefs::installArrival.isStored());
}

TEST(Installer, TheBuiltBundleLivesOutsideTheApplicationsFolders) {
    EXPECT_EQ(Installer::bundleURL(), platform::Bundle::path());
    EXPECT_FALSE(Installer::isInApplications());
}

// The copy that holds the bus name is the one to defer to, whatever else runs. A second
// connection of this process stands in for that copy.
TEST(Installer, ACopyDefersToTheCopyThatHoldsTheBusName) {
    const QString identifier = platform::Bundle::info("CFBundleIdentifier").toString();
    TestBundle downloads("Quorvane.app", identifier, TestBundle::Executable::sleeper);
    downloads.run();  // an older copy that holds no name
    // This process may still hold the name from before. A name that is taken would not be given to
    // the second connection, and the assertion on ServiceRegistered would fail.
    QDBusConnection::sessionBus().interface()->unregisterService(platform::AppBus::serviceName);
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "holder");
    ASSERT_EQ(other.interface()->registerService(platform::AppBus::serviceName).value(),
              QDBusConnectionInterface::ServiceRegistered);
    const auto copy = Installer::runningCopyToDeferTo();
    ASSERT_TRUE(copy);
    // The bus reports the process behind the connection that owns the name, here this very
    // process. The sleeper has another pid, so this also shows that merely running is not enough
    // to be deferred to.
    EXPECT_EQ(copy->pid, QCoreApplication::applicationPid());

    other.interface()->unregisterService(platform::AppBus::serviceName);
    QDBusConnection::disconnectFromBus("holder");
    // The question has an effect: when nobody holds the name, asking claims it for this process,
    // although the older sleeper has not been stopped.
    EXPECT_EQ(Installer::runningCopyToDeferTo(), std::nullopt) << "the name was free, so this copy took it";
    EXPECT_EQ(platform::AppBus::shared().ownerPid(), QCoreApplication::applicationPid());
    // Gives the claimed name back, so that a later test does not start with it taken.
    QDBusConnection::sessionBus().interface()->unregisterService(platform::AppBus::serviceName);
}

// Three processes share one identifier: polite and stubborn run from the target bundle, other from
// a second one. The choice is made by location, so other must survive, while the first two show
// both ways to end: by the request, and by force after the waiting time.
TEST(Installer, ACopyAtTheTargetIsAskedToQuitAndKilledWhenItIgnoresThat) {
    const QString identifier = platform::Bundle::info("CFBundleIdentifier").toString();
    TestBundle target("Quorvane.app", identifier, TestBundle::Executable::sleeper);
    TestBundle elsewhere("Quorvane.app", identifier, TestBundle::Executable::sleeper);
    const qint64 polite = target.run();
    // An ignored signal stays ignored across exec.
    QProcess stubborn;
    // After the -c text, the next argument becomes $0, here the target's program, and 60 is passed
    // on to it. exec replaces the shell, so the pid that QProcess watches is then that of the
    // sleeper itself.
    stubborn.start("/bin/sh", {"-c", "trap '' TERM; exec \"$0\" 60", target.executable()});
    ASSERT_TRUE(stubborn.waitForStarted());
    const qint64 other = elsewhere.run();
    // waitForStarted tells that the shell runs, not that it has got past trap and exec. Without
    // the pause the request to quit could arrive before it is ignored, and the copy would end too
    // early.
    QThread::msleep(200);

    // The resolved path is what the predicate compares with and what the log lines below name.
    const QString location = QFileInfo(target.path()).canonicalFilePath();
    // The waiting is done on the event loop, which goes on turning meanwhile.
    int ticks = 0;
    // A timer fires only while the event loop turns, so its ticks measure whether the waiting
    // blocks.
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(50);
    bool done = false;
    QElapsedTimer waited;
    waited.start();
    Installer::quitOtherCopies([&](const QString& copy) { return copy == location; }, [&done] { done = true; });
    EXPECT_LT(waited.elapsed(), 500) << "quitting returns at once";
    ASSERT_TRUE(spinUntil([&] { return done; }, 10000));
    EXPECT_GE(waited.elapsed(), 2900);  // the stubborn copy had its 3 s
    // A tick every 50 ms makes about 60 in 3 s. Half of that is enough to pass on a busy machine,
    // and a wait that blocked the loop would stay far below it.
    EXPECT_GE(ticks, 30) << "the event loop turned while the copies were waited for";

    // The exe link of a process that has ended but has not been collected by its parent cannot be
    // followed, so such a process counts as gone. Its folder /proc/<pid> would still exist.
    const auto live = [](qint64 pid) { return QFileInfo::exists(QString("/proc/%1/exe").arg(pid)); };
    EXPECT_TRUE(spinUntil([&] { return !live(polite) && stubborn.state() == QProcess::NotRunning; }));
    EXPECT_EQ(stubborn.exitStatus(), QProcess::CrashExit);  // killed
    EXPECT_TRUE(live(other));
    // The log is flushed first, so that the lines of this process are in the file when it is read.
    Log::flush();
    // There is a line for each process, not for each bundle: polite and stubborn ran from the same
    // location, which makes two.
    EXPECT_EQ(readText(Log::dir() + "/app.log").count("installer: quitting the copy at " + location), 2);
}

// The installation for real: copies of a stand-in application in a private home, run as the
// person would start them, each writing what it saw to $HOME/probe.log.
class Installation : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        QDir().mkpath(systemRoot().path());
        // systemRoot outlives the single test, so Applications may be left as a plain file or as a
        // folder with an installed copy. remove() takes away the file and does nothing to a
        // folder, which the next line clears.
        QFile::remove(systemRoot().path() + "/Applications");
        QDir(systemRoot().path() + "/Applications").removeRecursively();
        platform::Defaults stored = prefs();
        // These go into the preferences file of the private home, where the copies find them
        // through the XDG_CONFIG_HOME that start() sets. The stored answer stands in for a click
        // on the question, so no test waits for a person.
        stored.set(Prefs::debugSnapshots.name, true);
        stored.set(Prefs::debugMoveAnswer.name, QStringLiteral("move"));
    }

    void TearDown() override {
        // A copy that goes on reopening itself would outlive the test.
        for (const auto& copy : platform::Workspace::shared().runningApplications("test.quorvane.installer"))
            copy.forceTerminate();
    }

    QString at(const QString& path) const { return home.path() + "/" + path; }

    // Makes a copy or renews its program and build number. QFile::copy does not overwrite, so an
    // earlier program is removed first. Other files in the bundle stay.
    void makeCopy(const QString& bundle, const QString& build) {
        QDir().mkpath(bundle);
        QFile::remove(bundle + "/quorvane");
        ASSERT_TRUE(QFile::copy(INSTALLER_PROBE, bundle + "/quorvane"));
        writeFile(bundle + "/Info.json", infoJson("test.quorvane.installer", build).toUtf8());
    }

    // Starts the copy and waits until a copy has launched (this one or the one it reopened).
    QStringList start(const QString& bundle, const QStringList& links = {}, const QStringList& extra = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The variable names the bundle the tests themselves run with. The copy must not inherit
        // it, because it has to judge the bundle it was started from.
        env.remove("QUORVANE_BUNDLE");
        env.insert("HOME", home.path());
        env.insert("USER", "tester");
        env.insert("XDG_CONFIG_HOME", home.path() + "/.config");
        env.insert("XDG_STATE_HOME", home.path() + "/.local/state");
        env.insert("XDG_DATA_HOME", home.path() + "/.local/share");
        env.insert("QUORVANE_ROOT", systemRoot().path());
        // The extra pairs come last and so replace a value set above, as "HOME=..." does. The name
        // ends at the first equals sign, and the value may contain more of them.
        for (const QString& pair : extra) env.insert(pair.section('=', 0, 0), pair.section('=', 1));
        QProcess copy;
        copy.setProcessEnvironment(env);
        copy.start(bundle + "/quorvane", links);
        EXPECT_TRUE(copy.waitForFinished(30000));
        // The process started above may end after handing over to another copy, which writes its
        // line later, so the log is waited for as well. On a timeout the lines written so far are
        // returned, and the caller's comparison shows what is missing.
        spinUntil([&] { return probeLog().filter("launched ").size() > 0; }, 20000);
        return probeLog();
    }

    QStringList probeLog() const { return readText(at("probe.log")).split('\n', Qt::SkipEmptyParts); }
    QString appLog() const { return readText(at(".local/state/Quorvane/app.log")); }
    // Opened anew on each call, since the copies change the file from processes of their own.
    platform::Defaults prefs() const { return platform::Defaults(at(".config/Quorvane/preferences.json")); }
    // Reads the arrival without taking it, unlike Installer::takeArrival. Nothing stored reads as
    // an empty text.
    QString arrival() const { return prefs().text(Prefs::installArrival.name).value_or(""); }

    QTemporaryDir home;
};

TEST_F(Installation, ADownloadedCopyInstallsIntoTheHomeFolderWhenTheSystemOneCannotBeWritten) {
    // A file where the folder should be stops the installation there even for root, whom
    // permission bits would not hold back.
    writeFile(systemRoot().path() + "/Applications", "a file, not a folder");
    makeCopy(at("Downloads/Quorvane.app"), "2");
    const QString installed = at("Applications/Quorvane.app");
    const QStringList seen =
        start(at("Downloads/Quorvane.app"), {"quorvane://speak?text=one%20two", "quorvane://pause"});
    // The links reach the installed copy in the order given, with the space still encoded as %20.
    EXPECT_EQ(seen, QStringList({"alert Install Quorvane?", "status Installing Quorvane…",
                                 "launched " + installed + " quorvane://speak?text=one%20two quorvane://pause"}));
    EXPECT_TRUE(appLog().contains("installer: installed at " + installed));
    EXPECT_EQ(arrival(), "installed");
    EXPECT_EQ(Installer::buildNumber(installed), 2);
    // The downloaded bundle is moved, not deleted: it is gone from Downloads and whole in the
    // Trash. The bundle with the hidden working name must not remain either.
    EXPECT_FALSE(QFileInfo::exists(at("Downloads/Quorvane.app")));
    EXPECT_TRUE(QFileInfo::exists(at(".local/share/Trash/files/Quorvane.app/quorvane")));
    EXPECT_FALSE(QFileInfo::exists(at("Applications/.Quorvane (installing).app")));
}

TEST_F(Installation, AnOlderInstalledBuildIsUpdatedInPlace) {
    makeCopy(at("Applications/Quorvane.app"), "1");
    // A file that just the old build has tells replacing from merging: copying the new files over
    // the old bundle would leave it there.
    writeFile(at("Applications/Quorvane.app/old-only.txt"), "");
    makeCopy(at("Downloads/Quorvane.app"), "2");
    const QStringList seen = start(at("Downloads/Quorvane.app"));
    EXPECT_EQ(seen, QStringList({"alert Update Quorvane?", "status Installing Quorvane…",
                                 "launched " + at("Applications/Quorvane.app")}));
    EXPECT_EQ(Installer::buildNumber(at("Applications/Quorvane.app")), 2);
    EXPECT_FALSE(QFileInfo::exists(at("Applications/Quorvane.app/old-only.txt")));
    // Hidden entries are listed too, since a working copy left behind would have a name that
    // starts with a dot.
    EXPECT_EQ(QDir(at("Applications")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"Quorvane.app"}));
}

TEST_F(Installation, TheSameBuildInstalledOpensThatCopyWithoutAsking) {
    makeCopy(at("Applications/Quorvane.app"), "2");
    makeCopy(at("Downloads/Quorvane.app"), "2");
    const QStringList seen = start(at("Downloads/Quorvane.app"), {"quorvane://stop"});
    // Build 2 meets build 2, so neither the question nor the status appears and the link is handed
    // straight to the installed copy. As nothing was installed, the downloaded copy stays where it
    // is.
    EXPECT_EQ(seen, QStringList({"launched " + at("Applications/Quorvane.app") + " quorvane://stop"}));
    EXPECT_TRUE(
        appLog().contains("installer: " + at("Applications/Quorvane.app") + " already has this version, opening it"));
    EXPECT_EQ(arrival(), "alreadyInstalled");
    EXPECT_TRUE(QFileInfo::exists(at("Downloads/Quorvane.app/quorvane")));
}

TEST_F(Installation, NotNowLaunchesTheCopyWhereItIs) {
    // Replaces the answer from SetUp, and has to be stored before start(), which runs the copy
    // through its decision.
    prefs().set(Prefs::debugMoveAnswer.name, QStringLiteral("later"));
    makeCopy(at("Downloads/Quorvane.app"), "2");
    const QStringList seen = start(at("Downloads/Quorvane.app"));
    EXPECT_EQ(seen, QStringList({"alert Install Quorvane?", "launched " + at("Downloads/Quorvane.app")}));
    EXPECT_TRUE(appLog().contains("installer: install declined, running from " + at("Downloads/Quorvane.app")));
    EXPECT_FALSE(QFileInfo::exists(at("Applications/Quorvane.app")));
}

TEST_F(Installation, AnInstallerDiskThatWillNotEjectIsTriedFourTimes) {
    // The folder named after the user must match the USER that start() sets.
    const QString disk = systemRoot().path() + "/run/media/tester/Quorvane";
    TestVolume volume(disk);
    if (!volume.mounted()) GTEST_SKIP() << "making a read-only volume needs the right to mount";
    // The bundle is written while the volume still takes files, so this has to come before
    // setReadOnly.
    writeFile(disk + "/Quorvane.app/Info.json", infoJson("test.quorvane.installer", "2").toUtf8());
    ASSERT_TRUE(volume.setReadOnly(true));
    ASSERT_TRUE(Installer::isReadOnlyVolume(disk));
    makeCopy(at("Applications/Quorvane.app"), "2");

    start(at("Applications/Quorvane.app"), {}, {"QUORVANE_PROBE_CLOSE_DISK=1"});
    ASSERT_TRUE(
        spinUntil([&] { return appLog().count("installer: couldn't close the installer disk yet") == 4; }, 15000))
        << appLog().toStdString();
    QList<QDateTime> times;
    // The time at the start of a log line has 23 characters: 10 for the date, a space, and 12 for
    // the time with its milliseconds.
    for (const QString& line : appLog().split('\n'))
        if (line.contains("couldn't close the installer disk yet"))
            times.append(QDateTime::fromString(line.left(23), "yyyy-MM-dd HH:mm:ss.zzz"));
    // Four tries leave three gaps. For i = 1 the line marked (2) must exist and the second try
    // must come at least 1.4 s after the first. The wait above has made sure that there are four
    // times to index.
    for (int i = 1; i < 4; ++i) {
        EXPECT_TRUE(appLog().contains(QString("installer: couldn't close the installer disk yet (%1): ").arg(i + 1)));
        EXPECT_GE(times[i - 1].msecsTo(times[i]), 1400);
    }
    // Longer than the 1.4 s asked of a gap, so a fifth try at that pace would have reached the
    // log.
    QThread::msleep(2000);
    EXPECT_EQ(appLog().count("installer: couldn't close the installer disk yet"), 4);
}

// The copy in ~/Applications replaced by a newer one is the person's: it goes to the Trash, and
// a voice file they put inside it moves into the new copy.
TEST_F(Installation, AnOlderOrDamagedCopyGoesToTheTrashAndItsVoiceMovesIntoTheNewOne) {
    const QString installed = at("Applications/Quorvane.app");
    const struct {
        const char* name;
        QByteArray info;
    } cases[] = {{"older", infoJson("test.quorvane.installer", "1").toUtf8()}, {"damaged", "{\"CFBundleVers"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(at(".local/share/Trash")).removeRecursively();
        // start() waits for a "launched" line, and one left from the first case would end that
        // wait at once.
        QFile::remove(at("probe.log"));
        makeCopy(installed, "1");
        // Replaces the valid file that makeCopy wrote. In the damaged case the text breaks off
        // inside a key, so the copy has no build number, and it is updated just like one with the
        // lower number 1.
        writeFile(installed + "/Info.json", c.info);
        // The weights exist in the old copy alone, voices.npz in both. The first file must
        // therefore move over, and the second must not overwrite what the new copy brings.
        writeFile(installed + "/Resources/Voice/kokoro-v1_0.safetensors", "the person's weights");
        writeFile(installed + "/Resources/Voice/voices.npz", "old voices");
        writeFile(installed + "/old-only.txt", c.name);
        makeCopy(at("Downloads/Quorvane.app"), "2");
        writeFile(at("Downloads/Quorvane.app/Resources/Voice/voices.npz"), "new voices");

        const QStringList seen = start(at("Downloads/Quorvane.app"));
        EXPECT_EQ(seen,
                  QStringList({"alert Update Quorvane?", "status Installing Quorvane…", "launched " + installed}));
        EXPECT_EQ(Installer::buildNumber(installed), 2);
        EXPECT_EQ(readText(installed + "/Resources/Voice/kokoro-v1_0.safetensors"), "the person's weights");
        EXPECT_EQ(readText(installed + "/Resources/Voice/voices.npz"), "new voices") << "the new copy's own files win";
        EXPECT_FALSE(QFileInfo::exists(installed + "/old-only.txt"));

        // Both the replaced copy and the downloaded one are in the Trash, each with where it was.
        QStringList trashed;
        // Each record of the Trash has a Path= line with the place the item came from. The two
        // calls of section cut out the text between that mark and the end of the line.
        for (const QFileInfo& info : QDir(at(".local/share/Trash/info")).entryInfoList(QDir::Files))
            trashed << readText(info.filePath()).section("Path=", 1).section('\n', 0, 0);
        // The records come in the order of their file names, which says nothing about where the
        // items came from. Sorted by path, Applications comes before Downloads, as in the expected
        // list.
        trashed.sort();
        EXPECT_EQ(trashed, QStringList({QUrl::toPercentEncoding(at("Applications/Quorvane.app"), "/"),
                                        QUrl::toPercentEncoding(at("Downloads/Quorvane.app"), "/")}));
        QStringList oldOnly;
        // Both bundles were called Quorvane.app and cannot share that name in the Trash, so the
        // old one is recognised by the file it contains and not by its name.
        for (const QString& name : QDir(at(".local/share/Trash/files")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (QFileInfo::exists(at(".local/share/Trash/files/" + name + "/old-only.txt"))) oldOnly << name;
        EXPECT_EQ(oldOnly.size(), 1) << "the replaced copy, whole";
    }
}

TEST_F(Installation, ALaunchedCopyThatCannotGoToTheTrashIsLogged) {
    // The trash of a data folder on another file system cannot take a file from this one.
    QTemporaryDir elsewhere("/dev/shm/quorvane-data-XXXXXX");
    if (!elsewhere.isValid() || QStorageInfo(elsewhere.path()) == QStorageInfo(home.path()))
        GTEST_SKIP() << "needs a second file system at /dev/shm";
    makeCopy(at("Downloads/Quorvane.app"), "2");
    const QString installed = systemRoot().path() + "/Applications/Quorvane.app";
    // The last argument replaces the data folder inside the private home, and with it the place of
    // the Trash.
    const QStringList seen = start(at("Downloads/Quorvane.app"), {}, {"XDG_DATA_HOME=" + elsewhere.path()});
    EXPECT_EQ(seen, QStringList({"alert Install Quorvane?", "status Installing Quorvane…", "launched " + installed}));
    EXPECT_TRUE(appLog().contains("installer: couldn't move " + at("Downloads/Quorvane.app") + " to the Trash"))
        << appLog().toStdString();
    // The installation stands although the tidying up failed: the new copy has launched, and the
    // downloaded one remains in its place.
    EXPECT_TRUE(QFileInfo::exists(at("Downloads/Quorvane.app/quorvane")));
}

TEST_F(Installation, AnInstalledCopyThatCannotStartLeavesThisOneRunning) {
    makeCopy(at("Applications/Quorvane.app"), "2");
    // The folder and its Info.json with build 2 remain, so by its number this copy is still the
    // one to open. That it cannot run shows only when its program is looked for.
    QFile::remove(at("Applications/Quorvane.app/quorvane"));  // damaged: no program
    makeCopy(at("Downloads/Quorvane.app"), "2");
    const QStringList seen = start(at("Downloads/Quorvane.app"), {"quorvane://stop"});
    EXPECT_EQ(seen, QStringList({"launched " + at("Downloads/Quorvane.app") + " quorvane://stop"}));
    EXPECT_TRUE(appLog().contains("installer: couldn't open " + at("Applications/Quorvane.app") +
                                  ": it has no program, so this copy keeps running"))
        << appLog().toStdString();
    EXPECT_EQ(arrival(), "") << "nothing arrived";
}

// Links on the way: the installed copy is this very one, reached through a link, or the home
// folder is a link. Neither may hand over to itself.
TEST_F(Installation, ACopyReachedThroughALinkLaunchesAsItself) {
    makeCopy(at("Downloads/Quorvane.app"), "2");
    QDir().mkpath(at("Applications"));
    ASSERT_TRUE(QFile::link(at("Downloads/Quorvane.app"), at("Applications/Quorvane.app")));
    // Both builds are 2, so a comparison of unresolved paths would take the link for another
    // installed copy and open it, which would lead back to the same bundle. The launched line
    // names the resolved place whichever way the copy was started.
    for (const QString& started : {at("Downloads/Quorvane.app"), at("Applications/Quorvane.app")}) {
        QFile::remove(at("probe.log"));
        EXPECT_EQ(start(started), QStringList({"launched " + at("Downloads/Quorvane.app")})) << started.toStdString();
    }
    EXPECT_FALSE(appLog().contains("already has this version")) << appLog().toStdString();
}

TEST_F(Installation, ACopyInApplicationsOfAHomeThatIsALinkLaunchesAtOnce) {
    const QString linked = home.path() + " (link)";
    ASSERT_TRUE(QFile::link(home.path(), linked));
    // The link lies beside the temporary home, not in it, so it is not removed along with that
    // folder.
    const Undo undo([&] { QFile::remove(linked); });
    makeCopy(at("Applications/Quorvane.app"), "2");
    // Both the started path and HOME go through the link, while the launched line reports the real
    // folder.
    const QStringList seen = start(linked + "/Applications/Quorvane.app", {}, {"HOME=" + linked});
    EXPECT_EQ(seen, QStringList({"launched " + at("Applications/Quorvane.app")}));
    EXPECT_FALSE(appLog().contains("already has this version")) << appLog().toStdString();
}

}  // namespace
