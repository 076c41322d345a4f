#pragma once
// File operations the standard library lacks.
#include <QString>
#include <optional>

namespace platform::Files {

// Swaps the two paths in one step (both must exist, on one file system); none on success, else
// what went wrong. "unsupported" when the file system cannot swap.
std::optional<QString> exchange(const QString& a, const QString& b);
inline const QString exchangeUnsupported = QStringLiteral("unsupported");

// Writes bytes to path through a temporary file that is owner-only (0600) from the start and is
// moved into place only when every byte reached the disk. None on success, else what went wrong;
// the previous file is then left as it was.
std::optional<QString> writeAtomically(const QString& path, const QByteArray& bytes);

// Whether anything is at path, a link that leads nowhere included.
bool exists(const QString& path);

// Removes path, with everything in it when it is a folder. None on success (nothing there counts
// as success), else what went wrong.
std::optional<QString> removeAll(const QString& path);

// Renames a file that could not be read to "<name>.damaged-<local time>" beside it, so that
// nothing new is written over what it holds. The new path, or empty when it could not move.
QString moveAside(const QString& path);

// Puts the folder staged at target. An existing target is swapped out in one step and removed, so
// no failure leaves target missing; where the file system cannot swap, the old copy is moved to
// aside first and put back when the move fails. None on success, else what went wrong.
std::optional<QString> replace(const QString& staged, const QString& target, const QString& aside);
// replace() where the file system cannot swap: target moves to aside, staged to target, and
// aside back to target when that move fails. What is left over is removed, or its failure logged.
std::optional<QString> replaceByMoving(const QString& staged, const QString& target, const QString& aside);

}  // namespace platform::Files
