// The main window: its controls, start-up after the first paint, the timer's
// start-up trigger, the initial load and shut-down.
#include "viewer/main/QuorvRV.h"
#include "viewer/main/ViewerDuty.h"

#include "foundation/ui/TBaseGeometry.h"
#include "viewer/main/TimerRules.h"

#include "book/file/Book.h"
#include "foundation/Configuration.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXINIFiles.h"
#include "foundation/ui/DisplayMemoForm.h"
#include "foundation/ui/ImageUnit.h"
#include "platform/core/Clock.h"
#include "platform/core/Threads.h"
#include "platform/ui/RichView.h"
#include "platform/ui/Services.h"
#include "platform/ui/TabControl.h"
#include "viewer/main/Startup.h"
#include "viewer/main/ViewerClock.h"
#include "viewer/main/ViewerServices.h"
#include "viewer/reading/ViewerBookHost.h"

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
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <iterator>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

namespace qv {

// The one main-window pointer that SendViewerMessage and the rest of the program reach the window
// through. FormCreate sets it, and the destructor clears it only while it still points at this
// window.
TViewer *Viewer = nullptr;

namespace {
// Makes a named push button under parent. A hidden button stays in the widget tree, so
// OpenTabButton can hand it out and a click() on it still runs whatever is connected to it.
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

// Every control and action is built here, so the header's getters return real parts even before
// FormCreate runs. FormCreate later shrinks the 1000x700 size to fit the primary display.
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
    peersRequired_ = false; // the duties detach themselves as they go
    // The closing queue is shut down before the books and duties below are deleted, so it destroys
    // no tab while they go.
    if (shutdown_.ClosingTabs)
        shutdown_.ClosingTabs->shutdown();
    // The window owns the books in books_. They are deleted before the duties, and the list is
    // emptied because the duties' destructors run after this point.
    qDeleteAll(books_);
    books_.clear();
    // Duties go before the window's own parts do: their destructors detach
    // themselves through the window's members.
    QList<QPointer<QObject>> duties;
    // Duties are gathered as QPointers before any is deleted. If deleting one also deletes
    // another, that guard reads null, and deleting null does nothing.
    for (QObject *kid : children())
        if (dynamic_cast<ViewerDutyBase *>(kid))
            duties << kid;
    for (const QPointer<QObject> &duty : std::as_const(duties))
        delete duty.data();
    // Closed tabs still waiting (those the duties let go of last included)
    // give up what they hold while their panels exist.
    if (shutdown_.ClosingTabs)
        shutdown_.ClosingTabs->release();
    if (Viewer == this)
        Viewer = nullptr;
}

// The window's tree is built as follows. The window holds MainViewLayout, which holds TabCtrlRect,
// which holds Splitter2 (PanelTop over PanelBottom). PanelTop is a horizontal splitter (PanelLeft
// | PanelRight), and each panel wraps one TabControl. The play bar joins the outer layout under
// MainViewLayout.
void TViewer::buildControls()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0); // the play controls meet the panels
    frame_.MainViewLayout = new QWidget(this);
    frame_.MainViewLayout->setObjectName(QStringLiteral("MainViewLayout"));
    outer->addWidget(frame_.MainViewLayout);
    auto *mvl = new QVBoxLayout(frame_.MainViewLayout);
    mvl->setContentsMargins(0, 0, 0, 0);
    frame_.TabCtrlRect = new QWidget(frame_.MainViewLayout);
    frame_.TabCtrlRect->setObjectName(QStringLiteral("TabCtrlRect"));
    mvl->addWidget(frame_.TabCtrlRect);
    auto *tcr = new QVBoxLayout(frame_.TabCtrlRect);
    tcr->setContentsMargins(0, 0, 0, 0);

    frame_.Splitter2 = new QSplitter(Qt::Vertical, frame_.TabCtrlRect);
    frame_.Splitter2->setObjectName(QStringLiteral("Splitter2"));
    tcr->addWidget(frame_.Splitter2);
    frame_.PanelTop = new QSplitter(Qt::Horizontal, frame_.Splitter2);
    frame_.PanelTop->setObjectName(QStringLiteral("PanelTop"));
    // Returns the panel and writes its new TabControl through the reference, so each frame_
    // tab-control field is set as its panel is made.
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
    frame_.PanelLeft = makePanel(frame_.PanelTop, "PanelLeft", frame_.TabControlLeft, "TabControlLeft");
    frame_.PanelRight = makePanel(frame_.PanelTop, "PanelRight", frame_.TabControlRight, "TabControlRight");
    // The splitter cannot squeeze the left panel, and with it the Open/Utils tab, below 140
    // pixels.
    frame_.PanelLeft->setMinimumWidth(kLeftPanelMinWidth);
    frame_.PanelTop->addWidget(frame_.PanelLeft);
    frame_.PanelTop->addWidget(frame_.PanelRight);
    frame_.PanelBottom = makePanel(frame_.Splitter2, "PanelBottom", frame_.TabControlBottom, "TabControlBottom");
    // The order of these addWidget calls fixes the splitter order: PanelTop first, PanelBottom
    // second.
    frame_.Splitter2->addWidget(frame_.PanelTop);
    frame_.Splitter2->addWidget(frame_.PanelBottom);
    // The bottom panel starts hidden, so at first only the left and right panels share the window.
    frame_.PanelBottom->hide();

    // Open/Utils tab
    utility_.UtilityTab = TabControlLeft()->addItem(QString::fromLatin1(kUtilityTabText));
    utility_.UtilityTab->setName(QStringLiteral("UtilityTab"));
    // Unlike the Play bar below, the Open tab's bar passes nullptr for the close button's name.
    utility_.UtilCtrlPanel =
        new FixedTabBar(utility_.UtilityTab, {"UtilCtrlPanel", "UtilityLabel", QStringLiteral("Open & Utilities"),
                                              "UtilityMenu", nullptr, 28, 0});
    // This relies on a tab item's layout being a QVBoxLayout; the Play tab below makes the same
    // cast.
    auto *ul = static_cast<QVBoxLayout *>(utility_.UtilityTab->layout());
    utility_.UtilityLabel = utility_.UtilCtrlPanel->label();
    utility_.UtilityMenu = utility_.UtilCtrlPanel->menuButton();
    utility_.UtilityMenuGlyph = utility_.UtilityMenu->glyph();
    // The load indicator sits inside the Open tab's bar and stays hidden until ShowLoading shows
    // it. Timer1Timer and LoadAbandoned hide it again once no book is waited for.
    loading_.LoadRect = new QWidget(utility_.UtilCtrlPanel);
    loading_.LoadRect->setObjectName(QStringLiteral("LoadRect"));
    loading_.LoadRect->hide();
    auto *lrl = new QHBoxLayout(loading_.LoadRect);
    lrl->setContentsMargins(0, 0, 0, 0);
    loading_.Label3 = new QLabel(QStringLiteral("Loading Books"), loading_.LoadRect);
    loading_.Label3->setObjectName(QStringLiteral("Label3"));
    // Plain text, so any caption given to ShowLoading is never read as markup.
    loading_.Label3->setTextFormat(Qt::PlainText);
    loading_.LoadBar = new QProgressBar(loading_.LoadRect);
    loading_.LoadBar->setObjectName(QStringLiteral("LoadBar"));
    lrl->addWidget(loading_.Label3);
    lrl->addWidget(loading_.LoadBar);

    auto *body = new QWidget(utility_.UtilityTab);
    ul->addWidget(body, 1);
    auto *bl = new QVBoxLayout(body);
    bl->setContentsMargins(0, 0, 0, 0);
    // The four main commands two by two, placed by the Open tab as its width
    // changes; they never widen the left panel.
    auto *mainCommands = new QWidget(body);
    mainCommands->setObjectName(QStringLiteral("UtilButtons"));
    bl->addWidget(mainCommands);
    utility_.btOpen = makeButton(mainCommands, "btOpen", QStringLiteral("Open"), true);
    utility_.btSearch = makeButton(mainCommands, "btSearch", QStringLiteral("Search"), true);
    utility_.btHelp = makeButton(mainCommands, "btHelp", QStringLiteral("Help"), true);
    utility_.btByRef = makeButton(mainCommands, "btByRef", QStringLiteral("By Reference"), true);
    // The block is fixed at two button rows plus 12 pixels. For example, a button hint of 30 gives
    // 72 pixels, whatever the tab's width.
    mainCommands->setFixedHeight(2 * utility_.btOpen->sizeHint().height() + 12);
    auto *commands = new QHBoxLayout;
    commands->setContentsMargins(8, 0, 8, 0);
    bl->addLayout(commands);
    utility_.btCustomization = makeButton(body, "btCustomization", QStringLiteral("Customize"), true);
    utility_.btCopySelection = makeButton(body, "btCopySelection", QStringLiteral("Copy"), true);
    utility_.btExit = makeButton(body, "btExit", QStringLiteral("Exit"), true);
    for (QPushButton *b : {utility_.btCustomization, utility_.btCopySelection, utility_.btExit}) {
        // An Ignored horizontal policy lets these three buttons shrink with the panel instead of
        // holding the left panel wide.
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        commands->addWidget(b);
    }
    auto *scroll = new QScrollArea(body);
    scroll->setObjectName(QStringLiteral("VertScrollBox1"));
    scroll->setWidgetResizable(true);
    // The list is made without a parent; setWidget below gives it to the scroll area.
    utility_.BookList = new QWidget;
    utility_.BookList->setObjectName(QStringLiteral("BookList"));
    // Only the list's vertical layout is made here; its rows go in through BookList().
    new QVBoxLayout(utility_.BookList);
    scroll->setWidget(utility_.BookList);
    bl->addWidget(scroll, 1);
    // From here on, the buttons have no text and stay hidden. Some are connected below, so a
    // click() on them, from a keyboard action or through OpenTabButton, still runs their command.
    utility_.btCloseNonkeep = makeButton(body, "btCloseNonkeep", QString(), false);
    utility_.btInspectFile = makeButton(body, "btInspectFile", QString(), false);
    utility_.btToggleBrowser = makeButton(body, "btToggleBrowser", QString(), false);
    utility_.btOpenExternally = makeButton(body, "btOpenExternally", QString(), false);
    utility_.btInternalOpen = makeButton(body, "btInternalOpen", QString(), false);
    utility_.btExternalOpen = makeButton(body, "btExternalOpen", QString(), false);
    utility_.btCopyBoth = makeButton(body, "btCopyBoth", QString(), false);
    utility_.btCopyText = makeButton(body, "btCopyText", QString(), false);
    utility_.btCopyLink = makeButton(body, "btCopyLink", QString(), false);
    utility_.btCut = makeButton(body, "btCut", QString(), false);
    utility_.btCopy = makeButton(body, "btCopy", QString(), false);
    utility_.btPaste = makeButton(body, "btPaste", QString(), false);
    utility_.btDelete = makeButton(body, "btDelete", QString(), false);
    utility_.btSelectLine = makeButton(body, "btSelectLine", QString(), false);
    utility_.btSelectAll = makeButton(body, "btSelectAll", QString(), false);
    utility_.btUndo = makeButton(body, "btUndo", QString(), false);
    utility_.btRedo = makeButton(body, "btRedo", QString(), false);
    utility_.btConcordance = makeButton(body, "btConcordance", QString(), false);
    // The hidden link-kind table, one line per kind, that SetPaths replaces and Paths() hands out.
    utility_.Paths = new QPlainTextEdit(body);
    utility_.Paths->setObjectName(QStringLiteral("Paths"));
    utility_.Paths->hide();

    // Play tab
    play_.PlayTab = TabControlLeft()->addItem(QString::fromLatin1(kPlayTabText));
    play_.PlayTab->setName(QStringLiteral("PlayTab"));
    play_.PlayCtrlPanel = new FixedTabBar(play_.PlayTab, {"PlayCtrlPanel", "PlayLabel", QStringLiteral("Play Controls"),
                                                          "PlayMenu", "PlayClose", 40, 24});
    // The stretch keeps the Play tab's bar at the top of its tab.
    static_cast<QVBoxLayout *>(play_.PlayTab->layout())->addStretch();
    play_.PlayLabel = play_.PlayCtrlPanel->label();
    play_.PlayMenu = play_.PlayCtrlPanel->menuButton();
    play_.PlayClose = play_.PlayCtrlPanel->closeButton();
    // The play controls: a bar across the window, over or under the panels,
    // shown while something plays (media play fills it).
    auto *controlPlay = new QWidget(this);
    controlPlay->setObjectName(QStringLiteral("ControlPlayLayout"));
    controlPlay->setFixedHeight(36);
    controlPlay->hide();
    outer->addWidget(controlPlay);
    play_.ControlPlayLayout = controlPlay;
    auto *panel2 = new QWidget(controlPlay);
    panel2->setObjectName(QStringLiteral("Panel2"));
    (new QVBoxLayout(controlPlay))->setContentsMargins(0, 0, 0, 0);
    controlPlay->layout()->addWidget(panel2);
    play_.Panel2 = panel2;
    play_.tbVolume = new QSlider(Qt::Horizontal, panel2);
    play_.tbVolume->setObjectName(QStringLiteral("tbVolume"));
    play_.tbPosition = new QSlider(Qt::Horizontal, panel2);
    play_.tbPosition->setObjectName(QStringLiteral("tbPosition"));
    // Panel2 has no layout, so the sliders keep fixed geometry: position at x 120 (200 wide),
    // volume at x 330 (100 wide). FormCreate then centres both in the 36-pixel bar: (36 - 20) / 2
    // = 8.
    play_.tbPosition->setGeometry(120, 0, 200, 20);
    play_.tbVolume->setGeometry(330, 0, 100, 20);

    // The Open tab is current at start, as FormCreate repeats after its resets.
    TabControlLeft()->setCurrentItem(utility_.UtilityTab);
    // The window watches the load indicator's events through its eventFilter.
    loading_.LoadRect->installEventFilter(this);
    // The load indicator follows the Open tab's menu button.
    for (FixedTabBar *bar : {utility_.UtilCtrlPanel, play_.PlayCtrlPanel})
        connect(bar, &FixedTabBar::laidOut, this, [this] { TabControlLeftResize(); });
    // One resize pass now, so the left control is placed before either bar first reports laidOut.
    TabControlLeftResize();

    startup_.Timer1 = new QTimer(this);
    startup_.Timer1->setObjectName(QStringLiteral("Timer1"));
    // At 500 ms, the initial load starts on the second tick after SetInitialLoadCfg, between 500
    // and 1000 ms later.
    startup_.Timer1->setInterval(500);
    connect(startup_.Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

    // Inside the lambda, sender() is still the clicked button, since the connection runs directly
    // in this window's thread.
    connect(utility_.btCloseNonkeep, &QPushButton::clicked, this, [this] { btCloseNonkeepClick(sender()); });
    connect(utility_.btOpen, &QPushButton::clicked, this, [this] { btOpenPanel(); });
    connect(utility_.btSearch, &QPushButton::clicked, this, [this] { btSearchClick(); });
    connect(utility_.btByRef, &QPushButton::clicked, this, [this] { btByRefClick(); });
    connect(utility_.btCustomization, &QPushButton::clicked, this, [this] { btCustomizationClick(); });
    connect(utility_.btInspectFile, &QPushButton::clicked, this, [this] { btInspectFileClick(); });
    connect(utility_.btToggleBrowser, &QPushButton::clicked, this, [this] { btToggleBrowserClick(); });
    connect(utility_.btOpenExternally, &QPushButton::clicked, this, [this] { BookHostOf(*this).OpenExternally(); });
    // Without an attached HelpDuty, the Help button does nothing.
    connect(utility_.btHelp, &QPushButton::clicked, this, [this] {
        if (HelpDuty *help = peer<HelpDuty>())
            help->showHelp(utility_.btHelp);
    });
    connect(utility_.btExit, &QPushButton::clicked, this, [this] { btExitClick(); });
    // Each change of the left control's current tab reruns the resize step, as does each laidOut
    // from the two fixed bars.
    connect(TabControlLeft(), &TabControl::indexChanged, this, [this] { TabControlLeftResize(); });
}

