// The autostart entry that stands for opening at login, in the test's private config folder.
#include <QFile>
#include <gtest/gtest.h>

#include "platform/LoginItem.h"
#include "support/TestBundle.h"
#include "support/TestFiles.h"

namespace {

namespace LoginItem = platform::LoginItem;
using Status = LoginItem::Status;

TEST(LoginItem, RegisterStatusAndUnregister) {
    // Also clears what an earlier test may have left, so the status below starts from a known
    // state. For these calls nullopt means success.
    ASSERT_EQ(LoginItem::unregister(), std::nullopt);  // nothing there is no failure
    EXPECT_EQ(LoginItem::status(), Status::notRegistered);
    {
        // The inner scope removes the bundle while its entry stays behind; that is what separates
        // notFound from notRegistered afterwards.
        TestBundle bundle("With Space.app", "test.quorvane.login", TestBundle::Executable::sleeper);
        ASSERT_EQ(LoginItem::registerBundle(bundle.path()), std::nullopt);
        EXPECT_EQ(LoginItem::status(), Status::enabled);
        EXPECT_EQ(LoginItem::logName(LoginItem::status()), "on");
    }
    // The bundle is gone with its folder.
    EXPECT_EQ(LoginItem::status(), Status::notFound);
    EXPECT_EQ(LoginItem::logName(Status::notFound), "off (not found)");
    ASSERT_EQ(LoginItem::unregister(), std::nullopt);
    EXPECT_EQ(LoginItem::status(), Status::notRegistered);
    EXPECT_EQ(LoginItem::logName(Status::notRegistered), "off");
}

TEST(LoginItem, AHiddenEntryIsOff) {
    TestBundle bundle("Hidden.app", "test.quorvane.login", TestBundle::Executable::sleeper);
    ASSERT_EQ(LoginItem::registerBundle(bundle.path()), std::nullopt);
    QFile entry(LoginItem::entryPath());
    // Appending keeps the registered entry as it is and adds one key after its last line.
    ASSERT_TRUE(entry.open(QIODevice::Append));
    entry.write("Hidden=true\n");
    // Closing flushes the line to disk, where status() has to find it.
    entry.close();
    EXPECT_EQ(LoginItem::status(), Status::notRegistered);
    LoginItem::unregister();
}

TEST(LoginItem, WithoutTryExecTheProgramIsExecsFirstWord) {
    TestBundle bundle("With Space.app", "test.quorvane.login", TestBundle::Executable::sleeper);
    const QString program = bundle.executable();
    QString spaced = program;
    // "With Space.app" is written to the file as "With\sSpace.app" and has to be turned back
    // before the program is looked up.
    spaced.replace(' ', "\\s");  // the key file's escape for a blank
    const struct {
        QString keys;
        Status status;
    } cases[] = {
        {"Exec=\"" + program + "\"\n", Status::enabled},
        {"Exec=\"" + program + "\" %u\n", Status::enabled},
        {"Exec=\"" + spaced + "\"\n", Status::enabled},
        {"Exec=sh -c true\n", Status::enabled},  // a bare name is looked for on the PATH
        {"Exec=/nowhere/quorvane\n", Status::notFound},
        {"TryExec=/nowhere/quorvane\nExec=\"" + program + "\"\n", Status::notFound},  // TryExec counts first
        {"Name=Quorvane\n", Status::notFound},
    };
    for (const auto& c : cases) {
        // The entry is written directly, without registerBundle, so a case depends on nothing but
        // its own keys. The last case has neither Exec nor TryExec: the entry exists but leads to
        // no program, hence notFound and not notRegistered.
        writeFile(LoginItem::entryPath(), ("[Desktop Entry]\nType=Application\n" + c.keys).toUtf8());
        EXPECT_EQ(LoginItem::status(), c.status) << c.keys.toStdString();
    }
    LoginItem::unregister();
}

}  // namespace
