/*
 * Shows a window for picking folders. Its list holds starting points read from the mount table,
 * and checking one builds a tree of that point's folders, which two background scanners fill:
 * listing_ for folders on demand and search_ for deep searches. Each batch a scanner returns
 * reaches takeBatch, which adds sorted children, file counts and bold marks to the tree. A tree is
 * kept by numeric id in trees_ with a path-to-node map, and the key "id|path" in pending_ keeps a
 * folder from being requested twice. Clicking a node opens a menu whose entries click hidden
 * buttons; chosen folders collect in Memo1 one per line, and Add writes them back joined into the
 * caller's line edit.
 */
#include "customization/tools/DirPicker.h"
#include "platform/ui/Palettes.h"

#include "customization/tools/picker/PickerRules.h"
#include "foundation/QXIO.h"
#include "foundation/ui/DisplayMemoForm.h"
#include "foundation/ui/TBaseGeometry.h"
#include "platform/ui/InputGuards.h"
#include "platform/ui/Services.h"
#include "viewer/menus/MenuForm.h"
#include "viewer/port/MainWindowPort.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qv {

// Global pointer to the picker window; it starts null.
TDirectoryPicker *DirectoryPicker = nullptr;

namespace {

// Data roles kept on tree nodes, column 0: folder path, whether its children have been fully
// listed, whether it is a hidden folder, and the id of the tree it belongs to.
enum NodeRole {
    kNodePath = Qt::UserRole,
    kNodeListed,
    kNodeHidden,
    kNodeTree,
};
// Role on list rows holding the id of the row's tree. Qt::UserRole on the same rows holds the
// starting point's path.
constexpr int kRootTree = Qt::UserRole + 1;

// "/dev/disk/by-label" names escape blanks and others as \xHH.
QString unescapeLabel(const QString &name)
{
    QString out;
    for (qsizetype i = 0; i < name.size(); ++i) {
        bool ok = false;
        // A code is read only when four characters from i exist and they begin with "\x". For
        // example, "My\x20Disk" becomes "My Disk". Hex digits that do not parse leave ok false,
        // and the backslash is copied as it is.
        const int code =
            i + 3 < name.size() && name[i] == u'\\' && name[i + 1] == u'x' ? name.mid(i + 2, 2).toInt(&ok, 16) : 0;
        if (ok) {
            out += QChar(code);
            // Together with the loop's ++i, this skips all four characters of the escape.
            i += 3;
        } else {
            out += name[i];
        }
    }
    return out;
}

QFont boldFont(const QTreeWidgetItem *item)
{
    QFont f = item->font(0);
    f.setBold(true);
    return f;
}

QPushButton *pickerButton(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// A pane never narrower than its least width nor than what its controls need.
class PickerPane final : public QWidget
{
public:
    PickerPane(QWidget *parent, int least) : QWidget(parent), least_(least) {}
    // Widens the base minimum width to least_ while keeping the base height.
    QSize minimumSizeHint() const override { return QWidget::minimumSizeHint().expandedTo(QSize(least_, 0)); }

private:
    int least_;
};

// The selection pane's buttons in a row, the last at its right end; where
// the pane is too narrow for the row they wrap onto further lines, so that
// no caption is cut.
class PickerButtonRow final : public QLayout
{
public:
    // Owns its items: the destructor takes and deletes each one left.
    PickerButtonRow() { setSpacing(6); }
    ~PickerButtonRow() override
    {
        while (QLayoutItem *item = takeAt(0))
            delete item;
    }
    void addItem(QLayoutItem *item) override { items_.append(item); }
    int count() const override { return int(items_.size()); }
    // QList::value returns null for an index out of range, as the QLayout contract expects.
    QLayoutItem *itemAt(int i) const override { return items_.value(i); }
    QLayoutItem *takeAt(int i) override { return i >= 0 && i < items_.size() ? items_.takeAt(i) : nullptr; }
    // Claims no growth in either direction, so the pane's other widgets take extra space.
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    // Runs the same line breaking as setGeometry without moving anything, so the height given
    // matches the layout that will be applied.
    int heightForWidth(int width) const override { return place(QRect(0, 0, width, 0), false); }
    // The preferred size puts every visible item on one row: widths plus spacing between them, and
    // the tallest height, plus margins.
    QSize sizeHint() const override
    {
        QSize row;
        for (QLayoutItem *item : items_) {
            if (item->isEmpty())
                continue;
            const QSize s = item->sizeHint();
            row =
                QSize(row.width() + (row.width() > 0 ? spacing() : 0) + s.width(), std::max(row.height(), s.height()));
        }
        return row.grownBy(contentsMargins());
    }
    // The minimum is only as wide as the widest button, so the row may shrink until each button
    // has a line of its own.
    QSize minimumSize() const override
    {
        QSize widest;
        for (QLayoutItem *item : items_)
            if (!item->isEmpty())
                widest = widest.expandedTo(item->sizeHint());
        return widest.grownBy(contentsMargins());
    }
    void setGeometry(const QRect &r) override
    {
        QLayout::setGeometry(r);
        place(r, true);
    }

private:
    // Lays the items out in r (when apply) and gives the height they take.
    int place(const QRect &r, bool apply) const
    {
        const QRect area = r.marginsRemoved(contentsMargins());
        QList<QList<QLayoutItem *>> lines(1);
        int used = 0;
        for (QLayoutItem *item : items_) {
            if (item->isEmpty())
                continue;
            const int w = item->sizeHint().width();
            // A new line starts when the next item would overflow, but never while the current
            // line is empty, so an item wider than the area stays alone. For example, in a width
            // of 200 with spacing 6, items of 90, 80 and 60 give 90+6+80=176 on the first line,
            // and 242 pushes 60 onto a second.
            if (!lines.last().isEmpty() && used + spacing() + w > area.width()) {
                lines.append(QList<QLayoutItem *>());
                used = 0;
            }
            used += (lines.last().isEmpty() ? 0 : spacing()) + w;
            lines.last().append(item);
        }
        int y = area.top();
        for (const QList<QLayoutItem *> &line : lines) {
            int height = 0;
            for (QLayoutItem *item : line)
                height = std::max(height, item->sizeHint().height());
            int x = area.left();
            for (QLayoutItem *item : line) {
                // Width is cut to the area so that one oversized button still fits within the
                // pane.
                const QSize s(std::min(item->sizeHint().width(), area.width()), item->sizeHint().height());
                // Only when applying: the height measured with apply false does not depend on
                // where the last item sits along its line.
                if (item == items_.last() && apply)
                    x = std::max(x, area.right() + 1 - s.width()); // the last keeps to the right
                if (apply)
                    item->setGeometry(QRect(QPoint(x, y), s));
                x += s.width() + spacing();
            }
            // Spacing goes between lines, never after the last, so the height returned matches the
            // items exactly.
            y += height + (&line == &lines.last() ? 0 : spacing());
        }
        // Height of all lines plus the top and bottom margins, which heightForWidth hands to the
        // parent layout.
        return y - area.top() + contentsMargins().top() + contentsMargins().bottom();
    }

    QList<QLayoutItem *> items_;
};

} // namespace

TDirectoryPicker::TDirectoryPicker(MainWindowPort &port, QWidget *parent) : TBase(parent), port_(port)
{
    setObjectName(QStringLiteral("DirectoryPicker"));
    setWindowTitle(QStringLiteral("Directory Selector"));
    resize(554, 420);
    setMinimumSize(300, 400);

    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(6, 4, 6, 6);
    top->setSpacing(4);
    auto *head = new QHBoxLayout;
    MainCaption = new QLabel(this);
    MainCaption->setObjectName(QStringLiteral("MainCaption"));
    MainCaption->setWordWrap(true);
    QFont captionFont = MainCaption->font();
    captionFont.setBold(true);
    MainCaption->setFont(captionFont);
    head->addWidget(MainCaption, 1);
    btHelp = pickerButton(this, "btHelp", QStringLiteral("Help"));
    head->addWidget(btHelp);
    top->addLayout(head);

    MainPanel = new QWidget(this);
    MainPanel->setObjectName(QStringLiteral("MainPanel"));
    auto *mainLayout = new QVBoxLayout(MainPanel);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    top->addWidget(MainPanel, 1);

    Splitter1 = new QSplitter(Qt::Horizontal, MainPanel);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);
    mainLayout->addWidget(Splitter1);

