// The Updates tab over an updater with a local feed, and over one without a feed.
#include <QCheckBox>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/Bundle.h"
#include "settings/UpdatesTab.h"
#include "support/QtPrinters.h"
#include "support/TestFiles.h"
#include "support/UpdateFeed.h"
#include "window_kit/Updater.h"

namespace {

// A bundle whose Info.json names a feed (served from this process) or none.
class Bundle {
public:
    // The folder exists before this body runs, so Info.json is on disk before any Updater is given
    // path(). Without a feed the two update keys are still written, but as empty strings.
    explicit Bundle(bool withFeed) {
        const QString feed = withFeed ? server_.url("/appcast.xml").toString() : QString();
        writeFile(path() + "/Info.json",
                  QString(R"({"CFBundleIdentifier": "app.quorvane.Quorvane", "CFBundleVersion": "1",
                              "CFBundleShortVersionString": "0.1", "UpdateFeedURL": "%1", "UpdatePublicKey": "%2"})")
                      .arg(feed, withFeed ? QString::fromLatin1(key_.publicKeyBase64()) : QString())
                      .toUtf8());
    }
    QString path() const { return folder_.path() + "/Quorvane.app"; }

private:
    // The temporary folder goes with this object, so each test declares its Bundle before the
    // Updater and the tab: locals are destroyed in reverse order, and the folder outlasts both.
    QTemporaryDir folder_;
    FeedServer server_;
    SigningKey key_;
};

// Finds a control by accessible name or visible text, whichever matches first in the child tree. A
// class without a text property yields an empty string there, so the lookup works for any widget
// type. Gives nullptr when nothing matches.
template <typename Control>
Control* named(QWidget* root, const QString& name) {
    for (Control* control : root->findChildren<Control*>())
        if (control->accessibleName() == name || control->property("text").toString() == name) return control;
    return nullptr;
}

}  // namespace

TEST(UpdatesTab, RelativeDatesReadAsSpoken) {
    // One fixed moment serves as both the base of the subtraction and the reference, so an age of
    // 120 seconds is exactly 120 however slowly the loop runs.
    const QDateTime now = QDateTime::currentDateTime();
    const struct {
        qint64 secondsAgo;
        const char* words;
    } cases[] = {{0, "now"},
                 {120, "2 minutes ago"},
                 {3 * 3600, "3 hours ago"},
                 {86400 + 60, "yesterday"},
                 {3 * 86400, "3 days ago"},
                 {8 * 86400, "last week"}};
    for (const auto& c : cases)
        EXPECT_EQ(UpdatesTab::relativeDate(now.addSecs(-c.secondsAgo), now), c.words) << c.secondsAgo;
}

TEST(UpdatesTab, WithAControllerChecksAndWritesTheFrameworksSettings) {
    // Settings left by an earlier run would spoil the "Not checked yet." below. Removing the file
    // here also covers a run that an ASSERT ended before the removal at the end.
    QFile::remove(platform::UpdateController::settingsFile());
    Bundle bundle(true);
    Updater updater(bundle.path());
    ASSERT_TRUE(updater.hasController());
    // Both settings are on before the tab is built, so the boxes start from known values.
    updater.setAutomaticallyChecksForUpdates(true);
    updater.setAutomaticallyDownloadsUpdates(true);
    UpdatesTab tab(updater);
    EXPECT_EQ(tab.status(), "Not checked yet.");
    QCheckBox* check = named<QCheckBox>(&tab, "Check for updates");
    QCheckBox* install = named<QCheckBox>(&tab, "Install updates for me");
    ASSERT_TRUE(check && install);
    EXPECT_TRUE(check->isChecked());
    EXPECT_TRUE(install->isEnabled());

    // Turning checks off must reach the updater at once and disable the install box without
    // clearing it, so that the second click brings the old choice back.
    check->click();
    EXPECT_FALSE(updater.automaticallyChecksForUpdates());
    EXPECT_FALSE(install->isEnabled());
    EXPECT_TRUE(install->isChecked()) << "keeps its value while disabled";
    check->click();
    EXPECT_TRUE(install->isEnabled());
    install->click();
    EXPECT_FALSE(updater.automaticallyDownloadsUpdates());

    named<QPushButton>(&tab, "Check now")->click();
    // Read straight after the click with no event loop turn between, so the status must be current
    // when click() returns.
    EXPECT_EQ(tab.status(), "Last checked now.");
    QFile::remove(platform::UpdateController::settingsFile());
}

TEST(UpdatesTab, WithoutAControllerEverythingIsDisabled) {
    Bundle bundle(false);
    Updater updater(bundle.path());
    ASSERT_FALSE(updater.hasController());
    UpdatesTab tab(updater);
    EXPECT_EQ(tab.status(), "This test version does not check for updates.");
    EXPECT_FALSE(named<QPushButton>(&tab, "Check now")->isEnabled());
    EXPECT_FALSE(named<QCheckBox>(&tab, "Check for updates")->isEnabled());
    EXPECT_FALSE(named<QCheckBox>(&tab, "Install updates for me")->isEnabled());
    EXPECT_FALSE(named<QCheckBox>(&tab, "Check for updates")->isChecked());
}

TEST(UpdatesTab, ShowsTheApplicationsIconInItsColours) {
    Bundle bundle(false);
    Updater updater(bundle.path());
    UpdatesTab tab(updater);
    const QLabel* icon = tab.findChild<QLabel*>("appIcon");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->size(), QSize(48, 48));
    const QImage shown = icon->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    // Rendered at the label's own pixel ratio and converted to the same format, since QImage
    // equality compares size and format as well as pixels.
    const QImage expected = QIcon(platform::Bundle::resource("AppIcon", "svg"))
                                .pixmap(QSize(48, 48), icon->devicePixelRatioF())
                                .toImage()
                                .convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(expected.isNull()) << "the bundle carries the icon";
    EXPECT_EQ(shown, expected);
    // Counts clearly coloured pixels, with saturation above 80 of 255. At a pixel ratio of 1 the
    // image has 48 × 48 = 2304 pixels, so more than 230 must pass.
    int coloured = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) coloured += QColor::fromRgba(shown.pixel(x, y)).hsvSaturation() > 80;
    EXPECT_GT(coloured, shown.width() * shown.height() / 10) << "the application's icon, not the one-colour tray glyph";
}
