#pragma once
// File steps that more than one store takes.
#include <QString>

namespace platform {

struct Files {
    // Renames a file that could not be read to "<name>.damaged-<local time>" beside it, so that
    // nothing new is written over what it holds. The new path, or empty when it could not move.
    static QString moveAside(const QString& path);
};

}  // namespace platform
