#include "platform/Files.h"

#include <QFile>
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

}  // namespace platform::Files
