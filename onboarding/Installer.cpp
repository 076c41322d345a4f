#include "onboarding/Installer.h"

#include <QCoreApplication>
#include <filesystem>
#include <unistd.h>

#include "platform/Bundle.h"
#include "platform/Folders.h"

namespace Installer {
namespace {

const QString& applications() {
    static const QString folder = QStringLiteral("/Applications");
    return folder;
}

const QString& userApplications() {
    static const QString folder = platform::Folders::home() + "/Applications";
    return folder;
}

// The parts that exist are resolved; the rest is kept as written.
QString resolved(const QString& path) {
    std::error_code error;
    const std::filesystem::path real = std::filesystem::weakly_canonical(path.toStdString(), error);
    return error ? path : QString::fromStdString(real.string());
}

}  // namespace

const QString& bundleURL() {
    static const QString url = [] {
        const QString bundle = platform::Bundle::path();
        return bundle.isEmpty() ? QCoreApplication::applicationDirPath() : bundle;
    }();
    return url;
}

bool isInApplications() { return isInApplications(bundleURL()); }

bool isInApplications(const QString& bundlePath) {
    const QString path = resolved(bundlePath);
    return path.startsWith(applications() + "/") || path.startsWith(userApplications() + "/");
}

std::optional<platform::RunningApplication> runningCopyToDeferTo() {
    if (isInApplications()) return std::nullopt;
    const QString identifier = platform::Bundle::info("CFBundleIdentifier").toString();
    const qint64 self = ::getpid();
    for (const platform::RunningApplication& copy : platform::Workspace::shared().runningApplications(identifier))
        if (copy.pid != self) return copy;
    return std::nullopt;
}

}  // namespace Installer
