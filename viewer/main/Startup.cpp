/*
 * Runs the start-up stages in order, keeping each window made in a table keyed by stage name, then
 * runs the event loop whatever the stages did. StartupStage names the stage under way, and a
 * failed stage leaves it set until RunStartup clears it after the loop. Stage failures and
 * exceptions escaping the loop share one error-log path, whose own exceptions are swallowed.
 */
#include "viewer/main/Startup.h"

#include "foundation/ui/TBaseForm.h"
#include "platform/core/Clock.h"
#include "platform/core/ExceptionBoundary.h"
#include "viewer/main/StartupLog.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

namespace qv {

QString StartupStage;

namespace {
// Entries hold QPointer, so a window deleted later reads back as null rather than dangling.
QHash<QString, QPointer<QObject>> &windows()
{
    static QHash<QString, QPointer<QObject>> w;
    return w;
}

bool unlogged(const QString &stage)
{
    return stage == QLatin1String("Initialize") || stage == QLatin1String("Data") || stage == QLatin1String("Viewer");
}

void logToErrorLog(const QString &text)
{
    try {
        TBase::GetHomePath();
        TBase::ShowErr(text);
    } catch (...) {
        // nowhere left to report
    }
}
} // namespace

StartupOutcome CreateWindows(const QList<StageEntry> &stages)
{
    StartupOutcome out;
    for (const StageEntry &s : stages) {
        StartupStage = s.name;
        try {
            QObject *w = s.create ? s.create() : nullptr;
            if (w)
                windows().insert(s.name, w);
            // Counted even when create is empty or returns null; only a throw stops the count.
            ++out.created;
        } catch (...) {
            out.failedStage = s.name;
            // Failures in the first three named stages end the run without an error-log entry.
            if (!unlogged(s.name)) {
                const ExceptionTexts t = DescribeException(std::current_exception());
                logToErrorLog(WithInner(StartupTimeText(currentClock().now()) +
                                            QStringLiteral(" : Fatal error while creating ") + s.name +
                                            QStringLiteral(": "),
                                        t));
            }
            // StartupStage keeps the failed stage's name here.
            return out;
        }
    }
    StartupStage.clear();
    return out;
}

void LogUncaught(const QString &message, const QString &inner)
{
    logToErrorLog(WithInner(StartupTimeText(currentClock().now()) + QStringLiteral(" : Uncaught exception: "),
                            ExceptionTexts{message, inner}));
}

void InstallUncaughtLog()
{
    // The boundary passes only a message, so these entries never carry an inner part.
    setExceptionHandler([](const QString &message) { LogUncaught(message); });
}

int RunStartup(const QList<StageEntry> &stages, const std::function<int()> &runLoop)
{
    // The outcome is ignored, so the loop runs even after a failed stage.
    CreateWindows(stages);
    int rc = 0;
    try {
        rc = runLoop ? runLoop() : 0;
    } catch (...) {
        const ExceptionTexts t = DescribeException(std::current_exception());
        LogUncaught(t.message, t.inner);
    }
    StartupStage.clear();
    return rc;
}

QObject *StartupWindow(const QString &stage)
{
    return windows().value(stage).data();
}

QWidget *StartupWidget(const QString &stage)
{
    return qobject_cast<QWidget *>(StartupWindow(stage));
}

void ForgetStartupWindows()
{
    windows().clear();
}

} // namespace qv