// Indexes a table laid out in OpenCommand order. For example, Search has value 2 and gives
// btSearch. Adding an enum value without a matching entry fails the static_assert at compile time.
QPushButton *TViewer::OpenTabButton(OpenCommand command) const
{
    const Utility &u = utility_;
    // In the order of OpenCommand.
    QPushButton *const buttons[] = {u.btExit,          u.btHelp,           u.btSearch,       u.btByRef,
                                    u.btCustomization, u.btCopySelection,  u.btCloseNonkeep, u.btInspectFile,
                                    u.btToggleBrowser, u.btOpenExternally, u.btInternalOpen, u.btExternalOpen,
                                    u.btCopyBoth,      u.btCopyText,       u.btCopyLink,     u.btCut,
                                    u.btCopy,          u.btPaste,          u.btDelete,       u.btSelectLine,
                                    u.btSelectAll,     u.btUndo,           u.btRedo,         u.btConcordance};
    static_assert(std::size(buttons) == size_t(OpenCommand::Concordance) + 1);
    return buttons[size_t(command)];
}

void TViewer::buildActions()
{
    // One row per keyboard action: where its pointer is stored, its object name, its text, its
    // shortcut and its handler (null for none).
    struct A {
        QAction **slot;
        const char *name;
        const char *text;
        QKeySequence keys;
        std::function<void()> run;
    };
    // Ctrl+X runs Close on the focused panel here, not Cut. Ctrl+C alone has no handler.
    const A actions[] = {
        {&commands_.ActionMenu, "ActionMenu", "&Menu", QKeySequence(Qt::CTRL | Qt::Key_M),
         [this] { ActionMenuExecute(); }},
        {&commands_.ActionKeep, "ActionKeep", "&Keep", QKeySequence(Qt::CTRL | Qt::Key_K),
         [this] { ActionKeepExecute(); }},
        {&commands_.ActionClose, "ActionClose", "Close", QKeySequence(Qt::CTRL | Qt::Key_X),
         [this] { ActionCloseExecute(); }},
        {&commands_.ActionSearch, "ActionSearch", "&Search", QKeySequence(Qt::CTRL | Qt::Key_S),
         [this] { btSearchClick(); }},
        {&commands_.ActionByRef, "ActionByRef", "By &Reference", QKeySequence(Qt::CTRL | Qt::Key_R),
         [this] { btByRefClick(); }},
        {&commands_.ActionOpen, "ActionOpen", "&Open", QKeySequence(Qt::CTRL | Qt::Key_O), [this] { btOpenPanel(); }},
        {&commands_.ActionFootnotes, "ActionFootnotes", "&Footnotes", QKeySequence(Qt::CTRL | Qt::Key_F),
         [this] { btFootnotesClick(commands_.ActionFootnotes); }},
        {&commands_.ActionPlay, "ActionPlay", "ActionPlay", QKeySequence(Qt::CTRL | Qt::Key_Y),
         [this] { btPlayPanel(); }},
        {&commands_.ActionHelp, "ActionHelp", "ActionHelp", QKeySequence(Qt::Key_F1), [this] { ActionHelpExecute(); }},
        {&commands_.ActionCustomize, "ActionCustomize", "ActionCustomize", QKeySequence(Qt::CTRL | Qt::Key_U),
         [this] { btCustomizationClick(); }},
        {&commands_.ActionCopy, "ActionCopy", "ActionCopy", QKeySequence(Qt::CTRL | Qt::Key_C), nullptr},
        {&commands_.ActionInspect, "ActionInspect", "&Inspect File", QKeySequence(Qt::CTRL | Qt::Key_I),
         [this] { btInspectFileClick(); }},
        {&commands_.ActionBrowser, "ActionBrowser", "Toggle &Browser", QKeySequence(Qt::CTRL | Qt::Key_B),
         [this] { btToggleBrowserClick(); }},
        {&commands_.ActionOpenExt, "ActionOpenExt", "ActionOpenExt", QKeySequence(Qt::CTRL | Qt::Key_E),
         [this] { utility_.btOpenExternally->click(); }},
        {&commands_.ActionFollow, "ActionFollow", "ActionFollow", QKeySequence(Qt::CTRL | Qt::Key_L),
         [this] { BookHostOf(*this).RichViewFollowLink(commands_.ActionFollow); }},
    };
    for (const A &a : actions) {
        auto *act = new QAction(QString::fromLatin1(a.text), this);
        act->setObjectName(QString::fromLatin1(a.name));
        act->setShortcut(a.keys);
        // With the window shortcut context, an action fires while any control of this window has
        // the focus, but only once it is added to the window.
        act->setShortcutContext(Qt::WindowShortcut);
        *a.slot = act;
        if (!a.run) {
            // Without a handler the shortcut stays off the window, so Ctrl+C
            // reaches the focused view.
            continue;
        }
        // Only actions with a handler are connected and added, so only their shortcuts are live.
        // ActionCopy is created but left unattached.
        connect(act, &QAction::triggered, this, a.run);
        addAction(act);
    }
}

