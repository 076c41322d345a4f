#pragma once
// The own windows as the delegate reaches them. The shell is the one place that knows every
// window; the delegate is handed this, as it is handed the voice and the pasteboards. Main thread only.
#include <QString>
#include <optional>

class Windows {
public:
    virtual ~Windows() = default;

    // The settings window on a tab by its label, or on the one it showed last.
    virtual void showSettings(const std::optional<QString>& tab) = 0;
    virtual void showWelcome() = 0;
    virtual void showWhatsNew() = 0;
    // Asks the settings and welcome windows, and What's New when it has been made, to close.
    virtual void close() = 0;

    // The program's settings, welcome and What's New windows.
    static Windows& shared();
};
