#include "viewer/open/OpenTab.h"

#include "book/file/Book.h"
#include "book/file/BookLoad.h"
#include "book/file/BookLoader.h"
#include "book/render/BookRender.h"
#include "book/search/SearchWords.h"
#include "book/contents/QXTreeViewItem.h"
#include "book/thesaurus/Synonyms.h"
#include "foundation/Configuration.h"
#include "foundation/ErrorLog.h"
#include "foundation/IniStrings.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXIO.h"
#include "platform/core/Threads.h"
#include "platform/ui/TabControl.h"
#include "viewer/contents/ContentsPanelSteps.h"
#include "viewer/contents/ContentsTree.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/main/QuorvRVServices.h"
#include "viewer/reading/ViewerBookHost.h"

#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLayout>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTreeWidget>

namespace qv {

namespace {

QString doubleAmps(QString s)
{
    s.replace(u'&', QLatin1String("&&"));
    return s;
}

TabItem *tabOf(const QWidget *panel)
{
    return panel ? qobject_cast<TabItem *>(panel->parentWidget()) : nullptr;
}

// The load's steps in a main-window panel, keeping the panel's own fields
// (progress, Retrieve button) in step.
class ViewerPanelSteps : public ContentsPanelSteps
{
public:
    ViewerPanelSteps(ContentsPanelParts parts, TAppPanel *panel, TViewer *viewer)
        : ContentsPanelSteps(std::move(parts)), panel_(panel), viewer_(viewer)
    {
    }

    // The panel's flag lives on the main thread; the worker asks there and
    // remembers a closed panel.
    bool closing() const override
    {
        if (closed_.load())
            return true;
        bool closed = false;
        if (isMainThread())
            closed = !panel_ || panel_->Closing;
        else
            synchronize([&] { closed = !panel_ || panel_->Closing; });
        if (closed)
            closed_.store(true);
        return closed;
    }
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
    mutable std::atomic_bool closed_{false};
};

class ViewerLoadHost : public BookLoadHost
{
public:
    explicit ViewerLoadHost(TViewer *v) : v_(v) {}

    std::shared_ptr<BookLoadPanel> newPanel(Book &book, const BookPanelRequest &req) override
    {
        auto creation = std::make_shared<IniString>(QStringLiteral("Book"));
        creation->value << req.resolvedFile;
        QPointer<TabItem> ownFirst;
        QPointer<TabItem> &firstti =
            req.firstTab ? *std::static_pointer_cast<QPointer<TabItem>>(req.firstTab) : ownFirst;
        TAppPanel *p = v_->NewPanel(creation, req.name, req.shortName, ptTreeView, firstti,
                                    qobject_cast<TabItem *>(req.useTab.data()), true);
        if (!p)
            return nullptr; // NewPanel has reported it
        QTreeWidget *tv = p->GetTreeView();
        book.HostTab = tabOf(p);
        book.TreeView = tv;
        p->bk = &book;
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
        if (Configuration) {
            parts.fontFamily = Configuration->Font.family;
            parts.fontSize = Configuration->Font.size;
        }
        QPointer<TAppPanel> panel = p;
        Book *bk = &book;
        TViewer *v = v_;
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
        return std::make_shared<ViewerPanelSteps>(parts, p, v_);
    }
    void tabControlLeftResize() override { v_->TabControlLeftResize(); }
    void processMessages() override { ProcMsgs(); }
    void logLoadFailure(const Book &, const QString &text) override { ShowErr(text); }

private:
    QStringList treeViewNames(const QTreeWidget *except) const
    {
        QStringList names;
        for (const TabControl *tc : {v_->TabControlLeft, v_->TabControlRight, v_->TabControlBottom}) {
            if (!tc)
                continue;
            for (const QTreeWidget *t : tc->findChildren<QTreeWidget *>()) {
                if (t != except)
                    names << t->objectName();
            }
        }
        return names;
    }

