// The main window lays itself out when the settings model announces a change:
// the arrangement of its panels and splitters, the tab strips, the fonts of
// tabs, bars, style sheets, views and trees, the stored volume on both volume
// bars, the steps that end a round, and the arrangement kept while resizing.
#include "viewer/layout/MainWindowLayout.h"

#include "book/file/Book.h"
#include "foundation/ContainerWriter.h"
#include "foundation/IniStrings.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXINIFiles.h"
#include "foundation/QXIO.h"
#include "foundation/ui/TBaseGeometry.h"
#include "platform/core/RichDocument.h"
#include "platform/media/FakeMediaPlayer.h"
#include "platform/ui/TabControl.h"
#include "tests/support/lib/ScopedFolders.h"
#include "tests/viewer/MediaTestKit.h"
#include "tests/viewer/ViewerFixture.h"
#include "viewer/contents/ContentsTree.h"
#include "viewer/kept/KeptTabs.h"
#include "viewer/main/ViewerTestAccess.h"
#include "viewer/media/MediaPlay.h"
#include "viewer/styles/ViewerStyles.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QSplitter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTreeWidget>

#include <stdexcept>

using namespace qv;

namespace {

std::shared_ptr<IniString> layoutRecord(const QString &tags)
{
    auto record = std::make_shared<IniString>(QStringLiteral("Show"));
    record->attr.insert(QStringLiteral("Tags"), tags);
    return record;
}

// The main window's stored splitter entries ([Forms] "Viewer", "Remember").
void storeViewerSplitters(const QStringList &remember)
{
    IniString forms(QStringLiteral("Viewer"));
    forms.attrs.insert(QStringLiteral("Remember"), remember);
    UserIni->WriteString(QStringLiteral("Forms"), forms.name, forms.StoredValue());
}

// Stands in for the play window: what reached its volume bar, and how.
struct VolumeOnlyPlayWindow : ExternalPlayWindow {
    bool isPlaying() const override { return false; }
    void togglePlay() override {}
    void playFile(const QString &, media::MediaKind) override {}
    void pausePlayer() override {}
    void setVolumeBar(int value) override { mirrored << value; }
    void showVolume(int value) override { shown = value; }
    bool isShowing() const override { return false; }
    void closePlayer() override {}
    int shown = -1;
    QList<int> mirrored; // the main bar's handler ran
};

class MainWindowLayoutTest : public ::testing::Test
{
protected:
    // A fraction of the outer width less 16, or of the outer height less 39, rounded.
    int widthPart(double f) const { return geometry::roundHalfToEven((viewer->frameGeometry().width() - 16) * f); }
    int heightPart(double f) const { return geometry::roundHalfToEven((viewer->frameGeometry().height() - 39) * f); }
    void SetUp() override
    {
        viewer = qvtest::makeViewer(fakes, 1000, 700);
        qvtest::showViewer(*viewer);
    }
    void TearDown() override { qvtest::dropViewer(viewer); }

