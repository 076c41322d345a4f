#pragma once
// The running applications as the desktop knows them: the front one and this one.
#include <QString>
#include <cstdint>
#include <optional>

namespace platform {

struct RunningApplication {
    qint64 pid = 0;
    // The identifier from the Info.json beside the executable; empty for applications without one.
    QString bundleIdentifier;
    // The application's folder: the folder of its executable; empty when unknown.
    QString bundlePath;
    QString localizedName;
    // The application's active window (X11); 0 when it is not the front one.
    std::uint32_t window = 0;
};

class Workspace {
public:
    // The X11 desktop: the window manager's active window and its process.
    static Workspace& shared();

    virtual ~Workspace() = default;
    // The application of the active window; none without one (or without a window manager).
    virtual std::optional<RunningApplication> frontmostApplication() = 0;
    // This process.
    virtual RunningApplication currentApplication() = 0;
};

}  // namespace platform
