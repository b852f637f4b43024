/*
 * Turns positions and keys in a rich view into link actions. FollowItemLink reads the link text
 * from an item's tag and lets links::DispatchLink classify it against the open books, the panel's
 * book and the book named in the document's tag. It then hands the result to the matching hook;
 * FollowSelection and the Enter key both end there. Any hook may be unset, which makes its action
 * do nothing, and an unset style map acts as identity. RichViewKey returns whether it used a key,
 * so the caller can let the rest reach the view.
 */
#include "viewer/reading/LinkFollow.h"

#include "book/render/BookRender.h"
#include "book/render/ItemTagText.h"
#include "platform/core/RichDocument.h"
#include "platform/ui/RichView.h"

#include <QTextCursor>

namespace qv {

namespace {

// Returns the style unchanged when no map hook is set.
int mapped(const LinkFollowHooks &h, int style)
{
    return h.mapStyle ? h.mapStyle(style) : style;
}

// Collects the mapped style of each top-level item of the view's own document, ignoring nested
// cell documents, so an index into the list is an item number for StepToMarked.
QList<int> rootStyles(RichView *view, const LinkFollowHooks &h)
{
    QList<int> styles;
    const RichDocument &doc = view->richDocument();
    styles.reserve(doc.count());
    for (int i = 0; i < doc.count(); ++i)
        styles.append(mapped(h, doc.itemStyle(i)));
    return styles;
}

} // namespace

void FollowItemLink(RichView *view, const RichPos &pos, links::OpenType open, const LinkFollowHooks &hooks)
{
    if (!view)
        return;
    // pos.cells selects a nested document (a cell's), so the item is checked against that
    // document's count, not the root's. A missing document or an out-of-range item means no
    // action.
    const RichDocument *doc = view->documentAt(pos.cells);
    if (!doc || pos.item < 0 || pos.item >= doc->count())
        return;
    const QString link = itemtag::Link(doc->itemTag(pos.item));
    if (link.isEmpty())
        return;
    const QList<Book *> books = hooks.books ? hooks.books() : QList<Book *>();
    Book *panelBook = hooks.panelBook ? hooks.panelBook(view) : nullptr;
    // The book named by the document's tag is looked up in the root document, even when the link
    // item sits in a cell.
    Book *tagBook = RVGetBook(RVFindBookTag(view->richDocument()), books);
    const links::LinkAction a = links::DispatchLink(link, books, panelBook, tagBook);
    switch (a.kind) {
    case links::LinkAction::File:
        if (hooks.openReq)
            hooks.openReq(a.target, open);
        break;
    case links::LinkAction::Web:
        if (hooks.openUrl)
            hooks.openUrl(a.target, open);
        break;
    case links::LinkAction::Command:
        if (hooks.command)
            hooks.command(a.letter, a.extra);
        break;
    case links::LinkAction::BookRequest: {
        // The renderer lives only for this call and runs the request given by the link target,
        // rendering into whatever host the hook returns, or null when the hook is unset.
        BookRenderer r(*a.book, hooks.host ? hooks.host() : nullptr);
        r.FromJS(a.target);
        break;
    }
    case links::LinkAction::Missing:
        if (hooks.inform)
            hooks.inform(a.message);
        break;
    case links::LinkAction::None:
        break;
    }
}

bool FollowSelection(RichView *view, const LinkFollowHooks &hooks)
{
    if (!view)
        return false;
    RichPos from, to;
    // A selection wins; without one, an editable view uses its caret item. A read-only view
    // without a selection has nothing to follow.
    if (view->hasRichSelection()) {
        const RichSelection sel = view->selectionNormalized();
        from = sel.start;
        to = sel.end;
    } else if (!view->isReadOnly()) {
        from = to = view->caretPos();
    } else {
        return false;
    }
    if (!from.isValid())
        return false;
    const RichDocument *doc = view->documentAt(from.cells);
    if (!doc)
        return false;
    // When the selection ends in the same document, items are scanned up to the end item, clamped
    // to that document's last item; otherwise only the start item is scanned. For example, items 2
    // to 9 in a 5-item document scan items 2 to 4.
    const int last = (to.isValid() && to.cells == from.cells) ? std::min(to.item, doc->count() - 1) : from.item;
    for (int i = from.item; i <= last; ++i) {
        if (links::IsFollowableLink(mapped(hooks, doc->itemStyle(i)), view->showHidden())) {
            // p keeps from's cells, so the found item is read from the same document that was
            // scanned.
            RichPos p = from;
            p.item = i;
            p.offset = 0;
            FollowItemLink(view, p, links::OpenType::otLogic, hooks);
            return true;
        }
    }
    return false;
}

bool RichViewKey(RichView *view, int key, Qt::KeyboardModifiers mods, const QString &text, const LinkFollowHooks &hooks)
{
    if (!view)
        return false;
    const bool ctrl = mods & Qt::ControlModifier;
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // Ctrl chords other than N, P and Enter are settled here: Ctrl+N and Ctrl+P fall through to
    // stepping, and Ctrl+Enter to link following. An unknown chord returns false, so the view
    // handles it.
    if (ctrl && key != Qt::Key_N && key != Qt::Key_P && !enter) {
        if (key == Qt::Key_A) {
            view->selectAll();
            view->viewport()->update();
            return true;
        }
        // Masking the keypad flag lets keypad Home and End count, while any other extra modifier,
        // such as Shift, leaves the key to the view.
        if ((key == Qt::Key_Home || key == Qt::Key_End) && (mods & ~Qt::KeypadModifier) == Qt::ControlModifier) {
            // A read-only view has no caret keys of its own: go to the start or end.
            QTextCursor c = view->textCursor();
            c.movePosition(key == Qt::Key_Home ? QTextCursor::Start : QTextCursor::End);
            view->setTextCursor(c);
            view->ensureCursorVisible();
            return true;
        }
        // Without a selection, Ctrl+C is not swallowed.
        if (key == Qt::Key_C && view->hasRichSelection()) {
            view->copy();
            return true;
        }
        if (key == Qt::Key_F4 && (mods & ~Qt::KeypadModifier) == Qt::ControlModifier) {
            // Swallowed even when the matching hook is unset.
            if (view->isReadOnly()) {
                if (hooks.closeTab)
                    hooks.closeTab(view);
            } else if (hooks.closeWindow) {
                hooks.closeWindow(view);
            }
            return true;
        }
        return false;
    }
    const RichPos cur = view->caretPos();
    const RichDocument &doc = view->richDocument();
    // The caret must be in the root document (no cells) and inside its item range; otherwise
    // curStyle is -1.
    const bool rootItem = cur.isValid() && cur.cells.isEmpty() && cur.item < doc.count();
    const int curStyle = rootItem ? mapped(hooks, doc.itemStyle(cur.item)) : -1;
    if (enter) {
        // Enter follows only a link item at the caret in the root document; any other Enter goes
        // back to the view.
        if (rootItem && links::IsLinkStyle(curStyle)) {
            FollowItemLink(view, cur, links::OpenType::otLogic, hooks);
            return true;
        }
        return false;
    }
    // Swallowed only when an escape hook exists and reports that it handled the view.
    if (key == Qt::Key_Escape)
        return hooks.escape && hooks.escape(view);
    // Matched by text or by key code. The key code catches presses whose text is not the letter,
    // such as with Ctrl held.
    const bool n = text == QLatin1String("N") || text == QLatin1String("n") || key == Qt::Key_N;
    const bool p = text == QLatin1String("P") || text == QLatin1String("p") || key == Qt::Key_P;
    // In an editable view, a plain N or P is typed as a letter unless the caret is on a link item
    // or Ctrl is held.
    if ((n || p) && (view->isReadOnly() || links::IsLinkStyle(curStyle) || ctrl)) {
        // Stepping starts at the caret item, or at item 0 when the caret is not on a root item; n
        // chooses forward, P backward. A negative result means no marked item, and the key falls
        // through unused.
        const int from = rootItem ? cur.item : 0;
        const int to = links::StepToMarked(rootStyles(view, hooks), from, n, view->showHidden());
        if (to >= 0) {
            RichPos target;
            target.item = to;
            // target.cells stays empty, so the selected item is in the root document.
            view->selectItem(target);
            return true;
        }
    }
    return false;
}

} // namespace qv
