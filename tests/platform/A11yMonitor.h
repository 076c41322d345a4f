/*
 * Runs dbus-monitor as a child process on the accessibility bus and gathers all it prints into one
 * growing text. Each query reads what has newly arrived and parses the whole text again, so
 * announcements already seen can still be found later. Build the monitor before the announcement
 * under test is made, as it hears nothing sent earlier.
 */
#pragma once
// Watches the accessibility bus for AT-SPI announcement events, as a screen reader would.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QProcess>
#include <QRegularExpression>
#include <optional>
#include <vector>

#include "support/EventLoop.h"

class A11yMonitor {
public:
    struct Announcement {
        QString text;
        int politeness = 0;
    };

    A11yMonitor() {
        // The accessibility bus is separate from the session bus, which only tells its address.
        const QDBusMessage reply = QDBusConnection::sessionBus().call(
            QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"));
        const QString address = reply.arguments().value(0).toString();
        monitor_.start("dbus-monitor", {"--address", address,
                                        "type='signal',interface='org.a11y.atspi.Event.Object',member='Announcement'"});
        monitor_.waitForStarted();
        // dbus-monitor prints the NameAcquired signal once it listens.
        spinUntil([this] { return output().contains("NameAcquired") || output().contains("member="); }, 3000);
    }
    ~A11yMonitor() {
        monitor_.kill();
        monitor_.waitForFinished();
    }

    std::vector<Announcement> announcements() {
        std::vector<Announcement> found;
        // Captures the politeness, then the text: a body of string "", int32 2, int32 0, variant
        // string "Hi" becomes {"Hi", 2}.
        static const QRegularExpression event(
            R"re(member=Announcement\s+string "[^"]*"\s+int32 (\d+)\s+int32 \d+\s+variant\s+string "([^"]*)")re");
        for (auto it = event.globalMatch(output()); it.hasNext();) {
            const auto match = it.next();
            found.push_back({match.captured(2), match.captured(1).toInt()});
        }
        return found;
    }

    // The first announcement of a text (other programs on the bus announce too).
    std::optional<Announcement> find(const QString& text) {
        for (const auto& a : announcements())
            if (a.text == text) return a;
        return std::nullopt;
    }

    bool waitFor(const QString& text, int limitMs = 3000) {
        return spinUntil(
            [&] {
                for (const auto& a : announcements())
                    if (a.text == text) return true;
                return false;
            },
            limitMs);
    }

private:
    // Reading drains the process's buffer, so the new bytes are appended to text_; without that, a
    // second query would miss what the first one read.
    const QString& output() {
        text_ += QString::fromUtf8(monitor_.readAllStandardOutput());
        return text_;
    }

    QProcess monitor_;
    QString text_;
};
