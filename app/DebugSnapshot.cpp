/*
 * Saves a picture of each window that can be seen, as long as the preference is on. save lists the
 * windows and hands the visible ones to capture, which grabs the window and writes the file. The
 * palette change for the picture lives as long as a local object in capture, so one window has its
 * look back before the next is drawn.
 */
#include "app/DebugSnapshot.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>
#include <QWindow>

#include "platform/WindowLook.h"
#include "reading/Log.h"
#include "reading/Prefs.h"

namespace DebugSnapshot {
namespace {

// A window faded out can still report itself visible, so opacity is tested too.
constexpr double faded = 0.01;

// One plain file-name component, so every file lands inside the folder.
QString safeName(const QString& name) {
    // "settings" passes; "", "a/b" and ".." become "shot". The position in the file name still
    // keeps the windows of one call apart.
    if (name.isEmpty() || name.contains('/') || name.contains(':') || name.startsWith('.'))
        return QStringLiteral("shot");
    return name;
}

QString className(const QWidget* window) {
    const QString qualified = QString::fromLatin1(window->metaObject()->className());
    // With no colon lastIndexOf gives -1, so mid(0) keeps the whole name; "A::B" gives "B".
    return qualified.mid(qualified.lastIndexOf(':') + 1);
}

// The application's windows in the order they were made, each with its widget where it has one.
QList<QWidget*> windowList() {
    QHash<QWindow*, QWidget*> widgets;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->windowHandle()) widgets.insert(widget->windowHandle(), widget);
    QList<QWidget*> list;
    // A window without a widget adds a null, which holds its place so that later positions do not
    // shift. save skips the nulls.
    for (QWindow* window : QGuiApplication::topLevelWindows()) list.append(widgets.value(window));
    return list;
}

// Draws the window in a look for the picture and gives it its own palette back afterwards.
class LookForPicture {
public:
    LookForPicture(QWidget* window, std::optional<bool> dark)
        : window_(window), dark_(dark), own_(window->testAttribute(Qt::WA_SetPalette)), palette_(window->palette()) {
        if (dark_)
            window_->setPalette(platform::WindowLook::palette(*dark_ ? platform::Look::dark : platform::Look::light));
    }
    ~LookForPicture() {
        // A window that had no palette of its own gets an empty one, which lets it follow the
        // application's again. Putting palette_ back there would pin the old colours.
        if (dark_) window_->setPalette(own_ ? palette_ : QPalette());
    }

private:
    QWidget* window_;
    std::optional<bool> dark_;
    bool own_;
    QPalette palette_;
};

void capture(QWidget* window, qsizetype position, const QString& name, std::optional<bool> dark) {
    const LookForPicture look(window, dark);
    window->repaint();
    const QPixmap picture = window->grab();
    if (picture.isNull()) return;
    const QString file = QString("%1-%2-%3.png").arg(name, className(window)).arg(position);
    picture.save(QDir(folder()).filePath(file), "PNG");
    Log::write("snapshot saved: " + file);
}

}  // namespace

QString folder() { return QDir::homePath() + "/Veska/quorvane/build/snapshots"; }

void save(const QString& name, std::optional<bool> dark) {
    if (!Prefs::debugSnapshots()) return;
    QDir().mkpath(folder());
    const QList<QWidget*> windows = windowList();
    for (qsizetype i = 0; i < windows.size(); ++i) {
        QWidget* window = windows[i];
        if (window && window->isVisible() && window->windowOpacity() > faded) capture(window, i, safeName(name), dark);
    }
}

}  // namespace DebugSnapshot
