/*
 * The main window's BookHost. It builds the link hooks used by every view it installs and maps
 * each tab to a RichViewBookPanel adapter for the book engine. It opens web addresses either on
 * the desktop or in a new web tab. One event filter watches views and data areas, refitting
 * pictures when a width changes and passing key presses to the reading keys. Adapters live in
 * panels_, keyed by panel, and are erased when their panel is destroyed; BookHostOf returns the
 * viewer's existing host or makes one.
 */
#include "viewer/reading/ViewerBookHost.h"

#include "book/file/Book.h"
#include "book/file/BookLoad.h"
#include "book/render/BookFormat.h"
#include "book/render/LinkRules.h"
#include "foundation/Configuration.h"
#include "foundation/ErrorLog.h"
#include "foundation/IniStrings.h"
#include "foundation/ui/TBaseForm.h"
#include "platform/ui/RichView.h"
#include "platform/ui/Services.h"
#include "platform/ui/TabControl.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/main/ViewerServices.h"
#include "viewer/reading/RichViewBookPanel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QUrl>

namespace qv {

namespace {

// Uses the TAppPanel that FindType finds for obj; null when obj is null or none is found.
TAppPanel *panelOf(QObject *obj)
{
    QObject *found = nullptr;
    return obj && TViewer::FindType(obj, {&TAppPanel::staticMetaObject}, found) ? static_cast<TAppPanel *>(found)
                                                                                : nullptr;
}

} // namespace

ViewerBookHost::ViewerBookHost(TViewer &owner) : ViewerDuty(&owner)
{
    // The hooks call viewer() only when they run, so they see the current books, styles and tabs
    // rather than those at construction.
    hooks_.books = [this] { return viewer()->Books(); };
    hooks_.panelBook = [](RichView *view) -> Book * {
        TAppPanel *p = panelOf(view);
        return p ? p->bk : nullptr;
    };
    hooks_.host = [this]() -> BookHost * { return this; };
    hooks_.openUrl = [this](const QString &url, links::OpenType force) { OpenURL(url, force); };
    // Command links are one letter (O, R, S, U, I, H) plus an optional extra letter; any other
    // letter does nothing.
    hooks_.command = [this](QChar letter, QChar extra) {
        switch (letter.unicode()) {
        case u'O':
            viewer()->btOpenPanel();
            break;
        case u'R':
            viewer()->btByRefClick();
            break;
        case u'S':
            viewer()->btSearchClick();
            // "S" asks for the simple window and "A" for the advanced one.
            if (SearchWindows *search = viewer()->peer<SearchWindows>(); search && (extra == u'S' || extra == u'A'))
                search->chooseWindow(extra == u'A');
            break;
        case u'U':
            viewer()->btCustomizationClick();
            break;
        case u'I':
            viewer()->btInspectFileClick();
            break;
        case u'H':
            // H needs an extra letter, V for video download or D for the directory picker; any
            // other extra does nothing.
            if (extra == u'V') {
                if (VideoDownloadWindow *video = viewer()->peer<VideoDownloadWindow>())
                    video->showVideoDownload();
            } else if (extra == u'D') {
                if (DirectoryPickerWindow *picker = viewer()->peer<DirectoryPickerWindow>())
                    picker->showAgain();
            }
            break;
        default:
            break;
        }
    };
    hooks_.inform = [this](const QString &message) {
        services().messages().information(viewer(), QStringLiteral("Information"), message);
    };
    // Unmapped styles keep their number: with map {5: 2}, style 5 gives 2 and style 7 gives 7.
    hooks_.mapStyle = [this](int style) { return viewer()->Styles().StyleDict.value(style, style); };
    hooks_.closeTab = [this](RichView *view) {
        if (TAppPanel *p = panelOf(view))
            viewer()->CloseClick(p->btClose ? static_cast<QObject *>(p->btClose) : p);
    };
    hooks_.closeWindow = [](RichView *view) {
        if (QWidget *w = view->window())
            w->close();
    };
}

ViewerBookHost::~ViewerBookHost() = default;

BookPanel *ViewerBookHost::PanelFor(TAppPanel *panel)
{
    if (!panel)
        return nullptr;
    // A panel already seen gets its cached adapter, so the engine keeps the same BookPanel across
    // calls.
    auto it = panels_.find(panel);
    if (it != panels_.end())
        return it->second.get();
    RichView *view = panel->GetRichView();
    // A panel without a rich view gets no adapter and is not cached, so a later call tries again.
    if (!view)
        return nullptr;
    auto adapter = std::make_unique<RichViewBookPanel>(view, panel->pnData ? panel->pnData : panel);
    // These callbacks hold the panel through QPointer and do nothing once it is gone.
    adapter->onFnFlag = [p = QPointer<TAppPanel>(panel)] {
        if (p)
            p->FnFlag = true;
    };
    adapter->onActivate = [p = QPointer<TAppPanel>(panel)] {
        if (!p)
            return;
        // Walks up the parents to the nearest TabItem, makes it current and focuses its control,
        // then stops at that first TabItem even when it has no control.
        for (QObject *o = p->parent(); o; o = o->parent()) {
            if (auto *ti = qobject_cast<TabItem *>(o)) {
                if (TabControl *tc = ti->tabControl()) {
                    tc->setCurrentItem(ti);
                    tc->setFocus();
                }
                return;
            }
        }
    };
    // Removing the entry destroys the adapter. The raw panel pointer serves only as the key and is
    // not dereferenced here.
    connect(panel, &QObject::destroyed, this, [this, panel] { panels_.erase(panel); });
    // Pictures fit the data area: follow its width even when the view's own
    // width does not change with it.
    if (panel->pnData)
        panel->pnData->installEventFilter(this);
    // The pointer is taken before the move, which leaves adapter empty.
    BookPanel *result = adapter.get();
    panels_.emplace(panel, std::move(adapter));
    return result;
}

BookPanel *ViewerBookHost::FindPanel(const IniString &record, const QString &name, const QString &shortName)
{
    TabItem *ti = nullptr;
    if (!viewer()->FindPanel(&record, name, shortName, ptRichView, ti) || !ti)
        return nullptr;
    return PanelFor(qobject_cast<TAppPanel *>(ti->tagObject()));
}

BookPanel *ViewerBookHost::NewPanel(const IniString &record, const QString &name, const QString &shortName)
{
    // Round-trips the record through its text so the new tab owns a record of its own; null when
    // that text does not parse back.
    std::shared_ptr<IniString> creation(IniString::FromString(record.ToString()).release());
    if (!creation)
        return nullptr;
    QPointer<TabItem> first;
    TAppPanel *p = viewer()->NewPanel(creation, name, shortName, ptRichView, first, nullptr, true);
    if (!p)
        return nullptr;
    return PanelFor(p); // its view got the link handlers from NewPanel
}

void ViewerBookHost::RVSetName(BookPanel *panel, const QString &name)
{
    // Only rich-view adapters carry a view to rename; other BookPanel kinds are ignored.
    if (auto *rp = dynamic_cast<RichViewBookPanel *>(panel))
        viewer()->RVSetName(rp->view(), name);
}

BookRenderSettings ViewerBookHost::RenderSettings() const
{
    // Falls back to hyxrFirst when there is no configuration or its value is neither hint nor
    // show.
    HyxRefrain refrain = HyxRefrain::hyxrFirst;
    if (Configuration) {
        switch (Configuration->HYXRefrain) {
        case hyxrHint:
            refrain = HyxRefrain::hyxrHint;
            break;
        case hyxrShow:
            refrain = HyxRefrain::hyxrShow;
            break;
        default:
            break;
        }
    }
    return {refrain, TBase::GetVersion(), GetBuildDateTime()};
}

void ViewerBookHost::LogWarning(const QString &text)
{
    ShowErr(text);
}

QSize ViewerBookHost::PictureSize(const QByteArray &bytes) const
{
    return DecodedPictureSize(bytes);
}

bool ViewerBookHost::OpenURL(const QString &url, links::OpenType force)
{
    QUrl checked;
    // An address that fails the check opens nowhere.
    if (!links::SafeWebAddress(url, &checked))
        return false;
    const bool override_ = Configuration && Configuration->ExtBrowserOverride;
    // When the address is not to open inside the program, its checked form goes to the desktop
    // shell.
    if (!links::OpenInside(url, force, override_)) {
        services().shell().open(checked.toString());
        return true;
    }
    std::shared_ptr<IniString> rec(links::WebRecord(url).release());
    const QString shortName = links::WebShortName(url);
    QPointer<TabItem> first;
    // The tab is named "Web~" plus the short name and is built from a record made from the
    // address.
    TAppPanel *p = viewer()->NewPanel(rec, QLatin1String("Web~") + shortName, shortName, ptWeb, first, nullptr, true);
    if (p) {
        // A tab without a browser keeps no address.
        if (WebBrowserHost *b = p->GetBrowser())
            b->setAddress(checked.toString());
    }
    return false;
}

void ViewerBookHost::RichViewFollowLink(QObject *sender)
{
    RichView *view = nullptr;
    // A button as sender means its panel's view. Otherwise, if another window is active, its first
    // RichView child is used. Otherwise the current tab of the right side is used if visible, then
    // the bottom, and else the left.
    if (qobject_cast<QAbstractButton *>(sender)) {
        if (TAppPanel *p = panelOf(sender))
            view = p->GetRichView();
    } else if (QWidget *active = QApplication::activeWindow(); active && active != viewer()) {
        view = active->findChild<RichView *>();
    } else {
        const TViewer::LayoutParts parts = viewer()->Layout();
        TabControl *tc = !parts.PanelRight->isHidden()    ? viewer()->TabControlRight()
                         : !parts.PanelBottom->isHidden() ? viewer()->TabControlBottom()
                                                          : viewer()->TabControlLeft();
        if (TabItem *ti = tc->currentItem())
            if (auto *p = qobject_cast<TAppPanel *>(ti->tagObject()))
                view = p->GetRichView();
    }
    if (view)
        FollowSelection(view, hooks_);
}

void ViewerBookHost::OpenExternally()
{
    const TViewer::LayoutParts parts = viewer()->Layout();
    // Sides are tried right, bottom, left; hidden sides are skipped. The first current tab that is
    // a web tab with a url in its record is opened externally, and later sides are not tried.
    const std::pair<TabControl *, QWidget *> order[] = {{viewer()->TabControlRight(), parts.PanelRight},
                                                        {viewer()->TabControlBottom(), parts.PanelBottom},
                                                        {viewer()->TabControlLeft(), parts.PanelLeft}};
    for (const auto &[tc, side] : order) {
        if (side->isHidden())
            continue;
        TabItem *ti = tc->currentItem();
        auto *p = ti ? qobject_cast<TAppPanel *>(ti->tagObject()) : nullptr;
        if (p && p->PanelKind == ptWeb && p->Creation && p->Creation->attr.contains(QStringLiteral("url"))) {
            OpenURL(p->Creation->attr.value(QStringLiteral("url")), links::OpenType::otExternal);
            return;
        }
    }
}

void ViewerBookHost::InstallLinkHandlers(RichView *view)
{
    // Once per view: a second connection would follow every link twice.
    if (!view || view->property("qvLinkHandlers").toBool())
        return;
    // The mark is set before connecting, so a reentrant call cannot connect twice.
    view->setProperty("qvLinkHandlers", true);
    RichViewBookPanel::InstallItemTagHooks(view);
    QPointer<RichView> guard(view);
    // The guard keeps a signal arriving after the view is gone from being followed. jump's int
    // argument is not used.
    connect(view, &RichView::jump, this, [this, guard](const RichPos &pos, int) {
        if (guard)
            FollowItemLink(guard, pos, links::OpenType::otLogic, hooks_);
    });
    // The filter handles this view's resizes and reading keys.
    view->installEventFilter(this);
}

void ViewerBookHost::RVResize(RichView *view)
{
    if (!view)
        return;
    // Pictures fit the panel's data area, as when they were added.
    TAppPanel *p = panelOf(view);
    // Width comes from the data area when the panel has one, otherwise from the view.
    const QWidget *room = p && p->pnData ? static_cast<QWidget *>(p->pnData) : view;
    // Refits only when RVAdjustImages reports that it changed something.
    if (BookFormatter::RVAdjustImages(view->richDocument(), room->width(),
                                      [](const QByteArray &b) { return DecodedPictureSize(b); }))
        view->refitPictures();
}

bool ViewerBookHost::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        auto *re = static_cast<QResizeEvent *>(event);
        // Only a width change matters; a height-only resize refits nothing.
        if (re->size().width() != re->oldSize().width()) {
            auto *view = qobject_cast<RichView *>(watched);
            // A watched widget that is not a view is taken as a data area, and only the pnData of
            // its own panel maps to that panel's view.
            if (!view) {
                TAppPanel *p = panelOf(watched);
                view = p && p->pnData == watched ? p->GetRichView() : nullptr;
            }
            RVResize(view);
        }
    }
    if (event->type() == QEvent::KeyPress) {
        if (auto *view = qobject_cast<RichView *>(watched)) {
            auto *ke = static_cast<QKeyEvent *>(event);
            // A key that RichViewKey used is swallowed; any other key goes on to the view.
            if (RichViewKey(view, ke->key(), ke->modifiers(), ke->text(), hooks_))
                return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

ViewerBookHost &BookHostOf(TViewer &viewer)
{
    if (ViewerBookHost *h = ViewerBookHost::of(&viewer))
        return *h;
    // Reached only when the viewer has no host yet.
    return *new ViewerBookHost(viewer);
}

} // namespace qv
