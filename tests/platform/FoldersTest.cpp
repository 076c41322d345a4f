/*
 * Checks that each folder function follows its XDG variable when the value is an absolute path,
 * and otherwise falls back to a default under the home folder.
 */
#include "platform/Folders.h"

#include <QDir>
#include <gtest/gtest.h>

#include "support/Undo.h"

using platform::Folders;

namespace {

TEST(Folders, XdgVariablesWhenAbsoluteElseHomeDefaults) {
    struct Case {
        const char* variable;
        QByteArray value;
        // A function pointer lets one table cover all three folders.
        QString (*folder)();
        QString expected;
    };
    const QString home = QDir::homePath();
    // A relative value counts as unset, and a trailing slash is dropped: /tmp/qv-data/ gives
    // /tmp/qv-data.
    const std::vector<Case> cases{
        {"XDG_STATE_HOME", "/tmp/qv-state", Folders::logs, "/tmp/qv-state"},
        {"XDG_STATE_HOME", "relative/state", Folders::logs, home + "/.local/state"},
        {"XDG_STATE_HOME", "", Folders::logs, home + "/.local/state"},
        {"XDG_DATA_HOME", "/tmp/qv-data/", Folders::applicationSupport, "/tmp/qv-data"},
        {"XDG_DATA_HOME", "", Folders::applicationSupport, home + "/.local/share"},
        {"XDG_CONFIG_HOME", "/tmp/qv-config", Folders::config, "/tmp/qv-config"},
        {"XDG_CONFIG_HOME", "", Folders::config, home + "/.config"},
    };
    for (const Case& c : cases) {
        ScopedEnv variable(c.variable, c.value);
        EXPECT_EQ(c.folder(), c.expected) << c.variable << "=" << c.value.constData();
    }
}

}  // namespace
