// Closing tabs: the close command, closing the tabs not kept, and the
// eight steps that take a closed tab apart.
#include "viewer/main/QuorvRV.h"
#include "viewer/panels/PanelRules.h"

#include "book/contents/QXTreeViewItem.h"
#include "book/file/Book.h"
#include "platform/ui/RichView.h"
#include "platform/ui/TabControl.h"

#include <QKeyEvent>
#include <QTreeWidget>

namespace qv {

bool TViewer::CloseAfter(TabItem *ti, int delayMs)
{
    return shutdown_.ClosingTabs && shutdown_.ClosingTabs->enqueue(ti, delayMs);
}

void TViewer::CloseClick(QObject *sender)
{
    QObject *found = nullptr;
    if (!FindType(sender, {&TAppPanel::staticMetaObject}, found))
        return;
    auto *p = static_cast<TAppPanel *>(found);
    auto *ti = qobject_cast<TabItem *>(p->parentWidget());
    TabControl *tc = ti ? ti->tabControl() : nullptr;
    if (!ti || !tc || p->Closing)
        return;
    if (KeptTabsDuty *kept = peer<KeptTabsDuty>(); kept && !p->KeepID.isEmpty())
        kept->keepClick(p); // releases the stored entry and its document
    p->Closing = true;      // a load still running sees it at its next checkpoint

    const int index = tc->indexOf(ti);
    if (index >= 0) {
        if (isVisible())
            ti->setItemVisible(false);
        QList<bool> visible;
        for (int i = 0; i < tc->count(); ++i)
            visible.append(tc->item(i)->isItemVisible());
        tc->setIndex(TabAfterClose(visible, index));
    }

    bool queue = true;
    if (p->GetTreeView()) {
        if (p->bk) {
            if (!p->bk->LoadDone.tryWait())
                queue = false; // the loader stops at its next checkpoint and queues the tab
            else
                p->bk->LoadDone.signal();
            books_.removeAll(p->bk);
        }
    }
    if (RichView *rv = p->GetRichView())
        panels_.rvs.removeAll(QPointer<RichView>(rv));
    if (p->isBusy())
        queue = false; // the run queues it when it lets go
    if (queue)
        CloseAfter(ti);
    if (BookOpeningDuty *opening = peer<BookOpeningDuty>())
        opening->updateVertScrollBox();
}

void TViewer::btCloseNonkeepClick(QObject *sender)
{
    QObject *found = nullptr;
    if (!FindType(sender, {&TabControl::staticMetaObject}, found))
        return;
    auto *tc = static_cast<TabControl *>(found);
    for (int i = tc->count() - 1; i >= 0; --i) {
        auto *p = qobject_cast<TAppPanel *>(tc->item(i)->tagObject());
        if (p && !p->KeepPressed && p->btClose)
            p->btClose->click();
    }
}

namespace {

// What one closed tab holds, collected when it falls due.
class TabDestruction : public ClosingJob
{
public:
    // books and views: the window's lists the tab leaves at its first step.
    TabDestruction(TabItem *ti, QList<Book *> &books, QList<QPointer<RichView>> &views)
        : books_(books), views_(views), ti_(ti), tc_(ti->tabControl())
    {
        panel_ = qobject_cast<TAppPanel *>(ti->tagObject());
        if (panel_) {
            book_ = panel_->bk;
            tree_ = panel_->GetTreeView();
            rv_ = panel_->GetRichView();
            wb_ = panel_->GetBrowser();
        }
    }
    // Dropped before step 2 (the end came first, or a step failed): the book
    // is freed all the same; the widgets go with their window.
    ~TabDestruction() override
    {
        if (book_)
            step(2);
    }

    void step(int n) override
    {
        switch (n) {
        case 1:
            if (book_)
                books_.removeAll(book_);
            if (rv_)
                views_.removeAll(rv_);
            break;
        case 2:
            if (book_) {
                if (panel_)
                    panel_->bk = nullptr;
                Book *b = book_;
                book_ = nullptr;
                swallow([b] { delete b; });
            }
            break;
        case 3:
            if (panel_ && panel_->Contents)
                swallow([this] { panel_->Contents.reset(); });
            break;
        case 4:
            swallow([this] { delete tree_.data(); });
            break;
        case 5:
            swallow([this] { delete rv_.data(); });
            break;
        case 6:
            swallow([this] { delete wb_.data(); });
            break;
        case 7:
            if (ti_)
                ti_->setTagObject(nullptr);
            if (panel_) {
                panel_->setParent(nullptr);
                delete panel_.data();
            }
            break;
        case 8:
            if (ti_) {
                TabControl *tc = ti_->tabControl();
                if (tc && tc->indexOf(ti_) >= 0) {
                    const int removed = tc->indexOf(ti_);
                    const int before = tc->index();
                    tc->takeItem(removed);
                    delete ti_.data();
                    const int now = tc->index();
                    const int keep = IndexAfterRemoval(removed, before, now);
                    if (keep != now)
                        tc->setIndex(keep);
                } else {
                    delete ti_.data();
                }
            }
            break;
        default:
            break;
        }
    }

private:
    template <class F>
    static void swallow(F f)
    {
        try {
            f();
        } catch (...) {
            // freeing must not stop the remaining steps
        }
    }

    QList<Book *> &books_;
    QList<QPointer<RichView>> &views_;
    QPointer<TabItem> ti_;
    QPointer<TabControl> tc_;
    QPointer<TAppPanel> panel_;
    Book *book_ = nullptr;
    QPointer<QTreeWidget> tree_;
    QPointer<RichView> rv_;
    QPointer<WebBrowserHost> wb_;
};

} // namespace

std::unique_ptr<ClosingJob> TViewer::collectClosing(QObject *tab)
{
    auto *ti = qobject_cast<TabItem *>(tab);
    if (!ti)
        return nullptr;
    return std::make_unique<TabDestruction>(ti, books_, panels_.rvs);
}

bool TViewer::eventFilter(QObject *watched, QEvent *event)
{
    // The load indicator takes the bar's caption place while it shows.
    if (watched == loading_.LoadRect && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        utility_.UtilityLabel->setVisible(event->type() == QEvent::Hide);
    if (event->type() == QEvent::KeyPress && qobject_cast<QTreeWidget *>(watched)) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_F4 && (k->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
            QObject *found = nullptr;
            if (FindType(watched, {&TAppPanel::staticMetaObject}, found)) {
                commands_.FocusedObject = qobject_cast<QWidget *>(watched);
                ActionCloseExecute();
                return true;
            }
        }
    }
    return TBase::eventFilter(watched, event);
}

} // namespace qv
