// The main window: its controls, start-up after the first paint, the timer's
// start-up trigger, the initial load and shut-down.
#include "viewer/main/QuorvRV.h"
#include "viewer/main/TimerRules.h"

#include "book/file/Book.h"
#include "foundation/Configuration.h"
#include "foundation/ui/DisplayMemoForm.h"
#include "foundation/ui/ImageUnit.h"
#include "platform/core/Clock.h"
#include "platform/core/Threads.h"
#include "platform/ui/RichView.h"
#include "platform/ui/Services.h"
#include "platform/ui/TabControl.h"
#include "viewer/main/ViewerClock.h"
#include "viewer/main/ViewerServices.h"
#include "viewer/main/Startup.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSplitter>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace qv {

TViewer *Viewer = nullptr;

namespace {
QPushButton *makeButton(QWidget *parent, const char *name, const QString &text, bool visible)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setVisible(visible);
    if (!visible)
        b->hide();
    return b;
}
} // namespace

TViewer::TViewer(QWidget *parent) : TBase(parent)
{
    setObjectName(QStringLiteral("Viewer"));
    setWindowTitle(QStringLiteral("Quorvellanthine"));
    resize(1000, 700);
    buildControls();
    buildActions();
}

TViewer::~TViewer()
{
    if (ClosingTabs)
        ClosingTabs->shutdown();
    qDeleteAll(Books);
    Books.clear();
    if (Viewer == this)
        Viewer = nullptr;
}