    TAppPanel *reading(const QString &name)
    {
        QPointer<TabItem> first;
        return viewer->NewPanel(layoutRecord(QStringLiteral("1,2")), name + QStringLiteral(" label"), name, ptRichView,
                                first, nullptr, true);
    }
    // A contents tab of an open book, its tree holding Genesis > Chapter 1
    // and a Retrieve button on its bar.
    TAppPanel *contents(const QString &name, QTreeWidgetItem *&top, QPushButton *&retrieve)
    {
        QPointer<TabItem> first;
        TAppPanel *p =
            viewer->NewPanel(layoutRecord(QStringLiteral("0")), name, name, ptTreeView, first, nullptr, true);
        QTreeWidget *tv = p->GetTreeView();
        new ContentsTree(tv);
        top = new QTreeWidgetItem(tv, {QStringLiteral("Genesis")});
        new QTreeWidgetItem(top, {QStringLiteral("Chapter 1")});
        auto *book = new Book(7);
        book->HostTab = tabOf(p);
        book->SourceFile = QStringLiteral("/books/") + name + QStringLiteral(".quorvel");
        ViewerTestAccess::books(*viewer).append(book);
        retrieve = new QPushButton(QStringLiteral("&Retrieve"), p->pnControl);
        return p;
    }
    static TabItem *tabOf(const TAppPanel *p) { return qobject_cast<TabItem *>(p->parentWidget()); }
    static TabControl *controlOf(const TAppPanel *p)
    {
        const TabItem *tab = tabOf(p);
        return tab ? tab->tabControl() : nullptr;
    }
    bool &initialLoadCfg() { return ViewerTestAccess::startup(*viewer).initialloadcfg; }
    QStringList paths() const { return viewer->Paths()->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
    TViewer::LayoutParts parts() const { return viewer->Layout(); }
    // Announces the change as the customization window does; false when a step failed.
    static bool announce(SettingsChange &change)
    {
        ConfigurationEvents::instance().announce(change);
        qvtest::settle();
        EXPECT_FALSE(change.failure) << change.at.toStdString();
        return !change.failure;
    }
    static bool announce(DisplayArrangement display)
    {
        Configuration->DisplayOption = display;
        SettingsChange change;
        return announce(change);
    }

    qvtest::ScopedFolders folders;
    ScopedFakeServices fakes;
    std::unique_ptr<TViewer> viewer;
};

} // namespace

// Each arrangement shows its panels, moves the reading tabs (the contents tab
// stays left) with the showing one still selected, places the splitter, and
// the tab strips follow the panel management.
TEST_F(MainWindowLayoutTest, AnnouncedSettingsArrangeTheWindow)
{
    new MainWindowLayout(viewer.get());
    QTreeWidgetItem *top = nullptr;
    QPushButton *retrieve = nullptr;
    TAppPanel *tree = contents(QStringLiteral("KJV"), top, retrieve);
    TAppPanel *page = reading(QStringLiteral("John"));
    TAppPanel *other = reading(QStringLiteral("Acts"));
    controlOf(page)->setCurrentItem(tabOf(page));
    const struct {
        quint8 display;
        PanelManagementOptions pm;
        TabControl::TabPosition strips;
        bool rightShown, bottomShown;
        int pageIn;    // 0 left, 1 right, 2 bottom
        double split;  // the left panel's width or the top panel's height, as a fraction; 0: none
        quint8 chosen; // the model's arrangement afterwards
    } cases[] = {
        {daOnePanel, pmTop, TabControl::TabPosition::Top, false, false, 0, 0, daOnePanel},
        // No stored splitters: 40 % of the width, half the height.
        {daSideBySide, pmMenu, TabControl::TabPosition::None, true, false, 1, 0.4, daSideBySide},
        {daOverUnder, pmBottom, TabControl::TabPosition::Bottom, false, true, 2, 0.5, daOverUnder},
        // No choice is best fit: side by side for 1000 by 700, the splitter where it stood.
        {255, pmDefault, TabControl::TabPosition::Top, true, false, 1, 0.4, daBestFit},
        {daOnePanel, pmMenuBottom, TabControl::TabPosition::None, false, false, 0, 0, daOnePanel},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.display));
        TConfiguration &m = *Configuration;
        m.DisplayOption = c.display;
        m.PanelManagement = c.pm;
        m.ControlTop = config::controlTopFor(c.pm);
        m.HYXAudio = QStringLiteral("/m/audio");
        m.HYXImages = QStringLiteral("/m/tif");
        initialLoadCfg() = false;
        SettingsChange change;
        announce(change);
        for (TabControl *tc : {viewer->TabControlLeft(), viewer->TabControlRight(), viewer->TabControlBottom()})
            EXPECT_EQ(tc->tabPosition(), c.strips) << tc->objectName().toStdString();
        EXPECT_EQ(!parts().PanelRight->isHidden(), c.rightShown);
        EXPECT_EQ(!parts().PanelBottom->isHidden(), c.bottomShown);
        const TabControl *controls[] = {viewer->TabControlLeft(), viewer->TabControlRight(),
                                        viewer->TabControlBottom()};
        EXPECT_EQ(controlOf(page), controls[c.pageIn]);
        EXPECT_EQ(controlOf(other), controls[c.pageIn]);
        EXPECT_EQ(controls[c.pageIn]->currentItem(), tabOf(page));
        EXPECT_EQ(controlOf(tree), viewer->TabControlLeft());
        EXPECT_EQ(viewer->UtilityTab()->tabControl(), viewer->TabControlLeft());
        if (c.rightShown) {
            EXPECT_EQ(parts().PanelLeft->width(), widthPart(c.split));
        }
        if (c.bottomShown) {
            EXPECT_EQ(parts().PanelTop->height(), heightPart(c.split));
        }
        EXPECT_EQ(Configuration->DisplayOption, c.chosen);
        EXPECT_EQ(paths(), (QStringList{"HYXAudio:/m/audio", "HYXTIF:/m/tif"}));
        EXPECT_TRUE(initialLoadCfg());
    }
}

