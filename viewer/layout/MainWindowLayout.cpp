/*
 * Applies the layout rules to the live viewer window. A settings change arrives through
 * ConfigurationEvents and runs the placement, paths, display, panel, mode, font and book steps in
 * that order. Each step records its name in the change, and each runs only when the one before
 * returned true. The viewer's resize events come through the event filter and keep room for the
 * second panel of the active splitter. Every step reads widgets into plain values (panelState,
 * tabs), asks the layout functions for a plan, then applies it to splitters, tab controls, panel
 * bars, fonts and style sheets. splitX_ and splitY_ hold the last splitter positions, set by user
 * drags, by arrange and by keepSecondRoom, and they feed the next split when no stored fraction
 * applies.
 */
#include "viewer/layout/MainWindowLayout.h"

#include "book/file/Book.h"
#include "book/file/BookLoader.h"
#include "foundation/IniStrings.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXINIFiles.h"
#include "foundation/TextRules.h"
#include "platform/ui/Anchors.h"
#include "platform/ui/RichView.h"
#include "platform/ui/TabControl.h"
#include "viewer/contents/ContentsPanelSteps.h"
#include "viewer/contents/ContentsTree.h"
#include "viewer/kept/KeptTabs.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/main/ViewerPeers.h"
#include "viewer/media/MediaPlay.h"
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

// std::lround rounds halves away from zero, so 12.5 becomes 13.
int pixels(double size)
{
    return int(std::lround(size));
}

// A fixed bar of a fixed tab goes to the top or the bottom of its tab's column.
void placeFixedBar(QWidget *bar, int height, bool top)
{
    // Without a box layout in the parent, only the height changes.
    bar->setFixedHeight(height);
    auto *box = bar->parentWidget() ? qobject_cast<QBoxLayout *>(bar->parentWidget()->layout()) : nullptr;
    if (!box)
        return;
    box->removeWidget(bar);
    // A negative index appends in QBoxLayout, so a bottom bar goes to the end of its column.
    box->insertWidget(top ? 0 : -1, bar);
}

void setTreeItemHeight(QTreeWidget *tv, double height)
{
    // Replaces the tree's whole style sheet with this one rule; the height is rounded with pixels.
    tv->setStyleSheet(QStringLiteral("QTreeView::item { height: %1px; }").arg(pixels(height)));
}

// Family and size only: a book title keeps its bold.
void setTreeFont(QTreeWidgetItem *item, const QFont &font)
{
    QFont f = item->font(0);
    f.setFamily(font.family());
    f.setPixelSize(font.pixelSize());
    item->setFont(0, f);
    // Recurses so every level of the tree takes the new family and size.
    for (int i = 0; i < item->childCount(); ++i)
        setTreeFont(item->child(i), font);
}

// The main window's stored splitter entries ([Forms] "Viewer", "Remember").
QStringList storedViewerSplitters()
{
    if (!UserIni)
        return {};
    const QString key = QStringLiteral("Viewer");
    // The stored value is prefixed with "Viewer=" so it parses as a whole entry. A missing user
    // ini, or a value that doesn't parse, gives an empty list, and StoredSplitFraction then finds
    // nothing.
    const auto node =
        IniString::FromString(key + QLatin1Char('=') + UserIni->ReadString(QStringLiteral("Forms"), key, QString()));
    return node ? node->attrs.value(QStringLiteral("Remember")) : QStringList();
}

} // namespace

