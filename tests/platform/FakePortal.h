#pragma once
// A stand-in for the desktop's settings portal on the test session's D-Bus, so a test can turn
// the dark appearance, Reduce Motion and Increase Contrast on and off.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMap>

#include "platform/Appearance.h"

class FakePortal : public QDBusVirtualObject {
public:
    FakePortal() {
        auto bus = QDBusConnection::sessionBus();
        bus.registerService("org.freedesktop.portal.Desktop");
        bus.registerVirtualObject("/org/freedesktop/portal/desktop", this);
    }
    ~FakePortal() override {
        auto bus = QDBusConnection::sessionBus();
        bus.unregisterObject("/org/freedesktop/portal/desktop");
        bus.unregisterService("org.freedesktop.portal.Desktop");
        platform::Appearance::shared().reload();
    }

    // Sets "org.freedesktop.appearance" values (1 = on) and makes the application read them.
    void set(const QString& key, uint value) {
        values_[key] = value;
        platform::Appearance::shared().reload();
    }

    // Changes a value as the desktop does while the application runs: only the portal's signal tells.
    void change(const QString& key, uint value) {
        values_[key] = value;
        QDBusMessage signal = QDBusMessage::createSignal("/org/freedesktop/portal/desktop",
                                                         "org.freedesktop.portal.Settings", "SettingChanged");
        signal << QString("org.freedesktop.appearance") << key << QVariant::fromValue(QDBusVariant(value));
        QDBusConnection::sessionBus().send(signal);
    }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != "Read" || message.arguments().size() != 2) return false;
        const QString key = message.arguments().at(1).toString();
        if (!values_.contains(key)) {
            connection.send(message.createErrorReply("org.freedesktop.portal.Error.NotFound", key));
            return true;
        }
        // The portal's Read wraps the value twice.
        const QVariant inner = QVariant::fromValue(QDBusVariant(values_[key]));
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(inner))));
        return true;
    }

private:
    QMap<QString, uint> values_;
};
