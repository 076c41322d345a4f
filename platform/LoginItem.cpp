/*
 * Switches opening at login on and off by writing or removing one autostart file, and reads the
 * state back from that file. Nothing is kept in memory, so a change made to the file from outside
 * shows at the next status call. registerBundle replaces the file whole, taking the launch keys
 * from DesktopEntry, and unregister deletes it.
 */
#include "platform/LoginItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "platform/DesktopEntry.h"
#include "platform/Folders.h"

namespace platform::LoginItem {

namespace {

// A key of the entry's main group as the key file holds it, its backslash escapes undone.
QString keyValue(const QString& path, const QString& key) {
    // The first match wins; an unreadable file and a missing key both give an empty string.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    bool inMainGroup = false;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
        if (line.startsWith('[')) inMainGroup = line.trimmed() == "[Desktop Entry]";
        if (!inMainGroup || !line.startsWith(key + "=")) continue;
        QString value;
        const QString raw = line.mid(key.size() + 1).trimmed();
        for (int i = 0; i < raw.size(); ++i) {
            // Skips the backslash and keeps the character after it, so two backslashes give one; a
            // lone one at the end stays.
            if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
            value += raw[i];
        }
        return value;
    }
    return {};
}

}  // namespace

QString entryPath() { return Folders::config() + "/autostart/quorvane.desktop"; }

Status status() {
    const QString path = entryPath();
    if (!QFileInfo::exists(path)) return Status::notRegistered;
    if (keyValue(path, "Hidden") == "true") return Status::notRegistered;
    // Without a TryExec key the path is empty and counts as not executable, hence notFound.
    return QFileInfo(keyValue(path, "TryExec")).isExecutable() ? Status::enabled : Status::notFound;
}

QString logName(Status status) {
    switch (status) {
    case Status::enabled: return QStringLiteral("on");
    case Status::notRegistered: return QStringLiteral("off");
    case Status::notFound: return QStringLiteral("off (not found)");
    }
    return {};
}

std::optional<QString> registerBundle(const QString& bundlePath) {
    const auto keys = DesktopEntry::launchKeys(bundlePath + "/quorvane");
    if (!keys) return QStringLiteral("the bundle's path holds a control character");
    const QString path = entryPath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return "couldn't make " + QFileInfo(path).absolutePath();
    // Nothing reaches the real path before commit, so a failed write leaves an earlier entry
    // intact.
    QSaveFile file(path);
    const QString text = "[Desktop Entry]\nType=Application\nName=Quorvane\nNoDisplay=true\n" + *keys;
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        return file.errorString();
    return std::nullopt;
}

std::optional<QString> unregister() {
    QFile file(entryPath());
    if (!file.exists() || file.remove()) return std::nullopt;
    return file.errorString();
}

}  // namespace platform::LoginItem
