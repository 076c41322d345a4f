#pragma once
// The status item's images, drawn for the tray they sit in: in the colour the tray asks its
// icons to be, else light on a dark tray and dark on a light one; and drawn afresh at the size
// the tray asks for, so they are crisp at every scale.
#include <QColor>
#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <functional>

namespace MenuIcon {

// While the voice is idle, loading or preparing: an 18 x 18 point template image of three lines
// of text with bold word starts. Its accessible description is "Quorvane".
const QIcon& idle();
inline const QString idleDescription = QStringLiteral("Quorvane");

// The image of a symbol for the other states ("waveform", "pause.circle",
// "exclamationmark.circle"), drawn for the tray in the same way.
QIcon symbol(const QString& name);

// The idle image drawn square at a side of device pixels in an ink, for a place other than the
// tray (the welcome window, pictures); the tray's icon draws itself with this.
QPixmap idleImage(int side, const QColor& ink);

// The colour the images are drawn in for the tray as it is now.
QColor ink();
// Of white and black, the one that stands out more on a background.
QColor inkOn(const QColor& background);

// Runs `redraw` each time a tray takes the icon in (a tray that starts after this program, or
// starts again), once the tray has drawn itself behind it, for as long as `context` lives.
void whenDocked(QObject* context, std::function<void()> redraw);

}  // namespace MenuIcon
