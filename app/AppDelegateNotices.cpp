// The notices of launch (an update, Open at Login for earlier users, the installer's arrival, a
// hidden tray icon) and the wait for the accessibility permission.
#include <QDateTime>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTimer>

#include "app/AppDelegate.h"
#include "app/Installation.h"
#include "app/Toast.h"
#include "app/Windows.h"
#include "platform/Accessibility.h"
#include "platform/Bundle.h"
#include "platform/LoginItem.h"
#include "reading/Log.h"
#include "reading/Prefs.h"
#include "reading/Support.h"

namespace {

// In seconds: 72,000. As this is less than a day, a launch at the same hour on the next day may
// show the notice again.
constexpr double iconNoticeInterval = 20 * 60 * 60;  // the hidden-icon notice at most this often

// The desktops' accessibility settings, the first one installed wins.
const std::pair<const char*, const char*> accessibilitySettings[] = {{"gnome-control-center", "universal-access"},
                                                                     {"systemsettings", "kcm_access"}};

// For the log: a 22 by 22 icon at x 10, y 0 gives "{{10, 0}, {22, 22}}".
QString rectangleText(const QRect& r) {
    return QString("{{%1, %2}, {%3, %4}}").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

}  // namespace

void AppDelegate::watchForAccess() {
    // A timer that exists means the wait is already on, so repeated requests don't add a second
    // one.
    if (accessTimer_) return;
    accessTimer_ = new QTimer(this);
    connect(accessTimer_, &QTimer::timeout, this, [this] {
        // The permission is asked for anew every second, for as long as it takes: the wait has no
        // time limit.
        if (!isTrusted()) return;
        // Deleted later, not here, because the timer is still sending the signal that runs this
        // code. Clearing the pointer lets a new wait start.
        accessTimer_->deleteLater();
        accessTimer_ = nullptr;
        Log::write("accessibility is now allowed");
        refreshIcon();
        // During loading or a read the message isn't shown over it; only the flag is set, to say
        // it later.
        if (engine_.isReady() && !engine_.state().isBusy())
            sayAllSet();
        else
            sayAllSetWhenReady_ = true;
    });
    accessTimer_->start(1000);
}

void AppDelegate::openAccessibilitySettings() {
    // Started before any program is looked for, so the permission is noticed however the person
    // gives it, even if no settings program is found.
    watchForAccess();
    for (const auto& [program, page] : accessibilitySettings) {
        const QString path = QStandardPaths::findExecutable(program);
        if (path.isEmpty()) continue;
        // The program runs on its own, apart from this one. If it can't be started, that is logged
        // and the search still ends: the second entry is tried only when the first isn't
        // installed.
        if (!QProcess::startDetached(path, {page})) Log::write(QString("couldn't open ") + program);
        return;
    }
}

bool AppDelegate::iconIsHidden() const {
    // Must come first, as the geometry below is asked of statusItem_. A desktop without a tray
    // counts as hidden too.
    if (!statusItem_ || !QSystemTrayIcon::isSystemTrayAvailable()) return true;
    const QRect frame = statusItem_->geometry();
    // An icon with a size can still be out of sight: its centre must lie on one of the screens.
    return frame.isEmpty() || !QGuiApplication::screenAt(frame.center());
}

void AppDelegate::checkIconRoom() {
    // Read only for the log line; iconIsHidden() decides by itself. Without a status item the
    // empty rectangle is logged as "none".
    const QRect frame = statusItem_ ? statusItem_->geometry() : QRect();
    const bool hidden = iconIsHidden();
    Log::write("menu bar icon at " + (frame.isEmpty() ? QString("none") : rectangleText(frame)) +
               ", hidden: " + (hidden ? "true" : "false"));
    if (hidden) sayIconHidden();
}

void AppDelegate::sayIconHidden() {
    const double now = static_cast<double>(QDateTime::currentSecsSinceEpoch());
    // Told at second 1,000,000, it stays silent until 1,072,000.
    if (now - Prefs::iconHiddenToldAt() < iconNoticeInterval) return;
    // Another notice is left to finish: this one tries again every two seconds, with both tests
    // repeated each time.
    if (toast_ && toast_->isVisible()) {
        QPointer<AppDelegate> self(this);
        platform::Dispatch::after(2, [self] {
            if (self) self->sayIconHidden();
        });
        return;
    }
    // Noted only when the notice is really shown, so a postponed one doesn't use up the interval.
    Prefs::iconHiddenToldAt.set(now);
    toast().show(
        "Your desktop shows no tray icons, so the Quorvane icon is hidden. Open Quorvane from your "
        "applications menu for Settings.",
        "menubar.rectangle", QString("Open Settings"), 8,
        [windows = services_.windows] { windows->showSettings(std::nullopt); });
}

void AppDelegate::sayIfUpdated() {
    const std::optional<QString> last = Prefs::lastRunVersion();
    const QString current = Support::version();
    if (last == current) return;
    // Stored before the silent returns below, so that a first install or an arrival isn't taken
    // for an update at the next launch.
    Prefs::lastRunVersion.set(current);
    if (!last && !Prefs::welcomeShown()) return;  // a first install
    if (Prefs::installArrival()) return;          // the arrival notice speaks instead
    // Without a stored version this is reached only if the welcome was shown before, so the
    // program has run earlier and the log says "an earlier version".
    Log::write("updated from " + last.value_or("an earlier version") + " to " + current);
    toast().show("Quorvane is updated to version " + current + ".", "arrow.down.circle", QString("What's new"), 8,
                 [windows = services_.windows] { windows->showWhatsNew(); });
}

void AppDelegate::sayNotSaved(bool settings) {
    // exchange sets the flag and gives its old value, so the first failure speaks and later ones
    // return here. Settings and reading places have a flag each: telling of one doesn't silence
    // the other.
    if (std::exchange(settings ? toldSettingsNotSaved_ : toldReadNotSaved_, true)) return;
    sayWhenFree(settings ? "Quorvane couldn't save your settings. Your disk may be full."
                         : "Quorvane couldn't remember your place in this read. Your disk may be full.");
}

// After what the step that failed shows next (a write fails inside it), and never over another
// notice, which would hide this one at once.
void AppDelegate::sayWhenFree(const QString& text) {
    QPointer<AppDelegate> self(this);
    platform::Dispatch::after(toast_ && toast_->isVisible() ? 2 : 0.3, [self, text] {
        if (!self) return;
        // Asked again after the wait, as a notice may have come up meanwhile; then the wait starts
        // over, without a limit.
        if (self->toast_ && self->toast_->isVisible()) return self->sayWhenFree(text);
        self->notice(text, "exclamationmark.triangle", 6);
    });
}

void AppDelegate::turnOnOpenAtLoginOnce() {
    namespace LoginItem = platform::LoginItem;
    const LoginItem::Status status = LoginItem::status();
    Log::write("open at login: " + LoginItem::logName(status));
    // Nothing is settled on this path, so a launch before the welcome, or from outside the
    // applications folder, leaves the step for a later one.
    if (Prefs::openAtLoginSettled() || !Prefs::welcomeShown() || !services_.installation->isInApplications()) return;
    // Settled before the attempt: a failure is logged but not tried again, and a person who turns
    // the setting off later isn't overruled at the next launch.
    Prefs::openAtLoginSettled.set(true);
    if (status == LoginItem::Status::enabled) return;
    if (status == LoginItem::Status::notRegistered && Prefs::loginItemSettled()) {
        Log::write("open at login: left off (turned off before 1.0.8)");
        return;
    }
    // registerBundle() returns the reason when it fails, and none when it succeeds.
    if (const std::optional<QString> failure = LoginItem::registerBundle(platform::Bundle::path()))
        Log::write("open at login: couldn't turn on: " + *failure);
    else
        Log::write("open at login: turned on (people from before 1.0.6)");
}

void AppDelegate::say(Installer::Arrival arrival) {
    Log::write("installer: told the person: " + Installer::rawValue(arrival));
    notice(arrival == Installer::Arrival::installed ? "Quorvane is installed. Find it in your system tray."
                                                    : "Quorvane is already installed. It's in your system tray.",
           "checkmark.circle", 3.5);
}
