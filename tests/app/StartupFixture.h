#pragma once
// The start-up tests' ground: temporary program folders, one fake display,
// and everything the stages made undone afterwards.
#include "app/ProgramStages.h"
#include "foundation/Configuration.h"
#include "foundation/ui/TBaseForm.h"
#include "platform/core/ExceptionBoundary.h"
#include "platform/core/Threads.h"
#include "platform/ui/FakeServices.h"
#include "tests/support/lib/ScopedFolders.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace qvtest {

class StartupFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fakes.displays.value.displays = {qv::DisplayRect{0, 0, 1920, 1040}};
        fakes.displays.value.primary = 0;
    }
    void TearDown() override
    {
        // Ended as main ends it, so that no job outlives the windows it serves.
        qv::EndProgram(2000);
        qv::setQuitting(false);
        qv::ResetConfigurationForTests();
        qv::TBase::SetMainWindow(nullptr);
        qv::setExceptionHandler(nullptr);
        QApplication::setQuitOnLastWindowClosed(true);
    }

    qvtest::ScopedFolders folders;
    qv::ScopedFakeServices fakes;
};

} // namespace qvtest
