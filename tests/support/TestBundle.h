#pragma once
// A small application bundle in a temporary folder: Info.json with an identifier and an
// executable "quorvane" that either sleeps (a running copy whose /proc entry names the bundle)
// or records its arguments, one a line, in "arguments.txt" beside it.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <vector>

class TestBundle {
public:
    enum class Executable { sleeper, recorder };

    TestBundle(const QString& name, const QString& identifier, Executable kind) {
        path_ = QDir(dir_.path()).filePath(name);
        QDir().mkpath(path_);
        QFile info(path_ + "/Info.json");
        info.open(QIODevice::WriteOnly);
        info.write(QString(R"({"CFBundleIdentifier": "%1", "CFBundleVersion": "1"})").arg(identifier).toUtf8());
        const QString exe = executable();
        if (kind == Executable::sleeper) {
            QFile::copy("/bin/sleep", exe);
        } else {
            QFile script(exe);
            script.open(QIODevice::WriteOnly);
            script.write(
                "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/arguments.tmp\"\n"
                "mv \"$(dirname \"$0\")/arguments.tmp\" \"$(dirname \"$0\")/arguments.txt\"\n");
        }
        QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ~TestBundle() {
        for (auto& process : running_) {
            process->kill();
            process->waitForFinished(2000);
        }
    }

    const QString& path() const { return path_; }
    QString executable() const { return path_ + "/quorvane"; }

    // Starts a sleeping copy; its process id.
    qint64 run() {
        auto process = std::make_unique<QProcess>();
        process->start(executable(), {"60"});
        process->waitForStarted(5000);
        const qint64 pid = process->processId();
        running_.push_back(std::move(process));
        return pid;
    }

    // What the recorder was started with; empty until it has run.
    QStringList recordedArguments() const {
        QFile file(path_ + "/arguments.txt");
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir dir_;
    QString path_;
    std::vector<std::unique_ptr<QProcess>> running_;
};
