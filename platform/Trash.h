#pragma once
// The desktop's trash (the freedesktop trash folder of the file's volume).
#include <QString>
#include <optional>

namespace platform::Trash {

// Moves the file or folder to the trash; false when it stays where it is. pathInTrash, when
// given, receives where it went.
bool moveToTrash(const QString& path, QString* pathInTrash = nullptr);

// Puts the folder staged at target; what was at target goes to the trash, as the person's own
// file, and comes back when the move fails. Where the trash cannot take it, it is swapped out
// and removed (Files::replace, through aside). None on success, else what went wrong.
std::optional<QString> replace(const QString& staged, const QString& target, const QString& aside);

}  // namespace platform::Trash
