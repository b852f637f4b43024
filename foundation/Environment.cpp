#include "foundation/Environment.h"

#include "platform/core/Clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace qv {

namespace {
Environment *g_installed = nullptr;

QString xdgRoot(const char *var, const QString &fallbackBelowHome)
{
    // Relative values are invalid by the XDG rules and are ignored.
    const QString v = qEnvironmentVariable(var);
    if (!v.isEmpty() && QDir::isAbsolutePath(v))
        return QDir::cleanPath(v);
    return QDir::cleanPath(QDir::homePath() + QLatin1Char('/') + fallbackBelowHome);
}
} // namespace

Environment::~Environment() = default;

Environment &Environment::current()
{
    static SystemEnvironment system;
    return g_installed ? *g_installed : system;
}

void Environment::install(Environment *env)
{
    g_installed = env;
}

QString SystemEnvironment::programFile() const
{
    // Before the application object exists (start-up choices made ahead of
    // it), the running program's file as the system names it.
    if (!QCoreApplication::instance())
        return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return QDir::fromNativeSeparators(QCoreApplication::applicationFilePath());
}

QString SystemEnvironment::userDataRoot() const
{
    return xdgRoot("XDG_CONFIG_HOME", QStringLiteral(".config"));
}

QString SystemEnvironment::sharedDataRoot() const
{
    return xdgRoot("XDG_DATA_HOME", QStringLiteral(".local/share"));
}

QString SystemEnvironment::currentFolder() const
{
    return QDir::currentPath();
}

QDateTime SystemEnvironment::now() const
{
    return currentClock().now();
}

ScopedEnvironment::ScopedEnvironment(Environment *env) : previous_(g_installed)
{
    g_installed = env;
}

ScopedEnvironment::~ScopedEnvironment()
{
    g_installed = previous_;
}

} // namespace qv
