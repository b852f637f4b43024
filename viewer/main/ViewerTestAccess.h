#pragma once
// The main window's private state as tests and benchmarks reach it: each
// call returns one of the window's groups of fields. The program never
// includes this.
#include "viewer/main/QuorvRV.h"

namespace qv {

struct ViewerTestAccess {
    static auto &frame(TViewer &v) { return v.frame_; }
    static auto &utility(TViewer &v) { return v.utility_; }
    static auto &loading(TViewer &v) { return v.loading_; }
    static auto &play(TViewer &v) { return v.play_; }
    static auto &commands(TViewer &v) { return v.commands_; }
    static auto &startup(TViewer &v) { return v.startup_; }
    static auto &help(TViewer &v) { return v.help_; }
    static auto &panels(TViewer &v) { return v.panels_; }
    static auto &shutdown(TViewer &v) { return v.shutdown_; }
    static QList<Book *> &books(TViewer &v) { return v.books_; }
};

} // namespace qv
