/*
 * Brings the help book's contents forward and opens a topic in it. btHelpClick looks for a tab
 * that shows the help book: the reserved help tab, the sender's own contents tab, or the host tab
 * of any loaded book whose source file is the help file. showTopicIn then expands the tree, finds
 * the topic with FindTopic and runs the tree's double-click handler on it. With no such tab, load
 * starts a single load through the Open tab and parks the topic and window in pendingTopic_ and
 * pendingForm_. Its callback then calls btHelpClick again with no sender.
 */
#include "viewer/open/HelpBook.h"

#include "book/contents/QXTreeViewItem.h"
#include "book/file/Book.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXIO.h"
#include "platform/ui/TabControl.h"
#include "viewer/contents/ContentsTree.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/open/OpenTab.h"

#include <QDir>
#include <QFileInfo>
#include <QTreeWidget>

namespace qv {

namespace {

// Whether the item has children in the tree or, not made yet, in the book's contents.
bool hasKids(const QTreeWidgetItem *t)
{
    if (t->childCount() > 0)
        return true;
    const QXTreeViewItem *n = ContentsTree::nodeOf(t);
    // A node not yet filled into the widget tree still reports its children through its contents
    // node.
    return n && !n->Children.isEmpty();
}

// Makes the children of t (and their first children) when the tree is lazy.
void fillChildren(QTreeWidgetItem *t)
{
    ContentsTree *tree = t->treeWidget() ? ContentsTree::of(t->treeWidget()) : nullptr;
    if (QXTreeViewItem *n = ContentsTree::nodeOf(t); tree && n)
        tree->FillTV(n, tree->treeFont(), 0);
}

bool isHelpFile(const QString &path)
{
    return QFileInfo(path).fileName().compare(HelpBookName, Qt::CaseInsensitive) == 0;
}

TAppPanel *panelOf(QObject *tab)
{
    auto *ti = qobject_cast<TabItem *>(tab);
    return ti ? qobject_cast<TAppPanel *>(ti->tagObject()) : nullptr;
}

} // namespace

HelpBook::HelpBook(OpenTab &open) : QObject(&open), open_(open)
{
    setObjectName(QStringLiteral("HelpBook"));
}

QString HelpBook::Path()
{
    // Folders are tried in this order; the first existing file wins, and an empty folder path is
    // skipped.
    for (const QString &folder : {HomePath, ProgramPath, ProgramPath + QStringLiteral("/../data")}) {
        if (folder.isEmpty())
            continue;
        QStringList resolved;
        if (IO::FileExists(IO::Combine(QDir::cleanPath(folder), HelpBookName), &resolved) && !resolved.isEmpty())
            return resolved.first();
    }
    return {};
}

void HelpBook::TVExpand(QTreeWidgetItem *t)
{
    fillChildren(t);
    for (int i = 0; i < t->childCount(); ++i) {
        QTreeWidgetItem *c = t->child(i);
        if (!hasKids(c))
            continue;
        // t is expanded only when some child has children of its own, so a parent of leaves alone
        // stays collapsed.
        if (!t->isExpanded())
            t->setExpanded(true);
        fillChildren(c);
        TVExpand(c);
    }
}

QTreeWidgetItem *HelpBook::FindTopic(QTreeWidget *tv, const QString &resolve)
{
    auto matches = [&resolve](QTreeWidgetItem *t) {
        // Items without children are skipped, so a leaf page with the topic's name is never
        // chosen.
        return hasKids(t) && t->text(0).compare(resolve, Qt::CaseInsensitive) == 0;
    };
    for (int i = 0; i < tv->topLevelItemCount(); ++i) {
        QTreeWidgetItem *top = tv->topLevelItem(i);
        if (matches(top))
            return top;
        for (int j = 0; j < top->childCount(); ++j) {
            QTreeWidgetItem *c = top->child(j);
            if (matches(c))
                return c;
            for (int k = 0; k < c->childCount(); ++k)
                if (matches(c->child(k)))
                    return c->child(k);
        }
    }
    return nullptr;
}

void HelpBook::btHelpClick(QObject *sender, const QString &resolve, QWidget *form)
{
    TViewer *v = open_.viewer();
    TabControl *left = v->TabControlLeft();
    TabItem *ti = nullptr;

    // The tab reserved for the help book re-opening as a kept tab.
    if (TabItem *reserved = v->HelpTab(); reserved && left && left->indexOf(reserved) >= 0) {
        if (!panelOf(reserved))
            return; // still loading: its load shows the help
        ti = reserved;
        // A request from any tab leaves the current tab as it is; a button, or no sender, makes
        // the help tab current.
        if (sender != reserved && !qobject_cast<TabItem *>(sender))
            left->setCurrentItem(ti);
    }
    if (!ti) {
        if (TAppPanel *p = panelOf(sender); p && p->PanelKind == ptTreeView)
            ti = qobject_cast<TabItem *>(sender);
    }
    if (!ti) {
        for (Book *b : v->Books()) {
            auto *host = qobject_cast<TabItem *>(b->HostTab);
            if (!isHelpFile(b->SourceFile) || !b->TreeView || !host || !host->tabControl())
                continue;
            ti = host;
            host->setItemVisible(true);
            host->tabControl()->setFocus();
            host->tabControl()->setCurrentItem(host);
            break;
        }
    }
    // A null sender never loads, so the re-run after a load cannot start another load even when no
    // tab is found.
    if (ti || !sender) {
        TAppPanel *p = panelOf(ti);
        if (QTreeWidget *tv = p ? p->GetTreeView() : nullptr)
            showTopicIn(tv, resolve, form);
        return;
    }
    load(resolve, form);
}

void HelpBook::showTopicIn(QTreeWidget *tv, const QString &resolve, QWidget *form)
{
    // Expanding also makes the lazy children, which FindTopic's second and third levels need to
    // exist as items.
    for (int i = 0; i < tv->topLevelItemCount(); ++i)
        TVExpand(tv->topLevelItem(i));
    if (resolve.isEmpty())
        return;
    QTreeWidgetItem *item = FindTopic(tv, resolve);
    if (!item)
        return;
    tv->clearSelection();
    tv->setCurrentItem(item);
    item->setSelected(true);
    tv->scrollToItem(item);
    // Runs the tree's double-click handler on the item just made current.
    if (ContentsTree *tree = ContentsTree::of(tv))
        tree->OnTVDblClick();
    if (form) {
        form->show();
        form->raise();
        form->activateWindow();
    }
}

void HelpBook::load(const QString &resolve, QWidget *form)
{
    // One load for any number of requests while it runs; the last one shows.
    pendingTopic_ = resolve;
    pendingForm_ = form;
    if (loading_)
        return;
    const QString path = Path();
    // With no help book found nothing loads, loading_ stays false and the pending request stays
    // stored.
    if (path.isEmpty())
        return;
    loading_ = true;
    TViewer *v = open_.viewer();
    const int id = v->NextBookId();
    auto *book = new Book(id);
    auto firstTab = std::make_shared<QPointer<TabItem>>();
    QPointer<HelpBook> self = this;
    QPointer<TViewer> viewer = v;
    // The load id wraps the book id in underscores; e.g. id 7 gives "_7_".
    open_.StartLoad(book, path, u'_' + QString::number(id) + u'_', QString(), firstTab, nullptr,
                    [viewer, self, firstTab](Book *b) {
                        // Everything is skipped when the help book or the window was destroyed
                        // during the load.
                        if (!self || !viewer)
                            return;
                        self->loading_ = false;
                        const QString topic = self->pendingTopic_;
                        QPointer<QWidget> window = self->pendingForm_;
                        // The pending request is taken and cleared here, so the re-run below shows
                        // the last request made while loading.
                        self->pendingTopic_.clear();
                        self->pendingForm_.clear();
                        const bool loaded = b && b->LoadResult;
                        // Adds the book (or frees a failed one) and lays out the left tabs.
                        viewer->InitialLoadCallback(b, firstTab);
                        if (!loaded)
                            return;
                        self->btHelpClick(nullptr, topic, window);
                        // The window is shown again here because showTopicIn brings it back only
                        // when the topic is found.
                        if (window)
                            window->show();
                    });
}

} // namespace qv
