#include "platform/Folders.h"

#include <QDir>
#include <gtest/gtest.h>

using platform::Folders;

namespace {

struct EnvGuard {
    QByteArray name, old;
    bool had;
    EnvGuard(const char* n, const QByteArray& value) : name(n), old(qgetenv(n)), had(qEnvironmentVariableIsSet(n)) {
        qputenv(n, value);
    }
    ~EnvGuard() { had ? qputenv(name, old) : qunsetenv(name); }
};

TEST(Folders, XdgVariablesWhenAbsoluteElseHomeDefaults) {
    struct Case {
        const char* variable;
        QByteArray value;
        QString (*folder)();
        QString expected;
    };
    const QString home = QDir::homePath();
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
        EnvGuard guard(c.variable, c.value);
        EXPECT_EQ(c.folder(), c.expected) << c.variable << "=" << c.value.constData();
    }
}

}  // namespace
