#include "viewer/main/ViewerServices.h"

#include <QCoreApplication>

namespace qv {

void ProcMsgs()
{
    try {
        QCoreApplication::processEvents();
    } catch (...) {
        // a message handler's failure must not reach the caller's loop
    }
}

QString GetBuildDateTime()
{
    return QStringLiteral("Release 2026/02/09_09:00");
}

} // namespace qv
