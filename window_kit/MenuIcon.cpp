#include "window_kit/MenuIcon.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <cmath>
#include <functional>

#include "platform/DesktopManagers.h"
#include "platform/Dispatch.h"
#include "platform/Symbols.h"

namespace MenuIcon {

namespace {
// Draws an image into a square of device pixels in a colour.
using Drawing = std::function<void(QPainter&, int side, const QColor& ink)>;

QPixmap drawn(int side, const QColor& ink, const Drawing& drawing) {
    QPixmap image(side, side);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    drawing(painter, side, ink);
    return image;
}

// An icon drawn when it is asked for, at the size asked and in the tray's ink of the moment. An
// embedded tray icon (XEmbed) paints itself into its own window and so sees the tray behind it;
// a pixmap handed over (StatusNotifierItem) gets the tray's declared colour, else light ink.
class TrayImage : public QIconEngine {
public:
    explicit TrayImage(Drawing drawing) : drawing_(std::move(drawing)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        const QColor drawnIn =
            platform::DesktopManagers::trayForeground().value_or(inkOn(shownBehind(*painter).value_or(Qt::black)));
        painter->drawPixmap(rect, image(rect.size() * painter->device()->devicePixelRatio(), drawnIn));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override { return image(size, ink()); }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = std::min(size.width(), size.height());
        return {side, side};
    }
    QIconEngine* clone() const override { return new TrayImage(drawing_); }

private:
    QPixmap image(const QSize& size, const QColor& ink) const {
        return drawn(std::min(size.width(), size.height()), ink, drawing_);
    }

    // What the tray shows behind an icon window that paints itself: the top row of the window
    // as it is on screen, which the images never draw in.
    static std::optional<QColor> shownBehind(const QPainter& painter) {
        const auto* host = dynamic_cast<const QWidget*>(painter.device());
        if (!host || !host->isWindow() || !host->screen()) return std::nullopt;
        const QImage row = host->screen()->grabWindow(host->winId(), 0, 0, host->width(), 1).toImage();
        if (row.isNull()) return std::nullopt;
        return QColor(row.convertToFormat(QImage::Format_RGB32)
                          .scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                          .pixel(0, 0));
    }

    Drawing drawing_;
};

// Three lines of text; the thick short segments are the bold word starts (points of 18).
void lines(QPainter& painter, int side, const QColor& ink) {
    struct Stroke {
        double fromX, toX, y, width;
    };
    static constexpr Stroke strokes[] = {
        {2.5, 7, 5, 2.4},    {9, 15.5, 5, 1.3}, {2.5, 5.5, 9, 2.4},
        {7.5, 15.5, 9, 1.3}, {2.5, 8, 13, 2.4}, {10, 13.5, 13, 1.3},
    };
    const double scale = side / 18.0;
    for (const Stroke& s : strokes) {
        const double width = s.width * scale;
        // The top edge on a pixel boundary: the line keeps its width and its body stays sharp.
        const double top = std::round(s.y * scale - width / 2);
        const QRectF body(s.fromX * scale - width / 2, top, (s.toX - s.fromX) * scale + width, width);
        QPainterPath stroke;
        stroke.addRoundedRect(body, width / 2, width / 2);  // round caps
        painter.fillPath(stroke, ink);
    }
}
}  // namespace

QPixmap idleImage(int side, const QColor& ink) { return drawn(side, ink, lines); }

const QIcon& idle() {
    static const QIcon icon = [] {
        QIcon made(new TrayImage(lines));
        made.setIsMask(true);  // a template image: one colour, for the tray to show like its others
        return made;
    }();
    return icon;
}

QIcon symbol(const QString& name) {
    QIcon made(new TrayImage([name](QPainter& painter, int side, const QColor& ink) {
        // A symbol of point size p fills a square of side ceil(p * 1.3): just under side / 1.3 fills side.
        const double pointSize = (side - 0.01) / 1.3;
        painter.drawPixmap(0, 0, platform::Symbols::image(name, pointSize, QFont::Normal, ink));
    }));
    made.setIsMask(true);
    return made;
}

namespace {
// The platform's native interface, a QObject whose class Qt declares only in private headers.
QObject* nativeInterface() { return reinterpret_cast<QObject*>(QGuiApplication::platformNativeInterface()); }

// The platform tells of a new tray (on X11) through a signal its interface declares by name only.
class DockWatch : public QObject {
    Q_OBJECT
public:
    DockWatch(QObject* context, std::function<void()> redraw) : QObject(context), redraw_(std::move(redraw)) {
        connect(nativeInterface(), SIGNAL(systemTrayWindowChanged(QScreen*)), this, SLOT(trayChanged()));
    }

private slots:
    // The icon docks and the tray paints behind it a moment later: drawn again while it settles.
    void trayChanged() {
        QPointer<DockWatch> self(this);
        for (const double seconds : {0.2, 0.6, 1.5, 3.0})
            platform::Dispatch::after(seconds, [self] {
                if (self) self->redraw_();
            });
    }

private:
    std::function<void()> redraw_;
};
}  // namespace

void whenDocked(QObject* context, std::function<void()> redraw) {
    if (nativeInterface()) new DockWatch(context, std::move(redraw));
}

QColor ink() {
    // Where the tray neither says nor shows its colour: most panels are dark.
    return platform::DesktopManagers::trayForeground().value_or(Qt::white);
}

QColor inkOn(const QColor& background) {
    // Contrast ratios of relative luminances, as the web's accessibility guidelines count them.
    const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const double luminance =
        0.2126 * linear(background.redF()) + 0.7152 * linear(background.greenF()) + 0.0722 * linear(background.blueF());
    const double onWhite = 1.05 / (luminance + 0.05), onBlack = (luminance + 0.05) / 0.05;
    return onWhite >= onBlack ? QColor(Qt::white) : QColor(Qt::black);
}

}  // namespace MenuIcon

#include "MenuIcon.moc"
