// The global shortcuts' registration, the preference observer, the wait for the accessibility
// permission and the check that the tray icon can be seen.
#include <QDateTime>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTimer>

#include "app/AppDelegate.h"
#include "app/PlayerChip.h"
#include "app/ShortcutStore.h"
#include "app/Toast.h"
#include "bold_view/BoldPanel.h"
#include "bold_view/BoldText.h"
#include "platform/Accessibility.h"
#include "reading/Log.h"
#include "reading/Prefs.h"

namespace {

constexpr double iconNoticeInterval = 20 * 60 * 60;  // the hidden-icon notice at most this often

// The desktops' accessibility settings, the first one installed wins.
const std::pair<const char*, const char*> accessibilitySettings[] = {
    {"gnome-control-center", "universal-access"}, {"systemsettings", "kcm_access"}};

QString rectangleText(const QRect& r) {
    return QString("{{%1, %2}, {%3, %4}}").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

}  // namespace

void AppDelegate::registerShortcuts() {
    for (int number = 1; number <= 4; ++number) hotKey(number).unregister();
    QStringList failed;
    for (const ShortcutAction action : kAllShortcutActions) {
        const HotKey::Combo combo = ShortcutStore::combo(action);
        if (!hotKey(static_cast<int>(action) + 1).registerCombo(combo)) failed << combo.label;
    }
    if (failed.isEmpty()) return;
    const bool one = failed.size() == 1;
    const QString text = failed.join(" and ") + (one ? " is" : " are") +
                         " in use by another app. Quit that app to use " + (one ? "it" : "them") + " here.";
    QPointer<AppDelegate> self(this);
    platform::Dispatch::after(1, [self, text] {
        if (self) self->notice(text, "keyboard", 6);
    });
}

void AppDelegate::prefsChanged() {
    const QString signature = lookSignature();
    const platform::Defaults& store = Prefs::store();
    const QString voice = store.text("voice").value_or("af_heart");
    const double speed = store.number("speed").value_or(1.0);
    if (engine_.voice != voice || std::abs(engine_.speed - speed) > 0.001) {
        engine_.voice = voice;
        engine_.speed = speed;
        if (engine_.state().isBusy()) engine_.applyNewSettings();
        chip().update(engine_.state(), engine_.voice, engine_.speed);
        panel().setSpeed(engine_.speed);
    }
    if (!store.boolean("showPlayer").value_or(true)) chip().hide(0);
    if (signature != boldLook_) {
        boldLook_ = signature;
        panel().applyStyle(BoldText::Style::current());
    }
}

void AppDelegate::watchForAccess() {
    if (accessTimer_) return;
    accessTimer_ = new QTimer(this);
    connect(accessTimer_, &QTimer::timeout, this, [this] {
        if (!isTrusted()) return;
        accessTimer_->deleteLater();
        accessTimer_ = nullptr;
        Log::write("accessibility is now allowed");
        refreshIcon();
        if (engine_.isReady() && !engine_.state().isBusy())
            sayAllSet();
        else
            sayAllSetWhenReady_ = true;
    });
    accessTimer_->start(1000);
}

void AppDelegate::openAccessibilitySettings() {
    watchForAccess();
    for (const auto& [program, page] : accessibilitySettings) {
        const QString path = QStandardPaths::findExecutable(program);
        if (path.isEmpty()) continue;
        if (!QProcess::startDetached(path, {page})) Log::write(QString("couldn't open ") + program);
        return;
    }
}

bool AppDelegate::iconIsHidden() const {
    if (!statusItem_ || !QSystemTrayIcon::isSystemTrayAvailable()) return true;
    const QRect frame = statusItem_->geometry();
    return frame.isEmpty() || !QGuiApplication::screenAt(frame.center());
}

void AppDelegate::checkIconRoom() {
    const QRect frame = statusItem_ ? statusItem_->geometry() : QRect();
    const bool hidden = iconIsHidden();
    Log::write("menu bar icon at " + (frame.isEmpty() ? QString("none") : rectangleText(frame)) +
               ", hidden: " + (hidden ? "true" : "false"));
    if (hidden) sayIconHidden();
}

void AppDelegate::sayIconHidden() {
    const double now = static_cast<double>(QDateTime::currentSecsSinceEpoch());
    if (now - Prefs::store().number("iconHiddenToldAt").value_or(0) < iconNoticeInterval) return;
    if (toast_ && toast_->isVisible()) {
        QPointer<AppDelegate> self(this);
        platform::Dispatch::after(2, [self] {
            if (self) self->sayIconHidden();
        });
        return;
    }
    Prefs::store().set("iconHiddenToldAt", now);
    notice("Your desktop shows no tray icons, so the Quorvane icon is hidden. Open Quorvane from your applications "
           "menu for Settings.",
           "menubar.rectangle", 8);
}
