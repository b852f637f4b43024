#pragma once
// Views of other windows (the reference window's input, the inspector's dump)
// that take the main window's display style and follow its later changes.
#include "viewer/main/ViewerDuty.h"
#include "viewer/main/ViewerPeers.h"

#include <QList>
#include <QPointer>

namespace qv {

class RichView;

class StyledViewList : public ViewerDuty<StyledViewList>, public StyledWindows
{
    Q_OBJECT
public:
    explicit StyledViewList(TViewer &owner);

    // The view takes the current style now and follows later changes.
    static void follow(TViewer *viewer, RichView *view);

    QList<RichView *> styledViews() const override;

private:
    QList<QPointer<RichView>> views_;
};

} // namespace qv