MainWindowLayout::MainWindowLayout(TViewer *viewer) : ViewerDuty(viewer)
{
    TViewer *v = this->viewer();
    // The first panel keeps its size while the window is resized; the second takes the change.
    for (QSplitter *s : {v->Layout().PanelTop, v->Layout().Splitter2}) {
        // Not collapsible, so a drag can't shrink a panel away entirely.
        s->setHandleWidth(kSplitterSize);
        s->setChildrenCollapsible(false);
        s->setStretchFactor(0, 0);
        s->setStretchFactor(1, 1);
    }
    // The splitters' limits bound the reading panels; the left panel keeps
    // room for the Open tab's command row.
    v->Layout().PanelRight->setMinimumWidth(kPanelMinWidth);
    v->Layout().PanelTop->setMinimumHeight(kPanelMinHeight);
    v->Layout().PanelBottom->setMinimumHeight(kPanelMinHeight);
    // Drags keep splitX_ and splitY_ current, so an arrangement without a valid stored fraction
    // reuses the user's last position.
    connect(v->Layout().PanelTop, &QSplitter::splitterMoved, this, [this](int pos) { splitX_ = pos; });
    connect(v->Layout().Splitter2, &QSplitter::splitterMoved, this, [this](int pos) { splitY_ = pos; });
    // The filter receives the viewer's resize events; see eventFilter.
    v->installEventFilter(this);
    connect(&ConfigurationEvents::instance(), &ConfigurationEvents::settingsChanged, this,
            [this](SettingsChange *change) { applySettings(*change); });
}

void MainWindowLayout::applySettings(SettingsChange &change)
{
    TViewer *v = viewer();
    const StepMark at = [&change](const QString &step) { change.at = step; };
    // Start-up returns right after arranging. It skips the volume, the full settings steps,
    // SetInitialLoadCfg, Customize and the stored-video check.
    if (change.kind == SettingsChange::StartUp) {
        // All tabs gathered in one panel, then the configured arrangement.
        change.run(QStringLiteral("StartUp"), [&] {
            ManageDisplayChange(daOnePanel, false, at);
            if (Configuration && Configuration->DisplayOption != daOnePanel)
                ManageDisplayChange(Configuration->DisplayOption, false, at);
        });
        return;
    }
    if (change.volume)
        SetVolume(*change.volume);
    if (change.complete && Configuration) {
        const TConfiguration &c = *Configuration;
        // The && chain gates each step on the one before: a step returning false skips all later
        // steps. The code after the chain still runs. In the display step, 255 means the
        // configured option.
        change.run(QStringLiteral("Fill Configuration"), [&] { PlaceControlArea(c.ControlTop); }) &&
            change.run(QStringLiteral("History elements"),
                       [&] {
                           SetPaths(
                               config::linkKindLines(c.HYXAudio, c.HYXVideo, c.HYXDigital, c.HYXLicense, c.HYXImages));
                       }) &&
            change.run(QStringLiteral("ManageDisplayChange"), [&] { ManageDisplayChange(255, true, at); }) &&
            change.run(QStringLiteral("ManagePanelChange"), [&] { ManagePanelChange(); }) &&
            change.run(QStringLiteral("ManageModeChange"), [&] { ManageModeChange(); }) &&
            change.run(QStringLiteral("ManageFontChange"), [&] { ManageFontChange(PlanOf(c), at); }) &&
            change.run(QStringLiteral("UpdateBooks"), [&] {
                if (BookOpeningDuty *books = v->peer<BookOpeningDuty>())
                    books->updateBooks();
                v->TabControlLeftResize();
            });
    }
    // Runs after every change except start-up, whether or not the chain completed.
    v->SetInitialLoadCfg();
    if (change.firstFill)
        Customize();
    if (change.stored)
        VideoDisplayStored();
}

FontPlan MainWindowLayout::PlanOf(const TConfiguration &c)
{
    FontPlan plan;
    plan.family = c.Font.family;
    plan.size = c.Font.size;
    plan.enlargeLinks = c.EnlargeLinks;
    plan.controlTop = c.ControlTop;
    plan.copyOptions = c.CopyOptions;
    return plan;
}

bool MainWindowLayout::eventFilter(QObject *watched, QEvent *event)
{
    // The window's own layouts have placed the panels by now.
    if (watched == viewer() && event->type() == QEvent::Resize)
        MainWindowResized();
    // The event is passed on, so the viewer still handles its own resize.
    return QObject::eventFilter(watched, event);
}

// ---- the layout steps ----

