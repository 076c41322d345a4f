#include "platform/Files.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>

#include "platform/LogCategory.h"

namespace platform::Files {
namespace {

namespace fs = std::filesystem;

// What is left after a swap; the swap has happened whatever this finds.
void removeLeftover(const QString& path) {
    if (const std::optional<QString> failure = removeAll(path))
        qCWarning(lcPlatform, "files: could not remove %s (%s)", qPrintable(path), qPrintable(*failure));
}

}  // namespace

// Looks at the link itself, so a symbolic link whose target is missing still counts as existing.
bool exists(const QString& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path.toStdString(), error));
}

std::optional<QString> removeAll(const QString& path) {
    std::error_code error;
    fs::remove_all(path.toStdString(), error);
    return error ? std::optional(QString::fromStdString(error.message())) : std::nullopt;
}

std::optional<QString> exchange(const QString& a, const QString& b) {
    if (::renameat2(AT_FDCWD, QFile::encodeName(a).constData(), AT_FDCWD, QFile::encodeName(b).constData(),
                    RENAME_EXCHANGE) == 0)
        return std::nullopt;
    if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) return exchangeUnsupported;
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Unbuffered: a buffered QSaveFile only meets a full disk when commit() flushes, and then still
// moves the truncated file into place.
std::optional<QString> writeAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return file.errorString();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(bytes) != bytes.size()) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));  // Qt's own text is "Unknown error"
        file.cancelWriting();
        return why;
    }
    if (!file.commit()) return file.errorString();
    return std::nullopt;
}

QString moveAside(const QString& path) {
    const QString base = path + ".damaged-" + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss");
    QString aside = base;
    // Names already taken within the same second get a number: base, then base-2, base-3.
    for (int n = 2; QFileInfo::exists(aside); ++n) aside = base + "-" + QString::number(n);
    return QFile::rename(path, aside) ? aside : QString();
}

std::optional<QString> replace(const QString& staged, const QString& target, const QString& aside) {
    if (!exists(target)) {
        std::error_code error;
        fs::rename(staged.toStdString(), target.toStdString(), error);
        return error ? std::optional(QString::fromStdString(error.message())) : std::nullopt;
    }
    const auto swapped = exchange(staged, target);
    if (!swapped) {
        removeLeftover(staged);  // now the old copy
        return std::nullopt;
    }
    if (*swapped != exchangeUnsupported) return swapped;
    return replaceByMoving(staged, target, aside);
}

std::optional<QString> replaceByMoving(const QString& staged, const QString& target, const QString& aside) {
    std::error_code error;
    removeLeftover(aside);
    fs::rename(target.toStdString(), aside.toStdString(), error);
    if (error) return QString::fromStdString(error.message());
    fs::rename(staged.toStdString(), target.toStdString(), error);
    if (error) {
        std::error_code back;
        fs::rename(aside.toStdString(), target.toStdString(), back);
        if (back)
            qCWarning(lcPlatform, "files: could not put %s back at %s (%s)", qPrintable(aside), qPrintable(target),
                      back.message().c_str());
        return QString::fromStdString(error.message());
    }
    removeLeftover(aside);
    return std::nullopt;
}

}  // namespace platform::Files
