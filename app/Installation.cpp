/*
 * Passes the calls of the Installation interface on to Installer, so that callers depend on an
 * object they are handed and not on Installer directly.
 */
#include "app/Installation.h"

namespace {

class BundleInstallation final : public Installation {
public:
    void checkLocation(std::function<void(const std::optional<QString>&)> status,
                       std::function<QStringList()> linksToPass, std::function<void()> launch) override {
        Installer::checkLocation(std::move(status), std::move(linksToPass), std::move(launch));
    }
    bool isInApplications() override { return Installer::isInApplications(); }
    void quitCopiesElsewhere() override { Installer::quitCopiesElsewhere(); }
    void closeInstallerDisk() override { Installer::closeInstallerDisk(1); }
    std::optional<Installer::Arrival> takeArrival() override { return Installer::takeArrival(); }
};

}  // namespace

Installation& Installation::shared() {
    // Created at the first call and kept until the process ends; callers get a reference and must
    // not delete it.
    static BundleInstallation installation;
    return installation;
}
