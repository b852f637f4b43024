// The control bars of the two fixed tabs on the real window: the buttons sit
// square at the right end, centred in the bar's height, at every height; the
// caption stays clear of them; the load indicator follows the menu button.
#include "book/contents/QXTreeViewItem.h"
#include "foundation/ui/ImageUnit.h"
#include "platform/ui/TabControl.h"
#include "tests/viewer/ViewerFixture.h"
#include "viewer/main/ViewerTestAccess.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace qv;

namespace {

class FixedTabBarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        viewer = qvtest::makeViewer(fakes, 1000, 700);
        qvtest::showViewer(*viewer);
    }
    void TearDown() override { qvtest::dropViewer(viewer); }

    ScopedFakeServices fakes;
    std::unique_ptr<TViewer> viewer;
};

TEST_F(FixedTabBarTest, ButtonsSitSquareAtTheRightEndAtEveryHeight)
{
    const struct {
        const char *bar;
        int height;
        int side;
    } cases[] = {
        {"Open", 28, 24}, {"Open", 40, 36}, {"Open", 12, 16}, // the Open tab's menu takes the bar's height
        {"Play", 40, 24}, {"Play", 52, 24}, {"Play", 28, 24}, // the Play tab's buttons stay small
        {"Play", 18, 16},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.bar) + " " + std::to_string(c.height));
        const bool play = std::string(c.bar) == "Play";
        FixedTabBar *bar = play ? viewer->PlayBar() : viewer->UtilityBar();
        ASSERT_NE(bar, nullptr);
        viewer->TabControlLeft()->setCurrentItem(play ? viewer->Layout().PlayTab : viewer->UtilityTab());
        bar->setFixedHeight(c.height);
        qvtest::settle();
        ASSERT_EQ(bar->height(), c.height);

        QList<PanelButton *> buttons{bar->menuButton()};
        if (play)
            buttons << bar->closeButton();
        else
            EXPECT_EQ(bar->closeButton(), nullptr);
        int right = bar->width() - 2;
        for (int i = buttons.size() - 1; i >= 0; --i) {
            PanelButton *b = buttons[i];
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->geometry(), QRect(right - c.side, (c.height - c.side) / 2, c.side, c.side))
                << b->objectName().toStdString();
            EXPECT_EQ(b->glyph()->geometry(), b->rect());
            right -= c.side + 2;
        }
        // The caption: at the left, centred in the bar's height, clear of the buttons.
        const QLabel *label = bar->label();
        EXPECT_EQ(label->x(), 4);
        EXPECT_LE(qAbs(label->geometry().center().y() - bar->rect().center().y()), 1);
        EXPECT_LT(label->geometry().right(), bar->menuButton()->x());
    }
}

TEST_F(FixedTabBarTest, LoadIndicatorFollowsTheOpenTabsMenuButton)
{
    FixedTabBar *bar = viewer->UtilityBar();
    QWidget *indicator = ViewerTestAccess::loading(*viewer).LoadRect;
    for (int height : {28, 44, 20}) {
        SCOPED_TRACE(height);
        bar->setFixedHeight(height);
        qvtest::settle();
        EXPECT_EQ(indicator->height(), height - 4);
        EXPECT_EQ(indicator->geometry().right(), bar->menuButton()->x() - 3);
    }
    viewer->resize(viewer->width() - 200, viewer->height());
    qvtest::settle();
    EXPECT_EQ(indicator->geometry().right(), bar->menuButton()->x() - 3);
}

// Under Xvfb: the two bars with their pictures, at the start height and taller.
TEST_F(FixedTabBarTest, Screenshot)
{
    const QString dir = qEnvironmentVariable("QV_SHOTS_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "set QV_SHOTS_DIR to take screenshots";
    ASSERT_EQ(Data, nullptr);
    const qvtest::ScopedPictures pictures;
    QDir().mkpath(dir);
    const struct {
        const char *file;
        bool play;
        int height;
    } shots[] = {{"open-bar", false, 28},
                 {"play-tab-bar", true, 40},
                 {"open-bar-tall", false, 44},
                 {"play-tab-bar-tall", true, 52}};
    for (const auto &shot : shots) {
        FixedTabBar *bar = shot.play ? viewer->PlayBar() : viewer->UtilityBar();
        viewer->TabControlLeft()->setCurrentItem(shot.play ? viewer->Layout().PlayTab : viewer->UtilityTab());
        bar->setFixedHeight(shot.height);
        qvtest::settle();
        bar->layOut(); // the pictures are drawn at the buttons' size
        qvtest::settle();
        EXPECT_TRUE(
            viewer->TabControlLeft()->grab().save(dir + u'/' + QLatin1String(shot.file) + QStringLiteral(".png")));
    }
}

} // namespace
