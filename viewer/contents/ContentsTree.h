#pragma once
// A book's contents tree: the book's contents model mirrored into a tree
// widget only as far as the user has looked. The load creates the top-level
// items and the first child of each; an item's children (and their first
// children) are created when the item comes into view or is expanded, from
// the event loop, never while painting.
#include <QFont>
#include <QHash>
#include <QList>
#include <QTreeWidget>
#include <functional>
#include <memory>

namespace qv {

class Book;
class QXTreeViewItem;

// Attached to a tree widget (as its child) and working on it.
class ContentsTree : public QObject
{
    Q_OBJECT
public:
    explicit ContentsTree(QTreeWidget *view);
    ~ContentsTree() override;
    // The controller attached to view, if any.
    static ContentsTree *of(const QTreeWidget *view);
    QTreeWidget *view() const { return view_; }

    // Takes over the model (owned from now on) and clears the view.
    void setModelRoot(std::unique_ptr<QXTreeViewItem> root);
    void setBook(Book *book) { book_ = book; }
    // Or: the model and the book live elsewhere (a panel frees them before its
    // tree view); the getters answer null once they are gone.
    void setSources(std::function<QXTreeViewItem *()> root, std::function<Book *()> book);
    QXTreeViewItem *modelRoot() const;
    Book *book() const;
    void setTreeFont(const QFont &font) { font_ = font; }
    const QFont &treeFont() const { return font_; }

    // Creates the missing items of n: its own (not for the root), then with
    // generations >= 0 its children's, stopping after the first child when
    // generations is 0.
    void FillTV(QXTreeViewItem *n, const QFont &font, int generations);

    QTreeWidgetItem *itemOf(const QXTreeViewItem *node) const { return items_.value(node); }
    static QXTreeViewItem *nodeOf(const QTreeWidgetItem *item);
    static qint32 tagOf(const QTreeWidgetItem *item);

    // Creates the next level for every item now in view.
    void fillVisible();

    // ---- selection rules ----
    // Double click or Retrieve: the tags of the selection, or expands the
    // selected items that stand for whole divisions instead.
    void OnTVDblClick();
    int WalkTree(QTreeWidgetItem *t, QList<qint32> &tags, bool includekids);
    void InclParents(QTreeWidgetItem *t, QList<qint32> &tags);
    void DeselectGrandparents(QList<QTreeWidgetItem *> &errs, QTreeWidgetItem *tvi, bool clear);
    void DeselectTree(QTreeWidgetItem *item);
    void ClearSelections();
    void TVOnChange();

    // Renders the collected tags (the main window's contents tabs render them
    // into a rich-text tab, or bring forward the tab that shows them).
    std::function<void(const QList<qint32> &tags)> onRender;
    // Enables or disables the panel's Retrieve button.
    std::function<void(bool enabled)> onRetrieveEnabled;

    void scheduleFillVisible();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTreeWidgetItem *selectedItem() const;

    QTreeWidget *view_;
    std::unique_ptr<QXTreeViewItem> root_;
    Book *book_ = nullptr;
    std::function<QXTreeViewItem *()> rootSource_;
    std::function<Book *()> bookSource_;
    QFont font_;
    QHash<const QXTreeViewItem *, QTreeWidgetItem *> items_;
    bool fillQueued_ = false;
};

} // namespace qv