// A stored fraction places the splitter at that part of the outer size less
// the frame allowance (16 wide, 39 high); one outside the limits, or not a
// number, gives way to 40 % of the width or half the height.
TEST_F(MainWindowLayoutTest, StoredSplitterFractionsPlaceTheSplitters)
{
    // The window is 1000 by 700 and its frame a few pixels.
    const struct {
        const char *stored;
        DisplayArrangement display;
        double split; // of the outer width less 16, or of the outer height less 39
    } cases[] = {
        {"VertSplit=true,0.6000", daSideBySide, 0.6}, // as stored
        {"VertSplit=true,0.0100", daSideBySide, 0.4}, // too narrow
        {"VertSplit=true,0.9500", daSideBySide, 0.4}, // past the outer width less 96
        {"VertSplit=true,wide", daSideBySide, 0.4},   // no number: the splitter never placed yet
        {"HorzSplit=true,0.3200", daOverUnder, 0.32}, // as stored
        {"HorzSplit=true,0.1000", daOverUnder, 0.5},  // too low
        {"HorzSplit=true,0.8500", daOverUnder, 0.5},  // past the outer height less 159
        {"HorzSplit,0.3200", daOverUnder, 0.5},       // not the entry's name
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        storeViewerSplitters({QStringLiteral("Other=1,0.5"), QString::fromLatin1(c.stored)});
        auto *layout = new MainWindowLayout(viewer.get()); // a fresh duty: no splitter placed yet
        ASSERT_TRUE(announce(daOnePanel));
        ASSERT_TRUE(announce(c.display));
        if (c.display == daSideBySide) {
            EXPECT_EQ(parts().PanelLeft->width(), widthPart(c.split));
            EXPECT_EQ(parts().PanelRight->width(), 1000 - 8 - widthPart(c.split));
        } else {
            EXPECT_EQ(parts().PanelTop->height(), heightPart(c.split));
            EXPECT_EQ(parts().PanelBottom->height(), parts().TabCtrlRect->height() - 8 - heightPart(c.split));
        }
        delete layout;
    }
}

// Start-up gathers every tab in one panel first, so the configured
// arrangement is made afresh from the stored splitter, wherever the panels
// stood before.
TEST_F(MainWindowLayoutTest, StartUpGathersTheTabsThenMakesTheConfiguredArrangement)
{
    new MainWindowLayout(viewer.get());
    TAppPanel *page = reading(QStringLiteral("John"));
    ASSERT_TRUE(announce(daSideBySide));
    parts().PanelTop->setSizes({300, 692});
    qvtest::settle();
    ASSERT_EQ(parts().PanelLeft->width(), 300);
    storeViewerSplitters({QStringLiteral("VertSplit=true,0.6000")});

    SettingsChange startUp;
    startUp.kind = SettingsChange::StartUp;
    announce(startUp);
    EXPECT_EQ(parts().PanelLeft->width(), widthPart(0.6));
    EXPECT_EQ(controlOf(page), viewer->TabControlRight());

    Configuration->DisplayOption = daOnePanel;
    announce(startUp);
    EXPECT_TRUE(parts().PanelRight->isHidden());
    EXPECT_EQ(controlOf(page), viewer->TabControlLeft());
}

