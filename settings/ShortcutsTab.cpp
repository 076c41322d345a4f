/*
 * Lets the user record a new key combination for each reading action and shows the ones in force.
 * A click on a row's button starts a recording, which pauses the app's own global shortcuts, puts
 * an event filter on the whole application and tries to grab the keyboard. Key presses then reach
 * handleKey, which cancels, refuses with a message while the recording goes on, or stores the
 * combination and ends it. Every way out runs through stopRecording, which undoes those three
 * steps, so a new way to end a recording has to call it too. combos_ holds what the rows show, and
 * recording_ names the one row that is waiting for keys.
 */
#include "settings/ShortcutsTab.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QWindow>

#include "platform/Announcer.h"
#include "platform/GlobalHotKeys.h"
#include "platform/Symbols.h"
#include "reading/AppActions.h"
#include "reading/Log.h"
#include "settings/Bindings.h"
#include "settings/Form.h"

namespace {

using platform::GlobalHotKeys;

// Compared with the code that virtualKeyCode returns, not with a Qt::Key value.
constexpr std::uint32_t kEscape = 53;

// The row's label, also used in lower case inside sentences, as in "Change the shortcut to read
// selected text aloud". The wording therefore has to read well after "the shortcut to".
QString title(ShortcutAction action) {
    switch (action) {
    case ShortcutAction::read: return QStringLiteral("Read selected text aloud");
    case ShortcutAction::bold: return QStringLiteral("Show selected text in Bold view");
    case ShortcutAction::follow: return QStringLiteral("Follow along with selected text");
    case ShortcutAction::continueListening: return QStringLiteral("Continue listening where you stopped");
    }
    return {};
}

// The enum's value is the place in rows_, which has as many entries as kAllShortcutActions. The
// actions' values must therefore run from 0 without gaps.
std::size_t indexOf(ShortcutAction action) { return static_cast<std::size_t>(action); }

// Keys that only change what another key means; a recording waits for the key itself.
bool isModifierKey(int key) {
    switch (key) {
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock: return true;
    default: return false;
    }
}

// Escape with at most Shift held ends a recording; with Ctrl, Alt or Super it is a combination.
bool isCancel(const QKeyEvent& event) {
    // The physical key decides when its scan code is known; Qt's reading of the key counts only
    // when there is no code for it.
    const std::optional<std::uint32_t> keyCode = GlobalHotKeys::virtualKeyCode(event.nativeScanCode());
    const bool escape = keyCode ? *keyCode == kEscape : event.key() == Qt::Key_Escape;
    return escape && !(event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

class KeyCap : public QLabel {
public:
    KeyCap() {
        QFont medium = font();
        medium.setWeight(QFont::Medium);
        setFont(medium);
        setAlignment(Qt::AlignCenter);
        setContentsMargins(10, 3, 10, 3);
        setMinimumWidth(96);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A tenth of the text colour, taken from the palette at each paint, so the cap follows a
        // switch between light and dark.
        QColor fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(0.1);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
        // QLabel::paintEvent opens its own painter on this widget, and two may not be active on it
        // at once. The text comes second so that it lies on top of the fill.
        painter.end();
        QLabel::paintEvent(event);
    }
};

QLabel* othersText() {
    const QString text =
        "Desktop shortcuts and other programs can drive Quorvane too: open a link such as "
        "quorvane://read-clipboard, or send it text to read aloud, show in Bold view or follow "
        "along over D-Bus.";
    // The link and the bus's name are words: word joiners between their characters keep a line from
    // breaking inside them (at a hyphen, after the slashes). Screen readers get the text without them.
    QString shown = text;
    for (const QString& word : {QStringLiteral("quorvane://read-clipboard"), QStringLiteral("D-Bus")}) {
        QString joined;
        // The joiner goes before each character but the first: the five characters of "D-Bus" get
        // four joiners, and none touches the words around it.
        for (const QChar c : word) joined += (joined.isEmpty() ? QString() : QString(QChar(0x2060))) + c;
        shown.replace(word, joined);
    }
    QLabel* label = secondaryLabel(shown, true);
    label->setAccessibleName(text);
    return label;
}

}  // namespace

ShortcutsTab::ShortcutsTab(QWidget* parent) : QWidget(parent) {
    // Filled before the rows are built, because showRow reads the combinations from here.
    for (ShortcutAction action : kAllShortcutActions) combos_[action] = ShortcutStore::combo(action);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* form = new Form(this);
    layout->addWidget(form);

    FormSection* shortcuts = form->addSection("Shortcuts");
    for (ShortcutAction action : kAllShortcutActions) {
        Row& row = rows_[indexOf(action)];
        row.keyCap = new KeyCap;
        row.change = new QPushButton;
        // One button both starts and cancels. Pressed on another row during a recording, it moves
        // the recording there, since startRecording ends the running one first.
        connect(row.change, &QPushButton::clicked, this, [this, action] {
            if (recording_ == action)
                stopRecording();
            else
                startRecording(action);
        });
        auto* controls = new QWidget;
        auto* side = new QHBoxLayout(controls);
        side->setContentsMargins(0, 0, 0, 0);
        side->setSpacing(8);
        side->addWidget(row.keyCap, 0, Qt::AlignVCenter);
        side->addWidget(row.change, 0, Qt::AlignVCenter);
        shortcuts->addRow(title(action), {controls});
        showRow(action);
    }
    auto* messageContent = new QWidget;
    auto* messageLayout = new QHBoxLayout(messageContent);
    messageLayout->setContentsMargins(0, 0, 0, 0);
    messageLayout->setSpacing(6);
    auto* warning = new platform::SymbolView;
    warning->setSymbol("exclamationmark.triangle.fill", 13, QFont::Normal, QColor(0xff, 0x95, 0x00));
    messageText_ = new QLabel;
    messageText_->setWordWrap(true);
    messageLayout->addWidget(warning, 0, Qt::AlignTop);
    messageLayout->addWidget(messageText_, 1);
    messageRow_ = shortcuts->addWide(messageContent);
    messageRow_->setVisible(false);

    auto* footer = new QWidget;
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(0, 0, 0, 0);
    footerLayout->addWidget(secondaryLabel("Click Change, then press the keys you want, with Ctrl, Alt or Super. "
                                           "Quorvane tells you if your desktop or another app already uses them.",
                                           true),
                            1, Qt::AlignTop);
    auto* restore = new QPushButton("Restore defaults");
    // The defaults are read back from the store after the restore, so the rows show what is
    // stored.
    connect(restore, &QPushButton::clicked, this, [this] {
        AppActions::shared().restoreShortcuts();
        reload();
    });
    footerLayout->addWidget(restore, 0, Qt::AlignTop);
    shortcuts->setFooter(footer);

    FormSection* reading = form->addSection("While reading aloud");
    auto* sameKeyStops = new QCheckBox;
    Bindings::bind(sameKeyStops, Prefs::sameKeyStops);
    reading->addRow("Press the same shortcut again to stop", {sameKeyStops}, "Works for all four shortcuts.");

    FormSection* others = form->addSection("Other programs");
    others->addWide(othersText());
    layout->addStretch();
}

// The filter, the grab and the pause reach beyond this widget, so they are undone here while the
// rows that stopRecording redraws still exist.
ShortcutsTab::~ShortcutsTab() { stopRecording(); }

// A recording must not go on unseen, for instance after a change of tab: it would keep swallowing
// the application's keys.
void ShortcutsTab::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    stopRecording();
}

void ShortcutsTab::startRecording(ShortcutAction action) {
    // Ends a recording on another row first, so pauses and resumes stay paired and only one row
    // waits for keys.
    stopRecording();
    recording_ = action;
    showRow(action);
    // With the old message gone, the same refusal counts as new in this recording and is announced
    // again.
    setMessage(std::nullopt);
    AppActions::shared().pauseShortcuts();
    qApp->installEventFilter(this);
    monitoring_ = true;
    // Keys that another program holds go to that program unless the keyboard is ours while recording.
    grabbed_ = window()->windowHandle() && window()->windowHandle()->setKeyboardGrabEnabled(true);
    // The recording goes on without the grab, with the keys that still reach the application.
    if (!grabbed_) Log::write("shortcut recorder: the keyboard could not be grabbed");
}

void ShortcutsTab::stopRecording() {
    // Called freely, also when nothing is being recorded; the shortcuts are resumed only after a
    // pause.
    if (!monitoring_ && !recording_) return;
    if (monitoring_) qApp->removeEventFilter(this);
    monitoring_ = false;
    // The native window may already be gone when the tab is being destroyed, so its handle is
    // looked up again.
    if (grabbed_ && window()->windowHandle()) window()->windowHandle()->setKeyboardGrabEnabled(false);
    grabbed_ = false;
    // Cleared before the row is redrawn, because showRow compares against recording_ to choose
    // between "Press keys…" and the combination.
    const std::optional<ShortcutAction> ended = std::exchange(recording_, std::nullopt);
    if (ended) showRow(*ended);
    AppActions::shared().resumeShortcuts();
}

void ShortcutsTab::reload() {
    for (ShortcutAction action : kAllShortcutActions) {
        combos_[action] = ShortcutStore::combo(action);
        showRow(action);
    }
    setMessage(std::nullopt);
}

// Installed on the application, so it sees the events of every object in it, not just this tab's.
// Returning true keeps an event from its receiver.
bool ShortcutsTab::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Claimed so that no menu or window shortcut takes the keys; the press follows.
        event->accept();
        return true;
    case QEvent::KeyPress: {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        // A modifier pressed alone is swallowed but not judged: for Ctrl+Shift+R, the presses of
        // Ctrl and Shift pass by and only R reaches handleKey.
        if (!isModifierKey(key.key())) handleKey(key);
        return true;
    }
    case QEvent::KeyRelease: return true;
    case QEvent::Close:
    case QEvent::WindowDeactivate:
        // The application's other objects send these events through here too; only a top-level
        // widget closing or losing activation ends the recording. The event itself goes on to its
        // receiver.
        if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) stopRecording();
        return false;
    default: return false;
    }
}

