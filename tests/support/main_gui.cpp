#include <QApplication>
#include <gtest/gtest.h>

#include "platform/core/Threads.h"
#include "platform/media/MediaBackend.h"
#include "tests/support/SanitizerDefaults.h"

int main(int argc, char **argv)
{
    // No test may reach the maker's server: a closed local port stands in for it.
    qputenv("QUORVEL_UPDATE_SERVER", "http://127.0.0.1:9/");
    qv::PreferFfmpegMediaBackend();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    // A book load or background job a test left ending must be gone before
    // the application object is.
    qv::waitForWorkers(30000);
    return rc;
}