    Panel1 = new PickerPane(Splitter1, 80);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *left = new QVBoxLayout(Panel1);
    left->setContentsMargins(0, 0, 0, 0);
    left->addWidget(new QLabel(QStringLiteral("Starting points"), Panel1));
    lbRoots = new QListWidget(Panel1);
    lbRoots->setObjectName(QStringLiteral("lbRoots"));
    left->addWidget(lbRoots, 1);
    auto *depthRow = new QHBoxLayout;
    auto *depthLabel = new QLabel(QStringLiteral("Depth"), Panel1);
    cbDepth = new QComboBox(Panel1);
    cbDepth->setObjectName(QStringLiteral("cbDepth"));
    cbDepth->addItems({QStringLiteral("6"), QStringLiteral("8"), QStringLiteral("10"), QStringLiteral("12"),
                       QStringLiteral("15"), QStringLiteral("18"), QStringLiteral("24")});
    // Depth 12 here matches the default that startSearch passes to GetDepth.
    cbDepth->setCurrentText(QStringLiteral("12"));
    WheelOnlyWhenFocused(cbDepth);
    depthLabel->setBuddy(cbDepth);
    depthRow->addWidget(depthLabel);
    depthRow->addWidget(cbDepth, 1);
    left->addLayout(depthRow);
    btSearch = pickerButton(Panel1, "btSearch", QStringLiteral("&Search Checked"));
    left->addWidget(btSearch);

