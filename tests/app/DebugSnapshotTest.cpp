// Snapshots of the visible windows into the folder under the home, under the test session.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QWindow>
#include <gtest/gtest.h>

#include "app/DebugSnapshot.h"
#include "app/Toast.h"
#include "reading/Prefs.h"
#include "support/EventLoop.h"
#include "support/LogLines.h"
#include "support/QtPrinters.h"

namespace {

// Checks what DebugSnapshot::save leaves on disk and on the window it pictures. The fixture
// empties the folder, turns the preference on and waits for a small label window to be exposed;
// files() and labelFile() then give the names found and the name expected. The second argument of
// save is true for a dark picture, false for a light one and nullopt where the look plays no part
// in the test.
class DebugSnapshotTest : public testing::Test {
protected:
    void SetUp() override {
        QDir(DebugSnapshot::folder()).removeRecursively();
        Prefs::debugSnapshots.set(true);
        window_.resize(200, 120);
        window_.show();
        ASSERT_TRUE(spinUntil([&] { return window_.windowHandle() && window_.windowHandle()->isExposed(); }));
    }
    void TearDown() override { Prefs::debugSnapshots.remove(); }

    static QStringList files() { return QDir(DebugSnapshot::folder()).entryList(QDir::Files, QDir::Name); }
    // The file of the test window: "<name>-QLabel-<its place in the window list>.png".
    QString labelFile(const QString& name) const {
        // The place is looked up at the time of the call, so the window list must be the same as
        // it was when save ran. First in the list gives "shot-QLabel-0.png".
        return QString("%1-QLabel-%2.png")
            .arg(name)
            .arg(QGuiApplication::topLevelWindows().indexOf(window_.windowHandle()));
    }

    QLabel window_{"Snapshot"};
};

TEST_F(DebugSnapshotTest, OffWritesNothing) {
    Prefs::debugSnapshots.remove();
    DebugSnapshot::save("shot", true);
    EXPECT_FALSE(QFileInfo::exists(DebugSnapshot::folder()));
}

TEST_F(DebugSnapshotTest, WritesTheVisibleWindowsDarkAndPutsTheirLookBack) {
    const QPalette before = window_.palette();
    DebugSnapshot::save("shot", true);
    ASSERT_TRUE(files().contains(labelFile("shot"))) << files().join(", ").toStdString();
    const QImage picture(QDir(DebugSnapshot::folder()).filePath(labelFile("shot")));
    // Pixel (2, 2) lies in the corner, clear of the text, so it shows the background. Lightness
    // runs from 0 to 255.
    EXPECT_LT(picture.pixelColor(2, 2).lightness(), 80);
    EXPECT_EQ(window_.palette(), before);
    // An equal palette could still have been set explicitly; the attribute shows that the window
    // inherits its palette again.
    EXPECT_FALSE(window_.testAttribute(Qt::WA_SetPalette));
    DebugSnapshot::save("light", false);
    EXPECT_GT(QImage(QDir(DebugSnapshot::folder()).filePath(labelFile("light"))).pixelColor(2, 2).lightness(), 160);
    EXPECT_TRUE(logMessages().contains("snapshot saved: " + labelFile("shot")));
}

TEST_F(DebugSnapshotTest, SkipsAFadedToast) {
    Toast toast;
    toast.show("Faded", "bookmark", std::nullopt, 6);
    ASSERT_TRUE(spinUntil([&] { return toast.isVisible(); }));
    toast.setAlpha(0.01);
    DebugSnapshot::save("faded", std::nullopt);
    EXPECT_TRUE(files().contains(labelFile("faded")));
    EXPECT_TRUE(files().filter("Toast").isEmpty()) << files().join(", ").toStdString();
}

TEST_F(DebugSnapshotTest, ReplacesFilesOfTheSameName) {
    DebugSnapshot::save("again", std::nullopt);
    window_.resize(260, 140);
    spinUntil([&] { return window_.grab().width() >= 260; });
    DebugSnapshot::save("again", std::nullopt);
    EXPECT_EQ(files().filter("again-").size(), 1);
    // Compared with a fresh grab and not with 260, since a grab on a scaled screen has more pixels
    // than the window's width.
    EXPECT_EQ(QImage(QDir(DebugSnapshot::folder()).filePath(labelFile("again"))).width(), window_.grab().width());
}

TEST_F(DebugSnapshotTest, ANameThatIsNoPlainFileNameBecomesShot) {
    for (const char* name : {"a/b", "../up", ".hidden", "c:d", ""}) {
        // Emptied for each name, or the file of the previous round would satisfy the check.
        QDir(DebugSnapshot::folder()).removeRecursively();
        DebugSnapshot::save(name, std::nullopt);
        EXPECT_TRUE(files().contains(labelFile("shot"))) << name;
        EXPECT_EQ(files().filter(QRegularExpression("^shot-")), files()) << name;
    }
}

}  // namespace
