#include "platform/Files.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace platform {

QString Files::moveAside(const QString& path) {
    const QString base = path + ".damaged-" + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss");
    QString aside = base;
    for (int n = 2; QFileInfo::exists(aside); ++n) aside = base + "-" + QString::number(n);
    return QFile::rename(path, aside) ? aside : QString();
}

}  // namespace platform
