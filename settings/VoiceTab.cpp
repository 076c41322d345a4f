/*
 * Lets the user choose the voice and speed and keep a list of words with their respellings. The
 * speed travels in a circle: the slider writes the preference, and the change signal of the
 * defaults brings readSpeed, which sets the slider and its label. The word list is a working copy,
 * list_, written back whole after each change. Its rows are never updated in place: the methods
 * change list_, adding_, editing_ or the typed texts, and rebuildList then deletes all rows and
 * makes them anew. Since those rows hold the buttons that were clicked, their rebuilding handlers
 * are connected as queued.
 */
#include "settings/VoiceTab.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QToolButton>
#include <cmath>

#include "platform/Symbols.h"
#include "platform/Unicode.h"
#include "reading/AppActions.h"
#include "reading/Prefs.h"
#include "reading/Voices.h"
#include "settings/Bindings.h"
#include "settings/Form.h"
#include "speech_text/PronunciationStore.h"

namespace {

using platform::Unicode;

QLabel* captionLabel(const QString& text) {
    QLabel* label = secondaryLabel(text);
    label->setWordWrap(false);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    return label;
}

// The symbols are tinted from the palette, again whenever it changes (light or dark).
void tint(QLabel* arrow) {
    QColor ink = arrow->palette().color(QPalette::PlaceholderText);
    // Fades the colour in proportion to the opacity it already has: 0.5 becomes 0.3.
    ink.setAlphaF(ink.alphaF() * 0.6);
    arrow->setPixmap(platform::Symbols::image("arrow.right", 11, QFont::Normal, ink, 2.0));
}

void tint(QToolButton* button) {
    const QColor ink = button->palette().color(QPalette::WindowText);
    button->setIcon(
        QIcon(platform::Symbols::image(button->property("symbol").toString(), 13, QFont::Normal, ink, 2.0)));
}

// The arrow between a word and its respelling: a picture without a name for screen readers.
QLabel* arrow(QWidget* parent) {
    auto* label = new QLabel(parent);
    // changeEvent finds the arrows by this name to tint them again.
    label->setObjectName("arrow");
    tint(label);
    return label;
}

QToolButton* iconButton(QWidget* parent, const QString& symbol, const QString& tip, const QString& name) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    // Must be set before tint, which reads the symbol's name from this property, now and at every
    // later palette change.
    button->setProperty("symbol", symbol);
    tint(button);
    button->setToolTip(tip);
    button->setAccessibleName(name);
    return button;
}

QHBoxLayout* sideBySide(QWidget* row) {
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(8);
    return layout;
}

}  // namespace

// Finds the slider position for a stored speed, with a small tolerance because doubles rarely
// compare equal. A speed that is not in the table gets position 1, the second one.
int VoiceTab::speedIndex(double speed) {
    for (size_t index = 0; index < Voices::speeds.size(); ++index)
        if (std::abs(Voices::speeds[index] - speed) < 0.001) return static_cast<int>(index);
    return 1;
}

VoiceTab::VoiceTab(QWidget* parent) : QWidget(parent), list_(PronunciationStore::all()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* form = new Form(this);
    layout->addWidget(form);

    FormSection* voice = form->addSection();
    auto* picker = new QComboBox;
    for (const Voices::Voice& each : Voices::all()) picker->addItem(Voices::title(each), each.id);
    picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    Bindings::bind(picker, Prefs::voice);
    auto* sample = new QPushButton("Play sample");
    // The voice is read at the click, so the sentence fits the one chosen by then.
    connect(sample, &QPushButton::clicked, this,
            [] { AppActions::shared().playSample(Voices::sampleSentence(Prefs::voice())); });
    voice->addRow("Voice", {picker, sample});

    slider_ = new QSlider(Qt::Horizontal);
    // A position is an index into Voices::speeds, so the range ends at its size less one.
    slider_->setRange(0, static_cast<int>(Voices::speeds.size()) - 1);
    slider_->setSingleStep(1);
    slider_->setPageStep(1);
    slider_->setFixedWidth(180);
    speedLabel_ = new QLabel;
    speedLabel_->setFixedWidth(44);
    speedLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(slider_, &QSlider::valueChanged, this,
            [](int position) { Prefs::speed.set(Voices::speeds[static_cast<size_t>(position)]); });
    connect(&platform::Defaults::shared(), &platform::Defaults::changed, this, [this](const QString& key) {
        if (key == Prefs::speed.name) readSpeed();
    });
    readSpeed();
    voice->addRow("Speed", {captionLabel("Slower"), slider_, captionLabel("Faster"), speedLabel_});
    voice->setFooter(secondaryLabel("Every voice runs on your computer. No internet needed.", true));

    FormSection* words = form->addSection("Say it like this");
    auto* rows = new QWidget;
    listRows_ = new QVBoxLayout(rows);
    listRows_->setContentsMargins(0, 0, 0, 0);
    listRows_->setSpacing(4);
    words->addWide(rows);
    words->setFooter(secondaryLabel(
        "Write it the way it sounds, like VESS-kah for Veska. Names, brands and work words come out right every time.",
        true));
    layout->addStretch();
    rebuildList();
}

