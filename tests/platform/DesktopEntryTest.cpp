// The desktop entry and activation file written for a bundle, read back by the programs that
// use them: GLib's key-file and command-line parsers, and xdg-open.
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include "platform/DesktopEntry.h"
#include "support/EventLoop.h"
#include "support/TestBundle.h"
#include "support/TestFiles.h"
#include "support/TestVolume.h"

namespace {

namespace DesktopEntry = platform::DesktopEntry;

// The Exec key as GLib launches it: the key file's string, split as a command line, each
// argument's field codes expanded ("%%" is "%").
QStringList execAsGLibReadsIt(const QString& entry) {
    // GLib undoes the key file's escapes and then the shell quoting; the script turns %% into %,
    // leaves %u as it is, and prints one argument a line.
    const char* script =
        "import sys\n"
        "from gi.repository import GLib\n"
        "k = GLib.KeyFile()\n"
        "k.load_from_file(sys.argv[1], GLib.KeyFileFlags.NONE)\n"
        "ok, argv = GLib.shell_parse_argv(k.get_string('Desktop Entry', 'Exec'))\n"
        "for a in argv: print(a.replace('%%', '%'))\n";
    QProcess python;
    python.start("/usr/bin/python3", {"-c", script, entry});
    python.waitForFinished(10000);
    return QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

TEST(DesktopEntry, ExecKeepsEveryCharacterOfAnAwkwardBundlePath) {
    const QString base = QDir::homePath() + "/odd";
    for (const QString& name : {QString("My \"Q\" $HOME `x` 50% \\ back.app"), QString("It's plain.app")}) {
        const QString bundle = base + "/" + name;
        ASSERT_TRUE(QDir().mkpath(bundle));
        ASSERT_TRUE(DesktopEntry::registerBundle(bundle));
        EXPECT_EQ(execAsGLibReadsIt(DesktopEntry::entryPath()), QStringList({bundle + "/quorvane", "%u"}))
            << name.toStdString();
        EXPECT_EQ(readText(DesktopEntry::activationPath()), "[D-BUS Service]\nName=app.quorvane.Quorvane\nExec='" +
                                                                QString(bundle).replace("'", "'\\''") + "/quorvane'\n");
    }
}

TEST(DesktopEntry, APathWithALineBreakWritesNothing) {
    // An earlier test may have left an entry behind, and the check below would find that one.
    QFile::remove(DesktopEntry::entryPath());
    // Written as it is, the line break would start a second Exec line.
    EXPECT_FALSE(DesktopEntry::registerBundle(QDir::homePath() + "/bad\nExec=/bin/false"));
    EXPECT_FALSE(QFile::exists(DesktopEntry::entryPath()));
}

TEST(DesktopEntry, AFullDiskLeavesTheEntryThatWasThereWhole) {
    TestVolume volume(QFileInfo(DesktopEntry::entryPath()).absolutePath());
    if (!volume.mounted()) GTEST_SKIP() << "no right to mount a small volume";
    const QString before = QDir::homePath() + "/Before.app", after = QDir::homePath() + "/After.app";
    ASSERT_TRUE(QDir().mkpath(before) && QDir().mkpath(after));
    ASSERT_TRUE(DesktopEntry::registerBundle(before));
    const QString written = readText(DesktopEntry::entryPath());
    ASSERT_TRUE(written.contains(before + "/quorvane"));
    ASSERT_TRUE(volume.fill());

    EXPECT_FALSE(DesktopEntry::registerBundle(after));
    EXPECT_EQ(readText(DesktopEntry::entryPath()), written);
}

TEST(DesktopEntry, XdgOpenStartsTheBundleWithAQuorvaneLink) {
    TestBundle bundle("Linked.app", "test.quorvane.linked", TestBundle::Executable::recorder);
    ASSERT_TRUE(DesktopEntry::registerBundle(bundle.path()));
    const auto isDefault = [] {
        QProcess query;
        query.start("xdg-mime", {"query", "default", "x-scheme-handler/quorvane"});
        query.waitForFinished(5000);
        return query.readAllStandardOutput().trimmed() == "quorvane.desktop";
    };
    // xdg-open follows the default handler, so it is run only once the query names this entry.
    ASSERT_TRUE(spinUntil(isDefault, 10000));

    QProcess::execute("xdg-open", {"quorvane://speak?text=Hello"});
    // The program may start after xdg-open has returned, so its record is awaited.
    ASSERT_TRUE(spinUntil([&] { return !bundle.recordedArguments().isEmpty(); }, 10000));
    EXPECT_EQ(bundle.recordedArguments(), QStringList({"quorvane://speak?text=Hello"}));
}

}  // namespace

TEST(DesktopEntry, TheEntryNamesTheIconItInstallsInTheUsersIconTheme) {
    TestBundle bundle("Iconic.app", "test.quorvane.iconic", TestBundle::Executable::recorder);
    const QByteArray svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\">"
        "<rect x=\"4\" y=\"4\" width=\"56\" height=\"56\" rx=\"12\" fill=\"#6a5cff\"/></svg>\n";
    writeFile(bundle.path() + "/Resources/AppIcon.svg", svg);
    QDir(DesktopEntry::iconFolder()).removeRecursively();

    ASSERT_TRUE(DesktopEntry::registerBundle(bundle.path()));
    EXPECT_TRUE(readText(DesktopEntry::entryPath()).contains("\nIcon=quorvane\n"));
    EXPECT_EQ(DesktopEntry::iconFolder(),
              QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/icons/hicolor");
    EXPECT_EQ(readFile(DesktopEntry::iconFolder() + "/scalable/apps/quorvane.svg"), svg);
    for (int side : {48, 128, 256}) {
        const QImage picture(DesktopEntry::iconFolder() + QString("/%1x%1/apps/quorvane.png").arg(side));
        EXPECT_EQ(picture.size(), QSize(side, side)) << side;
    }
    // The desktop's icon lookup finds it by the entry's name.
    const QStringList searchPaths = QIcon::themeSearchPaths();
    const QString theme = QIcon::themeName();
    QIcon::setThemeSearchPaths({DesktopEntry::iconFolder().section('/', 0, -2), "/usr/share/icons"});
    QIcon::setThemeName("hicolor");
    EXPECT_FALSE(QIcon::fromTheme("quorvane").isNull());
    QIcon::setThemeSearchPaths(searchPaths);
    QIcon::setThemeName(theme);
}
