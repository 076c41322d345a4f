/*
 * Wraps a content widget in a top-level window without margins and, on show(), centres it if it
 * was hidden and brings it to the front.
 */
#include "onboarding/WindowController.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include "platform/WindowLook.h"

WindowController::WindowController(QWidget* content, const QString& title, QSize size, QSize minimum)
    : window_(new QWidget(nullptr, Qt::Window)) {
    window_->setWindowTitle(title);
    auto* layout = new QVBoxLayout(window_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    window_->setMinimumSize(minimum);
    window_->resize(size);
    platform::WindowLook::follow(window_);
}

void WindowController::show() {
    // A visible window keeps the place the user gave it; a hidden one is centred again at its
    // current size, within the area that panels leave free.
    if (!window_->isVisible()) {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        window_->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window_->size(), screen));
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}
