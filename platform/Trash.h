#pragma once
// The desktop's trash (the freedesktop trash folder of the file's volume).
#include <QString>

namespace platform::Trash {

// Moves the file or folder to the trash; false when it stays where it is.
bool moveToTrash(const QString& path);

}  // namespace platform::Trash
