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

class ContentsTree : public QTreeWidget
{
    Q_OBJECT
public:
    explicit ContentsTree(QWidget *parent = nullptr);
    ~ContentsTree() override;

    // Takes over the model (the tree owns it from now on).
    void setModelRoot(std::unique_ptr<QXTreeViewItem> root);
    QXTreeViewItem *modelRoot() const { return root_.get(); }
    void setBook(Book *book) { book_ = book; }
    Book *book() const { return book_; }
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

    // Renders the collected tags (until the rendering exists: hands them on).
    std::function<void(const QList<qint32> &tags)> onRender;
    // Enables or disables the panel's Retrieve button.
    std::function<void(bool enabled)> onRetrieveEnabled;

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void scheduleFillVisible();
    QTreeWidgetItem *selectedItem() const;

    std::unique_ptr<QXTreeViewItem> root_;
    Book *book_ = nullptr;
    QFont font_;
    QHash<const QXTreeViewItem *, QTreeWidgetItem *> items_;
    bool fillQueued_ = false;
};

} // namespace qv
