// Makes and closes many reading tabs in the main window and measures text
// measuring; prints one "name value unit" line per figure.
#include "bench/OffscreenDefault.h"
#include "bench/TempEnvironment.h"
#include "foundation/IniStrings.h"
#include "platform/ui/TabControl.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/styles/ViewerStyles.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

// Times the main window's panel handling: it makes 200 reading panels, looks one up 100 times,
// closes all of them, then measures two-line captions 100 times. Each figure is printed as a mean
// per call. The panels are kept in a list so that each can later be closed through its own close
// button.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    useOffscreenWithoutDisplay();
    QApplication app(argc, argv);
    // Declared before the viewer, so by C++ rules it is destroyed after the viewer.
    const BenchEnvironment folders;

    constexpr int kPanels = 200;
    auto viewer = std::make_unique<qv::TViewer>();
    viewer->resize(1200, 800);
    viewer->FormCreate();
    viewer->show();
    QApplication::processEvents();

    QElapsedTimer t;
    t.start();
    QList<qv::TAppPanel *> panels;
    for (int i = 0; i < kPanels; ++i) {
        auto rec = std::make_shared<qv::IniString>(QStringLiteral("Show"));
        rec->attr.insert(QStringLiteral("Tags"), QString::number(i));
        QPointer<qv::TabItem> first;
        panels.append(viewer->NewPanel(rec, QStringLiteral("Reading %1").arg(i), QStringLiteral("KJV~KJV %1:1").arg(i),
                                       qv::ptRichView, first, nullptr, true));
    }
    std::printf("new_panel_mean %.3f ms\n", double(t.nsecsElapsed()) / 1e6 / kPanels);

    t.restart();
    qv::TabItem *found = nullptr;
    auto probe = std::make_shared<qv::IniString>(QStringLiteral("Show"));
    probe->attr.insert(QStringLiteral("Tags"), QStringLiteral("0"));
    // The probe carries the same Tags value as the first panel made; the loop's total is divided
    // by 100.
    for (int i = 0; i < 100; ++i)
        viewer->FindPanel(probe.get(), QString(), QString(), qv::ptRichView, found);
    std::printf("find_panel_200_tabs %.3f ms\n", double(t.nsecsElapsed()) / 1e6 / 100);

    viewer->ClosingTabs()->setDelays(0, 0);
    // Clicks and poll are timed apart: close_click_mean covers the 200 clicks, destroy_tab_mean
    // the single poll after them, each divided by 200.
    t.restart();
    for (qv::TAppPanel *p : panels)
        viewer->CloseClick(p->btClose);
    const double closeMs = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    viewer->ClosingTabs()->poll();
    std::printf("close_click_mean %.3f ms\n", closeMs / kPanels);
    std::printf("destroy_tab_mean %.3f ms\n", double(t.nsecsElapsed()) / 1e6 / kPanels);
    std::printf("tabs_left %d count\n", viewer->TabControlRight()->count());

    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(11.98);
    QMap<QString, QSizeF> q;
    // Each key holds a '&' and a line break; all 100 keys are sized on each of the 100 calls.
    for (int i = 0; i < 100; ++i)
        q.insert(QStringLiteral("&Entry number %1\r\nsecond line").arg(i), QSizeF());
    t.restart();
    for (int i = 0; i < 100; ++i)
        qv::GetSizes(font, q);
    std::printf("get_sizes_100_keys %.3f ms\n", double(t.nsecsElapsed()) / 1e6 / 100);
    return 0;
}
