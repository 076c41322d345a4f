// The desktop entry and activation file written for a bundle, read back by the programs that
// use them: GLib's key-file and command-line parsers, and xdg-open.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include "platform/DesktopEntry.h"
#include "support/EventLoop.h"
#include "support/TestBundle.h"

namespace {

namespace DesktopEntry = platform::DesktopEntry;

QString readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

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
    // The first name holds double quotes, a dollar sign, backquotes, a percent sign and a
    // backslash, the second a single quote; the two file formats quote them in different ways.
    for (const QString& name : {QString("My \"Q\" $HOME `x` 50% \\ back.app"), QString("It's plain.app")}) {
        const QString bundle = base + "/" + name;
        ASSERT_TRUE(QDir().mkpath(bundle));
        ASSERT_TRUE(DesktopEntry::registerBundle(bundle));
        // A percent sign in the path has to be doubled in the entry: 50% is written 50%% and comes
        // back as 50%. The place for the link stays as the argument %u.
        EXPECT_EQ(execAsGLibReadsIt(DesktopEntry::entryPath()), QStringList({bundle + "/quorvane", "%u"})) << name.toStdString();
        // Inside single quotes only the single quote itself needs care: it closes the string, adds
        // an escaped quote and opens the string again, so It's becomes 'It'\''s.
        EXPECT_EQ(readAll(DesktopEntry::activationPath()),
                  "[D-BUS Service]\nName=app.quorvane.Quorvane\nExec='" + QString(bundle).replace("'", "'\\''") +
                      "/quorvane'\n");
    }
}

TEST(DesktopEntry, APathWithALineBreakWritesNothing) {
    // An earlier test may have left an entry behind, and the check below would find that one.
    QFile::remove(DesktopEntry::entryPath());
    // Written as it is, the line break would start a second Exec line.
    EXPECT_FALSE(DesktopEntry::registerBundle(QDir::homePath() + "/bad\nExec=/bin/false"));
    EXPECT_FALSE(QFile::exists(DesktopEntry::entryPath()));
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
