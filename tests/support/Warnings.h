#pragma once
// The warnings logged while it lives, in order (one at a time: it takes Qt's message handler).
#include <QStringList>
#include <QtGlobal>

class Warnings {
public:
    Warnings() {
        seen().clear();
        previous_ = qInstallMessageHandler(&Warnings::take);
    }
    ~Warnings() { qInstallMessageHandler(previous_); }
    Warnings(const Warnings&) = delete;
    Warnings& operator=(const Warnings&) = delete;

    static QStringList& seen() {
        static QStringList messages;
        return messages;
    }

private:
    static void take(QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtWarningMsg) seen() << message;
    }
    QtMessageHandler previous_;
};
