#pragma once
// The main window as the window tests need it.
#include "foundation/Configuration.h"
#include "foundation/ui/DisplayMemoForm.h"
#include "foundation/ui/ImageUnit.h"
#include "platform/core/Clock.h"
#include "platform/ui/FakeServices.h"
#include "platform/ui/RichView.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/main/Startup.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QMouseEvent>
#include <memory>

namespace qvtest {

// The windows a test made with qv::CreateWindows, found by stage name, as
// the program's start-up shows and hides them.
class StageWindows final : public qv::ProgramWindows
{
public:
    void showWindow(Window window) override
    {
        static const char *const names[] = {"SimpleSearch", "AdvancedSearch", "ByReference", "Customization",
                                            "InspectFile"};
        if (QWidget *w = qv::StartupWidget(QString::fromLatin1(names[int(window)])))
            w->show();
    }
    void hideWindows() override
    {
        for (const char *stage :
             {"Customization", "SimpleSearch", "AdvancedSearch", "ByReference", "ScriptPlay", "DisplayMemo", "Download",
              "DirectoryPicker", "InspectFile", "MenuFrm", "CodecDownload"})
            if (QWidget *w = qv::StartupWidget(QString::fromLatin1(stage)))
                w->hide();
    }
};

// One fake 1920x1040 display, a settings model, the information window and a
// created main window of the given size, not yet shown.
inline std::unique_ptr<qv::TViewer> makeViewer(qv::ScopedFakeServices &fakes, int width, int height)
{
    fakes.displays.value.displays = {qv::DisplayRect{0, 0, 1920, 1040}};
    fakes.displays.value.primary = 0;
    qv::EnsureConfiguration();
    qv::DisplayMemo = qv::TBase::Make<qv::TDisplayMemo>();
    auto viewer = std::make_unique<qv::TViewer>();
    static StageWindows windows;
    viewer->attach<qv::ProgramWindows>(&windows);
    viewer->resize(width, height);
    viewer->FormCreate();
    return viewer;
}

inline void showViewer(qv::TViewer &viewer)
{
    viewer.show();
    QApplication::processEvents();
}

// The panels' button pictures, made as the program makes them before the main
// window, for one test; forgotten again when it ends.
class ScopedPictures
{
public:
    ScopedPictures() { qv::Data = new qv::TData; }
    ~ScopedPictures()
    {
        delete qv::Data;
        qv::Data = nullptr;
    }
    ScopedPictures(const ScopedPictures &) = delete;
    ScopedPictures &operator=(const ScopedPictures &) = delete;
};

// Frees the window and undoes what makeViewer set process-wide.
inline void dropViewer(std::unique_ptr<qv::TViewer> &viewer)
{
    viewer.reset();
    delete qv::DisplayMemo;
    qv::DisplayMemo = nullptr;
    qv::ResetConfigurationForTests();
    qv::TBase::SetMainWindow(nullptr);
    qv::setCurrentClock(nullptr);
}

// Pumps until cond holds (a guard against a hang, not a timing).
template <class F>
bool waitFor(F cond, int ms = 120000)
{
    const QDeadlineTimer guard(ms);
    while (!cond() && !guard.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    QApplication::processEvents();
    return cond();
}

inline void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// A viewport point on item `item` of the view's root document (scrolled
// into sight first, which moves the caret there); false when it shows nowhere.
inline bool richItemPoint(qv::RichView *view, int item, QPoint &point)
{
    qv::RichPos at;
    at.item = item;
    view->setCaret(at);
    view->ensureCursorVisible();
    QApplication::processEvents();
    QWidget *vp = view->viewport();
    for (int y = 1; y < vp->height(); y += 2) {
        for (int x = 1; x < vp->width(); x += 2) {
            const qv::RichPos p = view->posAt(QPoint(x, y));
            if (p.isValid() && p.item == item && p.cells.isEmpty()) {
                point = QPoint(x, y);
                return true;
            }
        }
    }
    return false;
}

// Clicks item `item` of the view where it shows (scrolled into sight
// first), as a person does; false when it shows nowhere.
inline bool clickRichItem(qv::RichView *view, int item)
{
    QPoint point;
    if (!richItemPoint(view, item, point))
        return false;
    QWidget *vp = view->viewport();
    const QPointF local(point), global(vp->mapToGlobal(point));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &release);
    settle();
    return true;
}

} // namespace qvtest
