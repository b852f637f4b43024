#pragma once
// The main window: three tab controls whose tabs (but the two fixed ones of
// the left control) each carry one panel, the commands of the Open/Utils tab,
// the keyboard actions, start-up after the first paint and shut-down.

#include "foundation/ui/TBaseForm.h"
#include "platform/core/Threads.h"
#include "viewer/main/OpenCommand.h"
#include "viewer/main/ViewerPeers.h"
#include "viewer/panels/AppPanel.h"
#include "viewer/panels/FixedTabBar.h"
#include "viewer/panels/PanelRules.h"
#include "viewer/panels/TabClosingQueue.h"
#include "viewer/styles/ViewerStyles.h"

#include <QLabel>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <memory>
#include <typeinfo>

class QAction;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSlider;
class QSplitter;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace qv {

class Book;
class IniString;
class QXTreeViewItem;
class RichView;
class TabControl;
class TabItem;
class TAppPanel;
class WebView;

// A request to the main window through the main thread's queue:
// Initialize runs the initial load, Execute runs the message's procedure.
enum class MessageRequest { Initialize, Execute };
struct ViewerMessage {
    MessageRequest MessageType = MessageRequest::Execute;
    std::function<void(QObject *sender, const ViewerMessage &message)> MessageProc;
};
// Queues a message for the main window (dropped when there is none by then).
void SendViewerMessage(ViewerMessage message);

class TViewer : public TBase
{
    Q_OBJECT
public:
    explicit TViewer(QWidget *parent = nullptr);
    ~TViewer() override;

    // ---- what other classes read (the rest of the window's state is private, grouped by duty) ----
    // The three tab controls every tab goes to.
    TabControl *TabControlLeft() const { return frame_.TabControlLeft; }
    TabControl *TabControlRight() const { return frame_.TabControlRight; }
    TabControl *TabControlBottom() const { return frame_.TabControlBottom; }
    // The area the customization window lays out.
    QWidget *MainViewLayout() const { return frame_.MainViewLayout; }
    // The Open/Utils tab and the controls its duty (OpenTab) works.
    TabItem *UtilityTab() const { return utility_.UtilityTab; }
    QWidget *BookList() const { return utility_.BookList; }
    QPushButton *btOpen() const { return utility_.btOpen; }
    QPushButton *btByRef() const { return utility_.btByRef; }
    // One of the Open tab's command buttons (hidden ones included).
    QPushButton *OpenTabButton(OpenCommand command) const;
    // The fixed tabs' control bars.
    FixedTabBar *UtilityBar() const { return utility_.UtilCtrlPanel; }
    FixedTabBar *PlayBar() const { return play_.PlayCtrlPanel; }
    // Ctrl+C: the edit duty takes it where the focused control does not.
    QAction *CopyAction() const { return commands_.ActionCopy; }
    // The link-kind table: a hidden field of the Open tab, one line per kind.
    QPlainTextEdit *Paths() const { return utility_.Paths; }
    // The open books, in the order they opened.
    const QList<Book *> &Books() const { return books_; }
    // The display styles: the sheets, StyleDict, StyleDark, StyleName.
    const ViewerStyles &Styles() const { return styles_; }
    // The queue that takes closed tabs apart.
    TabClosingQueue *ClosingTabs() const { return shutdown_.ClosingTabs; }
    // The close has begun (the shut-down's flag).
    bool Closing() const { return shutdown_.ViewerClosing; }
    // The start-up step after the first paint has run (the book list waits for it).
    bool initcalled() const { return startup_.initcalled; }

