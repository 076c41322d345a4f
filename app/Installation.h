#pragma once
// What the delegate asks of the installer: where this copy lives and what it does about it at
// launch, and what the last launch left to announce. The shell's is the installer's own; the
// delegate is handed it, as it is handed the voice and the pasteboards. Main thread only.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "onboarding/Installer.h"

class Installation {
public:
    virtual ~Installation() = default;

    // Goes on launching (`launch`), hands over to an installed copy, or asks to install and
    // reopens from the Applications folder; `status` shows or clears a line about it.
    virtual void checkLocation(std::function<void(const std::optional<QString>&)> status,
                               std::function<QStringList()> linksToPass, std::function<void()> launch) = 0;
    virtual bool isInApplications() = 0;
    virtual void quitCopiesElsewhere() = 0;
    virtual void closeInstallerDisk() = 0;
    // Reads and removes the arrival the installer left.
    virtual std::optional<Installer::Arrival> takeArrival() = 0;

    // The installer of this bundle.
    static Installation& shared();
};