    Panel2 = new PickerPane(Splitter1, 80);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto *right = new QVBoxLayout(Panel2);
    right->setContentsMargins(0, 0, 0, 0);
    Splitter2 = new QSplitter(Qt::Vertical, Panel2);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    Splitter2->setChildrenCollapsible(false);
    right->addWidget(Splitter2);

    Panel2Top = new QWidget(Splitter2);
    Panel2Top->setObjectName(QStringLiteral("Panel2Top"));
    Panel2Top->setMinimumHeight(110);
    auto *treeLayout = new QVBoxLayout(Panel2Top);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    CheckBox1 = new QCheckBox(QStringLiteral("Incl Hidden"), Panel2Top);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    treeLayout->addWidget(CheckBox1);
    // The pane can be narrow: the hint has a line of its own and wraps
    // rather than being cut off.
    auto *treeHint = new QLabel(QStringLiteral("Triangles: expand/coll, Text: select"), Panel2Top);
    treeHint->setObjectName(QStringLiteral("lbTreeHint"));
    treeHint->setWordWrap(true);
    treeLayout->addWidget(treeHint);
    tvDirs = new QTreeWidget(Panel2Top);
    tvDirs->setObjectName(QStringLiteral("tvDirs"));
    tvDirs->setHeaderHidden(true);
    tvDirs->setUniformRowHeights(true);
    tvDirs->setSortingEnabled(false);
    treeLayout->addWidget(tvDirs, 1);

    Panel2Bot = new QWidget(Splitter2);
    Panel2Bot->setObjectName(QStringLiteral("Panel2Bot"));
    Panel2Bot->setMinimumHeight(110);
    auto *bottom = new QVBoxLayout(Panel2Bot);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addWidget(new QLabel(QStringLiteral("Selected"), Panel2Bot));
    Memo1 = new QPlainTextEdit(Panel2Bot);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    bottom->addWidget(Memo1, 1);
    // Made without a parent; addLayout below makes it a child of the bottom layout.
    auto *buttons = new PickerButtonRow;
    btAdd = pickerButton(Panel2Bot, "btAdd", QStringLiteral("&Add [Done]"));
    btClrSelections = pickerButton(Panel2Bot, "btClrSelections", QStringLiteral("Clear selections"));
    btCancel = pickerButton(Panel2Bot, "btCancel", QStringLiteral("&Cancel"));
    buttons->addWidget(btAdd);
    buttons->addWidget(btClrSelections);
    buttons->addWidget(btCancel);
    bottom->addLayout(buttons);

    // The search banner lies over the panes while a search runs.
    rSearch = new QFrame(this);
    rSearch->setObjectName(QStringLiteral("rSearch"));
    SetLightBand(rSearch, QColor(255, 255, 160)); // yellow, readable in any style
    rSearch->setFrameShape(QFrame::Box);
    auto *banner = new QVBoxLayout(rSearch);
    lbSearch = new QLabel(QStringLiteral("Searching"), rSearch);
    lbSearch->setObjectName(QStringLiteral("lbSearch"));
    lbSearch->setWordWrap(true);
    lbSearch->setAlignment(Qt::AlignCenter);
    CheckBox2 = new QCheckBox(QStringLiteral("Cancel"), rSearch);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    banner->addWidget(lbSearch);
    banner->addWidget(CheckBox2, 0, Qt::AlignCenter);
    rSearch->hide();

    // Captionless, hidden buttons; the node menu built in TreeViewItemClick pairs each caption
    // with one of them, and their clicked signals run the node actions connected below.
    btSelect = pickerButton(this, "btSelect", QString());
    btShowFiles = pickerButton(this, "btShowFiles", QString());
    btSearchDirs = pickerButton(this, "btSearchDirs", QString());
    btExpand = pickerButton(this, "btExpand", QString());
    for (QPushButton *b : {btSelect, btShowFiles, btSearchDirs, btExpand})
        b->hide();