QList<layout::TabStep> MainWindowLayout::planFor(DisplayArrangement arrangement) const
{
    using layout::Pane;
    // Each control is read fresh, so the plan's TabIds index the tabs as they stand now; arrange
    // captures them again before moving anything.
    return layout::PlanTabMoves(arrangement, tabs(Pane::Left), tabs(Pane::Right), tabs(Pane::Bottom));
}

void MainWindowLayout::ManageDisplayChange(quint8 type, bool customize, const StepMark &mark)
{
    // The mark is optional, and recursive calls pass it on unchanged.
    auto at = [&mark](const QString &step) {
        if (mark)
            mark(step);
    };
    switch (type) {
    // 255 resolves to the configured option, or to best fit without a configuration; a stored 255
    // is also written back as best fit. Recursive calls pass customize false, so Customize runs
    // once, after the outer switch.
    case 255: {
        quint8 setting = Configuration ? Configuration->DisplayOption : daBestFit;
        if (setting == 255) {
            setting = daBestFit;
            Configuration->DisplayOption = setting;
        }
        ManageDisplayChange(setting, false, mark);
        break;
    }
    case daBestFit: {
        const Panels p = panelState();
        // Decided from the client size; the split rules below use the frame size.
        ManageDisplayChange(layout::BestFit(p.client.width(), p.client.height()), false, mark);
        break;
    }
    case daSideBySide: {
        const Panels p = panelState();
        // When the current side-by-side layout stands, the switch is left with no change, but
        // Customize below still runs when asked for.
        if (layout::SideBySideStands(p.rightShown, p.leftWidth, p.outer.width()))
            break;
        // true selects the "VertSplit=" entry; over/under reads "HorzSplit=".
        const int x = layout::SideBySideSplit(p.outer.width(),
                                              layout::StoredSplitFraction(storedViewerSplitters(), true), p.splitX);
        arrange(daSideBySide, x, planFor(daSideBySide));
        break;
    }
    case daOverUnder: {
        const Panels p = panelState();
        if (layout::OverUnderStands(p.bottomShown, p.topHeight, p.outer.height()))
            break;
        at(QStringLiteral("OverUnder Read Forms:Viewer"));
        const QStringList remember = storedViewerSplitters();
        at(QStringLiteral("Set Viewer stuff"));
        const int y = layout::OverUnderSplit(p.outer.height(), layout::StoredSplitFraction(remember, false), p.splitY);
        arrange(daOverUnder, y, planFor(daOverUnder));
        break;
    }
    case daOnePanel:
        // One panel has no splitter, so the split of 0 is unused.
        arrange(daOnePanel, 0, planFor(daOnePanel));
        break;
    default:
        break;
    }
    if (customize) {
        at(QStringLiteral("Viewer.Customize"));
        Customize();
    }
}

void MainWindowLayout::ManagePanelChange()
{
    if (!Configuration)
        return;
    const PanelManagementOptions pm = Configuration->PanelManagement;
    // pmBottom puts the tabs at the bottom, pmMenu and pmMenuBottom hide them (None), and any
    // other value puts them on top; all three controls get the same position.
    TabControl::TabPosition where = TabControl::TabPosition::Top;
    if (pm == pmBottom)
        where = TabControl::TabPosition::Bottom;
    else if (pm == pmMenu || pm == pmMenuBottom)
        where = TabControl::TabPosition::None;
    TViewer *v = viewer();
    for (TabControl *tc : {v->TabControlLeft(), v->TabControlRight(), v->TabControlBottom()})
        tc->setTabPosition(where);
}

void MainWindowLayout::ManageModeChange()
{
    viewer()->ModeChange();
}

void MainWindowLayout::PlaceControlArea(bool controlTop)
{
    QWidget *control = viewer()->Layout().ControlPlayLayout;
    auto *outer = qobject_cast<QBoxLayout *>(viewer()->layout());
    // Nothing happens when the control area is not a direct item of the window's box layout.
    if (!control || !outer || outer->indexOf(control) < 0)
        return;
    // Only controlAtTop is used; the box computes the y positions itself.
    const ControlAreaPlacement p =
        qv::PlaceControlArea(controlTop, control->isVisible(), control->height(), viewer()->height());
    // The window's box lays out both areas: moving the control area by hand
    // would last only until its next layout pass.
    outer->removeWidget(control);
    // Index count after the removal appends the control area after the view area.
    outer->insertWidget(p.controlAtTop ? 0 : outer->count(), control);
}