// Viewer is set before the base FormCreate, so anything reached during it finds the window. The
// timer starts last, so its first tick sees every flag and list already reset.
void TViewer::FormCreate()
{
    Viewer = this;
    TBase::SetMainWindow(this);
    TBase::FormCreate();
    ResetNow();
    ViewerLock();
    books_.clear();
    styles_ = ViewerStyles();
    panels_.rvs.clear();
    loading_.bookid = 0;
    TabControlLeft()->setCurrentItem(utility_.UtilityTab);
    // The queue and its timer take the place of the closing thread.
    TabClosingQueue::Host host;
    // collect gathers what a closed tab holds through collectClosing. busy reports a tab whose
    // tagged TAppPanel says isBusy(); a tab without a panel tag counts as not busy.
    host.collect = [this](QObject *tab) { return collectClosing(tab); };
    host.busy = [](QObject *tab) {
        auto *ti = qobject_cast<TabItem *>(tab);
        auto *p = ti ? qobject_cast<TAppPanel *>(ti->tagObject()) : nullptr;
        return p && p->isBusy();
    };
    shutdown_.ClosingTabs = new TabClosingQueue(host, this);
    shutdown_.ViewerClosing = false;

    // Each dimension is shrunk to the primary display on its own. For example, 1000x700 on a
    // 1280x600 display becomes 1000x600. A primary index outside the list leaves the size alone.
    const DisplayLayout screens = services().displays().layout();
    if (screens.primary >= 0 && screens.primary < screens.displays.size()) {
        const DisplayRect &r = screens.displays.at(screens.primary);
        if (width() > r.width)
            resize(int(r.width), height());
        if (height() > r.height)
            resize(width(), int(r.height));
    }
    // Centres both sliders vertically in the play bar. With the bar at 36 and the sliders at 20,
    // both move to y 8.
    const int barH = play_.ControlPlayLayout->height();
    play_.tbVolume->move(play_.tbVolume->x(), (barH - play_.tbVolume->height()) / 2);
    play_.tbPosition->move(play_.tbPosition->x(), (barH - play_.tbPosition->height()) / 2);
    loading_.loadbooks.clear();
    loading_.loadbooksfilled = false;
    // Only focus landing on this window or inside it is recorded. Focus moving to another window
    // leaves FocusedObject as it was, so the keyboard actions keep acting on the panel last used
    // here.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && (now == this || isAncestorOf(now)))
            commands_.FocusedObject = now;
    });
    startup_.Timer1->start();
}

