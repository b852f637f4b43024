#pragma once
// The program's start-up routine: creates the windows in a fixed order,
// recording the stage before each, logs a failure after the main window, and
// runs the event loop whatever happened.

#include <QList>
#include <QString>

#include <functional>

class QObject;
class QWidget;

namespace qv {

// Name of the start-up step now running; empty once all windows exist and at the end.
extern QString StartupStage;

struct StageEntry {
    QString name;
    // Makes the window (or initializes, for the first stage); may throw.
    std::function<QObject *()> create;
};

struct StartupOutcome {
    int created = 0;     // stages that completed
    QString failedStage; // empty when all did
};

// Steps 1 to 3: each stage in order; a failure stops the rest and, unless it
// came in "Initialize", "Data" or "Viewer", is logged to the error log.
StartupOutcome CreateWindows(const QList<StageEntry> &stages);
// The whole routine: the windows, then runLoop (the event loop) in every
// case; an exception escaping it is logged. Returns the loop's result.
int RunStartup(const QList<StageEntry> &stages, const std::function<int()> &runLoop);
// The log text for anything that escapes the event loop.
void LogUncaught(const QString &message, const QString &inner = QString());
// Sends what the event loop's exception boundary catches to the error log as
// an uncaught exception; the loop goes on.
void InstallUncaughtLog();

// The windows made at start-up, by stage name (null when not made).
QObject *StartupWindow(const QString &stage);
QWidget *StartupWidget(const QString &stage);
void ForgetStartupWindows();

} // namespace qv