void TViewer::buildControls()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    MainViewLayout = new QWidget(this);
    MainViewLayout->setObjectName(QStringLiteral("MainViewLayout"));
    outer->addWidget(MainViewLayout);
    auto *mvl = new QVBoxLayout(MainViewLayout);
    mvl->setContentsMargins(0, 0, 0, 0);
    TabCtrlRect = new QWidget(MainViewLayout);
    TabCtrlRect->setObjectName(QStringLiteral("TabCtrlRect"));
    mvl->addWidget(TabCtrlRect);
    auto *tcr = new QVBoxLayout(TabCtrlRect);
    tcr->setContentsMargins(0, 0, 0, 0);

    Splitter2 = new QSplitter(Qt::Vertical, TabCtrlRect);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    tcr->addWidget(Splitter2);
    PanelTop = new QSplitter(Qt::Horizontal, Splitter2);
    PanelTop->setObjectName(QStringLiteral("PanelTop"));
    auto makePanel = [](QWidget *parent, const char *name, TabControl *&tc, const char *tcName) {
        auto *p = new QWidget(parent);
        p->setObjectName(QString::fromLatin1(name));
        auto *l = new QVBoxLayout(p);
        l->setContentsMargins(0, 0, 0, 0);
        tc = new TabControl(p);
        tc->setObjectName(QString::fromLatin1(tcName));
        l->addWidget(tc);
        return p;
    };
    PanelLeft = makePanel(PanelTop, "PanelLeft", TabControlLeft, "TabControlLeft");
    PanelRight = makePanel(PanelTop, "PanelRight", TabControlRight, "TabControlRight");
    PanelTop->addWidget(PanelLeft);
    PanelTop->addWidget(PanelRight);
    PanelBottom = makePanel(Splitter2, "PanelBottom", TabControlBottom, "TabControlBottom");
    Splitter2->addWidget(PanelTop);
    Splitter2->addWidget(PanelBottom);
    PanelBottom->hide();

    // Open/Utils tab
    UtilityTab = TabControlLeft->addItem(QString::fromLatin1(kUtilityTabText));
    UtilityTab->setName(QStringLiteral("UtilityTab"));
    auto *ul = new QVBoxLayout(UtilityTab);
    ul->setContentsMargins(0, 0, 0, 0);
    UtilCtrlPanel = new QWidget(UtilityTab);
    UtilCtrlPanel->setObjectName(QStringLiteral("UtilCtrlPanel"));
    UtilCtrlPanel->setFixedHeight(28);
    ul->addWidget(UtilCtrlPanel);
    UtilityLabel = new QLabel(QStringLiteral("Open && Utilities"), UtilCtrlPanel);
    UtilityLabel->setObjectName(QStringLiteral("UtilityLabel"));
    UtilityLabel->setTextFormat(Qt::PlainText);
    UtilityLabel->setText(QStringLiteral("Open & Utilities"));
    UtilityLabel->move(2, 4);
    UtilityMenu = new PanelButton(UtilCtrlPanel);
    UtilityMenu->setObjectName(QStringLiteral("UtilityMenu"));
    UtilityMenuGlyph = new PanelGlyph(UtilityMenu);
    UtilityMenuGlyph->setObjectName(QStringLiteral("UtilityMenuGlyph"));
    UtilityMenuGlyph->setImageIndex(TData::MenuImage);
    LoadRect = new QWidget(UtilCtrlPanel);
    LoadRect->setObjectName(QStringLiteral("LoadRect"));
    LoadRect->hide();
    auto *lrl = new QHBoxLayout(LoadRect);
    lrl->setContentsMargins(0, 0, 0, 0);
    Label3 = new QLabel(QStringLiteral("Loading Books"), LoadRect);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setTextFormat(Qt::PlainText);
    LoadBar = new QProgressBar(LoadRect);
    LoadBar->setObjectName(QStringLiteral("LoadBar"));
    lrl->addWidget(Label3);
    lrl->addWidget(LoadBar);

    auto *body = new QWidget(UtilityTab);
    ul->addWidget(body, 1);
    auto *bl = new QVBoxLayout(body);
    auto *commands = new QHBoxLayout;
    bl->addLayout(commands);
    btOpen = makeButton(body, "btOpen", QStringLiteral("Open"), true);
    btSearch = makeButton(body, "btSearch", QStringLiteral("Search"), true);
    btByRef = makeButton(body, "btByRef", QStringLiteral("By Reference"), true);
    btCustomization = makeButton(body, "btCustomization", QStringLiteral("Customize"), true);
    btHelp = makeButton(body, "btHelp", QStringLiteral("Help"), true);
    btCopySelection = makeButton(body, "btCopySelection", QStringLiteral("Copy"), true);
    btExit = makeButton(body, "btExit", QStringLiteral("Exit"), true);
    for (QPushButton *b : {btOpen, btSearch, btByRef, btCustomization, btHelp, btCopySelection, btExit})
        commands->addWidget(b);
    commands->addStretch();
    auto *scroll = new QScrollArea(body);
    scroll->setObjectName(QStringLiteral("VertScrollBox1"));
    scroll->setWidgetResizable(true);
    BookList = new QWidget;
    BookList->setObjectName(QStringLiteral("BookList"));
    new QVBoxLayout(BookList);
    scroll->setWidget(BookList);
    bl->addWidget(scroll, 1);
    btCloseNonkeep = makeButton(body, "btCloseNonkeep", QString(), false);
    btInspectFile = makeButton(body, "btInspectFile", QString(), false);
    btToggleBrowser = makeButton(body, "btToggleBrowser", QString(), false);
    btOpenExternally = makeButton(body, "btOpenExternally", QString(), false);
    btInternalOpen = makeButton(body, "btInternalOpen", QString(), false);
    btExternalOpen = makeButton(body, "btExternalOpen", QString(), false);
    btCopyBoth = makeButton(body, "btCopyBoth", QString(), false);
    btCopyText = makeButton(body, "btCopyText", QString(), false);
    btCopyLink = makeButton(body, "btCopyLink", QString(), false);
    btCut = makeButton(body, "btCut", QString(), false);
    btCopy = makeButton(body, "btCopy", QString(), false);
    btPaste = makeButton(body, "btPaste", QString(), false);
    btDelete = makeButton(body, "btDelete", QString(), false);
    btSelectLine = makeButton(body, "btSelectLine", QString(), false);
    btSelectAll = makeButton(body, "btSelectAll", QString(), false);
    btUndo = makeButton(body, "btUndo", QString(), false);
    btRedo = makeButton(body, "btRedo", QString(), false);
    btConcordance = makeButton(body, "btConcordance", QString(), false);
    Paths = new QPlainTextEdit(body);
    Paths->setObjectName(QStringLiteral("Paths"));
    Paths->hide();

    // Play tab
    PlayTab = TabControlLeft->addItem(QString::fromLatin1(kPlayTabText));
    PlayTab->setName(QStringLiteral("PlayTab"));
    auto *pl = new QVBoxLayout(PlayTab);
    pl->setContentsMargins(0, 0, 0, 0);
    PlayCtrlPanel = new QWidget(PlayTab);
    PlayCtrlPanel->setObjectName(QStringLiteral("PlayCtrlPanel"));
    PlayCtrlPanel->setFixedHeight(40);
    pl->addWidget(PlayCtrlPanel);
    pl->addStretch();
    PlayLabel = new QLabel(QStringLiteral("Play Controls"), PlayCtrlPanel);
    PlayLabel->setObjectName(QStringLiteral("PlayLabel"));
    PlayLabel->move(2, 4);
    PlayMenu = new PanelButton(PlayCtrlPanel);
    PlayMenu->setObjectName(QStringLiteral("PlayMenu"));
    PlayClose = new PanelButton(PlayCtrlPanel);
    PlayClose->setObjectName(QStringLiteral("PlayClose"));
    tbVolume = new QSlider(Qt::Horizontal, PlayCtrlPanel);
    tbVolume->setObjectName(QStringLiteral("tbVolume"));
    tbPosition = new QSlider(Qt::Horizontal, PlayCtrlPanel);
    tbPosition->setObjectName(QStringLiteral("tbPosition"));
    tbPosition->setGeometry(120, 0, 200, 20);
    tbVolume->setGeometry(330, 0, 100, 20);

    TabControlLeft->setCurrentItem(UtilityTab);
    UtilCtrlPanel->installEventFilter(this);
    PlayCtrlPanel->installEventFilter(this);
    layoutBars();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

    connect(btCloseNonkeep, &QPushButton::clicked, this, [this] { btCloseNonkeepClick(sender()); });
    connect(btOpen, &QPushButton::clicked, this, [this] { btOpenPanel(); });
    connect(btSearch, &QPushButton::clicked, this, [this] { btSearchClick(); });
    connect(btByRef, &QPushButton::clicked, this, [this] { btByRefClick(); });
    connect(btCustomization, &QPushButton::clicked, this, [this] { btCustomizationClick(); });
    connect(btInspectFile, &QPushButton::clicked, this, [this] { btInspectFileClick(); });
    connect(btToggleBrowser, &QPushButton::clicked, this, [this] { btToggleBrowserClick(); });
    connect(btHelp, &QPushButton::clicked, this, [this] {
        if (HelpDuty *help = peer<HelpDuty>())
            help->showHelp(btHelp);
    });
    connect(btExit, &QPushButton::clicked, this, [this] { btExitClick(); });
    connect(TabControlLeft, &TabControl::indexChanged, this, [this] { TabControlLeftResize(); });
}

