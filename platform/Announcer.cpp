/*
 * Sends an announcement as a signal on the connection Qt's accessibility bridge already has, with
 * the widget's own object path as the sender.
 */
#include "platform/Announcer.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace platform {

namespace {
// The name under which Qt's AT-SPI bridge keeps its connection to the accessibility bus.
const QString bridgeConnection = QStringLiteral("a11y");
const QString objectPathPrefix = QStringLiteral("/org/a11y/atspi/accessible/");
constexpr int politePoliteness = 1;
constexpr int assertivePoliteness = 2;
}  // namespace

int Announcer::politeness(Priority priority) {
    // The numeric values of Priority are not sent: medium (50) gives 1 and high (90) gives 2.
    return priority == Priority::high ? assertivePoliteness : politePoliteness;
}

bool Announcer::announce(QWidget* source, const QString& text, Priority priority) {
    // Looks up an existing connection by name and opens none; if the bridge has not made it,
    // isConnected() is false.
    QDBusConnection bus(bridgeConnection);
    if (!source || !QAccessible::isActive() || !bus.isConnected()) return false;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(source);
    if (!accessible) return false;
    const QString path = objectPathPrefix + QString::number(QAccessible::uniqueId(accessible));
    auto signal = QDBusMessage::createSignal(path, "org.a11y.atspi.Event.Object", "Announcement");
    // The order is fixed by the AT-SPI event layout: detail text, two integers, the value in a
    // variant, then properties. The politeness travels in the first integer.
    signal << QString() << politeness(priority) << 0 << QVariant::fromValue(QDBusVariant(text)) << QVariantMap();
    // True means the message was handed to the connection, not that anything was spoken.
    return bus.send(signal);
}

}  // namespace platform