    connect(btHelp, &QPushButton::clicked, this, [this] { btHelpClick(); });
    connect(btSearch, &QPushButton::clicked, this, [this] { btSearchClick(); });
    connect(btAdd, &QPushButton::clicked, this, [this] { btAddClick(); });
    connect(btClrSelections, &QPushButton::clicked, this, [this] { btClrSelectionsClick(); });
    connect(btCancel, &QPushButton::clicked, this, [this] { btCancelClick(); });
    connect(CheckBox1, &QCheckBox::toggled, this, [this] { CheckBox1Change(); });
    // Clicks only: unchecking the box when a search starts must not cancel it.
    connect(CheckBox2, &QCheckBox::clicked, this, [this] { CheckBox2Click(); });
    // itemChanged also fires for changes other than the check box, which is why lbRootsItemClick
    // compares the check state with whether a tree already exists.
    connect(lbRoots, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) { lbRootsItemClick(item); });
    connect(tvDirs, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { TreeViewItemClick(item); });
    connect(tvDirs, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) { itemExpanded(item); });
    connect(btSelect, &QPushButton::clicked, this, [this] { TreeViewItemSelect(); });
    connect(btShowFiles, &QPushButton::clicked, this, [this] { TreeViewItemFilelist(); });
    connect(btSearchDirs, &QPushButton::clicked, this, [this] { TreeViewItemSearch(); });
    connect(btExpand, &QPushButton::clicked, this, [this] { TreeViewItemExpand(); });

    // Two scanners, so a search does not hold up the listing of folders being expanded. The flag
    // passed to takeBatch tells their batches apart, and each has its own end handler.
    listing_ = std::make_unique<picker::FolderScan>(
        this, [this](const picker::ScanBatch &b) { takeBatch(b, false); }, [this] { listingEnded(); });
    search_ = std::make_unique<picker::FolderScan>(
        this, [this](const picker::ScanBatch &b) { takeBatch(b, true); }, [this] { searchEnded(); });
    rule_ = std::make_shared<picker::FileRule>();
}

TDirectoryPicker::~TDirectoryPicker()
{
    // Stops both scanners before the window's members are destroyed.
    stopScans();
}

// ---- callers ----

void TDirectoryPicker::pickFolders(const QString &caption, QLineEdit *target, const QString &fileRegex,
                                   const QString &fileExts)
{
    MainCaption->setText(caption);
    TagObject = target;
    // A null target gives empty text, so the memo starts empty.
    const QString text = target ? target->text() : QString();
    Populate(fileRegex, fileExts, text);
    // Populate also clears the memo; the target's folders are added only after it, or they would
    // be wiped.
    Memo1->clear();
    for (const QString &line : picker::MemoLinesOf(text))
        Memo1->appendPlainText(line);
    show();
    raise();
    activateWindow();
}

void TDirectoryPicker::showAgain()
{
    // Only a window already on screen is brought forward; a hidden one stays hidden.
    if (!isVisible())
        return;
    show();
    raise();
    activateWindow();
}

void TDirectoryPicker::closePicker()
{
    stopScans();
    if (isVisible())
        close();
}