// Every paint, until FormPaint removes the handler, queues a FormPaint with zero delay, so it runs
// after the paint is done. Paints before the customization window exists simply retry.
void TViewer::paintEvent(QPaintEvent *event)
{
    TBase::paintEvent(event);
    if (!startup_.paintHandlerRemoved)
        QTimer::singleShot(0, this, [this] { FormPaint(); });
}

void TViewer::FormPaint()
{
    // Start-up runs once. Later queued calls return here.
    if (startup_.paintHandlerRemoved || startup_.initcalled)
        return;
    SettingsWindow *settings = peer<SettingsWindow>();
    const bool customization =
        settings ? settings->exists() : StartupWindow(QStringLiteral("Customization")) != nullptr;
    if (!customization)
        return;
    // The handler is marked removed before startUp, so paints during start-up queue nothing
    // further.
    startup_.paintHandlerRemoved = true;
    if (settings)
        settings->startUp();
    // initcalled is set only after startUp, and updateBooks runs after it, since the book list
    // waits for this flag.
    startup_.initcalled = true;
    if (BookOpeningDuty *opening = peer<BookOpeningDuty>())
        opening->updateBooks();
}

void TViewer::Timer1Timer()
{
    // This is a two-step countdown. The first tick after SetInitialLoadCfg only sets the counter
    // to 1, and the next tick runs InitialLoad. initialloaddone is set first, so a tick re-entered
    // through ProcMsgs cannot start it again.
    if (!startup_.initialloaddone && startup_.initialloadcfg) {
        if (startup_.initialloadctr == 0) {
            startup_.initialloadctr = 1;
        } else {
            startup_.initialloaddone = true;
            InitialLoad();
        }
    }
    // The help book's tab comes forward once, after the kept tabs and the
    // command line's books are back (each of those brings its tab forward).
    const bool initialLoadsBack =
        (startup_.initialloaddone || !startup_.initialloadcfg) && startup_.initialLoadsPending == 0;
    // The help step waits for StartHelp, an empty waiting list, a finished customize step and the
    // initial loads. If no open book's source matches, it tries again on the next tick;
    // helpexpanded makes it happen once.
    if (!help_.helpexpanded && Configuration && Configuration->StartHelp && loading_.loadbooks.isEmpty() &&
        loading_.loadbooksfilled && initialLoadsBack) {
        for (Book *b : std::as_const(books_)) {
            // The match ignores case because the source file name is lowered first.
            if (!b->SourceFile.toLower().contains(QLatin1String("help (english).quorvel")))
                continue;
            help_.helpexpanded = true;
            auto *ti = qobject_cast<TabItem *>(b->HostTab);
            if (HelpDuty *help = peer<HelpDuty>())
                help->showHelp(ti);
            // The duty only opens topics for a tab it is given: bringing it
            // forward, over the books loaded with it, is this step's own job.
            if (ti && ti->tabControl())
                ti->tabControl()->setCurrentItem(ti);
            // Collapsed and expanded again so the tree lays out its first open branch afresh.
            if (auto *tv = qobject_cast<QTreeWidget *>(b->TreeView)) {
                // Only the first expanded top-level branch is toggled. ProcMsgs after each change
                // lets the tree handle the collapse before it expands again.
                for (int i = 0; i < tv->topLevelItemCount(); ++i) {
                    QTreeWidgetItem *top = tv->topLevelItem(i);
                    if (!top->isExpanded())
                        continue;
                    top->setExpanded(false);
                    ProcMsgs();
                    top->setExpanded(true);
                    ProcMsgs();
                    break;
                }
            }
            break;
        }
    }
    // The play time is refreshed on every tick, whether or not anything else ran.
    if (MediaPlayDuty *media = peer<MediaPlayDuty>())
        media->showPlayTime();
    // The load bar of a several-book open follows the panels' progress and
    // goes once every book has reported back.
    if (loading_.LoadRect && !loading_.LoadRect->isHidden()) {
        // With no book left to wait for, the indicator hides and its caption returns to the
        // default for the next open.
        if (loading_.loadbooks.isEmpty()) {
            loading_.LoadRect->hide();
            loading_.Label3->setText(QStringLiteral("Loading Books"));
        } else {
            // Only books whose tagged panel has a progress bar add a value. The total passed
            // beside the list still counts every waiting book.
            QList<int> progress;
            for (Book *b : std::as_const(loading_.loadbooks)) {
                auto *ti = qobject_cast<TabItem *>(b->HostTab);
                auto *p = ti ? qobject_cast<TAppPanel *>(ti->tagObject()) : nullptr;
                if (p && p->progress)
                    progress << p->progress->value();
            }
            loading_.LoadBar->setValue(int(std::lround(LoadBarPercent(progress, int(loading_.loadbooks.size())))));
            // repaint and ProcMsgs show the new value at once, even while loads keep the event
            // loop busy.
            loading_.LoadBar->repaint();
            ProcMsgs();
        }
    }
    // A volume set by a bar is stored once it has rested for 2 s.
    if (Configuration && UserIni && VolumeDue(GetNow(), Configuration->RecordVolume)) {
        // Moving RecordVolume a year ahead keeps VolumeDue from firing again until a bar sets a
        // new time.
        Configuration->RecordVolume = GetNow().addYears(1);
        // The write happens only when the volume differs from the last stored one. LastVolume
        // changes only after UpdateAttr succeeds.
        if (Configuration->NewVolume != Configuration->LastVolume) {
            try {
                UserIni->UpdateAttr(QStringLiteral("Options"), QStringLiteral("Options"), QStringLiteral("Volume"),
                                    QString::number(Configuration->NewVolume));
                Configuration->LastVolume = Configuration->NewVolume;
            } catch (const std::exception &e) {
                // Kept in the model; the next change tries again.
                TellUnreadSettingsFile(e);
            }
        }
    }
}

