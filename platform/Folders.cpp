#include "platform/Folders.h"

#include <QDir>

namespace platform {
namespace {

// An XDG variable counts only when it holds an absolute path.
QString xdg(const char* variable, const char* fallback) {
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value)) return QDir::cleanPath(value);
    return QDir::cleanPath(Folders::home() + "/" + fallback);
}

}  // namespace

QString Folders::home() { return QDir::homePath(); }
QString Folders::logs() { return xdg("XDG_STATE_HOME", ".local/state"); }
QString Folders::applicationSupport() { return xdg("XDG_DATA_HOME", ".local/share"); }
QString Folders::config() { return xdg("XDG_CONFIG_HOME", ".config"); }

}  // namespace platform
