#pragma once
// The windows the program creates at start-up, in their order, and the
// wiring of the main window to the windows built above it.

#include "viewer/main/Startup.h"

#include <QStringList>

#include <functional>

namespace qv {

// The stage table: "Initialize", "Data", "Viewer", "SimpleSearch",
// "AdvancedSearch", "ByReference", "ScriptPlay", "DisplayMemo", "Download",
// "MenuFrm", "Customization", "DirectoryPicker", "InspectFile", "VideoDL",
// "CodecDownload". `fault` runs before each stage's window is made (tests
// make one fail); `initialize` is the application's initialization.
QList<StageEntry> ProgramStages(const std::function<void()> &initialize,
                                const std::function<void(const QString &stage)> &fault = nullptr);

// Deletes the windows made by the stages and empties their instances.
void DestroyProgramWindows();

// The event loop after the stages: with the main window, it gets the
// command line and the loop runs until it closes. Without it the loop runs
// while a window that exists is shown, and not at all (result 1) when none
// is: nothing could ever end it. A loop the system asked to end before it
// ran (InstallSystemEnd) ends as it begins.
int RunProgramLoop(const QStringList &commandLine);

// The program's end after its loop: the jobs still running are told the
// program quits, the windows go (the main window last), and the workers
// still ending are waited for, at most waitMs. False when one was still
// running then.
bool EndProgram(int waitMs = 10000);

// The system's request to end the program (SIGTERM at a log-out, SIGINT,
// SIGHUP) ends it as the main window's close does, from the event loop,
// even with a modal box up. A second request while that close runs ends the
// process at once. Called once the application object is made.
void InstallSystemEnd();

} // namespace qv
