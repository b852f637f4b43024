#pragma once
// Holding tabs busy while a run on the main thread pumps messages: a held
// tab is not taken apart, and one closed meanwhile is queued when the run
// lets go. A book lives as long as its contents tab.
#include "book/file/Book.h"
#include "platform/ui/TabControl.h"
#include "viewer/panels/AppPanel.h"

#include <QPointer>

namespace qv {

class PanelHold
{
public:
    explicit PanelHold(TAppPanel *p) : p_(p)
    {
        if (p_)
            p_->BeginRun();
    }
    ~PanelHold()
    {
        if (p_)
            p_->EndRun();
    }
    PanelHold(const PanelHold &) = delete;
    PanelHold &operator=(const PanelHold &) = delete;

private:
    QPointer<TAppPanel> p_;
};

// The contents panel that owns an open book (its tab frees the book).
inline TAppPanel *ContentsPanelOf(const Book *bk)
{
    auto *ti = bk ? qobject_cast<TabItem *>(bk->HostTab) : nullptr;
    return ti ? qobject_cast<TAppPanel *>(ti->tagObject()) : nullptr;
}

} // namespace qv
