/*
 * Draws symbols by name through platform::Symbols and judges the pictures by their pixels.
 * inkedPixels counts those close to the tint, which shows that something was drawn and in the
 * right colour without fixing the exact shape. Where the shape matters, single pixels are sampled
 * at fractions of the image size. Names that are not known have to give a null pixmap.
 */
#include <QImage>
#include <gtest/gtest.h>

#include "platform/Symbols.h"

using platform::Symbols;

namespace {
// Number of pixels that carry the tint (opaque enough to be seen).
int inkedPixels(const QPixmap& pixmap, QColor tint) {
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The alpha limit leaves out faint edge pixels. With the tint (158, 143, 255), red
            // from 119 to 197 and blue from 216 up count as a match; green is not compared.
            if (c.alpha() > 128 && std::abs(c.red() - tint.red()) < 40 && std::abs(c.blue() - tint.blue()) < 40)
                ++count;
        }
    return count;
}
}  // namespace

TEST(Symbols, PanelSymbolsAreDrawnInTheTint) {
    const QColor tint(158, 143, 255);
    for (const char* name :
         {"waveform", "backward.fill", "forward.fill", "play.fill", "pause.fill", "xmark", "arrow.counterclockwise",
          "textformat.size.smaller", "textformat.size.larger", "checkmark.circle.fill", "exclamationmark.triangle"}) {
        const QPixmap image = Symbols::image(name, 13, QFont::Bold, tint);
        ASSERT_FALSE(image.isNull()) << name;
        EXPECT_EQ(image.width(), Symbols::side(13)) << name;
        EXPECT_GT(inkedPixels(image, tint), 10) << name;
    }
}

TEST(Symbols, TheHiddenIconsNoticeShowsAScreenOutlineNotABlock) {
    const QColor tint(158, 143, 255);
    const QPixmap pixmap = Symbols::image("menubar.rectangle", 14, QFont::DemiBold, tint, 2.0);
    ASSERT_FALSE(pixmap.isNull());
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    const int w = image.width(), h = image.height();
    EXPECT_GT(inkedPixels(pixmap, tint), 20);
    // The points scale with the image: at 28 by 28 pixels the three samples are (14, 16), (14, 7)
    // and (2, 14).
    EXPECT_LT(image.pixelColor(w / 2, h * 3 / 5).alpha(), 40) << "the screen is open inside";
    EXPECT_GT(image.pixelColor(w / 2, h * 26 / 100).alpha(), 128) << "the menu bar is drawn along the top";
    EXPECT_GT(image.pixelColor(w * 8 / 100, h / 2).alpha(), 128) << "the outline";
}

TEST(Symbols, OtherNamesComeFromTheIconThemeInTheTint) {
    const QColor tint(158, 143, 255);
    for (const char* name : {"bookmark", "keyboard", "doc.on.clipboard", "trash", "arrow.right"}) {
        const QPixmap image = Symbols::image(name, 14, QFont::DemiBold, tint);
        ASSERT_FALSE(image.isNull()) << name;
        EXPECT_GT(inkedPixels(image, tint), 10) << name;
    }
}

TEST(Symbols, UnknownNamesGiveNoImage) {
    EXPECT_TRUE(Symbols::image("no.such.symbol", 13, QFont::Bold, Qt::white).isNull());
    EXPECT_TRUE(Symbols::image("", 13, QFont::Bold, Qt::white).isNull());
}

TEST(Symbols, VariableColourLightsOneLayerAtATime) {
    // An assertion, because the calls below light layer 2 and compare it with the whole symbol.
    ASSERT_EQ(Symbols::layers("waveform"), 5);
    EXPECT_EQ(Symbols::layers("xmark"), 1);
    const QColor tint(Qt::white);
    // -1 lights the symbol as a whole, which gives the amount of ink to measure the single layer
    // against.
    const int all = inkedPixels(Symbols::layered("waveform", 15, QFont::DemiBold, tint, -1), tint);
    const int one = inkedPixels(Symbols::layered("waveform", 15, QFont::DemiBold, tint, 2), tint);
    EXPECT_GT(one, 0);
    EXPECT_LT(one, all / 2);
}
