// Command links that open tool windows, clicked in a reading tab of the
// program as started: "Key:CtrlHV" opens the video-download window,
// "Key:CtrlHD" brings a shown directory picker forward and leaves a closed one closed.
#include "tests/app/StartupFixture.h"

#include "customization/tools/DirPicker.h"
#include "customization/tools/VideoDownload.h"
#include "foundation/IniStrings.h"
#include "platform/core/RichDocument.h"
#include "platform/ui/RichView.h"
#include "platform/ui/TabControl.h"
#include "tests/viewer/ViewerFixture.h"
#include "viewer/main/QuorvRV.h"

#include <QApplication>
#include <QTest>

using namespace qv;

namespace {

class CommandLinksTest : public qvtest::StartupFixture
{};

TEST_F(CommandLinksTest, VideoDownloadAndPickerLinksReachTheirWindows)
{
    RunStartup(ProgramStages({}, {}), [] { return 0; });
    ASSERT_TRUE(Viewer && VideoDL && DirectoryPicker);
    Viewer->resize(1200, 800);
    Viewer->show();
    qvtest::settle();

    auto creation = std::make_shared<IniString>(QStringLiteral("Show"));
    QPointer<TabItem> first;
    TAppPanel *tab =
        Viewer->NewPanel(creation, QStringLiteral("links"), QStringLiteral("links"), ptRichView, first, nullptr, true);
    ASSERT_TRUE(tab);
    RichView *view = tab->GetRichView();
    RichDocument doc;
    // Written as the book writer writes a markup anchor: a book link whose argument is the command.
    for (const char *link : {"Key:CtrlHV", "Key:CtrlHD"}) {
        const int i = doc.addText(QStringLiteral("open %1 ").arg(QLatin1String(link)), 8, 0);
        doc.setItemTag(i, QStringLiteral("vellik_TB_1_:FromJS(\"%1\")").arg(QLatin1String(link)));
    }
    view->setRichDocument(doc);
    qvtest::settle();

    ASSERT_FALSE(VideoDL->isVisible());
    ASSERT_TRUE(qvtest::clickRichItem(view, 0));
    EXPECT_TRUE(VideoDL->isVisible());
    VideoDL->close();

    // The picker closed: nothing opens.
    ASSERT_TRUE(qvtest::clickRichItem(view, 1));
    EXPECT_FALSE(DirectoryPicker->isVisible());

    // Shown behind the main window: it comes to the front.
    DirectoryPicker->show();
    Viewer->raise();
    Viewer->activateWindow();
    qvtest::settle();
    bool raised = false;
    struct RaiseWatch : QObject {
        bool *seen;
        explicit RaiseWatch(bool *s) : seen(s) {}
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::ZOrderChange || e->type() == QEvent::WindowActivate)
                *seen = true;
            return false;
        }
    } watch(&raised);
    DirectoryPicker->installEventFilter(&watch);
    ASSERT_TRUE(qvtest::clickRichItem(view, 1));
    qvtest::settle();
    DirectoryPicker->removeEventFilter(&watch);
    EXPECT_TRUE(DirectoryPicker->isVisible());
    EXPECT_TRUE(raised);
    DirectoryPicker->closePicker();
}

} // namespace
