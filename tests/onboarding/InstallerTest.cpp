// Where this copy lives and which running copy it defers to.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "onboarding/Installer.h"
#include "platform/Bundle.h"
#include "support/TestBundle.h"

namespace {

TEST(Installer, InApplicationsIsAPrefixTestOnTheResolvedPath) {
    const QString home = QDir::homePath();
    QDir().mkpath(home + "/Downloads/Quorvane.app");
    QDir().mkpath(home + "/Applications");
    QFile::link(home + "/Downloads/Quorvane.app", home + "/Applications/Linked.app");
    const struct {
        QString path;
        bool inside;
    } cases[] = {
        {"/Applications/Quorvane.app", true},
        {"/Applications/Tools/Quorvane.app", true},
        {"/Applications2/Quorvane.app", false},
        {"/Applications", false},
        {home + "/Applications/Quorvane.app", true},
        {home + "/Applications/Linked.app", false},  // points into Downloads
        {home + "/Downloads/Quorvane.app", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Installer::isInApplications(c.path), c.inside) << c.path.toStdString();
}

TEST(Installer, TheBuiltBundleLivesOutsideTheApplicationsFolders) {
    EXPECT_EQ(Installer::bundleURL(), platform::Bundle::path());
    EXPECT_FALSE(Installer::isInApplications());
}

TEST(Installer, ACopyOutsideTheApplicationsFoldersDefersToTheOldestOtherCopy) {
    EXPECT_EQ(Installer::runningCopyToDeferTo(), std::nullopt);
    const QString identifier = platform::Bundle::info("CFBundleIdentifier").toString();
    TestBundle downloads("Quorvane.app", identifier, TestBundle::Executable::sleeper);
    TestBundle disk("Quorvane.app", identifier, TestBundle::Executable::sleeper);
    const qint64 first = downloads.run();
    disk.run();
    const auto copy = Installer::runningCopyToDeferTo();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->pid, first);
    EXPECT_EQ(copy->bundlePath, QFileInfo(downloads.path()).canonicalFilePath());
}

}  // namespace
