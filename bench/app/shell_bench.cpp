// The real program with the full-size model on formula weights, in a home of its own: process
// start to the "Quorvane launched" line, a speak link in the warm program to its first audio
// buffer (a 12-word sentence), and the resident memory after the warm-up. Run it inside a
// desktop session (scripts/session-start).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <csignal>

#include "platform/AppBus.h"
#include "tests/kokoro/FormulaWeights.h"
#include "tests/kokoro/SafetensorsWriter.h"

namespace {

const QString sentence = "The quick brown fox jumps over the lazy dog by the river.";

// applicationDirPath() needs the QCoreApplication, which main() creates before any benchmark runs.
QString bundle() {
    const QString set = qEnvironmentVariable("QUORVANE_BUNDLE");
    return set.isEmpty() ? QCoreApplication::applicationDirPath() + "/../../Quorvane.app" : set;
}

struct Home {
    QTemporaryDir dir;
    Home() {
        const QString folder = dir.path() + "/Veska/quorvane/models";
        QDir().mkpath(folder);
        kokoro::testing::writeSafetensors((folder + "/kokoro-v1_0.safetensors").toStdString(),
                                          kokoro::testing::formulaWeights(kokoro::Config{}));
        QFile::copy(bundle() + "/Resources/Voice/voices.npz", folder + "/voices.npz");
    }
    // Has to agree with the XDG_STATE_HOME that Running gives the program, or each wait runs to
    // its limit.
    QString log() const { return dir.path() + "/.local/state/Quorvane/app.log"; }
};

// Made on first use and kept to the end, so the weights are written once. Every started program
// appends to the same log, which is why the searches take a first line to look at.
Home& home() {
    static Home h;
    return h;
}

// The time stamp of the first line at or after `from` that contains the text.
std::optional<QDateTime> loggedAt(const QString& text, qsizetype from) {
    QFile file(home().log());
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QList<QByteArray> lines = file.readAll().split('\n');
    // The stamp takes 23 characters and a separator follows, so the message starts at index 24;
    // lines too short to have one are passed over.
    for (qsizetype i = from; i < lines.size(); ++i)
        if (lines[i].size() > 24 && QString::fromUtf8(lines[i].mid(24)).contains(text))
            return QDateTime::fromString(QString::fromUtf8(lines[i].left(23)), "yyyy-MM-dd HH:mm:ss.zzz");
    return std::nullopt;
}

qsizetype lineCount() {
    // The count of line ends is also the index of the next line to be written: after three full
    // lines it is 3, and a search from there sees new lines only. Without a log yet it is 0.
    QFile file(home().log());
    return file.open(QIODevice::ReadOnly) ? file.readAll().count('\n') : 0;
}

// Reads the whole log again every 5 ms. The polling does not blur the results, because the time
// returned is the stamp in the line and not the moment it was found.
std::optional<QDateTime> waitForLine(const QString& text, qsizetype from, int limitMs) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < limitMs) {
        if (const auto at = loggedAt(text, from)) return at;
        QThread::msleep(5);
    }
    return std::nullopt;
}

class Running {
public:
    Running() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString h = home().dir.path();
        env.insert("HOME", h);
        env.insert("XDG_CONFIG_HOME", h + "/.config");
        env.insert("XDG_STATE_HOME", h + "/.local/state");
        env.insert("XDG_DATA_HOME", h + "/.local/share");
        env.remove("QUORVANE_BUNDLE");
        process.setProcessEnvironment(env);
        // Taken just before the start, so creating the process is part of the measured time.
        startedAt = QDateTime::currentDateTime();
        process.start(bundle() + "/quorvane", {});
        process.waitForStarted();
    }
    // SIGTERM lets the program quit in its ordinary way and write out its log. Waiting for its end
    // keeps it from overlapping the next copy; after 10 s it is killed.
    ~Running() {
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        if (!process.waitForFinished(10000)) process.kill();
    }
    // Resident memory in MB.
    double residentMB() {
        QFile status(QString("/proc/%1/status").arg(process.processId()));
        if (!status.open(QIODevice::ReadOnly)) return 0;
        // The kernel gives the value in kB: "VmRSS: 512000 kB" yields 512000 / 1024 = 500.
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
        return 0;
    }

    QProcess process;
    QDateTime startedAt;
};

void StartToLaunchedLine(benchmark::State& state) {
    home();
    for (auto _ : state) {
        // Read before the program starts, so a launch line from an earlier iteration is not taken
        // for this one's.
        const qsizetype from = lineCount();
        Running app;
        const std::optional<QDateTime> at = waitForLine("Quorvane launched", from, 30000);
        if (!at) {
            state.SkipWithError("no launch line");
            return;
        }
        // The benchmark library wants seconds, so 1250 ms is passed as 1.25. With UseManualTime
        // only this value counts; the warm-up wait below and the shutdown stay out of the result.
        state.SetIterationTime(static_cast<double>(app.startedAt.msecsTo(*at)) / 1000);
        waitForLine("voice warm-up", from, 120000);  // the next copy starts on a quiet machine
    }
}
BENCHMARK(StartToLaunchedLine)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void SpeakLinkToFirstAudio(benchmark::State& state) {
    const qsizetype launchedFrom = lineCount();
    // One program serves all the iterations, so the links reach a voice that is already warm.
    Running app;
    if (!waitForLine("voice warm-up done", launchedFrom, 120000)) {
        state.SkipWithError("the voice did not warm up");
        return;
    }
    state.counters["resident_MB_after_warm_up"] = app.residentMB();
    // Percent-encoding turns the spaces into %20 and keeps the sentence a single query value.
    const QString link = "quorvane://speak?text=" + QString::fromUtf8(QUrl::toPercentEncoding(sentence));
    for (auto _ : state) {
        const qsizetype from = lineCount();
        QDBusMessage call = QDBusMessage::createMethodCall(platform::AppBus::serviceName, platform::AppBus::objectPath,
                                                           platform::AppBus::linksInterface, "OpenURLs");
        call << QStringList{link};
        // Taken before the call, so the delivery over D-Bus is included in the time to first
        // audio.
        const QDateTime sent = QDateTime::currentDateTime();
        QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
        const std::optional<QDateTime> at = waitForLine("first audio", from, 120000);
        if (!at) {
            state.SkipWithError("no first audio");
            return;
        }
        state.SetIterationTime(static_cast<double>(sent.msecsTo(*at)) / 1000);
        // The next link is sent only after this reading has ended, or the wait has run out, so
        // that readings do not overlap.
        waitForLine("finished reading", from, 120000);
    }
    // Set beside the figure taken after the warm-up, this shows what the readings added.
    state.counters["resident_MB_after_reads"] = app.residentMB();
}
BENCHMARK(SpeakLinkToFirstAudio)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(6);

}  // namespace

int main(int argc, char** argv) {
    // Comes first because bundle() and the session bus calls rely on the application object.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
