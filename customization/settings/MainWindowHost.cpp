/*
 * Hands the customization window's host calls on to the main window. Layout steps go to the main
 * window's MainWindowLayout, book refreshes go to the open tab, and help, status-tab refresh and
 * folder picking go to peer duties looked up through the viewer. The constructor has to run before
 * any forwarding call, because it attaches the layout that most methods use without checking and
 * registers this object as the window's host. The customization window is held through a QPointer,
 * so both the destructor and the book-description lambda cope with a window that is already gone.
 */
#include "customization/settings/MainWindowHost.h"

#include "viewer/layout/MainWindowLayout.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/main/ViewerPeers.h"
#include "viewer/open/OpenTab.h"

namespace qv {

MainWindowHost::MainWindowHost(TViewer *viewer, TCustomization *customization)
    : QObject(viewer), v_(viewer), customization_(customization)
{
    // Reuses a layout already attached to the viewer and otherwise creates one as the viewer's
    // child, so layout_ is never null once construction ends.
    layout_ = MainWindowLayout::of(viewer);
    if (!layout_)
        layout_ = new MainWindowLayout(viewer);
    if (customization)
        customization->SetHost(this);
    if (OpenTab *open = OpenTab::of(v_)) {
        // The lambda captures the QPointer by value, so after the customization window is
        // destroyed the open tab gets an empty list instead of a dangling read.
        open->bookDescriptions = [c = customization_] { return c ? c->BookDesc : QList<QPair<QString, QString>>(); };
    }
}

MainWindowHost::~MainWindowHost()
{
    // Clears the registration only while this object is still the window's host, so a host
    // registered later is not detached.
    if (customization_ && customization_->Host() == this)
        customization_->SetHost(nullptr);
}

void MainWindowHost::SetPaths(const QStringList &lines)
{
    layout_->SetPaths(lines);
}

void MainWindowHost::UpdateBooks()
{
    if (OpenTab *open = OpenTab::of(v_))
        open->UpdateBooks();
}

void MainWindowHost::TabControlLeftResize()
{
    v_->TabControlLeftResize();
}

void MainWindowHost::SetInitialLoadCfg()
{
    v_->SetInitialLoadCfg();
}

void MainWindowHost::PlaceControlArea(bool controlTop)
{
    layout_->PlaceControlArea(controlTop);
}

void MainWindowHost::ArrangeDisplay(quint8 type, bool customize, const StepMark &at)
{
    layout_->ManageDisplayChange(type, customize, at);
}

void MainWindowHost::PlaceTabStrips()
{
    layout_->ManagePanelChange();
}

void MainWindowHost::ApplyMode()
{
    layout_->ManageModeChange();
}

void MainWindowHost::ApplyFonts(const FontPlan &plan, const StepMark &at)
{
    layout_->ManageFontChange(plan, at);
}

void MainWindowHost::Customize()
{
    layout_->Customize();
}

void MainWindowHost::VideoDisplayStored()
{
    layout_->VideoDisplayStored();
}

void MainWindowHost::SetVolume(int volume)
{
    layout_->SetVolume(volume);
}

void MainWindowHost::Help(QObject *sender, const QString &topic)
{
    auto *control = qobject_cast<QWidget *>(sender);
    // The help is placed by the sender's top-level window; a sender that is not a widget passes
    // null. When the viewer has no help peer, the call does nothing.
    if (HelpDuty *help = v_->peer<HelpDuty>())
        help->showTopic(sender, topic, control ? control->window() : nullptr);
}

void MainWindowHost::UpdateTab()
{
    // Both this call and the folder picker below are skipped when the viewer has no such peer.
    if (UpdateStatusDuty *status = v_->peer<UpdateStatusDuty>())
        status->updateTab();
}

void MainWindowHost::PickFolders(const QString &caption, QLineEdit *edit, const QString &fileRegex,
                                 const QString &fileExts)
{
    if (DirectoryPickerWindow *picker = v_->peer<DirectoryPickerWindow>())
        picker->pickFolders(caption, edit, fileRegex, fileExts);
}

} // namespace qv