    // What the customization window's layout steps arrange: the frame's
    // splitters and panels, the fixed tabs' bars and the volume bar.
    struct LayoutParts {
        QWidget *MainViewLayout, *TabCtrlRect;
        QSplitter *PanelTop, *Splitter2;
        QWidget *PanelLeft, *PanelRight, *PanelBottom;
        TabItem *PlayTab;
        QWidget *UtilCtrlPanel;
        QLabel *UtilityLabel;
        QWidget *PlayCtrlPanel;
        QLabel *PlayLabel;
        PanelButton *PlayClose;
        QSlider *tbVolume;
        // The play controls' bar across the window, the panel in it that
        // holds the controls, and its position bar.
        QWidget *ControlPlayLayout, *Panel2;
        QSlider *tbPosition;
    };
    LayoutParts Layout() const
    {
        return {frame_.MainViewLayout,  frame_.TabCtrlRect,    frame_.PanelTop,         frame_.Splitter2,
                frame_.PanelLeft,       frame_.PanelRight,     frame_.PanelBottom,      play_.PlayTab,
                utility_.UtilCtrlPanel, utility_.UtilityLabel, play_.PlayCtrlPanel,     play_.PlayLabel,
                play_.PlayClose,        play_.tbVolume,        play_.ControlPlayLayout, play_.Panel2,
                play_.tbPosition};
    }
    // The style sheets, which the layout steps size.
    ViewerStyles &Styles() { return styles_; }
    // The rich views that follow style changes.
    const QList<QPointer<RichView>> &StyledViews() const { return panels_.rvs; }
    // A view of another window takes the current style and follows later changes.
    void FollowStyles(RichView *view);
    // Whether the Search command shows the advanced search window.
    bool SearchAdvanced() const { return commands_.SearchAdvanced; }
    void SetSearchAdvanced(bool advanced) { commands_.SearchAdvanced = advanced; }
    // The customize step finished without error (the timer waits for it).
    bool LoadBooksFilled() const { return loading_.loadbooksfilled; }
    void SetLoadBooksFilled(bool filled) { loading_.loadbooksfilled = filled; }
    // The tab reserved for the help book while it re-opens as a kept tab.
    TabItem *HelpTab() const;
    void SetHelpTab(TabItem *ti);
    // The play bar's size at its last resize.
    void SetPlayBarSize(float width, float height)
    {
        play_.LastWidth = width;
        play_.LastHeight = height;
    }

    // The windows and duties the main window calls (viewer/main/ViewerPeers.h);
    // attach(nullptr) detaches.
    template <class Peer>
    void attach(Peer *peer)
    {
        std::get<Peer *>(peers_) = peer;
    }
    template <class Peer>
    Peer *peer() const
    {
        Peer *found = std::get<Peer *>(peers_);
        if (!found && RequiredPeer<Peer>)
            missingPeer(typeid(Peer).name());
        return found;
    }
    // The program has attached every peer it makes with the main window: a
    // required one missing from now on (until the window goes) is a wiring
    // fault, which stops a debug build. Windows built without this (tests)
    // run without the peers they leave out.
    void RequirePeers();
    // The required peers nobody attached (type names).
    QStringList MissingPeers() const;

    // ---- start-up and shut-down ----
    // The book files named on the command line (loaded by the initial load).
    void SetCommandLine(const QStringList &files) { startup_.CommandLine = files; }
    const QStringList &CommandLine() const { return startup_.CommandLine; }
    // The settings have been applied: the timer's second tick from now runs the initial load.
    void SetInitialLoadCfg() { startup_.initialloadcfg = true; }
    void FormCreate() override;
    void FormPaint();
    void InitialLoad();
    void InitialLoadCallback(Book *book, const std::shared_ptr<QPointer<TabItem>> &firstTab);
    // The opener side of a load that ended without calling back (its tab was closed).
    void LoadAbandoned(Book *book);
    // The id of the next book to open (books are numbered from 1 as they open).
    int NextBookId() { return ++loading_.bookid; }
    // A book of a several-book open: the load indicator shows text and waits
    // for it to report back; paintNow paints the indicator at once.
    void ShowLoading(Book *book, const QString &text, bool paintNow);
    void FormClose(bool &accept) override;
    // The splitter entries of the stored geometry ("VertSplit=", "HorzSplit=").
    void RecordAttributes(QStringList &remember) override;
    void SetAttributes(const QStringList &remember, float w, float h) override;
    // One tick of Timer1, the main window's 500 ms timer.
    void Timer1Timer();
    void ViewerMessageReceived(const ViewerMessage &message);
    // Paste handler of rich-view editors: does nothing, so the editor's own paste runs.
    static void Paste(QObject *sender, bool &DoDefault);

