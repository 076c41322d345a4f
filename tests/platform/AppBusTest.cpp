// The session-bus face of a running copy and the workspace calls that find and reach copies,
// against the test session's real bus and real processes.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/AppBus.h"
#include "platform/Workspace.h"
#include "support/EventLoop.h"
#include "support/TestBundle.h"

namespace {

using platform::AppBus;
using platform::Workspace;

// Keeps the order that runningApplications gives, so callers can compare age as well as
// membership.
std::vector<qint64> pidsOf(const QString& identifier) {
    std::vector<qint64> pids;
    for (const auto& app : Workspace::shared().runningApplications(identifier)) pids.push_back(app.pid);
    return pids;
}

// The caller waits for this process to serve the call, so the event loop keeps turning.
// dbus-send, unlike gdbus, sends the argument types as written.
int send(const QString& method, const QStringList& arguments = {}) {
    QProcess process;
    // With --print-reply, dbus-send waits for the answer and exits non-zero on an error reply;
    // without it, a refused call would look like a served one.
    process.start("dbus-send", QStringList{"--session", "--print-reply", "--dest=" + AppBus::serviceName,
                                           AppBus::objectPath, method} +
                                   arguments);
    spinUntil([&] { return process.state() == QProcess::NotRunning; }, 10000);
    // A dbus-send that crashed has no meaningful exit code, so -1 keeps it from passing as the 0
    // of a served call.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Claims the service name for the test process and collects in two lists what the bus handlers are
// given, so a test can call from outside and compare.
class AppBusTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(AppBus::shared().start(false), AppBus::Claim::owned);
        AppBus::shared().onOpenURLs = [this](const QStringList& urls) { links += urls; };
        AppBus::shared().onReadAloud = [this](const QString& text) { calls << "readAloud:" + text; };
        AppBus::shared().onBoldView = [this](const QString& text) { calls << "boldView:" + text; };
        AppBus::shared().onFollowAlong = [this](const QString& text) { calls << "followAlong:" + text; };
    }
    // The handlers capture this fixture, while the shared AppBus outlives it. Left in place, a
    // call in a later test would write to destroyed lists.
    void TearDown() override {
        AppBus::shared().onOpenURLs = {};
        AppBus::shared().onReadAloud = AppBus::shared().onBoldView = AppBus::shared().onFollowAlong = {};
    }

    QStringList links;
    QStringList calls;
};

// The name decides which copy runs. A second connection of this process stands in for another
// copy: one elsewhere allows an installed copy to take the name, an installed one allows none.
TEST(AppBusName, AnInstalledCopyTakesItFromACopyElsewhereAndKeepsIt) {
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "other copy");
    ASSERT_TRUE(other.isConnected());
    // An earlier test may have left the name with this process, and then the other connection
    // could not take it.
    QDBusConnection::sessionBus().interface()->unregisterService(AppBus::serviceName);
    // Makes the same kind of claim as a copy would: an installed one replaces an owner that
    // permits it and permits no replacement itself; one elsewhere takes only a free name and can
    // be replaced. Neither is queued, so a failed claim returns ServiceNotRegistered at once and
    // can't succeed later.
    const auto take = [&](bool installed) {
        return other.interface()->registerService(
            AppBus::serviceName,
            installed ? QDBusConnectionInterface::ReplaceExistingService : QDBusConnectionInterface::DontQueueService,
            installed ? QDBusConnectionInterface::DontAllowReplacement : QDBusConnectionInterface::AllowReplacement);
    };
    ASSERT_EQ(take(false).value(), QDBusConnectionInterface::ServiceRegistered);
    EXPECT_EQ(AppBus::shared().start(false), AppBus::Claim::held) << "a copy elsewhere never takes it";
    // Works because the other connection took the name with AllowReplacement.
    EXPECT_EQ(AppBus::shared().start(true), AppBus::Claim::owned) << "an installed copy does";
    EXPECT_EQ(take(false).value(), QDBusConnectionInterface::ServiceNotRegistered);
    // This claim does ask to replace, but the bus also needs the present owner's permission, which
    // start(true) did not give.
    EXPECT_EQ(take(true).value(), QDBusConnectionInterface::ServiceNotRegistered) << "not even another installed one";
    // Both connections belong to this process and share its pid, so it is the claim results above
    // that tell which of them owns the name.
    EXPECT_EQ(AppBus::shared().ownerPid(), QCoreApplication::applicationPid());

    // Roles are swapped for the second half: the name is freed so that the other connection can
    // take it as an installed copy.
    QDBusConnection::sessionBus().interface()->unregisterService(AppBus::serviceName);
    ASSERT_EQ(take(true).value(), QDBusConnectionInterface::ServiceRegistered);
    EXPECT_EQ(AppBus::shared().start(true), AppBus::Claim::held) << "an installed copy defers to another";
    // Gives the name back, since the fixture's SetUp asserts that it can own it.
    other.interface()->unregisterService(AppBus::serviceName);
    QDBusConnection::disconnectFromBus("other copy");
}

