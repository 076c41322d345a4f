/*
 * Receives D-Bus calls from other programs and decides which running copy holds the service name.
 * Two adaptors, children of the one AppBus, turn each call into work posted to the main queue,
 * where the matching callback runs if it is set. start() puts the object on the bus and then asks
 * for the name; ownerPid() tells a copy that was refused who holds it.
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

// The slot is looked up when the work runs, so a call answered before launch filled it is kept.
template <typename Argument>
void later(const std::function<void(const Argument&)>* slot, Argument argument) {
    // Keeps the slot's address, not its function, so the AppBus must outlive the posted work. The
    // argument is moved in, since the call that brought it is over by then.
    Dispatch::post([slot, argument = std::move(argument)] {
        if (*slot) (*slot)(argument);
    });
}

void later(const std::function<void()>* slot) {
    Dispatch::post([slot] {
        if (*slot) (*slot)();
    });
}

// The interface name is a literal in the class info and has to stay equal to
// AppBus::linksInterface. Public slots become the D-Bus methods, so renaming one changes what
// other programs call.
class LinksAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.quorvane.Quorvane")
public:
    explicit LinksAdaptor(AppBus* bus) : QDBusAbstractAdaptor(bus), bus_(bus) {}

public slots:
    void OpenURLs(const QStringList& urls) { later(&bus_->onOpenURLs, urls); }
    void ToggleShowPlayer() { later(&bus_->onToggleShowPlayer); }
    void ToggleLoginItem() { later(&bus_->onToggleLoginItem); }
    void OpenLogs() { later(&bus_->onOpenLogs); }

private:
    AppBus* bus_;
};

// The same arrangement for texts; its literal has to stay equal to AppBus::servicesInterface.
class ServicesAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.quorvane.Quorvane.Services")
public:
    explicit ServicesAdaptor(AppBus* bus) : QDBusAbstractAdaptor(bus), bus_(bus) {}

public slots:
    void readAloud(const QString& text) { later(&bus_->onReadAloud, text); }
    void boldView(const QString& text) { later(&bus_->onBoldView, text); }
    void followAlong(const QString& text) { later(&bus_->onFollowAlong, text); }

private:
    AppBus* bus_;
};

}  // namespace

AppBus& AppBus::shared() {
    static AppBus* bus = [] {
        auto* made = new AppBus;
        // The adaptors belong to the AppBus as its children, and registering that object exports
        // them with it.
        new LinksAdaptor(made);
        new ServicesAdaptor(made);
        return made;
    }();
    return *bus;
}

// May be called again after a failure: served_ keeps the object from being registered twice. If an
// uninstalled copy holds the name, an installed one asking gets owned; if an installed copy holds
// it, any other asking gets held.
AppBus::Claim AppBus::start(bool installed) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCWarning(lcPlatform, "bus: no session bus (%s)", qPrintable(bus.lastError().message()));
        return Claim::failed;
    }
    // The object is there before the name, so a copy that sees the name can always call it.
    if (!served_ && !(served_ = bus.registerObject(objectPath, this))) {
        qCWarning(lcPlatform, "bus: couldn't serve %s", qPrintable(objectPath));
        return Claim::failed;
    }
    // The bus daemon grants the name to one asker at a time, so copies started together agree.
    const auto reply = bus.interface()->registerService(
        serviceName,
        installed ? QDBusConnectionInterface::ReplaceExistingService : QDBusConnectionInterface::DontQueueService,
        installed ? QDBusConnectionInterface::DontAllowReplacement : QDBusConnectionInterface::AllowReplacement);
    // The request itself failed, which says nothing about who holds the name, so this is not
    // reported as held.
    if (!reply.isValid()) {
        qCWarning(lcPlatform, "bus: couldn't take the name %s (%s)", qPrintable(serviceName),
                  qPrintable(reply.error().message()));
        return Claim::failed;
    }
    return reply.value() == QDBusConnectionInterface::ServiceRegistered ? Claim::owned : Claim::held;
}

std::optional<qint64> AppBus::ownerPid() const {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return std::nullopt;
    const auto pid = bus.interface()->servicePid(serviceName);
    // The bus answers with an error when nobody holds the name, and that becomes none.
    return pid.isValid() ? std::optional<qint64>(pid.value()) : std::nullopt;
}

}  // namespace platform

#include "AppBus.moc"
