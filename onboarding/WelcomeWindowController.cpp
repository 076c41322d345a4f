#include "onboarding/WelcomeWindowController.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "onboarding/Installer.h"
#include "platform/Appearance.h"
#include "platform/LoginItem.h"
#include "platform/WindowLook.h"
#include "reading/Log.h"
#include "reading/Prefs.h"
#include "window_kit/WindowController.h"

namespace {

namespace LoginItem = platform::LoginItem;

constexpr QSize contentSize(640, 520);

}  // namespace

WelcomeWindowController& WelcomeWindowController::shared() {
    // Never deleted, so its window isn't destroyed at exit after the application object has gone.
    static auto* controller = new WelcomeWindowController;
    return *controller;
}

WelcomeWindowController::WelcomeWindowController() : window_(new QWidget), scroll_(new QScrollArea(window_)) {
    // Titled and closable; no resize, minimise or maximise control.
    window_->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    window_->setWindowTitle("Welcome to Quorvane");
    auto* layout = new QVBoxLayout(window_);
    layout->setContentsMargins(0, 0, 0, 0);
    // A screen smaller than the window: the content scrolls, the title bar stays on the screen.
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setAlignment(Qt::AlignCenter);
    layout->addWidget(scroll_);
    fit();
    window_->installEventFilter(this);
    // The content is drawn in the desktop's look: made again, on the same page, when it changes.
    connect(&platform::Appearance::shared(), &platform::Appearance::changed, this, [this] {
        if (view_ && window_->isVisible()) makeContent(view_->step());
    });
    WindowController::carryKeyEquivalents(window_);
}

void WelcomeWindowController::show() {
    if (!Prefs::welcomeShown() && Installer::isInApplications()) turnOnOpenAtLoginOnce();
    installedNote_ = !Prefs::welcomeShown() && Installer::isInApplications();
    makeContent(0);

    // Own windows always have their taskbar entry here: no activation policy to switch.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen) window_->move(screen->availableGeometry().center() - window_->rect().center());
    window_->show();
    window_->raise();
    window_->activateWindow();
    Prefs::welcomeShown.set(true);
}

void WelcomeWindowController::makeContent(int step) {
    scroll_->takeWidget();  // the old content, if any, goes by its own deletion below
    if (view_) {            // shown again while open: the old content goes at once
        view_->hide();
        view_->deleteLater();
    }
    view_ = new WelcomeView(installedNote_, [self = QPointer(this)] {
        if (self) self->window_->close();
    });
    view_->startAt(step);
    scroll_->setWidget(view_);
    fit();
}

void WelcomeWindowController::fit() {
    const QSize room = platform::WindowLook::roomOnScreen(window_);
    const int bar = scroll_->verticalScrollBar()->sizeHint().width();
    QSize size = contentSize;
    // A scroll bar in one direction takes room from the other.
    if (size.height() > room.height()) size.rwidth() += bar;
    if (size.width() > room.width()) size.rheight() += bar;
    window_->setFixedSize(size.boundedTo(room));
    platform::WindowLook::keepOnScreen(window_);
}

void WelcomeWindowController::turnOnOpenAtLoginOnce() {
    Prefs::openAtLoginSettled.set(true);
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
