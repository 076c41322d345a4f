// The updater against a feed served from 127.0.0.1 with a key made here: a newer build is found,
// downloaded, verified and put in a temporary bundle's place at the next start; every bad download
// is refused with its message and leaves the bundle as it was.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "platform/Bundle.h"
#include "support/EventLoop.h"
#include "support/LogLines.h"
#include "support/QtPrinters.h"
#include "support/TestFiles.h"
#include "support/TestVolume.h"
#include "support/UpdateFeed.h"
#include "window_kit/Updater.h"

namespace {

using Outcome = platform::UpdateController::Outcome;

// Both %1 markers take the build, so build 2 gets version 2 and short version 0.2. Feed and key go
// in together through one two-argument call, so a percent sign in the feed's address is not taken
// for a marker. A null feed leaves an empty UpdateFeedURL.
QByteArray infoOf(qint64 build, const QString& feed, const QByteArray& key) {
    return QString(R"({"CFBundleIdentifier": "app.quorvane.Quorvane", "CFBundleVersion": "%1",
                      "CFBundleShortVersionString": "0.%1", "UpdateFeedURL": "%2", "UpdatePublicKey": "%3"})")
        .arg(build)
        .arg(feed, QString::fromLatin1(key))
        .toUtf8();
}

class UpdaterTest : public testing::Test {
protected:
    void SetUp() override {
        // The settings file is the same for every test, so choices saved by one would reach the
        // next. The server and the key are members and therefore exist before the bundle's
        // Info.json names them.
        QFile::remove(platform::UpdateController::settingsFile());
        bundle_ = QDir(folder_.path()).filePath("Quorvane.app");
        writeFile(bundle_ + "/Info.json", infoOf(1, server_.url("/appcast.xml").toString(), key_.publicKeyBase64()));
        writeFile(bundle_ + "/quorvane", "old");
    }

    // Build 2 of the bundle, with an executable and a link inside it.
    QList<ZipEntry> build2() const {
        // The modes are Unix file types with permissions, in octal: 040755 is a directory, 0100755
        // an executable file, 0120777 a symbolic link whose content is its target. The link starts
        // from Resources, so ../quorvane ends at the bundle's executable. Info.json must stay
        // second, since one test replaces the entry at index 1.
        return {{"Quorvane.app/", {}, 040755},
                {"Quorvane.app/Info.json", infoOf(2, server_.url("/appcast.xml").toString(), key_.publicKeyBase64())},
                {"Quorvane.app/quorvane", "new", 0100755},
                {"Quorvane.app/Resources/quorvane", "../quorvane", 0120777}};
    }
    // The version, signature and length told by the feed are independent of the archive served, so
    // a test can make just one of them disagree. Without a length the feed gives the archive's
    // real size.
    void publish(qint64 version, const QByteArray& archive, const QByteArray& signature,
                 std::optional<qint64> length = {}) {
        server_.serve("/Quorvane.zip", archive);
        server_.serve("/appcast.xml",
                      feedOf(version, server_.url("/Quorvane.zip"), length.value_or(archive.size()), signature));
    }
    void publishSigned(qint64 version, const QByteArray& archive) { publish(version, archive, key_.sign(archive)); }

