/*
 * Runs the Open tab for the main window: it rebuilds the book check boxes from the BookList rules,
 * marks which books are open, opens ticked or double-clicked books and lays out the utility
 * buttons. Every load goes through StartLoad, which fills a BookLoadRequest with the window's load
 * host, snapshot and tree font and hands it to StartBookLoad. The function members listFolder,
 * bookWordOpts, bookDescriptions and adjustLoad let callers replace the folder listing, the word
 * lookup and the descriptions, and inspect requests; the constructor sets defaults for the first
 * two. The main window reaches the class through the BookOpeningDuty overrides.
 */
#include "viewer/open/OpenTab.h"

#include "book/contents/QXTreeViewItem.h"
#include "book/file/Book.h"
#include "book/file/BookLoad.h"
#include "book/file/BookLoader.h"
#include "book/render/BookRender.h"
#include "book/search/SearchWords.h"
#include "book/thesaurus/Synonyms.h"
#include "foundation/Configuration.h"
#include "foundation/ErrorLog.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXIO.h"
#include "foundation/TextRules.h"
#include "platform/ui/TabControl.h"
#include "viewer/contents/ContentsPanelSteps.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/open/HelpBook.h"
#include "viewer/open/ViewerLoadHost.h"

#include <QCheckBox>
#include <QEvent>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>

