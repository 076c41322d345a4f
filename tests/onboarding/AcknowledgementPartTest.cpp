// The notices file: a whole list or nothing.
#include <gtest/gtest.h>

#include "onboarding/AcknowledgementPart.h"
#include "platform/Bundle.h"
#include "support/QtPrinters.h"

namespace {

// `parts` is the whole expected result. An empty list stands for refused input, and a valid empty
// array gives the same.
struct Case {
    const char* name;
    const char* json;
    QList<AcknowledgementPart> parts;
};

class AcknowledgementDecode : public testing::TestWithParam<Case> {};

TEST_P(AcknowledgementDecode, GivesTheWholeListOrNothing) {
    EXPECT_EQ(AcknowledgementPart::decode(GetParam().json), GetParam().parts);
}

// The valid case also shows that repeated notices are kept, an unknown key is ignored and an empty
// list of notices is allowed. In `missingNotices` and `elementNotObject` the first entry is sound,
// yet one bad entry must empty the whole result.
INSTANTIATE_TEST_SUITE_P(
    NoticesFile, AcknowledgementDecode,
    testing::Values(Case{"valid",
                         R"([{"name": "A", "license": "MIT", "notices": ["one", "one"], "url": "x"},
                 {"name": "B", "license": "BSD", "notices": []}])",
                         {{"A", "MIT", {"one", "one"}}, {"B", "BSD", {}}}},
                    Case{"missingNotices",
                         R"([{"name": "A", "license": "MIT", "notices": ["n"]}, {"name": "B", "license": "BSD"}])",
                         {}},
                    Case{"wrongType", R"([{"name": "A", "license": 3, "notices": ["n"]}])", {}},
                    Case{"noticeNotText", R"([{"name": "A", "license": "MIT", "notices": ["n", 1]}])", {}},
                    Case{"elementNotObject", R"([{"name": "A", "license": "MIT", "notices": []}, "B"])", {}},
                    Case{"notAnArray", R"({"name": "A", "license": "MIT", "notices": []})", {}},
                    Case{"emptyArray", "[]", {}}, Case{"notJson", "[{", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AcknowledgementPart, TheBundleNamesEveryLibraryWithItsNotices) {
    const QList<AcknowledgementPart> parts = AcknowledgementPart::load(platform::Bundle::path());
    QStringList names;
    for (const AcknowledgementPart& part : parts) {
        names.append(part.name);
        EXPECT_FALSE(part.license.isEmpty()) << part.name.toStdString();
        // Stops the test before `first()` is called on an empty list, which Qt does not allow.
        ASSERT_FALSE(part.notices.isEmpty()) << part.name.toStdString();
        // A length over 200 characters tells a real licence text from a bare name or title.
        EXPECT_GT(part.notices.first().size(), 200) << part.name.toStdString();
    }
    // If nothing was loaded the loop above checks nothing, and these names are what fail.
    for (const char* expected : {"Qt", "ICU", "LibTorch", "eSpeak NG", "OpenSSL", "libzip", "Kokoro-82M voices"})
        EXPECT_TRUE(names.contains(expected)) << expected;
}

}  // namespace
