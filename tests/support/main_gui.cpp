#include <QApplication>
#include <gtest/gtest.h>

#include "platform/core/Threads.h"
#include "platform/media/MediaBackend.h"
#include "platform/ui/InputGuards.h"
#include "tests/support/SanitizerDefaults.h"
#include "tests/support/lib/NoServer.h"

int main(int argc, char **argv)
{
    // No test may reach the maker's server: a port of this process where no
    // server can answer stands in for it.
    qputenv("QUORVEL_UPDATE_SERVER", qvtest::noServerUrl().toUtf8());
    qv::PreferFfmpegMediaBackend();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // As the program's application object does.
    qv::InstallInputHold();
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    // A book load or background job a test left ending must be gone before
    // the application object is.
    qv::waitForWorkers(30000);
    return rc;
}