void TViewer::InitialLoad()
{
    // Both Timer1Timer and an Initialize message can call this; the flag lets it run only once.
    if (startup_.InitialLoadRun)
        return;
    startup_.InitialLoadRun = true;
    // Without a BookOpeningDuty, no synonyms or books load, but the resize and the start-up help
    // below still run.
    BookOpeningDuty *opening = peer<BookOpeningDuty>();
    if (opening)
        opening->loadSynonyms();
    auto firstTab = std::make_shared<QPointer<TabItem>>();
    bool helpNamed = false;
    const int n = int(startup_.CommandLine.size());
    for (int i = 0; i < n && opening; ++i) {
        const QString &param = startup_.CommandLine.at(i);
        // Each command-line book gets the next id, and its load id wraps it in underscores: id 3
        // gives "_3_".
        const int id = NextBookId();
        auto *book = new Book(id);
        // Only an open of two or more files shows the indicator and holds the left control's
        // updates; a single file loads without either.
        if (n > 1)
            ShowLoading(book, QStringLiteral("Loading Saved Books & Tabs"), true);
        if (param.toLower().contains(QLatin1String("help (english).quorvel")))
            helpNamed = true;
        const QString loadId = QStringLiteral("_") + QString::number(id) + QStringLiteral("_");
        // Counted back when the load reports, or when it is dropped without a report.
        ++startup_.initialLoadsPending;
        // Each load decrements the pending count exactly once. The callback does it by flipping
        // the shared flag to false. If the callback is dropped uncalled, the deleter finds the
        // flag still true and does it. For example, with two files pending at 2, one report makes
        // 1 and one dropped callback makes 0. The QPointer covers a window already gone.
        auto pending = std::shared_ptr<bool>(new bool(true), [viewer = QPointer<TViewer>(this)](bool *open) {
            if (*open && viewer)
                --viewer->startup_.initialLoadsPending;
            delete open;
        });
        opening->startLoad(book, param, loadId, TabControlLeft(), firstTab, [this, firstTab, pending](Book *b) {
            if (std::exchange(*pending, false))
                --startup_.initialLoadsPending;
            InitialLoadCallback(b, firstTab);
        });
    }
    // One resize after every load has started, whether or not any has reported.
    TabControlLeftResize();
    HelpDuty *help = peer<HelpDuty>();
    // Start-up help opens on the left control only when the command line did not name the help
    // book; otherwise the help book's own callback shows it.
    if (Configuration && Configuration->StartHelp && !helpNamed && help)
        help->showHelp(TabControlLeft());
}