void TViewer::layoutBars()
{
    // The menu buttons sit at the right end of the fixed tabs' control bars.
    const int side = qMax(16, UtilCtrlPanel->height() - 4);
    UtilityMenu->setGeometry(UtilCtrlPanel->width() - side - 2, 2, side, side);
    UtilityMenuGlyph->setGeometry(UtilityMenu->rect());
    UtilityMenuGlyph->setImageIndex(TData::MenuImage);
    UtilityLabel->move(4, (UtilCtrlPanel->height() - UtilityLabel->sizeHint().height()) / 2);
    UtilityLabel->resize(UtilityLabel->sizeHint());
    const int pside = qMax(16, qMin(PlayCtrlPanel->height() - 4, 24));
    PlayClose->setGeometry(PlayCtrlPanel->width() - pside - 2, 2, pside, pside);
    PlayMenu->setGeometry(PlayCtrlPanel->width() - 2 * pside - 4, 2, pside, pside);
    TabControlLeftResize();
}

void TViewer::buildActions()
{
    struct A
    {
        QAction **slot;
        const char *name;
        const char *text;
        QKeySequence keys;
        std::function<void()> run;
    };
    const A actions[] = {
        {&ActionMenu, "ActionMenu", "&Menu", QKeySequence(Qt::CTRL | Qt::Key_M), [this] { ActionMenuExecute(); }},
        {&ActionKeep, "ActionKeep", "&Keep", QKeySequence(Qt::CTRL | Qt::Key_K), [this] { ActionKeepExecute(); }},
        {&ActionClose, "ActionClose", "Close", QKeySequence(Qt::CTRL | Qt::Key_X), [this] { ActionCloseExecute(); }},
        {&ActionSearch, "ActionSearch", "&Search", QKeySequence(Qt::CTRL | Qt::Key_S), [this] { btSearchClick(); }},
        {&ActionByRef, "ActionByRef", "By &Reference", QKeySequence(Qt::CTRL | Qt::Key_R), [this] { btByRefClick(); }},
        {&ActionOpen, "ActionOpen", "&Open", QKeySequence(Qt::CTRL | Qt::Key_O), [this] { btOpenPanel(); }},
        {&ActionFootnotes, "ActionFootnotes", "&Footnotes", QKeySequence(Qt::CTRL | Qt::Key_F),
         [this] { btFootnotesClick(ActionFootnotes); }},
        {&ActionPlay, "ActionPlay", "ActionPlay", QKeySequence(Qt::CTRL | Qt::Key_Y), [this] { btPlayPanel(); }},
        {&ActionHelp, "ActionHelp", "ActionHelp", QKeySequence(Qt::Key_F1), [this] { ActionHelpExecute(); }},
        {&ActionCustomize, "ActionCustomize", "ActionCustomize", QKeySequence(Qt::CTRL | Qt::Key_U),
         [this] { btCustomizationClick(); }},
        {&ActionCopy, "ActionCopy", "ActionCopy", QKeySequence(Qt::CTRL | Qt::Key_C), nullptr},
        {&ActionInspect, "ActionInspect", "&Inspect File", QKeySequence(Qt::CTRL | Qt::Key_I),
         [this] { btInspectFileClick(); }},
        {&ActionBrowser, "ActionBrowser", "Toggle &Browser", QKeySequence(Qt::CTRL | Qt::Key_B),
         [this] { btToggleBrowserClick(); }},
        {&ActionOpenExt, "ActionOpenExt", "ActionOpenExt", QKeySequence(Qt::CTRL | Qt::Key_E),
         [this] { btOpenExternally->click(); }},
        {&ActionFollow, "ActionFollow", "ActionFollow", QKeySequence(Qt::CTRL | Qt::Key_L), nullptr},
    };
    for (const A &a : actions) {
        auto *act = new QAction(QString::fromLatin1(a.text), this);
        act->setObjectName(QString::fromLatin1(a.name));
        act->setShortcut(a.keys);
        act->setShortcutContext(Qt::WindowShortcut);
        *a.slot = act;
        if (!a.run) {
            // Without a handler the shortcut stays off the window, so Ctrl+C
            // (and Ctrl+L until links are followed) reach the focused view.
            continue;
        }
        connect(act, &QAction::triggered, this, a.run);
        addAction(act);
    }
}

