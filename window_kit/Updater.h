#pragma once
// The one owner of the update controller, started with the application. Builds without a feed
// have no controller, and every use below then does nothing. Main thread only.
#include <QDateTime>
#include <memory>
#include <optional>

#include "platform/UpdateController.h"

class Updater {
public:
    // Made on first use: launch touches it so the updater starts with the application.
    static Updater& shared();

    // Puts an update downloaded by an earlier run in the bundle's place; whether it did. First
    // thing at start, so that nothing of the old build is in use: the new build is then started.
    static bool installDownloaded(const QString& bundlePath);

    bool hasController() const { return controller_ != nullptr; }
    // On the user's request ("Check for Updates…", the Updates tab's "Check now").
    void checkForUpdates();
    bool automaticallyChecksForUpdates() const;
    void setAutomaticallyChecksForUpdates(bool on);
    bool automaticallyDownloadsUpdates() const;
    void setAutomaticallyDownloadsUpdates(bool on);
    std::optional<QDateTime> lastUpdateCheckDate() const;

    // For the tests: an updater over the bundle at bundlePath.
    explicit Updater(const QString& bundlePath);
    platform::UpdateController* controller() const { return controller_.get(); }

private:
    std::unique_ptr<platform::UpdateController> controller_;
};
