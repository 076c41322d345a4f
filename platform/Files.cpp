/*
 * Swaps, sets aside and replaces paths by renaming them. replace() tries exchange() first and
 * falls back to two plain renames only when the answer is exchangeUnsupported; other errors go
 * straight to the caller. Failures while deleting old copies are ignored, but a failed move is
 * reported.
 */
#include "platform/Files.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>

namespace platform::Files {
namespace {

namespace fs = std::filesystem;

void removeAll(const QString& path) {
    std::error_code ignored;
    fs::remove_all(path.toStdString(), ignored);
}

// Looks at the link itself, so a symbolic link whose target is missing still counts as existing.
bool exists(const QString& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path.toStdString(), error));
}

}  // namespace

std::optional<QString> exchange(const QString& a, const QString& b) {
    if (::renameat2(AT_FDCWD, QFile::encodeName(a).constData(), AT_FDCWD, QFile::encodeName(b).constData(),
                    RENAME_EXCHANGE) == 0)
        return std::nullopt;
    if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) return exchangeUnsupported;
    return QString::fromLocal8Bit(std::strerror(errno));
}

QString moveAside(const QString& path) {
    const QString base = path + ".damaged-" + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss");
    QString aside = base;
    // Names already taken within the same second get a number: base, then base-2, base-3.
    for (int n = 2; QFileInfo::exists(aside); ++n) aside = base + "-" + QString::number(n);
    return QFile::rename(path, aside) ? aside : QString();
}

std::optional<QString> replace(const QString& staged, const QString& target, const QString& aside) {
    std::error_code error;
    if (!exists(target)) {
        fs::rename(staged.toStdString(), target.toStdString(), error);
        return error ? std::optional(QString::fromStdString(error.message())) : std::nullopt;
    }
    const auto swapped = exchange(staged, target);
    if (!swapped) {
        removeAll(staged);  // now the old copy
        return std::nullopt;
    }
    if (*swapped != exchangeUnsupported) return swapped;
    // A folder with contents left at aside would make the next rename fail.
    removeAll(aside);
    fs::rename(target.toStdString(), aside.toStdString(), error);
    if (error) return QString::fromStdString(error.message());
    fs::rename(staged.toStdString(), target.toStdString(), error);
    if (error) {
        // The way back has its own error code, so the caller still hears why the new copy could
        // not move in.
        std::error_code ignored;
        fs::rename(aside.toStdString(), target.toStdString(), ignored);
        return QString::fromStdString(error.message());
    }
    // The old copy goes only once the new one is in place.
    removeAll(aside);
    return std::nullopt;
}

}  // namespace platform::Files