// The font of the settings on every tab strip, panel bar, fixed bar, style
// sheet, styled view and contents tree; the views' copy formats.
TEST_F(MainWindowLayoutTest, FontsReachTabsBarsStylesViewsAndTrees)
{
    new MainWindowLayout(viewer.get());
    TAppPanel *page = reading(QStringLiteral("John"));
    RichDocument words;
    words.addTextNewLine(QStringLiteral("In the beginning was the Word."), 0);
    page->GetRichView()->setRichDocument(words);
    // The size the view shows its text in.
    const auto shownSize = [page] {
        const QTextBlock first = page->GetRichView()->document()->begin();
        return first.begin().fragment().charFormat().font().pointSizeF();
    };
    QTreeWidgetItem *top = nullptr;
    QPushButton *retrieve = nullptr;
    TAppPanel *tree = contents(QStringLiteral("KJV"), top, retrieve);
    QTreeWidget *tv = tree->GetTreeView();
    const QString family = QStringLiteral("DejaVu Serif");
    const auto style = [](const RichStyleSheet &s, const char *name) {
        for (const RichTextStyle &t : s.text)
            if (t.name == QLatin1String(name))
                return t;
        ADD_FAILURE() << "no style " << name;
        return RichTextStyle();
    };
    const struct {
        double size;
        bool enlarge, controlTop;
        int copy;
        int tabPx, f2, labelPx;
        double normal, smallCase, jump; // 0: the sheets stay as they were
        int treePx, rowPx;
    } cases[] = {
        {16, false, true, 6, 16, 32, 23, 16, 12.8, 16, 23, 29},
        // Enlarged links: links 1.25 times, the tree as a load makes it (16 x 1.81).
        {16, true, false, 14, 16, 32, 23, 16, 12.8, 20, 29, 36},
        // Below 10 the sheets stay; tabs, bars and trees still follow.
        {9, false, true, 1, 9, 18, 13, 0, 0, 0, 13, 16},
        // 12 is written 11.98.
        {12, true, true, 6, 12, 24, 17, 11.98, 9.6, 15, 22, 27},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size);
        SCOPED_TRACE(c.enlarge);
        TConfiguration &m = *Configuration;
        m.Font.family = family;
        m.Font.size = c.size;
        m.EnlargeLinks = c.enlarge;
        m.ControlTop = c.controlTop;
        m.PanelManagement = c.controlTop ? pmTop : pmBottom;
        m.CopyOptions = c.copy;
        const RichStyleSheet lightBefore = viewer->Styles().RVStylesLight;
        const RichStyleSheet viewBefore = page->GetRichView()->richStyles();
        SettingsChange change;
        ASSERT_TRUE(announce(change));

        for (TabControl *tc : {viewer->TabControlLeft(), viewer->TabControlRight(), viewer->TabControlBottom()}) {
            EXPECT_EQ(tc->tabFont().pixelSize(), c.tabPx) << tc->objectName().toStdString();
            EXPECT_EQ(tc->tabFont().family(), family) << tc->objectName().toStdString();
            EXPECT_TRUE(tc->tabFont().bold()) << tc->objectName().toStdString();
            EXPECT_EQ(tc->configuredTabHeight(), c.f2) << tc->objectName().toStdString();
        }
        // The panel bar F2 high at the top or the bottom; square buttons of
        // F2 - 2 from the right edge, 1 apart; the label up to 1 before them.
        const int w = page->width(), h = page->height(), side = c.f2 - 2;
        const int barY = c.controlTop ? 0 : h - c.f2;
        EXPECT_EQ(page->pnControl->geometry(), QRect(0, barY, w, c.f2));
        EXPECT_EQ(page->pnData->geometry(), QRect(0, c.controlTop ? c.f2 : 0, w, h - c.f2));
        EXPECT_EQ(page->btClose->geometry(), QRect(w - 1 - side, 1, side, side));
        EXPECT_EQ(page->btKeep->geometry(), QRect(w - 2 * (1 + side), 1, side, side));
        EXPECT_EQ(page->btMenu->geometry(), QRect(w - 3 * (1 + side), 1, side, side));
        EXPECT_EQ(page->btLabel->geometry().right(), w - 3 * (1 + side) - 2);
        EXPECT_EQ(page->btLabel->height(), side);
        EXPECT_EQ(page->btLabel->font().pixelSize(), c.tabPx);
        EXPECT_EQ(tree->pnControl->geometry(), QRect(0, c.controlTop ? 0 : tree->height() - c.f2, tree->width(), c.f2));
        EXPECT_EQ(page->GetRichView()->copyFormats(), c.copy);

        // The fixed tabs' bars: F2 high, at the top or the bottom of their tab.
        viewer->TabControlLeft()->setCurrentItem(viewer->UtilityTab());
        qvtest::settle();
        QWidget *utilBar = parts().UtilCtrlPanel;
        EXPECT_EQ(utilBar->height(), c.f2);
        EXPECT_EQ(utilBar->y() == 0, c.controlTop);
        EXPECT_EQ(parts().UtilityLabel->font().pixelSize(), c.labelPx);
        EXPECT_EQ(parts().PlayCtrlPanel->maximumHeight(), c.f2);
        EXPECT_EQ(parts().PlayLabel->font().pixelSize(), c.labelPx);

        // The style sheets and the views' own.
        const RichStyleSheet &light = viewer->Styles().RVStylesLight;
        const RichStyleSheet &dark = viewer->Styles().RVStylesDark;
        const RichStyleSheet &view = page->GetRichView()->richStyles();
        if (c.normal == 0) {
            EXPECT_EQ(light, lightBefore);
            EXPECT_EQ(view, viewBefore);
        } else {
            EXPECT_DOUBLE_EQ(shownSize(), c.normal); // formatted again
            for (const RichStyleSheet *s : {&light, &dark, &view}) {
                EXPECT_DOUBLE_EQ(style(*s, "Normal").size, c.normal);
                EXPECT_DOUBLE_EQ(style(*s, "SmallCase").size, c.smallCase);
                EXPECT_DOUBLE_EQ(style(*s, "Jump").size, c.jump);
                EXPECT_EQ(style(*s, "Normal").family, family);
                EXPECT_EQ(style(*s, "FixedNormal").family, QStringLiteral("Courier New"));
            }
        }

        // The contents tree: its font on every item, the rows a quarter higher.
        EXPECT_EQ(ContentsTree::of(tv)->treeFont().pixelSize(), c.treePx);
        EXPECT_EQ(top->font(0).pixelSize(), c.treePx);
        EXPECT_EQ(top->child(0)->font(0).pixelSize(), c.treePx);
        EXPECT_EQ(top->child(0)->font(0).family(), family);
        EXPECT_TRUE(tv->styleSheet().contains(QStringLiteral("height: %1px").arg(c.rowPx)))
            << tv->styleSheet().toStdString();
        EXPECT_EQ(retrieve->font().pixelSize(), c.labelPx);
        EXPECT_GE(retrieve->height(), side);
    }
}

