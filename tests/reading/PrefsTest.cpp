/*
 * Checks the typed preference keys, and with them the voice list, the version lookup and the
 * action slots. The preference cases write either through a typed key or straight into the shared
 * store under the key's name, then read through the other side. That shows both what is stored and
 * how a value of the wrong type is read. They work on the one store of the process, so the fixture
 * clears its keys around each case.
 */
#include "reading/Prefs.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "reading/AppActions.h"
#include "reading/Support.h"
#include "reading/Voices.h"
#include "support/ForgetPrefs.h"
#include "support/TestFiles.h"
#include "support/Undo.h"

namespace {

// Every key this test touches, cleared before and after each case so that neither other cases
// nor other suites see them.
struct PrefsTest : testing::Test {
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear() {
        // A case that stores a value under a further key has to add it here, or the value stays in
        // the shared store for the cases that follow.
        forgetPrefs({Prefs::rememberPlace, Prefs::voiceKeepReadyMinutes, Prefs::readerWidth, Prefs::readerHeight,
                     Prefs::voice, Prefs::speed, Prefs::lastRunVersion});
    }
    static platform::Defaults& store() { return platform::Defaults::shared(); }
};

// The names and values as the stored file has them.
TEST_F(PrefsTest, RegisteredDefaultsAreReadButNeverStored) {
    EXPECT_TRUE(Prefs::rememberPlace());  // also before registration
    Prefs::registerDefaults();
    const std::vector<std::pair<QString, QVariant>> registered{
        {"voice", "af_heart"},   {"speed", 1.0},         {"showPlayer", true},      {"playerPlace", "pointer"},
        {"boldAmount", 0.45},    {"boldSize", 20.0},     {"boldSpacing", 1.4},      {"boldTheme", "auto"},
        {"boldFont", "system"},  {"sameKeyStops", true}, {"checkForUpdates", true}, {"installUpdates", true},
        {"rememberPlace", true},
    };
    for (const auto& [key, value] : registered) {
        EXPECT_EQ(store().value(key), value) << key.toStdString();
        // A registered default answers value() but does not count as stored.
        EXPECT_FALSE(store().isStored(key)) << key.toStdString();
    }
    // This key has no registered default, so the raw store has nothing for it; the 15 minutes
    // checked further down come from the typed key.
    EXPECT_FALSE(store().value("voiceKeepReadyMinutes").isValid());
}

TEST_F(PrefsTest, AKeyReadsItsDefaultUntilAValueOfItsTypeIsStored) {
    EXPECT_EQ(Prefs::speed(), 1.0);
    Prefs::speed.set(1.35);
    EXPECT_EQ(Prefs::speed(), 1.35);
    // A second Defaults object on the same file has to read it from disk, so this does not merely
    // see the shared object's memory.
    EXPECT_EQ(platform::Defaults(store().file()).value("speed"), 1.35) << "written to the file under its name";
    store().set("speed", QStringLiteral("fast"));
    EXPECT_EQ(Prefs::speed(), 1.0) << "a value of another type reads as the default";

    // A key without a default reads as no value, both before it is set and after it is removed.
    EXPECT_EQ(Prefs::lastRunVersion(), std::nullopt);
    Prefs::lastRunVersion.set("1.2");
    EXPECT_EQ(Prefs::lastRunVersion(), "1.2");
    Prefs::lastRunVersion.remove();
    EXPECT_FALSE(Prefs::lastRunVersion.isStored());
}

TEST_F(PrefsTest, RememberPlaceReadsOnlyBooleans) {
    Prefs::rememberPlace.set(false);
    EXPECT_FALSE(Prefs::rememberPlace());
    // Text is not interpreted: "no" does not mean false, and the key falls back to its default of
    // true.
    store().set("rememberPlace", QStringLiteral("no"));
    EXPECT_TRUE(Prefs::rememberPlace());
}

TEST_F(PrefsTest, VoiceKeepReadyMinutes) {
    // A missing value or a text gives the default of 15. Numbers pass through as they are, zero
    // and negative ones included, so callers must expect them.
    const std::vector<std::pair<QVariant, double>> cases{
        {QVariant(), 15}, {QStringLiteral("5"), 15}, {0, 0}, {-2.5, -2.5}, {30, 30}, {0.5, 0.5},
    };
    for (const auto& [stored, expected] : cases) {
        store().set("voiceKeepReadyMinutes", stored);
        EXPECT_EQ(Prefs::voiceKeepReadyMinutes(), expected) << stored.toString().toStdString();
    }
}

TEST_F(PrefsTest, ReaderSize) {
    EXPECT_EQ(Prefs::readerSize(), std::nullopt);
    // One stored side is enough for a size. The missing height reads as 0, and so does the
    // negative one set next.
    Prefs::readerWidth.set(640.0);
    EXPECT_EQ(Prefs::readerSize(), (Prefs::Size{640, 0}));
    Prefs::readerHeight.set(-3.0);
    EXPECT_EQ(Prefs::readerSize(), (Prefs::Size{640, 0}));
    Prefs::setReaderSize(Prefs::Size{500, 420});
    EXPECT_EQ(Prefs::readerSize(), (Prefs::Size{500, 420}));
    // Clearing the size writes 0 to both keys instead of removing them, and two zeros read back as
    // no size.
    Prefs::setReaderSize(std::nullopt);
    EXPECT_EQ(Prefs::readerSize(), std::nullopt);
    EXPECT_EQ(store().number("readerWidth"), 0.0) << "no size is stored as 0";
    EXPECT_EQ(store().number("readerHeight"), 0.0);
}

TEST(Voices, ListsAndNames) {
    ASSERT_EQ(Voices::all().size(), 13u);
    EXPECT_EQ(Voices::all().front().id, "af_heart");
    EXPECT_EQ(Voices::all()[2].accent, "American, soft");
    EXPECT_EQ(Voices::name("bm_fable"), "Fable");
    // An unknown id stands in for its own name, here and in the sample sentence below.
    EXPECT_EQ(Voices::name("zz_nobody"), "zz_nobody");
    EXPECT_EQ(Voices::speeds.front(), 0.85);
    EXPECT_EQ(Voices::speeds.back(), 3.0);
    EXPECT_EQ(Voices::speedText(1.0), "1×");
    EXPECT_EQ(Voices::speedText(1.35), "1.35×");
    EXPECT_EQ(Voices::sampleSentence("zz_nobody"), "Hi, I'm zz_nobody. This is how I'll read to you.");
}

TEST(Support, VersionFromTheBundleElseDefault) {
    QTemporaryDir bundle;
    const ScopedEnv otherBundle("QUORVANE_BUNDLE", bundle.path().toUtf8());
    const std::pair<QByteArray, QString> cases[] = {
        {R"({"CFBundleShortVersionString": "1.4.2"})", "1.4.2"},
        {R"({"CFBundleShortVersionString": 3})", "0.1"},  // not text
        {R"({"CFBundleVersion": "7"})", "0.1"},           // missing
    };
    for (const auto& [info, version] : cases) {
        // The file is rewritten between calls, so version() must read it each time; a remembered
        // first answer would fail the second case.
        writeFile(bundle.path() + "/Info.json", info);
        EXPECT_EQ(Support::version(), version) << info.toStdString();
    }
    EXPECT_EQ(Support::privacyURL().scheme(), "https");
    EXPECT_EQ(Support::privacyURL().path(), "/privacy.html");
}

TEST(AppActions, EmptySlotsDoNothing) {
    AppActions actions;
    // Calling an empty std::function would throw; an unfilled slot has to return quietly, with or
    // without arguments.
    actions.showLogs();
    actions.playSample("text");
    EXPECT_FALSE(actions.showWelcome);
    int shown = 0;
    actions.showWelcome = [&] { ++shown; };
    actions.showWelcome();
    EXPECT_EQ(shown, 1);

    // The one shared instance: a slot filled through one call is there for the next.
    const Undo empty([] { AppActions::shared().showLogs = nullptr; });
    // The slot refers to the local variable shown, so it must be emptied before this test ends.
    // The guard above is declared after shown and is therefore destroyed before it.
    AppActions::shared().showLogs = [&] { ++shown; };
    AppActions::shared().showLogs();
    EXPECT_EQ(shown, 2);
}

}  // namespace
