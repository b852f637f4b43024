// The main window lays itself out when the settings model announces a change.
#include "viewer/layout/MainWindowLayout.h"

#include "foundation/IniStrings.h"
#include "platform/ui/TabControl.h"
#include "tests/support/lib/ScopedFolders.h"
#include "tests/viewer/ViewerFixture.h"
#include "viewer/main/ViewerTestAccess.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPointer>

#include <stdexcept>

using namespace qv;

namespace {

class MainWindowLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        viewer = qvtest::makeViewer(fakes, 1000, 700);
        qvtest::showViewer(*viewer);
    }
    void TearDown() override { qvtest::dropViewer(viewer); }

    TAppPanel *reading(const QString &name)
    {
        auto record = std::make_shared<IniString>(QStringLiteral("Show"));
        record->attr.insert(QStringLiteral("Tags"), QStringLiteral("1,2"));
        QPointer<TabItem> first;
        return viewer->NewPanel(record, name + QStringLiteral(" label"), name, ptRichView, first, nullptr, true);
    }
    static TabControl *controlOf(const TAppPanel *p)
    {
        const auto *tab = qobject_cast<TabItem *>(p->parentWidget());
        return tab ? tab->tabControl() : nullptr;
    }
    bool &initialLoadCfg() { return ViewerTestAccess::startup(*viewer).initialloadcfg; }
    QStringList paths() const { return viewer->Paths()->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

    qvtest::ScopedFolders folders;
    ScopedFakeServices fakes;
    std::unique_ptr<TViewer> viewer;
};

} // namespace

TEST_F(MainWindowLayoutTest, AnnouncedSettingsArrangeTheWindow)
{
    new MainWindowLayout(viewer.get());
    TAppPanel *page = reading(QStringLiteral("John"));
    const struct {
        DisplayArrangement display;
        PanelManagementOptions pm;
        TabControl::TabPosition strips;
        bool rightShown, bottomShown;
        int pageIn; // 0 left, 1 right, 2 bottom
    } cases[] = {
        {daSideBySide, pmMenu, TabControl::TabPosition::None, true, false, 1},
        {daOverUnder, pmBottom, TabControl::TabPosition::Bottom, false, true, 2},
        {daOnePanel, pmTop, TabControl::TabPosition::Top, false, false, 0},
    };
    for (const auto &c : cases) {
        TConfiguration &m = *Configuration;
        m.DisplayOption = c.display;
        m.PanelManagement = c.pm;
        m.ControlTop = config::controlTopFor(c.pm);
        m.HYXAudio = QStringLiteral("/m/audio");
        m.HYXImages = QStringLiteral("/m/tif");
        initialLoadCfg() = false;
        SettingsChange change;
        ConfigurationEvents::instance().announce(change);
        qvtest::settle();
        EXPECT_FALSE(change.failure) << change.at.toStdString();
        EXPECT_EQ(viewer->TabControlLeft()->tabPosition(), c.strips) << int(c.display);
        EXPECT_EQ(viewer->TabControlRight()->tabPosition(), c.strips) << int(c.display);
        EXPECT_EQ(!viewer->Layout().PanelRight->isHidden(), c.rightShown) << int(c.display);
        EXPECT_EQ(!viewer->Layout().PanelBottom->isHidden(), c.bottomShown) << int(c.display);
        const TabControl *controls[] = {viewer->TabControlLeft(), viewer->TabControlRight(),
                                        viewer->TabControlBottom()};
        EXPECT_EQ(controlOf(page), controls[c.pageIn]) << int(c.display);
        EXPECT_EQ(paths(), (QStringList{"HYXAudio:/m/audio", "HYXTIF:/m/tif"}));
        EXPECT_TRUE(initialLoadCfg());
    }
}

TEST_F(MainWindowLayoutTest, AFailedOrIncompleteRoundLeavesTheLayoutButStillLetsTheLoadStart)
{
    // A listener ahead of the layout fails its step; an incomplete model
    // (the copy from the controls failed) is not laid out at all.
    QObject ahead;
    QObject::connect(&ConfigurationEvents::instance(), &ConfigurationEvents::settingsChanged, &ahead,
                     [](SettingsChange *c) {
                         if (c->complete)
                             c->run(QStringLiteral("Ahead"), [] { throw std::runtime_error("not applied"); });
                     });
    new MainWindowLayout(viewer.get());
    Configuration->PanelManagement = pmBottom;
    Configuration->HYXAudio = QStringLiteral("/m/audio");

    for (const bool complete : {true, false}) {
        initialLoadCfg() = false;
        SettingsChange change;
        change.complete = complete;
        ConfigurationEvents::instance().announce(change);
        EXPECT_EQ(bool(change.failure), complete);
        EXPECT_EQ(viewer->TabControlLeft()->tabPosition(), TabControl::TabPosition::Top) << complete;
        EXPECT_TRUE(paths().isEmpty()) << complete;
        EXPECT_TRUE(initialLoadCfg()) << complete;
    }
}
