#include "onboarding/WelcomeView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <memory>

#include "app/MenuIcon.h"
#include "app/ShortcutStore.h"
#include "onboarding/Installer.h"
#include "platform/Accessibility.h"
#include "platform/Appearance.h"
#include "platform/WindowLook.h"
#include "platform/Bundle.h"
#include "platform/LoginItem.h"
#include "platform/Symbols.h"
#include "reading/AppActions.h"
#include "reading/Prefs.h"

namespace {

namespace LoginItem = platform::LoginItem;

constexpr int pageFadeMs = 200;

// The platform colours the window is drawn in, for the desktop's look.
struct Colors {
    QColor window, control, text, label, secondary, quaternary, green, button, buttonDown;
};

const Colors& colors() {
    static const Colors light{QColor(236, 236, 236), QColor(255, 255, 255), QColor(255, 255, 255),
                              QColor(0, 0, 0, 217),  QColor(0, 0, 0, 128),   QColor(0, 0, 0, 26),
                              QColor(52, 199, 89),   QColor(255, 255, 255),  QColor(230, 230, 230)};
    static const Colors dark{QColor(50, 50, 50),         QColor(30, 30, 30),        QColor(30, 30, 30),
                             QColor(255, 255, 255, 217), QColor(255, 255, 255, 140), QColor(255, 255, 255, 26),
                             QColor(48, 209, 88),        QColor(101, 101, 101),     QColor(125, 125, 125)};
    return platform::Appearance::shared().isDark() ? dark : light;
}

QColor faded(QColor color, double opacity) {
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

QString css(const QColor& color) {
    return QString("rgba(%1, %2, %3, %4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

// The text styles of the layout, in pixels.
enum class Style { title3, callout, caption, headline, body };

QFont typeface(double pixels, QFont::Weight weight = QFont::Normal) {
    return platform::WindowLook::sized(QFont(), pixels, weight);
}

QFont typeface(Style style) {
    switch (style) {
    case Style::title3: return typeface(15);
    case Style::callout: return typeface(12);
    case Style::caption: return typeface(10);
    case Style::headline: return typeface(13, QFont::DemiBold);
    case Style::body: return typeface(13);
    }
    return typeface(13);
}

QLabel* label(const QString& text, const QFont& face, const QColor& color, bool wraps = false) {
    auto* made = new QLabel(text);
    made->setFont(face);
    QPalette palette = made->palette();
    palette.setColor(QPalette::WindowText, color);
    made->setPalette(palette);
    made->setWordWrap(wraps);
    return made;
}

// Images are drawn for the sharpest screen, before the window knows which one it is on.
double pixelRatio() { return qApp->devicePixelRatio(); }

QPixmap symbolImage(const QString& name, double pointSize, const QColor& tint) {
    return platform::Symbols::image(name, pointSize, QFont::Normal, tint, pixelRatio());
}

QLabel* symbol(const QString& name, double pointSize, const QColor& tint) {
    auto* made = new QLabel;
    made->setPixmap(symbolImage(name, pointSize, tint));
    return made;
}

// A rounded rectangle behind its children, with a one-pixel border drawn inside it.
class Box : public QWidget {
public:
    Box(QColor fill, std::optional<QColor> border, double radius) : fill_(fill), border_(border), radius_(radius) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double r = radius_ < 0 ? height() / 2.0 : radius_;  // negative: a capsule
        painter.setPen(border_ ? QPen(*border_, 1) : Qt::NoPen);
        painter.setBrush(fill_);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    }

private:
    QColor fill_;
    std::optional<QColor> border_;
    double radius_;
};

Box* framed(QColor fill, double radius = 12) { return new Box(fill, colors().quaternary, radius); }

// One circle per page, the current one in the accent colour.
class Dots : public QWidget {
public:
    Dots(int count, QColor accent) : count_(count), accent_(accent) {
        setFixedSize(count * dot + (count - 1) * gap, dot);
    }
    void setCurrent(int index) {
        current_ = index;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        for (int i = 0; i < count_; ++i) {
            painter.setBrush(i == current_ ? accent_ : faded(colors().secondary, 0.35));
            painter.drawEllipse(QRectF(i * (dot + gap), 0, dot, dot));
        }
    }

private:
    static constexpr int dot = 7;
    static constexpr int gap = 7;
    int count_;
    int current_ = 0;
    QColor accent_;
};

// Selectable text with extra space between its lines, as tall as its width needs.
class SampleText : public QTextEdit {
public:
    SampleText(const QString& text, const QColor& ink) {
        setReadOnly(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setStyleSheet(QString("QTextEdit { background: transparent; color: %1; }").arg(css(ink)));
        setFont(typeface(17));
        document()->setDocumentMargin(0);
        setPlainText(text);
        QTextCursor all(document());
        all.select(QTextCursor::Document);
        QTextBlockFormat spaced;
        spaced.setLineHeight(6, QTextBlockFormat::LineDistanceHeight);
        all.mergeBlockFormat(spaced);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        std::unique_ptr<QTextDocument> copy(document()->clone());
        copy->setTextWidth(width);
        return static_cast<int>(std::ceil(copy->size().height()));
    }
    QSize sizeHint() const override { return {width(), heightForWidth(width())}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QTextEdit::resizeEvent(event);
        if (height() != heightForWidth(width())) updateGeometry();
    }
};

// A widget that screen readers take as one element: its own name, none of its children.
class CombinedElement : public QAccessibleWidget {
public:
    explicit CombinedElement(QWidget* widget) : QAccessibleWidget(widget, QAccessible::StaticText) {}
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
};

const char* const combinedProperty = "combinedForScreenReaders";

QAccessibleInterface* combinedElement(const QString& className, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (className != "QWidget" || !widget || !widget->property(combinedProperty).toBool()) return nullptr;
    return new CombinedElement(widget);
}

// Before the widget is first named: naming it makes its accessible element.
void combineForScreenReaders(QWidget* widget, const QString& name) {
    static const bool installed = (QAccessible::installFactory(combinedElement), true);
    Q_UNUSED(installed);
    widget->setProperty(combinedProperty, true);
    widget->setAccessibleName(name);
}

QVBoxLayout* column(QWidget* owner, QMargins margins = {}) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(margins);
    layout->setSpacing(0);
    return layout;
}

void add(QVBoxLayout* layout, int spaceAbove, QWidget* widget, Qt::Alignment alignment = {}) {
    if (spaceAbove > 0) layout->addSpacing(spaceAbove);
    layout->addWidget(widget, 0, alignment);
}

QString sampleText() {
    const auto key = [](ShortcutAction action) { return ShortcutStore::combo(action).label; };
    return "Reading can feel lighter. Press " + key(ShortcutAction::read) + " to hear this, or " +
           key(ShortcutAction::bold) + " to see it in bold view. Press " + key(ShortcutAction::follow) +
           " for both, and watch each sentence light up as it is read.";
}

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

    showAllowed();
    tick_.setTimerType(Qt::PreciseTimer);
    tick_.setInterval(1000);
    connect(&tick_, &QTimer::timeout, this, &WelcomeView::refreshAllowed);
    tick_.start();
}

QWidget* WelcomeView::intro() {
    const Colors& c = colors();
    auto* page = new QWidget;
    QVBoxLayout* layout = column(page);
    if (installedNote_) {
        Box* note = new Box(faded(c.green, 0.13), std::nullopt, -1);
        auto* row = new QHBoxLayout(note);
        row->setContentsMargins(12, 5, 12, 5);
        row->setSpacing(6);
        row->addWidget(symbol("checkmark.circle.fill", 12, c.green));
        row->addWidget(label("Installed in your Applications folder", typeface(12, QFont::Medium), c.label));
        note->setObjectName("installedNote");
        add(layout, 0, note, Qt::AlignHCenter);
        layout->addSpacing(14);
    }
    const int side = installedNote_ ? 64 : 80;
    auto* icon = new QLabel;
    icon->setObjectName("appIcon");
    icon->setFixedSize(side, side);
    icon->setPixmap(QIcon(platform::Bundle::resource("AppIcon", "svg")).pixmap(QSize(side, side), pixelRatio()));
    add(layout, 0, icon, Qt::AlignHCenter);
    add(layout, installedNote_ ? 10 : 14, label("Welcome to Quorvane", typeface(24, QFont::DemiBold), c.label),
        Qt::AlignHCenter);
    add(layout, 4, label("Select text in any app, then press a shortcut.", typeface(Style::title3), c.secondary),
        Qt::AlignHCenter);

    auto* cards = new QHBoxLayout;
    cards->setSpacing(12);
    cards->addWidget(card(ShortcutAction::read, "Read aloud", "A natural voice reads it to you."), 1);
    cards->addWidget(card(ShortcutAction::bold, "Bold view", "The start of each word turns bold, in a calm panel."), 1);
    cards->addWidget(card(ShortcutAction::follow, "Follow along", "Both at once. Each sentence lights up as it is read."), 1);
    layout->addSpacing(26);
    layout->addLayout(cards);
    add(layout, 22,
        label("Everything runs on your computer, even offline. Your text never leaves it.", typeface(Style::callout),
              c.secondary),
        Qt::AlignHCenter);
    layout->addStretch(1);
    return page;
}

QWidget* WelcomeView::card(ShortcutAction action, const QString& title, const QString& text) {
    const Colors& c = colors();
    const HotKey::Combo combo = ShortcutStore::combo(action);
    Box* box = framed(c.control);
    box->setObjectName("card-" + rawValue(action));
    combineForScreenReaders(box, combo.spelled() + ", " + title + ", " + text);
    QVBoxLayout* layout = column(box, {16, 16, 16, 16});
    QLabel* key = label(combo.label, typeface(14, QFont::Medium), c.label);
    key->setObjectName("keyLabel");
    key->setStyleSheet(QString("QLabel { background: %1; border-radius: 6px; padding: 3px 9px; }").arg(css(c.quaternary)));
    add(layout, 0, key, Qt::AlignLeft);
    QLabel* spelled = label(combo.spelled(), typeface(Style::caption), c.secondary);
    spelled->setObjectName("spelled");
    add(layout, 6, spelled);
    add(layout, 10, label(title, typeface(Style::headline), c.label));
    add(layout, 3, label(text, typeface(Style::callout), c.secondary, true));
    layout->addStretch(1);
    return box;
}

QWidget* WelcomeView::permission() {
    const Colors& c = colors();
    auto* page = new QWidget;
    QVBoxLayout* layout = column(page);
    add(layout, 0, label("Let Quorvane see the text you select", typeface(22, QFont::DemiBold), c.label));
    add(layout, 8,
        label("Your desktop asks for this once. Quorvane only looks when you press a shortcut, and your text never "
              "leaves your computer.",
              typeface(Style::title3), c.secondary, true));
    Box* panel = framed(c.control);
    QVBoxLayout* rows = column(panel);
    const QString texts[] = {"Click Open System Settings below.",
                             "Turn on assistive technologies in the Accessibility settings.",
                             "Come back here. This window updates by itself."};
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            auto* divider = new QWidget;
            divider->setFixedHeight(1);
            divider->setAutoFillBackground(true);
            QPalette line = divider->palette();
            line.setColor(QPalette::Window, c.quaternary);
            divider->setPalette(line);
            rows->addWidget(divider);
        }
        rows->addWidget(stepRow(i + 1, texts[i]));
    }
    add(layout, 22, panel);

