#pragma once
// The full web engine (Qt WebEngine) behind the web-tab browser seam.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace qv {

// Makes the engine the browser of web tabs that ask for it; the engine (a
// module of its own) is loaded by the first such tab. Call before the
// application object exists, with chosenAtStart when the settings choose the
// engine (its graphics contexts are then shared from the start; a run that
// starts without cannot start the engine). Where the engine cannot start,
// web tabs get the light viewer.
void InstallWebEngine(bool chosenAtStart = true);
// True once the engine's libraries are mapped into this process.
bool WebEngineLoaded();

// What decides whether the engine can start in this process.
struct WebEngineStartFacts {
    bool runsAsRoot = false;
    QByteArray disableSandbox; // QTWEBENGINE_DISABLE_SANDBOX
    QByteArray chromiumFlags;  // QTWEBENGINE_CHROMIUM_FLAGS
    QByteArray helperPath;     // QTWEBENGINEPROCESS_PATH
    QStringList helperPlaces;  // where the helper process is looked for without it
    std::function<bool(const QString &path)> isFile;
};
// The facts of this process.
WebEngineStartFacts CurrentWebEngineStartFacts();
// Why the engine would end the program instead of starting (the engine
// aborts the process when it cannot find its helper, and as root refuses
// to run sandboxed); empty when it can start.
QString WebEngineStartProblem(const WebEngineStartFacts &facts);

} // namespace qv
