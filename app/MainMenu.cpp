/*
 * Puts together the menu bar and its actions. The small helpers make actions without a parent,
 * addMenu gives them to their menu, and build lines up the three menus and then shares the keys of
 * four actions with WindowController. Edit and Close look up their target when triggered, not when
 * built, so one set of actions serves whichever window or widget is current.
 */
#include "app/MainMenu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

#include "platform/Bundle.h"
#include "window_kit/WindowController.h"

namespace {

QAction* separator() {
    auto* action = new QAction;
    action->setSeparator(true);
    return action;
}

QAction* item(const QString& title, const QKeySequence& key, std::function<void()> run) {
    auto* action = new QAction(title);
    action->setShortcut(key);
    // In the window that carries it: the menu bar is only shown by a global menu.
    action->setShortcutContext(Qt::WindowShortcut);
    // The connection has no context object, so run and what it captures live as long as the
    // action.
    QObject::connect(action, &QAction::triggered, std::move(run));
    return action;
}

// The edit commands go to the widget with the keyboard focus, which has them as slots when it
// edits text.
QAction* editItem(const QString& title, const QKeySequence& key, const char* slot) {
    return item(title, key, [slot] {
        // The slot is found by name at run time, so a focused widget without it is left unchanged.
        // Only the pointer to the name is captured: pass a string literal, or text that outlives
        // the action.
        if (QWidget* focus = QApplication::focusWidget()) QMetaObject::invokeMethod(focus, slot);
    });
}

void showAbout() {
    const QString name = platform::Bundle::info("CFBundleName").toString("Quorvane");
    const QString version = platform::Bundle::info("CFBundleShortVersionString").toString();
    const QString build = platform::Bundle::info("CFBundleVersion").toString();
    // The text is rich text, so the bundle's values are escaped to keep a "<" or "&" in them from
    // being read as markup.
    QMessageBox::about(nullptr, "About " + name,
                       QString("<b>%1</b><p>Version %2 (%3)</p><p>Licensed under the GNU GPL, version 3 or later.</p>")
                           .arg(name.toHtmlEscaped(), version.toHtmlEscaped(), build.toHtmlEscaped()));
}

// The application's own windows: normal windows, not the floating panels.
void hideOwnWindows() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowType() == Qt::Window) w->hide();
}

}  // namespace

namespace MainMenu {

void addMenu(QMenuBar* bar, const QString& title, const QList<QAction*>& items) {
    QMenu* menu = bar->addMenu(title);
    for (QAction* action : items) {
        // QMenu::addAction does not take ownership of an existing action; the parent set here is
        // what frees it with the menu.
        action->setParent(menu);
        menu->addAction(action);
    }
}

QMenuBar* build(std::function<void()> openSettings) {
    auto* bar = new QMenuBar;
    auto* about = new QAction("About Quorvane");
    QObject::connect(about, &QAction::triggered, showAbout);
    QAction* settings = item("Settings…", QKeySequence("Ctrl+,"), std::move(openSettings));
    QAction* hide = item("Hide Quorvane", QKeySequence("Ctrl+H"), hideOwnWindows);
    QAction* quit = item("Quit Quorvane", QKeySequence("Ctrl+Q"), [] { QApplication::quit(); });
    addMenu(bar, "Quorvane", {about, separator(), settings, separator(), hide, quit});
    addMenu(bar, "Edit",
            {editItem("Undo", QKeySequence("Ctrl+Z"), "undo"), editItem("Redo", QKeySequence("Ctrl+Shift+Z"), "redo"),
             separator(), editItem("Cut", QKeySequence("Ctrl+X"), "cut"),
             editItem("Copy", QKeySequence("Ctrl+C"), "copy"), editItem("Paste", QKeySequence("Ctrl+V"), "paste"),
             editItem("Select All", QKeySequence("Ctrl+A"), "selectAll")});
    QAction* close = item("Close", QKeySequence("Ctrl+W"), [] {
        // Without an active window of this application the key does nothing. close() sends a close
        // event, which the window may refuse.
        if (QWidget* window = QApplication::activeWindow()) window->close();
    });
    addMenu(bar, "Window", {close});
    // The edit keys are the text fields' own.
    WindowController::shareKeyEquivalents({settings, hide, quit, close});
    return bar;
}

}  // namespace MainMenu
