#include "platform/Files.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

namespace platform::Files {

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
    for (int n = 2; QFileInfo::exists(aside); ++n) aside = base + "-" + QString::number(n);
    return QFile::rename(path, aside) ? aside : QString();
}

}  // namespace platform::Files
