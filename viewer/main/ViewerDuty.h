#pragma once
// A main-window duty: one job of the main window (the Open tab, the book and
// load hosts; later kept tabs, the status check, help, the timer, media play,
// menus, the clipboard) kept out of TViewer in a class of its own, in its own
// sub-folder of viewer/. The rules every duty follows:
//  - It derives from ViewerDuty<Itself> (with Q_OBJECT), so it is a child of
//    the main window, lives as long as the window, and is found with
//    `Duty::of(viewer)`. It is made once: by the program's wiring
//    (app/ProgramStages.cpp) or on first use.
//  - It owns its state; TViewer holds none of it.
//  - It reaches the window through the window's commands and accessors, never
//    through new public fields or hooks on TViewer.
//  - Where the window itself calls the duty, the window declares a small
//    interface in viewer/main/ViewerPeers.h; the duty implements it and
//    attaches itself (`viewer->attach<Interface>(this)`); the window skips an
//    interface nobody attached.
#include <QObject>

namespace qv {

class TViewer;

// What every duty shares: the main window deletes its duties while it is
// still whole, so their destructors may call it.
class ViewerDutyBase : public QObject
{
protected:
    using QObject::QObject;
};

template <class Self>
class ViewerDuty : public ViewerDutyBase
{
public:
    // The duty attached to the main window, or null.
    static Self *of(const QObject *viewer)
    {
        return viewer ? viewer->findChild<Self *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    }

    // The main window it belongs to.
    TViewer *viewer() const { return viewer_; }

protected:
    // viewer: the main window (QObject parent; must be a TViewer).
    template <class Viewer>
    explicit ViewerDuty(Viewer *viewer) : ViewerDutyBase(viewer), viewer_(viewer)
    {}

private:
    TViewer *const viewer_;
};

} // namespace qv
