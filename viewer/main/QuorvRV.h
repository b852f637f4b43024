#pragma once
// The main window: three tab controls whose tabs (but the two fixed ones of
// the left control) each carry one panel, the commands of the Open/Utils tab,
// the keyboard actions, start-up after the first paint and shut-down.

#include "foundation/ui/TBaseForm.h"
#include "platform/core/Threads.h"
#include "viewer/panels/TabClosingQueue.h"
#include "viewer/styles/ViewerStyles.h"
#include "viewer/panels/PanelRules.h"

#include <QLabel>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <memory>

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

// A small picture inside a panel button: its picture index into the image module.
class PanelGlyph : public QLabel
{
    Q_OBJECT
public:
    explicit PanelGlyph(QWidget *parent = nullptr);
    int imageIndex() const { return index_; }
    void setImageIndex(int index);

private:
    int index_ = -1;
};

// A panel that acts as a button (close, keep, menu of a tab's control bar).
class PanelButton : public QWidget
{
    Q_OBJECT
public:
    explicit PanelButton(QWidget *parent = nullptr);
    void click() { Q_EMIT clicked(); }
    PanelGlyph *glyph() const;

Q_SIGNALS:
    void clicked();
    void entered();
    void left();

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;
};

// Stand-in for the embedded web browser of web panels.
class WebBrowserHost : public QWidget
{
    Q_OBJECT
public:
    explicit WebBrowserHost(QWidget *parent = nullptr) : QWidget(parent) {}
    QString address;
};

// The content of one tab.
class TAppPanel : public QWidget
{
    Q_OBJECT
public:
    TAppPanel(QWidget *owner, std::shared_ptr<IniString> creation, PanelType kind);
    ~TAppPanel() override;

    QDateTime dtCreated;
    QWidget *pnControl = nullptr;
    PanelButton *btClose = nullptr;
    PanelGlyph *btCloseGlyph = nullptr;
    bool bKeepable = true;
    PanelButton *btKeep = nullptr;
    PanelGlyph *btKeepGlyph = nullptr;
    bool KeepPressed = false;
    PanelButton *btMenu = nullptr;
    PanelGlyph *btMenuGlyph = nullptr;
    QLabel *btLabel = nullptr;
    QWidget *pnData = nullptr;
    QLabel *btHeading = nullptr;
    QPushButton *btCopySelection = nullptr;
    QPushButton *btFootnotes = nullptr;
    QPushButton *btFollow = nullptr;
    QProgressBar *progress = nullptr;
    QPushButton *btRetrieveRV = nullptr;
    std::shared_ptr<IniString> Creation;
    PanelType PanelKind = ptRichView;
    QString KeepID;
    QString Filename;
    bool FnFlag = false;
    Book *bk = nullptr;
    // Set by the close command; a load polls it on its worker thread.
    SharedFlag Closing;
    // The contents model of a tree panel (taken over from its book's load).
    std::unique_ptr<QXTreeViewItem> Contents;

    // A load or search that writes into this panel holds it busy; a closed
    // busy panel is queued by the run when it lets go, never destroyed under it.
    void BeginRun() { ++busy_; }
    void EndRun();
    bool isBusy() const { return busy_ > 0; }

    QTreeWidget *GetTreeView() const;
    RichView *GetRichView() const;
    WebBrowserHost *GetBrowser() const;

    virtual void Close() {}
    virtual void Keep() {}

private:
    int busy_ = 0;
};

// What the main window calls in windows built above it; set by the program
// at start-up (tests set their own).
struct ViewerHooks
{
    std::function<bool()> customizationExists;
    std::function<void()> customizationStartup;   // the customization window's start-up step
    std::function<void()> loadSynonyms;           // thesaurus from the home folder
    // Starts a book load: file, load id, owner control, shared first-tab
    // variable and the callback to run on the main thread when it ends.
    std::function<void(Book *, const QString &file, const QString &loadId, TabControl *owner,
                       std::shared_ptr<QPointer<TabItem>> firstTab, std::function<void(Book *)> callback)>
        startLoad;
    std::function<void(QObject *sender)> help;    // the help button
    std::function<void()> updateBooks;            // the Open tab's book list
    std::function<void()> updateVertScrollBox;    // bold marks of the book list
    std::function<void(TAppPanel *)> keepClick;   // the keep command of a panel
    std::function<void(QObject *)> menuClick;     // a panel's menu button
    std::function<void()> stopPlaytimeScan;
    std::function<void()> directoryPickerClose;
    std::function<void()> stopPlayers;
    std::function<void(bool advanced)> offerBooks; // the search windows' book offer
    // The presentation-style list of the customization window and its selection.
    std::function<QStringList()> modeList;
    std::function<void(const QString &)> selectMode;
    // Views of other windows that follow style changes (reference and inspector memos).
    std::function<QList<RichView *>()> extraStyledViews;
    // Contents-tree levels made when an item is shown or expanded.
    std::function<void(QTreeWidgetItem *)> treeItemExpanding;
};

