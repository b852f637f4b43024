#include "viewer/open/ViewerLoadHost.h"

#include "book/contents/QXTreeViewItem.h"
#include "book/file/Book.h"
#include "book/file/BookLoad.h"
#include "book/render/BookRender.h"
#include "foundation/Configuration.h"
#include "foundation/ErrorLog.h"
#include "foundation/IniStrings.h"
#include "foundation/ProgramFolders.h"
#include "platform/core/Threads.h"
#include "platform/media/MediaPlayer.h"
#include "platform/ui/TabControl.h"
#include "viewer/contents/ContentsPanelSteps.h"
#include "viewer/contents/ContentsTree.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/main/ViewerServices.h"
#include "viewer/reading/ViewerBookHost.h"

#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>

namespace qv {

namespace {

TabItem *tabOf(const QWidget *panel)
{
    return panel ? qobject_cast<TabItem *>(panel->parentWidget()) : nullptr;
}

// The number in a book's load id "_N_" (0 when it has none).
int loadNumber(const Book *book)
{
    const QString &id = book ? book->id : QString();
    return id.size() > 2 ? QStringView(id).mid(1, id.size() - 2).toInt() : 0;
}

// What a contents panel made by a load keeps of it: the load's number, and
// the open it belongs to (the first-tab variable its books share). Kept on
// the panel, since a failed load's panel no longer refers to its book.
constexpr const char *kLoadNumber = "qvLoadNumber";
constexpr const char *kOpenedBy = "qvOpenedBy";

int loadNumberOf(const TabItem *ti)
{
    const auto *p = ti ? qobject_cast<const TAppPanel *>(ti->tagObject()) : nullptr;
    return p && p->PanelKind == ptTreeView ? p->property(kLoadNumber).toInt() : 0;
}

// Loads make their tabs in whatever order they get there, and while one
// panel is made (NewPanel lets pending events run) others are made too: the
// contents tabs of loads keep the places they hold but stand in the order
// their books were asked for, and the first tab of an open is that of its
// first book.
void placeInOpeningOrder(TabItem *ti, QPointer<TabItem> &firstti, quintptr openedBy)
{
    TabControl *tc = ti ? ti->tabControl() : nullptr;
    if (!tc || loadNumberOf(ti) <= 0)
        return;
    QList<int> places;
    QList<TabItem *> tabs;
    for (int i = 0; i < tc->count(); ++i) {
        if (loadNumberOf(tc->item(i)) > 0) {
            places << i;
            tabs << tc->item(i);
        }
    }
    QList<TabItem *> sorted = tabs;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TabItem *a, const TabItem *b) { return loadNumberOf(a) < loadNumberOf(b); });
    if (sorted != tabs) {
        QPointer<TabItem> current = tc->currentItem();
        for (TabItem *t : std::as_const(tabs))
            tc->takeItem(tc->indexOf(t));
        for (int k = 0; k < places.size(); ++k)
            tc->insertItem(places[k], sorted[k]);
        if (current)
            tc->setCurrentItem(current);
    }
    // The open's first book, unless the open began with a tab of another kind.
    if (openedBy && (!firstti || loadNumberOf(firstti) > 0)) {
        for (TabItem *t : std::as_const(sorted)) {
            const auto *p = qobject_cast<const TAppPanel *>(t->tagObject());
            if (p->property(kOpenedBy).value<quintptr>() == openedBy) {
                firstti = t;
                break;
            }
        }
    }
    // The open's first tab stays the active one, whichever load gets here last.
    if (firstti && firstti->tabControl() == tc)
        tc->setCurrentItem(firstti);
}

// The load's steps in a main-window panel, keeping the panel's own fields
// (progress, Retrieve button) in step.
class ViewerPanelSteps : public ContentsPanelSteps
{
public:
    ViewerPanelSteps(ContentsPanelParts parts, TAppPanel *panel, TViewer *viewer)
        : ContentsPanelSteps(std::move(parts)), panel_(panel), viewer_(viewer)
    {}

    void showProgress(double treeFontSize) override
    {
        ContentsPanelSteps::showProgress(treeFontSize);
        if (panel_)
            panel_->progress = progressBar();
    }
    void removeProgress() override
    {
        ContentsPanelSteps::removeProgress();
        if (panel_)
            panel_->progress = nullptr;
    }
    void addRetrieveButton(Book &book) override
    {
        ContentsPanelSteps::addRetrieveButton(book);
        if (panel_)
            panel_->btRetrieveRV = retrieveButton();
    }
    void fill(Book &book, std::unique_ptr<QXTreeViewItem> root, const TreeFont &font) override
    {
        ContentsPanelSteps::fill(book, std::move(root), font);
        ContentsTree *tree = ContentsTree::of(p_.treeView);
        if (!tree || !viewer_)
            return;
        // Double click and Retrieve show the selection in a rich-text tab,
        // or bring forward the tab that already shows it.
        QPointer<ContentsTree> t = tree;
        QPointer<TViewer> v = viewer_;
        tree->onRender = [t, v](const QList<qint32> &tags) {
            Book *bk = t ? t->book() : nullptr;
            if (!bk || !v)
                return;
            bool cancel = false;
            BookRenderer(*bk, &BookHostOf(*v)).RVize({}, cancel, tags, 1, nullptr, -1, nullptr, true, true, true);
        };
    }

private:
    QPointer<TAppPanel> panel_;
    QPointer<TViewer> viewer_;
};

} // namespace

ViewerLoadHost::ViewerLoadHost(TViewer &owner) : ViewerDuty(&owner) {}