void MainWindowLayout::SetPaths(const QStringList &lines)
{
    // Each entry becomes one line of the paths text.
    viewer()->Paths()->setPlainText(lines.join(QLatin1Char('\n')));
}

void MainWindowLayout::Customize()
{
    // The customize step ends with the status check; without kept tabs it starts here.
    if (KeptTabs *kept = KeptTabs::of(viewer()))
        kept->Customize();
    else if (UpdateStatusDuty *status = viewer()->peer<UpdateStatusDuty>())
        status->startStatusCheck();
}

void MainWindowLayout::VideoDisplayStored()
{
    if (MediaPlayDuty *media = viewer()->peer<MediaPlayDuty>())
        media->closeMisplacedVideo();
}

void MainWindowLayout::SetVolume(int volume)
{
    if (QSlider *bar = viewer()->Layout().tbVolume) {
        // The blocker stops the slider from emitting valueChanged, so handlers connected to it
        // don't run for a volume that came from the settings.
        const QSignalBlocker quiet(bar);
        bar->setValue(volume);
    }
    if (MediaPlay *media = MediaPlay::of(viewer()))
        if (ExternalPlayWindow *window = media->playWindow())
            window->showVolume(volume);
}

// ---- the panels ----

TabControl *MainWindowLayout::control(layout::Pane pane) const
{
    // Left, and any value outside the three panes, falls through to the left control; paneWidget
    // maps panes the same way.
    switch (pane) {
    case layout::Pane::Right:
        return viewer()->TabControlRight();
    case layout::Pane::Bottom:
        return viewer()->TabControlBottom();
    case layout::Pane::Left:
        break;
    }
    return viewer()->TabControlLeft();
}

QWidget *MainWindowLayout::paneWidget(layout::Pane pane) const
{
    switch (pane) {
    case layout::Pane::Right:
        return viewer()->Layout().PanelRight;
    case layout::Pane::Bottom:
        return viewer()->Layout().PanelBottom;
    case layout::Pane::Left:
        break;
    }
    return viewer()->Layout().PanelLeft;
}

MainWindowLayout::Panels MainWindowLayout::panelState() const
{
    const TViewer *v = viewer();
    Panels p;
    // outer includes the window frame and client is the widget's own size. BestFit uses the client
    // size, while the stand and split rules use the outer size.
    p.outer = v->frameGeometry().size();
    p.client = v->size();
    p.rightShown = !v->Layout().PanelRight->isHidden();
    p.bottomShown = !v->Layout().PanelBottom->isHidden();
    p.leftWidth = v->Layout().PanelLeft->width();
    p.topHeight = v->Layout().PanelTop->height();
    p.splitX = splitX_;
    p.splitY = splitY_;
    return p;
}

layout::PaneTabs MainWindowLayout::tabs(layout::Pane pane) const
{
    const TViewer *v = viewer();
    layout::PaneTabs t;
    const TabControl *tc = control(pane);
    for (int i = 0; i < tc->count(); ++i) {
        const TabItem *item = tc->item(i);
        const auto *panel = qobject_cast<const TAppPanel *>(item->tagObject());
        const bool fixed = item == v->UtilityTab() || item == v->Layout().PlayTab;
        // fixed marks the utility and play tabs, contents marks a tree-view panel, and pending
        // marks a non-fixed tab with no panel tag yet, which keeps it in its control.
        t.tabs.append({fixed, panel && panel->PanelKind == ptTreeView, item->isItemVisible(), !fixed && !panel});
    }
    t.active = tc->index();
    t.shown = !paneWidget(pane)->isHidden();
    return t;
}

