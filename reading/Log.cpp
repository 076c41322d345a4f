#include "reading/Log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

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