void TViewer::InitialLoadCallback(Book *book, const std::shared_ptr<QPointer<TabItem>> &firstTab)
{
    // A load reporting no book changes nothing here.
    if (!book)
        return;
    auto *host = qobject_cast<TabItem *>(book->HostTab);
    const bool isHelp = book->SourceFile.toLower().contains(QLatin1String("help (english).quorvel"));
    // A successful load is kept once in books_. Its tab comes forward only when it is the tab
    // recorded in firstTab.
    if (book->LoadResult) {
        if (!books_.contains(book))
            books_.append(book);
        if (host && firstTab && firstTab->data() == host && host->tabControl())
            host->tabControl()->setCurrentItem(host);
        if (KeptTabsDuty *kept = peer<KeptTabsDuty>())
            kept->bookOpened(book);
        if (HelpDuty *help = peer<HelpDuty>(); isHelp && help)
            help->showHelp(host);
    } else {
        // On failure, the panel's book pointer is cleared when it is this book, so the panel no
        // longer points at the book deleted just below.
        if (host)
            if (auto *p = qobject_cast<TAppPanel *>(host->tagObject()))
                if (p->bk == book)
                    p->bk = nullptr;
        loading_.loadbooks.removeAll(book);
        delete book;
        book = nullptr;
    }
    // OpeningBooks counts books whose open holds the left control's updates. The last report calls
    // endUpdate, matching the beginUpdate in ShowLoading.
    if (loading_.OpeningBooks > 0 && --loading_.OpeningBooks == 0)
        TabControlLeft()->endUpdate();
    if (BookOpeningDuty *opening = peer<BookOpeningDuty>())
        opening->updateBooks();
    TabControlLeftResize();
    // A kept book leaves the waiting list only at the end. A failed one left before its deletion,
    // which is why book was set to null.
    if (book)
        loading_.loadbooks.removeAll(book);
}

