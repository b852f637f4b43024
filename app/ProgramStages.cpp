#include "app/ProgramStages.h"

#include "customization/hymn/DownloadForm.h"
#include "customization/hymn/PlayTimeScan.h"
#include "customization/hymn/QuorvPlay.h"
#include "customization/settings/CustomizationForm.h"
#include "customization/tools/DirPicker.h"
#include "customization/tools/VideoDownload.h"
#include "customization/tools/codec/CodecDownloadForm.h"
#include "customization/tools/inspect/InspectFile.h"
#include "foundation/ui/DisplayMemoForm.h"
#include "foundation/ui/ImageUnit.h"
#include "platform/core/EndSignals.h"
#include "platform/core/ExceptionBoundary.h"
#include "platform/core/Threads.h"
#include "search/AdvSearchForm.h"
#include "search/ByReferenceForm.h"
#include "search/SimpleSearchForm.h"
#include "viewer/edit/EditCommands.h"
#include "viewer/kept/KeptTabs.h"
#include "viewer/layout/MainWindowLayout.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/media/MediaPlay.h"
#include "viewer/menus/MenuForm.h"
#include "viewer/menus/ViewerMenus.h"
#include "viewer/open/OpenTab.h"
#include "viewer/port/ViewerPort.h"
#include "viewer/updates/StatusCheck.h"
#include "viewer/warmup/ReadingWarmUp.h"

#include <QApplication>
#include <QCloseEvent>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace qv {

namespace {
template <class T>
std::function<QObject *()> base(T *&instance)
{
    return [&instance]() -> QObject * {
        instance = TBase::Make<T>();
        return instance;
    };
}
// The main window's port, the one door of the windows made after it. It
// outlives them all and follows the main window of the latest start-up.
ViewerPort &mainPort()
{
    static ViewerPort port(nullptr);
    return port;
}
template <class T>
std::function<QObject *()> ported(T *&instance)
{
    return [&instance]() -> QObject * {
        instance = TBase::Make<T>(mainPort());
        return instance;
    };
}
template <class T>
std::function<QObject *()> plain(T *&instance)
{
    return [&instance]() -> QObject * {
        instance = new T;
        return instance;
    };
}

// The customization window as the main window sees it (made by a later stage).
class CustomizationAsSettings final : public SettingsWindow
{
public:
    bool exists() const override { return Customization != nullptr; }
    void startUp() override
    {
        if (Customization)
            Customization->FormStartup();
    }
    QStringList modeList() const override { return Customization ? Customization->ModeList() : QStringList(); }
    void selectMode(const QString &mode) override
    {
        if (Customization)
            Customization->SelectMode(mode);
    }
};

// The video-download window, as the customization window's button opens it.
class VideoDownloadFromCustomization final : public VideoDownloadWindow
{
public:
    void showVideoDownload() override
    {
        if (Customization)
            Customization->btVideoDLClick();
    }
};

// The windows the Open tab's buttons show, and the ones hidden as the main
// window closes.
class WindowsOfTheStages final : public ProgramWindows
{
public:
    void showWindow(Window window) override
    {
        QWidget *w = nullptr;
        switch (window) {
        case Window::SimpleSearch:
            w = SimpleSearch;
            break;
        case Window::AdvancedSearch:
            w = AdvancedSearch;
            break;
        case Window::ByReference:
            w = ByReference;
            break;
        case Window::Customization:
            w = Customization;
            break;
        case Window::InspectFile:
            w = InspectFileForm;
            break;
        }
        if (w)
            w->show();
    }
    void hideWindows() override
    {
        const QList<QWidget *> windows{Customization,   SimpleSearch, AdvancedSearch, ByReference,
                                       ScriptPlay,      DisplayMemo,  Download,       DirectoryPicker,
                                       InspectFileForm, MenuForm,     CodecDownload};
        for (QWidget *w : windows)
            if (w)
                w->hide();
    }
};

void wireViewer(TViewer *v)
{
    static WindowsOfTheStages windows;
    v->attach<ProgramWindows>(&windows);
    static CustomizationAsSettings settings;
    v->attach<SettingsWindow>(&settings);
    static VideoDownloadFromCustomization videoDownload;
    v->attach<VideoDownloadWindow>(&videoDownload);
    v->attach<SearchWindows>(&SearchWindowsPeer());
    auto *open = new OpenTab(v); // book list, book loads, the thesaurus and (for now) help
    open->bookDescriptions = [] { return Customization ? Customization->BookDesc : QList<QPair<QString, QString>>(); };
    new KeptTabs(v);
    new ViewerMenus(v); // tab and right-click menus through the menu window
    new EditCommands(v);
    v->attach<PlayTimeScanDuty>(&PlayTimesScan());
    auto *media = new MediaPlay(v);
    media->storeVideoChoice = [](AskVideoOptions choice) {
        if (Customization)
            Customization->StoreVideoChoice(int(choice));
    };
    new StatusCheck(v);
    new ReadingWarmUp(v); // the first chapter opens warm
    v->RequirePeers();
}

QObject *makeCustomization()
{
    Customization = TBase::Make<TCustomization>(&mainPort());
    return Customization;
}
QObject *makeDirectoryPicker()
{
    DirectoryPicker = TBase::Make<TDirectoryPicker>(mainPort());
    if (Viewer)
        Viewer->attach<DirectoryPickerWindow>(DirectoryPicker);
    return DirectoryPicker;
}
} // namespace

