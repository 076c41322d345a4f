/*
 * Asks the system about mounted volumes: statvfs for the read-only flag, and the desktop's gio
 * tool for unmounting and ejecting.
 */
#include "platform/Volumes.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <sys/statvfs.h>

namespace platform::Volumes {

bool isReadOnly(const QString& path) {
    struct statvfs info {};
    if (::statvfs(QFile::encodeName(path).constData(), &info) != 0) return false;
    return (info.f_flag & ST_RDONLY) != 0;
}

std::optional<QString> unmountAndEject(const QString& mountPoint) {
    const QString gio = QStandardPaths::findExecutable("gio");
    if (gio.isEmpty()) return QStringLiteral("no gio to eject with");
    QProcess eject;
    // The arguments go to gio as a list without a shell, so blanks in the mount point need no
    // quoting.
    eject.start(gio, {"mount", "--eject", mountPoint});
    if (!eject.waitForFinished(60000)) {
        eject.kill();
        // Gives the killed process a second to be collected before its QProcess is destroyed.
        eject.waitForFinished(1000);
        return QStringLiteral("the eject did not finish");
    }
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    if (eject.exitStatus() == QProcess::NormalExit && eject.exitCode() == 0) return std::nullopt;
    const QString said = QString::fromLocal8Bit(eject.readAllStandardError()).trimmed();
    return said.isEmpty() ? QStringLiteral("gio mount --eject failed") : said;
}

}  // namespace platform::Volumes
