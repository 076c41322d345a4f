// The status item's images: the drawing the spec's table gives, crisp at the sizes trays ask
// for, and standing out on the real tray of the test session.
#include "app/MenuIcon.h"

#include <QSystemTrayIcon>
#include <gtest/gtest.h>

#include "Png.h"
#include "support/EventLoop.h"
#include "support/QtPrinters.h"

namespace {
// The ratio of 1.0 makes side a count of real pixels, so a result can be measured against side /
// 18.0 pixels per point.
QImage drawn(int side) {
    return MenuIcon::idle().pixmap(QSize(side, side), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Ink across a line at one column, in pixels, and whether some pixel of it is solid.
struct Profile {
    // Sum of alpha / 255 down the column: two solid rows and one of alpha 102 give 2.4.
    double ink = 0;
    bool solid = false;
};
// lineY is in points of the 18 point drawing and is scaled here, while x is already a pixel column
// and must lie inside the image.
Profile profile(const QImage& image, int x, double lineY, double scale) {
    Profile p;
    // Rows up to halfway to the next line (lines are 4 points apart).
    for (int y = 0; y < image.height(); ++y) {
        // Measures from the pixel's centre. For the line at 5 and scale 1 this keeps rows 3 to 6,
        // and for the line at 9 rows 7 to 10, so neighbouring lines do not add to each other's
        // ink.
        if (std::abs(y + 0.5 - lineY * scale) > 2 * scale) continue;
        p.ink += qAlpha(image.pixel(x, y)) / 255.0;
        p.solid = p.solid || qAlpha(image.pixel(x, y)) == 255;
    }
    return p;
}

// Contrast ratio of two colours, from 1 (the same) to 21 (black and white).
double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // The brighter colour goes on top, so the order of the arguments does not matter. White and
    // black give 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
}  // namespace

TEST(MenuIcon, ThreeLinesThatStartWithThickSegments) {
    const QIcon& icon = MenuIcon::idle();
    EXPECT_TRUE(icon.isMask());
    const QImage image = drawn(18);
    ASSERT_EQ(image.size(), QSize(18, 18));
    // Column 4 crosses the bold start of all three lines and column 12 lies past the end of each,
    // so one pair of columns serves every line.
    for (double line : {5, 9, 13}) {
        EXPECT_NEAR(profile(image, 4, line, 1).ink, 2.4, 0.3) << "bold start of line at " << line;
        EXPECT_NEAR(profile(image, 12, line, 1).ink, 1.3, 0.3) << "rest of line at " << line;
        EXPECT_NEAR(profile(image, 17, line, 1).ink, 0, 0.05) << "right margin at " << line;
    }
    // The bold starts are 4.5, 3 and 5.5 points long.
    EXPECT_NEAR(profile(image, 7, 9, 1).ink, 1.3, 0.3);
    // Column 7 tells the lengths apart: the 3 point start has already ended there, while the 5.5
    // point one still has its full 2.4 of ink.
    EXPECT_NEAR(profile(image, 7, 13, 1).ink, 2.4, 0.3);
}

TEST(MenuIcon, DrawnAtTheSizeATrayAsksForWithSolidLines) {
    for (int side : {16, 18, 22, 24, 27, 32, 36, 48}) {
        const QImage image = drawn(side);
        ASSERT_EQ(image.size(), QSize(side, side)) << side;
        const double scale = side / 18.0;
        for (double line : {5, 9, 13}) {
            const Profile bold = profile(image, int(4 * scale), line, scale);
            const Profile thin = profile(image, int(12 * scale), line, scale);
            EXPECT_NEAR(bold.ink, 2.4 * scale, 0.3 * scale) << side << " px, line " << line;
            EXPECT_NEAR(thin.ink, 1.3 * scale, 0.3 * scale) << side << " px, line " << line;
            // The ink sum alone would pass a line smeared over several half-clear rows, so each
            // part must also have a fully opaque pixel.
            EXPECT_TRUE(bold.solid && thin.solid) << side << " px, line " << line << ": blurred";
        }
    }
}

TEST(MenuIcon, TheInkStandsOutOnLightAndDarkPanels) {
    // The middle grey is the close call: its luminance is about 0.216, which gives black a
    // contrast of about 5.3 and white only about 3.9.
    const struct {
        QColor panel;
        QColor ink;
    } cases[] = {
        {Qt::black, Qt::white}, {QColor(0x20, 0x21, 0x24), Qt::white}, {QColor(0x3c, 0x3f, 0x41), Qt::white},
        {QColor(0x80, 0x80, 0x80), Qt::black}, {QColor(0xd6, 0xd6, 0xd6), Qt::black}, {Qt::white, Qt::black},
    };
    for (const auto& c : cases) EXPECT_EQ(MenuIcon::inkOn(c.panel), c.ink) << c.panel.name().toStdString();
}

TEST(MenuIcon, ShowsOnTheSessionsTrayInAnInkThatStandsOut) {
    ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());
    QSystemTrayIcon icon(MenuIcon::idle());
    icon.show();
    // The geometry stays empty until the tray has taken the icon in, and there is nothing to grab
    // before that.
    ASSERT_TRUE(spinUntil([&] { return !icon.geometry().isEmpty(); }));
    spinUntil([] { return false; }, 500);  // embedded and painted
    const QImage shown = Backdrop::grab(icon.geometry());
    // The corner pixel stands for the tray's own colour, as the drawing's lines lie well below the
    // top edge.
    const QColor tray = shown.pixelColor(0, 0);
    double best = 1;
    // Takes the best pixel, not an average, because the smoothed edges of the lines are blends of
    // ink and tray.
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) best = std::max(best, contrast(shown.pixelColor(x, y), tray));
    EXPECT_GE(best, 4.5) << "the icon's lines against the tray " << tray.name().toStdString();
    shown.save(pngFolder() + "/tray.png");
}
