/*
 * Runs the main window's edit commands. The constructor links each hidden command button, by its
 * OpenCommand, to a method here, and links the copy action to CopyActiveSelection. Most commands
 * read the last right-click from ViewerMenus: the view, the index of the item hit in its main
 * document, and the point. clickedItem accepts the index only if the document has that item. The
 * copy lines use selectionHolds to choose between the current selection and the clicked item
 * alone.
 */
#include "viewer/edit/EditCommands.h"

#include "book/file/Book.h"
#include "book/render/BookRender.h"
#include "book/render/ItemTagText.h"
#include "book/render/LinkRules.h"
#include "book/search/SearchWords.h"
#include "platform/ui/RichView.h"
#include "platform/ui/TabControl.h"
#include "viewer/edit/EditRules.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/menus/ViewerMenus.h"
#include "viewer/reading/LinkFollow.h"
#include "viewer/reading/ViewerBookHost.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QPushButton>

namespace qv {

namespace {

// Copy Text and Copy Link leave only this text on the clipboard.
void putClipboardText(const QString &text)
{
    // Clearing first drops any other formats, so the clipboard holds only this plain text.
    QClipboard *cb = QApplication::clipboard();
    cb->clear();
    cb->setText(text);
}

// A position in the view's main document (no table cells) at the given item and character offset.
RichPos rootPos(int item, int offset = 0)
{
    RichPos p;
    p.item = item;
    p.offset = offset;
    return p;
}

// Selects from the start of item `from` to the start of item `to`, or to
// the end of `to` when toEnd.
void selectItems(RichView *rv, int from, int to, bool toEnd)
{
    // Character positions of the two item starts. With toEnd, selecting the whole `to` item gives
    // the position after its last character. If either position is negative, the function returns
    // without setting the cursor.
    const int a = rv->cursorOfPos(rootPos(from));
    int b = rv->cursorOfPos(rootPos(to));
    if (toEnd) {
        rv->selectItem(rootPos(to));
        b = rv->textCursor().selectionEnd();
    }
    if (a < 0 || b < 0)
        return;
    QTextCursor c(rv->document());
    c.setPosition(a);
    c.setPosition(b, QTextCursor::KeepAnchor);
    rv->setTextCursor(c);
}

// Whether the view's selection holds the right-clicked item: only then do
// the copy lines take the selection; otherwise they act on the item alone
// (a selection an earlier line left on another item does not count).
bool selectionHolds(const RichView *rv, int item)
{
    if (!rv->hasRichSelection())
        return false;
    const RichSelection sel = rv->selectionNormalized();
    // A position inside a table cell counts as the main-document item that holds the table.
    const auto root = [](const RichPos &p) { return p.cells.isEmpty() ? p.item : p.cells.first().tableItem; };
    const int from = root(sel.start);
    int to = root(sel.end);
    // A selection that ends where an item starts holds nothing of that item.
    if (sel.end.cells.isEmpty() && to > from && sel.end.offset == 0)
        --to;
    return item >= from && item <= to;
}

} // namespace

EditCommands::EditCommands(TViewer *viewer) : ViewerDuty<EditCommands>(viewer)
{
    setObjectName(QStringLiteral("EditCommands"));
    // Each OpenCommand paired with the method its button runs. A command whose button the window
    // does not have (null) is skipped.
    const struct {
        OpenCommand button;
        void (EditCommands::*run)();
    } commands[] = {
        {OpenCommand::CopyBoth, &EditCommands::CopyBothClick},
        {OpenCommand::CopyText, &EditCommands::CopyTextClick},
        {OpenCommand::CopyLink, &EditCommands::CopyLinkClick},
        {OpenCommand::Cut, &EditCommands::CutClick},
        {OpenCommand::Copy, &EditCommands::CopyClick},
        {OpenCommand::Paste, &EditCommands::PasteClick},
        {OpenCommand::Delete, &EditCommands::DeleteClick},
        {OpenCommand::SelectLine, &EditCommands::SelectLineClick},
        {OpenCommand::SelectAll, &EditCommands::SelectAllClick},
        {OpenCommand::Undo, &EditCommands::UndoClick},
        {OpenCommand::Redo, &EditCommands::RedoClick},
        {OpenCommand::Concordance, &EditCommands::ConcordanceClick},
        {OpenCommand::InternalOpen, &EditCommands::InternalOpenClick},
        {OpenCommand::ExternalOpen, &EditCommands::ExternalOpenClick},
        {OpenCommand::CopySelection, &EditCommands::CopyActiveSelection},
    };
    for (const auto &c : commands)
        if (QPushButton *b = viewer->OpenTabButton(c.button))
            connect(b, &QPushButton::clicked, this, c.run);
    // Ctrl+C where the focused control does not take it itself.
    if (QAction *copy = viewer->CopyAction()) {
        connect(copy, &QAction::triggered, this, &EditCommands::CopyActiveSelection);
        // Added to the window so that its shortcut works wherever the window has focus.
        viewer->addAction(copy);
    }
}

RichView *EditCommands::clickedView() const
{
    const ViewerMenus *menus = ViewerMenus::of(viewer());
    // Null when the menus are missing or the right-clicked view has been destroyed.
    return menus ? menus->rightClick().view.data() : nullptr;
}

RichView *EditCommands::clickedItem(int &item) const
{
    RichView *rv = clickedView();
    if (!rv)
        return nullptr;
    item = ViewerMenus::of(viewer())->rightClick().item;
    // Rejects an index outside the document, such as -1 or an item past the end.
    return item >= 0 && item < rv->richDocument().count() ? rv : nullptr;
}

void EditCommands::CopyBothClick()
{
    int n = -1;
    RichView *rv = clickedItem(n);
    if (!rv)
        return;
    // Without a selection holding the clicked item, the whole item is selected and copied. The
    // view keeps that selection afterwards.
    if (!selectionHolds(rv, n))
        rv->selectItem(rootPos(n));
    // This copy always offers Unicode text and RTF (the RTF keeps the links).
    const int formats = rv->copyFormats();
    // The formats are widened only for this copy and restored afterwards, so the view's own Copy
    // is unchanged.
    rv->setCopyFormats(formats | RichCopyUnicodeText | RichCopyRtf);
    rv->copy();
    rv->setCopyFormats(formats);
}

void EditCommands::CopyTextClick()
{
    int n = -1;
    RichView *rv = clickedItem(n);
    if (!rv)
        return;
    // An empty text leaves the clipboard and the selection untouched.
    const QString text = selectionHolds(rv, n) ? rv->selectedRichText() : rv->richDocument().itemText(n);
    if (text.isEmpty())
        return;
    // The clicked item is selected even when the text came from a wider selection, which is
    // replaced.
    rv->selectItem(rootPos(n));
    putClipboardText(text);
}

void EditCommands::CopyLinkClick()
{
    int n = -1;
    RichView *rv = clickedItem(n);
    if (!rv)
        return;
    const RichDocument &doc = rv->richDocument();
    QString text;
    if (!selectionHolds(rv, n)) {
        // Without a selection holding the item, its external link address is copied, or else its
        // text.
        text = CopyableLinkTarget(RVGetLinkTag(doc, n));
        if (text.isEmpty())
            text = doc.itemText(n);
    } else {
        // Normalised: a selection made backwards copies the same as one made forwards.
        const RichSelection sel = rv->selectionNormalized();
        // Equal cell paths mean both ends lie in the same document (the main one, or one table
        // cell's), so item indices are used as they are. Otherwise the span is the main-document
        // items that hold the two ends.
        const bool oneCell = sel.start.cells == sel.end.cells;
        const RichDocument *d = oneCell ? rv->documentAt(sel.start.cells) : &doc;
        const auto root = [](const RichPos &p) { return p.cells.isEmpty() ? p.item : p.cells.first().tableItem; };
        const int from = oneCell ? sel.start.item : root(sel.start);
        int to = oneCell ? sel.end.item : root(sel.end);
        // A selection that ends where an item starts holds nothing of that item.
        if (oneCell && to > from && sel.end.offset == 0)
            --to;
        // If documentAt gives no document, the clipboard is left holding empty text.
        if (d)
            text = LinkCopyText(*d, from, to);
    }
    putClipboardText(text);
}

void EditCommands::CutClick()
{
    RichView *rv = clickedView();
    // Changes need a writable view; cut, copy and delete also need a selection.
    if (rv && !rv->isReadOnly() && rv->hasRichSelection())
        rv->cut();
}

void EditCommands::CopyClick()
{
    RichView *rv = clickedView();
    if (rv && rv->hasRichSelection())
        rv->copy();
}

void EditCommands::PasteClick()
{
    RichView *rv = clickedView();
    if (!rv || rv->isReadOnly() || !rv->canPaste())
        return;
    // The paste goes to the right-clicked point, not to the old cursor.
    rv->setTextCursor(rv->cursorForPosition(ViewerMenus::of(viewer())->rightClick().at.toPoint()));
    rv->paste();
}

void EditCommands::DeleteClick()
{
    RichView *rv = clickedView();
    if (rv && !rv->isReadOnly() && rv->hasRichSelection())
        rv->deleteSelection();
}

void EditCommands::UndoClick()
{
    if (RichView *rv = clickedView(); rv && !rv->isReadOnly())
        rv->undo();
}

void EditCommands::RedoClick()
{
    if (RichView *rv = clickedView(); rv && !rv->isReadOnly())
        rv->redo();
}

void EditCommands::SelectLineClick()
{
    int n = -1;
    RichView *rv = clickedItem(n);
    if (!rv)
        return;
    // Example: with verse marks on items 4 and 9 and a click on item 6, the selection runs from
    // the start of item 4 to the start of item 9. Either way the selection is copied at once.
    const VerseSpan span = VerseSpanOf(rv->richDocument(), n);
    if (span.wholeLine)
        rv->selectLine(ViewerMenus::of(viewer())->rightClick().at.toPoint());
    else
        selectItems(rv, span.start, span.end, !span.endAtStart);
    rv->copy();
}

void EditCommands::SelectAllClick()
{
    RichView *rv = clickedView();
    if (!rv)
        return;
    // Cleared first so that the copy below leaves only what it puts there.
    QApplication::clipboard()->clear();
    rv->selectAll();
    rv->copy();
}

void EditCommands::ConcordanceClick()
{
    RichView *rv = clickedView();
    if (!rv)
        return;
    const RightClick &click = ViewerMenus::of(viewer())->rightClick();
    RichPos where;
    const QString word = rv->wordAt(click.at.toPoint(), &where);
    // Works only when the word under the point lies in the right-clicked item, or in a table that
    // the item holds.
    const int on = where.cells.isEmpty() ? where.item : where.cells.first().tableItem;
    if (word.isEmpty() || on != click.item)
        return;
    // The book is found from the document's book tag and must have a load result.
    Book *bk = RVGetBook(RVFindBookTag(rv->richDocument()), viewer()->Books());
    if (!bk || !bk->LoadResult)
        return;
    // A negative index means the word is not listed.
    const int i = LookupWord(*bk, word);
    if (i < 0)
        return;
    // A new tab every time, even when one shows the same entry.
    bool cancel = false;
    BookRenderer(*bk, &BookHostOf(*viewer()))
        .RVize(RVTarget{}, cancel, {Book::MakeTag(i, ttRef)}, -1, nullptr, -1, nullptr, true, true, false);
}

void EditCommands::openClicked(bool external)
{
    int n = -1;
    RichView *rv = clickedItem(n);
    // Only items drawn in a link style are followed.
    if (!rv || !links::IsLinkStyle(rv->richDocument().itemStyle(n)))
        return;
    FollowItemLink(rv, rootPos(n), external ? links::OpenType::otExternal : links::OpenType::otInternal,
                   BookHostOf(*viewer()).hooks());
}

void EditCommands::InternalOpenClick()
{
    openClicked(false);
}

void EditCommands::ExternalOpenClick()
{
    openClicked(true);
}

void EditCommands::btCopySelectionClick(QObject *sender)
{
    QObject *found = nullptr;
    // The copy button acts on the view of the panel that FindType finds from the sender; otherwise
    // it does nothing.
    if (!TViewer::FindType(sender, {&TAppPanel::staticMetaObject}, found))
        return;
    RichView *rv = static_cast<TAppPanel *>(found)->GetRichView();
    if (rv && rv->hasRichSelection())
        rv->copy();
}

RichView *EditCommands::ActiveView() const
{
    QObject *found = nullptr;
    QWidget *focus = QApplication::focusWidget();
    // The focused control counts only inside this window: a RichView, or a panel that has one.
    if (focus && focus->window() == viewer()) {
        if (TViewer::FindType(focus, {&RichView::staticMetaObject}, found))
            return static_cast<RichView *>(found);
        if (TViewer::FindType(focus, {&TAppPanel::staticMetaObject}, found))
            if (RichView *rv = static_cast<TAppPanel *>(found)->GetRichView())
                return rv;
    }
    for (TabControl *tc : {viewer()->TabControlRight(), viewer()->TabControlBottom(), viewer()->TabControlLeft()}) {
        // Hidden tab controls are skipped, except the left one, which is checked last in any case.
        if (!tc->isVisibleTo(viewer()) && tc != viewer()->TabControlLeft())
            continue;
        TabItem *ti = tc->currentItem();
        auto *p = ti ? qobject_cast<TAppPanel *>(ti->tagObject()) : nullptr;
        if (RichView *rv = p ? p->GetRichView() : nullptr)
            return rv;
    }
    return nullptr;
}

void EditCommands::CopyActiveSelection()
{
    RichView *rv = ActiveView();
    if (rv && rv->hasRichSelection())
        rv->copy();
}

} // namespace qv
