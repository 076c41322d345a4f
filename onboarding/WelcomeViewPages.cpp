// The welcome window's three pages: the ways of taking in a text with their shortcuts, the
// Accessibility permission, and a sample text to try the shortcuts on.
#include <QBoxLayout>
#include <QCheckBox>
#include <QIcon>
#include <QLabel>
#include <cmath>

#include "onboarding/WelcomeLook.h"
#include "onboarding/WelcomeView.h"
#include "onboarding/WelcomeWidgets.h"
#include "platform/Bundle.h"
#include "window_kit/MenuIcon.h"
#include "window_kit/ShortcutStore.h"

namespace {
using namespace WelcomeLook;
using namespace WelcomeWidgets;

// The shortcut labels are looked up on each call, so the text names the combinations stored when
// the page is made. A page already built keeps its old text until it is made again.
QString sampleText() {
    const auto key = [](ShortcutAction action) { return ShortcutStore::combo(action).label; };
    return "Reading can feel lighter. Press " + key(ShortcutAction::read) + " to hear this, or " +
           key(ShortcutAction::bold) + " to see it in bold view. Press " + key(ShortcutAction::follow) +
           " for both, and watch each sentence light up as it is read.";
}

}  // namespace

// Fills one column from top to bottom. With installedNote_ set, a note goes on top and the rest
// tightens: the icon drops from 80 to 64 and the gap under it from 14 to 10, giving back 20 of the
// height that the note and its 14 of spacing take. The page has no parent when it is returned, so
// the caller must place it in a layout or own it.
QWidget* WelcomeView::intro() {
    const Colors& c = colors();
    auto* page = new QWidget;
    QVBoxLayout* layout = column(page);
    if (installedNote_) {
        // No border, and the radius of -1 tells Box::paintEvent to round by half the height, so
        // the ends stay half circles whatever height the font gives the row.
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
    // The size is in layout units and the ratio turns it into pixels: at a ratio of 2, a side of
    // 64 asks for 128 pixels. Without the ratio the icon would be scaled up and look soft on a
    // dense screen.
    icon->setPixmap(QIcon(platform::Bundle::resource("AppIcon", "svg")).pixmap(QSize(side, side), pixelRatio()));
    add(layout, 0, icon, Qt::AlignHCenter);
    add(layout, installedNote_ ? 10 : 14, label("Welcome to Quorvane", typeface(24, QFont::DemiBold), c.label),
        Qt::AlignHCenter);
    add(layout, 4, label("Select text in any app, then press a shortcut.", typeface(Style::title3), c.secondary),
        Qt::AlignHCenter);

    auto* cards = new QHBoxLayout;
    cards->setSpacing(12);
    // The same stretch of 1 on each card shares the row's width evenly, as far as the cards'
    // minimum widths allow.
    cards->addWidget(card(ShortcutAction::read, "Read aloud", "A natural voice reads it to you."), 1);
    cards->addWidget(card(ShortcutAction::bold, "Bold view", "The start of each word turns bold, in a calm panel."), 1);
    cards->addWidget(
        card(ShortcutAction::follow, "Follow along", "Both at once. Each sentence lights up as it is read."), 1);
    layout->addSpacing(26);
    layout->addLayout(cards);
    add(layout, 22,
        label("Everything runs on your computer, even offline. Your text never leaves it.", typeface(Style::callout),
              c.secondary),
        Qt::AlignHCenter);
    layout->addStretch(1);
    return page;
}

// Reads the combination once and uses it for the key label, the spelled-out line and the screen
// reader's name, so the three agree within a card.
QWidget* WelcomeView::card(ShortcutAction action, const QString& title, const QString& text) {
    const Colors& c = colors();
    const HotKey::Combo combo = ShortcutStore::combo(action);
    Box* box = framed(c.control);
    box->setObjectName("card-" + rawValue(action));
    // Makes the card one element, read as shortcut, title, text; the labels added below are not
    // offered to screen readers one by one. It has to run before anything else names the box,
    // because the first naming can already create the accessible element.
    combineForScreenReaders(box, combo.spelled() + ", " + title + ", " + text);
    QVBoxLayout* layout = column(box, {16, 16, 16, 16});
    QLabel* key = label(combo.label, typeface(14, QFont::Medium), c.label);
    key->setObjectName("keyLabel");
    key->setStyleSheet(
        QString("QLabel { background: %1; border-radius: 6px; padding: 3px 9px; }").arg(css(c.quaternary)));
    // Aligned left, the label keeps its own width. If it filled the column, its tinted background
    // would stretch across the whole card.
    add(layout, 0, key, Qt::AlignLeft);
    QLabel* spelled = label(combo.spelled(), typeface(Style::caption), c.secondary);
    spelled->setObjectName("spelled");
    add(layout, 6, spelled);
    add(layout, 10, label(title, typeface(Style::headline), c.label));
    add(layout, 3, label(text, typeface(Style::callout), c.secondary, true));
    // The cards in a row share one height. The stretch takes what a shorter text leaves over, so
    // the lines start at the same height in each card.
    layout->addStretch(1);
    return box;
}

// Builds the instructions and an empty status line. statusIcon_ and status_ are null until this
// has run, so code that fills them in must come after it.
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
    // The loop below counts to 3 on its own, so a step added or removed here needs that bound
    // changed too.
    const QString texts[] = {"Click Open System Settings below.",
                             "Turn on assistive technologies in the Accessibility settings.",
                             "Come back here. This window updates by itself."};
    for (int i = 0; i < 3; ++i) {
        // A divider goes before each row except the first: three rows get two lines, and none
        // touches the panel's edge.
        if (i > 0) {
            auto* divider = new QWidget;
            divider->setFixedHeight(1);
            // A plain QWidget doesn't paint its palette's window colour unless this is set; the
            // divider would be invisible.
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
    // Starts empty because this method doesn't look at the permission's state. The field keeps the
    // label so its text can change without the page being made again.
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
    // A fixed square of 22 with the style sheet's radius of 11, half the side, gives a circle.
    // Change the two together.
    badge->setFixedSize(22, 22);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QString("QLabel { background: %1; border-radius: 11px; }").arg(css(faded(accent_, 0.14))));
    layout->addWidget(badge, 0, Qt::AlignVCenter);
    layout->addWidget(label(text, typeface(Style::body), colors().label, true), 1, Qt::AlignVCenter);
    return row;
}

// Builds the sample, the clipboard hint, the line about the tray icon and the login checkbox. It
// sets clipboardHint_ and loginBox_, which are null before, and takes the checkbox's state from
// openAtLogin_, so that field must hold its value by then.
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

    clipboardHint_ = label(
        "The shortcuts need the permission from the last step. Until then, copy text and use "
        "Clipboard in the Quorvane menu.",
        typeface(Style::callout), c.secondary, true);
    clipboardHint_->setObjectName("clipboardHint");
    // The gap above the hint is a margin of the label itself, so hiding the label removes the gap
    // as well. Spacing in the layout would stay behind.
    clipboardHint_->setContentsMargins(0, 14, 0, 0);
    layout->addWidget(clipboardHint_);

    auto* menuRow = new QHBoxLayout;
    menuRow->setSpacing(6);
    menuRow->addWidget(label("Quorvane lives in your system tray. Click", typeface(Style::callout), c.label));
    auto* icon = new QLabel;
    constexpr int iconSide = 18;
    const double scale = pixelRatio();
    // Drawn in real pixels, then marked with the scale so that it still takes up 18 units: at a
    // scale of 1.5 the image is 27 pixels wide and shows as 18. The ratio must be set before the
    // label is given its copy.
    QPixmap image = MenuIcon::idleImage(static_cast<int>(std::lround(iconSide * scale)), c.label);
    image.setDevicePixelRatio(scale);
    icon->setPixmap(image);
    // Gives the picture words, so the sentence split around it still makes sense when read out.
    icon->setAccessibleName("the Quorvane icon");
    menuRow->addWidget(icon);
    menuRow->addWidget(label("there for the voice, speed and settings.", typeface(Style::callout), c.label));
    menuRow->addStretch(1);
    layout->addSpacing(14);
    layout->addLayout(menuRow);

    loginBox_ = new QCheckBox("Open Quorvane when you log in");
    loginBox_->setFont(typeface(Style::callout));
    // Set before the signal is connected. The other way round, a box that starts checked would
    // emit toggled and run openAtLoginChanged as if the user had clicked it.
    loginBox_->setChecked(openAtLogin_);
    connect(loginBox_, &QCheckBox::toggled, this, &WelcomeView::openAtLoginChanged);
    add(layout, 12, loginBox_);
    layout->addStretch(1);
    return page;
}