// The volume read from the settings files goes to the main window's bar and
// the play window's, without their handlers (nothing is stored, nothing
// mirrored); a round without a volume (Save) leaves both bars where they are.
TEST_F(MainWindowLayoutTest, TheStoredVolumeReachesBothVolumeBars)
{
    FakeMediaPlayers players;
    new MainWindowLayout(viewer.get());
    auto *media = new MediaPlay(viewer.get());
    VolumeOnlyPlayWindow window;
    media->setPlayWindow(&window);
    const QDateTime record = Configuration->RecordVolume;
    const int newVolume = Configuration->NewVolume;

    SettingsChange first;
    first.firstFill = true;
    first.volume = 55;
    ASSERT_TRUE(announce(first));
    EXPECT_EQ(parts().tbVolume->value(), 55);
    EXPECT_EQ(window.shown, 55);
    EXPECT_TRUE(window.mirrored.isEmpty());
    EXPECT_EQ(Configuration->NewVolume, newVolume);
    EXPECT_EQ(Configuration->RecordVolume, record);

    SettingsChange save;
    save.stored = true;
    window.shown = -1;
    ASSERT_TRUE(announce(save));
    EXPECT_EQ(parts().tbVolume->value(), 55);
    EXPECT_EQ(window.shown, -1);
    media->setPlayWindow(nullptr);
}

