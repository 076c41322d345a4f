// The grouped form's looks in light and dark, as drawn: the chosen segment of a picker, the
// border of an empty check box and the texts of a disabled section.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStyleOption>
#include <QWindow>
#include <cmath>
#include <gtest/gtest.h>

#include "platform/FakePortal.h"
#include "platform/WindowLook.h"
#include "reading/Prefs.h"
#include "settings/Form.h"
#include "settings/SegmentedPicker.h"
#include "support/EventLoop.h"
#include "support/QtPrinters.h"

namespace {

using platform::Look;

// A window of the form in a look, as the application makes its windows.
struct FormWindow {
    explicit FormWindow(Look look) {
        portal.set("color-scheme", look == Look::dark ? 1 : 0);
        // Follows only after the scheme is set, so the look under test is already in place.
        platform::WindowLook::follow(&window);
        window.resize(560, 300);
    }
    void show() {
        window.show();
        // windowHandle() is null until the native window exists, hence the test for it before
        // isExposed().
        spinUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); });
    }
    // Declared before the window, so the portal is there when the form is built and outlives it.
    FakePortal portal;
    Form window;
};

// Takes the area in the image's own pixels, not in widget coordinates. It must hold at least one
// pixel, because the sums are divided by the count.
QColor meanColour(const QImage& image, const QRect& area) {
    double r = 0, g = 0, b = 0;
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            r += c.redF(), g += c.greenF(), b += c.blueF(), ++n;
        }
    return QColor::fromRgbF(r / n, g / n, b / n);
}

// Straight-line distance over channels of 0 to 255: black to white is about 442, so the 80 asked
// for below is under a fifth of the range.
double distance(const QColor& a, const QColor& b) {
    return std::hypot(a.red() - b.red(), a.green() - b.green(), a.blue() - b.blue());
}

// The colour of the pixel of a widget's picture farthest from its ground.
double inkContrast(QWidget* widget, const QColor& ground) {
    // Taking the maximum picks the solid core of the letters: the blended pixels at their edges
    // lie nearer the ground and do not lower the result.
    const QImage image = widget->grab().toImage();
    double most = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) most = std::max(most, distance(image.pixelColor(x, y), ground));
    return most;
}

const Look looks[] = {Look::light, Look::dark};
const char* name(Look look) { return look == Look::dark ? "dark" : "light"; }

}  // namespace

TEST(FormLooks, TheChosenSegmentStandsOutInLightAndDark) {
    // A key used just for this test, with "Normal" (2.0) as its default, so the middle segment
    // starts out chosen.
    const Prefs::Key<double> spacing{"formTestChoice", 2.0};
    spacing.remove();
    for (const Look look : looks) {
        // The click at the end of the light round stores 3.0; without this the dark round would
        // open with "Roomy" chosen.
        spacing.remove();
        FormWindow form(look);
        auto* picker = new SegmentedPicker(spacing, {{"Snug", 1.0}, {"Normal", 2.0}, {"Roomy", 3.0}});
        form.window.addSection("Look")->addRow("Spacing", {picker});
        form.show();
        // The checks below rely on the buttons coming in the order of the choices: 0 is Snug, 1
        // Normal, 2 Roomy.
        const QList<QPushButton*> segments = picker->findChildren<QPushButton*>();
        ASSERT_EQ(segments.size(), 3);
        const QImage image = picker->grab().toImage();
        const double scale = image.devicePixelRatio();
        const auto middle = [&](QWidget* segment) {
            // The segment's ground with its title, clear of the outline.
            const QRect g = segment->geometry().adjusted(4, 4, -4, -4);
            // Geometry is in logical units and the picture in device pixels. At a scale of 2, a
            // left edge of 4 becomes pixel 8.
            return QRect(QPoint(int(g.left() * scale), int(g.top() * scale)),
                         QPoint(int(g.right() * scale), int(g.bottom() * scale)));
        };
        const QColor chosen = meanColour(image, middle(segments[1]));
        const QColor other = meanColour(image, middle(segments[0]));
        EXPECT_GT(distance(chosen, other), 80)
            << name(look) << ": " << chosen.name().toStdString() << " against " << other.name().toStdString();
        segments[2]->click();
        const QImage after = picker->grab().toImage();
        // Compares the new choice with the old one, so it fails if the highlight stays behind as
        // well as if it does not arrive.
        EXPECT_GT(distance(meanColour(after, middle(segments[2])), meanColour(after, middle(segments[1]))), 80)
            << name(look) << ": the choice moves with a click";
    }
    spacing.remove();
}

