#pragma once
// What tells the desktop about this bundle: the desktop entry that makes it the handler of
// "quorvane:" links and names its icon, the icon itself, and the D-Bus activation file that
// starts it for a call on its bus name.
#include <QString>
#include <optional>

namespace platform::DesktopEntry {

// $XDG_DATA_HOME/applications/quorvane.desktop
QString entryPath();
// $XDG_DATA_HOME/icons/hicolor: the entry's icon "quorvane" in scalable/apps and in the sizes of pictures
QString iconFolder();
// $XDG_DATA_HOME/dbus-1/services/app.quorvane.Quorvane.service
QString activationPath();

// Writes both files for the bundle at bundlePath (each only when its text changes), installs the
// bundle's icon (a missing one is logged) and, when the entry changed, makes it the scheme's
// default handler; false, with a log line, when an entry file could not be written.
bool registerBundle(const QString& bundlePath);

// The TryExec and Exec lines of an entry that starts the executable, Exec followed by the field
// code when one is given; none when the path holds a control character, which would end a line.
std::optional<QString> launchKeys(const QString& executable, const QString& fieldCode = {});

}  // namespace platform::DesktopEntry
