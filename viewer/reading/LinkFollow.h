#pragma once
// Following links in rich views: a click or Enter on a link item, the Follow
// Link command over a selection, and the reading keys (N and P step through
// marked items, Ctrl+A, Ctrl+C, Ctrl+F4, Escape). The main window supplies
// the books and the places a link can open through hooks.
#include "book/render/LinkRules.h"

#include <QList>
#include <QString>
#include <Qt>
#include <functional>

namespace qv {

class Book;
class BookHost;
class RichView;
struct RichPos;

struct LinkFollowHooks {
    std::function<QList<Book *>()> books;                                // open books, list order
    std::function<Book *(RichView *)> panelBook;                         // book of the panel holding the view
    std::function<BookHost *()> host;                                    // where book requests render
    std::function<void(const QString &target, links::OpenType)> openReq; // file links: media play
    std::function<void(const QString &url, links::OpenType)> openUrl;    // checked web addresses
    std::function<void(QChar letter, QChar extra)> command;              // "Key:Ctrl" links
    std::function<void(const QString &message)> inform;                  // the missing-book message
    std::function<int(int style)> mapStyle;                              // the style map (identity when unset)
    std::function<void(RichView *)> closeTab;                            // Ctrl+F4 in a read-only view
    std::function<void(RichView *)> closeWindow;                         // Ctrl+F4 in an editable view
    std::function<bool(RichView *)> escape;                              // Escape; true when handled
};

// Follows the link of the item at pos (nothing for an item without a link).
void FollowItemLink(RichView *view, const RichPos &pos, links::OpenType open, const LinkFollowHooks &hooks);

// Follow Link: the first followable link item of the selection (in an
// editable view without a selection, the current item). False when none.
bool FollowSelection(RichView *view, const LinkFollowHooks &hooks);

// The reading keys; true when the key was used (swallowed).
bool RichViewKey(RichView *view, int key, Qt::KeyboardModifiers mods, const QString &text,
                 const LinkFollowHooks &hooks);

} // namespace qv
