#pragma once
// The settings window: one window of five tabs chosen from a toolbar, titled after the selected
// tab, 620 pixels wide and as high as the tab asks; on a screen too small for that the tab
// scrolls under the toolbar. Made once per process and hidden on close.
#include <QActionGroup>
#include <QScrollArea>
#include <QStackedWidget>
#include <QString>
#include <QToolBar>
#include <optional>

#include "window_kit/WindowController.h"

class SettingsWindowController : public WindowController {
public:
    static SettingsWindowController& shared();

    // Shows the window, on the tab whose label is exactly `tab` when one is; else on the last one.
    void show(const std::optional<QString>& tab = std::nullopt);
    QString selectedTab() const;

private:
    SettingsWindowController(QStackedWidget* tabs, QWidget* content);

    void add(QWidget* view, const QString& label, const QString& symbol);
    void addTabKeys();
    void select(int index);
    void fitHeight();
    // The toolbar's symbols in the window's text colour.
    void tintSymbols();

    QToolBar* toolbar_;
    QStackedWidget* tabs_;
    QScrollArea* scroll_;
    QActionGroup* items_;
};
