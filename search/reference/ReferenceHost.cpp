/*
 * Thin bridges from the reference window to the main window held in Viewer. Each returns null, an
 * empty map or false, or does nothing, when Viewer is null. InstallInput puts its Escape hook in
 * front of the hook already installed, so hooks added by later calls wrap the earlier ones.
 */
#include "search/reference/ReferenceHost.h"

#include "book/render/BookHost.h"
#include "foundation/IniStrings.h"
#include "platform/ui/RichView.h"
#include "search/run/SearchHost.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/reading/ViewerBookHost.h"
#include "viewer/styles/StyledViewList.h"

#include <QPointer>

namespace qv::refhost {

TAppPanel *NewReferencePanel(std::shared_ptr<IniString> creation, const QString &name, const QString &shortName)
{
    if (!Viewer)
        return nullptr;
    // An empty tab pointer handed to NewPanel; its value after the call is not read here.
    QPointer<TabItem> first;
    return Viewer->NewPanel(std::move(creation), name, shortName, ptReference, first, nullptr, true);
}

QMap<int, int> StyleMap()
{
    return Viewer ? Viewer->Styles().StyleDict : QMap<int, int>();
}

bool StyleDark()
{
    return Viewer && Viewer->Styles().StyleDark;
}

void InstallInput(RichView *input, std::function<void()> escape)
{
    if (!Viewer || !input)
        return;
    ViewerBookHost &host = BookHostOf(*Viewer);
    host.InstallLinkHandlers(input);
    // The one Escape hook of the main window's views: this input answers for
    // itself and hands any other view to what was there before.
    LinkFollowHooks &hooks = host.hooks();
    // The input is held through a QPointer. Once the input is destroyed, the hook no longer
    // matches it, and every view falls through to the earlier hook; with no earlier hook the
    // answer is false.
    hooks.escape = [input = QPointer<RichView>(input), escape = std::move(escape),
                    before = hooks.escape](RichView *view) {
        if (input && view == input) {
            escape();
            return true;
        }
        return before ? before(view) : false;
    };
    StyledViewList::follow(Viewer, input);
}

void Activate(TAppPanel *panel)
{
    if (BookPanel *p = searchhost::PanelOf(panel))
        p->Activate();
}

} // namespace qv::refhost
