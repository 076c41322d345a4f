#include "reading/Log.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <iostream>
#include <streambuf>
#include <string>

#include "platform/Dispatch.h"
#include "platform/Folders.h"

namespace Log {
namespace {

platform::SerialQueue& queue() {
    static platform::SerialQueue* q = new platform::SerialQueue("quorvane.log");
    return *q;
}

const QString& url() {
    static const QString path = dir() + "/app.log";
    return path;
}

void append(const QByteArray& line) {
    QFile file(url());
    if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        file.write(line);
        return;
    }
    // The folder may have been deleted since it was made.
    QDir().mkpath(dir());
    if (file.open(QIODevice::WriteOnly | QIODevice::Append)) file.write(line);
}

// Warnings of our own logging categories ("quorvane.platform") join the file; Qt's own
// messages stay on the standard error only, as they may quote any string they were handed.
QtMessageHandler previousHandler = nullptr;

void forwardMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const bool ours = context.category && QByteArrayView(context.category).startsWith("quorvane.");
    if (ours && type != QtDebugMsg && type != QtInfoMsg) write(message);
    if (previousHandler) previousHandler(type, context, message);
}

// The standard log of the voice runtime and the converter (std::clog), a line at a time into
// the file and on to the standard error. Each thread gathers its own line.
class LineSink : public std::streambuf {
public:
    explicit LineSink(std::streambuf* next) : next_(next) {}

protected:
    int overflow(int c) override {
        if (c != traits_type::eof()) put(traits_type::to_char_type(c));
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        for (std::streamsize i = 0; i < n; ++i) put(s[i]);
        return n;
    }

private:
    void put(char c) {
        thread_local std::string line;
        line += c;
        if (c != '\n') return;
        next_->sputn(line.data(), static_cast<std::streamsize>(line.size()));
        line.pop_back();
        write(QString::fromStdString(line));
        line.clear();
    }

    std::streambuf* next_;
};

// In place before main() runs, so that nothing the program does needs to ask for it.
const bool routed = [] {
    previousHandler = qInstallMessageHandler(forwardMessage);
    std::clog.rdbuf(new LineSink(std::clog.rdbuf()));  // kept to the end: lines may come at exit
    return true;
}();

}  // namespace

const QString& dir() {
    static const QString path = [] {
        const QString p = platform::Folders::logs() + "/Quorvane";
        QDir().mkpath(p);
        return p;
    }();
    return path;
}

void write(const QString& message) {
    static const QString stamp = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
    QByteArray line = QDateTime::currentDateTime().toString(stamp).toUtf8();
    line += ' ';
    line += message.toUtf8();
    line += '\n';
    queue().async([line = std::move(line)] { append(line); });
}

void flush() {
    queue().sync([] {});
}

}  // namespace Log
