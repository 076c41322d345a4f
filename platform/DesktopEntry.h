#pragma once
// What tells the desktop about this bundle: the desktop entry that makes it the handler of
// "quorvane:" links, and the D-Bus activation file that starts it for a call on its bus name.
#include <QString>

namespace platform::DesktopEntry {

// $XDG_DATA_HOME/applications/quorvane.desktop
QString entryPath();
// $XDG_DATA_HOME/dbus-1/services/app.quorvane.Quorvane.service
QString activationPath();

// Writes both files for the bundle at bundlePath (each only when its text changes) and, when the
// entry changed, makes it the scheme's default handler; false, with a log line, on a failure.
bool registerBundle(const QString& bundlePath);

// An argument of a desktop entry's Exec key: as it is when plain, else quoted so that no
// character of it is read as a field code, a separator or an escape.
QString execArgument(const QString& argument);

}  // namespace platform::DesktopEntry
