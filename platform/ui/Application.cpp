#include "platform/ui/Application.h"

#include "platform/core/ExceptionBoundary.h"
#include "platform/core/Threads.h"
#include "platform/ui/InputGuards.h"

namespace qv {

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    // Workers waiting for the main thread are let go once the loop is over.
    connect(this, &QCoreApplication::aboutToQuit, this, [] { setQuitting(true); });
    InstallInputHold();
}

Application::~Application()
{
    setQuitting(true);
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    return deliverGuarded(receiver, event);
}

bool deliverGuarded(QObject *receiver, QEvent *event)
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app)
        return false;
    bool result = false;
    // The qualified call skips our own override (no second guard).
    runGuarded([&] { result = app->QApplication::notify(receiver, event); });
    return result;
}

} // namespace qv
