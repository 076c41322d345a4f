#pragma once
// An information window made once per process and hidden, not destroyed, when closed.
#include <QSize>
#include <QString>
#include <QWidget>

class WindowController {
public:
    virtual ~WindowController() = default;

    QWidget* window() const { return window_; }
    // Brings the window forward as the active one, centred on the screen when it was not showing.
    void show();

protected:
    // Makes the window around content: a normal resizable window with its own taskbar entry.
    WindowController(QWidget* content, const QString& title, QSize size, QSize minimum);

private:
    QWidget* window_;
};
