#include "platform/Trash.h"

#include <QDir>
#include <QFile>

#include "platform/Folders.h"

namespace platform::Trash {

bool moveToTrash(const QString& path) {
    // The home trash lives in the data folder, which Qt does not make when it is missing.
    QDir().mkpath(Folders::applicationSupport());
    return QFile::moveToTrash(path);
}

}  // namespace platform::Trash
