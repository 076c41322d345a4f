#pragma once
// The application's main menu: Quorvane, Edit and Window. Desktops with a global menu show it;
// its items' shortcuts work in every window of the application.
#include <QList>
#include <QString>
#include <functional>

class QAction;
class QMenuBar;

namespace MainMenu {

// A parentless menu bar that lives until the process ends; "Settings…" runs openSettings. Its
// items' keys are also shortcuts of every own window.
QMenuBar* build(std::function<void()> openSettings);
// Appends a menu of this title holding the items in order.
void addMenu(QMenuBar* bar, const QString& title, const QList<QAction*>& items);

}  // namespace MainMenu
