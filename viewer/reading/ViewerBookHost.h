#pragma once
// The main window as the book engine's host: rich-text tabs made and found
// through the window's panels, tab names, the settings the formatter reads;
// and the link handlers every rich view of the window gets.
#include "book/render/BookHost.h"
#include "viewer/main/ViewerDuty.h"
#include "viewer/reading/LinkFollow.h"

#include <QObject>
#include <QPointer>
#include <map>
#include <memory>

namespace qv {

class RichView;
class RichViewBookPanel;
class TAppPanel;
class TViewer;

class ViewerBookHost : public ViewerDuty<ViewerBookHost>, public BookHost
{
    Q_OBJECT
public:
    explicit ViewerBookHost(TViewer &owner);
    ~ViewerBookHost() override;

    BookPanel *FindPanel(const IniString &record, const QString &name, const QString &shortName) override;
    BookPanel *NewPanel(const IniString &record, const QString &name, const QString &shortName) override;
    void RVSetName(BookPanel *panel, const QString &name) override;
    BookRenderSettings RenderSettings() const override;
    QSize PictureSize(const QByteArray &bytes) const override;
    void LogWarning(const QString &text) override;

    // The engine's panel for a rich-text tab's panel (made on first use).
    BookPanel *PanelFor(TAppPanel *panel);

    // Jump, keys, hints and hyperlink import/export for a view of the window.
    void InstallLinkHandlers(RichView *view);
    const LinkFollowHooks &hooks() const { return hooks_; }
    LinkFollowHooks &hooks() { return hooks_; }

    // A web address in a web tab of the program or the shell's browser;
    // true when the shell was asked.
    bool OpenURL(const QString &url, links::OpenType force);

    // Follow Link (Ctrl+L, a panel's follow button): the first link of the
    // selection of the sender's view, or of the view of the active tab.
    void RichViewFollowLink(QObject *sender);
    // Open Externally (Ctrl+E): the address of the first visible web tab
    // (right, bottom, left) in the desktop browser.
    void OpenExternally();
    // Refits the view's pictures to its panel's width (after a resize).
    void RVResize(RichView *view);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::map<TAppPanel *, std::unique_ptr<RichViewBookPanel>> panels_;
    LinkFollowHooks hooks_;
};

// The main window's one host (made on first use, owned by the window).
ViewerBookHost &BookHostOf(TViewer &viewer);

} // namespace qv