QList<StageEntry> ProgramStages(const std::function<void()> &initialize,
                                const std::function<void(const QString &)> &fault)
{
    QList<StageEntry> stages = {
        {QStringLiteral("Initialize"),
         [initialize]() -> QObject * {
             if (initialize)
                 initialize();
             return nullptr;
         }},
        {QStringLiteral("Data"), plain(Data)},
        {QStringLiteral("Viewer"),
         []() -> QObject * {
             auto *v = new TViewer;
             Viewer = v;
             mainPort() = ViewerPort(v);
             wireViewer(v);
             v->FormCreate();
             new MainWindowLayout(v); // lays out the parts FormCreate made
             v->show();
             return v;
         }},
        {QStringLiteral("SimpleSearch"), ported(SimpleSearch)},
        {QStringLiteral("AdvancedSearch"), ported(AdvancedSearch)},
        {QStringLiteral("ByReference"),
         []() -> QObject * {
             ByReference = TBase::Make<TByReference>(mainPort());
             // Right clicks on its views open the tab menu.
             if (ViewerMenus *menus = ViewerMenus::of(Viewer))
                 menus->serveWindow(ByReference);
             return ByReference;
         }},
        {QStringLiteral("ScriptPlay"),
         []() -> QObject * {
             ScriptPlay = TBase::Make<TScriptPlay>(mainPort());
             ScriptPlay->pairWithMain();
             return ScriptPlay;
         }},
        {QStringLiteral("DisplayMemo"), base(DisplayMemo)},
        {QStringLiteral("Download"), base(Download)},
        {QStringLiteral("MenuFrm"), plain(MenuForm)},
        {QStringLiteral("Customization"), makeCustomization},
        {QStringLiteral("DirectoryPicker"), makeDirectoryPicker},
        {QStringLiteral("InspectFile"), ported(InspectFileForm)},
        {QStringLiteral("VideoDL"), ported(VideoDL)},
        {QStringLiteral("CodecDownload"),
         []() -> QObject * {
             CodecDownload = new TCodecDownload(mainPort());
             return CodecDownload;
         }},
    };
    if (fault) {
        for (StageEntry &s : stages) {
            s.create = [name = s.name, make = s.create, fault]() {
                fault(name);
                return make();
            };
        }
    }
    return stages;
}

void DestroyProgramWindows()
{
    auto drop = [](auto *&w) {
        delete w;
        w = nullptr;
    };
    drop(CodecDownload);
    drop(VideoDL);
    drop(InspectFileForm);
    if (Viewer && DirectoryPicker)
        Viewer->attach<DirectoryPickerWindow>(nullptr);
    drop(DirectoryPicker);
    drop(Customization);
    drop(MenuForm);
    drop(Download);
    drop(DisplayMemo);
    drop(ScriptPlay);
    drop(ByReference);
    drop(AdvancedSearch);
    drop(SimpleSearch);
    drop(Viewer);
    drop(Data);
    ForgetStartupWindows();
}

namespace {

// The system asked the program to end; it ends once the loop runs.
bool systemEndAsked = false;

// Closes the main window as its title bar's button does, or ends a loop
// that runs without one. The close goes to the main window itself, not
// through the window system's queue, which a modal box up (a question, a
// message) holds back; the quit that follows the close ends every loop, the
// box's too.
void endAsTheUserDoes()
{
    systemEndAsked = true;
    if (QThread::currentThread()->loopLevel() == 0)
        return; // a start-up still running; the loop ends as it begins
    if (!Viewer) {
        QCoreApplication::quit();
        return;
    }
    if (QWindow *window = Viewer->windowHandle())
        QCoreApplication::postEvent(window, new QCloseEvent);
    else
        Viewer->close();
}

// The loop, ended at once when the system asked for it before it ran.
int runLoop()
{
    if (systemEndAsked)
        QTimer::singleShot(0, qApp, [] { endAsTheUserDoes(); });
    const int rc = QApplication::exec();
    systemEndAsked = false;
    return rc;
}

} // namespace

int RunProgramLoop(const QStringList &commandLine)
{
    if (Viewer) {
        Viewer->SetCommandLine(commandLine);
        return runLoop();
    }
    bool shown = false;
    for (const QWidget *w : QApplication::topLevelWidgets())
        shown = shown || w->isVisible();
    if (!shown || systemEndAsked)
        return 1;
    QApplication::setQuitOnLastWindowClosed(true);
    return runLoop();
}

void InstallSystemEnd()
{
    InstallEndSignals(endAsTheUserDoes);
}

bool EndProgram(int waitMs)
{
    // The application object says so as its loop ends; said here too, so
    // nothing started by a window being deleted waits for the main thread.
    setQuitting(true);
    setExceptionHandler(nullptr);
    DestroyProgramWindows();
    // Loads and jobs cut short by quitting end at their next main-thread
    // call; they must be gone before the application object is.
    return waitForWorkers(waitMs);
}

} // namespace qv
