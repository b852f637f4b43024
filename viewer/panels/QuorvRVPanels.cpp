// Panels and tabs: NewPanel, the finders, the panel buttons, fitting of the
// Retrieve buttons, footnotes, styles of the views.
#include "foundation/TextRules.h"
#include "viewer/contents/ContentsPanelSteps.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/panels/PanelRules.h"
#include "viewer/styles/StyleRules.h"

#include "book/contents/QXTreeViewItem.h"
#include "foundation/Configuration.h"
#include "foundation/ErrorLog.h"
#include "foundation/IniStrings.h"
#include "foundation/ui/DisplayMemoForm.h"
#include "foundation/ui/ImageUnit.h"
#include "platform/net/WebClient.h"
#include "platform/net/WebProfiles.h"
#include "platform/ui/Anchors.h"
#include "platform/ui/Palettes.h"
#include "platform/ui/RichView.h"
#include "platform/ui/TabControl.h"
#include "platform/ui/WebView.h"
#include "viewer/main/ViewerClock.h"
#include "viewer/main/ViewerServices.h"
#include "viewer/reading/ViewerBookHost.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>
#include <stdexcept>

namespace qv {

// ---- panel buttons ----

PanelGlyph::PanelGlyph(QWidget *parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    // Clicks fall through the picture to the PanelButton beneath it, whose mouseReleaseEvent emits
    // clicked.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PanelGlyph::setImageIndex(int index)
{
    index_ = index;
    // Without Data only the index is stored and the label keeps whatever picture it had.
    if (Data) {
        // The picture is drawn at the label's smaller side, at least 8 pixels, so callers set the
        // glyph's geometry before its index to get the right size.
        const int side = qMax(8, qMin(width(), height()));
        // One-ink pictures take the bar's text colour, so they read in any style.
        const QColor ink =
            ReadableInk(palette().color(QPalette::WindowText), palette().color(QPalette::Window), kGlyphContrast);
        setPixmap(Data->Picture(index, side, ink));
    }
}

void PanelGlyph::changeEvent(QEvent *e)
{
    QLabel::changeEvent(e);
    // A palette change redraws the picture so its ink follows the new text colour; index -1 means
    // no picture was ever set.
    if (e->type() == QEvent::PaletteChange && index_ >= 0)
        setImageIndex(index_);
}

PanelButton::PanelButton(QWidget *parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
}

PanelGlyph *PanelButton::glyph() const
{
    // Only a direct child counts, and the first one found is taken, so a glyph nested deeper is
    // not the button's.
    return findChild<PanelGlyph *>(QString(), Qt::FindDirectChildrenOnly);
}

void PanelButton::mouseReleaseEvent(QMouseEvent *e)
{
    // Clicked fires only when the left button is released inside the button, so dragging off
    // before releasing cancels the click.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        Q_EMIT clicked();
}

void PanelButton::enterEvent(QEnterEvent *)
{
    Q_EMIT entered();
}

void PanelButton::leaveEvent(QEvent *)
{
    Q_EMIT left();
}

// ---- the panel ----

TAppPanel::TAppPanel(QWidget *owner, std::shared_ptr<IniString> creation, PanelType kind)
    : QWidget(owner), dtCreated(GetNow()), Creation(std::move(creation)), PanelKind(kind)
{}

TAppPanel::~TAppPanel() = default;

void TAppPanel::EndRun()
{
    // The count never goes below zero, so an EndRun without a matching BeginRun leaves it at zero.
    if (busy_ > 0)
        --busy_;
    // The last run to end queues a tab closed meanwhile, since CloseClick leaves a busy panel
    // unqueued; with no Viewer nothing is queued.
    if (busy_ == 0 && Closing && Viewer)
        if (auto *ti = qobject_cast<TabItem *>(parentWidget()))
            Viewer->CloseAfter(ti);
}

namespace {
template <class T>
T *childTwoLevels(const QWidget *panel)
{
    // Direct children are searched first, then grandchildren, so a view inside the panel's data
    // area (a child of the panel) is found; nothing deeper is looked at.
    for (QObject *c : panel->children()) {
        if (auto *t = qobject_cast<T *>(c))
            return t;
    }
    for (QObject *c : panel->children())
        for (QObject *cc : c->children())
            if (auto *t = qobject_cast<T *>(cc))
                return t;
    return nullptr;
}
} // namespace

QTreeWidget *TAppPanel::GetTreeView() const
{
    // Only tree panels answer, so a tree widget inside a panel of another kind is never returned.
    return PanelKind == ptTreeView ? childTwoLevels<QTreeWidget>(this) : nullptr;
}

RichView *TAppPanel::GetRichView() const
{
    // Rich, search and reference panels are searched; ptClosed is not among them, although
    // NewPanel gives it a rich view too.
    if (PanelKind != ptRichView && PanelKind != ptSearch && PanelKind != ptReference)
        return nullptr;
    return childTwoLevels<RichView>(this);
}

WebBrowserHost::WebBrowserHost(QWidget *parent) : QWidget(parent)
{
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    // The light viewer fetches the page alone, through our web client, while
    // the main window waits: Escape there, the tab's close button, Ctrl+F4
    // with the tab current, or closing the program ends the call. The tab
    // is held busy meanwhile, so a close takes it apart only once the call
    // is over.
    WebPageFetch fetch = [this](const QUrl &url, QString &html, QString &error) {
        // Only http and https are fetched; any other scheme fails with this message before a
        // request is made.
        if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) {
            error = QStringLiteral("Only web addresses are shown.");
            return false;
        }
        QPointer<TAppPanel> panel;
        // The nearest TAppPanel among the ancestors; a browser outside any panel fetches with no
        // end controls, no close key and no busy hold.
        for (QWidget *w = parentWidget(); w && !panel; w = w->parentWidget())
            panel = qobject_cast<TAppPanel *>(w);
        WebOptions options = WebProfiles::webPage();
        options.window = window();
        // The client asks stop while it waits, so setting the panel's Closing ends the call.
        options.stop = [panel] { return panel && panel->Closing; };
        bool closeKey = false;
        if (panel) {
            options.ends.controls = {panel->btClose};
            // Ctrl+F4 ends the call only when this tab is the current one of its tab control;
            // closeKey records that the call ended that way.
            options.ends.key = [panel, &closeKey](QKeyCombination key) {
                auto *ti = panel ? qobject_cast<TabItem *>(panel->parentWidget()) : nullptr;
                closeKey = key == QKeyCombination(Qt::ControlModifier, Qt::Key_F4) && ti && ti->tabControl() &&
                           ti->tabControl()->currentItem() == ti;
                return closeKey;
            };
            // Held busy so a close during the fetch leaves the tab for EndRun to queue rather than
            // taking it apart under the running call.
            panel->BeginRun();
        }
        WebClient client(options);
        const bool ok = client.getText(url.toString(), html);
        // After a Ctrl+F4 end the tab is closed as if its close button were clicked; this runs
        // before EndRun, so CloseClick sees the panel busy and leaves it, and EndRun then queues
        // it.
        if (panel && closeKey && Viewer && panel->btClose)
            Viewer->CloseClick(panel->btClose);
        if (panel)
            panel->EndRun();
        if (!ok)
            error = client.lastError();
        return ok;
    };
    // The engine is asked for only when the configuration sets UseEdge; fetch serves the light
    // viewer.
    view_ = makeWebView(Configuration && Configuration->UseEdge, std::move(fetch), this);
    view_->setObjectName(QStringLiteral("WebView"));
    l->addWidget(view_);
}

void WebBrowserHost::setAddress(const QString &address)
{
    address_ = address;
    view_->load(QUrl(address));
}

WebBrowserHost *TAppPanel::GetBrowser() const
{
    return PanelKind == ptWeb ? findChild<WebBrowserHost *>() : nullptr;
}

// ---- sizes and fonts ----

double TViewer::fontsize(double modifier) const
{
    // Without a configuration the base size is 12. Worked: a configured size of 10 with modifier 2
    // gives FontSizeRule(20).
    const double size = Configuration ? Configuration->Font.size : 12.0;
    return FontSizeRule(size * modifier);
}

// Falls back to Arial when there is no configuration or its family is empty.
QFont TViewer::ConfiguredFont() const
{
    // In pixels, as the layout step's tab font is: a title keeps its size when
    // a save applies the fonts again.
    return ToQFont(Configuration && !Configuration->Font.family.isEmpty() ? Configuration->Font.family
                                                                          : QStringLiteral("Arial"),
                   fontsize(1));
}

QString TViewer::GetUniqueTabName(const QString &base, int &index) const
{
    // A name counts as taken when any tab of the three controls shows it as text; index starts the
    // probe and ends at the number used.
    const TabControl *controls[] = {TabControlLeft(), TabControlRight(), TabControlBottom()};
    return UniqueTabName(base, index, [&](const QString &candidate) {
        for (const TabControl *tc : controls)
            for (int i = 0; i < tc->count(); ++i)
                if (tc->item(i)->text() == candidate)
                    return true;
        return false;
    });
}

TabControl *TViewer::TabControlFor(PanelType panel) const
{
    // Tree panels always go left; other kinds go right when that panel shows, else bottom when it
    // shows, else left.
    switch (PanelTabSide(panel, !frame_.PanelRight->isHidden(), !frame_.PanelBottom->isHidden())) {
    case TabSide::Right:
        return TabControlRight();
    case TabSide::Bottom:
        return TabControlBottom();
    case TabSide::Left:
        break;
    }
    return TabControlLeft();
}

// ---- NewPanel ----

TAppPanel *TViewer::NewPanel(std::shared_ptr<IniString> creation, const QString &name, const QString &shortnameIn,
                             PanelType panel, QPointer<TabItem> &firstti, TabItem *usetab, bool keepable)
{
    // stage records the last step entered so a failure report can name where it stopped;
    // newPanelStageHook, when set, sees every step.
    int stage = 1;
    TabControl *tc = nullptr;
    TabItem *ti = nullptr;
    TAppPanel *p = nullptr;
    auto enter = [&](int s) {
        stage = s;
        if (panels_.newPanelStageHook)
            panels_.newPanelStageHook(s);
    };
    try {
        enter(1);
        // Worked: "ABR~ABR 1:2" is shown on the tab as "ABR~1:2", while the label at step 9 shows
        // the full name.
        const QString shortname = RewriteShortName(shortnameIn);

        enter(2);
        // A reused tab stays in its own control; a new one goes to the control TabControlFor picks
        // for this kind of panel.
        if (usetab) {
            ti = usetab;
            tc = usetab->tabControl();
            if (!tc)
                throw std::runtime_error("The tab to reuse is in no tab control");
        } else {
            tc = TabControlFor(panel);
            ti = new TabItem;
            tc->addItem(ti);
        }

        enter(3);
        // The tab fills the control below its tab strip, with its height held at zero or more.
        ti->setGeometry(0, tc->tabHeight(), tc->width(), qMax(0, tc->height() - tc->tabHeight()));
        ti->show();
        {
            // Tab texts: the settings font, bold, never elided or wrapped.
            QFont tabFont = ConfiguredFont();
            tabFont.setBold(true);
            tc->setTabFont(tabFont);
        }
        ti->setText(DoubleAmpersands(shortname)); // the tab strip takes "&" as an accelerator mark
        // The first tab of an open: set by the first call that finds firstti empty and kept for
        // later calls through the caller's reference.
        if (firstti.isNull())
            firstti = ti;

        enter(4);
        {
            const QString base = QStringLiteral("TabItem_") + AsciiAlnum(shortname);
            // Up to count + 10 candidates are tried. A name another tab holds is refused; a reused
            // tab's current name is refused too, so it gets a new one; setName may refuse as well.
            // If none is accepted the tab keeps its name and no error is raised.
            FirstAcceptedName(base, tc->count() + 10, [&](const QString &candidate) {
                if (usetab && ti->name() == candidate)
                    return false;
                for (int i = 0; i < tc->count(); ++i)
                    if (tc->item(i) != ti && tc->item(i)->name() == candidate)
                        return false;
                return ti->name() == candidate || ti->setName(candidate);
            });
        }

        enter(5);
        p = new TAppPanel(ti, creation, panel);
        p->bKeepable = keepable;
        {
            const QString base = QStringLiteral("TAppPanel_") + AsciiAlnum(shortname);
            // The tab's other children's names are taken, so a reused tab's old panel, still its
            // child, keeps the new panel's name distinct. If every candidate is taken pname is
            // empty.
            QSet<QString> taken;
            for (const QObject *c : ti->children())
                if (c != p)
                    taken << c->objectName();
            const QString pname = FirstAcceptedName(
                base, tc->count() + 10, [&](const QString &candidate) { return !taken.contains(candidate); });
            p->setObjectName(pname);
        }

        enter(6);
        // A reused tab already has its layout; a new one gets a margin-free column.
        if (!ti->layout()) {
            auto *l = new QVBoxLayout(ti);
            l->setContentsMargins(0, 0, 0, 0);
        }
        ti->layout()->addWidget(p);
        p->setGeometry(ti->rect());
        p->show();
        // The tag object is how the finders, the Retrieve fitting and the close path get from a
        // tab to its panel.
        ti->setTagObject(p);

        enter(7);
        tc->setCurrentItem(ti);

        enter(8);
        p->Creation = creation;
        p->PanelKind = panel;
        const QString P = p->objectName();
        // W and H are at least 1 even when the panel has no size yet, so the geometry below stays
        // defined.
        const int W = qMax(p->width(), 1);
        const int H = qMax(p->height(), 1);
        // F2, F4 and F6 are the font size times two, four and six, rounded: the bar's height and
        // the offsets of the buttons from the right edge. Worked: if fontsize(2) rounds to 24, the
        // bar is 24 high and the data area starts at y 24.
        const int F2 = int(std::lround(fontsize(2)));
        const int F4 = int(std::lround(fontsize(4)));
        const int F6 = int(std::lround(fontsize(6)));
        // Without a configuration the control bar goes on top.
        const bool controlTop = Configuration ? Configuration->ControlTop : true;
        p->pnControl = new QWidget(p);
        p->pnControl->setObjectName(P + QStringLiteral("_Control"));
        p->pnData = new QWidget(p);
        p->pnData->setObjectName(P + QStringLiteral("_Data"));
        // The anchors keep the bar at its edge across the full width as the panel resizes, while
        // the data area follows all four sides.
        if (controlTop) {
            p->pnControl->setGeometry(0, 0, W, F2);
            p->pnData->setGeometry(0, F2, W, qMax(0, H - F2));
            setAnchors(p->pnControl, Anchors(Anchor::Left) | Anchor::Top | Anchor::Right);
        } else {
            p->pnData->setGeometry(0, 0, W, qMax(0, H - F2));
            p->pnControl->setGeometry(0, qMax(0, H - F2), W, F2);
            setAnchors(p->pnControl, Anchors(Anchor::Left) | Anchor::Right | Anchor::Bottom);
        }
        setAnchors(p->pnData, kAnchorAll);
        p->pnControl->show();
        p->pnData->show();

        enter(9);
        p->btLabel = new QLabel(p->pnControl);
        p->btLabel->setObjectName(P + QStringLiteral("_Label"));
        p->btLabel->setTextFormat(Qt::PlainText);
        // The label stops F6 short of the right edge, the room the three buttons take.
        p->btLabel->setGeometry(1, 1, qMax(0, W - F6), F2);
        QFont labelFont = ConfiguredFont();
        labelFont.setBold(true);
        p->btLabel->setFont(labelFont);
        p->btLabel->setWordWrap(false);
        p->btLabel->setText(name); // plain text: every "&" shows
        setAnchors(p->btLabel, Anchors(Anchor::Left) | Anchor::Top | Anchor::Right);
        p->btLabel->show();

        auto makeButton = [&](const QString &suffix, int x, int picture, PanelGlyph *&glyph) {
            auto *b = new PanelButton(p->pnControl);
            b->setObjectName(P + suffix);
            // Buttons are squares two pixels smaller than the bar's height, at least 1, anchored
            // to the top right so they move with the right edge.
            b->setGeometry(x, 1, qMax(1, F2 - 2), qMax(1, F2 - 2));
            setAnchors(b, Anchors(Anchor::Top) | Anchor::Right);
            glyph = new PanelGlyph(b);
            glyph->setObjectName(P + suffix + QStringLiteral("Glyph"));
            glyph->setGeometry(b->rect());
            // The glyph's geometry is set before its index, since setImageIndex draws at the
            // glyph's size.
            glyph->setImageIndex(picture);
            b->show();
            return b;
        };

        enter(10);
        // Close sits at the right end: x is W + 1 - F2 and its width F2 - 2, so it ends at W - 1.
        p->btClose = makeButton(QStringLiteral("_Close"), W + 1 - F2, TData::ExitImage, p->btCloseGlyph);
        // Each handler captures its own button, so CloseClick and the hover handlers find the
        // panel from it.
        connect(p->btClose, &PanelButton::clicked, this, [this, b = p->btClose] { CloseClick(b); });
        connect(p->btClose, &PanelButton::entered, this, [this, b = p->btClose] { MyMouseEnter(b); });
        connect(p->btClose, &PanelButton::left, this, [this, b = p->btClose] { MyMouseLeave(b); });

        enter(11);
        if (keepable) {
            // Keep stands one bar height left of close and starts unpressed.
            p->btKeep = makeButton(QStringLiteral("_Keep"), W + 1 - F4, TData::KeepNo, p->btKeepGlyph);
            p->KeepPressed = false;
            connect(p->btKeep, &PanelButton::clicked, this, [this, p] {
                if (KeptTabsDuty *kept = peer<KeptTabsDuty>())
                    kept->keepClick(p);
            });
            connect(p->btKeep, &PanelButton::entered, this, [this, b = p->btKeep] { MyMouseEnter(b); });
            connect(p->btKeep, &PanelButton::left, this, [this, b = p->btKeep] { MyMouseLeave(b); });
        }

        enter(12);
        // Menu comes left of keep, or takes keep's place when the panel cannot be kept; it starts
        // with no picture (-1), and step 15 sets it.
        p->btMenu = makeButton(QStringLiteral("_Menu"), keepable ? W + 1 - F6 : W + 1 - F4, -1, p->btMenuGlyph);
        connect(p->btMenu, &PanelButton::clicked, this, [this, b = p->btMenu] {
            if (PanelMenuDuty *menus = peer<PanelMenuDuty>())
                menus->menuClick(b);
        });

        enter(13);
        p->btFootnotes = new QPushButton(p->pnControl);
        p->btFootnotes->setObjectName(P + QStringLiteral("_Footnotes"));
        p->btFootnotes->hide();
        connect(p->btFootnotes, &QPushButton::clicked, this, [this, b = p->btFootnotes] { btFootnotesClick(b); });

        enter(15);
        p->btMenuGlyph->setObjectName(P + QStringLiteral("_MenuGlyph"));
        p->btMenuGlyph->setImageIndex(TData::MenuImage);
        p->btFollow = new QPushButton(p->pnControl);
        // btFollow and btCopySelection keep fixed names rather than the panel prefix, so they
        // carry the same name in every panel.
        p->btFollow->setObjectName(QStringLiteral("btFollow"));
        p->btFollow->hide();
        connect(p->btFollow, &QPushButton::clicked, this,
                [this, b = p->btFollow] { BookHostOf(*this).RichViewFollowLink(b); });

        enter(16);
        // The data area's children use its local coordinates, starting at 0, 0.
        const QRect data = QRect(QPoint(0, 0), p->pnData->size());
        switch (panel) {
        case ptWeb: {
            auto *wb = new WebBrowserHost(p->pnData);
            wb->setObjectName(P + QStringLiteral("_WB"));
            wb->setGeometry(data);
            setAnchors(wb, kAnchorAll);
            wb->show();
            break;
        }
        case ptRichView:
        case ptSearch:
        case ptReference:
        // A ptClosed panel is built as a rich view panel too, with the copy button.
        case ptClosed: {
            p->btCopySelection = new QPushButton(p->pnControl);
            p->btCopySelection->setObjectName(QStringLiteral("btCopySelection"));
            p->btCopySelection->setEnabled(true);
            p->btCopySelection->hide();
            connect(p->btCopySelection, &QPushButton::clicked, this, [this, b = p->btCopySelection] {
                if (PanelMenuDuty *menus = peer<PanelMenuDuty>())
                    menus->copySelection(b);
            });
            enter(17);
            auto *rv = new RichView(p->pnData);
            rv->setObjectName(P + QStringLiteral("_RV"));
            // The view starts two pixels down and is two pixels narrower and shorter than the data
            // area.
            rv->setGeometry(0, 2, qMax(0, data.width() - 2), qMax(0, data.height() - 2));
            setAnchors(rv, kAnchorAll);
            if (Configuration)
                rv->setCopyFormats(Configuration->CopyOptions);
            rv->setShowHidden(!(Configuration && Configuration->HideFootnotes));
            // The current styles are cloned in before the view shows; the document is only
            // reformatted when it has content.
            RVStyleClone(rv);
            // Every rich view of the window follows its links through the one dispatcher.
            BookHostOf(*this).InstallLinkHandlers(rv);
            rv->show();
            enter(18);
            rv->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            rv->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            rv->setReadOnly(true);
            rv->moveCursor(QTextCursor::Start);
            // Listed so a mode change reclones its style and CloseClick can drop it.
            panels_.rvs.append(rv);
            break;
        }
        case ptTreeView: {
            p->btLabel->move(p->btLabel->x(), F2);
            // The file name starts as the display name; ViewerLoadHost::newPanel sets the real one
            // afterwards.
            p->Filename = name;
            auto *tv = new QTreeWidget(p->pnData);
            tv->setObjectName(P + QStringLiteral("_TV"));
            tv->setGeometry(data);
            tv->setHeaderHidden(true);
            tv->setSelectionMode(QAbstractItemView::ExtendedSelection);
            // Worked: rows are 1.06 times fontsize(1.81) with EnlargeLinks, else fontsize(1.45);
            // if that gives 20, rows are lround(21.2) = 21 pixels high.
            const double itemH =
                (Configuration && Configuration->EnlargeLinks ? fontsize(1.81) : fontsize(1.45)) * 1.06;
            tv->setStyleSheet(QStringLiteral("QTreeView::item { height: %1px; }").arg(int(std::lround(itemH))));
            // The window filters the tree's keys, so Ctrl+F4 in the tree closes the panel.
            tv->installEventFilter(this);
            setAnchors(tv, kAnchorAll);
            tv->show();
            break;
        }
        }

        enter(20);
        // ProcMsgs lets pending events run, so other loads may make their panels before this call
        // returns.
        ProcMsgs();
        // Counted only on success; a failure report shows the count reached.
        ++panels_.NewPanelCount;
        return p;
    } catch (const std::exception &e) {
        // On failure p may be a half-built panel or null; it is returned as it is after the
        // report.
        newPanelFailure(stage, name, QString::fromUtf8(e.what()), tc, ti, p);
    } catch (...) {
        newPanelFailure(stage, name, QStringLiteral("Unknown exception"), tc, ti, p);
    }
    return p;
}

void TViewer::newPanelFailure(int stage, const QString &name, const QString &message, TabControl *tc, TabItem *ti,
                              TAppPanel *panel)
{
    QPlainTextEdit *memo = nullptr;
    bool usedInfo = false;
    // The error text goes into the new panel itself once it is the tab's tag object, else into the
    // shared memo window, else nowhere but the error box.
    if (ti && panel && ti->tagObject() == panel) {
        // Made on the tab and then moved onto the panel, which it covers.
        memo = new QPlainTextEdit(ti);
        memo->setObjectName(QStringLiteral("NewPanelError"));
        memo->setReadOnly(true);
        memo->setParent(panel);
        memo->setGeometry(panel->rect());
        setAnchors(memo, kAnchorAll);
        memo->show();
    } else if (DisplayMemo) {
        memo = DisplayMemo->Memo1;
        DisplayMemo->setWindowTitle(QStringLiteral("Error caught"));
        memo->clear();
        usedInfo = true;
    }
    QStringList lines;
    lines << QStringLiteral("While attempting to load: ") + name
          << QStringLiteral("Last TAG:%1  NewPanel count:%2").arg(stage).arg(panels_.NewPanelCount)
          << QStringLiteral("Error: ") + message;
    // From stage 3 the tab control is known, so its tabs are listed; from stage 4 the tab itself
    // is checked.
    if (stage >= 3) {
        if (tc && (tc == TabControlLeft() || tc == TabControlRight() || tc == TabControlBottom())) {
            lines << QStringLiteral("TTabControl:%1  TabCount:%2").arg(tc->objectName()).arg(tc->count());
            for (int i = 0; i < tc->count(); ++i)
                lines << QStringLiteral("  %1  TTabItem:%2").arg(i + 1).arg(tc->item(i)->name());
        } else {
            lines << QStringLiteral("TTabControl is broken");
        }
    }
    if (stage >= 4) {
        if (tc && ti && tc->indexOf(ti) >= 0)
            lines << QStringLiteral("TTabItem: %1").arg(ti->name());
        else
            lines << QStringLiteral("TTabItem is broken");
    }
    lines << QStringLiteral("*** Unable to create new tabs!!!") << QStringLiteral("*** Please EXIT and RESTART")
          << QStringLiteral("*** ") + QCoreApplication::applicationName() + QStringLiteral(" (") + GetVersion() +
                 QStringLiteral(")");
    if (memo)
        for (const QString &l : lines)
            memo->appendPlainText(l);
    // ForceExit makes the error box show once; later failures still fill their memo.
    if (!panels_.ForceExit) {
        panels_.ForceExit = true;
        ShowErr(QStringLiteral("NewPanel error\r\n") + (memo ? memo->toPlainText() : lines.join(QLatin1Char('\n'))));
    }
    if (usedInfo)
        DisplayMemo->show();
}

// ---- finders ----

bool TViewer::FindPanel(const IniString *creation, const QString &, const QString &, PanelType panel, TabItem *&ti)
{
    ti = nullptr;
    TabControl *tc = TabControlFor(panel);
    // Searched from the last tab back, so the newest match wins; closing panels and panels whose
    // name lacks the NewPanel prefix are passed over.
    for (int i = tc->count() - 1; i >= 0; --i) {
        TabItem *item = tc->item(i);
        auto *p = qobject_cast<TAppPanel *>(item->tagObject());
        if (!p || p->PanelKind != panel || p->Closing || !p->objectName().startsWith(QLatin1String("TAppPanel_")))
            continue;
        const IniString *mine = p->Creation.get();
        if (!mine || !creation)
            continue;
        // Only two Show creations with the same Tags and the same Book attribute match; name and
        // short name are not compared.
        if (mine->name != QLatin1String("Show") || creation->name != QLatin1String("Show"))
            continue;
        if (!mine->attr.contains(QStringLiteral("Tags")) || !creation->attr.contains(QStringLiteral("Tags")))
            continue;
        if (mine->attr.value(QStringLiteral("Tags")) != creation->attr.value(QStringLiteral("Tags")))
            continue;
        // the same tags in another book are another reading
        if (mine->attr.value(QStringLiteral("Book")) != creation->attr.value(QStringLiteral("Book")))
            continue;
        ti = item;
        return true;
    }
    return false;
}

namespace {
bool isOneOf(const QObject *o, std::initializer_list<const QMetaObject *> wanted)
{
    for (const QMetaObject *m : wanted)
        if (o->metaObject()->inherits(m))
            return true;
    return false;
}
// Depth first in child order: a child is tested before its own children, and extra, when given,
// must accept it too.
bool firstDescendant(QObject *obj, std::initializer_list<const QMetaObject *> wanted, QObject *&found,
                     const std::function<bool(QObject *)> &extra)
{
    for (QObject *c : obj->children()) {
        if (isOneOf(c, wanted) && (!extra || extra(c))) {
            found = c;
            return true;
        }
        if (firstDescendant(c, wanted, found, extra))
            return true;
    }
    return false;
}
} // namespace

bool TViewer::FindType(QObject *obj, std::initializer_list<const QMetaObject *> wanted, QObject *&found)
{
    found = nullptr;
    // FindType looks at obj and then up its parents, never down.
    for (QObject *o = obj; o; o = o->parent())
        if (isOneOf(o, wanted)) {
            found = o;
            return true;
        }
    return false;
}

bool TViewer::FindChild(QObject *obj, std::initializer_list<const QMetaObject *> wanted, QObject *&found,
                        bool allowself)
{
    found = nullptr;
    if (!obj)
        return false;
    if (allowself && isOneOf(obj, wanted)) {
        found = obj;
        return true;
    }
    // obj itself counts only with allowself; otherwise the first matching descendant is taken.
    return firstDescendant(obj, wanted, found, nullptr);
}

bool TViewer::FindChild(QObject *obj, std::initializer_list<const QMetaObject *> wanted, QObject *&found,
                        const QString &like, Comparison comp)
{
    found = nullptr;
    if (!obj)
        return false;
    auto matches = [&](QObject *o) {
        const QString n = o->objectName();
        switch (comp) {
        case StartsWith:
            return n.startsWith(like);
        case EndsWith:
            return n.endsWith(like);
        case Contains:
            return n.contains(like);
        }
        return false;
    };
    // Here obj itself is always tested, under the same name condition as its descendants.
    if (isOneOf(obj, wanted) && matches(obj)) {
        found = obj;
        return true;
    }
    return firstDescendant(obj, wanted, found, matches);
}

bool TViewer::FindChildren(QObject *obj, std::initializer_list<const QMetaObject *> wanted, QList<QObject *> &list,
                           bool allowself)
{
    if (!obj)
        return false;
    const qsizetype before = list.size();
    if (allowself && isOneOf(obj, wanted))
        list.append(obj);
    std::function<void(QObject *)> walk = [&](QObject *o) {
        for (QObject *c : o->children()) {
            if (isOneOf(c, wanted))
                list.append(c);
            walk(c);
        }
    };
    walk(obj);
    // True only when something was added; entries already in list stay.
    return list.size() > before;
}

// ---- Retrieve buttons, reparenting, names ----

void TViewer::TabControlLeftResize()
{
    if (!Configuration)
        return;
    // c, the font size rounded up, is the padding on each side of the Retrieve text.
    const int c = int(std::ceil(fontsize(1)));
    for (int i = 0; i < TabControlLeft()->count(); ++i) {
        TabItem *ti = TabControlLeft()->item(i);
        auto *p = qobject_cast<TAppPanel *>(ti->tagObject());
        if (!p || !p->btRetrieveRV || !p->btMenu)
            continue;
        // In the button's own font: a save draws it larger than the configured one.
        QMap<QString, QSizeF> q{{QStringLiteral("Retrieve"), QSizeF()}};
        GetSizes(p->btRetrieveRV->font(), q);
        const double w = q.value(QStringLiteral("Retrieve")).width();
        // room is the gap from the Retrieve button's left edge to the menu button, less 2.
        const int room = int(std::floor(p->btMenu->x() - p->btRetrieveRV->x())) - 2;
        // Worked: text 60 wide and c 12 ask for 84; with room 70 the width is 70 and the text
        // stays centred; with room 50 the width is 50, less than 60, so the text is left-aligned.
        const int width = qMin(room, int(w) + 2 * c);
        if (width != p->btRetrieveRV->width()) {
            p->btRetrieveRV->resize(width, p->btRetrieveRV->height());
            if (TabControlLeft()->currentItem() == ti)
                ti->update();
        }
        p->btRetrieveRV->setStyleSheet(width < w ? QStringLiteral("text-align: left;") : QString());
    }
    // The load indicator spans from x 8 to two pixels before the utility menu, inset two pixels at
    // the top and bottom.
    loading_.LoadRect->setGeometry(8, 2, qMax(0, utility_.UtilityMenu->x() - 10),
                                   qMax(0, utility_.UtilCtrlPanel->height() - 4));
}

void TViewer::ReParent(TabItem *ti, TabControl *tc)
{
    // Moves the tab only when it sits in another control or in none.
    if (ti && tc && ti->tabControl() != tc)
        TabControl::moveItem(ti, tc);
}

void TViewer::RVSetName(RichView *rv, const QString &tabname)
{
    // A panel's view sits in its data area; the panel's label names the tab's
    // content, so that is the one that takes the name.
    QObject *found = nullptr;
    if (!rv || !FindType(rv, {&TAppPanel::staticMetaObject}, found))
        return;
    auto *p = static_cast<TAppPanel *>(found);
    if (p->btLabel)
        p->btLabel->setText(tabname);
}

// ---- styles ----

void TViewer::RVStyleClone(RichView *rv)
{
    if (!rv)
        return;
    rv->setRichStyles(styles_.current());
    // An empty document is not reformatted; FollowStyleInTables is given the dark-style flag.
    if (!rv->richDocument().isEmpty()) {
        FollowStyleInTables(rv->richDocument(), styles_.StyleDark);
        rv->format();
    }
}

void TViewer::ModeChange()
{
    ViewerStyles::ModeSeams seams;
    if (SettingsWindow *settings = peer<SettingsWindow>()) {
        // Without a settings window the mode list and selection seams are left unset.
        seams.modeList = [settings] { return settings->modeList(); };
        seams.selectMode = [settings](const QString &mode) { settings->selectMode(mode); };
    }
    seams.apply = [](const QByteArray &b) { return ApplyPresentationStyle(b); };
    seams.applyDefault = [] { ApplyDefaultPresentationStyle(); };
    // Reclones every rich view of this window that still exists, then those of the other styled
    // windows.
    seams.recloneAll = [this] {
        for (const QPointer<RichView> &rv : panels_.rvs)
            if (rv)
                RVStyleClone(rv);
        if (StyledWindows *others = peer<StyledWindows>())
            for (RichView *rv : others->styledViews())
                RVStyleClone(rv);
    };
    styles_.ModeChange(Configuration, seams);
}

// ---- footnotes and hover pictures ----

void TViewer::btFootnotesClick(QObject *sender)
{
    // From a panel's footnote button: toggles hidden text in that panel's view and formats it
    // again.
    if (auto *button = qobject_cast<QPushButton *>(sender)) {
        QObject *found = nullptr;
        if (!FindType(button, {&TAppPanel::staticMetaObject}, found))
            return;
        if (RichView *rv = static_cast<TAppPanel *>(found)->GetRichView()) {
            rv->setShowHidden(!rv->showHidden());
            rv->format();
        }
        return;
    }
    // From an action: does the same for the current tab of each visible tab control whose panel
    // has a rich view and a footnote button.
    if (qobject_cast<QAction *>(sender)) {
        const struct {
            TabControl *tc;
            QWidget *host;
        } controls[] = {{TabControlLeft(), frame_.PanelLeft},
                        {TabControlRight(), frame_.PanelRight},
                        {TabControlBottom(), frame_.PanelBottom}};
        for (const auto &c : controls) {
            if (c.host->isHidden())
                continue;
            TabItem *ti = c.tc->currentItem();
            auto *p = ti ? qobject_cast<TAppPanel *>(ti->tagObject()) : nullptr;
            if (!p || !p->GetRichView())
                continue;
            if (p->btFootnotes)
                btFootnotesClick(p->btFootnotes);
        }
    }
}

void TViewer::MyMouseEnter(QObject *sender)
{
    auto *b = qobject_cast<PanelButton *>(sender);
    PanelGlyph *g = b ? b->glyph() : nullptr;
    if (!g)
        return;
    // Hover swaps keep and exit pictures for their pressed form; other pictures, such as the
    // menu's, stay as they are.
    if (g->imageIndex() == TData::KeepNo || g->imageIndex() == TData::KeepYes)
        g->setImageIndex(TData::KeepPress);
    else if (g->imageIndex() == TData::ExitImage)
        g->setImageIndex(TData::ExitPress);
}

void TViewer::MyMouseLeave(QObject *sender)
{
    auto *b = qobject_cast<PanelButton *>(sender);
    PanelGlyph *g = b ? b->glyph() : nullptr;
    if (!g)
        return;
    // On leave the keep picture returns to the state KeepPressed holds; a button outside any panel
    // shows unpressed.
    if (g->imageIndex() == TData::KeepPress) {
        QObject *found = nullptr;
        const bool pressed =
            FindType(b, {&TAppPanel::staticMetaObject}, found) && static_cast<TAppPanel *>(found)->KeepPressed;
        g->setImageIndex(pressed ? TData::KeepYes : TData::KeepNo);
    } else if (g->imageIndex() == TData::ExitPress) {
        g->setImageIndex(TData::ExitImage);
    }
}

void TViewer::FollowStyles(RichView *view)
{
    RVStyleClone(view);
    // Added to panels_.rvs so a later mode change restyles it too.
    panels_.rvs.append(view);
}

} // namespace qv
