// The main window as the engine's host: a chapter opens in a rich-text tab,
// the same selection again activates that tab, links in the tab open further
// tabs, web tabs or the shell, and a missing book is reported.
#include "viewer/reading/ViewerBookHost.h"

#include "ViewBookFixture.h"
#include "book/render/BookRender.h"
#include "book/render/ItemTagText.h"
#include "foundation/Configuration.h"
#include "foundation/IniStrings.h"
#include "foundation/ui/DisplayMemoForm.h"
#include "platform/core/Clock.h"
#include "platform/core/RichDocument.h"
#include "platform/ui/FakeServices.h"
#include "platform/ui/RichView.h"
#include "platform/ui/TabControl.h"
#include "tests/support/lib/ScopedFolders.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/main/ViewerTestAccess.h"

#include "tests/support/lib/RichItems.h"
#include "tests/viewer/ViewerFixture.h"
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QSet>

#include <gtest/gtest.h>

using namespace qv;
using qvtest::itemWithText;

namespace {

class ViewerHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        viewer = qvtest::makeViewer(fakes, 1000, 700);
        qvtest::showViewer(*viewer);
        // Chapter 1 has 31 verses, each ending in a link to "33", and chapter 2 has one web link
        // and one ext link; the tests open "17" for chapter 1 and reach chapter 2 through "33".
        QString s = QStringLiteral("@name Test Bible\n@abbrev KJV\n@tiers Books; Chapters\n= Genesis\n== 1\n");
        for (int v = 1; v <= 31; ++v)
            s += QStringLiteral("[%1] <p>In the beginning verse %1 <a=\"33\">next</a>\n").arg(v);
        s +=
            QStringLiteral("== 2\n[1] <p>Thus <a=\"https://a.test/page\">web</a> <a=\"exthttps://b.test/x\">ext</a>\n");
        ASSERT_TRUE(qvtest::viewBook(book, s));
        // Listing the book lets the viewer resolve links that name it.
        ViewerTestAccess::books(*viewer).append(&book);
        host = &BookHostOf(*viewer);
        // The host is looked up a second time to show it is one object owned by the viewer.
        EXPECT_EQ(&BookHostOf(*viewer), host);
    }
    void TearDown() override
    {
        // The list is emptied before the viewer goes, so it holds no pointer to the fixture's
        // book.
        ViewerTestAccess::books(*viewer).clear();
        qvtest::dropViewer(viewer);
    }
    // Rich-text panels of all tab controls.
    QList<TAppPanel *> richPanels() const
    {
        QList<TAppPanel *> out;
        // Panels marked Closing are skipped, so a tab closed with Ctrl+F4 no longer counts.
        for (TabControl *tc : {viewer->TabControlLeft(), viewer->TabControlRight(), viewer->TabControlBottom()})
            for (int i = 0; i < tc->count(); ++i)
                if (auto *p = qobject_cast<TAppPanel *>(tc->item(i)->tagObject()))
                    if (p->PanelKind == ptRichView && !p->Closing)
                        out << p;
        return out;
    }
    qvtest::ScopedFolders folders;
    ScopedFakeServices fakes;
    std::unique_ptr<TViewer> viewer;
    Book book;
    ViewerBookHost *host = nullptr; // owned by the viewer
};

} // namespace

TEST_F(ViewerHostTest, ChapterOpensInATabAndIsReused)
{
    BookRenderer r(book, host);
    QList<qint32> tags;
    WalkTreeTag(book, 17, tags);
    bool cancel = false;
    BookPanel *first = r.RVize({}, cancel, tags, 1, nullptr, -1, nullptr, true, true, true);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(richPanels().size(), 1);
    TAppPanel *p = richPanels().first();
    RichView *view = p->GetRichView();
    ASSERT_NE(view, nullptr);
    // Each of the 31 verses gives at least its text and its link, so more than 60 items means the
    // whole chapter was rendered.
    EXPECT_GT(view->richDocument().count(), 60);
    // The book tag joins the id "_1_" and the abbreviation KJV.
    EXPECT_EQ(RVFindBookTag(view->richDocument()), QStringLiteral("_1_:KJV"));
    // The first field of the Tags attribute records the selection, 17.
    EXPECT_EQ(p->Creation->attr.value(QStringLiteral("Tags")).section(u',', 0, 0), QStringLiteral("17"));

    // The same selection again activates that tab instead of making another.
    EXPECT_EQ(r.RVize({}, cancel, tags, 1, nullptr, -1, nullptr, true, true, true), first);
    EXPECT_EQ(richPanels().size(), 1);

    // Events are pumped so the window paints before it is grabbed.
    QApplication::processEvents();
    const QImage shot = viewer->grab().toImage();
    QSet<QRgb> colours;
    // Every fourth pixel is sampled; more than three distinct colours shows real painted content
    // rather than a blank window.
    for (int y = 0; y < shot.height(); y += 4)
        for (int x = 0; x < shot.width(); x += 4)
            colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 3);
}