ViewerLoadHost::~ViewerLoadHost()
{
    // Loads whose last step never ran (the program quits): their books leave
    // the window's lists before the window lets go of them.
    for (const std::shared_ptr<LoadingBook> &hold : loading_) {
        Book *book = hold->book();
        if (!book)
            continue;
        viewer()->LoadAbandoned(book);
        if (TabItem *ti = qobject_cast<TabItem *>(book->HostTab))
            if (auto *p = qobject_cast<TAppPanel *>(ti->tagObject()); p && p->bk == book)
                p->bk = nullptr;
    }
}

void ViewerLoadHost::holdLoadingBook(std::shared_ptr<LoadingBook> book)
{
    std::erase_if(loading_, [](const std::shared_ptr<LoadingBook> &h) { return !h->book(); });
    loading_.push_back(std::move(book));
}

std::shared_ptr<BookLoadPanel> ViewerLoadHost::newPanel(Book &book, const BookPanelRequest &req)
{
    auto creation = std::make_shared<IniString>(QStringLiteral("Book"));
    creation->value << req.resolvedFile;
    QPointer<TabItem> ownFirst;
    QPointer<TabItem> &firstti = req.firstTab ? *std::static_pointer_cast<QPointer<TabItem>>(req.firstTab) : ownFirst;
    TAppPanel *p = viewer()->NewPanel(creation, req.name, req.shortName, ptTreeView, firstti,
                                      qobject_cast<TabItem *>(req.useTab.data()), true);
    if (!p)
        return nullptr; // NewPanel has reported it
    QTreeWidget *tv = p->GetTreeView();
    // The book's own player, owned by its panel.
    book.mp = makeMediaPlayer().release();
    book.mp->setParent(p);
    book.HostTab = tabOf(p);
    book.TreeView = tv;
    p->bk = &book;
    p->setProperty(kLoadNumber, loadNumber(&book));
    p->setProperty(kOpenedBy, QVariant::fromValue(quintptr(req.firstTab.get())));
    if (!req.useTab)
        placeInOpeningOrder(tabOf(p), firstti, quintptr(req.firstTab.get()));
    p->Filename = req.fileName;
    p->KeepID = req.keepId;
    if (tv) {
        tv->setObjectName(TreeViewName(req.name, treeViewNames(tv)));
        tv->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }

    ContentsPanelParts parts;
    parts.panel = p;
    parts.controlBar = p->pnControl;
    parts.dataArea = p->pnData;
    parts.menuButton = p->btMenu;
    parts.treeView = tv;
    parts.panelName = p->objectName();
    parts.closing = p->Closing.share(); // the close command sets it
    if (Configuration) {
        parts.fontFamily = Configuration->Font.family;
        parts.fontSize = Configuration->Font.size;
    }
    QPointer<TAppPanel> panel = p;
    Book *bk = &book;
    TViewer *v = viewer();
    parts.queueClose = [v, panel, bk] {
        if (TabItem *ti = tabOf(panel))
            v->CloseAfter(ti, TabClosingQueue::kCloseDelayMs);
        v->LoadAbandoned(bk);
    };
    parts.keepModel = [panel](std::unique_ptr<QXTreeViewItem> root) {
        if (panel)
            panel->Contents = std::move(root);
    };
    parts.model = [panel]() -> QXTreeViewItem * { return panel ? panel->Contents.get() : nullptr; };
    parts.book = [panel]() -> Book * { return panel ? panel->bk : nullptr; };
    return std::make_shared<ViewerPanelSteps>(parts, p, viewer());
}

void ViewerLoadHost::tabControlLeftResize()
{
    viewer()->TabControlLeftResize();
}

void ViewerLoadHost::processMessages()
{
    ProcMsgs();
}

void ViewerLoadHost::logLoadFailure(const Book &, const QString &text)
{
    ShowErr(text);
}

QStringList ViewerLoadHost::treeViewNames(const QTreeWidget *except) const
{
    QStringList names;
    const TViewer *v = viewer();
    for (const TabControl *tc : {v->TabControlLeft(), v->TabControlRight(), v->TabControlBottom()}) {
        if (!tc)
            continue;
        for (const QTreeWidget *t : tc->findChildren<QTreeWidget *>()) {
            if (t != except)
                names << t->objectName();
        }
    }
    return names;
}

TreeFont ViewerLoadHost::CurrentTreeFont() const
{
    const SettingsWindow *window = viewer()->peer<SettingsWindow>();
    const bool settings = window ? window->exists() : Configuration != nullptr;
    if (!settings || !Configuration)
        return TreeFontFor(false, QString(), 0, false);
    return TreeFontFor(true, Configuration->Font.family, Configuration->Font.size, Configuration->EnlargeLinks);
}

BookLoadSnapshot ViewerLoadHost::Snapshot() const
{
    BookLoadSnapshot s;
    if (viewer()->Paths())
        s.linkKindLines = viewer()->Paths()->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    if (Configuration) {
        s.treeTextChars = Configuration->TVChars;
        s.refrain = Configuration->HYXRefrain == hyxrShow   ? HyxRefrain::hyxrShow
                    : Configuration->HYXRefrain == hyxrHint ? HyxRefrain::hyxrHint
                                                            : HyxRefrain::hyxrFirst;
        s.hymnVideo = Configuration->HYXHymnVideo;
        s.hymnLicenseOpts = Configuration->HYXHlLicense;
    }
    s.programPath = ProgramPath;
    s.homePath = HomePath;
    s.userPath = UserPath;
    s.versionText = GetVersion();
    s.buildText = GetBuildDateTime();
    return s;
}

ViewerLoadHost &LoadHostOf(TViewer &viewer)
{
    if (ViewerLoadHost *h = ViewerLoadHost::of(&viewer))
        return *h;
    return *new ViewerLoadHost(viewer);
}

} // namespace qv
