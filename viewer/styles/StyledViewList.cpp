/*
 * Keeps the outside views that share the main window's display style. follow makes the window's
 * list when of gives none, adds a view once and clones the current style into it. styledViews
 * returns only views still alive.
 */
#include "viewer/styles/StyledViewList.h"

#include "foundation/Configuration.h"
#include "platform/ui/RichView.h"
#include "viewer/main/QuorvRV.h"

namespace qv {

StyledViewList::StyledViewList(TViewer &owner) : ViewerDuty(&owner)
{
    owner.attach<StyledWindows>(this);
}

void StyledViewList::follow(TViewer *viewer, RichView *view)
{
    if (!viewer || !view)
        return;
    StyledViewList *list = of(viewer);
    if (!list)
        list = new StyledViewList(*viewer);
    // A repeated follow re-applies the style without a second entry.
    if (!list->views_.contains(view))
        list->views_.append(view);
    viewer->RVStyleClone(view);
    // Its copy formats are the settings', as each tab's view gets them.
    if (Configuration)
        view->setCopyFormats(Configuration->CopyOptions);
}

QList<RichView *> StyledViewList::styledViews() const
{
    QList<RichView *> out;
    for (const QPointer<RichView> &v : views_)
        if (v)
            out.append(v);
    return out;
}

} // namespace qv
