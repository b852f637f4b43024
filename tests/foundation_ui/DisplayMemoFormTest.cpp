/*
 * Checks the memo report window: its caption, button, size and layout when new, that a second
 * Report replaces caption and text and leaves it shown, that Return, Enter and Escape close it
 * with ModalResult 1 even from inside the text area, and that resizing keeps the button centred
 * and stores the geometry in the user settings file. Each test gets scoped folders and a new
 * window, and TearDown resets the configuration so RememberDisplay set by one test does not carry
 * into the next.
 */
#include "foundation/ui/DisplayMemoForm.h"

#include "foundation/Configuration.h"
#include "foundation/IniStrings.h"
#include "foundation/QXINIFiles.h"
#include "tests/support/lib/ScopedFolders.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace qv;

namespace {
// Several passes let events posted during an earlier pass, such as show, resize and close, also
// run before the next check.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

class DisplayMemoTest : public ::testing::Test
{
protected:
    qvtest::ScopedFolders folders;
    std::unique_ptr<TDisplayMemo> memo{TBase::Make<TDisplayMemo>()};
    void TearDown() override { ResetConfigurationForTests(); }
};
} // namespace

TEST_F(DisplayMemoTest, HasItsCaptionButtonAndLayoutWhenNew)
{
    EXPECT_EQ(memo->windowTitle(), QStringLiteral("Information"));
    EXPECT_EQ(memo->Button1->text(), QStringLiteral("&OK"));
    EXPECT_EQ(memo->size(), QSize(640, 480));
    EXPECT_EQ(memo->Memo1->geometry(), QRect(8, 8, 624, 401));
    EXPECT_EQ(memo->Button1->size(), QSize(88, 53));
    EXPECT_EQ(memo->objectName(), QStringLiteral("DisplayMemo"));
}

TEST_F(DisplayMemoTest, SecondReportReplacesCaptionAndText)
{
    memo->Report(QStringLiteral("First"), QStringLiteral("one\ntwo"));
    memo->Report(QStringLiteral("Second"), QStringLiteral("three"));
    EXPECT_EQ(memo->windowTitle(), QStringLiteral("Second"));
    EXPECT_EQ(memo->Memo1->toPlainText(), QStringLiteral("three"));
    EXPECT_TRUE(memo->isVisible());
}

TEST_F(DisplayMemoTest, EnterAndEscapeCloseIt)
{
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        memo->Report(QStringLiteral("Report"), QStringLiteral("text"));
        memo->activateWindow();
        settle();
        ASSERT_TRUE(memo->isVisible());
        // Wherever the focus is, the key reaches the window's shortcut.
        memo->Memo1->setFocus();
        // The override event goes first, as Qt sends it for a real key, so a window shortcut can
        // claim the key before the text area treats it as input.
        QKeyEvent press(QEvent::ShortcutOverride, key, Qt::NoModifier);
        QApplication::sendEvent(memo->Memo1, &press);
        QKeyEvent real(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(memo->Memo1, &real);
        settle();
        EXPECT_FALSE(memo->isVisible()) << key;
        EXPECT_EQ(memo->ModalResult, 1) << key;
    }
}

TEST_F(DisplayMemoTest, ResizeKeepsButtonCentredAndRecordsGeometry)
{
    EnsureConfiguration().RememberDisplay = true;
    memo->show();
    settle();
    memo->resize(900, 600);
    settle();
    const int outer = memo->frameGeometry().width();
    EXPECT_EQ(memo->Button1->x(), (outer - 88) / 2);
    EXPECT_EQ(memo->Button1->y(), 600 - 8 - 53);
    // Height 600 less 79 (8 top, 10 gap, 53 button, 8 bottom) gives 521, as 480 gives 401 when
    // new; width 900 less two 8-unit margins gives 884.
    EXPECT_EQ(memo->Memo1->geometry(), QRect(8, 8, 884, 521));
    // A new reader built from the file shows what was written there, not what one settings object
    // holds.
    TQXMemIniFile fresh(folders.userFile());
    EXPECT_FALSE(fresh.ReadString(QStringLiteral("Forms"), QStringLiteral("DisplayMemo"), {}).isEmpty());
}
