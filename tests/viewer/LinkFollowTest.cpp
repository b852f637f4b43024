// Following links in a real rich view: where each kind of link goes, the
// Follow Link command over a selection, and the reading keys.
#include "viewer/reading/LinkFollow.h"
#include "ViewBookFixture.h"
#include "book/file/Book.h"
#include "book/file/BookLoad.h"
#include "book/render/ItemTagText.h"
#include "book/writer/BookSource.h"
#include "book/writer/BookWriter.h"
#include "foundation/IniStrings.h"
#include "platform/core/RichDocument.h"
#include "platform/core/RichStyles.h"
#include "platform/ui/RichView.h"
#include "viewer/reading/RichViewBookPanel.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace qv;

namespace {

// A host whose FindPanel never finds a panel, so each book link goes through NewPanel. NewPanel
// owns every view and panel it makes in the two vectors, which lets a test count views to see that
// a link opened a new tab.
struct Host : BookHost {
    std::vector<std::unique_ptr<RichView>> views;
    std::vector<std::unique_ptr<RichViewBookPanel>> panels;
    BookPanel *FindPanel(const IniString &, const QString &, const QString &) override { return nullptr; }
    BookPanel *NewPanel(const IniString &, const QString &, const QString &) override
    {
        views.push_back(std::make_unique<RichView>());
        panels.push_back(std::make_unique<RichViewBookPanel>(views.back().get()));
        return panels.back().get();
    }
    void RVSetName(BookPanel *, const QString &) override {}
    BookRenderSettings RenderSettings() const override { return {HyxRefrain::hyxrFirst, QString(), QString()}; }
    QSize PictureSize(const QByteArray &b) const override { return DecodedPictureSize(b); }
};

// Sets up a loaded book, a formatted read-only view of ten tagged items and hooks that log each
// outcome into calls as a prefixed string. The tests compare these logged lists in order.
struct Fixture {
    Book book;
    Host host;
    RichView view;
    LinkFollowHooks hooks;
    QStringList calls;

    Fixture()
    {
        // The abbreviation VB is what the link tags below name, and the second test falls back on
        // it.
        qvtest::viewBook(book, QStringLiteral("@name View\n@abbrev VB\n= One\n[1] a\n= Two\n[1] b\n"));

        view.setRichStyles(RichStyleSheet::standard(false));
        RichDocument doc;
        // addText returns the new item's index, and the tag is set on that index; the trailing
        // numbers below are the indices the tests pass to at().
        auto add = [&doc](const char *text, int style, const QString &tag) {
            const int i = doc.addText(QString::fromUtf8(text), style, -1);
            doc.setItemTag(i, tag);
        };
        add("", 0, itemtag::kBook + QStringLiteral("_1_:VB"));                             // 0
        add("head", 8, QStringLiteral("vellik_VB__1_:FromJS(\"17\")"));                    // 1
        add(" plain ", 0, QString());                                                      // 2
        add("bold", 1, QString());                                                         // 3
        add("web", 8, QStringLiteral("vellik_VB__1_:FromJS(\"https://a.test/x\")"));       // 4
        // Style 44 marks a footnote marker: while hidden text is not shown, this link is skipped,
        // as FollowLinkTakesTheFirstLinkOfTheSelection checks.
        add("[1]", 44, QStringLiteral("vellik_VB__1_:FromJS(\"https://a.test/hidden\")")); // 5
        // QQ names no book in hooks.books, so following it logs the "Unable to locate" message
        // instead of opening anything.
        add("gone", 8, QStringLiteral("vellik_QQ__9_:FromJS(\"5\")"));                     // 6
        // A tag with no book part carrying "Key:CtrlSA" reaches hooks.command with the two
        // characters 'S' and 'A', which is logged as "cmd SA".
        add("cmd", 8, QStringLiteral("vellik:FromJS(\"Key:CtrlSA\")"));                    // 7
        add("file", 8, QStringLiteral("vellik_VB__1_:FromJS(\"file:///m/a.mp3\")"));       // 8
        add("bad", 8, QStringLiteral("vellik_VB__1_:FromJS(\"https://\")"));               // 9
        view.setRichDocument(doc);
        // Hidden text is switched off before format() so the first layout already leaves the
        // footnote marker out.
        view.setShowHidden(false); // footnotes hidden, as a tab starts
        view.format();
        view.setReadOnly(true);

        hooks.books = [this] { return QList<Book *>{&book}; };
        hooks.host = [this]() -> BookHost * { return &host; };
        hooks.openReq = [this](const QString &t, links::OpenType) { calls << "req " + t; };
        hooks.openUrl = [this](const QString &t, links::OpenType) { calls << "url " + t; };
        hooks.command = [this](QChar l, QChar x) { calls << QStringLiteral("cmd %1%2").arg(l).arg(x); };
        hooks.inform = [this](const QString &m) { calls << "msg " + m; };
        hooks.closeTab = [this](RichView *) { calls << "close tab"; };
        hooks.closeWindow = [this](RichView *) { calls << "close window"; };
    }
    // The default offset 1 puts the position inside the item's text rather than at its start;
    // selections pass 0 to start at an item's first character.
    static RichPos at(int item, int offset = 1)
    {
        RichPos p;
        p.item = item;
        p.offset = offset;
        return p;
    }
};

} // namespace

