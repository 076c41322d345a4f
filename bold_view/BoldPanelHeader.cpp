// The reading panel's header: the title and status lines, the bold amount, the text size, "Read
// aloud" and the close button; and the look that every control of the panel shares.
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "bold_view/BoldPanel.h"
#include "bold_view/BoldPanelLook.h"

namespace {
using namespace BoldPanelLook;
using platform::Look;

// Half-transparent black or white rather than a fixed grey, so the paper's own tone shows through
// the text.
QColor secondaryInk(Look look) { return isDark(look) ? QColor(255, 255, 255, 140) : QColor(0, 0, 0, 128); }
QColor tertiaryInk(Look look) { return isDark(look) ? QColor(255, 255, 255, 64) : QColor(0, 0, 0, 66); }
QColor controlInk(Look look) { return isDark(look) ? QColor(238, 238, 238) : QColor(38, 38, 38); }

// One style sheet for the whole panel. The object names "accent", "borderless" and "segment" pick
// the special rules, so a button must carry the exact name to get its look. Dark is asked first,
// so the warm tones apply only in the light look.
QString controlSheet(Look look, const QString& theme) {
    const bool dark = isDark(look), warm = theme == "warm";
    const QString ink = controlInk(look).name();
    // On the warm paper the controls take its tone, as white ones would stand out from it.
    const QString face = dark ? "rgba(255,255,255,28)" : warm ? "#fbf6ec" : "white";
    const QString edge = dark ? "rgba(255,255,255,44)" : warm ? "rgba(110,80,30,70)" : "rgba(0,0,0,46)";
    const QString pressed = dark ? "rgba(255,255,255,60)" : warm ? "rgba(110,80,30,36)" : "rgba(0,0,0,24)";
    const QString accent = BoldText::Theme::accent().name();
    // The seven values are given to a single arg call, which fills all the places in one pass. The
    // disabled ink is named with its alpha, as a plain name() would drop it and make it opaque.
    return QString(
               "QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 6px; padding: 3px 10px; }"
               "QPushButton:pressed { background: %4; }"
               "QPushButton:disabled { color: %5; }"
               "QPushButton#accent { background: %6; color: white; border: 1px solid %6; }"
               "QPushButton#accent:disabled { background: %7; }"
               // The keyboard's ring on the accent ground: white, a pixel wider, the padding a pixel less.
               "QPushButton#accent:focus { border: 2px solid white; padding: 2px 9px; }"
               "QPushButton#borderless { background: transparent; border: none; padding: 0; }"
               "QPushButton#segment { padding: 3px 8px; }"
               "QComboBox { color: %1; background: %2; border: 1px solid %3; border-radius: 6px; padding: 2px 8px; }"
               "QComboBox::drop-down { border: none; width: 18px; }"
               "QComboBox::down-arrow { image: none; }")
        .arg(ink, face, edge, pressed, secondaryInk(look).name(QColor::HexArgb), accent,
             BoldText::Theme::accent().lighter(130).name());
}

}  // namespace

