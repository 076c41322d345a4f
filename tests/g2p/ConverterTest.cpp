#include "g2p/Converter.h"

#include <gtest/gtest.h>

TEST(Converter, Smoke) {
    g2p::Converter c(QUORVANE_DATA_DIR "/lexicons");
    EXPECT_EQ(c.phonemize("Hello, world!", false), "həlˈO, wˈɜɹld!");
}
