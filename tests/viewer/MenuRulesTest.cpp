// The texts and line sets of the main window's menus, and what the edit
// commands copy and select, as plain rules.
#include "viewer/edit/EditRules.h"
#include "viewer/menus/MenuLines.h"

#include "book/render/ItemTagText.h"
#include "platform/core/RichDocument.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

// Collects the text of each line whose bit is set in mask, in the order RVMenuBits yields the
// bits. The concordance arguments are always "ABC", "word" and 12, which is why the word case
// expects "W) Concordance Entry ABC:word (12)".
QStringList linesOf(int mask)
{
    QStringList out;
    for (int bit : RVMenuBits(mask))
        out << RVMenuText(bit, QStringLiteral("ABC"), QStringLiteral("word"), 12);
    return out;
}

// Both select lines close several of the expected sets below, so they are written once here.
const QString kSelectLine = QStringLiteral("V) Select Line(s)/Verse + copy");
const QString kSelectAll = QStringLiteral("A) Select All + copy");

} // namespace

// Each tab menu text is held to an exact length and to a lead of exactly two spaces, which keeps
// the shortcut letters in one column. Changing a caption means changing its length in this table.
TEST(MenuLines, TabMenuTextsKeepTheirShortcutColumns)
{
    const struct {
        TabLine line;
        int length;
    } cases[] = {
        {TabLine::Exit, 6},
        {TabLine::Help, 29},
        {TabLine::CloseTab, 30},
        {TabLine::HideFootnotes, 26},
        {TabLine::ShowFootnotes, 26},
        {TabLine::KeepTab, 29},
        {TabLine::ReleaseTab, 28},
        {TabLine::Search, 32},
        {TabLine::ByReference, 27},
        {TabLine::Customization, 27},
        {TabLine::OpenUtilities, 29},
        {TabLine::PlayControls, 29},
        {TabLine::CloseNonKeep, 21},
        {TabLine::CopySelection, 26},
        {TabLine::InspectFile, 31},
        {TabLine::InternalBrowser, 26},
        {TabLine::ExternalBrowser, 26},
        {TabLine::OpenExternally, 27},
        {TabLine::FollowLink, 29},
    };
    // The text goes into the failure message, so a wrong length names the line that broke.
    for (const auto &c : cases) {
        const QString text = TabLineText(c.line);
        EXPECT_EQ(text.size(), c.length) << text.toStdString();
        // Starting with two spaces but not three pins the indent to exactly two.
        EXPECT_TRUE(text.startsWith(QStringLiteral("  ")) && !text.startsWith(QStringLiteral("   ")))
            << text.toStdString();
    }
}

// A repeated label gets " (n)" counting from 2, in order of appearance. "Job && Co" and "Job & Co"
// count as one label once && is reduced to &, so the second one becomes "Job & Co (2)".
TEST(MenuLines, TabsWithTheSameLabelAreNumbered)
{
    EXPECT_EQ(NumberedTabLabels({"Psalms", "Psalms", "Job && Co", "John", "Psalms", "Job & Co"}),
              QStringList({"Psalms", "Psalms (2)", "Job & Co", "John", "Psalms (3)", "Job & Co (2)"}));
}

// Each case sets only the facts it needs on a default RVMenuFacts and expects the whole line list,
// separators as "---", from RVMenuMask turned into texts by linesOf.
TEST(MenuLines, RightClickLineSets)
{
    RVMenuFacts webLink;
    // Only externalLink sets the web link apart from the book link below, and it adds External
    // Open, Copy Text + Link and Copy Link as text.
    webLink.onItem = webLink.linkItem = webLink.externalLink = webLink.textItem = true;
    RVMenuFacts bookLink;
    bookLink.onItem = bookLink.linkItem = bookLink.textItem = true;
    RVMenuFacts word;
    word.onItem = word.textItem = true;
    word.concordanceRefs = 12;
    RVMenuFacts editable; // a selection, text on the clipboard, the mouse on no item
    editable.hasSelection = editable.editable = editable.canPaste = true;
    RVMenuFacts linkInSelection; // read-only, a selection holding a link, on a picture
    linkInSelection.onItem = linkInSelection.hasSelection = linkInSelection.selectionHasLink = true;
    RVMenuFacts undoRedo;
    // When undo or redo is offered, Select All comes first and the history lines follow the
    // separator, the reverse of the other sets.
    undoRedo.editable = undoRedo.canUndo = undoRedo.canRedo = true;
    RVMenuFacts redoOnly;
    redoOnly.editable = redoOnly.canRedo = true;
    RVMenuFacts readOnlyHistory; // undo steps of a read-only view are not offered
    // canPaste is set as well, yet only Select All is expected: without editable neither Undo nor
    // Paste is listed.
    readOnlyHistory.canUndo = readOnlyHistory.canPaste = true;

    const struct {
        const char *name;
        RVMenuFacts facts;
        QStringList want;
    } cases[] = {
        {"web link",
         webLink,
         {"I) Internal Open", "E) External Open", "B) Copy Text + Link", "T) Copy Text only", "L) Copy Link as text",
          "---", kSelectLine, kSelectAll}},
        {"book link", bookLink, {"I) Internal Open", "T) Copy Text only", "---", kSelectLine, kSelectAll}},
        {"concordance word", word, {"W) Concordance Entry ABC:word (12)", "---", kSelectLine, kSelectAll}},
        {"editable with selection", editable, {"C) Copy", "C) Cut", "P) Paste", "D) Delete", "---", kSelectAll}},
        {"link in selection",
         linkInSelection,
         {"B) Copy Text + Link", "T) Copy Text only", "L) Copy Link as text", "C) Copy", "---", kSelectAll}},
        {"undo and redo", undoRedo, {kSelectAll, "---", "U) Undo  Ctrl-Z", "R) Redo  Ctrl-Shift-Z"}},
        {"redo only", redoOnly, {kSelectAll, "---", "R) Redo  Ctrl-Shift-Z"}},
        {"read-only history", readOnlyHistory, {kSelectAll}},
    };
    // The case name in the message tells which fact set failed.
    for (const auto &c : cases)
        EXPECT_EQ(linesOf(RVMenuMask(c.facts)), c.want) << c.name;
}

