#pragma once
// File operations the standard library lacks.
#include <QString>
#include <optional>

namespace platform::Files {

// Swaps the two paths in one step (both must exist, on one file system); none on success, else
// what went wrong. "unsupported" when the file system cannot swap.
std::optional<QString> exchange(const QString& a, const QString& b);
inline const QString exchangeUnsupported = QStringLiteral("unsupported");

// Renames a file that could not be read to "<name>.damaged-<local time>" beside it, so that
// nothing new is written over what it holds. The new path, or empty when it could not move.
QString moveAside(const QString& path);

}  // namespace platform::Files