// Runs only while the filter is installed, which is why recording_ can be read without a check.
// Each refusal returns with the recording still on, so the next press is another try.
void ShortcutsTab::handleKey(const QKeyEvent& event) {
    if (isCancel(event)) {
        stopRecording();
        return;
    }
    const ShortcutAction action = *recording_;
    const std::optional<HotKey::Combo> combo = ShortcutStore::combo(event);
    if (!combo) {
        setMessage("Use Ctrl with a key, or two of Alt, Super and Shift. That keeps copy, paste and typing free.");
        return;
    }
    for (ShortcutAction other : kAllShortcutActions) {
        // The action's own present combination is no clash; pressing it again goes on to
        // tryShortcut.
        if (other == action || !(combos_[other] == *combo)) continue;
        setMessage(combo->label + " is already the shortcut to " + title(other).toLower() + ".");
        return;
    }
    // Past the clashes among the four: the delegate's to judge and store.
    const ShortcutAnswer answer = AppActions::shared().tryShortcut(action, *combo);
    if (!answer.accepted) {
        setMessage(answer.refusal);
        return;
    }
    // Stored before the recording ends, since stopRecording redraws the row from combos_.
    combos_[action] = *combo;
    stopRecording();
}

// Passing no value hides the row. A message equal to the one shown is not announced again, so
// repeated wrong presses don't repeat the speech.
void ShortcutsTab::setMessage(const std::optional<QString>& message) {
    const bool changed = message != message_;
    message_ = message;
    messageText_->setText(message.value_or(QString()));
    messageRow_->setVisible(message.has_value());
    if (changed && message) platform::Announcer::announce(this, *message, platform::Announcer::Priority::high);
}

// Redraws one row from recording_ and combos_; call it after changing either. An action without a
// combination gets an empty cap.
void ShortcutsTab::showRow(ShortcutAction action) {
    const Row& row = rows_[indexOf(action)];
    const bool recording = recording_ == action;
    const auto found = combos_.find(action);
    const HotKey::Combo* combo = found == combos_.end() ? nullptr : &found->second;
    row.keyCap->setText(recording ? QStringLiteral("Press keys…") : combo ? combo->label : QString());
    row.keyCap->setAccessibleName(recording ? QStringLiteral("Waiting for keys")
                                  : combo   ? combo->spelled()
                                            : QString());
    row.change->setText(recording ? "Cancel" : "Change");
    row.change->setAccessibleName(recording ? QStringLiteral("Cancel")
                                            : "Change the shortcut to " + title(action).toLower());
}