// A target with the ext prefix gives the address after it, both bare and inside the FromJS(...)
// form. A FromJS target without that prefix, or a Key: target, gives an empty string.
TEST(EditRules, CopyLinkPutsExternalAddressesInPlaceOfLinkTexts)
{
    EXPECT_EQ(CopyableLinkTarget(QStringLiteral("exthttps://b.test/x")), QStringLiteral("https://b.test/x"));
    EXPECT_EQ(CopyableLinkTarget(QStringLiteral("vellik_ABC__1_:FromJS(\"exthttp://c.test\")")),
              QStringLiteral("http://c.test"));
    EXPECT_EQ(CopyableLinkTarget(QStringLiteral("vellik_ABC__1_:FromJS(\"17#34\")")), QString());
    EXPECT_EQ(CopyableLinkTarget(QStringLiteral("Key:CtrlU")), QString());

    // Two paragraphs, the first ending in a web link; a book link keeps its text.
    RichDocument d;
    // The expected copy joins the paragraphs and the addTextNewLine item with CRLF. The web link's
    // text is replaced by its address, while the book link keeps "Genesis 1".
    d.addText(QStringLiteral("See "), 0, 0);
    const int book = d.addText(QStringLiteral("Genesis 1"), 8);
    d.addText(QStringLiteral(" and "), 0);
    const int web = d.addText(QStringLiteral("the page"), 17);
    d.addText(QStringLiteral("Next paragraph"), 0, 1);
    d.addTextNewLine(QStringLiteral("a new line"), 0);
    d.addText(QStringLiteral(" goes on"), 0);
    RVSetLinkTag(d, book, QStringLiteral("vellik_ABC__1_:FromJS(\"17\")"));
    RVSetLinkTag(d, web, QStringLiteral("https://a.test/page"));
    // Over every item, only the link with an external target changes its text.
    EXPECT_EQ(LinkCopyText(d, 0, d.count() - 1),
              QStringLiteral("See Genesis 1 and https://a.test/page\r\nNext paragraph\r\na new line goes on"));
    // A one-item range holding just the web link gives only its address. The next check starts at
    // the book link and ends at 99, past the last item, and still runs to the end of the document.
    EXPECT_EQ(LinkCopyText(d, web, web), QStringLiteral("https://a.test/page"));
    // A link style without an external target, and out-of-range ends.
    EXPECT_EQ(LinkCopyText(d, book, 99), QStringLiteral("Genesis 1 and https://a.test/page\r\nNext paragraph\r\n"
                                                        "a new line goes on"));
}

// Trace for n = 3: the nearest mark at or before it is item 1, and the next mark is item 4, so the
// span is 1..4 with the end at a verse's start. For n = 5 no later mark exists, so the span ends
// at the last item, 5.
TEST(EditRules, VerseSpanRunsFromItsMarkToTheNextMark)
{
    // Items: 0 heading (marked), 1 "1" (marked), 2 text, 3 text, 4 "2" (marked), 5 text.
    RichDocument d;
    for (int i = 0; i < 6; ++i)
        d.addText(QStringLiteral("item %1").arg(i), 0, i == 0 ? 0 : -1);
    // Marks go on items 0, 1 and 4 to match the layout in the comment above.
    for (int i : {0, 1, 4})
        RVSetVerseTag(d, i, QStringLiteral("V"));
    const struct {
        int n;
        VerseSpan want;
    } cases[] = {
        {3, {1, 4, true, false}}, // middle of a verse: to the next verse's first item
        {1, {1, 4, true, false}},
        {5, {4, 5, false, false}}, // the last verse: to the end
        {4, {4, 5, false, false}},
    };
    for (const auto &c : cases) {
        const VerseSpan s = VerseSpanOf(d, c.n);
        EXPECT_EQ(s.start, c.want.start) << c.n;
        EXPECT_EQ(s.end, c.want.end) << c.n;
        EXPECT_EQ(s.endAtStart, c.want.endAtStart) << c.n;
        EXPECT_EQ(s.wholeLine, c.want.wholeLine) << c.n;
    }
    RichDocument plain; // no marks: the line under the mouse
    for (int i = 0; i < 4; ++i)
        plain.addText(QStringLiteral("line %1").arg(i), 0, 0);
    // With no marks at all, wholeLine is set.
    EXPECT_TRUE(VerseSpanOf(plain, 2).wholeLine);
    // Only item 0 marked (item 0 is never taken as the mark): still the line.
    RVSetVerseTag(plain, 0, QStringLiteral("B"));
    // Marking only item 0 changes nothing, since item 0 is never used as a mark.
    EXPECT_TRUE(VerseSpanOf(plain, 2).wholeLine);
}