TEST(LinkFollow, EachKindOfLinkGoesToItsPlace)
{
    Fixture f;
    // Items 9 and 2 log nothing, so six follows give only four entries; item 8's file URL goes
    // through openReq, not openUrl.
    for (int i : {4, 6, 7, 8, 9, 2})
        FollowItemLink(&f.view, Fixture::at(i), links::OpenType::otLogic, f.hooks);
    EXPECT_EQ(f.calls, (QStringList{"url https://a.test/x",
                                    "msg Unable to locate 'QQ', please open the resource and try the link again.",
                                    "cmd SA", "req file:///m/a.mp3"}));
    // A book link renders into a new tab of the host.
    FollowItemLink(&f.view, Fixture::at(1), links::OpenType::otLogic, f.hooks);
    // The book link in item 1 is rendered through Host::NewPanel into a fresh view, and a count
    // above one shows that text was written into it.
    ASSERT_EQ(f.host.views.size(), 1u);
    EXPECT_GT(f.host.views[0]->richDocument().count(), 1);
}

TEST(LinkFollow, BookTagFindsTheBookWhenNoneMatchesTheLinkId)
{
    Fixture f;
    // With id _5_ the link's _1_ matches no book, so the only way left to find the book is by its
    // abbreviation VB.
    f.book.id = QStringLiteral("_5_"); // the book came back under another number
    f.book.LinkID = QStringLiteral("_VB__5_");
    // With an empty list the abbreviation has nothing to match, so exactly one message is logged
    // and no view is made.
    f.hooks.books = [] { return QList<Book *>{}; };
    // not in the open list: the book tag does not help either
    FollowItemLink(&f.view, Fixture::at(1), links::OpenType::otLogic, f.hooks);
    EXPECT_EQ(f.calls.size(), 1);
    EXPECT_TRUE(f.calls.value(0).startsWith(QStringLiteral("msg Unable to locate 'VB'")));
    f.hooks.books = [&f] { return QList<Book *>{&f.book}; };
    FollowItemLink(&f.view, Fixture::at(1), links::OpenType::otLogic, f.hooks);
    EXPECT_EQ(f.host.views.size(), 1u); // found by abbreviation
}