void MainWindowLayout::arrange(DisplayArrangement arrangement, int split, const QList<layout::TabStep> &steps)
{
    TViewer *v = viewer();
    // Items are captured before any step, so each TabId, which names a tab by its position before
    // the first step, still finds its tab after earlier moves have reordered the controls.
    QList<TabItem *> items[3];
    for (layout::Pane pane : {layout::Pane::Left, layout::Pane::Right, layout::Pane::Bottom}) {
        const TabControl *tc = control(pane);
        for (int i = 0; i < tc->count(); ++i)
            items[int(pane)].append(tc->item(i));
    }
    QWidget *view = v->MainViewLayout();
    // Updates are paused so the hides, resizes and tab moves repaint once at the end.
    view->setUpdatesEnabled(false);
    switch (arrangement) {
    case daSideBySide:
        v->Layout().PanelBottom->hide();
        v->Layout().PanelRight->show();
        // The second size is the splitter's width less the handle and the first size, never below
        // 0.
        v->Layout().PanelTop->setSizes({split, qMax(0, v->Layout().PanelTop->width() - kSplitterSize - split)});
        // Recorded here as well, so later splits and resizes start from the applied position.
        splitX_ = split;
        break;
    case daOverUnder:
        v->Layout().PanelRight->hide();
        v->Layout().PanelBottom->show();
        v->Layout().Splitter2->setSizes({split, qMax(0, v->Layout().Splitter2->height() - kSplitterSize - split)});
        splitY_ = split;
        break;
    default:
        v->Layout().PanelRight->hide();
        v->Layout().PanelBottom->hide();
        break;
    }
    for (const layout::TabStep &s : steps) {
        // QList::value gives a null pointer for an index out of range, so a step naming a missing
        // tab is skipped.
        TabItem *item = items[int(s.tab.pane)].value(s.tab.index);
        if (!item)
            continue;
        // Activate looks up the control the tab is in now, which may differ from the one it
        // started in.
        if (s.kind == layout::TabStep::Move)
            v->ReParent(item, control(s.to));
        else if (TabControl *tc = item->tabControl())
            tc->setCurrentItem(item);
    }
    view->setUpdatesEnabled(true);
}

// ---- fonts ----

