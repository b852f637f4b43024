/*
 * Checks the system environment's XDG folder lookup, and that ScopedEnvironment swaps the current
 * provider only for its own scope.
 */
#include "foundation/Environment.h"

#include <gtest/gtest.h>

#include <QDir>

using qv::Environment;

// A trailing slash is dropped. A relative XDG value is ignored just like an unset one, and the
// home-based default is used instead. The old values are saved first and put back at the end.
TEST(Environment, XdgRootsFollowVariablesAndIgnoreRelativeValues)
{
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qv::SystemEnvironment sys;

    qputenv("XDG_CONFIG_HOME", "/tmp/qv-cfg/");
    qputenv("XDG_DATA_HOME", "/tmp/qv-data");
    EXPECT_EQ(sys.userDataRoot(), QStringLiteral("/tmp/qv-cfg"));
    EXPECT_EQ(sys.sharedDataRoot(), QStringLiteral("/tmp/qv-data"));

    qputenv("XDG_CONFIG_HOME", "relative/cfg");
    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(sys.userDataRoot(), QDir::homePath() + QStringLiteral("/.config"));
    EXPECT_EQ(sys.sharedDataRoot(), QDir::homePath() + QStringLiteral("/.local/share"));

    // qgetenv gives a null QByteArray for an unset variable, so such a variable is unset again
    // rather than set to an empty value.
    for (const auto &[name, old] : {std::pair{"XDG_CONFIG_HOME", oldConfig}, std::pair{"XDG_DATA_HOME", oldData}}) {
        if (old.isNull())
            qunsetenv(name);
        else
            qputenv(name, old);
    }
}

TEST(Environment, ScopedProviderIsRestored)
{
    Environment *real = &Environment::current();
    qv::FixedEnvironment fake;
    fake.program = QStringLiteral("/opt/q/quorvellanthine");
    {
        qv::ScopedEnvironment guard(&fake);
        EXPECT_EQ(Environment::current().programFile(), fake.program);
    }
    // After the scope ends, current() is the very object it was before, not just an equal one.
    EXPECT_EQ(&Environment::current(), real);
}
