#pragma once
// A developer aid: PNG pictures of every visible window, for reviewing the interface in light and
// dark. Acts only while the preference "debugSnapshots" is on. Main thread only.
#include <QString>
#include <optional>

namespace DebugSnapshot {

// ~/Veska/quorvane/build/snapshots
QString folder();
// "name-Class-i.png" for every visible window, i its place in the window list. dark draws every
// window dark (true) or light (false) for the picture and puts its own look back afterwards; none
// leaves each as it is. Failures are skipped.
void save(const QString& name, std::optional<bool> dark);

}  // namespace DebugSnapshot
