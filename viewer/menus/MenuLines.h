#pragma once
// The texts of the main window's menus: the tab menu's lines, the
// right-click menu's lines by bit of its line mask, and the rules that pick
// them.
#include <QList>
#include <QString>
#include <QStringList>

namespace qv {

// The tab menu's lines (numbered as they are referred to).
enum class TabLine {
    Exit = 1,
    Help,
    CloseTab,
    HideFootnotes,
    ShowFootnotes,
    KeepTab,
    ReleaseTab,
    Search,
    ByReference,
    Customization,
    OpenUtilities,
    PlayControls,
    CloseNonKeep,
    CopySelection,
    InspectFile,
    InternalBrowser,
    ExternalBrowser,
    OpenExternally,
    FollowLink,
};
QString TabLineText(TabLine line);

// One line per tab label: "&&" shown as "&", and a label that an earlier
// tab already has gets " (n)", n counting it and the earlier ones.
QStringList NumberedTabLabels(const QStringList &labels);

// The right-click menu's lines, by bit of the line mask.
enum RVMenuBit {
    rbInternalOpen = 1,
    rbExternalOpen = 2,
    rbCopyBoth = 4,
    rbCopyText = 8,
    rbCopyLink = 16,
    rbConcordance = 32,
    rbSeparatorLinks = 64,
    rbCopy = 128,
    rbCut = 256,
    rbPaste = 512,
    rbDelete = 1024,
    rbSeparatorEdit = 2048,
    rbSelectLine = 4096,
    rbSelectAll = 8192,
    rbSeparatorUndo = 16384,
    rbUndo = 32768,
    rbRedo = 65536,
};

// What the right click found in the view.
struct RVMenuFacts {
    bool onItem = false;       // an item lies under the mouse
    bool linkItem = false;     // ... with a link style
    bool externalLink = false; // ... whose link is a web, external web or file address
    bool textItem = false;     // ... that is a text item
    int concordanceRefs = 0;   // references of the word under the mouse in its book
    bool hasSelection = false;
    bool selectionHasLink = false; // an item of the selection has a link style
    bool editable = false;
    bool canPaste = false;
    bool canUndo = false;
    bool canRedo = false;
};
int RVMenuMask(const RVMenuFacts &facts);

// The set bits of mask, in the menu's order.
QList<int> RVMenuBits(int mask);
// The line of a bit; the concordance line takes the abbreviation, the word
// and its number of references.
QString RVMenuText(int bit, const QString &abbreviation = QString(), const QString &word = QString(), int refs = 0);

} // namespace qv
