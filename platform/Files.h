#pragma once
// File operations the standard library lacks.
#include <QString>
#include <optional>

namespace platform::Files {

// Swaps the two paths in one step (both must exist, on one file system); none on success, else
// what went wrong. "unsupported" when the file system cannot swap.
std::optional<QString> exchange(const QString& a, const QString& b);
inline const QString exchangeUnsupported = QStringLiteral("unsupported");

}  // namespace platform::Files