void TViewer::FormCreate()
{
    Viewer = this;
    TBase::SetMainWindow(this);
    TBase::FormCreate();
    ResetNow();
    ViewerLock();
    Books.clear();
    Styles = ViewerStyles();
    rvs.clear();
    bookid = 0;
    TabControlLeft->setCurrentItem(UtilityTab);
    // The queue and its timer take the place of the closing thread.
    TabClosingQueue::Host host;
    host.collect = [this](QObject *tab) { return collectClosing(tab); };
    host.busy = [](QObject *tab) {
        auto *ti = qobject_cast<TabItem *>(tab);
        auto *p = ti ? qobject_cast<TAppPanel *>(ti->tagObject()) : nullptr;
        return p && p->isBusy();
    };
    ClosingTabs = new TabClosingQueue(host, this);
    ViewerClosing = false;

    const DisplayLayout screens = services().displays().layout();
    if (screens.primary >= 0 && screens.primary < screens.displays.size()) {
        const DisplayRect &r = screens.displays.at(screens.primary);
        if (width() > r.width)
            resize(int(r.width), height());
        if (height() > r.height)
            resize(width(), int(r.height));
    }
    const int barH = PlayCtrlPanel->height();
    tbVolume->move(tbVolume->x(), (barH - tbVolume->height()) / 2);
    tbPosition->move(tbPosition->x(), (barH - tbPosition->height()) / 2);
    loadbooks.clear();
    loadbooksfilled = false;
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && (now == this || isAncestorOf(now)))
            FocusedObject = now;
    });
    Timer1->start();
}

void TViewer::paintEvent(QPaintEvent *event)
{
    TBase::paintEvent(event);
    if (!paintHandlerRemoved_)
        QTimer::singleShot(0, this, [this] { FormPaint(); });
}

void TViewer::FormPaint()
{
    if (paintHandlerRemoved_ || initcalled)
        return;
    SettingsWindow *settings = peer<SettingsWindow>();
    const bool customization =
        settings ? settings->exists() : StartupWindow(QStringLiteral("Customization")) != nullptr;
    if (!customization)
        return;
    paintHandlerRemoved_ = true;
    if (settings)
        settings->startUp();
    initcalled = true;
    if (BookOpeningDuty *opening = peer<BookOpeningDuty>())
        opening->updateBooks();
}

