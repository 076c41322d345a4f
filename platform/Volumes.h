#pragma once
// The volumes files live on: whether one is read-only, and taking a removable one away.
#include <QString>
#include <optional>

namespace platform::Volumes {

// True only when the volume holding the path is mounted read-only; an error counts as writable.
bool isReadOnly(const QString& path);
// Unmounts and ejects the volume mounted at the folder, as the desktop does (gio); blocks, so
// call it off the main thread. None on success, else what went wrong.
std::optional<QString> unmountAndEject(const QString& mountPoint);

}  // namespace platform::Volumes
