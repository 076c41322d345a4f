#pragma once
// The messages of an application log, without their time stamps ("yyyy-MM-dd HH:mm:ss.zzz ").
#include <QStringList>

#include "reading/Log.h"
#include "support/TestFiles.h"

inline QStringList logMessagesIn(const QString& path) {
    QStringList messages;
    for (const QByteArray& line : readFile(path).split('\n'))
        if (line.size() > 24) messages << QString::fromUtf8(line.mid(24));
    return messages;
}

// This process's log, as written so far.
inline QStringList logMessages() {
    Log::flush();
    return logMessagesIn(Log::dir() + "/app.log");
}

inline QString lastLogMessage() {
    const QStringList messages = logMessages();
    return messages.isEmpty() ? QString() : messages.last();
}