// While a hymn plays, the play controls sit under the panels when the
// panels' bars are at the top, and over them when the tabs go to the bottom;
// a change of the panel management moves them at once, and they stay there.
TEST_F(MainWindowLayoutTest, ThePlayControlsFollowThePanelManagementWhilePlaying)
{
    FakeMediaPlayers players;
    new MainWindowLayout(viewer.get());
    auto *media = new MediaPlay(viewer.get());
    qvtest::MediaFolder folder;
    ASSERT_TRUE(qvtest::writeFile(folder.file("012 Holy.mp3"), QByteArray(1000, 'm')));
    IO::InitMaps();
    const auto manage = [](PanelManagementOptions pm) {
        Configuration->PanelManagement = pm;
        Configuration->ControlTop = config::controlTopFor(pm);
        SettingsChange change;
        return announce(change);
    };
    ASSERT_TRUE(manage(pmTop));
    media->OpenReq(folder.link("012 Holy.mp3"), links::OpenType::otLogic);
    qvtest::settle();
    QWidget *controls = parts().ControlPlayLayout;
    QWidget *view = parts().MainViewLayout;
    ASSERT_TRUE(controls->isVisible());
    const struct {
        PanelManagementOptions pm;
        bool controlsOver;
    } cases[] = {{pmBottom, true}, {pmMenu, false}, {pmMenuBottom, true}, {pmDefault, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.pm));
        ASSERT_TRUE(manage(c.pm));
        // Still so after the window lays itself out again.
        for (const QSize size : {QSize(1000, 700), QSize(1010, 690)}) {
            viewer->resize(size);
            qvtest::settle();
            const QWidget *upper = c.controlsOver ? controls : view;
            const QWidget *lower = c.controlsOver ? view : controls;
            EXPECT_EQ(upper->y(), 0);
            EXPECT_EQ(lower->y(), upper->height());
            EXPECT_EQ(lower->geometry().bottom(), viewer->height() - 1);
            EXPECT_EQ(controls->height(), 36);
        }
    }
}

// The last steps of a round reach the main window's peers: the book list
// after a complete fill, the customize step after the first fill (even one
// the layout could not use; it acts once per run), the players after the
// options were stored; the presentation style applied.
TEST_F(MainWindowLayoutTest, ARoundEndsWithTheBookListTheCustomizeStepAndThePlayers)
{
    struct Peers : BookOpeningDuty, UpdateStatusDuty, MediaPlayDuty {
        void updateBooks() override { ++books; }
        void updateVertScrollBox() override {}
        void startLoad(Book *, const QString &, const QString &, TabControl *, std::shared_ptr<QPointer<TabItem>>,
                       std::function<void(Book *)>) override
        {}
        void loadSynonyms() override {}
        void startStatusCheck() override { ++statusChecks; }
        void updateTab() override {}
        void stopPlayers() override {}
        void showPlayTime() override {}
        void closeMisplacedVideo() override { ++videoChecks; }
        int books = 0, statusChecks = 0, videoChecks = 0;
    } peers;
    viewer->attach<BookOpeningDuty>(&peers);
    viewer->attach<UpdateStatusDuty>(&peers);
    viewer->attach<MediaPlayDuty>(&peers);
    new KeptTabs(viewer.get());
    new MainWindowLayout(viewer.get());
    // A style the program does not have: the default one is applied and chosen.
    Configuration->DisplayMode = QStringLiteral("No Such Style");

    const struct {
        const char *round;
        bool firstFill, stored, complete;
        int books, statusChecks, videoChecks;
    } rounds[] = {
        // The customize step refreshes the book list itself.
        {"first fill, incomplete", true, false, false, 1, 1, 0},
        {"fill", false, false, true, 2, 1, 0},
        {"save", false, true, true, 3, 1, 1},
        {"incomplete", false, false, false, 3, 1, 1},
    };
    for (const auto &r : rounds) {
        SCOPED_TRACE(r.round);
        SettingsChange change;
        change.firstFill = r.firstFill;
        change.stored = r.stored;
        change.complete = r.complete;
        announce(change);
        EXPECT_EQ(peers.books, r.books);
        EXPECT_EQ(peers.statusChecks, r.statusChecks);
        EXPECT_EQ(peers.videoChecks, r.videoChecks);
        EXPECT_TRUE(viewer->LoadBooksFilled());
    }
    EXPECT_EQ(Configuration->DisplayMode, kDefaultDisplayMode);
    EXPECT_EQ(viewer->Styles().StyleName, kDefaultDisplayMode);
    viewer->attach<BookOpeningDuty>(nullptr);
    viewer->attach<UpdateStatusDuty>(nullptr);
    viewer->attach<MediaPlayDuty>(nullptr);
}