void TViewer::Timer1Timer()
{
    if (!initialloaddone && initialloadcfg) {
        if (initialloadctr == 0) {
            initialloadctr = 1;
        } else {
            initialloaddone = true;
            InitialLoad();
        }
    }
    // The load bar of a several-book open follows the panels' progress and
    // goes once every book has reported back.
    if (LoadRect && !LoadRect->isHidden()) {
        if (loadbooks.isEmpty()) {
            LoadRect->hide();
            Label3->setText(QStringLiteral("Loading Books"));
        } else {
            QList<int> progress;
            for (Book *b : std::as_const(loadbooks)) {
                auto *ti = qobject_cast<TabItem *>(b->HostTab);
                auto *p = ti ? qobject_cast<TAppPanel *>(ti->tagObject()) : nullptr;
                if (p && p->progress)
                    progress << p->progress->value();
            }
            LoadBar->setValue(int(std::lround(LoadBarPercent(progress, int(loadbooks.size())))));
            LoadBar->repaint();
            ProcMsgs();
        }
    }
}

void TViewer::InitialLoad()
{
    if (InitialLoadRun)
        return;
    InitialLoadRun = true;
    BookOpeningDuty *opening = peer<BookOpeningDuty>();
    if (opening)
        opening->loadSynonyms();
    auto firstTab = std::make_shared<QPointer<TabItem>>();
    bool helpNamed = false;
    const int n = int(CommandLine.size());
    for (int i = 0; i < n && opening; ++i) {
        const QString &param = CommandLine.at(i);
        ++bookid;
        auto *book = new Book(bookid);
        if (n > 1) {
            loadbooks.append(book);
            if (LoadRect->isHidden())
                LoadBar->setValue(0);
            Label3->setText(QStringLiteral("Loading Saved Books & Tabs"));
            LoadRect->show();
            LoadRect->repaint();
            ProcMsgs();
            if (++OpeningBooks == 1)
                TabControlLeft->beginUpdate();
        }
        if (param.toLower().contains(QLatin1String("help (english).quorvel")))
            helpNamed = true;
        const QString loadId = QStringLiteral("_") + QString::number(bookid) + QStringLiteral("_");
        opening->startLoad(book, param, loadId, TabControlLeft, firstTab,
                           [this, firstTab](Book *b) { InitialLoadCallback(b, firstTab); });
    }
    TabControlLeftResize();
    HelpDuty *help = peer<HelpDuty>();
    if (Configuration && Configuration->StartHelp && !helpNamed && help)
        help->showHelp(TabControlLeft);
}

void TViewer::InitialLoadCallback(Book *book, const std::shared_ptr<QPointer<TabItem>> &firstTab)
{
    if (!book)
        return;
    auto *host = qobject_cast<TabItem *>(book->HostTab);
    const bool isHelp = book->SourceFile.toLower().contains(QLatin1String("help (english).quorvel"));
    if (book->LoadResult) {
        if (!Books.contains(book))
            Books.append(book);
        if (host && firstTab && firstTab->data() == host && host->tabControl())
            host->tabControl()->setCurrentItem(host);
        if (HelpDuty *help = peer<HelpDuty>(); isHelp && help)
            help->showHelp(host);
    } else {
        if (host)
            if (auto *p = qobject_cast<TAppPanel *>(host->tagObject()))
                if (p->bk == book)
                    p->bk = nullptr;
        loadbooks.removeAll(book);
        delete book;
        book = nullptr;
    }
    if (OpeningBooks > 0 && --OpeningBooks == 0)
        TabControlLeft->endUpdate();
    if (BookOpeningDuty *opening = peer<BookOpeningDuty>())
        opening->updateBooks();
    TabControlLeftResize();
    if (book)
        loadbooks.removeAll(book);
}

void SendViewerMessage(ViewerMessage message)
{
    queueOnMainThread([message = std::move(message)] {
        if (Viewer)
            Viewer->ViewerMessageReceived(message);
    });
}

void TViewer::ViewerMessageReceived(const ViewerMessage &message)
{
    if (message.MessageType == MessageRequest::Initialize)
        InitialLoad();
    else if (message.MessageProc)
        message.MessageProc(this, message);
}

void TViewer::Paste(QObject *, bool &) {}

void TViewer::LoadAbandoned(Book *book)
{
    // The tab's destruction frees the book; only the opener's books are settled here.
    if (loadbooks.removeAll(book) > 0 && OpeningBooks > 0 && --OpeningBooks == 0)
        TabControlLeft->endUpdate();
    if (loadbooks.isEmpty())
        LoadRect->hide();
}

