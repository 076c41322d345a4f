#pragma once
// The welcome window: one for the life of the process, hidden when closed. Every show() makes
// its content afresh (first page, current trust, current login status); the content is dropped
// one turn after the window starts closing, with its one-second timer. On a screen too small for
// it the content scrolls. Main thread only.
#include <QObject>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include "onboarding/WelcomeView.h"

class WelcomeWindowController : public QObject {
    Q_OBJECT
public:
    static WelcomeWindowController& shared();

    // Shows the window with fresh content; the first show from an installed copy also turns
    // Open at Login on.
    void show();
    // The window started closing.
    void windowWillClose();

    // The application's own-window bookkeeping tells this window from the others by it.
    QWidget* window() const { return window_; }
    // The content shown; none once the window has closed.
    WelcomeView* view() const { return view_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WelcomeWindowController();
    void turnOnOpenAtLoginOnce();
    // New content on a page (the desktop's look changed while it showed).
    void makeContent(int step);
    // The window's size: the content's, or what the screen has room for.
    void fit();

    QWidget* window_;
    QScrollArea* scroll_;
    bool installedNote_ = false;
    QPointer<WelcomeView> view_;
};
