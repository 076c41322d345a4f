#pragma once
// The messages written to the application's log so far, without their time stamps.
#include <QFile>
#include <QStringList>

#include "reading/Log.h"

inline QStringList logMessages() {
    Log::flush();
    QFile file(Log::dir() + "/app.log");
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList messages;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.size() > 24) messages << QString::fromUtf8(line.mid(24));  // "yyyy-MM-dd HH:mm:ss.zzz "
    return messages;
}