void MainWindowLayout::ManageFontChange(const FontPlan &plan, const StepMark &mark)
{
    auto at = [&mark](const QString &step) {
        if (mark)
            mark(step);
    };
    TViewer *v = viewer();
    // F2 in whole pixels sets the tab height, each panel's control bar and the two fixed bars.
    const int f2 = pixels(layout::FontN(plan.size, 2));
    const QString family = plan.family;
    // Tabs and panel labels use F1 bold, the fixed tabs' labels F1.45 bold, and the Retrieve
    // buttons F1.45 regular.
    QFont tabFont = ToQFont(family, layout::FontN(plan.size, 1));
    tabFont.setBold(true);
    QFont labelFont = ToQFont(family, layout::FontN(plan.size, 1.45));
    labelFont.setBold(true);
    QFont retrieveFont = ToQFont(family, layout::FontN(plan.size, 1.45));
    // The bars stay on the top or the bottom edge, matching plan.controlTop, and stretch with the
    // width.
    const Anchors barAnchors = plan.controlTop ? (Anchors(Anchor::Left) | Anchor::Top | Anchor::Right)
                                               : (Anchors(Anchor::Left) | Anchor::Right | Anchor::Bottom);

    // Measured in the font the button draws it in, or the larger text outgrows it.
    QMap<QString, QSizeF> measured{{QStringLiteral("Retrieve"), QSizeF()}};
    // Only "Retrieve" is measured, and that one size serves every Retrieve button below.
    GetSizes(retrieveFont, measured);
    const QSizeF retrieve = measured.value(QStringLiteral("Retrieve"));

    for (TabControl *tc : {v->TabControlLeft(), v->TabControlRight(), v->TabControlBottom()}) {
        const QString tcName = tc->objectName();
        at(QStringLiteral("ManageFontChange.") + tcName);
        // The left control is resized before its tabs take the new height.
        if (tc == v->TabControlLeft())
            v->TabControlLeftResize();
        tc->setTabHeight(f2);
        tc->setTabFont(tabFont);
        for (int i = 0; i < tc->count(); ++i) {
            TabItem *item = tc->item(i);
            at(QStringLiteral("ManageFontChange.") + tcName + QLatin1Char('.') + item->name());
            auto *p = qobject_cast<TAppPanel *>(item->tagObject());
            // Tabs without a panel, or whose panel lacks its control or data part, keep their
            // layout.
            if (!p || !p->pnControl || !p->pnData)
                continue;
            QList<QWidget *> buttons;
            // Missing buttons are left out, so the ones present close up toward the right edge in
            // close, keep, menu order.
            for (QWidget *b : {static_cast<QWidget *>(p->btClose), static_cast<QWidget *>(p->btKeep),
                               static_cast<QWidget *>(p->btMenu)})
                if (b)
                    buttons << b;
            // The label keeps its x and y and only its width and height change, so it ends 1
            // before the leftmost button.
            const int labelX = p->btLabel ? p->btLabel->x() : 0;
            // Computed from the panel's current size; the anchors set next keep each part in place
            // as the panel resizes.
            const layout::PanelBar bar =
                layout::PanelBarLayout(p->width(), p->height(), f2, plan.controlTop, int(buttons.size()), labelX);
            p->pnControl->setGeometry(bar.control);
            setAnchors(p->pnControl, barAnchors);
            p->pnData->setGeometry(bar.data);
            setAnchors(p->pnData, kAnchorAll);
            for (int b = 0; b < buttons.size(); ++b) {
                buttons[b]->setGeometry(bar.buttons.at(b));
                setAnchors(buttons[b], Anchors(Anchor::Top) | Anchor::Right);
                // Only a direct child glyph is refitted to fill its button.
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
                // Tree rows in panels are F1.4 high.
                setTreeItemHeight(tv, layout::FontN(plan.size, 1.4));
                for (QPushButton *b : p->findChildren<QPushButton *>()) {
                    // Matched by the caption with its mnemonic ampersand, so other push buttons
                    // keep their size.
                    if (b->text() != QLatin1String("&Retrieve"))
                        continue;
                    b->setFont(retrieveFont);
                    // Height is the larger of the text height and F2 - 2, and width adds the text
                    // width to it.
                    b->resize(layout::TextFitSize(retrieve.width(), retrieve.height(), f2));
                }
            }
            if (RichView *rv = p->GetRichView())
                rv->setCopyFormats(plan.copyOptions);
        }
    }

    at(QStringLiteral("ManageFontChange.UtilityTab"));
    placeFixedBar(v->Layout().UtilCtrlPanel, f2, plan.controlTop);
    v->Layout().UtilityLabel->setFont(labelFont);
    at(QStringLiteral("ManageFontChange.PlayTab"));
    placeFixedBar(v->Layout().PlayCtrlPanel, f2, plan.controlTop);
    v->Layout().PlayLabel->setFont(labelFont);

    at(QStringLiteral("ManageFontChange.RVStylesLight"));
    ViewerStyles &styles = v->Styles();
    // Both the light and the dark sheet are sized, so whichever is used later already carries the
    // font.
    styles.RVStylesLight = layout::SizedStyleSheet(styles.RVStylesLight, family, plan.size, plan.enlargeLinks);
    styles.RVStylesDark = layout::SizedStyleSheet(styles.RVStylesDark, family, plan.size, plan.enlargeLinks);

    at(QStringLiteral("ManageFontChange.ApplyRVStyles"));
    // Views already styled are sized only when sheets follow the size. Each is sized from its own
    // current sheet, and because sizes come from the configured size, repeated font changes don't
    // compound.
    if (!v->StyledViews().isEmpty() && layout::StyleSheetsFollow(plan.size)) {
        for (const QPointer<RichView> &rv : std::as_const(v->StyledViews())) {
            // The QPointer is null once its view has been destroyed.
            if (!rv)
                continue;
            // Formats the view again.
            rv->setRichStyles(layout::SizedStyleSheet(rv->richStyles(), family, plan.size, plan.enlargeLinks));
        }
    }
    // The other windows' inputs take the tabs' sizes and copy as they do.
    if (StyledWindows *inputs = v->peer<StyledWindows>()) {
        for (RichView *rv : inputs->styledViews()) {
            // Copy formats change even when the sheets don't follow the size.
            if (layout::StyleSheetsFollow(plan.size))
                rv->setRichStyles(layout::SizedStyleSheet(rv->richStyles(), family, plan.size, plan.enlargeLinks));
            rv->setCopyFormats(plan.copyOptions);
        }
    }

    at(QStringLiteral("ManageFontChange.ApplyTVFontResize"));
    // The font and rows a book's load gives its tree, so Save and a restart agree.
    const TreeFont loadFont = TreeFontFor(true, family, plan.size, plan.enlargeLinks);
    const QFont treeFont = ToQFont(loadFont.family, loadFont.size);
    for (Book *book : std::as_const(v->Books())) {
        // The mark names the book's file and the book count, so a failing book can be told apart.
        at(QStringLiteral("ManageFontChange.TVFontResize:%1, Books.Count:%2")
               .arg(QFileInfo(book->SourceFile).fileName())
               .arg(v->Books().size()));
        // A book without a host tab, a panel or a tree view is skipped.
        auto *tab = qobject_cast<TabItem *>(book->HostTab);
        auto *p = tab ? qobject_cast<TAppPanel *>(tab->tagObject()) : nullptr;
        QTreeWidget *tv = p ? p->GetTreeView() : nullptr;
        if (!tv)
            continue;
        // Updates are paused while every item's font changes, then the tree repaints once.
        tv->setUpdatesEnabled(false);
        setTreeItemHeight(tv, TreeRowHeight(loadFont.size));
        if (ContentsTree *tree = ContentsTree::of(tv))
            tree->setTreeFont(treeFont);
        for (int i = 0; i < tv->topLevelItemCount(); ++i)
            setTreeFont(tv->topLevelItem(i), treeFont);
        tv->setUpdatesEnabled(true);
    }
}

