// The program's entry point: the application object behind the exception
// boundary, the start-up stages, the event loop, the end, and the process's
// end without the libraries' exit handlers.
#include "app/ProgramStages.h"
#include "platform/core/ProcessEnd.h"
#include "platform/media/MediaBackend.h"
#include "platform/ui/Application.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/styles/ViewerStyles.h"
#ifdef QV_HAVE_WEBENGINE
#include "app/EngineChoice.h"
#include "foundation/Environment.h"
#include "platform/webengine/WebEngineView.h"
#endif

#include <QApplication>

namespace {

int runProgram(int argc, char **argv)
{
    qv::PreferFfmpegMediaBackend();
#ifdef QV_HAVE_WEBENGINE
    qv::InstallWebEngine(qv::WebEngineChosenInSettings(qv::Environment::current()));
#endif
    qv::Application app(argc, argv);
    // A log-out or a service manager ends the program as its user would.
    qv::InstallSystemEnd();
    int rc = 0;
    {
        const auto stages = qv::ProgramStages([&app] {
            app.setApplicationName(QStringLiteral("Quorvellanthine"));
            // Secondary windows must not keep the program alive: the main
            // window's close ends it.
            app.setQuitOnLastWindowClosed(false);
            qv::InstallFontSubstitutes();
            // Anything caught at the event loop's boundary is logged and the loop goes on.
            qv::InstallUncaughtLog();
        });
        rc = qv::RunStartup(stages, [&app] { return qv::RunProgramLoop(app.arguments().mid(1)); });
    }
    qv::EndProgram();
    return rc;
}

} // namespace

int main(int argc, char **argv)
{
    // Everything of ours has ended once runProgram returns; the libraries'
    // exit handlers are left out (see EndProcess).
    return qv::EndProcess(runProgram(argc, argv));
}