// A style the program ships (packed in the home folder) is applied by name.
TEST_F(MainWindowLayoutTest, TheConfiguredPresentationStyleIsApplied)
{
    QFile dark(QStringLiteral(QV_SOURCE_DIR "/data/styles/dark.qss"));
    ASSERT_TRUE(dark.open(QIODevice::ReadOnly));
    ContainerWriter w;
    w.add(QStringLiteral("Quorvel Dark"), dark.readAll());
    w.write(IO::Combine(HomePath, kStylesContainer));
    IO::InitMaps();
    new MainWindowLayout(viewer.get());
    Configuration->DisplayMode = QStringLiteral("Quorvel Dark");
    SettingsChange change;
    announce(change);
    EXPECT_EQ(viewer->Styles().StyleName, QStringLiteral("Quorvel Dark"));
    EXPECT_TRUE(viewer->Styles().StyleDark);
    Configuration->DisplayMode = kDefaultDisplayMode;
    announce(change);
    ApplyDefaultPresentationStyle();
}

// While the window is resized the second panel keeps max(size / 4, 120);
// best fit follows the window's shape; the play bar's size is noted.
TEST_F(MainWindowLayoutTest, ResizingKeepsTheArrangementValid)
{
    FakeMediaPlayers players;
    new MediaPlay(viewer.get());
    new MainWindowLayout(viewer.get());
    viewer->resize(1400, 800);
    qvtest::settle();
    storeViewerSplitters({QStringLiteral("VertSplit=true,0.7100"), QStringLiteral("HorzSplit=true,0.7000")});
    ASSERT_TRUE(announce(daOnePanel));
    ASSERT_TRUE(announce(daSideBySide));
    ASSERT_EQ(parts().PanelLeft->width(), widthPart(0.71));
    viewer->resize(1100, 800);
    qvtest::settle();
    EXPECT_EQ(parts().PanelLeft->width(), 825); // 1100 - 1100 / 4
    EXPECT_EQ(parts().PanelRight->width(), 1100 - 8 - 825);
    viewer->resize(1300, 800);
    qvtest::settle();
    EXPECT_EQ(parts().PanelLeft->width(), 825); // wider again: the left panel stays

    ASSERT_TRUE(announce(daOverUnder));
    ASSERT_EQ(parts().PanelTop->height(), heightPart(0.7));
    viewer->resize(1300, 640);
    qvtest::settle();
    EXPECT_EQ(parts().PanelTop->height(), 640 - 160); // 640 - 640 / 4
    EXPECT_EQ(parts().PanelBottom->height(), 640 - 8 - 480);

    ASSERT_TRUE(announce(daBestFit));
    EXPECT_FALSE(parts().PanelRight->isHidden());
    viewer->resize(700, 1000);
    qvtest::settle();
    ASSERT_EQ(viewer->size(), QSize(700, 1000));
    EXPECT_TRUE(parts().PanelRight->isHidden());
    EXPECT_FALSE(parts().PanelBottom->isHidden());
    viewer->resize(390, 300);
    qvtest::settle();
    EXPECT_TRUE(parts().PanelRight->isHidden());
    EXPECT_TRUE(parts().PanelBottom->isHidden());
    viewer->resize(1300, 800);
    qvtest::settle();
    EXPECT_FALSE(parts().PanelRight->isHidden());
    EXPECT_TRUE(parts().PanelBottom->isHidden());
    EXPECT_EQ(ViewerTestAccess::play(*viewer).LastWidth, float(parts().Panel2->width()));
    EXPECT_EQ(ViewerTestAccess::play(*viewer).LastHeight, float(parts().Panel2->height()));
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
