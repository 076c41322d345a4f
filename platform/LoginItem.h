#pragma once
// Opening at login: the desktop's autostart entry for this bundle,
// $XDG_CONFIG_HOME/autostart/quorvane.desktop.
#include <QString>
#include <optional>

namespace platform::LoginItem {

enum class Status { enabled, notRegistered, notFound };

// Enabled when the entry exists, is not hidden and names an executable that exists;
// not found when the executable it names is gone.
Status status();
// "on", "off", "off (not found)": the status as the log writes it.
QString logName(Status status);
// Writes the entry for the bundle at bundlePath; none on success, else what went wrong.
std::optional<QString> registerBundle(const QString& bundlePath);
// Removes the entry; none on success (also when there was none), else what went wrong.
std::optional<QString> unregister();

QString entryPath();

}  // namespace platform::LoginItem
