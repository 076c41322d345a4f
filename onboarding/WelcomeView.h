#pragma once
// The welcome window's content: three pages (the ways of taking in a text with their current
// shortcuts, the Accessibility permission with a live view of it, a page to try the shortcuts
// on), progress dots and each page's buttons. Made afresh for every show; main thread only.
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>

#include "bold_view/BoldText.h"

class QCheckBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
enum class ShortcutAction : int;
namespace WelcomeWidgets {
class Dots;
}

class WelcomeView : public QWidget {
    Q_OBJECT
public:
    enum class Step { intro, permission, tryIt };
    static constexpr std::array<Step, 3> steps{Step::intro, Step::permission, Step::tryIt};

    WelcomeView(bool installedNote, std::function<void()> done, QWidget* parent = nullptr);

    int step() const { return step_; }
    // Shows a page at once, without the fade: content made again on a page already reached.
    void startAt(int step);
    bool allowed() const { return allowed_; }
    bool openAtLogin() const { return openAtLogin_; }
    // The buttons of the page shown, left to right; the last one is the primary.
    QList<QPushButton*> buttons() const;
    // "Step 2 of 3": what the progress dots say to a screen reader.
    QString progressLabel() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QWidget* intro();
    QWidget* card(ShortcutAction action, const QString& title, const QString& text);
    QWidget* permission();
    QWidget* stepRow(int number, const QString& text);
    QWidget* tryIt();
    void buildButtons();

    void goTo(int step);
    void refreshAllowed();
    void showAllowed();
    void openAtLoginChanged(bool on);

    const bool installedNote_;
    const std::function<void()> done_;
    const bool reduceMotion_;
    const QColor accent_ = BoldText::Theme::accent();
    int step_ = 0;
    bool allowed_;
    bool openAtLogin_;
    QTimer tick_;

    QGridLayout* pages_ = nullptr;
    std::array<QWidget*, steps.size()> pageViews_{};
    WelcomeWidgets::Dots* dots_ = nullptr;
    QHBoxLayout* buttonRow_ = nullptr;
    QPushButton* primary_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* statusIcon_ = nullptr;
    QLabel* clipboardHint_ = nullptr;
    QCheckBox* loginBox_ = nullptr;
};
