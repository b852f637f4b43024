#pragma once
// The main window as the window tests need it.
#include "foundation/Configuration.h"
#include "foundation/ui/DisplayMemoForm.h"
#include "platform/core/Clock.h"
#include "platform/ui/FakeServices.h"
#include "viewer/main/QuorvRV.h"

#include <QApplication>
#include <memory>

namespace qvtest {

// One fake 1920x1040 display, a settings model, the information window and a
// created main window of the given size, not yet shown.
inline std::unique_ptr<qv::TViewer> makeViewer(qv::ScopedFakeServices &fakes, int width, int height)
{
    fakes.displays.value.displays = {qv::DisplayRect{0, 0, 1920, 1040}};
    fakes.displays.value.primary = 0;
    qv::EnsureConfiguration();
    qv::DisplayMemo = qv::TBase::Make<qv::TDisplayMemo>();
    auto viewer = std::make_unique<qv::TViewer>();
    viewer->resize(width, height);
    viewer->FormCreate();
    return viewer;
}

inline void showViewer(qv::TViewer &viewer)
{
    viewer.show();
    QApplication::processEvents();
}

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

} // namespace qvtest
