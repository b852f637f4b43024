#pragma once
// Input views of other windows (the reference window's) that take the main
// window's display style and the settings' copy formats, and follow their
// later changes.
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

    // The view takes the current style and copy formats now and follows
    // later changes.
    static void follow(TViewer *viewer, RichView *view);

    QList<RichView *> styledViews() const override;

private:
    QList<QPointer<RichView>> views_;
};

} // namespace qv
