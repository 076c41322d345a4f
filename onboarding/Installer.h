#pragma once
// Where this copy of the application lives, and what it does about it: install itself into an
// Applications folder and reopen from there, hand over to a copy that runs or is installed,
// quit copies elsewhere, close the installer disk, and tell the next launch how it was reached.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "platform/Workspace.h"

class QMessageBox;

namespace Installer {

// What the installer left for the next launch to announce ("installArrival").
enum class Arrival { installed, alreadyInstalled };
QString rawValue(Arrival arrival);

// "/Applications", "~/Applications" and the installer disk's mount points, worked out once.
// $QUORVANE_ROOT, when set, stands in front of the system paths (tests point it at a folder).
const QString& applications();
const QString& userApplications();
// Where the desktop mounts the read-only volume labelled Quorvane.
const QList<QString>& installerDisks();

// This bundle's folder at its true location (nothing relocates a bundle on Linux), worked out once.
const QString& bundleURL();
// Whether this bundle lies inside "/Applications" or "~/Applications".
bool isInApplications();
// The same for a bundle at bundlePath: its symbolic links resolved, a plain prefix test on the text.
bool isInApplications(const QString& bundlePath);
// A developer's build: "/DerivedData/" or "/quorvane/build/" in the path, or a CMake build tree.
bool isDevCopy(const QString& bundlePath);
// "CFBundleVersion" of the bundle's Info.json as a whole decimal integer; none otherwise.
std::optional<qint64> buildNumber(const QString& bundlePath);
bool isReadOnlyVolume(const QString& path);

// The running copy that holds the application's bus name, when this copy could not take it: the
// one to hand links to. An installed copy takes the name from a copy elsewhere, so it defers only
// to another installed copy.
std::optional<platform::RunningApplication> runningCopyToDeferTo();
// From an Applications folder: quits the copies running from anywhere else.
void quitCopiesElsewhere();
// Quits each other running copy whose location passes the test: SIGTERM, then SIGKILL when it
// is still there after 3 s, checked on the main queue; then `done` runs there. Main thread.
void quitOtherCopies(const std::function<bool(const QString& location)>& where, std::function<void()> done);
// From an Applications folder: ejects the installer disk holding this build, retrying up to the
// fourth attempt 1.5 s apart.
void closeInstallerDisk(int attempt);
// Reads and removes "installArrival".
std::optional<Arrival> takeArrival();

// The first thing launch does: goes on launching, hands over to an installed copy, or asks to
// install and reopens from the Applications folder. `launch` runs exactly once on every road
// that keeps this process running.
void checkLocation(std::function<void(const std::optional<QString>&)> status, std::function<QStringList()> linksToPass,
                   std::function<void()> launch);

// The question launch asks before installing ("Install Quorvane?") or updating: the
// application's icon, the agreeing button the default, "Not Now" the escape.
std::unique_ptr<QMessageBox> installQuestion(bool update);

// Why an installation stopped.
struct Problem {
    QString reason;
};
// The installed bundle's path, or the problem.
struct InstallResult {
    std::optional<QString> installed;
    Problem problem;
};
// Copies this bundle to target (falling back from /Applications to ~/Applications), replacing
// what is there without ever leaving the target missing: the replaced copy goes to the Trash, a
// voice file inside it into the new copy. Trashes the launched copy unless it is on a read-only
// volume. Runs off the main thread, waiting for the main queue while copies at target quit.
InstallResult install(const QString& target);
// Starts the bundle at app with the links once this process has ended, then quits; false, with a
// log line, when the copy there cannot be started, and this process goes on.
bool reopen(const QString& app, const QStringList& links);

}  // namespace Installer
