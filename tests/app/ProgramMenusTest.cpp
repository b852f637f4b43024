// The program as started: the Open tab's menu glyph opens the program's menu
// window, and a line chosen with its letter runs that command.
#include "app/ProgramStages.h"

#include "foundation/Configuration.h"
#include "platform/ui/FakeServices.h"
#include "platform/ui/RichView.h"
#include "search/ByReferenceForm.h"
#include "search/SimpleSearchForm.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/lib/ScopedFolders.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/main/ViewerPeers.h"
#include "viewer/menus/MenuForm.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace qv;

TEST(ProgramMenus, OpenTabMenuGlyphShowsTheMenuAndALetterRunsItsCommand)
{
    qvtest::ScopedFolders folders;
    ScopedFakeServices fakes;
    // The fake display services report one 1920 by 1040 display as the primary one, so the started
    // program has a known screen to place its windows on.
    fakes.displays.value.displays = {DisplayRect{0, 0, 1920, 1040}};
    fakes.displays.value.primary = 0;
    RunStartup(ProgramStages({}, {}), [] {
        EXPECT_NE(Viewer->peer<PanelMenuDuty>(), nullptr);
        QWidget *glyph = Viewer->UtilityBar()->menuButton();
        EXPECT_NE(glyph, nullptr);
        EXPECT_NE(MenuForm, nullptr);
        // The EXPECTs above have already failed the test, and returning here keeps the rest from
        // using a null glyph or menu window.
        if (!glyph || !MenuForm)
            return 0;
        QTest::mouseClick(glyph, Qt::LeftButton);
        // The click's events are handled before the menu window's visibility is checked.
        QApplication::processEvents();
        EXPECT_TRUE(MenuForm->isVisible());
        EXPECT_EQ(MenuForm->LineTexts().value(0), QStringLiteral("  Exit"));
        // The letter is typed into the menu's text box, which picks the line that this letter
        // chooses; the next check shows the Search line, with its Ctrl-S shortcut, is selected.
        QTest::keyClick(MenuForm->Memo, 's');
        EXPECT_EQ(MenuForm->LineTexts().value(MenuForm->Selected), QStringLiteral("  Search                  Ctrl-S"));
        QTest::keyClick(MenuForm->Memo, Qt::Key_Return);
        // Several passes of the event loop let Return run the Search command and hide the menu
        // before the checks.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        EXPECT_FALSE(MenuForm->isVisible());
        EXPECT_TRUE(SimpleSearch->isVisible());
        return 0;
    });
    // The shared state is reset so that the next test can start the program again.
    qvtest::endStartedProgram();
}

// The reference window as the program makes it: a right click on its
// reference box opens the edit menu of the menu window.
TEST(ProgramMenus, RightClickInTheReferenceWindowOpensTheMenu)
{
    qvtest::ScopedFolders folders;
    ScopedFakeServices fakes;
    fakes.displays.value.displays = {DisplayRect{0, 0, 1920, 1040}};
    fakes.displays.value.primary = 0;
    RunStartup(ProgramStages({}, {}), [] {
        EXPECT_NE(ByReference, nullptr);
        EXPECT_NE(MenuForm, nullptr);
        if (!ByReference || !MenuForm)
            return 0;
        ByReference->show();
        QApplication::processEvents();
        RichView *box = ByReference->Memo1;
        EXPECT_NE(box, nullptr);
        if (!box)
            return 0;
        // The right click goes to the viewport at (10, 10), inside the reference box, because the
        // viewport is the part that receives its mouse events.
        QTest::mouseClick(box->viewport(), Qt::RightButton, {}, QPoint(10, 10));
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        EXPECT_TRUE(MenuForm->isVisible());
        EXPECT_TRUE(MenuForm->LineTexts().contains(QStringLiteral("A) Select All + copy")))
            << MenuForm->LineTexts().join(u'|').toStdString();
        // The menu is hidden before the program ends.
        MenuForm->hide();
        return 0;
    });
    qvtest::endStartedProgram();
}
