#pragma once
// A node of a book's contents model: a light tree mirrored into the
// toolkit's tree view only as far as the user looks.
#include <QList>
#include <QObject>
#include <QString>
#include <QtGlobal>

namespace qv {

class QXTreeViewItem
{
public:
    enum StyledSetting { ssFamily = 0x1, ssSize = 0x2, ssStyle = 0x4, ssFontColor = 0x8, ssOther = 0x10 };

    // Appends the node to parent's children when a parent is given.
    explicit QXTreeViewItem(QXTreeViewItem *parent = nullptr);
    // Unhooks from the parent, then destroys the subtree without recursion.
    ~QXTreeViewItem();
    // Appends a node made without a parent (its owner from now on).
    void adopt(QXTreeViewItem *child);
    QXTreeViewItem(const QXTreeViewItem &) = delete;
    QXTreeViewItem &operator=(const QXTreeViewItem &) = delete;

    QXTreeViewItem *Parent = nullptr;
    QString Text; // "&" already doubled
    qint32 Tag = 0;
    int StyledSettings = 0;
    bool Bold = false;
    // Text and Bold are left to ContentsNodeText, worked out when the node is
    // first shown (plain verse and concordance entries: most of a book).
    bool LazyText = false;
    QList<QXTreeViewItem *> Children; // owned
    QObject *Mate = nullptr;          // tree view (root) or tree item; owned by the view
};

} // namespace qv