// Brings the slider and label in line with the preference; runs at the start and whenever that key
// changes.
void VoiceTab::readSpeed() {
    const double speed = Prefs::speed();
    {
        // Without the block, setValue would write the preference again. A stored speed outside the
        // table would then be replaced by the one at position 1; as it is, the label still shows
        // the stored value.
        const QSignalBlocker quiet(slider_);
        slider_->setValue(speedIndex(speed));
    }
    speedLabel_->setText(Voices::speedText(speed));
    slider_->setAccessibleDescription(Voices::speedText(speed));
}

// The one place that fills the list. Set the state it reads before calling it; direct calls from a
// row's button would delete that button in the middle of its own signal.
void VoiceTab::rebuildList() {
    QWidget* host = listRows_->parentWidget();
    // The rows go with the focus they hold: it stays in the list, else Tab starts again at the top.
    const bool listHadFocus = host->isAncestorOf(QApplication::focusWidget());
    QWidget* focusAfter = nullptr;
    // takeAt hands over the item but not its widget, so both are deleted.
    while (QLayoutItem* item = listRows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The hint would be out of place above an open editor, even with an empty list.
    if (list_.isEmpty() && !adding_) listRows_->addWidget(secondaryLabel("No words yet."));
    for (const Pronunciation& entry : list_) listRows_->addWidget(entryRow(entry));
    if (adding_) {
        QWidget* editor = editorRow();
        listRows_->addWidget(editor);
        // An opened editor takes the focus in its word field, wherever the focus was before.
        focusAfter = editor->findChild<QLineEdit*>("word");
    } else {
        auto* add = new QPushButton("Add a word", host);
        connect(
            add, &QPushButton::clicked, this,
            [this] {
                adding_ = true;
                rebuildList();
            },
            Qt::QueuedConnection);
        listRows_->addWidget(add, 0, Qt::AlignLeft);
        // The button takes the focus only if a row had it, so building the tab does not pull the
        // focus here.
        if (listHadFocus) focusAfter = add;
    }
    if (focusAfter) focusAfter->setFocus();
}

QWidget* VoiceTab::entryRow(const Pronunciation& entry) {
    auto* row = new QWidget(listRows_->parentWidget());
    QHBoxLayout* layout = sideBySide(row);
    auto* word = new QLabel(entry.word, row);
    word->setFixedWidth(150);
    layout->addWidget(word, 0, Qt::AlignVCenter);
    layout->addWidget(arrow(row), 0, Qt::AlignVCenter);
    auto* say = secondaryLabel(entry.sayAs);
    say->setWordWrap(false);
    layout->addWidget(say, 0, Qt::AlignVCenter);
    layout->addStretch();
    // The accessible names carry the word, since the same three buttons stand in every row.
    QToolButton* hear = iconButton(row, "play.fill", "Hear it", "Hear " + entry.word);
    QToolButton* edit = iconButton(row, "pencil", "Edit", "Edit " + entry.word);
    QToolButton* drop = iconButton(row, "minus.circle", "Remove", "Remove " + entry.word);
    const QString spoken = entry.word + ".";
    // The handlers hold copies of the text, entry or id, not references into list_, which may have
    // changed by the time they run.
    connect(hear, &QToolButton::clicked, this, [spoken] { AppActions::shared().playSample(spoken); });
    // Queued: the rebuild deletes the row that holds the buttons.
    connect(
        edit, &QToolButton::clicked, this, [this, entry] { startEditing(entry); }, Qt::QueuedConnection);
    const QUuid id = entry.id;
    connect(
        drop, &QToolButton::clicked, this, [this, id] { remove(id); }, Qt::QueuedConnection);
    for (QToolButton* button : {hear, edit, drop}) layout->addWidget(button, 0, Qt::AlignVCenter);
    return row;
}

QWidget* VoiceTab::editorRow() {
    auto* row = new QWidget(listRows_->parentWidget());
    QHBoxLayout* layout = sideBySide(row);
    // The fields start from newWord_ and newSay_, which follow the typing, so a rebuild such as
    // after removing another word keeps what was typed.
    auto* word = new QLineEdit(newWord_, row);
    word->setObjectName("word");
    word->setPlaceholderText("Word");
    word->setAccessibleName("Word");
    word->setFixedWidth(150);
    auto* say = new QLineEdit(newSay_, row);
    say->setPlaceholderText("Say it like");
    say->setAccessibleName("Say it like");
    auto* saveButton = new QPushButton("Save", row);
    saveButton->setDefault(true);
    auto* cancelButton = new QPushButton("Cancel", row);
    auto allowSave = [this, saveButton] {
        saveButton->setEnabled(!Unicode::trimSpacesAndTabs(newWord_).isEmpty() &&
                               !Unicode::trimSpacesAndTabs(newSay_).isEmpty());
    };
    // Setting a field's first text sends no textChanged to the handlers connected below, so the
    // button's state is worked out once here.
    allowSave();
    connect(word, &QLineEdit::textChanged, row, [this, allowSave](const QString& text) {
        newWord_ = text;
        allowSave();
    });
    connect(say, &QLineEdit::textChanged, row, [this, allowSave](const QString& text) {
        newSay_ = text;
        allowSave();
    });
    // Queued: Save and Cancel delete the row that holds their buttons.
    connect(saveButton, &QPushButton::clicked, this, &VoiceTab::save, Qt::QueuedConnection);
    connect(cancelButton, &QPushButton::clicked, this, &VoiceTab::cancel, Qt::QueuedConnection);
    // Return and the keypad's Enter save while the focus is inside this row. They go through the
    // button, so they do nothing while it is disabled.
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(keys, row, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, saveButton, &QPushButton::animateClick);
    }
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), row, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, cancelButton, &QPushButton::click);
    layout->addWidget(word, 0, Qt::AlignVCenter);
    layout->addWidget(arrow(row), 0, Qt::AlignVCenter);
    layout->addWidget(say, 1, Qt::AlignVCenter);
    layout->addWidget(saveButton, 0, Qt::AlignVCenter);
    layout->addWidget(cancelButton, 0, Qt::AlignVCenter);
    return row;
}

