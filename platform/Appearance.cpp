#include "platform/Appearance.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include "platform/LogCategory.h"

namespace platform {

namespace {
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
// Per key: with three keys read in turn, a portal that does not answer holds reload() for up to
// 1.5 s.
constexpr int portalTimeoutMs = 500;

// The portal's Read wraps the value in one or two variants.
QVariant unwrapped(QVariant value) {
    while (value.userType() == qMetaTypeId<QDBusVariant>()) value = value.value<QDBusVariant>().variant();
    return value;
}

QVariant readSetting(const QString& key) {
    auto call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, "Read");
    call << appearanceGroup << key;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, portalTimeoutMs);
    // The empty value becomes 0 in apply(), so a setting that can't be read is off.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return unwrapped(reply.arguments().constFirst());
}
}  // namespace

Appearance& Appearance::shared() {
    static Appearance* appearance = new Appearance;
    return *appearance;
}

Appearance::Appearance() {
    // The slot is found by its signature's type names, and Qt knows QDBusVariant by its name only
    // once it is registered: without this the connection fails and no change is ever seen.
    qRegisterMetaType<QDBusVariant>();
    if (!QDBusConnection::sessionBus().connect(QString(), portalPath, settingsInterface, "SettingChanged", this,
                                               SLOT(settingChanged(QString, QString, QDBusVariant))))
        qCWarning(lcPlatform, "appearance: can't follow the desktop's settings portal; changes show after a restart");
    reload();
}

void Appearance::reload() {
    for (const char* key : {"color-scheme", "contrast", "reduced-motion"}) apply(key, readSetting(key));
    emit changed();
}

void Appearance::apply(const QString& key, const QVariant& value) {
    // color-scheme 1 = prefer dark; contrast 1 = higher; reduced-motion 1 = reduce.
    const bool on = value.toUInt() == 1;
    if (key == "color-scheme")
        dark_ = on;
    else if (key == "contrast")
        increaseContrast_ = on;
    else if (key == "reduced-motion")
        reduceMotion_ = on;
}

void Appearance::settingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
    // The signal covers the portal's other setting groups too.
    if (group != appearanceGroup) return;
    apply(key, unwrapped(value.variant()));
    emit changed();
}

}  // namespace platform
