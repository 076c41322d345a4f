#pragma once
// A real X11 application for the capture tests: this same test program started again as a
// helper process that shows a window with a selected text field, which answers Control+C, and
// that can hold the clipboard in several formats. Each test program that uses it has the test
// TargetWindow.Serve, which does the helper's part and is skipped in a normal run.
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QVBoxLayout>
#include <QWidget>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <iostream>
#include <utility>
#include <vector>

#include "platform/Workspace.h"
#include "support/EventLoop.h"

namespace target {

inline const QString title = QStringLiteral("QuorvaneTarget");

// Test programs run side by side in one desktop session, and the clipboard, the keyboard and
// the active window are the session's: a test that uses them holds this lock while it runs.
class DesktopLock {
public:
    DesktopLock() {
        QByteArray folder = qgetenv("XDG_RUNTIME_DIR");
        if (folder.isEmpty()) folder = QFile::encodeName(QDir::tempPath());
        const QByteArray file = folder + "/quorvane-desktop-tests.lock";
        fd_ = ::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~DesktopLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    DesktopLock(const DesktopLock&) = delete;
    DesktopLock& operator=(const DesktopLock&) = delete;

private:
    int fd_ = -1;
};

// The formats the helper puts on the clipboard, as (target, bytes).
inline std::vector<std::pair<QString, QByteArray>> clipboardFormats() {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(qRgb(200, 30, 90));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {{"text/plain", QString("Plain ☃ text").toUtf8()},
            {"text/html", "<p>Some <b>bold</b> words</p>"},
            {"image/png", png},
            {"application/x-quorvane-test", QByteArray("\x01\x02\x03 custom bytes\0", 18)}};
}

// Reads a target of a selection the way another application pastes it; keeps this program's
// event loop running, since this program may own the selection.
inline std::optional<QByteArray> paste(const QString& target, const QString& selection = "clipboard") {
    QProcess xclip;
    xclip.start("xclip", {"-o", "-selection", selection, "-t", target});
    if (!spinUntil([&] { return xclip.state() == QProcess::NotRunning; }, 5000)) {
        xclip.kill();
        xclip.waitForFinished();
        return std::nullopt;
    }
    if (xclip.exitStatus() != QProcess::NormalExit || xclip.exitCode() != 0) return std::nullopt;
    return xclip.readAllStandardOutput();
}

inline QStringList pastableTargets(const QString& selection = "clipboard") {
    const std::optional<QByteArray> list = paste("TARGETS", selection);
    if (!list) return {};
    QStringList targets = QString::fromLatin1(*list).split('\n', Qt::SkipEmptyParts);
    targets.sort();
    return targets;
}

// Puts text on a selection from another process (xclip stays as its owner until replaced).
inline void copyWithXclip(const QString& text, const QString& selection = "clipboard") {
    QProcess xclip;
    xclip.start("xclip", {"-i", "-selection", selection});
    xclip.write(text.toUtf8());
    xclip.closeWriteChannel();
    spinUntil([&] { return xclip.state() == QProcess::NotRunning; }, 5000);
}

struct Options {
    QString text = "Alpha beta gamma";
    QString selected = "beta gamma";
    bool holdClipboard = false;
    // Runs a copy of this program from that folder (to give it files of its own beside it).
    QString folder;
};

class Window {
public:
    explicit Window(const Options& options) {
        QString program = QCoreApplication::applicationFilePath();
        if (!options.folder.isEmpty()) {
            QDir().mkpath(options.folder);
            const QString copy = options.folder + "/" + QFileInfo(program).fileName();
            QFile::remove(copy);
            QFile::copy(program, copy);
            program = copy;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QV_TARGET_TEXT", options.text);
        env.insert("QV_TARGET_SELECTED", options.selected);
        env.insert("QV_TARGET_CLIPBOARD", options.holdClipboard ? "1" : "0");
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(program, {"--gtest_filter=TargetWindow.Serve"});
        process_.waitForStarted(10000);
        QByteArray output;
        ready_ = spinUntil(
                     [&] {
                         output += process_.readAllStandardOutput();
                         return output.contains("ready") || !running();
                     },
                     15000) &&
                 running();
        if (!ready_) std::cerr << "target window did not start:\n" << output.toStdString() << "\n";
    }
    ~Window() {
        resume();
        process_.kill();
        process_.waitForFinished(5000);
    }

    // The helper's window is shown, focused, and the window manager's active window.
    bool isFront() {
        if (!ready_) return false;
        return spinUntil(
            [&] {
                const auto front = platform::Workspace::shared().frontmostApplication();
                if (front && front->pid == pid()) return true;
                QProcess::execute("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid()),
                                              "windowactivate", "--sync"});
                return false;
            },
            10000);
    }
    qint64 pid() const { return process_.processId(); }
    // Freezes the helper (it stops answering anything) and lets it go on again.
    void freeze() { ::kill(static_cast<pid_t>(pid()), SIGSTOP); }
    void resume() { ::kill(static_cast<pid_t>(pid()), SIGCONT); }

private:
    bool running() const { return process_.state() == QProcess::Running; }

    QProcess process_;
    bool ready_ = false;
};

// The helper's side, run by TargetWindow.Serve in the helper process.
inline bool asked() { return qEnvironmentVariableIsSet("QV_TARGET_TEXT"); }

inline void serve() {
    QWidget window;
    window.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    layout->addWidget(field);
    const QString text = qEnvironmentVariable("QV_TARGET_TEXT");
    const QString selected = qEnvironmentVariable("QV_TARGET_SELECTED");
    field->setText(text);
    window.resize(400, 80);
    window.show();
    window.activateWindow();
    field->setFocus();
    field->setSelection(static_cast<int>(text.indexOf(selected)), static_cast<int>(selected.size()));
    if (qEnvironmentVariable("QV_TARGET_CLIPBOARD") == "1") {
        auto* data = new QMimeData;
        for (const auto& [type, bytes] : clipboardFormats()) data->setData(type, bytes);
        QGuiApplication::clipboard()->setMimeData(data);
    }
    spinUntil([&] { return window.isActiveWindow() && field->hasFocus(); }, 5000);
    std::cout << "ready" << std::endl;
    QApplication::exec();
}

}  // namespace target
