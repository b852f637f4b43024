/*
 * Builds a contents panel's widgets in steps: a progress bar on the control bar, the tree fill, a
 * Retrieve button wired to the tree, and a red read-only memo for errors. p_ supplies the panel's
 * parts, and a step whose part is absent does nothing. The created widgets are kept in progress_,
 * retrieve_ and memo_, which the accessors cast back to their types. addRetrieveButton wires the
 * button only if ContentsTree::of finds a tree, and fill creates that tree when it is missing, so
 * the button is connected only when fill runs first.
 */
#include "viewer/contents/ContentsPanelSteps.h"

#include "foundation/TextRules.h"

#include "book/contents/QXTreeViewItem.h"
#include "book/file/Book.h"
#include "platform/ui/Anchors.h"
#include "viewer/contents/ContentsTree.h"

#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <cmath>

namespace qv {

QFont ToQFont(const QString &family, double size)
{
    // Sizes are device-independent pixels, as the tree's item height is.
    QFont f(family);
    // Rounded, with a minimum of 1: 0.4 gives 1 and 11.6 gives 12.
    f.setPixelSize(std::max(1, int(std::lround(size))));
    return f;
}

void ContentsPanelSteps::showProgress(double treeFontSize)
{
    if (!p_.controlBar)
        return;
    auto *bar = new QProgressBar(p_.controlBar);
    bar->setObjectName(p_.panelName + QLatin1String("_Progress"));
    bar->setRange(0, 100);
    bar->setTextVisible(false);
    // The bar ends at the menu button's left edge if there is one, else at the bar's last pixel.
    // Its height is 2*size-8, at least 1; size 12 gives 16.
    const int right = p_.menuButton ? p_.menuButton->x() : p_.controlBar->width() - 1;
    bar->setGeometry(1, 4, std::max(0, right - 1), std::max(1, int(std::lround(2 * treeFontSize - 8))));
    bar->setValue(5);
    setAnchors(bar, kAnchorAll);
    bar->show();
    // repaint paints at once instead of waiting for the event loop.
    bar->repaint();
    progress_ = bar;
}

QProgressBar *ContentsPanelSteps::progressBar() const
{
    // The casts rely on each step storing the matching widget type. They give null when that step
    // never ran.
    return static_cast<QProgressBar *>(progress_.data());
}
QPushButton *ContentsPanelSteps::retrieveButton() const
{
    return static_cast<QPushButton *>(retrieve_.data());
}
QPlainTextEdit *ContentsPanelSteps::errorMemo() const
{
    return static_cast<QPlainTextEdit *>(memo_.data());
}

void ContentsPanelSteps::setProgress(int value)
{
    if (QProgressBar *bar = progressBar())
        bar->setValue(value);
}

void ContentsPanelSteps::fill(Book &book, std::unique_ptr<QXTreeViewItem> root, const TreeFont &font)
{
    QTreeWidget *view = p_.treeView;
    if (!view)
        return; // the model goes with root
    ContentsTree *tree = ContentsTree::of(view);
    if (!tree)
        tree = new ContentsTree(view);
    // Updates are off while items are made, so the view is not repainted for each one.
    view->setUpdatesEnabled(false);
    const QFont f = ToQFont(font.family, font.size);
    tree->setTreeFont(f);
    view->setStyleSheet(QStringLiteral("QTreeView::item { height: %1px; }").arg(TreeRowHeight(font.size)));
    // With keepModel, the panel takes the model and the tree gets its sources; otherwise the tree
    // owns root.
    if (p_.keepModel) {
        p_.keepModel(std::move(root));
        tree->setSources(p_.model, p_.book);
    } else {
        tree->setBook(&book);
        tree->setModelRoot(std::move(root));
    }
    // Only the top-level items and their first children are made now; the rest come as rows come
    // into view.
    tree->FillTV(tree->modelRoot(), f, 1);
    view->setUpdatesEnabled(true);
    // Only hidden here; removeProgress deletes it.
    if (progress_)
        progress_->hide();
}

void ContentsPanelSteps::addRetrieveButton(Book &)
{
    if (!p_.controlBar)
        return;
    auto *button = new QPushButton(QStringLiteral("&Retrieve"), p_.controlBar);
    const QFont f = ToQFont(p_.fontFamily, p_.fontSize);
    button->setFont(f);
    const double measured = QFontMetricsF(f).horizontalAdvance(QStringLiteral("Retrieve"));
    // c = FontSizeRule(2*size), rounded up. The width is the text's advance plus c, and the height
    // is c-2, at least 1.
    const int c = int(std::ceil(FontSizeRule(2 * p_.fontSize)));
    button->setGeometry(1, 1, int(std::ceil(measured)) + c, std::max(1, c - 2));
    button->setEnabled(false);
    setAnchors(button, Anchors(Anchor::Left) | Anchor::Top);
    if (ContentsTree *tree = ContentsTree::of(p_.treeView)) {
        // The guarded pointers make a click or callback that arrives after the widget is deleted
        // do nothing.
        QPointer<ContentsTree> t = tree;
        QObject::connect(button, &QPushButton::clicked, tree, [t] {
            if (t)
                t->OnTVDblClick();
        });
        QPointer<QPushButton> b = button;
        // This replaces any earlier callback. The button stays disabled until the first selection
        // change.
        tree->onRetrieveEnabled = [b](bool on) {
            if (b)
                b->setEnabled(on);
        };
    }
    button->show();
    button->repaint();
    retrieve_ = button;
}

void ContentsPanelSteps::showError(const QString &text)
{
    // The memo goes in the data area if there is one, else in the panel, and it is sized from the
    // panel when present.
    QWidget *host = p_.dataArea ? p_.dataArea.data() : p_.panel.data();
    if (!host)
        return;
    auto *memo = new QPlainTextEdit(host);
    memo->setReadOnly(true);
    memo->setFont(ToQFont(p_.fontFamily, p_.fontSize));
    QPalette pal = memo->palette();
    pal.setColor(QPalette::Text, QColor(0xFF, 0, 0));
    memo->setPalette(pal);
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    const QWidget *size = p_.panel ? p_.panel.data() : host;
    // The memo sits FontSizeRule(2*size) down, and its height is the panel height minus
    // FontSizeRule(4*size), never below 0.
    const int top = int(std::lround(FontSizeRule(2 * p_.fontSize)));
    const int cut = int(std::lround(FontSizeRule(4 * p_.fontSize)));
    memo->setGeometry(0, top, size->width(), std::max(0, size->height() - cut));
    setAnchors(memo, kAnchorAll);
    memo->setPlainText(text);
    memo->show();
    memo_ = memo;
}

void ContentsPanelSteps::removeProgress()
{
    if (progress_) {
        progress_->hide();
        delete progress_.data();
    }
}

void ContentsPanelSteps::queueClose()
{
    if (p_.queueClose)
        p_.queueClose();
}

} // namespace qv
