#pragma once
// Rules of panels and tabs that are plain arithmetic on texts and numbers,
// kept apart from the widgets so they can be checked by tables.

#include <QList>
#include <QString>

#include <functional>

namespace qv {

// What a panel's data area holds.
enum PanelType { ptTreeView = 0, ptRichView = 1, ptSearch = 2, ptReference = 3, ptWeb = 4, ptClosed = 5 };
// How a link opens: links::OpenType (book/render/LinkRules.h).

// base + the first number from `index` up for which `taken` is false;
// `index` ends at that number.
QString UniqueTabName(const QString &base, int &index, const std::function<bool(const QString &)> &taken);

// "ABR~ABR 1:2" becomes "ABR~1:2": when the first word after the tilde
// contains the text before it, that word and the character after it go.
QString RewriteShortName(const QString &shortname);
// Only the ASCII letters and digits of text.
QString AsciiAlnum(const QString &text);

// The tab control a new panel goes to.
enum class TabSide { Left, Right, Bottom };
TabSide PanelTabSide(PanelType kind, bool rightVisible, bool bottomVisible);

// The tab to show after tab `closed` was hidden: the nearest visible one
// before it, else the first visible one, else -1.
int TabAfterClose(const QList<bool> &visible, int closed);
// After the tab at `removed` left a control whose index was `before` and is
// now `now`: the index that keeps the same tab selected.
int IndexAfterRemoval(int removed, int before, int now);

// Candidate names "name", "name_2", "name_3" ... up to `tries` of them; the
// first one `accept` takes is returned, empty when none was taken.
QString FirstAcceptedName(const QString &name, int tries, const std::function<bool(const QString &)> &accept);

} // namespace qv
