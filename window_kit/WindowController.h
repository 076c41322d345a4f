#pragma once
// One of the program's own windows (settings, welcome, information), made once per process and
// hidden, not destroyed, when closed.
#include <QList>
#include <QSize>
#include <QString>
#include <QWidget>

class QAction;

class WindowController {
public:
    virtual ~WindowController() = default;

    QWidget* window() const { return window_; }
    // Brings the window forward as the active one, centred on the screen when it was not showing.
    void show();

    // The main menu's key equivalents are shortcuts of every own window: the menu bar itself is
    // shown only by desktops with a global menu. Given once by the main menu, they go to the own
    // windows made before and after.
    static void shareKeyEquivalents(const QList<QAction*>& actions);
    static void carryKeyEquivalents(QWidget* window);

protected:
    // Makes the window around content: a normal resizable window with its own taskbar entry,
    // closed by Esc when nothing inside it takes the key.
    WindowController(QWidget* content, const QString& title, QSize size, QSize minimum);

private:
    QWidget* window_;
};
