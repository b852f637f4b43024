#include "customization/settings/MainWindowHost.h"
#include "viewer/media/PlayControl.h"

#include "book/file/Book.h"
#include "book/file/BookLoader.h"
#include "customization/hymn/QuorvPlay.h"
#include "foundation/TextRules.h"
#include "platform/ui/Anchors.h"
#include "platform/ui/RichView.h"
#include "platform/ui/TabControl.h"
#include "viewer/contents/ContentsPanelSteps.h"
#include "viewer/contents/ContentsTree.h"
#include "viewer/kept/KeptTabs.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/main/ViewerPeers.h"
#include "viewer/open/OpenTab.h"
#include "viewer/styles/ViewerStyles.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSplitter>
#include <QTreeWidget>

#include <cmath>

namespace qv {

namespace {

int pixels(double size)
{
    return int(std::lround(size));
}

// A fixed bar of a fixed tab goes to the top or the bottom of its tab's column.
void placeFixedBar(QWidget *bar, int height, bool top)
{
    bar->setFixedHeight(height);
    auto *box = bar->parentWidget() ? qobject_cast<QBoxLayout *>(bar->parentWidget()->layout()) : nullptr;
    if (!box)
        return;
    box->removeWidget(bar);
    box->insertWidget(top ? 0 : -1, bar);
}

void setTreeItemHeight(QTreeWidget *tv, double height)
{
    tv->setStyleSheet(QStringLiteral("QTreeView::item { height: %1px; }").arg(pixels(height)));
}

// Family and size only: a book title keeps its bold.
void setTreeFont(QTreeWidgetItem *item, const QFont &font)
{
    QFont f = item->font(0);
    f.setFamily(font.family());
    f.setPixelSize(font.pixelSize());
    item->setFont(0, f);
    for (int i = 0; i < item->childCount(); ++i)
        setTreeFont(item->child(i), font);
}

} // namespace

MainWindowHost::MainWindowHost(TViewer *viewer, TCustomization *customization)
    : QObject(viewer), v_(viewer), customization_(customization)
{
    setObjectName(QStringLiteral("MainWindowHost"));
    if (customization)
        customization->SetHost(this);
    // The first panel keeps its size while the window is resized; the second takes the change.
    for (QSplitter *s : {v_->Layout().PanelTop, v_->Layout().Splitter2}) {
        s->setHandleWidth(kSplitterSize);
        s->setChildrenCollapsible(false);
        s->setStretchFactor(0, 0);
        s->setStretchFactor(1, 1);
    }
    // The splitters' limits bound the reading panels; the left panel keeps
    // room for the Open tab's command row.
    v_->Layout().PanelRight->setMinimumWidth(kPanelMinWidth);
    v_->Layout().PanelTop->setMinimumHeight(kPanelMinHeight);
    v_->Layout().PanelBottom->setMinimumHeight(kPanelMinHeight);
    connect(v_->Layout().PanelTop, &QSplitter::splitterMoved, this, [this](int pos) { splitX_ = pos; });
    connect(v_->Layout().Splitter2, &QSplitter::splitterMoved, this, [this](int pos) { splitY_ = pos; });
    if (OpenTab *open = OpenTab::of(v_)) {
        open->bookDescriptions = [c = customization_] { return c ? c->BookDesc : QList<QPair<QString, QString>>(); };
    }
    v_->installEventFilter(this);
}

MainWindowHost::~MainWindowHost()
{
    if (customization_ && customization_->Host() == this)
        customization_->SetHost(nullptr);
}

MainWindowHost *MainWindowHost::of(const TViewer *viewer)
{
    return viewer ? viewer->findChild<MainWindowHost *>(QStringLiteral("MainWindowHost"), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

bool MainWindowHost::eventFilter(QObject *watched, QEvent *event)
{
    // The window's own layouts have placed the panels by now.
    if (watched == v_ && event->type() == QEvent::Resize)
        MainWindowResized();
    return QObject::eventFilter(watched, event);
}

QWidget *MainWindowHost::ControlPlayLayout()
{
    return v_->findChild<QWidget *>(QStringLiteral("ControlPlayLayout"));
}

QWidget *MainWindowHost::MainViewLayout()
{
    return v_->MainViewLayout();
}

void MainWindowHost::SetPaths(const QStringList &lines)
{
    v_->Paths()->setPlainText(lines.join(QLatin1Char('\n')));
}

void MainWindowHost::UpdateBooks()
{
    if (OpenTab *open = OpenTab::of(v_))
        open->UpdateBooks();
}

void MainWindowHost::TabControlLeftResize()
{
    v_->TabControlLeftResize();
}

void MainWindowHost::SetInitialLoadCfg()
{
    v_->SetInitialLoadCfg();
}

TabControl *MainWindowHost::control(layout::Pane pane) const
{
    switch (pane) {
    case layout::Pane::Right:
        return v_->TabControlRight();
    case layout::Pane::Bottom:
        return v_->TabControlBottom();
    case layout::Pane::Left:
        break;
    }
    return v_->TabControlLeft();
}

QWidget *MainWindowHost::paneWidget(layout::Pane pane) const
{
    switch (pane) {
    case layout::Pane::Right:
        return v_->Layout().PanelRight;
    case layout::Pane::Bottom:
        return v_->Layout().PanelBottom;
    case layout::Pane::Left:
        break;
    }
    return v_->Layout().PanelLeft;
}

CustomizationHost::Panels MainWindowHost::PanelState()
{
    Panels p;
    p.outer = v_->frameGeometry().size();
    p.client = v_->size();
    p.rightShown = !v_->Layout().PanelRight->isHidden();
    p.bottomShown = !v_->Layout().PanelBottom->isHidden();
    p.leftWidth = v_->Layout().PanelLeft->width();
    p.topHeight = v_->Layout().PanelTop->height();
    p.splitX = splitX_;
    p.splitY = splitY_;
    return p;
}

layout::PaneTabs MainWindowHost::Tabs(layout::Pane pane)
{
    layout::PaneTabs t;
    const TabControl *tc = control(pane);
    for (int i = 0; i < tc->count(); ++i) {
        const TabItem *item = tc->item(i);
        const auto *panel = qobject_cast<const TAppPanel *>(item->tagObject());
        const bool fixed = item == v_->UtilityTab() || item == v_->Layout().PlayTab;
        t.tabs.append({fixed, panel && panel->PanelKind == ptTreeView, item->isItemVisible(), !fixed && !panel});
    }
    t.active = tc->index();
    t.shown = !paneWidget(pane)->isHidden();
    return t;
}

void MainWindowHost::Arrange(DisplayArrangement arrangement, int split, const QList<layout::TabStep> &steps)
{
    QList<TabItem *> items[3];
    for (layout::Pane pane : {layout::Pane::Left, layout::Pane::Right, layout::Pane::Bottom}) {
        const TabControl *tc = control(pane);
        for (int i = 0; i < tc->count(); ++i)
            items[int(pane)].append(tc->item(i));
    }
    QWidget *view = v_->MainViewLayout();
    view->setUpdatesEnabled(false);
    switch (arrangement) {
    case daSideBySide:
        v_->Layout().PanelBottom->hide();
        v_->Layout().PanelRight->show();
        v_->Layout().PanelTop->setSizes({split, qMax(0, v_->Layout().PanelTop->width() - kSplitterSize - split)});
        splitX_ = split;
        break;
    case daOverUnder:
        v_->Layout().PanelRight->hide();
        v_->Layout().PanelBottom->show();
        v_->Layout().Splitter2->setSizes({split, qMax(0, v_->Layout().Splitter2->height() - kSplitterSize - split)});
        splitY_ = split;
        break;
    default:
        v_->Layout().PanelRight->hide();
        v_->Layout().PanelBottom->hide();
        break;
    }
    for (const layout::TabStep &s : steps) {
        TabItem *item = items[int(s.tab.pane)].value(s.tab.index);
        if (!item)
            continue;
        if (s.kind == layout::TabStep::Move)
            v_->ReParent(item, control(s.to));
        else if (TabControl *tc = item->tabControl())
            tc->setCurrentItem(item);
    }
    view->setUpdatesEnabled(true);
}

void MainWindowHost::PlaceTabStrips(PanelManagementOptions pm)
{
    TabControl::TabPosition where = TabControl::TabPosition::Top;
    if (pm == pmBottom)
        where = TabControl::TabPosition::Bottom;
    else if (pm == pmMenu || pm == pmMenuBottom)
        where = TabControl::TabPosition::None;
    for (TabControl *tc : {v_->TabControlLeft(), v_->TabControlRight(), v_->TabControlBottom()})
        tc->setTabPosition(where);
}

void MainWindowHost::ApplyMode()
{
    v_->ModeChange();
}

void MainWindowHost::ApplyFonts(const FontPlan &plan, const std::function<void(const QString &)> &at)
{
    const int f2 = pixels(layout::FontN(plan.size, 2));
    const QString family = plan.family;
    QFont tabFont = ToQFont(family, layout::FontN(plan.size, 1));
    tabFont.setBold(true);
    QFont labelFont = ToQFont(family, layout::FontN(plan.size, 1.45));
    labelFont.setBold(true);
    QFont retrieveFont = ToQFont(family, layout::FontN(plan.size, 1.45));
    const Anchors barAnchors = plan.controlTop ? (Anchors(Anchor::Left) | Anchor::Top | Anchor::Right)
                                               : (Anchors(Anchor::Left) | Anchor::Right | Anchor::Bottom);

    QMap<QString, QSizeF> measured{{QStringLiteral("Retrieve"), QSizeF()}};
    GetSizes(tabFont, measured);
    const QSizeF retrieve = measured.value(QStringLiteral("Retrieve"));

    for (TabControl *tc : {v_->TabControlLeft(), v_->TabControlRight(), v_->TabControlBottom()}) {
        const QString tcName = tc->objectName();
        at(QStringLiteral("ManageFontChange.") + tcName);
        if (tc == v_->TabControlLeft())
            v_->TabControlLeftResize();
        tc->setTabHeight(f2);
        tc->setTabFont(tabFont);
        for (int i = 0; i < tc->count(); ++i) {
            TabItem *item = tc->item(i);
            at(QStringLiteral("ManageFontChange.") + tcName + QLatin1Char('.') + item->name());
            auto *p = qobject_cast<TAppPanel *>(item->tagObject());
            if (!p || !p->pnControl || !p->pnData)
                continue;
            QList<QWidget *> buttons;
            for (QWidget *b : {static_cast<QWidget *>(p->btClose), static_cast<QWidget *>(p->btKeep),
                               static_cast<QWidget *>(p->btMenu)})
                if (b)
                    buttons << b;
            const int labelX = p->btLabel ? p->btLabel->x() : 0;
            const layout::PanelBar bar =
                layout::PanelBarLayout(p->width(), p->height(), f2, plan.controlTop, int(buttons.size()), labelX);
            p->pnControl->setGeometry(bar.control);
            setAnchors(p->pnControl, barAnchors);
            p->pnData->setGeometry(bar.data);
            setAnchors(p->pnData, kAnchorAll);
            for (int b = 0; b < buttons.size(); ++b) {
                buttons[b]->setGeometry(bar.buttons.at(b));
                setAnchors(buttons[b], Anchors(Anchor::Top) | Anchor::Right);
                if (auto *glyph = buttons[b]->findChild<PanelGlyph *>(QString(), Qt::FindDirectChildrenOnly)) {
                    glyph->setGeometry(buttons[b]->rect());
                    glyph->setImageIndex(glyph->imageIndex());
                }
            }
            if (p->btLabel) {
                p->btLabel->setFont(tabFont);
                p->btLabel->setGeometry(labelX, p->btLabel->y(), bar.labelWidth, qMax(1, f2 - 2));
                setAnchors(p->btLabel, Anchors(Anchor::Left) | Anchor::Top | Anchor::Right);
            }
            if (QTreeWidget *tv = p->GetTreeView()) {
                setTreeItemHeight(tv, layout::FontN(plan.size, 1.4));
                for (QPushButton *b : p->findChildren<QPushButton *>()) {
                    if (b->text() != QLatin1String("&Retrieve"))
                        continue;
                    b->setFont(retrieveFont);
                    b->resize(layout::TextFitSize(retrieve.width(), retrieve.height(), f2));
                }
            }
            if (RichView *rv = p->GetRichView())
                rv->setCopyFormats(plan.copyOptions);
        }
    }

    at(QStringLiteral("ManageFontChange.UtilityTab"));
    placeFixedBar(v_->Layout().UtilCtrlPanel, f2, plan.controlTop);
    v_->Layout().UtilityLabel->setFont(labelFont);
    at(QStringLiteral("ManageFontChange.PlayTab"));
    placeFixedBar(v_->Layout().PlayCtrlPanel, f2, plan.controlTop);
    v_->Layout().PlayLabel->setFont(labelFont);

    at(QStringLiteral("ManageFontChange.RVStylesLight"));
    ViewerStyles &styles = v_->Styles();
    styles.RVStylesLight = layout::SizedStyleSheet(styles.RVStylesLight, family, plan.size, plan.enlargeLinks);
    styles.RVStylesDark = layout::SizedStyleSheet(styles.RVStylesDark, family, plan.size, plan.enlargeLinks);

    at(QStringLiteral("ManageFontChange.ApplyRVStyles"));
    if (!v_->StyledViews().isEmpty() && layout::StyleSheetsFollow(plan.size)) {
        for (const QPointer<RichView> &rv : std::as_const(v_->StyledViews())) {
            if (!rv)
                continue;
            rv->setRichStyles(layout::SizedStyleSheet(rv->richStyles(), family, plan.size, plan.enlargeLinks));
            rv->format();
        }
    }

    at(QStringLiteral("ManageFontChange.ApplyTVFontResize"));
    // The font and rows a book's load gives its tree, so Save and a restart agree.
    const TreeFont loadFont = TreeFontFor(true, family, plan.size, plan.enlargeLinks);
    const QFont treeFont = ToQFont(loadFont.family, loadFont.size);
    for (Book *book : std::as_const(v_->Books())) {
        at(QStringLiteral("ManageFontChange.TVFontResize:%1, Books.Count:%2")
               .arg(QFileInfo(book->SourceFile).fileName())
               .arg(v_->Books().size()));
        auto *tab = qobject_cast<TabItem *>(book->HostTab);
        auto *p = tab ? qobject_cast<TAppPanel *>(tab->tagObject()) : nullptr;
        QTreeWidget *tv = p ? p->GetTreeView() : nullptr;
        if (!tv)
            continue;
        tv->setUpdatesEnabled(false);
        setTreeItemHeight(tv, TreeRowHeight(loadFont.size));
        if (ContentsTree *tree = ContentsTree::of(tv))
            tree->setTreeFont(treeFont);
        for (int i = 0; i < tv->topLevelItemCount(); ++i)
            setTreeFont(tv->topLevelItem(i), treeFont);
        tv->setUpdatesEnabled(true);
    }
}

void MainWindowHost::Customize()
{
    // The customize step ends with the status check; without kept tabs it starts here.
    if (KeptTabs *kept = KeptTabs::of(v_))
        kept->Customize();
    else if (UpdateStatusDuty *status = v_->peer<UpdateStatusDuty>())
        status->startStatusCheck();
}

void MainWindowHost::VideoDisplayStored()
{
    if (MediaPlayDuty *media = v_->peer<MediaPlayDuty>())
        media->closeMisplacedVideo();
}

void MainWindowHost::SetVolume(int volume)
{
    QList<QSlider *> bars{v_->Layout().tbVolume};
    if (ScriptPlay)
        if (auto *bar = ScriptPlay->findChild<QSlider *>(QStringLiteral("tbVolume")))
            bars << bar;
    for (QSlider *bar : bars) {
        if (!bar)
            continue;
        const QSignalBlocker quiet(bar);
        bar->setValue(volume);
    }
}

void MainWindowHost::Help(QObject *sender, const QString &topic)
{
    auto *control = qobject_cast<QWidget *>(sender);
    if (HelpDuty *help = v_->peer<HelpDuty>())
        help->showTopic(sender, topic, control ? control->window() : nullptr);
}

void MainWindowHost::MainWindowResized()
{
    if (Configuration && customization_) {
        switch (Configuration->DisplayOption) {
        case daBestFit:
            customization_->ManageDisplayChange(255, true);
            break;
        case daSideBySide:
            if (!v_->Layout().PanelRight->isHidden())
                keepSecondRoom(v_->Layout().PanelTop, v_->Layout().PanelLeft->width(),
                               v_->Layout().TabCtrlRect->width(), splitX_);
            break;
        case daOverUnder:
            if (!v_->Layout().PanelBottom->isHidden())
                keepSecondRoom(v_->Layout().Splitter2, v_->Layout().PanelTop->height(),
                               v_->Layout().TabCtrlRect->height(), splitY_);
            break;
        default:
            break;
        }
    }
    layoutPlayBar();
}

void MainWindowHost::keepSecondRoom(QSplitter *splitter, int firstSize, int extent, int &split)
{
    const int first = layout::KeepSecondPanelRoom(firstSize, extent);
    if (first == firstSize)
        return;
    splitter->setSizes({first, qMax(0, extent - kSplitterSize - first)});
    split = first;
}

void MainWindowHost::layoutPlayBar()
{
    auto *bar = v_->findChild<QWidget *>(QStringLiteral("Panel2"));
    if (!bar)
        return;
    auto *lbVol = bar->findChild<QWidget *>(QStringLiteral("lbVol"));
    auto *tbVolume = bar->findChild<QWidget *>(QStringLiteral("tbVolume"));
    auto *curTime = bar->findChild<QWidget *>(QStringLiteral("CurTime"));
    auto *tbPosition = bar->findChild<QWidget *>(QStringLiteral("tbPosition"));
    if (!lbVol || !tbVolume || !curTime || !tbPosition)
        return;
    v_->SetPlayBarSize(float(bar->width()), float(bar->height()));
    bar->setUpdatesEnabled(false);
    media::LayOutPlayBar(bar->width(), lbVol, tbVolume, curTime, tbPosition, 120);
    bar->setUpdatesEnabled(true);
}

void MainWindowHost::UpdateTab()
{
    if (UpdateStatusDuty *status = v_->peer<UpdateStatusDuty>())
        status->updateTab();
}

void MainWindowHost::PickFolders(const QString &caption, QLineEdit *edit, const QString &fileRegex,
                                 const QString &fileExts)
{
    if (DirectoryPickerWindow *picker = v_->peer<DirectoryPickerWindow>())
        picker->pickFolders(caption, edit, fileRegex, fileExts);
}

} // namespace qv