// ---- resizing ----

void MainWindowLayout::MainWindowResized()
{
    TViewer *v = viewer();
    if (Configuration) {
        switch (Configuration->DisplayOption) {
        case daBestFit:
            // In best fit, every resize resolves the arrangement again and, with customize true,
            // runs Customize too.
            ManageDisplayChange(255, true);
            break;
        case daSideBySide:
            // Room is kept only while the second panel is shown, and the extent is TabCtrlRect's
            // width (or height below), not the window's.
            if (!v->Layout().PanelRight->isHidden())
                keepSecondRoom(v->Layout().PanelTop, v->Layout().PanelLeft->width(), v->Layout().TabCtrlRect->width(),
                               splitX_);
            break;
        case daOverUnder:
            if (!v->Layout().PanelBottom->isHidden())
                keepSecondRoom(v->Layout().Splitter2, v->Layout().PanelTop->height(), v->Layout().TabCtrlRect->height(),
                               splitY_);
            break;
        default:
            break;
        }
    }
    // The play bar lays out its own controls when it is resized.
    if (QWidget *bar = v->Layout().Panel2; bar && MediaPlay::of(v))
        v->SetPlayBarSize(float(bar->width()), float(bar->height()));
}

void MainWindowLayout::keepSecondRoom(QSplitter *splitter, int firstSize, int extent, int &split)
{
    const int first = layout::KeepSecondPanelRoom(firstSize, extent);
    // An unchanged first size means the second panel already has room, so no setSizes runs and
    // split stays.
    if (first == firstSize)
        return;
    // With extent 1000 and a first size of 800, the first becomes 750 and the second gets the rest
    // after the handle; split then records 750.
    splitter->setSizes({first, qMax(0, extent - kSplitterSize - first)});
    split = first;
}

} // namespace qv