    TViewer *v_;
};

} // namespace

OpenTab::OpenTab(TViewer *viewer) : QObject(viewer), v_(viewer), host_(std::make_unique<ViewerLoadHost>(viewer))
{
    setObjectName(QStringLiteral("OpenTab"));
    listFolder = [](const QString &folder) {
        return IO::GetFileNames(folder, QStringLiteral(".*\\.quorvel"));
    };
    bookWordOpts = [](Book *b, const QString &leading) {
        QStringList words;
        if (b)
            for (const WordIndex &w : qv::GetWordOpts(*b, leading))
                words.append(w.word);
        return words;
    };
    ViewerHooks &h = v_->hooks;
    h.startLoad = [this](Book *book, const QString &file, const QString &loadId, TabControl *,
                         std::shared_ptr<QPointer<TabItem>> firstTab, std::function<void(Book *)> callback) {
        StartLoad(book, file, loadId, QString(), firstTab, nullptr, std::move(callback));
    };
    h.updateBooks = [this] { UpdateBooks(); };
    h.updateVertScrollBox = [this] { UpdateVertScrollBox(); };
    if (!h.loadSynonyms) {
        h.loadSynonyms = [] {
            QString error;
            if (!LoadSynonyms(HomePath, &error, &BookFileMutex()) && !error.isEmpty())
                ShowErr(error);
        };
    }
    if (!h.help)
        h.help = [this](QObject *) { ShowHelpBook(); };
    if (v_->btOpen) {
        QObject::disconnect(v_->btOpen, &QPushButton::clicked, v_, nullptr);
        connect(v_->btOpen, &QPushButton::clicked, this, [this] { btOpenClick(); });
    }
    if (v_->UtilityTab)
        v_->UtilityTab->installEventFilter(this);
    UtilityPanelResize();
}

OpenTab::~OpenTab() = default;

OpenTab *OpenTab::of(const TViewer *viewer)
{
    return viewer ? viewer->findChild<OpenTab *>(QStringLiteral("OpenTab"), Qt::FindDirectChildrenOnly) : nullptr;
}

TreeFont OpenTab::CurrentTreeFont() const
{
    const bool settings = v_->hooks.customizationExists ? v_->hooks.customizationExists() : Configuration != nullptr;
    if (!settings || !Configuration)
        return TreeFontFor(false, QString(), 0, false);
    return TreeFontFor(true, Configuration->Font.family, Configuration->Font.size, Configuration->EnlargeLinks);
}

BookLoadSnapshot OpenTab::Snapshot() const
{
    BookLoadSnapshot s;
    if (v_->Paths)
        s.linkKindLines = v_->Paths->toPlainText().split(u'\n', Qt::SkipEmptyParts);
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

void OpenTab::StartLoad(Book *book, const QString &file, const QString &loadId, const QString &keepId,
                        const std::shared_ptr<QPointer<TabItem>> &firstTab, TabItem *useTab,
                        std::function<void(Book *)> callback)
{
    BookLoadRequest r;
    r.fileName = file;
    r.myId = loadId;
    r.keepId = keepId;
    r.firstTab = firstTab;
    r.useTab = useTab;
    r.snapshot = Snapshot();
    r.treeFont = CurrentTreeFont();
    r.host = host_.get();
    r.fini = [callback = std::move(callback)](Book *b, const BookLoadOutcome &) {
        if (callback)
            callback(b);
    };
    StartBookLoad(book, std::move(r));
}

QList<QCheckBox *> OpenTab::bookBoxes() const
{
    QList<QCheckBox *> out;
    if (v_->BookList) {
        for (QCheckBox *cb : v_->BookList->findChildren<QCheckBox *>(Qt::FindDirectChildrenOnly))
            out << cb;
    }
    std::sort(out.begin(), out.end(), [](const QCheckBox *a, const QCheckBox *b) {
        return a->property("BookIndex").toInt() < b->property("BookIndex").toInt();
    });
    return out;
}

void OpenTab::UpdateBooks()
{
    if (!v_->initcalled || !v_->BookList)
        return;
    const QString home = IO::DirExists(HomePath) ? HomePath : QString();
    const QString extra = Configuration ? Configuration->AddtlPaths : QString();
    const QList<BookFileEntry> entries =
        MergeBookFiles(GatherBookFiles(ProgramPath, home, extra, listFolder));
    const QList<QPair<QString, QString>> descs = bookDescriptions ? bookDescriptions() : QList<QPair<QString, QString>>();

    const double s = Configuration ? Configuration->Font.size : 12.0;
    const bool enlarge = Configuration && Configuration->EnlargeLinks;
    const BookBoxMetrics m = BookBoxSizes(s, enlarge);
    // Sizes are device-independent pixels, like the box heights.
    const QFont font = ToQFont(Configuration && !Configuration->Font.family.isEmpty() ? Configuration->Font.family
                                                                                     : QStringLiteral("Arial"),
                               m.fontSize);

    QWidget *list = v_->BookList;
    list->setUpdatesEnabled(false);
    // Rebuilding (after every load) keeps what the user has ticked.
    QSet<QString> ticked;
    for (const QCheckBox *cb : bookBoxes()) {
        if (cb->isChecked())
            ticked.insert(cb->property("TagString").toString());
    }
    qDeleteAll(bookBoxes());
    QLayout *layout = list->layout();
    if (layout) {
        layout->setSpacing(0);
        layout->setContentsMargins(4, 2, 4, 2);
        layout->setAlignment(Qt::AlignTop);
    }
    int n = 0;
    for (const BookFileEntry &e : entries) {
        ++n;
        const QString caption = BookCaption(e.fileName);
        auto *cb = new QCheckBox(doubleAmps(caption), list);
        cb->setObjectName(QStringLiteral("VertScrollBox1_CB_%1").arg(n));
        cb->setProperty("TagString", e.path);
        cb->setProperty("BookIndex", n);
        cb->setToolTip(PlainToolTip(BookHint(caption, descs)));
        cb->setFont(font);
        cb->setFixedHeight(m.height);
        cb->setChecked(ticked.contains(e.path));
        cb->installEventFilter(this);
        if (layout)
            layout->addWidget(cb);
        else
            cb->setGeometry(4, 2 + (n - 1) * m.height, std::max(0, list->width() - 8), m.height);
        cb->show();
    }
    UpdateVertScrollBox();
    list->setUpdatesEnabled(true);
}

void OpenTab::UpdateVertScrollBox()
{
    QStringList open;
    if (TabControl *tc = v_->TabControlLeft) {
        for (int i = 0; i < tc->count(); ++i) {
            TabItem *ti = tc->item(i);
            if (!ti || !ti->isItemVisible())
                continue;
            if (auto *p = qobject_cast<TAppPanel *>(ti->tagObject()))
                open << p->Filename;
        }
    }
    for (QCheckBox *cb : bookBoxes()) {
        QFont f = cb->font();
        f.setBold(!BookIsOpen(cb->property("TagString").toString(), open));
        cb->setFont(f);
    }
}

void OpenTab::btOpenClick(QCheckBox *specific)
{
    QList<QCheckBox *> boxes;
    if (specific) {
        boxes << specific;
    } else {
        for (QCheckBox *cb : bookBoxes()) {
            if (cb->isChecked())
                boxes << cb;
        }
    }
    const bool many = boxes.size() > 1;
    auto firstTab = std::make_shared<QPointer<TabItem>>();
    for (QCheckBox *cb : boxes) {
        cb->setChecked(false);
        ++v_->bookid;
        auto *book = new Book(v_->bookid);
        if (many) {
            v_->loadbooks.append(book);
            if (v_->LoadRect->isHidden())
                v_->LoadBar->setValue(0);
            if (v_->Label3)
                v_->Label3->setText(QStringLiteral("Loading Books"));
            v_->LoadRect->show();
            if (++v_->OpeningBooks == 1)
                v_->TabControlLeft->beginUpdate();
        }
        const QString loadId = u'_' + QString::number(v_->bookid) + u'_';
        TViewer *v = v_;
        StartLoad(book, cb->property("TagString").toString(), loadId, QString(), firstTab, nullptr,
                  [v, firstTab](Book *b) { v->InitialLoadCallback(b, firstTab); });
    }
}

void OpenTab::cbScripDblClick(QObject *sender)
{
    if (auto *cb = qobject_cast<QCheckBox *>(sender))
        btOpenClick(cb);
}

void OpenTab::UtilityPanelResize()
{
    if (!v_->UtilityTab)
        return;
    const UtilityButtons b = UtilityButtonLayout(v_->UtilityTab->width());
    if (v_->btOpen)
        v_->btOpen->setText(b.openCaption);
    if (v_->btByRef)
        v_->btByRef->setText(b.byRefCaption);
}

QString OpenTab::HelpBookPath() const
{
    for (const QString &folder : {HomePath, ProgramPath, ProgramPath + QStringLiteral("/../data")}) {
        if (folder.isEmpty())
            continue;
        const QString path = QDir::cleanPath(folder + u'/' + HelpBookName);
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

void OpenTab::ShowHelpBook()
{
    for (Book *b : v_->Books) {
        if (!b->SourceFile.toLower().contains(QLatin1String("help (english).quorvel")))
            continue;
        auto *ti = qobject_cast<TabItem *>(b->HostTab);
        if (ti && ti->tabControl()) {
            ti->setItemVisible(true);
            ti->tabControl()->setCurrentItem(ti);
        }
        if (auto *tv = qobject_cast<QTreeWidget *>(b->TreeView)) {
            for (int i = 0; i < tv->topLevelItemCount(); ++i)
                tv->topLevelItem(i)->setExpanded(true);
        }
        return;
    }
    const QString path = HelpBookPath();
    if (helpLoading_ || path.isEmpty())
        return;
    helpLoading_ = true;
    ++v_->bookid;
    auto *book = new Book(v_->bookid);
    auto firstTab = std::make_shared<QPointer<TabItem>>();
    TViewer *v = v_;
    QPointer<OpenTab> self = this;
    StartLoad(book, path, u'_' + QString::number(v_->bookid) + u'_', QString(), firstTab, nullptr,
              [v, self, firstTab](Book *b) {
                  if (self)
                      self->helpLoading_ = false;
                  v->InitialLoadCallback(b, firstTab); // shows it again once open
              });
}

QStringList OpenTab::GetWordOpts(const QString &leading) const
{
    QList<QStringList> per;
    if (bookWordOpts) {
        for (Book *b : v_->Books)
            per << bookWordOpts(b, leading);
    }
    return MergeWordOpts(per);
}

bool OpenTab::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick && qobject_cast<QCheckBox *>(watched)) {
        // After the box has handled the click itself.
        QPointer<QObject> box = watched;
        QMetaObject::invokeMethod(
            this, [this, box] { if (box) cbScripDblClick(box); }, Qt::QueuedConnection);
    } else if (event->type() == QEvent::Resize && watched == v_->UtilityTab) {
        UtilityPanelResize();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace qv
