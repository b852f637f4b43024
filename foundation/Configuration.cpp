/*
 * Holds the process-wide configuration: g_configuration owns it and Configuration points to it,
 * created by the first EnsureConfiguration with RecordVolume set one year after the environment's
 * current time. SettingsChange::run runs one named step after another until a step throws, then
 * keeps that exception and refuses every later step.
 */
#include "foundation/Configuration.h"

#include "foundation/Environment.h"
#include "foundation/IniStrings.h"

#include <QCoreApplication>
#include <QThread>

namespace qv {

namespace {
std::unique_ptr<TConfiguration> g_configuration;
}

TConfiguration *Configuration = nullptr;

TConfiguration::TConfiguration() : LastUpdtCk(std::make_unique<IniString>(QStringLiteral("LastUpdtCk"))) {}

TConfiguration::~TConfiguration() = default;

void TConfiguration::replaceLastUpdtCk(std::unique_ptr<IniString> record)
{
    Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread());
    // A null record is replaced by a fresh one, so LastUpdtCk is never left null.
    if (!record)
        record = std::make_unique<IniString>(QStringLiteral("LastUpdtCk"));
    LastUpdtCk = std::move(record);
}

std::unique_ptr<TConfiguration> MakeConfiguration(const QDateTime &now)
{
    auto c = std::make_unique<TConfiguration>();
    c->RecordVolume = now.addYears(1);
    return c;
}

TConfiguration &EnsureConfiguration()
{
    if (!Configuration) {
        g_configuration = MakeConfiguration(Environment::current().now());
        Configuration = g_configuration.get();
    }
    return *Configuration;
}

bool SettingsChange::run(const QString &step, const std::function<void()> &work)
{
    // After a failure every later step is skipped, and at keeps the name of the step that failed.
    if (failure)
        return false;
    at = step;
    try {
        work();
    } catch (...) {
        // Listeners run inside a signal: nothing may leave them.
        failure = std::current_exception();
        return false;
    }
    return true;
}

ConfigurationEvents &ConfigurationEvents::instance()
{
    static ConfigurationEvents events;
    return events;
}

void ResetConfigurationForTests()
{
    // The pointer is cleared with the object, so the next EnsureConfiguration builds a new
    // configuration.
    Configuration = nullptr;
    g_configuration.reset();
}

} // namespace qv
