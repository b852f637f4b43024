// Hovering over links in a reading tab of the real main window, with real
// mouse moves: a link shows the hand and its hover text as the tooltip (a web
// link its address, a footnote marker its note), a book link no tooltip.
#include "ViewBookFixture.h"
#include "book/render/BookRender.h"
#include "platform/ui/RichView.h"
#include "platform/ui/TabControl.h"
#include "tests/support/lib/RichItems.h"
#include "tests/support/lib/ScopedFolders.h"
#include "tests/viewer/ViewerFixture.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/reading/ViewerBookHost.h"

#include <QTest>
#include <QToolTip>

using namespace qv;
using qvtest::itemWithText;

namespace {

class LinkHoverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        viewer = qvtest::makeViewer(fakes, 1200, 800);
        qvtest::showViewer(*viewer);
        viewer->activateWindow();
        QApplication::setActiveWindow(viewer.get());
    }
    void TearDown() override
    {
        QToolTip::hideText();
        qvtest::dropViewer(viewer);
    }
    // Where item shows on the view's viewport; null point when nowhere.
    static QPoint whereItemShows(RichView *view, int item)
    {
        QWidget *vp = view->viewport();
        for (int y = 2; y < vp->height(); y += 2)
            for (int x = 2; x < vp->width(); x += 2) {
                const RichPos p = view->posAt(QPoint(x, y));
                if (p.isValid() && p.item == item && p.cells.isEmpty())
                    return QPoint(x + 1, y);
            }
        return {};
    }
    // Moves the mouse onto the item and waits for what a person would see.
    QString hoverOver(RichView *view, int item, Qt::CursorShape *shape)
    {
        const QPoint at = whereItemShows(view, item);
        EXPECT_FALSE(at.isNull()) << "item " << item << " shows nowhere";
        QToolTip::hideText();
        qvtest::waitFor([] { return !QToolTip::isVisible(); });
        QWidget *vp = view->viewport();
        TipAsked asked(vp);
        QTest::mouseMove(vp, at - QPoint(1, 0));
        QTest::mouseMove(vp, at);
        *shape = vp->cursor().shape();
        // The view answers the tooltip request as it handles it: once it has
        // been asked, a tooltip shows now or not at all.
        EXPECT_TRUE(qvtest::waitFor([&] { return asked.seen; }));
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }
    // Notes the tooltip request the application sends a widget once the
    // mouse has rested on it.
    struct TipAsked : QObject {
        explicit TipAsked(QWidget *w) : widget(w) { w->installEventFilter(this); }
        ~TipAsked() override { widget->removeEventFilter(this); }
        bool eventFilter(QObject *, QEvent *e) override
        {
            seen = seen || e->type() == QEvent::ToolTip;
            return false;
        }
        QWidget *widget;
        bool seen = false;
    };

    qvtest::ScopedFolders folders;
    ScopedFakeServices fakes;
    std::unique_ptr<TViewer> viewer;
};

} // namespace

TEST_F(LinkHoverTest, LinksShowTheHandAndTheirHoverText)
{
    Book book;
    ASSERT_TRUE(
        qvtest::viewBook(book, QStringLiteral("@name Hover Book\n@abbrev HB\n@tiers Books; Chapters\n"
                                              "= Genesis\n== 1\n"
                                              "[1] Read <a=\"exthttps://example.test/page?x=1\">the page</a> now\n"
                                              "[2] A note{fn:*|First line <i>of it</i>} here\n"
                                              "[3] Go <a=\"33\">onward</a>\n"
                                              "== 2\n[1] Next\n")));
    BookRenderer r(book, &BookHostOf(*viewer));
    ASSERT_NE(r.FromJS(QStringLiteral("17")), nullptr);
    qvtest::settle();
    TAppPanel *panel = nullptr;
    for (TabControl *tc : {viewer->TabControlLeft(), viewer->TabControlRight(), viewer->TabControlBottom()})
        for (int i = 0; i < tc->count(); ++i)
            if (auto *p = qobject_cast<TAppPanel *>(tc->item(i)->tagObject()); p && p->PanelKind == ptRichView)
                panel = p;
    ASSERT_TRUE(panel);
    qobject_cast<TabItem *>(panel->parentWidget())
        ->tabControl()
        ->setCurrentItem(qobject_cast<TabItem *>(panel->parentWidget()));
    qvtest::settle();
    RichView *view = panel->GetRichView();
    ASSERT_TRUE(view);
    const RichDocument &doc = view->richDocument();

    struct Case {
        const char *item;
        const char *hint; // empty: no tooltip
        bool hand;
    } const cases[] = {
        {"the page", "https://example.test/page?x=1", true},
        // the marker is no jump while the notes are hidden, yet shows its note
        {"[1]", "First line of it", false},
        {"onward", "", true},
        {"now", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        const int item = itemWithText(doc, QString::fromUtf8(c.item), 0, qvtest::ItemMatch::Starting);
        ASSERT_GE(item, 0);
        Qt::CursorShape shape = Qt::ArrowCursor;
        const QString tip = hoverOver(view, item, &shape);
        EXPECT_EQ(shape == Qt::PointingHandCursor, c.hand);
        if (*c.hint)
            EXPECT_TRUE(tip.contains(QString::fromUtf8(c.hint).toHtmlEscaped())) << tip.toStdString();
        else
            EXPECT_EQ(tip, QString());
    }
}
