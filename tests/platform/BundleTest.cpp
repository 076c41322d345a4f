#include "platform/Bundle.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/TestFiles.h"

using platform::Bundle;

namespace {

// Points QUORVANE_BUNDLE at a bundle made for the test, and back afterwards.
struct BundleTest : testing::Test {
    QTemporaryDir dir;
    QByteArray previous = qgetenv("QUORVANE_BUNDLE");
    void SetUp() override {
        QDir().mkpath(dir.path() + "/Resources/Voice");
        qputenv("QUORVANE_BUNDLE", dir.path().toUtf8());
    }
    void TearDown() override { qputenv("QUORVANE_BUNDLE", previous); }
    void writeInfo(const QByteArray& json) { writeFile(dir.path() + "/Info.json", json); }
};

TEST_F(BundleTest, ReadsInfoValues) {
    writeInfo(R"({"CFBundleShortVersionString": "2.3", "CFBundleVersion": "41"})");
    EXPECT_EQ(Bundle::info("CFBundleShortVersionString").toString(), "2.3");
    EXPECT_TRUE(Bundle::info("Missing").isUndefined());
}

TEST_F(BundleTest, ResourceIsFoundOnlyWhenPresent) {
    writeInfo("{}");
    writeFile(dir.path() + "/Resources/Curated.json", {});
    EXPECT_EQ(Bundle::resource("Curated", "json"), dir.path() + "/Resources/Curated.json");
    EXPECT_TRUE(Bundle::resource("CMUExtra", "json").isEmpty());
}

TEST_F(BundleTest, FolderWithoutInfoIsNoBundle) {
    // writeInfo() is not called here, so even a key that bundles normally have is undefined.
    EXPECT_TRUE(Bundle::info("CFBundleShortVersionString").isUndefined());
}

// A plain TEST without the fixture, so the temporary bundle is not in force here.
TEST(BuiltBundle, CarriesTheVoicePackAndInfo) {
    ASSERT_FALSE(Bundle::path().isEmpty());
    EXPECT_TRUE(Bundle::info("CFBundleShortVersionString").isString());
    EXPECT_FALSE(Bundle::resource("Voice/voices", "npz").isEmpty());
    EXPECT_FALSE(Bundle::resource("us_gold", "json").isEmpty());
}

}  // namespace