TEST_F(ViewerHostTest, LinksInTheTabOpenBooksWebTabsAndTheShell)
{
    BookRenderer r(book, host);
    ASSERT_NE(r.FromJS(QStringLiteral("17")), nullptr);
    RichView *view = richPanels().first()->GetRichView();
    const RichDocument &d = view->richDocument();
    const int next = itemWithText(d, QStringLiteral("next"));
    ASSERT_GE(next, 0);
    RichPos pos;
    pos.item = next;
    // Emitting jump on the link's item follows the link as a click would.
    Q_EMIT view->jump(pos, 0);
    ASSERT_EQ(richPanels().size(), 2); // chapter 2 in a new tab
    RichView *second = richPanels().last()->GetRichView();
    const RichDocument &d2 = second->richDocument();

    pos.item = itemWithText(d2, QStringLiteral("ext"));
    ASSERT_GE(pos.item, 0);
    Q_EMIT second->jump(pos, 0);
    EXPECT_EQ(fakes.shell.opened, QStringList{"https://b.test/x"});

    pos.item = itemWithText(d2, QStringLiteral("web"));
    // A plain web link opens a web panel whose url attribute holds the address.
    Q_EMIT second->jump(pos, 0);
    bool web = false;
    for (TabControl *tc : {viewer->TabControlLeft(), viewer->TabControlRight(), viewer->TabControlBottom()})
        for (int i = 0; i < tc->count(); ++i)
            if (auto *p = qobject_cast<TAppPanel *>(tc->item(i)->tagObject()))
                if (p->PanelKind == ptWeb) {
                    web = true;
                    EXPECT_EQ(p->Creation->attr.value(QStringLiteral("url")), QStringLiteral("https://a.test/page"));
                }
    EXPECT_TRUE(web);

    // A link to a book that is not open is reported.
    ViewerTestAccess::books(*viewer).clear();
    RichDocument &doc = second->richDocument();
    // The tag names book ABC, which the message then names.
    doc.setItemTag(pos.item, QStringLiteral("vellik_ABC__7_:FromJS(\"17\")"));
    Q_EMIT second->jump(pos, 0);
    ASSERT_EQ(fakes.messages.shown.size(), 1);
    EXPECT_EQ(fakes.messages.shown[0].text,
              QStringLiteral("Unable to locate 'ABC', please open the resource and try the link again."));
}

TEST_F(ViewerHostTest, KeysInATab)
{
    BookRenderer r(book, host);
    ASSERT_NE(r.FromJS(QStringLiteral("17")), nullptr);
    TAppPanel *p = richPanels().first();
    RichView *view = p->GetRichView();
    RichPos pos;
    pos.item = itemWithText(view->richDocument(), QStringLiteral("next"));
    // The caret sits inside the link's text, so Enter follows that link.
    pos.offset = 1;
    ASSERT_TRUE(view->setCaret(pos));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(view, &enter);
    EXPECT_EQ(richPanels().size(), 2);
    // Ctrl+F4 closes the read-only tab.
    QKeyEvent close(QEvent::KeyPress, Qt::Key_F4, Qt::ControlModifier);
    // The key goes to the first view, so its panel p is the one marked Closing.
    QApplication::sendEvent(view, &close);
    EXPECT_TRUE(p->Closing);
}
