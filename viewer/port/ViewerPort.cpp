/*
 * Implements the main-window port by forwarding each call to the viewer held in a guarded pointer,
 * which reads null once the viewer is destroyed. Most methods test that pointer first and then
 * either do nothing or answer with a fixed fallback: an empty list or map, null, false, or true
 * for closing. Several calls reach the viewer through helpers found from it (the book host, the
 * Open tab, the media player, peer duties), and each of those is checked for null before use.
 * installInput chains its Escape handler into the book host's shared hooks instead of replacing
 * the one already there.
 */
#include "viewer/port/ViewerPort.h"

#include "book/render/BookHost.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/main/ViewerPeers.h"
#include "viewer/media/MediaPlay.h"
#include "viewer/open/OpenTab.h"
#include "viewer/reading/ViewerBookHost.h"
#include "viewer/styles/StyledViewList.h"
#include "viewer/styles/ViewerStyles.h"

#include <QPlainTextEdit>
#include <QSlider>

namespace qv {

ViewerPort::ViewerPort(TViewer *viewer) : viewer_(viewer) {}

bool ViewerPort::exists() const
{
    return viewer_ != nullptr;
}

bool ViewerPort::closing() const
{
    // A missing viewer counts as closing, so a run that checks this between steps also stops when
    // the main window has already been destroyed, not only while it closes.
    return !viewer_ || viewer_->Closing();
}

QList<Book *> ViewerPort::openBooks() const
{
    return viewer_ ? viewer_->Books() : QList<Book *>();
}

TAppPanel *ViewerPort::newPanel(std::shared_ptr<IniString> creation, const QString &name, const QString &shortName,
                                PanelType kind)
{
    if (!viewer_)
        return nullptr;
    // first is a local that NewPanel is handed and that the port never reads afterwards.
    QPointer<TabItem> first;
    return viewer_->NewPanel(std::move(creation), name, shortName, kind, first, nullptr, true);
}

QString ViewerPort::uniqueTabName(const QString &base, int &index) const
{
    // With no viewer, uniqueness cannot be checked, so the name is just base followed by index:
    // base "Search" and index 3 give "Search3", and index is left unchanged.
    return viewer_ ? viewer_->GetUniqueTabName(base, index) : base + QString::number(index);
}

void ViewerPort::activate(TAppPanel *panel)
{
    // Goes through bookPanel, so a null panel or a destroyed viewer gives no adapter and nothing
    // happens; otherwise the adapter's onActivate selects the tab and focuses its tab control.
    if (BookPanel *p = bookPanel(panel))
        p->Activate();
}

BookHost *ViewerPort::bookHost()
{
    // BookHostOf makes the host if the viewer has none yet, so this is never null while the viewer
    // exists.
    return viewer_ ? &BookHostOf(*viewer_) : nullptr;
}

BookPanel *ViewerPort::bookPanel(TAppPanel *panel)
{
    // PanelFor caches one adapter per panel, so repeated calls for the same panel return the same
    // BookPanel.
    return viewer_ && panel ? BookHostOf(*viewer_).PanelFor(panel) : nullptr;
}

void ViewerPort::updateBooks()
{
    if (OpenTab *open = OpenTab::of(viewer_))
        open->UpdateBooks();
}

QStringList ViewerPort::wordOptions(const QString &leading) const
{
    const OpenTab *open = OpenTab::of(viewer_);
    return open ? open->GetWordOpts(leading) : QStringList();
}

void ViewerPort::setSearchAdvanced(bool advanced)
{
    if (viewer_)
        viewer_->SetSearchAdvanced(advanced);
}

QStringList ViewerPort::linkPaths() const
{
    // Each non-empty line of the Paths field is one entry, and blank lines are dropped: "a\n\nb\n"
    // gives ["a", "b"].
    return viewer_ ? viewer_->Paths()->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList();
}

void ViewerPort::openExternally(const QString &address)
{
    // Goes through OpenURL, so the address must pass the same web-address check as a link clicked
    // in a view; if it fails, nothing opens.
    if (viewer_)
        BookHostOf(*viewer_).OpenURL(address, links::OpenType::otExternal);
}

QMap<int, int> ViewerPort::styleMap() const
{
    return viewer_ ? viewer_->Styles().StyleDict : QMap<int, int>();
}

bool ViewerPort::styleDark() const
{
    return viewer_ && viewer_->Styles().StyleDark;
}

QStringList ViewerPort::styleNames() const
{
    // The names do not depend on the viewer, but once it is gone an empty list is returned, so
    // callers offer no choices.
    return viewer_ ? AvailableStyleNames() : QStringList();
}

void ViewerPort::followStyles(RichView *view)
{
    if (viewer_ && view)
        viewer_->FollowStyles(view);
}

void ViewerPort::installInput(RichView *input, std::function<void()> escape)
{
    if (!viewer_ || !input)
        return;
    ViewerBookHost &host = BookHostOf(*viewer_);
    host.InstallLinkHandlers(input);
    // The one Escape hook of the main window's views: this input answers for
    // itself and hands any other view to what was there before.
    LinkFollowHooks &hooks = host.hooks();
    // before is captured by value at install time, so an input installed later is asked first.
    // Once this input is destroyed, its QPointer reads null and every view is passed on to before.
    hooks.escape = [input = QPointer<RichView>(input), escape = std::move(escape),
                    before = hooks.escape](RichView *view) {
        if (input && view == input) {
            escape();
            return true;
        }
        // With no earlier handler the answer is false, so the Escape key is not swallowed.
        return before ? before(view) : false;
    };
    StyledViewList::follow(viewer_, input);
}

void ViewerPort::showHelp(QObject *sender, const QString &topic, QWidget *form)
{
    // The peer lookup returns null when the viewer has no such duty; the call then does nothing.
    if (HelpDuty *help = viewer_ ? viewer_->peer<HelpDuty>() : nullptr)
        help->showTopic(sender, topic, form);
}

void ViewerPort::pickFolders(const QString &caption, QLineEdit *edit, const QString &fileRegex, const QString &fileExts)
{
    if (DirectoryPickerWindow *picker = viewer_ ? viewer_->peer<DirectoryPickerWindow>() : nullptr)
        picker->pickFolders(caption, edit, fileRegex, fileExts);
}

// The play window.

void ViewerPort::pairPlayWindow(ExternalPlayWindow *window)
{
    if (MediaPlay *media = MediaPlay::of(viewer_))
        media->setPlayWindow(window);
}

void ViewerPort::unpairPlayWindow(ExternalPlayWindow *window)
{
    // Only the window that is currently paired may clear the pairing, so a window closing after
    // another took its place leaves the newer pairing alone.
    if (MediaPlay *media = MediaPlay::of(viewer_); media && media->playWindow() == window)
        media->setPlayWindow(nullptr);
}

void ViewerPort::stopMainPlayer()
{
    if (MediaPlay *media = MediaPlay::of(viewer_); media && media->isPlaying())
        media->control()->stop(false);
}

void ViewerPort::setMainVolume(int value)
{
    if (MediaPlay *media = MediaPlay::of(viewer_); media && media->volumeBar())
        media->volumeBar()->setValue(value);
}

void ViewerPort::storeVideoChoice(AskVideoOptions choice)
{
    // storeVideoChoice is a function member that may be unset; the choice is then dropped.
    if (MediaPlay *media = MediaPlay::of(viewer_); media && media->storeVideoChoice)
        media->storeVideoChoice(choice);
}

// The customization window.

void ViewerPort::updateTab()
{
    if (UpdateStatusDuty *status = viewer_ ? viewer_->peer<UpdateStatusDuty>() : nullptr)
        status->updateTab();
}

} // namespace qv