// Opens the same editor as a new word does, filled in; editing_ alone marks it as a change. The
// old entry stays in the list until save, so cancelling loses nothing.
void VoiceTab::startEditing(const Pronunciation& entry) {
    newWord_ = entry.word;
    newSay_ = entry.sayAs;
    editing_ = entry.id;
    adding_ = true;
    rebuildList();
}

void VoiceTab::save() {
    const QString word = Unicode::trimSpacesAndTabs(newWord_).toString();
    const QString say = Unicode::trimSpacesAndTabs(newSay_).toString();
    // A second save already queued finds the fields emptied by the first and ends here.
    if (word.isEmpty() || say.isEmpty()) return;
    // Drops the entry being edited and any other for the same word in whatever case: saving
    // "veska" replaces "Veska". For a new word editing_ is empty and matches no id.
    list_.removeIf(
        [&](const Pronunciation& entry) { return entry.id == editing_ || entry.word.toLower() == word.toLower(); });
    // An edited word gets a new id and moves to the end of the list.
    list_.append({QUuid::createUuid(), word, say});
    PronunciationStore::setAll(list_);
    // Also the ending of a successful save: it clears the editor's state and rebuilds the rows
    // from the new list.
    cancel();
}

void VoiceTab::cancel() {
    adding_ = false;
    editing_.reset();
    newWord_.clear();
    newSay_.clear();
    rebuildList();
}

// Leaves the editor's state alone, so an open editor survives the removal of a word.
void VoiceTab::remove(const QUuid& id) {
    list_.removeIf([&](const Pronunciation& entry) { return entry.id == id; });
    PronunciationStore::setAll(list_);
    rebuildList();
}

void VoiceTab::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) {
        for (QLabel* label : findChildren<QLabel*>("arrow")) tint(label);
        // Covers every tool button in the tab, so one added here needs the "symbol" property as
        // well. Rows made later take their colour when they are built.
        for (QToolButton* button : findChildren<QToolButton*>()) tint(button);
    }
    QWidget::changeEvent(event);
}