TEST(FormLooks, AnEmptyCheckBoxShowsItsBorderOnADarkRow) {
    FormWindow form(Look::dark);
    auto* box = new QCheckBox;
    QWidget* row = form.window.addSection()->addRow("Check for updates", {box});
    form.show();
    const QImage rowImage = row->grab().toImage();
    // Taken near the row's top edge at half its width, where the test counts on bare ground.
    const QColor ground = rowImage.pixelColor(rowImage.width() / 2, 2);
    QStyleOptionButton option;
    option.initFrom(box);
    // Asks the style where it draws the indicator, so the test does not depend on a fixed box size
    // or place.
    const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    const QImage image = box->grab().toImage();
    const double scale = image.devicePixelRatio();
    // Pixels of the indicator's edge that stand out from the row's ground.
    int standing = 0, edge = 0;
    for (int y = int(indicator.top() * scale); y <= int(indicator.bottom() * scale); ++y)
        for (int x = int(indicator.left() * scale); x <= int(indicator.right() * scale); ++x) {
            // With the limits included, the band is two pixels thick at a scale of 1. A 16 by 16
            // indicator then has 256 − 144 = 112 edge pixels.
            const bool onEdge = x <= indicator.left() * scale + 1 || x >= indicator.right() * scale - 1 ||
                                y <= indicator.top() * scale + 1 || y >= indicator.bottom() * scale - 1;
            if (!onEdge) continue;
            ++edge;
            // Only pixels more than 30 lighter than the row count, so a border darker than the
            // ground does not pass.
            standing += QColor(image.pixel(x, y)).lightness() > ground.lightness() + 30;
        }
    // Of 112 edge pixels at least 38 must stand out. A border one pixel thick gives about 60,
    // which leaves room for rounded corners.
    EXPECT_GT(standing, edge / 3) << standing << " of " << edge;
}

TEST(FormLooks, ADisabledSectionGreysItsSubtitlesWithItsTitles) {
    for (const Look look : looks) {
        FormWindow form(look);
        FormSection* on = form.window.addSection("On");
        on->addRow("Check for updates", {new QCheckBox}, "Once a day, quietly in the background.");
        FormSection* off = form.window.addSection("Off");
        off->addRow("Install updates for me", {new QCheckBox}, "Downloads quietly, then installs the next time.");
        // Qt passes the disabled state on to child widgets, so the rows added before this call are
        // greyed too.
        off->setEnabled(false);
        form.show();
        const auto label = [](FormSection* section, const QString& text) {
            for (QLabel* l : section->findChildren<QLabel*>())
                if (l->text() == text) return l;
            // The cast keeps both returns of the lambda at the type QLabel*; a bare nullptr would
            // make the deduced types differ.
            return static_cast<QLabel*>(nullptr);
        };
        const QColor ground = form.window.palette().color(QPalette::Window);
        // All three texts are measured against the same ground, so their contrasts can be compared
        // with each other.
        const double subtitleOn = inkContrast(label(on, "Once a day, quietly in the background."), ground);
        const double subtitleOff = inkContrast(label(off, "Downloads quietly, then installs the next time."), ground);
        const double titleOff = inkContrast(label(off, "Install updates for me"), ground);
        // If the enabled subtitle measures 200, the disabled one must stay below 160. The 8 in the
        // next check only allows for small drawing differences between the two labels.
        EXPECT_LT(subtitleOff, subtitleOn * 0.8) << name(look) << ": the subtitle fades";
        EXPECT_LE(subtitleOff, titleOff + 8) << name(look) << ": no darker than its greyed title";
    }
}
