#pragma once
// The main window module's message pump and build stamp, which other windows
// and the book engine call.

#include <QString>

namespace qv {

// Lets the platform process pending messages; anything thrown meanwhile is swallowed.
void ProcMsgs();

// The program's build stamp, shown by the book engine.
QString GetBuildDateTime();

} // namespace qv
