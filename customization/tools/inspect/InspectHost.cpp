/*
 * Puts the inspector's host on the main window: StyleView, StyleMap and Help check the global
 * Viewer first, doing nothing or returning an empty map without it, and ViewerInspectHost hands
 * out one function-static instance.
 */
#include "customization/tools/inspect/InspectHost.h"

#include "customization/tools/inspect/InspectFile.h"

#include "viewer/main/QuorvRV.h"
#include "viewer/open/OpenTab.h"

namespace qv {

InspectFileHost::~InspectFileHost() = default;

namespace {

// The only place the inspector reaches into the main window.
class ViewerAsInspectHost final : public InspectFileHost
{
public:
    void StyleView(RichView *view) override
    {
        if (!Viewer || !view)
            return;
        Viewer->FollowStyles(view);
    }
    QMap<int, int> StyleMap() const override { return Viewer ? Viewer->Styles().StyleDict : QMap<int, int>(); }
    void UpdateBooks() override
    {
        // Nothing happens when OpenTab::of finds no Open tab.
        if (OpenTab *open = OpenTab::of(Viewer))
            open->UpdateBooks();
    }
    void Help(const QString &topic) override
    {
        if (HelpDuty *help = Viewer ? Viewer->peer<HelpDuty>() : nullptr)
            help->showTopic(InspectFileForm, topic, InspectFileForm);
    }
};

} // namespace

InspectFileHost &ViewerInspectHost()
{
    static ViewerAsInspectHost host;
    return host;
}

} // namespace qv