    // Starts a step and waits for its outcome.
    template <typename Step>
    Outcome outcomeOf(Updater& updater, Step start) {
        // The connection is made before the step starts, so an outcome that arrives during start()
        // is not missed. It fires once, and the next step on the same updater connects anew. A
        // controller that holds no outcome is reported as upToDate.
        bool done = false;
        QObject::connect(
            updater.controller(), &platform::UpdateController::finished, updater.controller(), [&done] { done = true; },
            Qt::SingleShotConnection);
        start();
        EXPECT_TRUE(spinUntil([&] { return done; }, 10000));
        return updater.controller()->outcome().value_or(Outcome::upToDate);
    }
    // Checks as the user does.
    Outcome check(Updater& updater) {
        return outcomeOf(updater, [&] { updater.checkForUpdates(); });
    }
    // Checks, finds build 2 and asks for it to be installed; the download's outcome.
    Outcome install(Updater& updater) {
        // This is EXPECT because gtest's ASSERT macros need a function returning void. After a
        // failed check the click below still happens.
        EXPECT_EQ(check(updater), Outcome::available);
        return outcomeOf(updater, [&] { updater.controller()->window()->installButton()->click(); });
    }
    // Checks as the daily timer does, and waits for the outcome.
    Outcome checkWhenDue(Updater& updater) {
        return outcomeOf(updater, [&] { updater.controller()->checkWhenDue(); });
    }
    // Hidden entries count in the listing, so an archive or signature left beside the bundle fails
    // this just as a changed executable does.
    void expectUnchanged() {
        EXPECT_EQ(readFile(bundle_ + "/quorvane"), "old");
        EXPECT_EQ(besideBundle(), QStringList{"Quorvane.app"}) << "nothing is kept for the next start";
    }
    QStringList besideBundle() const {
        return QDir(folder_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    // Where a downloaded update waits for the next start, hidden beside the bundle. With .sig as
    // the suffix it is the path of its signature.
    QString kept(const QString& suffix = {}) const { return folder_.path() + "/.Quorvane (update).zip" + suffix; }

    FeedServer server_;
    SigningKey key_;
    QTemporaryDir folder_;
    QString bundle_;
};

TEST_F(UpdaterTest, ANewerBuildIsInstalledInTheBundlesPlaceAtTheNextStart) {
    publishSigned(2, zipOf(build2()));
    {
        // The block ends the updater's life before installDownloaded runs, as quitting and
        // starting again would. The outcome ready means downloaded and verified; the bundle keeps
        // its old executable until the next start.
        Updater updater(bundle_);
        EXPECT_EQ(install(updater), Outcome::ready);
        EXPECT_EQ(updater.controller()->window()->title()->text(), "The update is ready.");
        EXPECT_TRUE(updater.lastUpdateCheckDate().has_value());
        EXPECT_EQ(readFile(bundle_ + "/quorvane"), "old");
    }
    EXPECT_TRUE(Updater::installDownloaded(bundle_));
    EXPECT_EQ(readFile(bundle_ + "/quorvane"), "new");
    EXPECT_TRUE(QFileInfo(bundle_ + "/quorvane").isExecutable());
    EXPECT_EQ(QFileInfo(bundle_ + "/Resources/quorvane").symLinkTarget(),
              QFileInfo(bundle_ + "/quorvane").absoluteFilePath());
    EXPECT_EQ(platform::Bundle::info(bundle_, "CFBundleVersion").toString(), "2");
    EXPECT_EQ(QDir(folder_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"Quorvane.app"});
    EXPECT_TRUE(logMessages().contains("updates: installed build 2"));
}

TEST_F(UpdaterTest, TheReplacedBuildGoesToTheTrashAndTheVoiceInItMovesIntoTheNewOne) {
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash";
    QDir(trash).removeRecursively();
    // build2 has no such file, so finding it after the installation means it was carried over from
    // the old bundle.
    writeFile(bundle_ + "/Resources/Voice/kokoro-v1_0.safetensors", "the person's weights");
    publishSigned(2, zipOf(build2()));
    {
        Updater updater(bundle_);
        ASSERT_EQ(install(updater), Outcome::ready);
    }
    ASSERT_TRUE(Updater::installDownloaded(bundle_));
    EXPECT_EQ(readFile(bundle_ + "/quorvane"), "new");
    EXPECT_EQ(readFile(bundle_ + "/Resources/Voice/kokoro-v1_0.safetensors"), "the person's weights");
    const QStringList trashed = QDir(trash + "/files").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(trashed.size(), 1);
    EXPECT_EQ(readFile(trash + "/files/" + trashed.first() + "/quorvane"), "old");
}

TEST_F(UpdaterTest, AnUpdateWaitsWhileAnotherCopyRunsFromTheBundle) {
    publishSigned(2, zipOf(build2()));
    {
        Updater updater(bundle_);
        ASSERT_EQ(install(updater), Outcome::ready);
    }
    // QFile::copy does not overwrite, so the old file has to go first. A copy of sleep gives a
    // real process whose executable lies in the bundle, and its 30 seconds are meant to outlast
    // the checks below.
    QFile::remove(bundle_ + "/quorvane");
    ASSERT_TRUE(QFile::copy("/bin/sleep", bundle_ + "/quorvane"));
    QProcess copy;
    copy.start(bundle_ + "/quorvane", {"30"});
    ASSERT_TRUE(copy.waitForStarted());

    EXPECT_FALSE(Updater::installDownloaded(bundle_));
    EXPECT_EQ(platform::Bundle::info(bundle_, "CFBundleVersion").toString(), "1");
    EXPECT_TRUE(QFileInfo::exists(kept())) << "kept for a start without the other copy";

    copy.kill();
    // Waiting lets the killed process be collected, so it no longer counts as running. The archive
    // kept from before is then installed without a new download.
    copy.waitForFinished();
    EXPECT_TRUE(Updater::installDownloaded(bundle_));
    EXPECT_EQ(platform::Bundle::info(bundle_, "CFBundleVersion").toString(), "2");
}

TEST_F(UpdaterTest, TheSameBuildIsUpToDate) {
    // The feed says build 1 while the archive holds build 2: the comparison with the running build
    // goes by the feed's number.
    publishSigned(1, zipOf(build2()));
    Updater updater(bundle_);
    EXPECT_EQ(check(updater), Outcome::upToDate);
    EXPECT_EQ(updater.controller()->window()->title()->text(), "You're up to date.");
    EXPECT_TRUE(updater.controller()->window()->isVisible());
    expectUnchanged();
}

TEST_F(UpdaterTest, AWrongSignatureIsRefused) {
    const QByteArray archive = zipOf(build2());
    // The right key signs one byte more than is served, so nothing except the match between
    // signature and archive is wrong. The check still finds the update; the refusal comes once its
    // installation is asked for.
    publish(2, archive, key_.sign(archive + "x"));
    Updater updater(bundle_);
    EXPECT_EQ(install(updater), Outcome::badSignature);
    EXPECT_EQ(updater.controller()->window()->title()->text(), "The update couldn't be verified.");
    expectUnchanged();
}

TEST_F(UpdaterTest, AWrongSignatureIsRefusedOnEveryPath) {
    const QByteArray archive = zipOf(build2());
    publish(2, archive, key_.sign(archive + "x"));
    const struct {
        const char* path;
        // With downloads on, the daily check goes on to the archive and ends in the refusal
        // itself. With them off it stops at available, and the user's click leads to the download.
        bool downloads;
        std::function<Outcome(Updater&)> run;
    } paths[] = {
        {"the user checks and installs", false, [&](Updater& u) { return install(u); }},
        {"the daily check downloads", true, [&](Updater& u) { return checkWhenDue(u); }},
        {"the daily check offers, the user installs", false,
         [&](Updater& u) {
             EXPECT_EQ(checkWhenDue(u), Outcome::available);
             return outcomeOf(u, [&] { u.controller()->window()->installButton()->click(); });
         }},
    };
    for (const auto& p : paths) {
        SCOPED_TRACE(p.path);
        QFile::remove(platform::UpdateController::settingsFile());
        Updater updater(bundle_);
        updater.setAutomaticallyDownloadsUpdates(p.downloads);
        EXPECT_EQ(p.run(updater), Outcome::badSignature);
        expectUnchanged();
    }
}

TEST_F(UpdaterTest, TheNextStartChecksTheSignatureAgain) {
    const QByteArray archive = zipOf(build2());
    const struct {
        const char* what;
        QByteArray signature;
    } cases[] = {{"a wrong signature", key_.sign(archive + "x")}, {"no signature", {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(kept(), archive);  // as a build that skipped the check would leave it
        // A null signature writes no .sig file at all, a different case from a file with wrong
        // bytes. The refusal of the first case must also remove its .sig, or the second would find
        // it.
        if (!c.signature.isNull()) writeFile(kept(".sig"), c.signature);
        EXPECT_FALSE(Updater::installDownloaded(bundle_));
        expectUnchanged();
        EXPECT_TRUE(
            logMessages().contains("updates: the downloaded update is not installed: its signature does not match"));
    }
}

TEST_F(UpdaterTest, AKeptUpdateOfTheRunningBuildIsRemovedAtStart) {
    QList<ZipEntry> same = build2();
    // Index 1 is Info.json, and the running bundle's own copy turns the archive into build 1. The
    // archive is signed correctly, so the version alone decides.
    same[1].content = readFile(bundle_ + "/Info.json");
    const QByteArray archive = zipOf(same);
    writeFile(kept(), archive);
    writeFile(kept(".sig"), key_.sign(archive));
    EXPECT_FALSE(Updater::installDownloaded(bundle_));
    expectUnchanged();
    EXPECT_TRUE(logMessages().contains(
        "updates: the downloaded update is not installed: build 1 is not newer than the running build 1"));
}

TEST_F(UpdaterTest, TheDownloadIsCheckedOffTheEventLoop) {
    publishSigned(2, zipOf(build2()));
    Updater updater(bundle_);
    EXPECT_EQ(check(updater), Outcome::available);
    bool loopRan = false, ranBeforeTheOutcome = false;
    // The zero timer can fire only when the main event loop turns. If the archive were checked on
    // the main thread, finished would come first and loopRan would still be false when it is
    // sampled. Both connections are made after check, so that its own finished signal is not the
    // one sampled.
    QObject::connect(updater.controller(), &platform::UpdateController::checkingDownload, updater.controller(),
                     [&] { QTimer::singleShot(0, [&] { loopRan = true; }); });
    QObject::connect(updater.controller(), &platform::UpdateController::finished, updater.controller(),
                     [&] { ranBeforeTheOutcome = loopRan; });
    EXPECT_EQ(outcomeOf(updater, [&] { updater.controller()->window()->installButton()->click(); }), Outcome::ready);
    EXPECT_TRUE(ranBeforeTheOutcome) << "the event loop turned while the archive was checked";
}

TEST_F(UpdaterTest, DamagedSettingsTurnAutomaticUpdatesOffUntilChosenAgain) {
    const QByteArray damaged = R"({"automaticallyChecksForUpdates": fal)";
    writeFile(platform::UpdateController::settingsFile(), damaged);
    publishSigned(2, zipOf(build2()));
    {
        Updater updater(bundle_);
        // With no settings file automatic checks are on, so false here comes from the damage and
        // not from a default.
        EXPECT_FALSE(updater.automaticallyChecksForUpdates());
        EXPECT_FALSE(updater.automaticallyDownloadsUpdates());
        updater.controller()->checkWhenDue();
        // No outcome is expected, so outcomeOf would not fit. A condition that never holds just
        // keeps the event loop running, which gives a stray request time to reach the server.
        spinUntil([] { return false; }, 200);
        EXPECT_EQ(server_.requests(), 0) << "nothing goes out unasked";
    }
    const QFileInfo settings(platform::UpdateController::settingsFile());
    const QStringList aside = settings.dir().entryList({settings.fileName() + ".damaged-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readFile(settings.dir().filePath(aside[0])), damaged);
    // The damaged file has been moved aside by now, and a second start must still not return to
    // the default of checking.
    Updater again(bundle_);
    EXPECT_FALSE(again.automaticallyChecksForUpdates());
    again.setAutomaticallyChecksForUpdates(true);
    EXPECT_TRUE(Updater(bundle_).automaticallyChecksForUpdates());
    // SetUp removes just the settings file; a leftover copy would break the count of one in a
    // later run.
    QFile::remove(settings.dir().filePath(aside[0]));
}

TEST_F(UpdaterTest, AFeedLongerThanAnyFeedIsCutOffAndSaidSo) {
    const QByteArray archive = zipOf(build2());
    QByteArray padded = feedOf(2, server_.url("/Quorvane.zip"), archive.size(), key_.sign(archive));
    // The padding is an XML comment before the first item, so the feed stays valid and only its
    // length is at fault: 4 * 1024 * 1024 = 4194304 bytes against a limit of 524288.
    padded.insert(padded.indexOf("<item>"), "<!-- " + QByteArray(4 * 1024 * 1024, 'x') + " -->");
    for (const bool endless : {false, true}) {
        SCOPED_TRACE(endless ? "an endless feed" : "a valid feed of 4 MB");
        if (endless)
            server_.serveEndless("/appcast.xml", "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel>",
                                 "<!--" + QByteArray(64 * 1024, 'x') + "-->");
        else
            server_.serve("/appcast.xml", padded);
        Updater updater(bundle_);
        EXPECT_EQ(check(updater), Outcome::unreadableFeed);
        EXPECT_EQ(updater.controller()->detail(), "the feed is longer than 524288 bytes, the most read");
        expectUnchanged();
    }
    EXPECT_LT(server_.endlessBytes(), 16 * 1024 * 1024) << "the endless feed was no longer read";
}

TEST_F(UpdaterTest, ATruncatedArchiveIsRefused) {
    const QByteArray archive = zipOf(build2());
    const QByteArray truncated = archive.left(archive.size() / 2);
    // The feed tells the full size and the full archive's signature while half the bytes are
    // served. That signature cannot match either, yet the outcome is damaged: the shortfall takes
    // precedence.
    publish(2, truncated, key_.sign(archive), archive.size());
    Updater updater(bundle_);
    EXPECT_EQ(install(updater), Outcome::damaged);
    EXPECT_EQ(updater.controller()->window()->title()->text(), "The update download was damaged.");
    expectUnchanged();
}

TEST_F(UpdaterTest, EntriesThatLeaveTheBundleAreRefusedEvenWhenSigned) {
    // Judging a link by its text is not enough. In the fifth archive Resources/up leads to the
    // bundle itself, so Resources/up/out really lies at the bundle's top and its ../escaped points
    // outside, though the text reads as Resources/escaped. In the sixth B leads to the bundle's
    // top, so d1/d2/B/.. is the folder around the bundle, not d1/d2. The seventh has the same
    // links in the other order, A coming before the link it passes through. The loop link never
    // resolves, and the last archive holds no Quorvane.app.
    const QList<QList<ZipEntry>> archives = {
        {{"Quorvane.app/Info.json", "{}"}, {"Quorvane.app/../escaped", "x"}},
        {{"Quorvane.app/Info.json", "{}"}, {"/tmp/absolute", "x"}},
        {{"Quorvane.app/Info.json", "{}"}, {"Quorvane.app/out", "../../outside", 0120777}},
        {{"Quorvane.app/Info.json", "{}"}, {"Quorvane.app/etc", "/etc/passwd", 0120777}},
        {{"Quorvane.app/Info.json", "{}"},
         {"Quorvane.app/Resources/up", "..", 0120777},
         {"Quorvane.app/Resources/up/out", "../escaped", 0120777}},
        {{"Quorvane.app/Info.json", "{}"},
         {"Quorvane.app/d1/d2/B", "../..", 0120777},
         {"Quorvane.app/A", "d1/d2/B/..", 0120777}},
        {{"Quorvane.app/Info.json", "{}"},
         {"Quorvane.app/A", "d1/d2/B/..", 0120777},
         {"Quorvane.app/d1/d2/B", "../..", 0120777}},
        {{"Quorvane.app/Info.json", "{}"}, {"Quorvane.app/loop", "loop/x", 0120777}},
        {{"Other.app/Info.json", "{}"}}};
    for (const auto& entries : archives) {
        publishSigned(2, zipOf(entries));
        Updater updater(bundle_);
        EXPECT_EQ(install(updater), Outcome::damaged) << entries.last().name.toStdString();
        expectUnchanged();
        EXPECT_FALSE(QFileInfo::exists(QDir(folder_.path()).filePath("escaped")));
    }
}

TEST_F(UpdaterTest, ABundleOnAReadOnlyVolumeIsSaidSo) {
    const QString disk = QDir(folder_.path()).filePath("disk");
    TestVolume volume(disk);
    if (!volume.mounted()) GTEST_SKIP() << "making a read-only volume needs the right to mount";
    const QString bundle = disk + "/Quorvane.app";
    // The bundle has to be written while the volume is still writable. It gets the usual
    // Info.json, so the check finds build 2 and only the installation fails.
    writeFile(bundle + "/Info.json", readFile(bundle_ + "/Info.json"));
    ASSERT_TRUE(volume.setReadOnly(true));
    publishSigned(2, zipOf(build2()));
    Updater updater(bundle);
    EXPECT_EQ(install(updater), Outcome::cannotInstall);
    EXPECT_EQ(updater.controller()->window()->title()->text(), "Quorvane couldn't install the update.");
}

TEST_F(UpdaterTest, AFeedThatIsNotXmlIsRefused) {
    server_.serve("/appcast.xml", "this is no feed");
    Updater updater(bundle_);
    EXPECT_EQ(check(updater), Outcome::unreadableFeed);
    EXPECT_EQ(updater.controller()->window()->title()->text(), "The update information couldn't be read.");
    expectUnchanged();
}

TEST_F(UpdaterTest, TheServerGoneIsNoNetwork) {
    publishSigned(2, zipOf(build2()));
    server_.stop();
    Updater updater(bundle_);
    EXPECT_EQ(check(updater), Outcome::noNetwork);
    EXPECT_EQ(updater.controller()->window()->title()->text(), "Quorvane couldn't reach the update server.");
    // A check that never reached the server does not count as one, so the date stays unset.
    EXPECT_FALSE(updater.lastUpdateCheckDate().has_value());
    expectUnchanged();
}

TEST_F(UpdaterTest, AnArchiveOffHttpsIsRefused) {
    const QByteArray archive = zipOf(build2());
    // Length and signature are right and only the archive's address is at fault. The outcome is
    // the one also used for a signature that does not match.
    server_.serve("/appcast.xml",
                  feedOf(2, QUrl("http://example.com/Quorvane.zip"), archive.size(), key_.sign(archive)));
    Updater updater(bundle_);
    EXPECT_EQ(install(updater), Outcome::badSignature);
    expectUnchanged();
}

TEST_F(UpdaterTest, WithoutAFeedOrWithAPlainHttpOneThereIsNoController) {
    for (const QString& feed : {QString(), QString("http://example.com/appcast.xml")}) {
        writeFile(bundle_ + "/Info.json", infoOf(1, feed, key_.publicKeyBase64()));
        Updater updater(bundle_);
        EXPECT_FALSE(updater.hasController());
        // Without a controller this call and the setter below must have no effect: even after
        // setting true, the getter answers false and the date stays empty.
        updater.checkForUpdates();
        updater.setAutomaticallyChecksForUpdates(true);
        EXPECT_FALSE(updater.automaticallyChecksForUpdates());
        EXPECT_FALSE(updater.lastUpdateCheckDate().has_value());
    }
    EXPECT_TRUE(logMessages().contains("updates: this build does not check for updates"));
}

TEST_F(UpdaterTest, TheSettingsAreKeptInAFileOfTheirOwn) {
    Updater updater(bundle_);
    EXPECT_TRUE(updater.automaticallyChecksForUpdates());
    EXPECT_FALSE(updater.automaticallyDownloadsUpdates());
    // Both values are turned away from their defaults, on and off, so reading them back cannot be
    // mistaken for a fresh start.
    updater.setAutomaticallyChecksForUpdates(false);
    updater.setAutomaticallyDownloadsUpdates(true);
    // The first updater is still alive here, so the settings must be written when they are set and
    // not when it is destroyed.
    Updater again(bundle_);
    EXPECT_FALSE(again.automaticallyChecksForUpdates());
    EXPECT_TRUE(again.automaticallyDownloadsUpdates());
    const QFileInfo file(platform::UpdateController::settingsFile());
    EXPECT_EQ(file.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), 0);
    again.setAutomaticallyChecksForUpdates(true);
    again.setAutomaticallyDownloadsUpdates(false);
}

}  // namespace
