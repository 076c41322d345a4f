#include "settings/SettingsWindowController.h"

#include <QEvent>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

#include "platform/Symbols.h"
#include "platform/WindowLook.h"
#include "settings/BoldTab.h"
#include "settings/GeneralTab.h"
#include "settings/ShortcutsTab.h"
#include "settings/UpdatesTab.h"
#include "settings/VoiceTab.h"
#include "window_kit/Updater.h"

namespace {

constexpr int tabWidth = 620;

// Runs a step whenever the watched widget receives an event of the type: its palette changing
// (light or dark), its layout asking for another size.
class EventWatch : public QObject {
public:
    // The watched widget is the parent and so deletes the watch, which is why callers keep no
    // pointer to it.
    EventWatch(QWidget* widget, QEvent::Type type, std::function<void()> step)
        : QObject(widget), type_(type), step_(std::move(step)) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == type_) step_();
        // False lets the event go on to the widget, which still has to handle it.
        return false;
    }

private:
    QEvent::Type type_;
    std::function<void()> step_;
};

}  // namespace

SettingsWindowController& SettingsWindowController::shared() {
    // The content and the stack are made first because the base class needs the content in its
    // constructor. The static is a pointer, so the controller is not destroyed at exit.
    static SettingsWindowController* controller = [] {
        auto* content = new QWidget;
        auto* tabs = new QStackedWidget;
        return new SettingsWindowController(tabs, content);
    }();
    return *controller;
}

SettingsWindowController::SettingsWindowController(QStackedWidget* tabs, QWidget* content)
    : WindowController(content, "General", QSize(tabWidth, 400), QSize(tabWidth, 0)),
      toolbar_(new QToolBar(content)),
      tabs_(tabs),
      scroll_(new QScrollArea(content)),
      items_(new QActionGroup(content)) {
    window()->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar_->setMovable(false);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar_, 0, Qt::AlignHCenter);
    scroll_->setFrameShape(QFrame::NoFrame);
    // Only the tab's controls take Tab: the scroll area around them would be a stop with no ring.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setWidget(tabs_);
    layout->addWidget(scroll_);
    items_->setExclusive(true);
    add(new GeneralTab, "General", "gearshape");
    add(new VoiceTab, "Voice", "waveform");
    add(new BoldTab, "Bold view", "bold");
    add(new ShortcutsTab, "Shortcuts", "keyboard");
    add(new UpdatesTab(Updater::shared()), "Updates", "arrow.triangle.2.circlepath");
    toolbar_->addActions(items_->actions());
    tintSymbols();
    new EventWatch(window(), QEvent::PaletteChange, [this] { tintSymbols(); });
    addTabKeys();
    select(0);
}

void SettingsWindowController::addTabKeys() {
    // The toolbar's buttons take no focus, so the keys of a tab widget step through the tabs.
    const std::pair<QKeySequence, int> steps[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Tab), +1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageDown), +1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1},
    };
    for (const auto& [keys, by] : steps) {
        auto* shortcut = new QShortcut(keys, window());
        QObject::connect(shortcut, &QShortcut::activated, window(),
                         [this, by] { select((tabs_->currentIndex() + by + tabs_->count()) % tabs_->count()); });
    }
}

// Tabs must be added through here, so that stack and action group grow together and their indexes
// stay equal.
void SettingsWindowController::add(QWidget* view, const QString& label, const QString& symbol) {
    view->setFixedWidth(tabWidth);
    tabs_->addWidget(view);
    QAction* item = items_->addAction(label);
    // The symbol's name is kept with the action so that tintSymbols can draw it again in another
    // colour.
    item->setData(symbol);
    item->setCheckable(true);
    const int index = tabs_->count() - 1;
    QObject::connect(item, &QAction::triggered, window(), [this, index] { select(index); });
    // A tab whose rows come and go while it is shown (the word list, a message) takes the window along.
    new EventWatch(view, QEvent::LayoutRequest, [this, view] {
        // A hidden tab may ask for a new layout too; its size must not move the window, and select
        // measures it when it is shown.
        if (tabs_->currentWidget() == view) fitHeight();
    });
}

void SettingsWindowController::tintSymbols() {
    const QColor ink = window()->palette().color(QPalette::WindowText);
    for (QAction* item : items_->actions())
        item->setIcon(QIcon(platform::Symbols::image(item->data().toString(), 18, QFont::Normal, ink, 2.0)));
}

void SettingsWindowController::select(int index) {
    // setChecked does not emit triggered, so selecting from code does not call select a second
    // time.
    items_->actions().at(index)->setChecked(true);
    tabs_->setCurrentIndex(index);
    window()->setWindowTitle(items_->actions().at(index)->text());
    fitHeight();
}

void SettingsWindowController::fitHeight() {
    // Each tab keeps its own height: the window follows the one shown.
    QWidget* view = tabs_->currentWidget();
    const int height = view->hasHeightForWidth() ? view->heightForWidth(tabWidth) : view->sizeHint().height();
    tabs_->setFixedSize(tabWidth, height);
    // On a small screen the window keeps its title bar and the tab's every row within reach.
    const QSize room = platform::WindowLook::roomOnScreen(window());
    const int toolbar = toolbar_->sizeHint().height();
    const bool scrolls = toolbar + height > room.height();
    const int width = tabWidth + (scrolls ? scroll_->verticalScrollBar()->sizeHint().width() : 0);
    window()->setFixedSize(std::min(width, room.width()), std::min(toolbar + height, room.height()));
    platform::WindowLook::keepOnScreen(window());
}

// An action is checked from the constructor's select(0) onwards, and the exclusive group keeps one
// checked.
QString SettingsWindowController::selectedTab() const { return items_->checkedAction()->text(); }

void SettingsWindowController::show(const std::optional<QString>& tab) {
    if (tab) {
        const QList<QAction*> items = items_->actions();
        for (int index = 0; index < items.size(); ++index) {
            if (items[index]->text() == *tab) {
                select(index);
                break;
            }
        }
    }
    fitHeight();  // for the screen as it is now
    WindowController::show();
}
