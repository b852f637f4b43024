// Pictures of the tab menu and the right-click menu, taken only with
// QV_SHOTS_DIR set, on a real display (for example under Xvfb with
// QT_QPA_PLATFORM=xcb). Skipped otherwise.
#include "ViewerMenusFixture.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>

using namespace qv;
using namespace qvtest;

namespace {

using MenuScreenshots = MenusFixture;

// Lets events run for ms milliseconds so the window and menu can paint before a grab.
void pause(int ms)
{
    QTest::qWait(ms);
}

// Saves to dir/name.png, with the format taken from the suffix. A false return makes the caller's
// ASSERT stop the test.
bool save(const QPixmap &pm, const QString &dir, const char *name)
{
    return pm.save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

} // namespace

TEST_F(MenuScreenshots, TabMenuAndRightClickMenu)
{
    // Without the variable the test is skipped rather than failed.
    const QString dir = qEnvironmentVariable("QV_SHOTS_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "QV_SHOTS_DIR not set";
    QDir().mkpath(dir);
    // One fake 1400x900 display with the window at its origin keeps the whole 1100x760 window
    // inside the screen grab.
    fakes.displays.value.displays = {DisplayRect{0, 0, 1400, 900}};
    viewer->move(0, 0);
    viewer->resize(1100, 760);
    RichView *ch1 = openTab(QStringLiteral("17"));
    RichView *ch2 = openTab(QStringLiteral("33"));
    ASSERT_TRUE(ch1 && ch2);
    pause(300);

    QTest::mouseClick(richPanels().last()->btMenu, Qt::LeftButton);
    pause(400);
    ASSERT_TRUE(menu->isVisible());
    ASSERT_TRUE(save(menu->grab(), dir, "tab-menu"));
    ASSERT_TRUE(save(QGuiApplication::primaryScreen()->grabWindow(0), dir, "tab-menu-screen"));
    // Escape closes the tab menu so that the right-click menu opens on its own.
    QTest::keyClick(menu->Memo, Qt::Key_Escape);

    ch2->moveCursor(QTextCursor::Start);
    rightClick(ch2, itemWithText(ch2->richDocument(), QStringLiteral("web")));
    pause(400);
    ASSERT_TRUE(menu->isVisible());
    QTest::keyClick(menu->Memo, 'l');
    pause(400);
    ASSERT_TRUE(save(menu->grab(), dir, "right-click-menu"));
    ASSERT_TRUE(save(QGuiApplication::primaryScreen()->grabWindow(0), dir, "right-click-menu-screen"));
    QTest::keyClick(menu->Memo, Qt::Key_Escape);
}
