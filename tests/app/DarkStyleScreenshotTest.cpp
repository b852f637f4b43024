// Every window of the program as started, after the user chooses the dark
// presentation style: each follows it, a reading tab made before the switch
// with a light-made table included, and the light bands (the "have video
// links" box, the picker's search banner, the codec choices) stay readable.
// With QV_SHOTS_DIR set, each window is saved as h5-dark-<stage>.png, and
// focused fields on the bands, the picker at its least size and the
// right-click menu beside them.
#include "tests/app/StartedProgram.h"
#include "tests/app/StartupFixture.h"

#include "customization/settings/CustomizationForm.h"
#include "customization/tools/DirPicker.h"
#include "foundation/ContainerWriter.h"
#include "foundation/IniStrings.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXIO.h"
#include "platform/core/RichDocument.h"
#include "platform/ui/RichView.h"
#include "platform/ui/TabControl.h"
#include "tests/viewer/ViewerFixture.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/styles/ViewerStyles.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QTest>

using namespace qv;

namespace {

class DarkStyleScreenshotTest : public qvtest::StartupFixture
{};

TEST_F(DarkStyleScreenshotTest, EveryWindowFollowsTheDarkStyle)
{
    RunStartup(ProgramStages({}, {}), [] { return 0; });
    ASSERT_TRUE(Viewer && Customization && DirectoryPicker);
    Viewer->resize(1200, 800);
    Viewer->FormPaint(); // the first paint's start-up fills the settings model
    qvtest::settle();
    ASSERT_TRUE(Configuration);
    const auto restore = qScopeGuard([] { ApplyDefaultPresentationStyle(); });
    qvtest::installShippedStyles();
    Viewer->resize(1200, 800);
    Viewer->show();

    // A reading tab with a table, made in the light style.
    auto creation = std::make_shared<IniString>(QStringLiteral("Show"));
    QPointer<TabItem> first;
    TAppPanel *tab = Viewer->NewPanel(creation, QStringLiteral("Parallel"), QStringLiteral("Parallel"), ptRichView,
                                      first, nullptr, true);
    ASSERT_TRUE(tab);
    RichDocument doc;
    const int t = doc.addTable(2, 2, 0);
    doc.table(t)->style().color = 0xFFFFFFFFu;
    doc.table(t)->style().cellBorderWidth = 2;
    doc.table(t)->style().cellBorderColor = 0xFF000000u;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            doc.table(t)->cell(r, c).addText(QStringLiteral("In the beginning %1.%2").arg(r).arg(c), 0, 0);
    tab->GetRichView()->setRichDocument(doc);
    qvtest::settle();

    Configuration->DisplayMode = QStringLiteral("Quorvel Dark");
    Viewer->ModeChange();
    qvtest::settle();
    ASSERT_TRUE(Viewer->Styles().StyleDark);
    EXPECT_EQ(tab->GetRichView()->richDocument().table(t)->style().color, 0u);
    EXPECT_EQ(tab->GetRichView()->richDocument().table(t)->style().cellBorderColor, 0xFFFFFFFFu);

    Customization->cbHymns->setChecked(true);
    DirectoryPicker->rSearch->show();
    const QString shots = qEnvironmentVariable("QV_SHOTS_DIR");
    if (!shots.isEmpty())
        QDir().mkpath(shots);
    for (const char *stage :
         {"Viewer", "SimpleSearch", "AdvancedSearch", "ByReference", "ScriptPlay", "DisplayMemo", "Download",
          "Customization", "DirectoryPicker", "InspectFile", "VideoDL", "CodecDownload"}) {
        SCOPED_TRACE(stage);
        QWidget *w = StartupWidget(QString::fromLatin1(stage));
        ASSERT_TRUE(w);
        w->show();
        w->raise();
        qvtest::settle();
        EXPECT_LT(w->palette().color(QPalette::Window).lightnessF(), 0.3);
        EXPECT_GT(w->palette().color(QPalette::WindowText).lightnessF(), 0.7);
        if (!shots.isEmpty()) {
            EXPECT_TRUE(w->grab().save(shots + QStringLiteral("/h5-dark-%1.png").arg(QLatin1String(stage))));
        }
        if (w != Viewer)
            w->hide();
    }
    // What the user meets beyond the windows as they open: a focused field
    // on the settings window's band and a focused choice on the codec
    // window's, the picker at its least size, the reading tab's right-click
    // menu.
    const auto shot = [&shots](QWidget *w, const char *name) {
        if (!shots.isEmpty()) {
            EXPECT_TRUE(w->grab().save(shots + QStringLiteral("/h5-dark-%1.png").arg(QLatin1String(name))));
        }
    };
    Customization->show();
    Customization->activateWindow();
    QApplication::setActiveWindow(Customization);
    Customization->setAttribute(Qt::WA_KeyboardFocusChange, true); // as after the user's Tab
    Customization->edAudio->setFocus(Qt::TabFocusReason);
    qvtest::settle();
    shot(Customization, "Customization-focused-band");
    Customization->hide();
    QWidget *codec = StartupWidget(QStringLiteral("CodecDownload"));
    ASSERT_TRUE(codec);
    codec->show();
    codec->activateWindow();
    QApplication::setActiveWindow(codec);
    codec->setAttribute(Qt::WA_KeyboardFocusChange, true);
    if (auto *choice = codec->findChild<QRadioButton *>(QStringLiteral("rbKLite")))
        choice->setFocus(Qt::TabFocusReason);
    qvtest::settle();
    shot(codec, "CodecDownload-focused-band");
    codec->hide();
    DirectoryPicker->rSearch->hide();
    DirectoryPicker->show();
    DirectoryPicker->resize(DirectoryPicker->minimumSize());
    qvtest::settle();
    shot(DirectoryPicker, "DirectoryPicker-least");
    DirectoryPicker->hide();
    QTest::mouseClick(tab->GetRichView()->viewport(), Qt::RightButton, {}, QPoint(20, 10));
    qvtest::settle();
    auto *menu = StartupWidget(QStringLiteral("MenuFrm"));
    ASSERT_TRUE(menu && menu->isVisible()) << "the right click opens the menu window";
    shot(menu, "Menu");
    menu->hide();

    // The bands keep dark text on their light ground.
    for (QWidget *band :
         {static_cast<QWidget *>(Customization->cbHymns), static_cast<QWidget *>(DirectoryPicker->rSearch)}) {
        EXPECT_LT(band->palette().color(QPalette::WindowText).lightnessF(), 0.3) << band->objectName().toStdString();
        EXPECT_GT(band->palette().color(QPalette::Base).lightnessF(), 0.8) << band->objectName().toStdString();
    }
}

} // namespace