void BoldPanel::buildHeader() {
    setFontSize(titleLabel_, 13, QFont::DemiBold);
    setFontSize(statusLabel_, 12);
    // The status line goes under the title, so the controls beside them leave it room enough.
    auto* titles = new QWidget;
    auto* titleRow = new QVBoxLayout(titles);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(1);
    titleRow->addWidget(titleLabel_);
    titleRow->addWidget(statusLabel_);
    // Ignored keeps a long title's width out of the header's size hint. With the stretch of 1
    // below, the titles take what the controls leave over.
    titles->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    for (const auto& [title, fraction] : BoldText::amounts) {
        // The cast cuts off the decimals, and a product can fall just below its whole number: 0.29
        // * 100 is 28.999999999999996, which would show as 28. The tiny addition lifts it to 29.
        const int percent = static_cast<int>(fraction * 100 + 1e-9);
        // Segments are added in the order of BoldText::amounts, because pickAmount uses the
        // segment's number as the index into that list.
        amountControl_->addSegment(title, {}, QString("Make about %1% of each word bold").arg(percent), title);
    }
    amountControl_->setAccessibleName("How much of each word is bold");
    amountControl_->setSelectedTint(BoldText::Theme::accent());
    connect(amountControl_, &FirstClickSegments::activated, this, &BoldPanel::pickAmount);

    // Smaller has to be segment 0 and larger segment 1: pickSize and the icons in styleControls go
    // by these numbers. The titles stay empty, since styleControls gives both segments an icon.
    sizeControl_->addSegment({}, {}, QString("Smaller text (Ctrl+%1)").arg(QChar(0x2212)), "Smaller text");
    sizeControl_->addSegment({}, {}, "Larger text (Ctrl++)", "Larger text");
    connect(sizeControl_, &FirstClickSegments::activated, this, &BoldPanel::pickSize);

    readButton_->setText("Read aloud");
    readButton_->setObjectName("accent");
    // handleKey lets Return pass, so this shortcut still gets it.
    readButton_->setShortcut(Qt::Key_Return);
    readButton_->setToolTip("Read it aloud while each sentence lights up (from your selection, if you made one)");
    connect(readButton_, &QPushButton::clicked, this, &BoldPanel::tapRead);

    closeButton_->setObjectName("borderless");
    closeButton_->setAccessibleName("Close");
    closeButton_->setToolTip("Close (Esc)");
    connect(closeButton_, &QPushButton::clicked, this, &BoldPanel::tapClose);

    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(titles, 1);
    row->addSpacing(10);
    row->addWidget(amountControl_);
    row->addSpacing(10);
    row->addWidget(sizeControl_);
    row->addSpacing(10);
    row->addWidget(readButton_);
    // This is a layout item, not a widget, and the row owns it from here on.
    row->addItem(afterRead_);
    row->addWidget(closeButton_);
}

// Called from render, so it runs again after each change of look, theme, amount or size. The icons
// are drawn in a fixed ink and do not follow the style sheet, so they are made anew each time.
void BoldPanel::styleControls(const Look drawnIn, const QString& theme) {
    setStyleSheet(controlSheet(drawnIn, theme));
    // The style sheet has no rule for labels; they get their ink through the palette.
    QPalette labels = palette();
    labels.setColor(QPalette::WindowText, secondaryInk(drawnIn));
    for (QLabel* label : {titleLabel_, static_cast<QLabel*>(statusLabel_), static_cast<QLabel*>(hintLabel_)})
        label->setPalette(labels);
    grip_->setStrokeColor(tertiaryInk(drawnIn));
    barSeparator_->setStyleSheet(QString("color: %1;").arg(tertiaryInk(drawnIn).name(QColor::HexArgb)));

    const QColor ink = controlInk(drawnIn);
    sizeControl_->segment(0)->setIcon(symbolIcon("textformat.size.smaller", 12, QFont::Normal, ink));
    sizeControl_->segment(1)->setIcon(symbolIcon("textformat.size.larger", 12, QFont::Normal, ink));
    // White in both looks, as this button's ground is the accent colour in both.
    readButton_->setIcon(symbolIcon("play.fill", 11, QFont::Normal, Qt::white));
    closeButton_->setIcon(symbolIcon("xmark", 12, QFont::DemiBold, secondaryInk(drawnIn)));
    backButton_->setIcon(symbolIcon("backward.fill", 12, QFont::Normal, ink));
    forwardButton_->setIcon(symbolIcon("forward.fill", 12, QFont::Normal, ink));
}

// The new fraction is stored before relayout, because render builds its style from fraction_. The
// listener, if one is set, hears of it last, when the panel already shows the change.
void BoldPanel::pickAmount(int segment) {
    if (segment < 0 || segment > 2) return;
    fraction_ = BoldText::amounts[segment].second;
    relayout();
    if (onAmountChange) onAmountChange(fraction_);
}

void BoldPanel::pickSize(int segment) { step(segment == 0 ? -1 : +1); }

// Without a selection, reading starts at 0; with one, at what sentenceAt gives for the selection's
// first character, so a selection begun mid-sentence can start earlier than its own first word.
void BoldPanel::tapRead() {
    const QTextCursor selection = textView_->textCursor();
    // selectionStart is the lower end whichever way the user dragged, so the length is never
    // negative: dragging from 120 back to 95 gives start 95 and length 25.
    const int length = selection.selectionEnd() - selection.selectionStart();
    const int start = length == 0 ? 0 : sentenceAt(selection.selectionStart());
    if (onFollow) onFollow(start);
}

void BoldPanel::tapClose() { close(true, "close button"); }