// Required peers already missing when RequirePeers is called are all named in one message. A debug
// build stops here; a release build warns and goes on.
void TViewer::RequirePeers()
{
    peersRequired_ = true;
    const QStringList missing = MissingPeers();
    if (missing.isEmpty())
        return;
#ifndef QT_NO_DEBUG
    qFatal("The main window has no %s attached", qPrintable(missing.join(QStringLiteral(", "))));
#else
    qWarning("The main window has no %s attached", qPrintable(missing.join(QStringLiteral(", "))));
#endif
}

void TViewer::missingPeer(const char *name) const
{
    // Before RequirePeers, a missing peer is looked up silently, which is what lets tests run with
    // peers left out.
    if (!peersRequired_)
        return;
#ifndef QT_NO_DEBUG
    qFatal("The main window has no %s attached", name);
#else
    // A release build goes on without it, and says so once.
    if (!missingWarned_.contains(name)) {
        // missingWarned_ is mutable so that the const peer() can record each type name, which is
        // then warned about once per window.
        missingWarned_.insert(name);
        qWarning("The main window has no %s attached", name);
    }
#endif
}

QStringList TViewer::MissingPeers() const
{
    QStringList missing;
    // std::apply unpacks the peer tuple into its pointers, and the fold checks each in tuple
    // order. Only required types whose pointer is null are listed, under typeid names whose form
    // depends on the compiler.
    std::apply(
        [&missing](auto *...attached) {
            auto note = [&missing](auto *one) {
                using Peer = std::remove_pointer_t<decltype(one)>;
                if (RequiredPeer<Peer> && !one)
                    missing << QString::fromLatin1(typeid(Peer).name());
            };
            (note(attached), ...);
        },
        peers_);
    return missing;
}

void TViewer::ShowLoading(Book *book, const QString &text, bool paintNow)
{
    loading_.loadbooks.append(book);
    // The bar restarts at 0 only when the indicator was hidden, so a book joining an open already
    // under way keeps the current value.
    if (loading_.LoadRect->isHidden())
        loading_.LoadBar->setValue(0);
    loading_.Label3->setText(text);
    loading_.LoadRect->show();
    if (paintNow) {
        loading_.LoadRect->repaint();
        ProcMsgs();
    }
    // The first waiting book holds the left control's updates. InitialLoadCallback or
    // LoadAbandoned releases them when the count falls back to 0.
    if (++loading_.OpeningBooks == 1)
        TabControlLeft()->beginUpdate();
}

void SendViewerMessage(ViewerMessage message)
{
    // The message is moved into the queued call, and Viewer is read when it runs, not when it is
    // queued. A message arriving after the window has gone is dropped.
    queueOnMainThread([message = std::move(message)] {
        if (Viewer)
            Viewer->ViewerMessageReceived(message);
    });
}

void TViewer::ViewerMessageReceived(const ViewerMessage &message)
{
    // An Initialize message ignores MessageProc. Since InitialLoad runs once, repeated Initialize
    // messages do nothing more.
    if (message.MessageType == MessageRequest::Initialize)
        InitialLoad();
    else if (message.MessageProc)
        message.MessageProc(this, message);
}

void TViewer::Paste(QObject *, bool &) {}

void TViewer::LoadAbandoned(Book *book)
{
    // The tab's destruction frees the book; only the opener's books are settled here.
    if (loading_.loadbooks.removeAll(book) > 0 && loading_.OpeningBooks > 0 && --loading_.OpeningBooks == 0)
        TabControlLeft()->endUpdate();
    // The indicator hides at once here, not on the next tick, once no book of the open is left.
    if (loading_.loadbooks.isEmpty())
        loading_.LoadRect->hide();
}

void TViewer::closeEvent(QCloseEvent *event)
{
    TBase::closeEvent(event);
    // The quit is queued on the application, so it runs after this close event returns. A close
    // the base class leaves rejected keeps the program running.
    if (event->isAccepted())
        QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
}

void TViewer::FormClose(bool &accept)
{
    // Shut-down order: the play-time scan, the directory picker and the players stop, the other
    // windows hide, and the window hides. Only then are the closing flag and the queue handled.
    TBase::FormClose(accept);
    if (PlayTimeScanDuty *scan = peer<PlayTimeScanDuty>())
        scan->stopPlaytimeScan();
    if (DirectoryPickerWindow *picker = peer<DirectoryPickerWindow>())
        picker->closePicker();
    if (MediaPlayDuty *players = peer<MediaPlayDuty>())
        players->stopPlayers();
    if (ProgramWindows *windows = peer<ProgramWindows>())
        windows->hideWindows();
    hide();
    ProcMsgs();
    shutdown_.ViewerClosing = true;
    if (shutdown_.ClosingTabs) {
        shutdown_.ClosingTabs->shutdown(); // nothing is destroyed from here on
        if (shutdown_.ClosingTabs->count() > 0) {
            shutdown_.ClosingTabs->makeAllDue();
            // The queue is pumped for shutdownPumpMs in steps of shutdownSleepMs. With 250 and
            // 100, ProcMsgs runs about three times before the deadline passes.
            const QDateTime deadline = GetNow().addMSecs(shutdown_.shutdownPumpMs);
            while (currentClock().now() < deadline) {
                ProcMsgs();
                QThread::msleep(ulong(shutdown_.shutdownSleepMs));
            }
        }
    }
    // A last pump and sleep run even when no closed tab was waiting.
    ProcMsgs();
    QThread::msleep(ulong(shutdown_.shutdownSleepMs));
}