// A request to the main window through the main thread's queue:
// Initialize runs the initial load, Execute runs the message's procedure.
enum class MessageRequest { Initialize, Execute };
struct ViewerMessage
{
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

    // ---- components ----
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
    TabItem *UtilityTab = nullptr;
    TabItem *PlayTab = nullptr;
    QWidget *UtilCtrlPanel = nullptr;
    QLabel *UtilityLabel = nullptr;
    PanelButton *UtilityMenu = nullptr;
    PanelGlyph *UtilityMenuGlyph = nullptr;
    QWidget *LoadRect = nullptr;
    QProgressBar *LoadBar = nullptr;
    QLabel *Label3 = nullptr;
    QWidget *PlayCtrlPanel = nullptr;
    QLabel *PlayLabel = nullptr;
    PanelButton *PlayMenu = nullptr;
    PanelButton *PlayClose = nullptr;
    QSlider *tbVolume = nullptr;
    QSlider *tbPosition = nullptr;
    QWidget *BookList = nullptr;
    QPlainTextEdit *Paths = nullptr;
    QTimer *Timer1 = nullptr;
    QPushButton *btByRef = nullptr, *btCustomization = nullptr, *btHelp = nullptr, *btOpen = nullptr,
                *btSearch = nullptr, *btExit = nullptr, *btCopySelection = nullptr;
    QPushButton *btCloseNonkeep = nullptr, *btInspectFile = nullptr, *btToggleBrowser = nullptr,
                *btOpenExternally = nullptr;
    QPushButton *btInternalOpen = nullptr, *btExternalOpen = nullptr, *btCopyBoth = nullptr,
                *btCopyText = nullptr, *btCopyLink = nullptr, *btCut = nullptr, *btCopy = nullptr,
                *btPaste = nullptr, *btDelete = nullptr, *btSelectLine = nullptr, *btSelectAll = nullptr,
                *btUndo = nullptr, *btRedo = nullptr, *btConcordance = nullptr;
    QAction *ActionMenu = nullptr, *ActionKeep = nullptr, *ActionClose = nullptr, *ActionSearch = nullptr,
            *ActionByRef = nullptr, *ActionOpen = nullptr, *ActionFootnotes = nullptr, *ActionPlay = nullptr,
            *ActionHelp = nullptr, *ActionCustomize = nullptr, *ActionCopy = nullptr, *ActionInspect = nullptr,
            *ActionBrowser = nullptr, *ActionOpenExt = nullptr, *ActionFollow = nullptr;

    // ---- run-time fields ----
    bool starthelp = false;
    bool ForceExit = false;
    int NewPanelCount = 0;
    float LastHeight = 0, LastWidth = 0;
    ViewerStyles Styles; // the sheets, StyleDict, StyleDark, StyleName
    int OpeningBooks = 0;
    bool init = false, initcalled = false, initialloaddone = false;
    int initialloadctr = 0;
    int bookid = 0;
    bool helpexpanded = false;
    QPointer<TabItem> helptab;
    QList<Book *> Books;
    QList<Book *> loadbooks;
    bool loadbooksfilled = false;
    bool initialloadcfg = false;
    QList<QPointer<RichView>> rvs;
    TabClosingQueue *ClosingTabs = nullptr;
    bool SearchAdvanced = false;
    QPointer<QWidget> FocusedObject;
    bool ViewerClosing = false;
    bool InitialLoadRun = false;
    QStringList CommandLine; // book files named on the command line

    ViewerHooks hooks;
    // Called at the start of each NewPanel stage (tests make a stage fail).
    std::function<void(int stage)> newPanelStageHook;
    // Shut-down pumping: total and single sleep in ms.
    int shutdownPumpMs = 250;
    int shutdownSleepMs = 100;

    // ---- start-up and shut-down ----
    void FormCreate() override;
    void FormPaint();
    void InitialLoad();
    void InitialLoadCallback(Book *book, const std::shared_ptr<QPointer<TabItem>> &firstTab);
    // The opener side of a load that ended without calling back (its tab was closed).
    void LoadAbandoned(Book *book);
    void FormClose(bool &accept) override;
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
    static bool FindChildren(QObject *obj, std::initializer_list<const QMetaObject *> wanted,
                             QList<QObject *> &list, bool allowself);
    void TabControlLeftResize();
    void ReParent(TabItem *ti, TabControl *tc);
    void RVSetName(RichView *rv, const QString &tabname);
    double fontsize(double modifier) const;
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
    void MyMouseEnter(QObject *sender);
    void MyMouseLeave(QObject *sender);

    static constexpr const char *kUtilityTabText = "Open/Utils";
    static constexpr const char *kPlayTabText = "Play";

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Ctrl+F4 in a contents tree closes its tab.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void buildActions();
    void layoutBars();
    TAppPanel *panelOfFocus(QObject *from) const;
    void newPanelFailure(int stage, const QString &name, const QString &message, TabControl *tc,
                         TabItem *ti, TAppPanel *panel);
    std::unique_ptr<ClosingJob> collectClosing(QObject *tab);
    bool paintHandlerRemoved_ = false;
};

// The main window instance.
extern TViewer *Viewer;

} // namespace qv
