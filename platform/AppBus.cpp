/*
 * Receives D-Bus calls and passes them to the handlers set on the shared AppBus. Two adaptors, one
 * per interface, are attached to it as children; their slots only post the matching handler and
 * return, so the reply does not wait for the work. start() publishes the object and then claims
 * the service name.
 */
#include "platform/AppBus.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QStringList>

#include "platform/Dispatch.h"
#include "platform/LogCategory.h"

namespace platform {
namespace {

template <typename Argument>
void later(const std::function<void(const Argument&)>& slot, Argument argument) {
    // Handler and argument are copied now, so the posted call depends on neither the message nor a
    // later change of the handler; an unset handler is skipped.
    Dispatch::post([slot, argument = std::move(argument)] {
        if (slot) slot(argument);
    });
}

void later(const std::function<void()>& slot) {
    Dispatch::post([slot] {
        if (slot) slot();
    });
}

class LinksAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.quorvane.Quorvane")
public:
    explicit LinksAdaptor(AppBus* bus) : QDBusAbstractAdaptor(bus), bus_(bus) {}

public slots:
    void OpenURLs(const QStringList& urls) { later(bus_->onOpenURLs, urls); }
    void ToggleShowPlayer() { later(bus_->onToggleShowPlayer); }
    void ToggleLoginItem() { later(bus_->onToggleLoginItem); }
    void OpenLogs() { later(bus_->onOpenLogs); }

private:
    AppBus* bus_;
};

class ServicesAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.quorvane.Quorvane.Services")
public:
    explicit ServicesAdaptor(AppBus* bus) : QDBusAbstractAdaptor(bus), bus_(bus) {}

public slots:
    void readAloud(const QString& text) { later(bus_->onReadAloud, text); }
    void boldView(const QString& text) { later(bus_->onBoldView, text); }
    void followAlong(const QString& text) { later(bus_->onFollowAlong, text); }

private:
    AppBus* bus_;
};

}  // namespace

AppBus& AppBus::shared() {
    // Adaptors are found as children of the exported object, so they are made before start() can
    // register it; the bus owns them.
    static AppBus* bus = [] {
        auto* made = new AppBus;
        new LinksAdaptor(made);
        new ServicesAdaptor(made);
        return made;
    }();
    return *bus;
}

bool AppBus::start() {
    if (started_) return true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCWarning(lcPlatform, "bus: no session bus (%s)", qPrintable(bus.lastError().message()));
        return false;
    }
    // The object comes before the name, so whoever sees the name appear can call it at once.
    if (!bus.registerObject(objectPath, this)) {
        qCWarning(lcPlatform, "bus: couldn't serve %s", qPrintable(objectPath));
        return false;
    }
    const auto reply = bus.interface()->registerService(
        serviceName, QDBusConnectionInterface::ReplaceExistingService, QDBusConnectionInterface::AllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        qCWarning(lcPlatform, "bus: couldn't take the name %s (%s)", qPrintable(serviceName),
                 qPrintable(reply.isValid() ? QStringLiteral("another copy keeps it") : reply.error().message()));
        // Undone so that a later start() can register the path again instead of failing there.
        bus.unregisterObject(objectPath);
        return false;
    }
    started_ = true;
    return true;
}

}  // namespace platform

#include "AppBus.moc"
