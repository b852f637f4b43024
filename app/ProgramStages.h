#pragma once
// The windows the program creates at start-up, in their order, and the
// wiring of the main window to the windows built above it.

#include "viewer/main/Startup.h"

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

} // namespace qv