// ---- commands ----

TAppPanel *TViewer::panelOfFocus(QObject *from) const
{
    // First comes the panel FindType finds from the focused object. Failing that, when focus is in
    // a tab control, such as on its tab strip, it is the panel tagged to that control's current
    // tab.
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
    if (TAppPanel *p = panelOfFocus(commands_.FocusedObject))
        if (p->btClose)
            p->btClose->click();
}

void TViewer::ActionKeepExecute()
{
    // Keep clicks only on panels marked keepable that have a keep button.
    if (TAppPanel *p = panelOfFocus(commands_.FocusedObject))
        if (p->bKeepable && p->btKeep)
            p->btKeep->click();
}

void TViewer::ActionMenuExecute()
{
    // A focused panel always takes the command, even when it has no menu button. Only with no
    // panel does it fall back to the Play tab's menu, when focus is in that tab, or else to the
    // Open tab's menu.
    if (TAppPanel *p = panelOfFocus(commands_.FocusedObject)) {
        if (p->btMenu)
            p->btMenu->click();
        return;
    }
    QWidget *focus = commands_.FocusedObject;
    if (focus && (focus == play_.PlayTab || play_.PlayTab->isAncestorOf(focus)))
        play_.PlayMenu->click();
    else
        utility_.UtilityMenu->click();
}

void TViewer::RecordAttributes(QStringList &remember)
{
    // Splitter positions are stored as fractions of the tab area, along with whether the right or
    // bottom panel shows. For example, a left panel of 300 in a 1000-wide area gives 0.3. A
    // zero-sized area stores no entry.
    const QSize area = frame_.TabCtrlRect->size();
    const QList<int> x = frame_.PanelTop->sizes(), y = frame_.Splitter2->sizes();
    if (area.width() > 0 && !x.isEmpty())
        remember << geometry::splitterEntry(true, !frame_.PanelRight->isHidden(), double(x.first()) / area.width());
    if (area.height() > 0 && !y.isEmpty())
        remember << geometry::splitterEntry(false, !frame_.PanelBottom->isHidden(), double(y.first()) / area.height());
}

void TViewer::SetAttributes(const QStringList &remember, float w, float h)
{
    // The fractions were taken of the tab area, which the client area stands for until it is laid out.
    const QSize area = frame_.TabCtrlRect->size();
    // Once the tab area has a size, it replaces the given w and h.
    if (area.width() > 0 && area.height() > 0) {
        w = float(area.width());
        h = float(area.height());
    }
    // Which panels show is the layout step's choice; only the sizes come back here.
    for (const QString &entry : remember) {
        const auto p = geometry::splitPlacement(entry, w, h);
        if (!p)
            continue;
        QSplitter *s = p->vertical ? frame_.PanelTop : frame_.Splitter2;
        const int extent = p->vertical ? int(w) : int(h);
        // The second panel takes what the handle and first panel leave. For example, an extent of
        // 1000, a handle of 8 and a first size of 300 give {300, 692}. qMax keeps the second size
        // from going negative.
        s->setSizes({p->firstSize, qMax(0, extent - s->handleWidth() - p->firstSize)});
    }
}

TabItem *TViewer::HelpTab() const
{
    // helptab is a QPointer, so this reads null once the reserved tab is destroyed.
    return help_.helptab;
}

void TViewer::SetHelpTab(TabItem *ti)
{
    help_.helptab = ti;
}

void TViewer::ActionHelpExecute()
{
    // F1 opens help on the left control; without a HelpDuty, nothing happens.
    if (HelpDuty *help = peer<HelpDuty>())
        help->showHelp(TabControlLeft());
}

void TViewer::btOpenPanel()
{
    TabControlLeft()->setCurrentItem(utility_.UtilityTab);
}

void TViewer::btPlayPanel()
{
    // The Play tab is made visible before it is selected, since it may have been hidden.
    play_.PlayTab->setItemVisible(true);
    TabControlLeft()->setCurrentItem(play_.PlayTab);
}

void TViewer::showWindow(ProgramWindows::Window window)
{
    if (ProgramWindows *windows = peer<ProgramWindows>())
        windows->showWindow(window);
}

void TViewer::btSearchClick()
{
    // The search peer is offered the books first, then the window matching SearchAdvanced is
    // shown.
    if (SearchWindows *search = peer<SearchWindows>())
        search->offerBooks(commands_.SearchAdvanced);
    showWindow(commands_.SearchAdvanced ? ProgramWindows::Window::AdvancedSearch
                                        : ProgramWindows::Window::SimpleSearch);
}

void TViewer::btByRefClick()
{
    showWindow(ProgramWindows::Window::ByReference);
}

void TViewer::btCustomizationClick()
{
    showWindow(ProgramWindows::Window::Customization);
}

void TViewer::btInspectFileClick()
{
    showWindow(ProgramWindows::Window::InspectFile);
}

void TViewer::btToggleBrowserClick()
{
    // Only the model's override flag flips here; nothing is opened or closed.
    if (Configuration)
        Configuration->ExtBrowserOverride = !Configuration->ExtBrowserOverride;
}

void TViewer::btExitClick()
{
    // Exit goes through the normal close, so an accepted close ends with closeEvent's queued quit.
    close();
}

} // namespace qv