TEST_F(AppBusTest, OtherProgramsReachTheThreeServicesAndOpenURLs) {
    const QString services = AppBus::servicesInterface;
    EXPECT_EQ(send(services + ".readAloud", {"string:Hello there"}), 0);
    EXPECT_EQ(send(services + ".boldView", {"string:In bold"}), 0);
    // An empty text is still a valid string argument and must reach the handler, recorded as
    // "followAlong:".
    EXPECT_EQ(send(services + ".followAlong", {"string:"}), 0);
    // dbus-send splits an array at its commas, so this one argument carries two links.
    EXPECT_EQ(send(AppBus::linksInterface + ".OpenURLs", {"array:string:quorvane://speak?text=Hi,quorvane://stop"}), 0);
    // Waits for the counts instead of relying on the handlers having run by the time the replies
    // came.
    ASSERT_TRUE(spinUntil([&] { return calls.size() == 3 && links.size() == 2; }));
    EXPECT_EQ(calls, QStringList({"readAloud:Hello there", "boldView:In bold", "followAlong:"}));
    EXPECT_EQ(links, QStringList({"quorvane://speak?text=Hi", "quorvane://stop"}));
}

TEST_F(AppBusTest, ACallWithTheWrongArgumentsIsRefusedAndReachesNoSlot) {
    // Four mismatches in turn: a number for a string, a single string for an array, no argument,
    // and one too many.
    EXPECT_NE(send(AppBus::servicesInterface + ".readAloud", {"int32:42"}), 0);
    EXPECT_NE(send(AppBus::linksInterface + ".OpenURLs", {"string:quorvane://stop"}), 0);
    EXPECT_NE(send(AppBus::servicesInterface + ".readAloud"), 0);
    EXPECT_NE(send(AppBus::servicesInterface + ".readAloud", {"string:a", "string:b"}), 0);
    // The condition is never true, so this turns the event loop for the full 200 ms, giving a
    // wrongly accepted call time to reach a handler before the lists are checked.
    spinUntil([] { return false; }, 200);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(links.isEmpty());
}

TEST_F(AppBusTest, OpenHandsTheLinksToTheCopyThatOwnsTheName) {
    // This process owns the name, so its own folder is the running copy's bundle.
    const QStringList urls{"quorvane://Speak?text=A%20b", "quorvane://pause"};  // letter case kept
    Workspace::shared().open(urls, QCoreApplication::applicationDirPath());
    ASSERT_TRUE(spinUntil([&] { return links.size() == 2; }));
    // Equality also shows that the escape %20 arrives undecoded.
    EXPECT_EQ(links, urls);
}

TEST(Workspace, RunningApplicationsAreTheLiveCopiesOfABundleOldestFirst) {
    TestBundle first("First.app", "test.quorvane.listed", TestBundle::Executable::sleeper);
    TestBundle other("Other.app", "test.quorvane.other", TestBundle::Executable::sleeper);
    const qint64 older = first.run();
    // Started between the two copies of the first bundle, so the lists below show that identifiers
    // are kept apart.
    const qint64 otherPid = other.run();
    const qint64 newer = first.run();

    // A copy that has ended but was not reaped yet is no running copy.
    const pid_t ended = ::fork();
    // The child only replaces itself or leaves through _exit; were it to return, a second copy of
    // the test run would carry on from here.
    if (ended == 0) {
        ::execl(first.executable().toLocal8Bit().constData(), "quorvane", "0", nullptr);
        ::_exit(127);
    }
    // Time for the child to end. It stays a zombie until the waitpid at the end of the test, which
    // is the state the listing has to skip.
    spinUntil([] { return false; }, 300);

    EXPECT_EQ(pidsOf("test.quorvane.listed"), (std::vector<qint64>{older, newer}));
    EXPECT_EQ(pidsOf("test.quorvane.other"), (std::vector<qint64>{otherPid}));
    const auto apps = Workspace::shared().runningApplications("test.quorvane.listed");
    // An assertion that stops the test, because the lines below index into the list.
    ASSERT_EQ(apps.size(), 2u);
    // Compared in canonical form, so a symbolic link in the path of the test bundle makes no
    // difference.
    EXPECT_EQ(apps[0].bundlePath, QFileInfo(first.path()).canonicalFilePath());
    EXPECT_EQ(apps[0].bundleIdentifier, "test.quorvane.listed");
    EXPECT_TRUE(pidsOf("test.quorvane.nobody").empty());
    ::waitpid(ended, nullptr, 0);
}

TEST(Workspace, OpenStartsTheBundleWithTheLinksWhenNoCopyRuns) {
    TestBundle bundle("Started.app", "test.quorvane.started", TestBundle::Executable::recorder);
    Workspace::shared().open({"quorvane://speak?text=two%20words", "quorvane://stop"}, bundle.path());
    // The recorder is a process of its own, so its arguments show up some time after open returns.
    ASSERT_TRUE(spinUntil([&] { return !bundle.recordedArguments().isEmpty(); }));
    EXPECT_EQ(bundle.recordedArguments(), QStringList({"quorvane://speak?text=two%20words", "quorvane://stop"}));
}

TEST(Workspace, OpenNeverStartsASecondCopyBesideOneThatTakesNoLinks) {
    // Started again, that copy would find the running one and hand the links back: a loop.
    TestBundle bundle("Deaf.app", "test.quorvane.deaf", TestBundle::Executable::sleeper);
    bundle.run();
    Workspace::shared().open({"quorvane://stop"}, bundle.path());
    // A second copy would need a moment to appear, so the count is taken only after 300 ms.
    spinUntil([] { return false; }, 300);
    EXPECT_EQ(pidsOf("test.quorvane.deaf").size(), 1u);
}

}  // namespace
