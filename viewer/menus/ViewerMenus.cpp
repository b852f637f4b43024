/*
 * Connects the viewer window's menus to the shared menu window. MenuClick builds a tab control's
 * menu, and OnRVMouseUp builds a rich view's right-click menu; the view's right clicks are caught
 * by an application-wide event filter. Each builder gives OpenMenu a handler that sends the choice
 * to MenuSelect later. That handler holds a guarded pointer, so nothing runs once this object is
 * gone. Every line carries the object it acts on: a button to click, a panel button, or a tab item
 * to make current. Views in the viewer or in windows added through serveWindow are served.
 */
#include "viewer/menus/ViewerMenus.h"

#include "book/file/Book.h"
#include "book/render/ItemTagText.h"
#include "book/render/LinkRules.h"
#include "book/search/SearchWords.h"
#include "foundation/Configuration.h"
#include "platform/ui/RichView.h"
#include "platform/ui/TabControl.h"
#include "viewer/edit/EditCommands.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/menus/MenuLines.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>

#include <cmath>

namespace qv {

namespace {

// The rich view whose viewport (or which itself) is w.
RichView *viewOfWidget(QObject *w)
{
    // A widget counts only if it is the viewport of its parent rich view, so other children of a
    // view are ignored.
    if (auto *view = qobject_cast<RichView *>(w))
        return view;
    auto *widget = qobject_cast<QWidget *>(w);
    auto *view = widget ? qobject_cast<RichView *>(widget->parentWidget()) : nullptr;
    return view && view->viewport() == widget ? view : nullptr;
}

// A link style after the window's style map.
bool mappedLinkStyle(const TViewer &viewer, int style)
{
    // The style is first mapped through the window's style dictionary; an unmapped style stands
    // for itself.
    return links::IsLinkStyle(viewer.Styles().StyleDict.value(style, style));
}

// The root item of a place (a table's cell counts as its table item).
int rootItem(const RichPos &p)
{
    // Inside a table, the first cell's table item is taken as the root.
    return p.cells.isEmpty() ? p.item : p.cells.first().tableItem;
}

} // namespace

ViewerMenus::ViewerMenus(TViewer *viewer, TMenuForm *menu) : ViewerDuty<ViewerMenus>(viewer), menu_(menu)
{
    setObjectName(QStringLiteral("ViewerMenus"));
    viewer->attach<PanelMenuDuty>(this);
    // The two fixed tabs' menu glyphs.
    for (FixedTabBar *bar : {viewer->UtilityBar(), viewer->PlayBar()})
        if (PanelButton *b = bar ? bar->menuButton() : nullptr)
            connect(b, &PanelButton::clicked, this, [this, b] { MenuClick(b); });
    // Right clicks on every rich view of the window, whenever it was made.
    qApp->installEventFilter(this);
}

TMenuForm *ViewerMenus::menuForm() const
{
    // When the form given at construction is null or has been destroyed, the global MenuForm is
    // used.
    return menu_ ? menu_.data() : MenuForm;
}

QPushButton *ViewerMenus::command(OpenCommand which) const
{
    return viewer()->OpenTabButton(which);
}

void ViewerMenus::serveWindow(QWidget *window)
{
    if (window && !served_.contains(window))
        served_ << window;
}

void ViewerMenus::copySelection(QObject *button)
{
    if (EditCommands *edit = EditCommands::of(viewer()))
        edit->btCopySelectionClick(button);
}

void ViewerMenus::MenuClick(QObject *sender)
{
    TMenuForm *m = menuForm();
    QObject *found = nullptr;
    // No menu is built when there is no form or FindType finds no tab control for the sender.
    if (!m || !TViewer::FindType(sender, {&TabControl::staticMetaObject}, found))
        return;
    auto *C = static_cast<TabControl *>(found);
    TViewer &v = *viewer();
    const TViewer::LayoutParts parts = v.Layout();
    TabItem *playTab = parts.PlayTab;
    TabItem *utilityTab = v.UtilityTab();
    TabItem *current = C->currentItem();
    // A is null when the current tab's tag object is not a TAppPanel, which leaves out all the
    // panel-specific lines.
    TAppPanel *A = current ? qobject_cast<TAppPanel *>(current->tagObject()) : nullptr;

    QPointer<ViewerMenus> self(this);
    m->OpenMenu(sender, [self](const MenuChoice &c) {
        if (self)
            self->MenuSelect(c);
    });
    auto add = [m](TabLine line, QObject *obj) { m->AddLine(TabLineText(line), obj); };

    add(TabLine::Exit, command(OpenCommand::Exit));
    add(TabLine::Help, command(OpenCommand::Help));
    // The play tab closes through the layout's own close button; the utility tab never gets a
    // Close Tab line.
    if (current && current == playTab)
        add(TabLine::CloseTab, parts.PlayClose);
    else if (current != utilityTab && A && A->btClose)
        add(TabLine::CloseTab, A->btClose);
    if (RichView *rv = A ? A->GetRichView() : nullptr) {
        if (rv->hasRichSelection() && A->btCopySelection)
            add(TabLine::CopySelection, A->btCopySelection);
        if (A->FnFlag && A->btFootnotes)
            add(rv->showHidden() ? TabLine::HideFootnotes : TabLine::ShowFootnotes, A->btFootnotes);
        const RichDocument &doc = rv->richDocument();
        const auto linkAt = [&](const RichPos &p) {
            const int item = rootItem(p);
            return item >= 0 && item < doc.count() && mappedLinkStyle(v, doc.itemStyle(item));
        };
        const RichSelection sel = rv->selectionNormalized();
        // Follow Link is offered when the caret's root item, or the start of the normalised
        // selection, has a link style after mapping.
        if (linkAt(rv->caretPos()) || (rv->hasRichSelection() && linkAt(sel.start)))
            add(TabLine::FollowLink, A->btFollow);
    }
    if (A && A->bKeepable)
        add(A->KeepPressed ? TabLine::ReleaseTab : TabLine::KeepTab, A->btKeepGlyph);
    add(TabLine::Search, command(OpenCommand::Search));
    add(TabLine::ByReference, command(OpenCommand::ByRef));
    add(TabLine::Customization, command(OpenCommand::Customization));
    // Open/Utilities is left out in the one-panel display and on the left tab control.
    if (!(Configuration && Configuration->DisplayOption == daOnePanel) && C != v.TabControlLeft())
        add(TabLine::OpenUtilities, utilityTab);
    if (playTab && playTab->isItemVisible())
        add(TabLine::PlayControls, playTab);
    add(TabLine::InspectFile, command(OpenCommand::InspectFile));
    add(Configuration && Configuration->ExtBrowserOverride ? TabLine::InternalBrowser : TabLine::ExternalBrowser,
        command(OpenCommand::ToggleBrowser));
    if (A && A->PanelKind == ptWeb)
        add(TabLine::OpenExternally, command(OpenCommand::OpenExternally));

    // The tabs of this control; closing ones are on their way out and not offered.
    QList<TabItem *> tabs;
    QStringList labels;
    // Set when any shown, non-closing panel is not kept; tabs without a panel do not count.
    bool closable = false;
    for (int i = 0; i < C->count(); ++i) {
        TabItem *ti = C->item(i);
        if (!ti->isItemVisible())
            continue;
        auto *p = qobject_cast<TAppPanel *>(ti->tagObject());
        if (p && bool(p->Closing))
            continue;
        if (p && !p->KeepPressed)
            closable = true;
        tabs << ti;
        labels << (p && p->btLabel ? p->btLabel->text() : QString());
    }
    if (closable)
        add(TabLine::CloseNonKeep, command(OpenCommand::CloseNonkeep));
    const QStringList numbered = NumberedTabLabels(labels);
    for (int i = 0; i < tabs.size(); ++i) {
        TabItem *ti = tabs[i];
        auto *p = qobject_cast<TAppPanel *>(ti->tagObject());
        // Selected takes the index that this tab's line is about to get. Example: with 11 lines
        // added so far, Selected becomes 11.
        if (ti == current)
            m->Selected = int(m->Lines().size());
        if (p) {
            m->AddLine(numbered[i], p);
            continue;
        }
        // A tab without a panel shows its object name, and two known names are replaced by menu
        // texts.
        QString name = ti->name();
        if (name == QLatin1String("UtilityTab"))
            name = QStringLiteral("Open & Utilities");
        else if (name == QLatin1String("PlayTab"))
            name = QStringLiteral("Play Controls");
        m->AddLine(name.replace(QStringLiteral("&&"), QStringLiteral("&")), ti);
    }
    m->ShowMenu(qobject_cast<QWidget *>(sender));
}

void ViewerMenus::OnRVMouseUp(RichView *view, Qt::MouseButton button, const QPointF &at)
{
    TMenuForm *m = menuForm();
    if (!m || !view || button != Qt::RightButton)
        return;
    const RichDocument &doc = view->richDocument();
    const QPoint pt = at.toPoint();
    // The root item under the mouse; when it is -1 or out of range, every item fact stays false.
    const int item = rootItem(view->posAt(pt));
    RVMenuFacts facts;
    QString abbreviation, word;
    if (item >= 0 && item < doc.count()) {
        facts.onItem = true;
        facts.linkItem = links::IsLinkStyle(doc.itemStyle(item));
        if (facts.linkItem) {
            bool ext = false;
            links::ParseLink(RVGetLinkTag(doc, item), &ext);
            facts.externalLink = ext;
        }
        facts.textItem = doc.itemStyle(item) >= 0;
        RichPos where;
        word = view->wordAt(pt, &where);
        // The book is looked up only for a found word at a valid position; the reference count
        // also needs the book's LoadResult.
        Book *bk = word.isEmpty() || !where.isValid() ? nullptr : RVGetBook(RVFindBookTag(doc), viewer()->Books());
        if (bk && bk->LoadResult) {
            QStringList words;
            facts.concordanceRefs = int(GetRefs(*bk, word, words).size());
            abbreviation = bk->abbreviation();
        }
    }
    facts.hasSelection = view->hasRichSelection();
    facts.editable = !view->isReadOnly();
    if (facts.hasSelection) {
        // Normalised, so a selection made backwards offers its links too.
        const RichSelection sel = view->selectionNormalized();
        // Links are searched only when the start and end lie in the same cell path, scanning items
        // from the start (at least 0) through the end of that document.
        if (sel.start.cells == sel.end.cells)
            if (const RichDocument *d = view->documentAt(sel.start.cells))
                for (int i = qMax(0, sel.start.item); i <= sel.end.item && i < d->count(); ++i)
                    if (links::IsLinkStyle(d->itemStyle(i))) {
                        facts.selectionHasLink = true;
                        break;
                    }
    }
    // Paste, undo and redo are asked of editable views only; RVMenuMask ignores them otherwise
    // anyway.
    facts.canPaste = facts.editable && view->canPaste();
    facts.canUndo = facts.editable && view->canUndo();
    facts.canRedo = facts.editable && view->canRedo();

    // Remembers the view, root item and point of this right click.
    rightClick_.view = view;
    rightClick_.item = item;
    rightClick_.at = at;

    QPointer<ViewerMenus> self(this);
    m->OpenMenu(view, [self](const MenuChoice &c) {
        if (self)
            self->MenuSelect(c);
    });
    // Separators have no entry, so their lines get a null object and choosing one does nothing in
    // MenuSelect.
    static const QHash<int, OpenCommand> targets{{rbInternalOpen, OpenCommand::InternalOpen},
                                                 {rbExternalOpen, OpenCommand::ExternalOpen},
                                                 {rbCopyBoth, OpenCommand::CopyBoth},
                                                 {rbCopyText, OpenCommand::CopyText},
                                                 {rbCopyLink, OpenCommand::CopyLink},
                                                 {rbConcordance, OpenCommand::Concordance},
                                                 {rbCopy, OpenCommand::Copy},
                                                 {rbCut, OpenCommand::Cut},
                                                 {rbPaste, OpenCommand::Paste},
                                                 {rbDelete, OpenCommand::Delete},
                                                 {rbSelectLine, OpenCommand::SelectLine},
                                                 {rbSelectAll, OpenCommand::SelectAll},
                                                 {rbUndo, OpenCommand::Undo},
                                                 {rbRedo, OpenCommand::Redo}};
    for (int bit : RVMenuBits(RVMenuMask(facts))) {
        const auto target = targets.constFind(bit);
        m->AddLine(RVMenuText(bit, abbreviation, word, facts.concordanceRefs),
                   target != targets.cend() ? command(*target) : nullptr);
    }
    // Rounds the viewport point and maps it to screen coordinates for the window's corner.
    const QPoint screen = view->viewport()->mapToGlobal(QPoint(int(std::lround(at.x())), int(std::lround(at.y()))));
    m->ShowMenu(QPointF(screen));
}

void ViewerMenus::MenuSelect(const MenuChoice &choice)
{
    QObject *obj = choice.object;
    // Separators and lines whose object has since been destroyed arrive as null and are ignored.
    if (choice.line < 0 || !obj)
        return;
    QObject *found = nullptr;
    if (TViewer::FindType(obj, {&QAbstractButton::staticMetaObject}, found)) {
        // Close non-Keep is not clicked; it is called with the menu's tag so that it acts on the
        // tab control whose menu this was.
        if (found == command(OpenCommand::CloseNonkeep)) {
            // Closes the tabs of the control whose menu it was.
            if (choice.tag)
                viewer()->btCloseNonkeepClick(choice.tag);
        } else {
            static_cast<QAbstractButton *>(found)->click();
        }
        return;
    }
    if (TViewer::FindType(obj, {&PanelButton::staticMetaObject}, found)) {
        static_cast<PanelButton *>(found)->click();
        return;
    }
    if (TViewer::FindType(obj, {&TabItem::staticMetaObject}, found)) {
        auto *ti = static_cast<TabItem *>(found);
        TabControl *tc = ti->tabControl();
        if (!tc)
            return;
        // Makes the tab current and focuses its control, then repaints the panel's tree and rich
        // view viewports.
        tc->setCurrentItem(ti);
        tc->setFocus();
        if (auto *p = qobject_cast<TAppPanel *>(ti->tagObject())) {
            if (QTreeWidget *tv = p->GetTreeView())
                tv->viewport()->update();
            if (RichView *rv = p->GetRichView())
                rv->viewport()->update();
        }
    }
}

bool ViewerMenus::servesView(const RichView *view) const
{
    // A view is served when its top-level window is the viewer or a window registered through
    // serveWindow.
    const QWidget *w = view->window();
    return w == viewer() || served_.contains(w);
}

bool ViewerMenus::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Only context-menu and mouse-release events are examined; every other event passes through.
    if (type != QEvent::ContextMenu && type != QEvent::MouseButtonRelease)
        return false;
    RichView *view = viewOfWidget(watched);
    if (!view || !servesView(view))
        return false;
    // The views' menu is ours; the editor's own pop-up never shows.
    if (type == QEvent::ContextMenu)
        return true;
    auto *me = static_cast<QMouseEvent *>(event);
    // Only a right-button release on the view's viewport opens the menu, and that release is
    // consumed.
    if (me->button() != Qt::RightButton || watched != view->viewport())
        return false;
    OnRVMouseUp(view, me->button(), me->position());
    return true;
}

} // namespace qv
