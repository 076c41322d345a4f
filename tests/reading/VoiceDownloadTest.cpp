// The download of the voice's weights by scripts/fetch-voice, and scripts/run around it, against a
// server on 127.0.0.1 that the test runs. The scripts run from a copy of the checkout whose setup and
// build do nothing and whose bundle's executable records its arguments, in a home of their own.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

#include "support/TestBundle.h"
#include "support/TestFiles.h"
#include "tests/kokoro/FormulaWeights.h"
#include "tests/kokoro/SafetensorsWriter.h"

namespace {

// The name is used three ways: for the file written for the server, as the last part of url(), and
// for the file that placed() expects the script to leave in the voice folder.
const QString weightsName = "kokoro-v1_0.safetensors";

// The checksum in lower-case hex, 64 characters. A file that cannot be opened gives an empty
// array, so comparing a missing download with the served file fails instead of passing.
QByteArray sha256Of(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
}

// The formula weights of the reduced configuration: a real model file, written once.
const QString& servedWeights() {
    // Static, so the folder outlives the tests that share the file and is removed when the process
    // ends. It stands before path because the lambda below writes into it.
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.path() + "/" + weightsName;
        kokoro::testing::writeSafetensors(file.toStdString(),
                                          kokoro::testing::formulaWeights(kokoro::testing::smallConfig()));
        return file;
    }();
    return path;
}

// tests/fixtures/range_server.py serving one file; the Range header of each request it answered.
class RangeServer {
public:
    RangeServer(const QString& file, std::optional<qint64> cut) {
        QStringList arguments{QUORVANE_FIXTURES "/range_server.py", file, "--log", log_, "--lifetime", "120"};
        if (cut) arguments << "--cut" << QString::number(*cut);
        process_.start("python3", arguments);
        // Blocks until the server prints its first line, its port, since url() is wrong before
        // that. If no line comes within 20 s, port_ stays 0 and the scripts cannot reach the
        // server.
        if (process_.waitForReadyRead(20000)) port_ = process_.readLine().trimmed().toInt();
    }
    // The process is waited for here, before the members are destroyed, so the server is gone by
    // the time dir_ deletes the folder that holds its log.
    ~RangeServer() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    QString url() const { return QString("http://127.0.0.1:%1/%2").arg(port_).arg(weightsName); }
    // The requests since the last call: each is logged before it is answered.
    QStringList requests() {
        QFile log(log_);
        if (!log.open(QIODevice::ReadOnly) || !log.seek(read_)) return {};
        const QByteArray lines = log.readAll();
        // Moves the start of the next call past what was just read. After a call that returned
        // "-", a call with no new request returns an empty list.
        read_ += lines.size();
        return QString::fromUtf8(lines).split('\n', Qt::SkipEmptyParts);
    }

private:
    // Must stay above log_, which is built from its path: members are initialised in the order
    // they are declared.
    QTemporaryDir dir_;
    const QString log_ = dir_.path() + "/requests";
    QProcess process_;
    int port_ = 0;
    qint64 read_ = 0;
};