    // ---- panels ----
    TAppPanel *NewPanel(std::shared_ptr<IniString> creation, const QString &name, const QString &shortname,
                        PanelType panel, QPointer<TabItem> &firstti, TabItem *usetab, bool keepable);
    bool FindPanel(const IniString *creation, const QString &name, const QString &shortname, PanelType panel,
                   TabItem *&ti);
    TabControl *TabControlFor(PanelType panel) const;
    static bool FindType(QObject *obj, std::initializer_list<const QMetaObject *> wanted, QObject *&found);
    static bool FindChild(QObject *obj, std::initializer_list<const QMetaObject *> wanted, QObject *&found,
                          bool allowself);
    enum Comparison { StartsWith, EndsWith, Contains };
    static bool FindChild(QObject *obj, std::initializer_list<const QMetaObject *> wanted, QObject *&found,
                          const QString &like, Comparison comp);
    static bool FindChildren(QObject *obj, std::initializer_list<const QMetaObject *> wanted, QList<QObject *> &list,
                             bool allowself);
    void TabControlLeftResize();
    void ReParent(TabItem *ti, TabControl *tc);
    void RVSetName(RichView *rv, const QString &tabname);
    double fontsize(double modifier) const;
    // The settings font at its size in pixels: tab texts and panel titles (bold).
    QFont ConfiguredFont() const;
    QString GetUniqueTabName(const QString &base, int &index) const;
    void RVStyleClone(RichView *rv);
    void ModeChange();

    // ---- tab closing ----
    // Queues a tab for destruction (CloseAfter); false when dropped.
    bool CloseAfter(TabItem *ti, int delayMs = -1);
    void CloseClick(QObject *sender);
    void btCloseNonkeepClick(QObject *sender);

    // ---- commands ----
    void ActionCloseExecute();
    void ActionKeepExecute();
    void ActionMenuExecute();
    void ActionHelpExecute();
    void btOpenPanel();
    void btPlayPanel();
    void btSearchClick();
    void btByRefClick();
    void btCustomizationClick();
    void btInspectFileClick();
    void btToggleBrowserClick();
    void btExitClick();
    void btFootnotesClick(QObject *sender);
    // The hover pictures of a panel's close and keep buttons.
    void MyMouseEnter(QObject *sender);
    void MyMouseLeave(QObject *sender);

    static constexpr const char *kUtilityTabText = "Open/Utils";
    // The left panel's narrowest width.
    static constexpr int kLeftPanelMinWidth = 140;
    static constexpr const char *kPlayTabText = "Play";

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Ctrl+F4 in a contents tree closes its tab.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A required peer was looked up and is missing: once the program requires
    // its peers, a debug build stops here.
    void missingPeer(const char *name) const;
    // Shows a window made beside the main window (nothing when none is attached).
    void showWindow(ProgramWindows::Window window);
    void buildControls();
    void buildActions();
    TAppPanel *panelOfFocus(QObject *from) const;
    void newPanelFailure(int stage, const QString &name, const QString &message, TabControl *tc, TabItem *ti,
                         TAppPanel *panel);
    std::unique_ptr<ClosingJob> collectClosing(QObject *tab);

    friend struct ViewerTestAccess; // tests and benchmarks: viewer/main/ViewerTestAccess.h

    // The frame: three tab controls in splitters.
    struct Frame {
        QWidget *MainViewLayout = nullptr;
        QWidget *TabCtrlRect = nullptr;
        QSplitter *PanelTop = nullptr;  // PanelLeft | PanelRight (its handle is Splitter1)
        QSplitter *Splitter2 = nullptr; // PanelTop over PanelBottom
        QWidget *PanelLeft = nullptr;
        QWidget *PanelRight = nullptr;
        QWidget *PanelBottom = nullptr;
        TabControl *TabControlLeft = nullptr;
        TabControl *TabControlRight = nullptr;
        TabControl *TabControlBottom = nullptr;
    } frame_;

    // The Open/Utils tab: its bar, its commands, the book list and the link-kind table.
    struct Utility {
        TabItem *UtilityTab = nullptr;
        FixedTabBar *UtilCtrlPanel = nullptr;
        QLabel *UtilityLabel = nullptr;
        PanelButton *UtilityMenu = nullptr;
        PanelGlyph *UtilityMenuGlyph = nullptr;
        QWidget *BookList = nullptr;
        QPlainTextEdit *Paths = nullptr;
        QPushButton *btByRef = nullptr, *btCustomization = nullptr, *btHelp = nullptr, *btOpen = nullptr,
                    *btSearch = nullptr, *btExit = nullptr, *btCopySelection = nullptr;
        QPushButton *btCloseNonkeep = nullptr, *btInspectFile = nullptr, *btToggleBrowser = nullptr,
                    *btOpenExternally = nullptr;
        QPushButton *btInternalOpen = nullptr, *btExternalOpen = nullptr, *btCopyBoth = nullptr, *btCopyText = nullptr,
                    *btCopyLink = nullptr, *btCut = nullptr, *btCopy = nullptr, *btPaste = nullptr, *btDelete = nullptr,
                    *btSelectLine = nullptr, *btSelectAll = nullptr, *btUndo = nullptr, *btRedo = nullptr,
                    *btConcordance = nullptr;
    } utility_;

