#include "platform/DesktopEntry.h"

#include <QBuffer>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <algorithm>

#include "platform/AppBus.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/LogCategory.h"

namespace platform::DesktopEntry {
namespace {

const QString scheme = QStringLiteral("x-scheme-handler/quorvane");

// The D-Bus daemon splits Exec as a shell does; inside single quotes only the quote needs care.
QString shellArgument(const QString& argument) {
    QString quoted = argument;
    quoted.replace('\'', QLatin1String("'\\''"));
    return '\'' + quoted + '\'';
}

// A key file's string value: a backslash is written twice.
QString stringValue(QString value) { return value.replace('\\', QLatin1String("\\\\")); }

// A line break or other control character in the path would end a key's line early.
bool hasControlCharacter(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

// An argument of the Exec key: as it is when plain, else quoted so that no character of it is
// read as a field code, a separator or an escape.
QString execArgument(const QString& argument) {
    // A plain path goes unquoted: the generic xdg-open of lightweight desktops runs the Exec
    // key's first word as it stands.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9/._+,:@=-]+$"));
    if (plain.match(argument).hasMatch()) return argument;
    // Inside double quotes '"', '`', '$' and '\' take a backslash; the key's own string escapes
    // then double every backslash, and '%' is written "%%".
    QString quoted;
    for (const QChar c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted.replace('%', QLatin1String("%%"));
    return '"' + stringValue(quoted) + '"';
}

QString entryText(const QString& keys) {
    const QString text = QStringLiteral(
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Quorvane\n"
        "Comment=Reads selected text aloud\n"
        "Terminal=false\n"
        "Categories=Utility;Accessibility;\n"
        "MimeType=x-scheme-handler/quorvane;\n"
        "Icon=quorvane\n");
    return text + keys;
}

QString activationText(const QString& bundlePath) {
    return "[D-BUS Service]\nName=" + AppBus::serviceName + "\nExec=" + shellArgument(bundlePath + "/quorvane") + "\n";
}

QString readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

enum class Written { unchanged, changed, failed };

Written write(const QString& path, const QString& text) {
    if (readAll(path) == text) return Written::unchanged;
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        qCWarning(lcPlatform, "desktop entry: couldn't make the folder of %s", qPrintable(path));
        return Written::failed;
    }
    if (const auto why = Files::writeAtomically(path, text.toUtf8())) {
        qCWarning(lcPlatform, "desktop entry: couldn't write %s (%s)", qPrintable(path), qPrintable(*why));
        return Written::failed;
    }
    return Written::changed;
}

void makeDefaultHandler() {
    const QString xdgMime = QStandardPaths::findExecutable("xdg-mime");
    if (xdgMime.isEmpty()) {
        qCWarning(lcPlatform, "desktop entry: no xdg-mime, so quorvane: links may open another handler");
        return;
    }
    QProcess::startDetached(xdgMime, {"default", QFileInfo(entryPath()).fileName(), scheme});
}

// The icon theme's sizes besides the scalable one, for the desktops that read only pictures.
constexpr int iconSides[] = {48, 128, 256};

QString themeIconPath(const QString& size, const QString& type) {
    return iconFolder() + "/" + size + "/apps/quorvane." + type;
}

bool writePicture(const QString& path, const QPixmap& picture) {
    QByteArray png;
    QBuffer buffer(&png);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !picture.save(&buffer, "PNG")) {
        qCWarning(lcPlatform, "desktop entry: couldn't write %s", qPrintable(path));
        return false;
    }
    if (const auto why = Files::writeAtomically(path, png)) {
        qCWarning(lcPlatform, "desktop entry: couldn't write %s (%s)", qPrintable(path), qPrintable(*why));
        return false;
    }
    return true;
}

// The bundle's icon, where the entry's Icon key finds it: the hicolor theme of the user's data folder.
void installIcon(const QString& bundlePath) {
    const QString source = bundlePath + "/Resources/AppIcon.svg";
    QFile svg(source);
    if (!svg.open(QIODevice::ReadOnly)) {
        qCWarning(lcPlatform, "desktop entry: the bundle has no icon at %s", qPrintable(source));
        return;
    }
    if (write(themeIconPath("scalable", "svg"), QString::fromUtf8(svg.readAll())) != Written::changed) return;
    const QIcon icon(source);
    for (const int side : iconSides)
        writePicture(themeIconPath(QString("%1x%1").arg(side), "png"), icon.pixmap(side, side));
}

// The bus daemon rereads its service files; a new one counts at once.
void reloadBus() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    bus.asyncCall(QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                 "org.freedesktop.DBus", "ReloadConfig"));
}

}  // namespace

QString entryPath() { return Folders::applicationSupport() + "/applications/quorvane.desktop"; }

QString iconFolder() { return Folders::applicationSupport() + "/icons/hicolor"; }

QString activationPath() {
    return Folders::applicationSupport() + "/dbus-1/services/" + AppBus::serviceName + ".service";
}

std::optional<QString> launchKeys(const QString& executable, const QString& fieldCode) {
    if (hasControlCharacter(executable)) return std::nullopt;
    return "TryExec=" + stringValue(executable) + "\nExec=" + execArgument(executable) +
           (fieldCode.isEmpty() ? QString() : " " + fieldCode) + "\n";
}

bool registerBundle(const QString& bundlePath) {
    const auto keys = launchKeys(bundlePath + "/quorvane", "%u");
    if (!keys) {
        qCWarning(lcPlatform, "desktop entry: the bundle's path holds a control character, so no entry is written");
        return false;
    }
    const Written entry = write(entryPath(), entryText(*keys));
    const Written activation = write(activationPath(), activationText(bundlePath));
    installIcon(bundlePath);
    if (entry == Written::changed) makeDefaultHandler();
    if (activation == Written::changed) reloadBus();
    return entry != Written::failed && activation != Written::failed;
}

}  // namespace platform::DesktopEntry