namespace qv {

OpenTab::OpenTab(TViewer *owner) : ViewerDuty(owner)
{
    setObjectName(QStringLiteral("OpenTab"));
    listFolder = ListBookFolder;
    // The default gives no words for a null or unloaded book.
    bookWordOpts = [](Book *b, const QString &leading) {
        QStringList words;
        if (b && b->LoadResult) {
            for (const WordIndex &w : qv::GetWordOpts(*b, leading))
                words << w.word;
        }
        return words;
    };
    viewer()->attach<BookOpeningDuty>(this);
    if (!viewer()->peer<HelpDuty>())
        viewer()->attach<HelpDuty>(new HelpBook(*this));
    if (viewer()->btOpen()) {
        // Dropping the button's connections to the main window makes a click run only btOpenClick.
        QObject::disconnect(viewer()->btOpen(), &QPushButton::clicked, viewer(), nullptr);
        connect(viewer()->btOpen(), &QPushButton::clicked, this, [this] { btOpenClick(); });
    }
    if (viewer()->UtilityTab())
        viewer()->UtilityTab()->installEventFilter(this);
    // Lays the buttons out once now; later sizes arrive through the event filter.
    UtilityPanelResize();
}

OpenTab::~OpenTab() = default;

void OpenTab::startLoad(Book *book, const QString &file, const QString &loadId, TabControl *,
                        std::shared_ptr<QPointer<TabItem>> firstTab, std::function<void(Book *)> callback)
{
    // The owner tab control is not used, and loads go without keepId or useTab.
    StartLoad(book, file, loadId, QString(), firstTab, nullptr, std::move(callback));
}

void OpenTab::loadSynonyms()
{
    QString error;
    // An error shows only when the load fails and leaves a message.
    if (!LoadSynonyms(HomePath, &error, &BookFileMutex()) && !error.isEmpty())
        ShowErr(error);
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
    ViewerLoadHost &host = LoadHostOf(*viewer());
    // The snapshot and the tree font are taken when the load starts, not when it ends.
    r.snapshot = host.Snapshot();
    r.treeFont = host.CurrentTreeFont();
    r.host = &host;
    // The outcome is dropped and callback sees only the book; a null callback is allowed.
    r.fini = [callback = std::move(callback)](Book *b, const BookLoadOutcome &) {
        if (callback)
            callback(b);
    };
    // Runs last, so it sees the filled request and may still change it.
    if (adjustLoad)
        adjustLoad(r);
    StartBookLoad(book, std::move(r));
}

QList<QCheckBox *> OpenTab::bookBoxes() const
{
    QList<QCheckBox *> out;
    if (viewer()->BookList()) {
        for (QCheckBox *cb : viewer()->BookList()->findChildren<QCheckBox *>(Qt::FindDirectChildrenOnly))
            out << cb;
    }
    // Ordered by the 1-based BookIndex set in UpdateBooks, which follows the merged file order.
    std::sort(out.begin(), out.end(), [](const QCheckBox *a, const QCheckBox *b) {
        return a->property("BookIndex").toInt() < b->property("BookIndex").toInt();
    });
    return out;
}

void OpenTab::UpdateBooks()
{
    if (!viewer()->initcalled() || !viewer()->BookList())
        return;
    // A home folder that does not exist is passed as empty, so GatherBookFiles skips it.
    const QString home = IO::DirExists(HomePath) ? HomePath : QString();
    const QString extra = Configuration ? Configuration->AddtlPaths : QString();
    const QList<BookFileEntry> entries = MergeBookFiles(GatherBookFiles(ProgramPath, home, extra, listFolder));
    const QList<QPair<QString, QString>> descs =
        bookDescriptions ? bookDescriptions() : QList<QPair<QString, QString>>();

    // Without a configuration this means size 12 and normal links: boxes 19 high with font size
    // 17.4.
    const double s = Configuration ? Configuration->Font.size : 12.0;
    const bool enlarge = Configuration && Configuration->EnlargeLinks;
    const BookBoxMetrics m = BookBoxSizes(s, enlarge);
    // Sizes are device-independent pixels, like the box heights.
    const QFont font = ToQFont(Configuration && !Configuration->Font.family.isEmpty() ? Configuration->Font.family
                                                                                      : QStringLiteral("Arial"),
                               m.fontSize);

    QWidget *list = viewer()->BookList();
    // Painting is held off while the boxes are deleted and rebuilt, and turned on again only after
    // the bold marks are set.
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
        // Ampersands are doubled so that a "&" in a caption is shown rather than read as a
        // shortcut marker.
        auto *cb = new QCheckBox(DoubleAmpersands(caption), list);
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
    if (TabControl *tc = viewer()->TabControlLeft()) {
        for (int i = 0; i < tc->count(); ++i) {
            TabItem *ti = tc->item(i);
            // Hidden tabs do not count as open, so their books stay bold.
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
    // All loads from one click share firstTab, which InitialLoadCallback receives with each book.
    auto firstTab = std::make_shared<QPointer<TabItem>>();
    for (QCheckBox *cb : boxes) {
        // Boxes are unticked before loading, so the rebuild after each load does not tick them
        // again.
        cb->setChecked(false);
        TViewer *v = viewer();
        const int id = v->NextBookId();
        auto *book = new Book(id);
        // The loading notice shows only when several books open at once.
        if (many)
            v->ShowLoading(book, QStringLiteral("Loading Books"), false);
        const QString loadId = u'_' + QString::number(id) + u'_';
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
    if (!viewer()->UtilityTab())
        return;
    QWidget *tab = viewer()->UtilityTab();
    const UtilityButtons b = UtilityButtonLayout(tab->width());
    QPushButton *open = viewer()->btOpen();
    QPushButton *byRef = viewer()->btByRef();
    QPushButton *search = viewer()->OpenTabButton(OpenCommand::Search);
    QPushButton *help = viewer()->OpenTabButton(OpenCommand::Help);
    if (open)
        open->setText(b.openCaption);
    if (byRef)
        byRef->setText(b.byRefCaption);
    // Two by two: Open and Help above Search and By Reference.
    const int w = std::max(0, b.width);
    // Every button takes Open's preferred height, or 0 with no Open button; a negative width from
    // a panel narrower than 24 is clamped to 0.
    const int h = open ? open->sizeHint().height() : 0;
    const struct {
        QPushButton *button;
        int x, y;
    } places[] = {{open, b.leftX, 4}, {help, b.rightX, 4}, {search, b.leftX, 8 + h}, {byRef, b.rightX, 8 + h}};
    for (const auto &p : places)
        if (p.button)
            p.button->setGeometry(p.x, p.y, w, h);
}

QStringList OpenTab::GetWordOpts(const QString &leading) const
{
    QList<QStringList> per;
    if (bookWordOpts) {
        // One list per book, in the viewer's book order; MergeWordOpts removes repeats and sorts
        // them.
        for (Book *b : viewer()->Books())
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
            this,
            [this, box] {
                if (box)
                    cbScripDblClick(box);
            },
            Qt::QueuedConnection);
    } else if (event->type() == QEvent::Resize && watched == viewer()->UtilityTab()) {
        UtilityPanelResize();
    }
    // The event is never consumed here, so the boxes and the tab still handle it.
    return QObject::eventFilter(watched, event);
}

} // namespace qv