    auto* statusLine = new QHBoxLayout;
    statusLine->setSpacing(6);
    statusIcon_ = new QLabel;
    status_ = label(QString(), typeface(Style::body), c.secondary, true);
    status_->setObjectName("status");
    statusLine->addWidget(statusIcon_, 0, Qt::AlignVCenter);
    statusLine->addWidget(status_, 1, Qt::AlignVCenter);
    layout->addSpacing(16);
    layout->addLayout(statusLine);
    layout->addStretch(1);
    return page;
}

QWidget* WelcomeView::stepRow(int number, const QString& text) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(12);
    QLabel* badge = label(QString::number(number), typeface(10, QFont::DemiBold), accent_);
    badge->setFixedSize(22, 22);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QString("QLabel { background: %1; border-radius: 11px; }").arg(css(faded(accent_, 0.14))));
    layout->addWidget(badge, 0, Qt::AlignVCenter);
    layout->addWidget(label(text, typeface(Style::body), colors().label, true), 1, Qt::AlignVCenter);
    return row;
}

QWidget* WelcomeView::tryIt() {
    const Colors& c = colors();
    auto* page = new QWidget;
    QVBoxLayout* layout = column(page);
    add(layout, 0, label("Try it now", typeface(22, QFont::DemiBold), c.label));
    add(layout, 8, label("Select the text below, then press a shortcut.", typeface(Style::title3), c.secondary));
    Box* sample = framed(c.text);
    auto* text = new SampleText(sampleText(), c.label);
    text->setObjectName("sample");
    column(sample, {20, 20, 20, 20})->addWidget(text);
    add(layout, 20, sample);

    clipboardHint_ = label("The shortcuts need the permission from the last step. Until then, copy text and use "
                           "Clipboard in the Quorvane menu.",
                           typeface(Style::callout), c.secondary, true);
    clipboardHint_->setObjectName("clipboardHint");
    clipboardHint_->setContentsMargins(0, 14, 0, 0);
    layout->addWidget(clipboardHint_);

    auto* menuRow = new QHBoxLayout;
    menuRow->setSpacing(6);
    menuRow->addWidget(label("Quorvane lives in your system tray. Click", typeface(Style::callout), c.label));
    auto* icon = new QLabel;
    constexpr int iconSide = 18;
    const double scale = pixelRatio();
    QPixmap image = MenuIcon::idleImage(static_cast<int>(std::lround(iconSide * scale)), c.label);
    image.setDevicePixelRatio(scale);
    icon->setPixmap(image);
    icon->setAccessibleName("the Quorvane icon");
    menuRow->addWidget(icon);
    menuRow->addWidget(label("there for the voice, speed and settings.", typeface(Style::callout), c.label));
    menuRow->addStretch(1);
    layout->addSpacing(14);
    layout->addLayout(menuRow);

    loginBox_ = new QCheckBox("Open Quorvane when you log in");
    loginBox_->setFont(typeface(Style::callout));
    loginBox_->setChecked(openAtLogin_);
    connect(loginBox_, &QCheckBox::toggled, this, &WelcomeView::openAtLoginChanged);
    add(layout, 12, loginBox_);
    layout->addStretch(1);
    return page;
}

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
    const auto next = [this] { goTo(step_ + 1); };
    const auto back = [this] { goTo(step_ - 1); };
    switch (steps[step_]) {
    case Step::intro: button("Continue", true, next); break;
    case Step::permission:
        button("Back", false, back);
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

QList<QPushButton*> WelcomeView::buttons() const {
    QList<QPushButton*> found;
    for (int i = 0; i < buttonRow_->count(); ++i)
        if (auto* b = qobject_cast<QPushButton*>(buttonRow_->itemAt(i)->widget())) found.append(b);
    return found;
}

QString WelcomeView::progressLabel() const {
    return QString("Step %1 of %2").arg(step_ + 1).arg(steps.size());
}

void WelcomeView::startAt(int step) {
    pageViews_[step_]->hide();
    step_ = std::clamp(step, 0, static_cast<int>(steps.size()) - 1);
    pageViews_[step_]->show();
    static_cast<Dots*>(dots_)->setCurrent(step_);
    dots_->setAccessibleName(progressLabel());
    buildButtons();
}

void WelcomeView::goTo(int step) {
    step = std::clamp(step, 0, static_cast<int>(steps.size()) - 1);
    if (step == step_) return;
    QWidget* leaving = pageViews_[step_];
    QWidget* coming = pageViews_[step];
    step_ = step;
    static_cast<Dots*>(dots_)->setCurrent(step_);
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
    statusIcon_->setPixmap(allowed_ ? symbolImage("checkmark.circle.fill", 13, c.green) : symbolImage("circle", 13, c.secondary));
    clipboardHint_->setVisible(!allowed_);
    buildButtons();
}

void WelcomeView::openAtLoginChanged(bool on) {
    Prefs::store().set("openAtLoginSettled", true);
    const auto failure = on ? LoginItem::registerBundle(Installer::bundleURL()) : LoginItem::unregister();
    openAtLogin_ = failure ? LoginItem::status() == LoginItem::Status::enabled : on;
    if (loginBox_->isChecked() == openAtLogin_) return;
    const QSignalBlocker quiet(loginBox_);
    loginBox_->setChecked(openAtLogin_);
}

void WelcomeView::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && primary_) {
        primary_->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void WelcomeView::mousePressEvent(QMouseEvent* event) {
    // Dragging the background moves the window.
    if (event->button() == Qt::LeftButton && window()->windowHandle()) {
        window()->windowHandle()->startSystemMove();
        return;
    }
    QWidget::mousePressEvent(event);
}
