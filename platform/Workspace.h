#pragma once
// The running applications as the desktop knows them: the front one and this one.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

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

    // Asks the process to end (SIGTERM); false when it could not be asked.
    bool terminate() const;
    // Ends it at once (SIGKILL).
    bool forceTerminate() const;
    // The process is gone, or has ended and waits to be reaped.
    bool isTerminated() const;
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
    // Asks the window manager to give a window the keyboard, as the user's own doing (the focus
    // handed back to where it was); from names the window that has it now, 0 when none of ours.
    virtual void activate(std::uint32_t window, std::uint32_t from) = 0;
    // The running processes of this user and desktop (display) whose executable lies in a bundle
    // whose Info.json has this identifier, oldest first; processes that have ended but not been
    // reaped are left out.
    virtual std::vector<RunningApplication> runningApplications(const QString& bundleIdentifier);
    // Opens the links (URLs as written) with the bundle at bundlePath: over the session bus to
    // that copy when it runs and holds the application's bus name, else, when no copy runs from
    // there, by starting bundlePath/quorvane with them. `done` runs on the main queue: true once
    // the copy answered or was started; false when it did not answer, or a copy there holds no name.
    virtual void open(const QStringList& links, const QString& bundlePath, std::function<void(bool)> done = {});
};

}  // namespace platform
