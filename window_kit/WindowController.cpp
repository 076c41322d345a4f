#include "window_kit/WindowController.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include "platform/WindowLook.h"

namespace {

QList<QAction*>& keyEquivalents() {
    static QList<QAction*> actions;
    return actions;
}

QList<QPointer<QWidget>>& ownWindows() {
    static QList<QPointer<QWidget>> windows;
    return windows;
}

// Esc reaches the window only when the control with the focus left it alone (an open pop-up, an
// edit row's Cancel and the shortcut recorder keep theirs), so it closes the window.
class ClosesOnEscape : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || watched != parent()) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier) return false;
        static_cast<QWidget*>(parent())->close();
        return true;
    }
};

}  // namespace

WindowController::WindowController(QWidget* content, const QString& title, QSize size, QSize minimum)
    : window_(new QWidget(nullptr, Qt::Window)) {
    window_->setWindowTitle(title);
    auto* layout = new QVBoxLayout(window_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    window_->setMinimumSize(minimum);
    window_->resize(size);
    window_->installEventFilter(new ClosesOnEscape(window_));
    carryKeyEquivalents(window_);
    platform::WindowLook::follow(window_);
}

void WindowController::show() {
    if (!window_->isVisible()) {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        window_->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window_->size(), screen));
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void WindowController::shareKeyEquivalents(const QList<QAction*>& actions) {
    keyEquivalents() = actions;
    for (const QPointer<QWidget>& window : ownWindows())
        if (window) window->addActions(actions);
}

void WindowController::carryKeyEquivalents(QWidget* window) {
    ownWindows().push_back(window);
    window->addActions(keyEquivalents());
}