    // The load indicator on the Open tab's bar, and the books of a several-book
    // open (or of the initial load) it waits for.
    struct Loading {
        QWidget *LoadRect = nullptr;
        QProgressBar *LoadBar = nullptr;
        QLabel *Label3 = nullptr; // the indicator's caption ("Loading Books", ...)
        QList<Book *> loadbooks;
        bool loadbooksfilled = false;
        int OpeningBooks = 0; // while above 0 the left tab control's updates are held
        int bookid = 0;       // the last book id given out
    } loading_;

    // The Play tab's control bar.
    struct Play {
        TabItem *PlayTab = nullptr;
        FixedTabBar *PlayCtrlPanel = nullptr;
        QLabel *PlayLabel = nullptr;
        PanelButton *PlayMenu = nullptr;
        PanelButton *PlayClose = nullptr;
        QSlider *tbVolume = nullptr;
        QSlider *tbPosition = nullptr;
        QWidget *ControlPlayLayout = nullptr; // the play controls' bar (Panel2 holds them)
        QWidget *Panel2 = nullptr;
        float LastHeight = 0, LastWidth = 0; // the bar's size at its last resize
    } play_;

    // The keyboard actions and what they act on.
    struct Commands {
        QAction *ActionMenu = nullptr, *ActionKeep = nullptr, *ActionClose = nullptr, *ActionSearch = nullptr,
                *ActionByRef = nullptr, *ActionOpen = nullptr, *ActionFootnotes = nullptr, *ActionPlay = nullptr,
                *ActionHelp = nullptr, *ActionCustomize = nullptr, *ActionCopy = nullptr, *ActionInspect = nullptr,
                *ActionBrowser = nullptr, *ActionOpenExt = nullptr, *ActionFollow = nullptr;
        QPointer<QWidget> FocusedObject; // the window's control that last had the focus
        bool SearchAdvanced = false;     // the Search command shows the advanced search window
    } commands_;

    // Start-up: the first paint, the timer and the initial load.
    struct StartUp {
        QTimer *Timer1 = nullptr; // the main window's 500 ms timer: starts the initial load, moves the load bar
        bool init = false, initcalled = false, initialloaddone = false;
        int initialloadctr = 0;
        bool initialloadcfg = false;
        bool InitialLoadRun = false;
        int initialLoadsPending = 0; // the command line's loads not back yet
        bool paintHandlerRemoved = false;
        QStringList CommandLine; // book files named on the command line
    } startup_;

    // Help at start-up.
    struct Help {
        bool starthelp = false;
        bool helpexpanded = false; // the help tab has been brought forward
        QPointer<TabItem> helptab; // the tab reserved for the help book when it is re-opened
    } help_;

    // Panels made by NewPanel.
    struct Panels {
        int NewPanelCount = 0;
        QList<QPointer<RichView>> rvs; // the rich views that follow style changes
        bool ForceExit = false;        // a NewPanel failure has been reported
        // Called at the start of each NewPanel stage (tests make a stage fail).
        std::function<void(int stage)> newPanelStageHook;
    } panels_;

    // Shut-down and the tabs being taken apart.
    struct ShutDown {
        TabClosingQueue *ClosingTabs = nullptr;
        bool ViewerClosing = false;
        // Shut-down pumping: total and single sleep in ms.
        int shutdownPumpMs = 250;
        int shutdownSleepMs = 100;
    } shutdown_;

    QList<Book *> books_;
    ViewerStyles styles_;
    ViewerPeerSet peers_{};
    bool peersRequired_ = false;
    mutable QSet<QByteArray> missingWarned_; // the missing peers a release build has named
};

// The main window instance.
extern TViewer *Viewer;

} // namespace qv
