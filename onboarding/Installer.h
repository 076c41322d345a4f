#pragma once
// Where this copy of the application lives, and the running copy it hands its links to.
#include <QString>
#include <optional>

#include "platform/Workspace.h"

namespace Installer {

// This bundle's folder at its true location (nothing relocates a bundle on Linux), worked out once.
const QString& bundleURL();
// Whether this bundle lies inside "/Applications" or "~/Applications".
bool isInApplications();
// The same for a bundle at bundlePath: its symbolic links resolved, a plain prefix test on the text.
bool isInApplications(const QString& bundlePath);
// The oldest other running copy of this application, for a copy outside the Applications folders
// to hand its links to; a copy inside them never defers.
std::optional<platform::RunningApplication> runningCopyToDeferTo();

}  // namespace Installer