TEST(LinkFollow, FollowLinkTakesTheFirstLinkOfTheSelection)
{
    Fixture f;
    EXPECT_FALSE(FollowSelection(&f.view, f.hooks)); // read-only, nothing selected
    // From the start of item 2 to inside item 5 covers plain, bold, web and the marker; web (item
    // 4) is the first link that counts.
    f.view.selectRange(Fixture::at(2, 0), Fixture::at(5, 1));
    EXPECT_TRUE(FollowSelection(&f.view, f.hooks));
    EXPECT_EQ(f.calls, QStringList{"url https://a.test/x"});
    f.calls.clear();
    f.view.selectRange(Fixture::at(5, 0), Fixture::at(5, 2));
    // Only the hidden footnote marker is selected, so there is no link to follow.
    EXPECT_FALSE(FollowSelection(&f.view, f.hooks)); // a footnote link only while hidden text shows
    f.view.setShowHidden(true);
    f.view.format();
    f.view.selectRange(Fixture::at(5, 0), Fixture::at(5, 2));
    EXPECT_TRUE(FollowSelection(&f.view, f.hooks));
    EXPECT_EQ(f.calls, QStringList{"url https://a.test/hidden"});
}

TEST(LinkFollow, ReadingKeys)
{
    Fixture f;
    // Enter on a link follows it; on plain text it is not used.
    f.view.setCaret(Fixture::at(4));
    EXPECT_TRUE(RichViewKey(&f.view, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), f.hooks));
    EXPECT_EQ(f.calls, QStringList{"url https://a.test/x"});
    f.view.setCaret(Fixture::at(2, 2));
    EXPECT_FALSE(RichViewKey(&f.view, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), f.hooks));

    // N and P step to marked items, wrapping round.
    struct Case {
        int from;
        const char *key;
        int selected;
    };
    // Worked moves: n from plain 2 selects bold 3, and n from 9 wraps to 1 past the empty item 0,
    // while p from 1 wraps back to 9.
    const Case cases[] = {{2, "n", 3}, {3, "N", 4}, {9, "n", 1}, {1, "p", 9}, {4, "P", 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        f.view.setCaret(Fixture::at(c.from));
        const QString k = QString::fromUtf8(c.key);
        // The key code comes from the upper-cased text, while the text itself keeps its case, so
        // lower and upper N and P are both covered.
        EXPECT_TRUE(RichViewKey(&f.view, k.toUpper() == "N" ? Qt::Key_N : Qt::Key_P, Qt::NoModifier, k, f.hooks));
        const RichSelection sel = f.view.selectionNormalized();
        EXPECT_EQ(sel.start.item, c.selected);
        EXPECT_EQ(f.view.selectedRichText(), f.view.richDocument().itemText(c.selected));
    }

    // Ctrl+F4 closes the tab of a read-only view, the window of an editable one.
    f.calls.clear();
    // The view is still read-only here, so Ctrl+F4 logs "close tab".
    EXPECT_TRUE(RichViewKey(&f.view, Qt::Key_F4, Qt::ControlModifier, QString(), f.hooks));
    f.view.setReadOnly(false);
    EXPECT_TRUE(RichViewKey(&f.view, Qt::Key_F4, Qt::ControlModifier, QString(), f.hooks));
    // Adding Shift makes the key go unhandled: it returns false and logs nothing, which the list
    // of two calls below confirms.
    EXPECT_FALSE(RichViewKey(&f.view, Qt::Key_F4, Qt::ControlModifier | Qt::ShiftModifier, QString(), f.hooks));
    EXPECT_EQ(f.calls, (QStringList{"close tab", "close window"}));
    // In an editable view N is typed unless the caret is on a link.
    f.view.setCaret(Fixture::at(2, 2));
    // The view is editable now and the caret sits in plain item 2, so N is left to be typed.
    EXPECT_FALSE(RichViewKey(&f.view, Qt::Key_N, Qt::NoModifier, QStringLiteral("n"), f.hooks));
    // Ctrl+A selects everything.
    EXPECT_TRUE(RichViewKey(&f.view, Qt::Key_A, Qt::ControlModifier, QString(), f.hooks));
    EXPECT_TRUE(f.view.hasRichSelection());
}
