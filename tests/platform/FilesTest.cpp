// Putting a staged folder in another's place, on real folders: in one step, and by moves where
// the file system cannot swap, with the old copy put back when the move fails.
#include "platform/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/TestFiles.h"
#include "support/TestVolume.h"
#include "support/Warnings.h"

namespace {

namespace Files = platform::Files;

class FilesTest : public testing::Test {
protected:
    void SetUp() override {
        writeFile(target() + "/quorvane", "old");
        writeFile(staged() + "/quorvane", "new");
    }
    QString target() const { return dir.path() + "/Quorvane.app"; }
    QString staged() const { return dir.path() + "/.Quorvane (update).app"; }
    QString aside() const { return dir.path() + "/.Quorvane (replaced).app"; }
    QStringList left() const {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir dir;
};

TEST_F(FilesTest, ReplaceSwapsInOneStepAndRemovesTheOldCopy) {
    EXPECT_EQ(Files::replace(staged(), target(), aside()), std::nullopt);
    EXPECT_EQ(readFile(target() + "/quorvane"), "new");
    EXPECT_EQ(left(), QStringList{"Quorvane.app"});
}

TEST_F(FilesTest, ALinkThatLeadsNowhereExistsAndRemoveAllTakesAFolderWhole) {
    const QString link = dir.path() + "/link";
    ASSERT_TRUE(QFile::link(dir.path() + "/nowhere", link));
    EXPECT_TRUE(Files::exists(link));
    EXPECT_FALSE(QFileInfo::exists(link)) << "Qt follows the link";
    EXPECT_EQ(Files::removeAll(target()), std::nullopt);
    EXPECT_FALSE(Files::exists(target()));
    EXPECT_EQ(Files::removeAll(target()), std::nullopt) << "nothing there is no failure";
}

// The old copy holds a read-only volume, so it cannot be removed once it is swapped out.
TEST_F(FilesTest, AnOldCopyThatCannotBeRemovedIsLoggedAndTheSwapStands) {
    TestVolume volume(target() + "/Resources");
    if (!volume.mounted()) GTEST_SKIP() << "making a read-only folder needs the right to mount";
    writeFile(target() + "/Resources/voice", "weights");
    ASSERT_TRUE(volume.setReadOnly(true));
    Warnings warnings;
    EXPECT_EQ(Files::replace(staged(), target(), aside()), std::nullopt);
    ::umount2(QFile::encodeName(staged() + "/Resources").constData(), MNT_DETACH);  // it moved with the old copy
    EXPECT_EQ(readFile(target() + "/quorvane"), "new");
    ASSERT_FALSE(warnings.seen().isEmpty());
    EXPECT_TRUE(warnings.seen()[0].startsWith("files: could not remove " + staged() + " ("))
        << warnings.seen()[0].toStdString();
}

TEST_F(FilesTest, ReplacingByMovesPutsTheStagedCopyInPlace) {
    writeFile(aside() + "/stale", "from an earlier swap");
    EXPECT_EQ(Files::replaceByMoving(staged(), target(), aside()), std::nullopt);
    EXPECT_EQ(readFile(target() + "/quorvane"), "new");
    EXPECT_EQ(left(), QStringList{"Quorvane.app"});
}

TEST_F(FilesTest, ReplacingByMovesPutsTheOldCopyBackWhenTheMoveFails) {
    QTemporaryDir elsewhere;
    TestVolume volume(elsewhere.path());
    const struct {
        const char* what;
        QString staged;
        bool needsVolume;
    } cases[] = {
        {"staged copy gone", dir.path() + "/.Quorvane (missing).app", false},
        {"staged copy on another file system", elsewhere.path() + "/Quorvane.app", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsVolume && !volume.mounted()) continue;  // mounting needs root
        if (c.needsVolume) writeFile(c.staged + "/quorvane", "new");
        const std::optional<QString> error = Files::replaceByMoving(c.staged, target(), aside());
        ASSERT_TRUE(error.has_value());
        EXPECT_FALSE(error->isEmpty());
        EXPECT_EQ(readFile(target() + "/quorvane"), "old");
        EXPECT_FALSE(QFileInfo::exists(aside()));
    }
}

}  // namespace