void TDirectoryPicker::Populate(const QString &regex, const QString &exts, const QString &paths)
{
    // Scans are stopped before the rule and the trees they were working on are replaced.
    stopScans();
    // rootSource, when set, replaces the mount-table reading.
    const QStringList roots = rootSource ? rootSource() : GetRoots();
    FileRegex = regex;
    FileExts = exts;
    Paths = paths;
    // A fresh rule object replaces rule_ rather than being edited, so a ScanStart already made
    // keeps the rule it was given.
    auto rule = std::make_shared<picker::FileRule>();
    rule->pattern = std::make_shared<const NamePattern>(regex);
    rule->exts = picker::SplitExts(exts);
    rule->paths = paths;
    rule_ = rule;

    // Adding checkable rows and clearing tree ids would emit itemChanged and build or remove
    // trees; the blocker holds this off until the method returns.
    const QSignalBlocker block(lbRoots);
    clearTrees();
    lbRoots->clear();
    Memo1->clear();
    for (const QString &entry : roots) {
        // Empty entries are skipped and give no row.
        if (entry.isEmpty())
            continue;
        const picker::RootEntry r = picker::SplitRoot(entry);
        auto *item = new QListWidgetItem(r.text, lbRoots);
        item->setData(Qt::UserRole, r.path);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    lbRoots->clearSelection();
}

QByteArray TDirectoryPicker::MountTable()
{
    QFile table(QStringLiteral("/proc/self/mounts"));
    // An unreadable table gives an empty array, and so no starting points.
    return table.open(QIODevice::ReadOnly) ? table.readAll() : QByteArray();
}

QStringList TDirectoryPicker::GetRoots()
{
    const QByteArray text = MountTable();
    QHash<QString, QString> labels;
    const QDir byLabel(QStringLiteral("/dev/disk/by-label"));
    // Each link in by-label is keyed by the canonical device it points to, with its escaped name
    // decoded as a label.
    for (const QFileInfo &link : byLabel.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        labels.insert(link.canonicalFilePath(), unescapeLabel(link.fileName()));
    // Mount devices are canonicalized too, so a mount naming a device through another link still
    // finds its label; an unknown device gets an empty string from QHash::value.
    return picker::RootsFromMounts(
        text, [&labels](const QString &device) { return labels.value(QFileInfo(device).canonicalFilePath()); });
}

int TDirectoryPicker::GetDepth(int low, int high, int def) const
{
    return picker::DepthFrom(cbDepth->currentText(), low, high, def);
}

// ---- starting points and trees ----

void TDirectoryPicker::lbRootsItemClick(QListWidgetItem *item)
{
    if (!item)
        return;
    // A tree is built only when the row is checked and has none, and removed only when it is
    // unchecked and has one, so repeated signals change nothing.
    const bool checked = item->checkState() == Qt::Checked;
    if (checked && !rootNodeOf(item))
        buildTree(item);
    else if (!checked && rootNodeOf(item))
        removeTree(item);
}

// Brings every row's tree into line with its check box.
void TDirectoryPicker::lbRootsChange()
{
    for (int i = 0; i < lbRoots->count(); ++i)
        lbRootsItemClick(lbRoots->item(i));
}

QTreeWidgetItem *TDirectoryPicker::rootNodeOf(QListWidgetItem *item) const
{
    if (!item)
        return nullptr;
    // The id comes from the row's data; a row without one reads as 0 through toULongLong.
    const auto it = trees_.constFind(item->data(kRootTree).toULongLong());
    return it == trees_.cend() ? nullptr : it->root;
}

void TDirectoryPicker::buildTree(QListWidgetItem *item)
{
    // Each tree gets a new id, so batches meant for a removed tree cannot land in a new tree for
    // the same starting point.
    const quint64 id = nextTree_++;
    auto *root = new QTreeWidgetItem(tvDirs, QStringList{item->text()});
    const QString path = item->data(Qt::UserRole).toString();
    root->setData(0, kNodePath, path);
    root->setData(0, kNodeListed, false);
    root->setData(0, kNodeHidden, false);
    root->setData(0, kNodeTree, id);
    Tree &tree = trees_[id];
    tree.root = root;
    tree.byPath.insert(path, root);
    {
        // Setting data on the row emits itemChanged, which would call lbRootsItemClick again while
        // the tree is being built.
        const QSignalBlocker block(lbRoots);
        item->setData(kRootTree, id);
    }
    picker::ScanStart start{id, path, 1, true, rule()};
    // Marked pending before enqueueing, so a FillTree on the root does not request it again.
    pending_.insert(pendingKey(id, path));
    listing_->enqueue({start});
    root->setExpanded(true);
}

void TDirectoryPicker::removeTree(QListWidgetItem *item)
{
    const quint64 id = item->data(kRootTree).toULongLong();
    const auto it = trees_.find(id);
    if (it != trees_.end()) {
        // takeBatch finds no entry once the id is erased, so batches still arriving for this tree
        // are dropped.
        delete it->root; // and every node below it
        trees_.erase(it);
    }
    const QSignalBlocker block(lbRoots);
    // The row loses its tree id, so rootNodeOf returns null and checking it again builds a fresh
    // tree.
    item->setData(kRootTree, QVariant());
}

// Populate calls this with lbRoots signals blocked, since the setData calls below emit
// itemChanged.
void TDirectoryPicker::clearTrees()
{
    trees_.clear();
    pending_.clear();
    tvDirs->clear();
    for (int i = 0; i < lbRoots->count(); ++i)
        lbRoots->item(i)->setData(kRootTree, QVariant());
}

std::shared_ptr<const picker::FileRule> TDirectoryPicker::rule() const
{
    return rule_;
}

quint64 TDirectoryPicker::treeOf(const QTreeWidgetItem *node) const
{
    return node ? node->data(0, kNodeTree).toULongLong() : 0;
}

QString TDirectoryPicker::pendingKey(quint64 tree, const QString &path) const
{
    // For example, tree 3 and "/media/data" give "3|/media/data". The id keeps the same path under
    // two starting points apart.
    return QString::number(tree) + QLatin1Char('|') + path;
}

QString TDirectoryPicker::nodePath(const QTreeWidgetItem *node) const
{
    return node ? node->data(0, kNodePath).toString() : QString();
}

bool TDirectoryPicker::nodeListed(const QTreeWidgetItem *node) const
{
    return node && node->data(0, kNodeListed).toBool();
}

void TDirectoryPicker::FillTree(QTreeWidgetItem *item, int recurse)
{
    if (!item)
        return;
    const quint64 id = treeOf(item);
    const QString path = nodePath(item);
    // With recurse 0 or less, a folder already listed or already requested is skipped. A positive
    // recurse is always enqueued, to reach deeper than the earlier listing.
    if (recurse <= 0 && (nodeListed(item) || pending_.contains(pendingKey(id, path))))
        return;
    pending_.insert(pendingKey(id, path));
    listing_->enqueue({picker::ScanStart{id, path, std::max(recurse, 0), false, rule()}});
}

void TDirectoryPicker::itemExpanded(QTreeWidgetItem *item)
{
    // A folder's sub-folders are listed once it can be seen, so its own
    // expansion mark is right.
    for (int i = 0; i < item->childCount(); ++i)
        FillTree(item->child(i), 0);
}

void TDirectoryPicker::takeBatch(const picker::ScanBatch &batch, bool search)
{
    (search ? search_ : listing_)->batchTaken();
    // Progress is shown only while the banner is up and the batch carries text.
    if (search && rSearch->isVisible() && !batch.progress.isEmpty())
        lbSearch->setText(QStringLiteral("Searching ") + batch.progress);
    const auto it = trees_.find(batch.tree);
    if (it == trees_.end())
        return; // its starting point was unchecked meanwhile
    Tree &tree = *it;
    // The batch can also carry the result for the start folder itself, marked on the tree's root
    // node.
    if (batch.selfChecked)
        markCounted(tree.root, batch.self);
    for (const picker::Listing &l : batch.listings) {
        QTreeWidgetItem *parent = tree.byPath.value(l.parent);
        // Parents not in this tree, or already fully listed, are skipped, so a repeated listing
        // adds nothing twice.
        if (!parent || nodeListed(parent))
            continue;
        addChildren(tree, parent, l.children);
        // A listing may come in several batches; only the last one marks the parent listed and
        // frees its pending key.
        if (l.done) {
            parent->setData(0, kNodeListed, true);
            pending_.remove(pendingKey(batch.tree, l.parent));
        }
    }
}

void TDirectoryPicker::addChildren(Tree &tree, QTreeWidgetItem *parent, const QList<picker::FoundFolder> &found)
{
    const quint64 id = treeOf(parent);
    // Read once, for every node this call makes.
    const bool showHidden = CheckBox1->isChecked();
    QList<QTreeWidgetItem *> made;
    made.reserve(found.size());
    for (const picker::FoundFolder &f : found) {
        // A listing cut short by a cancel left some children already.
        if (tree.byPath.contains(f.path))
            continue;
        auto *node = new QTreeWidgetItem(QStringList{picker::ShownName(f.name)});
        node->setData(0, kNodePath, f.path);
        node->setData(0, kNodeListed, false);
        node->setData(0, kNodeHidden, f.hidden);
        node->setData(0, kNodeTree, id);
        tree.byPath.insert(f.path, node);
        made << node;
    }
    if (made.isEmpty())
        return;
    const int n = parent->childCount();
    // When the first new folder sorts after the current last child, the whole batch is appended in
    // the order it arrived. Otherwise each node is placed by binary search.
    if (n == 0 || picker::FolderLess(parent->child(n - 1)->data(0, kNodePath).toString(),
                                     made.first()->data(0, kNodePath).toString())) {
        parent->addChildren(made);
    } else {
        for (QTreeWidgetItem *node : made) {
            const QString p = nodePath(node);
            int lo = 0;
            int hi = parent->childCount();
            // Finds the first child not less than p. For example, inserting D among A,C,E: mid=1
            // (C<D) gives lo=2, mid=2 (E not less) gives hi=2, so D goes at 2.
            while (lo < hi) {
                const int mid = (lo + hi) / 2;
                if (picker::FolderLess(nodePath(parent->child(mid)), p))
                    lo = mid + 1;
                else
                    hi = mid;
            }
            parent->insertChild(lo, node);
        }
    }
    for (qsizetype i = 0; i < made.size(); ++i) {
        QTreeWidgetItem *node = made[i];
        if (node->data(0, kNodeHidden).toBool() && !showHidden)
            node->setHidden(true);
    }
    // made keeps found's order minus the skipped paths, so one pass with k pairs each new node
    // with its FoundFolder; a skipped folder's path does not match and k stays put.
    qsizetype k = 0;
    for (const picker::FoundFolder &f : found) {
        if (k < made.size() && nodePath(made[k]) == f.path)
            markCounted(made[k++], f.check);
    }
}

void TDirectoryPicker::markCounted(QTreeWidgetItem *node, const picker::FileCheck &check)
{
    if (!node)
        return;
    // Text already ending in '}' is left alone, so a node keeps the count it was first given.
    if (check.count > 0 && !node->text(0).endsWith(QLatin1Char('}')))
        node->setText(0, picker::CountedText(node->text(0), check.count));
    if (!check.marked)
        return;
    // Bold up to the root; an ancestor already bold has bold ancestors too.
    for (QTreeWidgetItem *n = node; n && !n->font(0).bold(); n = n->parent())
        n->setFont(0, boldFont(n));
}

// ---- node menu entries ----

void TDirectoryPicker::TreeViewItemClick(QTreeWidgetItem *item)
{
    // The tree id and path are kept instead of the item pointer; clickedNode looks the node up
    // again, so a tree removed in the meantime gives null rather than a deleted item.
    clickedTree_ = treeOf(item);
    clickedPath_ = nodePath(item);
    // The menu entries are built on the first click and reused.
    if (menuinfo.isEmpty())
        menuinfo = {{QStringLiteral("SELECT -- Add to directory collection"), btSelect},
                    {QStringLiteral("FILE LIST -- Display list of matching files"), btShowFiles},
                    {QStringLiteral("SEARCH -- Search subdirectories from here"), btSearchDirs},
                    {QStringLiteral("EXPAND/COLLAPSE -- Show/Hide subdirectories"), btExpand}};
    if (MenuForm && item)
        MenuForm->Popup(tvDirs, menuinfo, tvDirs);
}

QTreeWidgetItem *TDirectoryPicker::clickedNode() const
{
    const auto it = trees_.constFind(clickedTree_);
    return it == trees_.cend() ? nullptr : it->byPath.value(clickedPath_);
}

void TDirectoryPicker::TreeViewItemSelect()
{
    QTreeWidgetItem *node = clickedNode();
    if (!node)
        return;
    const QString path = nodePath(node);
    // The memo holds a folder a line and the caller a comma-separated list:
    // a path that either would split or change is refused, not altered.
    const QString why = picker::NotPickableReason(path);
    if (!why.isEmpty()) {
        // The folder is reported under its ShownName form and nothing is added to the memo.
        services().messages().information(this, windowTitle(),
                                          QStringLiteral("The folder %1 cannot be added: %2. Rename it to add it.")
                                              .arg(picker::ShownName(path), why));
        return;
    }
    Memo1->appendPlainText(path);
}

void TDirectoryPicker::TreeViewItemFilelist()
{
    QTreeWidgetItem *node = clickedNode();
    if (!node)
        return;
    const QString folder = nodePath(node);
    // The files the node's count counted, read as the count read them (a
    // folder whose name is no UTF-8 included).
    const NamePattern pattern(FileRegex);
    const QStringList exts = picker::SplitExts(FileExts);
    QStringList names;
    for (const QString &name : picker::ReadFolder(folder).files)
        if (picker::ExtMatches(name, exts) > 0 && pattern.matches(name))
            names << picker::ShownName(name);
    // Without DisplayMemo, the list is built and then discarded.
    if (DisplayMemo) {
        DisplayMemo->Report(picker::ShownName(folder) + QStringLiteral(" -- *.") + FileExts,
                            picker::FileListLines(names).join(u'\n'));
        DisplayMemo->raise();
    }
}

void TDirectoryPicker::TreeViewItemSearch()
{
    if (QTreeWidgetItem *node = clickedNode())
        startSearch({node});
}

void TDirectoryPicker::TreeViewItemExpand()
{
    if (QTreeWidgetItem *node = clickedNode())
        node->setExpanded(!node->isExpanded());
}

// ---- background search ----

void TDirectoryPicker::btSearchClick()
{
    // Only checked rows that already have a tree are searched.
    QList<QTreeWidgetItem *> nodes;
    for (int i = 0; i < lbRoots->count(); ++i)
        if (lbRoots->item(i)->checkState() == Qt::Checked)
            if (QTreeWidgetItem *root = rootNodeOf(lbRoots->item(i)))
                nodes << root;
    startSearch(nodes);
}

void TDirectoryPicker::startSearch(const QList<QTreeWidgetItem *> &nodes)
{
    // One search at a time: the banner covers the panes while it runs.
    if (nodes.isEmpty() || search_->busy())
        return;
    // setChecked emits toggled, not clicked, so CheckBox2Click and its cancel are not triggered
    // here.
    CheckBox2->setChecked(false);
    lbSearch->setText(QStringLiteral("Searching"));
    placeBanner();
    rSearch->show();
    rSearch->raise();
    // Depth is read from cbDepth within 2 to 24, with 12 as the default.
    const int depth = GetDepth(2, 24, 12);
    QList<picker::ScanStart> starts;
    // One set of mounts to skip, built from mountTableSource when set, is shared by every start of
    // this search.
    const auto skip = std::make_shared<const QSet<QString>>(
        picker::SkippedMounts(mountTableSource ? mountTableSource() : MountTable()));
    // Each checked tree's root becomes one start, and they are queued together as one search.
    for (QTreeWidgetItem *node : nodes)
        starts << picker::ScanStart{treeOf(node), nodePath(node), depth, false, rule(), skip};
    search_->enqueue(starts);
}

void TDirectoryPicker::CheckBox2Click()
{
    search_->cancel();
}

void TDirectoryPicker::searchEnded()
{
    // The banner goes only once the scanner reports itself idle.
    if (!search_->busy())
        rSearch->hide();
}

void TDirectoryPicker::listingEnded()
{
    // Folders whose listing was cut short are listed again when next asked.
    if (!listing_->busy())
        pending_.clear();
}

bool TDirectoryPicker::searchRunning() const
{
    return search_->busy();
}

bool TDirectoryPicker::listingBusy() const
{
    return listing_->busy();
}

void TDirectoryPicker::stopScans()
{
    // Each member is checked before use.
    if (listing_)
        listing_->stop();
    if (search_)
        search_->stop();
    pending_.clear();
    if (rSearch)
        rSearch->hide();
}

// ---- buttons ----

void TDirectoryPicker::btAddClick()
{
    // The window closes before the target is written; with no target, the memo's folders are
    // dropped.
    close();
    if (TagObject)
        TagObject->setText(picker::JoinFolders(Memo1->toPlainText().split(u'\n')));
}

void TDirectoryPicker::btCancelClick()
{
    close();
}

void TDirectoryPicker::btClrSelectionsClick()
{
    Memo1->clear();
}

void TDirectoryPicker::CheckBox1Change()
{
    const bool show = CheckBox1->isChecked();
    // Repainting is held off while every node of every tree is visited, then turned back on once.
    tvDirs->setUpdatesEnabled(false);
    for (const Tree &tree : std::as_const(trees_))
        for (QTreeWidgetItem *node : tree.byPath)
            if (node->data(0, kNodeHidden).toBool())
                node->setHidden(!show);
    tvDirs->setUpdatesEnabled(true);
}

void TDirectoryPicker::btHelpClick()
{
    port_.showHelp(btHelp, QStringLiteral("Customization - Directory Search"), this);
}

// ---- window ----

void TDirectoryPicker::FormClose(bool &accept)
{
    // Scans stop before the base class handles the close.
    stopScans();
    TBase::FormClose(accept);
}

void TDirectoryPicker::FormResize()
{
    // Splitter limits are applied again each time the window is resized.
    keepSplitters();
    TBase::FormResize();
}

void TDirectoryPicker::showEvent(QShowEvent *event)
{
    TBase::showEvent(event);
    if (vertSplit_) {
        // Saved fractions are applied only here, once real widths exist. For example, 0.25 of a
        // 504-wide splitter with a 4-wide handle gives a total of 500, so 125 and 375. Resetting
        // the fraction keeps later shows from undoing the user's sizes.
        const int total = Splitter1->width() - Splitter1->handleWidth();
        const int first = int(std::lround(*vertSplit_ * total));
        Splitter1->setSizes({first, total - first});
        vertSplit_.reset();
    }
    if (horzSplit_) {
        const int total = Splitter2->height() - Splitter2->handleWidth();
        const int first = int(std::lround(*horzSplit_ * total));
        Splitter2->setSizes({first, total - first});
        horzSplit_.reset();
    }
    // Clamps whatever sizes resulted into the allowed share.
    keepSplitters();
}

void TDirectoryPicker::resizeEvent(QResizeEvent *event)
{
    TBase::resizeEvent(event);
    placeBanner();
}

void TDirectoryPicker::placeBanner()
{
    // A band across the middle of the panes, so the growing tree stays in view.
    if (rSearch && MainPanel) {
        const QRect panes = MainPanel->geometry();
        // The band is at most 96 high, inset 20 on each side and centred. For example, panes 400
        // high put its top 152 below theirs.
        const int h = std::min(panes.height(), 96);
        rSearch->setGeometry(panes.left() + 20, panes.top() + (panes.height() - h) / 2, panes.width() - 40, h);
    }
}

void TDirectoryPicker::keepSplitters()
{
    const int w = Splitter1->width() - Splitter1->handleWidth();
    if (w > 0) {
        // The left pane's share is passed to ClampSplit with bounds 0.2 and 0.6 of the width.
        const int first = picker::ClampSplit(Panel1->width(), w, 0.2, 0.6);
        // Sizes are set only when they change.
        if (first != Panel1->width())
            Splitter1->setSizes({first, w - first});
    }
    const int h = Splitter2->height() - Splitter2->handleWidth();
    if (h > 0) {
        // The tree pane's share is passed to ClampSplit with bounds 0.3 and 0.6 of the height.
        const int first = picker::ClampSplit(Panel2Top->height(), h, 0.3, 0.6);
        if (first != Panel2Top->height())
            Splitter2->setSizes({first, h - first});
    }
}

void TDirectoryPicker::RecordAttributes(QStringList &remember)
{
    TBase::RecordAttributes(remember);
    // A zero width or height is skipped, so no division by zero is recorded.
    if (MainPanel->width() > 0)
        remember << geometry::splitterEntry(true, true, double(Panel1->width()) / MainPanel->width());
    if (Panel2->height() > 0)
        remember << geometry::splitterEntry(false, true, double(Panel2Top->height()) / Panel2->height());
}

void TDirectoryPicker::SetAttributes(const QStringList &remember, float w, float h)
{
    TBase::SetAttributes(remember, w, h);
    for (const QString &entry : remember) {
        // Entries that do not parse as a splitter fraction are ignored.
        const std::optional<double> f = geometry::splitterFraction(entry);
        if (!f)
            continue;
        // Fractions are kept until the next showEvent, which applies them to the splitters once
        // the window has real sizes.
        if (entry.startsWith(QLatin1String("VertSplit=")))
            vertSplit_ = f;
        else if (entry.startsWith(QLatin1String("HorzSplit=")))
            horzSplit_ = f;
    }
}

} // namespace qv