void TViewer::closeEvent(QCloseEvent *event)
{
    TBase::closeEvent(event);
    if (event->isAccepted())
        QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
}

void TViewer::FormClose(bool &accept)
{
    TBase::FormClose(accept);
    if (PlayTimeScanDuty *scan = peer<PlayTimeScanDuty>())
        scan->stopPlaytimeScan();
    if (DirectoryPickerWindow *picker = peer<DirectoryPickerWindow>())
        picker->closePicker();
    if (MediaPlayDuty *players = peer<MediaPlayDuty>())
        players->stopPlayers();
    static const char *const hidden[] = {"Customization", "SimpleSearch", "AdvancedSearch", "ByReference",
                                         "ScriptPlay",    "DisplayMemo",  "Download",       "DirectoryPicker",
                                         "InspectFile",   "MenuFrm",      "CodecDownload"};
    for (const char *stage : hidden)
        if (QWidget *w = StartupWidget(QString::fromLatin1(stage)))
            w->hide();
    hide();
    ProcMsgs();
    ViewerClosing = true;
    if (ClosingTabs) {
        ClosingTabs->shutdown(); // nothing is destroyed from here on
        if (ClosingTabs->count() > 0) {
            ClosingTabs->makeAllDue();
            const QDateTime deadline = GetNow().addMSecs(shutdownPumpMs);
            while (currentClock().now() < deadline) {
                ProcMsgs();
                QThread::msleep(ulong(shutdownSleepMs));
            }
        }
    }
    ProcMsgs();
    QThread::msleep(ulong(shutdownSleepMs));
}

// ---- commands ----

TAppPanel *TViewer::panelOfFocus(QObject *from) const
{
    QObject *found = nullptr;
    if (FindType(from, {&TAppPanel::staticMetaObject}, found))
        return static_cast<TAppPanel *>(found);
    if (FindType(from, {&TabControl::staticMetaObject}, found)) {
        auto *tc = static_cast<TabControl *>(found);
        if (TabItem *ti = tc->currentItem())
            return qobject_cast<TAppPanel *>(ti->tagObject());
    }
    return nullptr;
}

void TViewer::ActionCloseExecute()
{
    if (TAppPanel *p = panelOfFocus(FocusedObject))
        if (p->btClose)
            p->btClose->click();
}

void TViewer::ActionKeepExecute()
{
    if (TAppPanel *p = panelOfFocus(FocusedObject))
        if (p->bKeepable && p->btKeep)
            p->btKeep->click();
}

void TViewer::ActionMenuExecute()
{
    if (TAppPanel *p = panelOfFocus(FocusedObject)) {
        if (p->btMenu)
            p->btMenu->click();
        return;
    }
    if (FocusedObject && (FocusedObject == PlayTab || PlayTab->isAncestorOf(FocusedObject)))
        PlayMenu->click();
    else
        UtilityMenu->click();
}

void TViewer::ActionHelpExecute()
{
    if (HelpDuty *help = peer<HelpDuty>())
        help->showHelp(TabControlLeft);
}

void TViewer::btOpenPanel()
{
    TabControlLeft->setCurrentItem(UtilityTab);
}

void TViewer::btPlayPanel()
{
    PlayTab->setItemVisible(true);
    TabControlLeft->setCurrentItem(PlayTab);
}

void TViewer::btSearchClick()
{
    if (SearchWindows *search = peer<SearchWindows>())
        search->offerBooks(SearchAdvanced);
    if (QWidget *w = StartupWidget(SearchAdvanced ? QStringLiteral("AdvancedSearch") : QStringLiteral("SimpleSearch")))
        w->show();
}

void TViewer::btByRefClick()
{
    if (QWidget *w = StartupWidget(QStringLiteral("ByReference")))
        w->show();
}

void TViewer::btCustomizationClick()
{
    if (QWidget *w = StartupWidget(QStringLiteral("Customization")))
        w->show();
}

void TViewer::btInspectFileClick()
{
    if (QWidget *w = StartupWidget(QStringLiteral("InspectFile")))
        w->show();
}

void TViewer::btToggleBrowserClick()
{
    if (Configuration)
        Configuration->ExtBrowserOverride = !Configuration->ExtBrowserOverride;
}

void TViewer::btExitClick()
{
    close();
}

} // namespace qv
