// The welcome window's frame around its pages: the progress dots and the buttons, the way from
// page to page, the live view of the permission and the login item.
#include "onboarding/WelcomeView.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QShortcut>
#include <QWindow>
#include <algorithm>

#include "onboarding/Installer.h"
#include "onboarding/WelcomeLook.h"
#include "onboarding/WelcomeWidgets.h"
#include "platform/Accessibility.h"
#include "platform/Appearance.h"
#include "platform/LoginItem.h"
#include "reading/AppActions.h"
#include "reading/Prefs.h"

namespace {
using namespace WelcomeLook;
using namespace WelcomeWidgets;

namespace LoginItem = platform::LoginItem;

constexpr int pageFadeMs = 200;

}  // namespace

WelcomeView::WelcomeView(bool installedNote, std::function<void()> done, QWidget* parent)
    : QWidget(parent),
      installedNote_(installedNote),
      done_(std::move(done)),
      reduceMotion_(platform::Appearance::shared().reduceMotion()),
      allowed_(platform::Accessibility::shared().isProcessTrusted()),
      openAtLogin_(LoginItem::status() == LoginItem::Status::enabled) {
    const Colors& c = colors();
    setFixedSize(640, 520);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, c.window);
    palette.setColor(QPalette::WindowText, c.label);
    palette.setColor(QPalette::Base, c.control);
    palette.setColor(QPalette::Text, c.label);
    palette.setColor(QPalette::Button, c.button);
    palette.setColor(QPalette::ButtonText, c.label);
    palette.setColor(QPalette::Highlight, accent_);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    setPalette(palette);

    QVBoxLayout* outer = column(this);
    auto* pageArea = new QWidget;
    pages_ = new QGridLayout(pageArea);
    pages_->setContentsMargins(44, 34, 44, 0);
    pageViews_ = {intro(), permission(), tryIt()};
    for (QWidget* page : pageViews_) {
        pages_->addWidget(page, 0, 0);
        page->setVisible(page == pageViews_[0]);
    }
    outer->addWidget(pageArea, 1);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(24, 0, 24, 22);
    dots_ = new Dots(static_cast<int>(steps.size()), accent_);
    combineForScreenReaders(dots_, progressLabel());
    bar->addWidget(dots_, 0, Qt::AlignVCenter);
    bar->addStretch(1);
    buttonRow_ = new QHBoxLayout;
    buttonRow_->setSpacing(8);
    bar->addLayout(buttonRow_);
    outer->addLayout(bar);

    // Return presses the primary button wherever the focus is, also before anything has it:
    // then the key goes to the window, never down to this view.
    for (const int key : {Qt::Key_Return, Qt::Key_Enter})
        connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this, [this] {
            if (primary_) primary_->click();
        });

    showAllowed();
    tick_.setTimerType(Qt::PreciseTimer);
    tick_.setInterval(1000);
    connect(&tick_, &QTimer::timeout, this, &WelcomeView::refreshAllowed);
    tick_.start();
}

// Rebuilds the row for the current step_ and allowed_. The primary button is added last, which is
// the order buttons() promises, and primary_ keeps it for keyPressEvent().
void WelcomeView::buildButtons() {
    primary_ = nullptr;
    while (QLayoutItem* item = buttonRow_->takeAt(0)) {
        // Later: the button may be the one whose click is being handled.
        item->widget()->hide();
        item->widget()->deleteLater();
        delete item;
    }
    const Colors& c = colors();
    const auto button = [&](const QString& title, bool primary, std::function<void()> action) {
        auto* made = new QPushButton(title);
        made->setFont(typeface(13));
        made->setCursor(Qt::ArrowCursor);
        const QColor face = primary ? accent_ : c.button;
        const QColor down = primary ? accent_.darker(120) : c.buttonDown;
        made->setStyleSheet(QString("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 6px;"
                                    " padding: 4px 14px; min-width: 44px; }"
                                    " QPushButton:pressed { background: %4; }")
                                .arg(css(face), primary ? QString("white") : css(c.label),
                                     css(primary ? face : faded(c.label, 0.18)), css(down)));
        connect(made, &QPushButton::clicked, this, std::move(action));
        buttonRow_->addWidget(made);
        if (primary) primary_ = made;
    };
    // These read step_ when clicked, not when built, and goTo() clamps the result.
    const auto next = [this] { goTo(step_ + 1); };
    const auto back = [this] { goTo(step_ - 1); };
    switch (steps[step_]) {
    case Step::intro: button("Continue", true, next); break;
    case Step::permission:
        button("Back", false, back);
        // Once the trust is given there is nothing left to skip or open, so one button that moves
        // on replaces two. Opening the settings stays on this page; the timer notices the change
        // and rebuilds the row.
        if (allowed_) {
            button("Continue", true, next);
        } else {
            button("Not now", false, next);
            button("Open System Settings", true, [] { AppActions::shared().openAccessibility(); });
        }
        break;
    case Step::tryIt:
        button("Back", false, back);
        button("Done", true, [this] { done_(); });
        break;
    }
}