// A port on 127.0.0.1 that nothing listens on.
int closedPort() {
    QTcpServer server;
    // Without a port given, the system picks a free one. The server closes when the function
    // returns, so a later connection to that port is refused.
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

// Each test gets a checkout and a home of its own, so no weights or recorded arguments carry over
// from another test.
class VoiceDownload : public testing::Test {
protected:
    void SetUp() override {
        const QString scripts = checkout_.path() + "/scripts";
        QDir().mkpath(scripts);
        for (const char* name : {"run", "fetch-voice"})
            ASSERT_TRUE(QFile::copy(QUORVANE_SOURCE_DIR "/scripts/" + QString(name), scripts + "/" + name));
        for (const char* name : {"setup", "build"}) {
            QFile stub(scripts + "/" + name);
            ASSERT_TRUE(stub.open(QIODevice::WriteOnly));
            stub.write("#!/bin/sh\n");
            // A newly created file has no execute bit, and without it the stubs could not be
            // started as programs.
            stub.setPermissions(stub.permissions() | QFile::ExeOwner);
        }
        // The build folder has to exist first, because rename does not create the parent of its
        // target. From then on the bundle lives in the checkout, which is where
        // recordedArguments() looks.
        QDir().mkpath(checkout_.path() + "/build");
        ASSERT_TRUE(QFile::rename(app_.path(), checkout_.path() + "/build/Quorvane.app"));
    }

    QString home() const { return home_.path(); }
    QString voiceFolder() const { return home() + "/data/Quorvane/Voice"; }
    QString placed() const { return voiceFolder() + "/" + weightsName; }
    QStringList recordedArguments() const {
        return readText(checkout_.path() + "/build/Quorvane.app/arguments.txt").split('\n', Qt::SkipEmptyParts);
    }

    struct Ran {
        int status;
        QString output;
    };
    // scripts/<script> with the download pointed at url, expecting the served file's checksum
    // unless told another.
    Ran run(const QString& script, const QString& url, const QStringList& arguments = {},
            const QByteArray& sha256 = sha256Of(servedWeights())) {
        // Starts from the test's own environment so that PATH and the like still work, then
        // replaces what decides where the scripts look and what they expect.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home_.path());
        env.insert("XDG_DATA_HOME", home_.path() + "/data");
        env.insert("QUORVANE_VOICE_URL", url);
        // The size is that of the served file even when a test passes another checksum, so a wrong
        // checksum is the one thing that does not match.
        env.insert("QUORVANE_VOICE_SIZE", QString::number(QFileInfo(servedWeights()).size()));
        env.insert("QUORVANE_VOICE_SHA256", sha256);
        QProcess process;
        process.setProcessEnvironment(env);
        // Both output streams end up in one string, so a check that the output is empty covers
        // error messages too.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start("bash", QStringList{checkout_.path() + "/scripts/" + script} + arguments);
        if (!process.waitForFinished(60000)) process.kill();
        // An exit code means something only after a normal exit. A script ended by a signal gives
        // -1, which no test here expects.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAll())};
    }

private:
    QTemporaryDir checkout_;
    QTemporaryDir home_;
    TestBundle app_{"Quorvane.app", "app.quorvane.Quorvane", TestBundle::Executable::recorder};
};

TEST_F(VoiceDownload, AWholeOrCutDownloadEndsVerifiedInPlace) {
    const qint64 size = QFileInfo(servedWeights()).size();
    const struct {
        const char* name;
        std::optional<qint64> cut;
        QStringList requests;
    } cases[] = {
        {"whole", std::nullopt, {"-"}},
        {"cut half way", size / 2, {"-", QString("bytes=%1-").arg(size / 2)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before left a verified file here. With it in place the script would request
        // nothing, as the second run below shows.
        QFile::remove(placed());
        RangeServer server(servedWeights(), c.cut);
        const Ran ran = run("fetch-voice", server.url());
        EXPECT_EQ(ran.status, 0) << ran.output.toStdString();
        EXPECT_EQ(sha256Of(placed()), sha256Of(servedWeights()));
        // Also proves that no partial download stays beside the finished file.
        EXPECT_EQ(QDir(voiceFolder()).entryList(QDir::Files), QStringList{weightsName});
        EXPECT_TRUE(ran.output.contains("voice: " + weightsName + " is in place and verified: " + placed()))
            << ran.output.toStdString();
        // Compares two truths, so the whole download must not mention resuming and the cut one
        // must.
        EXPECT_EQ(c.cut.has_value(), ran.output.contains("resuming")) << ran.output.toStdString();
        // This call uses up the logged requests, so the check after the second run sees that run's
        // requests alone.
        EXPECT_EQ(server.requests(), c.requests);

        const Ran again = run("fetch-voice", server.url());
        EXPECT_EQ(again.status, 0);
        EXPECT_TRUE(again.output.isEmpty()) << again.output.toStdString();
        EXPECT_TRUE(server.requests().isEmpty()) << "downloaded once";
    }
}

TEST_F(VoiceDownload, AWrongChecksumLeavesNothingInPlace) {
    RangeServer server(servedWeights(), std::nullopt);
    // As long as a real SHA-256 in hex. The message must quote both this one and the checksum of
    // what arrived.
    const QByteArray other(64, '0');
    const Ran ran = run("fetch-voice", server.url(), {}, other);
    EXPECT_EQ(ran.status, 1);
    // A folder that does not exist lists no files either, so this holds whether or not the script
    // created it.
    EXPECT_TRUE(QDir(voiceFolder()).entryList(QDir::Files).isEmpty());
    const QString said = ran.output;
    EXPECT_TRUE(said.contains("voice: the download of " + server.url() + " has the wrong checksum (SHA-256 " +
                              sha256Of(servedWeights()) + ", expected " + other + "); it was removed\n"))
        << said.toStdString();
    EXPECT_TRUE(said.contains("voice:   " + server.url() + "\n")) << said.toStdString();
    EXPECT_TRUE(said.contains(" and put it at " + placed() + "\n")) << said.toStdString();
}

// Offline, scripts/run says so and what to do by hand, and still starts Quorvane with its links.
TEST_F(VoiceDownload, WithoutAServerQuorvaneStillStarts) {
    const QString url = QString("http://127.0.0.1:%1/%2").arg(closedPort()).arg(weightsName);
    const Ran ran = run("run", url, {"quorvane://read-clipboard"});
    EXPECT_EQ(ran.status, 0) << ran.output.toStdString();
    EXPECT_TRUE(ran.output.contains("voice: no network: cannot reach the server of " + url + " (curl exit 7)\n"))
        << ran.output.toStdString();
    EXPECT_TRUE(ran.output.contains("voice: Quorvane starts without a voice (Bold view works)."))
        << ran.output.toStdString();
    EXPECT_TRUE(ran.output.contains(" and put it at " + placed() + "\n")) << ran.output.toStdString();
    EXPECT_TRUE(QDir(voiceFolder()).entryList(QDir::Files).isEmpty());
    // The recorder writes its arguments when it is started, so this proves both that the bundle
    // ran and that the link reached it.
    EXPECT_EQ(recordedArguments(), QStringList{"quorvane://read-clipboard"});
}

// Weights a person put in the home folder are used as they are: nothing is downloaded.
TEST_F(VoiceDownload, WeightsPlacedByHandAreNotDownloaded) {
    // An empty file matches neither the expected size nor the checksum, so the quiet success below
    // shows that weights placed by hand are not compared with them.
    writeFile(home() + "/Veska/quorvane/models/" + weightsName, {});
    // Nothing listens at this address, so an attempt to download would show up in the output.
    const Ran ran = run("fetch-voice", QString("http://127.0.0.1:%1/x").arg(closedPort()));
    EXPECT_EQ(ran.status, 0);
    EXPECT_TRUE(ran.output.isEmpty()) << ran.output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(voiceFolder()));
}

}  // namespace
