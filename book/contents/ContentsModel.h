#pragma once
// A loaded book's contents model: the title node, the block tree, an entry per
// verse (or one per file a link line finds) and the word concordance, with
// their shown texts. Built by the load (book/file/BookLoad.h) on its worker.
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>

namespace qv {

class Book;
class QXTreeViewItem;
struct BookLoadHooks;
struct BookLoadSnapshot;

// Contents model: title node, block, verse, link-entry and concordance nodes.
// The verse and concordance texts are worked out on a few threads at once
// (they only read the book); the nodes are made in order. Throws
// BookLoadError("Aborted") when hooks.closing says so at a checkpoint.
std::unique_ptr<QXTreeViewItem> BuildContentsModel(Book &book, const BookLoadSnapshot &snap,
                                                   const BookLoadHooks &hooks);

// A contents node's shown text ("&" doubled) and bold mark. Plain verse and
// concordance entries are made without them (LazyText) and worked out here
// from book when shown; every other node has its own. book may be null for
// a model without lazy entries.
QString ContentsNodeText(const Book *book, const QXTreeViewItem &node, bool *bold = nullptr);

// ---- pure rules, exposed for the tree and for tests ----
// Name for a book's tree view: blanks to "_", only "_", word letters and
// digits kept; "_2", "_3", ... appended while the name is taken.
QString TreeViewName(const QString &bookName, const QStringList &taken);
// Cuts a tree text to tvChars, preferring a blank from tvChars down to 61.
QString ShortenTreeText(const QString &text, int tvChars);
// The shown text of a verse whose raw text needs only what RemoveTreeTags,
// trimming, blank pairs and ShortenTreeText (unless fullTree) do, worked out
// in one pass; *shown empty when nothing is left, *bold for a "<b>" text.
// False, with nothing worked out, when the text holds "&" or any tag the tree
// acts on otherwise (marks, placeholders, callers, pictures, refrains, links).
bool PlainVerseTreeText(QStringView raw, int tvChars, bool fullTree, QString *shown, bool *bold);
// Removes tags, leaving one blank where words would otherwise join.
QString RemoveTreeTags(const QString &text);
// Removes every complete "<" .. ">" run.
QString DeHTML(const QString &text);
// n x 80 / (versenext + wordnext + 1) + 15, halves to even.
int PacedProgress(qint64 n, qint64 versenext, qint64 wordnext);

} // namespace qv
