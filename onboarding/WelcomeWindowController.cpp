/*
 * Keeps one fixed-size window for the whole process and puts a new WelcomeView into it at each
 * show(). The view's done callback closes the window, the event filter sees the Close event, and
 * windowWillClose() schedules the view's deletion. The stored welcomeShown flag tells the first
 * show from later ones, so show() reads it before setting it at the end.
 */
#include "onboarding/WelcomeWindowController.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "onboarding/Installer.h"
#include "platform/LoginItem.h"
#include "reading/Log.h"
#include "reading/Prefs.h"

namespace {

namespace LoginItem = platform::LoginItem;

const QString welcomeShownKey = QStringLiteral("welcomeShown");
const QString openAtLoginSettledKey = QStringLiteral("openAtLoginSettled");
constexpr QSize contentSize(640, 520);

bool welcomeShown() { return Prefs::store().boolean(welcomeShownKey).value_or(false); }

}  // namespace

WelcomeWindowController& WelcomeWindowController::shared() {
    // Never deleted, so its window isn't destroyed at exit after the application object has gone.
    static auto* controller = new WelcomeWindowController;
    return *controller;
}

WelcomeWindowController::WelcomeWindowController() : window_(new QWidget) {
    // Titled and closable; no resize, minimise or maximise control.
    window_->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    window_->setWindowTitle("Welcome to Quorvane");
    window_->setFixedSize(contentSize);
    auto* layout = new QVBoxLayout(window_);
    layout->setContentsMargins(0, 0, 0, 0);
    window_->installEventFilter(this);
}

void WelcomeWindowController::show() {
    // Runs before the view is made, because WelcomeView reads the login status in its constructor
    // and sets its checkbox from it.
    if (!welcomeShown() && Installer::isInApplications()) turnOnOpenAtLoginOnce();
    const bool installedNote = !welcomeShown() && Installer::isInApplications();

    if (view_) {  // shown again while open: the old content goes at once
        view_->hide();
        view_->deleteLater();
    }
    view_ = new WelcomeView(installedNote, [self = QPointer(this)] {
        if (self) self->window_->close();
    });
    window_->layout()->addWidget(view_);
    window_->setFixedSize(contentSize);

    // Own windows always have their taskbar entry here: no activation policy to switch.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With a free area of 1920 by 1040 at the origin, the centres (959, 519) and (319, 259) put
    // the corner at (640, 260).
    if (screen) window_->move(screen->availableGeometry().center() - window_->rect().center());
    window_->show();
    window_->raise();
    window_->activateWindow();
    Prefs::store().set(welcomeShownKey, true);
}

void WelcomeWindowController::turnOnOpenAtLoginOnce() {
    Prefs::store().set(openAtLoginSettledKey, true);
    if (LoginItem::status() == LoginItem::Status::enabled) return;
    if (const auto failure = LoginItem::registerBundle(Installer::bundleURL()))
        Log::write("open at login: couldn't turn on: " + *failure);
    else
        Log::write("open at login: turned on (first run)");
}

void WelcomeWindowController::windowWillClose() {
    // Not inside the close itself; a show() meanwhile has replaced this content already.
    QTimer::singleShot(0, this, [closing = view_, this] {
        // A close that left the window visible keeps its content, and a view deleted in the
        // meantime reads as null here.
        if (closing && closing == view_ && !window_->isVisible()) delete closing.data();
    });
}

bool WelcomeWindowController::eventFilter(QObject* watched, QEvent* event) {
    // The event is only observed: the base class returns false, so the close goes on.
    if (watched == window_ && event->type() == QEvent::Close) windowWillClose();
    return QObject::eventFilter(watched, event);
}
