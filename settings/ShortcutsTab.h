#pragma once
// The Shortcuts tab: the global shortcut of each reading action, recorded anew from a key press.
// The tab refuses a combination the modifier rule turns away or another of the four actions has;
// the delegate (AppActions' tryShortcut) refuses one the desktop or another program holds, and
// stores the rest.
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <array>
#include <map>
#include <optional>

#include "window_kit/HotKey.h"
#include "window_kit/ShortcutStore.h"

class ShortcutsTab : public QWidget {
    Q_OBJECT
public:
    explicit ShortcutsTab(QWidget* parent = nullptr);
    ~ShortcutsTab() override;

protected:
    void hideEvent(QHideEvent* event) override;
    // While recording: every key press of the application, and its windows closing or going inactive.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Row {
        QLabel* keyCap;
        QPushButton* change;
    };

    void startRecording(ShortcutAction action);
    void stopRecording();
    void reload();
    void handleKey(const QKeyEvent& event);
    void setMessage(const std::optional<QString>& message);
    void showRow(ShortcutAction action);

    std::map<ShortcutAction, HotKey::Combo> combos_;
    std::optional<ShortcutAction> recording_;
    std::optional<QString> message_;
    bool monitoring_ = false;
    bool grabbed_ = false;  // the keyboard, while recording
    std::array<Row, kAllShortcutActions.size()> rows_{};
    QWidget* messageRow_;
    QLabel* messageText_;
};