// Buttons waiting for deletion have already left the row, so they aren't listed even right after a
// rebuild.
QList<QPushButton*> WelcomeView::buttons() const {
    QList<QPushButton*> found;
    for (int i = 0; i < buttonRow_->count(); ++i)
        if (auto* b = qobject_cast<QPushButton*>(buttonRow_->itemAt(i)->widget())) found.append(b);
    return found;
}

QString WelcomeView::progressLabel() const { return QString("Step %1 of %2").arg(step_ + 1).arg(steps.size()); }

void WelcomeView::startAt(int step) {
    pageViews_[step_]->hide();
    step_ = std::clamp(step, 0, static_cast<int>(steps.size()) - 1);
    pageViews_[step_]->show();
    dots_->setCurrent(step_);
    dots_->setAccessibleName(progressLabel());
    buildButtons();
}

void WelcomeView::goTo(int step) {
    step = std::clamp(step, 0, static_cast<int>(steps.size()) - 1);
    if (step == step_) return;
    QWidget* leaving = pageViews_[step_];
    QWidget* coming = pageViews_[step];
    step_ = step;
    dots_->setCurrent(step_);
    dots_->setAccessibleName(progressLabel());
    buildButtons();
    coming->show();
    if (reduceMotion_) {
        leaving->hide();
        return;
    }
    const auto fade = [](QWidget* page, double from, double to, std::function<void()> then) {
        auto* effect = new QGraphicsOpacityEffect(page);
        effect->setOpacity(from);
        page->setGraphicsEffect(effect);
        auto* animation = new QPropertyAnimation(effect, "opacity", effect);
        animation->setDuration(pageFadeMs);
        animation->setStartValue(from);
        animation->setEndValue(to);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        QObject::connect(animation, &QPropertyAnimation::finished, page, [page, then] {
            page->setGraphicsEffect(nullptr);  // text draws directly again
            then();
        });
        animation->start();
    };
    fade(coming, 0, 1, [] {});
    // A page left and entered again before its fade ends keeps showing.
    fade(leaving, 1, 0, [this, leaving] { leaving->setVisible(leaving == pageViews_[step_]); });
}

void WelcomeView::refreshAllowed() {
    const bool now = platform::Accessibility::shared().isProcessTrusted();
    if (now == allowed_) return;
    allowed_ = now;
    showAllowed();
}

void WelcomeView::showAllowed() {
    const Colors& c = colors();
    status_->setText(allowed_ ? "Allowed. You are all set."
                              : "Waiting for you to turn it on. You can also do this later in Settings.");
    QPalette palette = status_->palette();
    palette.setColor(QPalette::WindowText, allowed_ ? c.label : c.secondary);
    status_->setPalette(palette);
    status_->setAccessibleName(status_->text());
    statusIcon_->setPixmap(allowed_ ? symbolImage("checkmark.circle.fill", 13, c.green)
                                    : symbolImage("circle", 13, c.secondary));
    clipboardHint_->setVisible(!allowed_);
    buildButtons();
}

void WelcomeView::openAtLoginChanged(bool on) {
    Prefs::openAtLoginSettled.set(true);
    const auto failure = on ? LoginItem::registerBundle(Installer::bundleURL()) : LoginItem::unregister();
    openAtLogin_ = failure ? LoginItem::status() == LoginItem::Status::enabled : on;
    if (loginBox_->isChecked() == openAtLogin_) return;
    const QSignalBlocker quiet(loginBox_);
    loginBox_->setChecked(openAtLogin_);
}

void WelcomeView::mousePressEvent(QMouseEvent* event) {
    // Dragging the background moves the window.
    if (event->button() == Qt::LeftButton && window()->windowHandle()) {
        // The native handle exists only once the window has been created, hence the check above.
        // From here the platform follows the drag, so no move events are handled in this class.
        window()->windowHandle()->startSystemMove();
        return;
    }
    QWidget::mousePressEvent(event);
}
