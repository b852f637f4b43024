#pragma once
#include "customization/tools/picker/FolderScan.h"
#include "foundation/ui/TBaseForm.h"
#include "viewer/main/ViewerPeers.h"
#include "viewer/menus/MenuInfo.h"

#include <QHash>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;

namespace qv {

class MainWindowPort;

// The directory picker: a caller hands it an edit holding comma-separated
// folders; the user checks starting points, browses a folder tree that marks
// (bold, with counts) the folders holding the caller's kind of file, collects
// folders and "&Add [Done]" writes them back into the edit.
class TDirectoryPicker : public TBase, public DirectoryPickerWindow
{
    Q_OBJECT
public:
    // port: the main window's (help).
    explicit TDirectoryPicker(MainWindowPort &port, QWidget *parent = nullptr);
    ~TDirectoryPicker() override;

    // DirectoryPickerWindow
    void closePicker() override;
    void pickFolders(const QString &caption, QLineEdit *target, const QString &fileRegex,
                     const QString &fileExts) override;
    void showAgain() override;

    void Populate(const QString &regex, const QString &exts, const QString &paths);
    // "display|path" per starting point: "/" and the mounted volumes.
    static QStringList GetRoots();
    // Where Populate takes its starting points from (GetRoots unless replaced).
    std::function<QStringList()> rootSource = &TDirectoryPicker::GetRoots;
    // The mount table a search reads to leave the kernel's file systems out.
    static QByteArray MountTable();
    std::function<QByteArray()> mountTableSource = &TDirectoryPicker::MountTable;
    // Lists the node's sub-folders once (in the background) and below them
    // `recurse` further levels.
    void FillTree(QTreeWidgetItem *item, int recurse);
    int GetDepth(int low, int high, int def) const;

    void lbRootsItemClick(QListWidgetItem *item);
    void lbRootsChange();
    void TreeViewItemClick(QTreeWidgetItem *item);
    void TreeViewItemSelect();
    void TreeViewItemFilelist();
    void TreeViewItemSearch();
    void TreeViewItemExpand();
    void btSearchClick();
    void btAddClick();
    void btCancelClick();
    void btClrSelectionsClick();
    void CheckBox1Change();
    void CheckBox2Click();
    void btHelpClick();

    void RecordAttributes(QStringList &remember) override;
    void SetAttributes(const QStringList &remember, float w, float h) override;
    void FormClose(bool &accept) override;
    void FormResize() override;

    // The node whose menu was opened last (null when none or gone).
    QTreeWidgetItem *clickedNode() const;
    // The root node of a starting point's item, null while unchecked.
    QTreeWidgetItem *rootNodeOf(QListWidgetItem *item) const;
    QString nodePath(const QTreeWidgetItem *node) const;
    bool nodeListed(const QTreeWidgetItem *node) const;
    bool searchRunning() const;
    bool listingBusy() const;

    // The caller's edit (the picker's tag object) and what it asked for.
    QPointer<QLineEdit> TagObject;
    QString FileRegex;
    QString FileExts;
    QString Paths;

    QLabel *MainCaption = nullptr;
    QWidget *MainPanel = nullptr;
    QPushButton *btHelp = nullptr;
    QSplitter *Splitter1 = nullptr;
    QWidget *Panel1 = nullptr;
    QListWidget *lbRoots = nullptr;
    QComboBox *cbDepth = nullptr;
    QPushButton *btSearch = nullptr;
    QWidget *Panel2 = nullptr;
    QSplitter *Splitter2 = nullptr;
    QWidget *Panel2Top = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QTreeWidget *tvDirs = nullptr;
    QWidget *Panel2Bot = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *btAdd = nullptr;
    QPushButton *btClrSelections = nullptr;
    QPushButton *btCancel = nullptr;
    QFrame *rSearch = nullptr;
    QLabel *lbSearch = nullptr;
    QCheckBox *CheckBox2 = nullptr;
    QPushButton *btSelect = nullptr;
    QPushButton *btShowFiles = nullptr;
    QPushButton *btSearchDirs = nullptr;
    QPushButton *btExpand = nullptr;
    // The node menu, one for every node; each line clicks its hidden button.
    TMenuInfoList menuinfo;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Tree {
        QTreeWidgetItem *root = nullptr;
        QHash<QString, QTreeWidgetItem *> byPath;
    };
    void buildTree(QListWidgetItem *item);
    void removeTree(QListWidgetItem *item);
    void clearTrees();
    void takeBatch(const picker::ScanBatch &batch, bool search);
    void addChildren(Tree &tree, QTreeWidgetItem *parent, const QList<picker::FoundFolder> &found);
    void markCounted(QTreeWidgetItem *node, const picker::FileCheck &check);
    void itemExpanded(QTreeWidgetItem *item);
    void startSearch(const QList<QTreeWidgetItem *> &nodes);
    void searchEnded();
    void listingEnded();
    void stopScans();
    void keepSplitters();
    void placeBanner();
    std::shared_ptr<const picker::FileRule> rule() const;
    quint64 treeOf(const QTreeWidgetItem *node) const;
    QString pendingKey(quint64 tree, const QString &path) const;

    MainWindowPort &port_;
    QHash<quint64, Tree> trees_;
    quint64 nextTree_ = 1;
    QSet<QString> pending_; // folders asked of the listing thread
    quint64 clickedTree_ = 0;
    QString clickedPath_;
    std::shared_ptr<const picker::FileRule> rule_;
    std::optional<double> vertSplit_;
    std::optional<double> horzSplit_;
    std::unique_ptr<picker::FolderScan> listing_;
    std::unique_ptr<picker::FolderScan> search_;
};

extern TDirectoryPicker *DirectoryPicker;

} // namespace qv
