#include "window_kit/Updater.h"

#include "platform/Bundle.h"
#include "reading/Log.h"

Updater& Updater::shared() {
    static Updater* updater = new Updater(platform::Bundle::path());
    return *updater;
}

Updater::Updater(const QString& bundlePath) : controller_(platform::UpdateController::make(bundlePath)) {
    if (!controller_) {
        Log::write("updates: this build does not check for updates");
        return;
    }
    QObject::connect(controller_.get(), &platform::UpdateController::finished, controller_.get(), [this] {
        const QString& detail = controller_->detail();
        Log::write("updates: " + controller_->message() + (detail.isEmpty() ? QString() : " (" + detail + ")"));
    });
}

bool Updater::installDownloaded(const QString& bundlePath) {
    const std::optional<qint64> build = platform::UpdateController::installDownloaded(bundlePath);
    if (build) Log::write("updates: installed build " + QString::number(*build));
    return build.has_value();
}

void Updater::checkForUpdates() {
    if (controller_) controller_->checkForUpdates();
}

bool Updater::automaticallyChecksForUpdates() const {
    return controller_ && controller_->automaticallyChecksForUpdates();
}

void Updater::setAutomaticallyChecksForUpdates(bool on) {
    if (controller_) controller_->setAutomaticallyChecksForUpdates(on);
}

bool Updater::automaticallyDownloadsUpdates() const {
    return controller_ && controller_->automaticallyDownloadsUpdates();
}

void Updater::setAutomaticallyDownloadsUpdates(bool on) {
    if (controller_) controller_->setAutomaticallyDownloadsUpdates(on);
}

std::optional<QDateTime> Updater::lastUpdateCheckDate() const {
    return controller_ ? controller_->lastUpdateCheckDate() : std::nullopt;
}
