// The dump view on its own: text lines, headings on one line, dump bytes made
// into lines only when read, selection and the caret the heading keys start from.
#include "customization/tools/inspect/InspectDumpView.h"
#include "customization/tools/inspect/InspectJob.h"
#include "customization/tools/inspect/InspectRules.h"

#include <gtest/gtest.h>

#include <QScrollBar>

using namespace qv;
using namespace qv::inspect;

namespace {

// Builds a text piece by letting the caller fill its rich items; every other field keeps its
// default.
Piece textPiece(const std::function<void(RichDocument &)> &fill)
{
    Piece p;
    fill(p.items);
    return p;
}

// Builds a dump piece: bytes [from, from+length) of block, labelled from offset, width bytes per
// line.
Piece dumpPiece(const std::shared_ptr<const QByteArray> &block, qint64 from, qint64 length, qint64 offset, int width)
{
    Piece p;
    p.block = block;
    p.from = from;
    p.length = length;
    p.offset = offset;
    p.width = width;
    return p;
}

} // namespace

TEST(InspectDumpView, LinesOfTextHeadingsAndBytes)
{
    DumpView view;
    view.resize(400, 300);
    auto block = std::make_shared<const QByteArray>(QByteArray("0123456789abcdefXYZ"));
    view.append(textPiece([](RichDocument &d) {
        d.addText("/h/Styles_Windows.bin", kStyleBold, 0);
        d.addText("", kStyleBold, 0);
        // The heading shows as three lines: a rule, the marked name and a second rule.
        AddHeading(d, "Dark");
    }));
    // Sixteen bytes make one full line; the remaining three make a short line still labelled at
    // offset 16.
    view.append(std::vector<Piece>{dumpPiece(block, 0, 16, 0, 16), dumpPiece(block, 16, 3, 16, 16)});
    view.append(textPiece([](RichDocument &d) {
        d.addText("", kStyleFixed, 0);
        d.addText("two\nlines", kStyleNormal, 0);
        d.addText(" and more", kStyleBold);
    }));
    const QStringList expected = {
        "/h/Styles_Windows.bin", "", kHeadingRule, "****** Dark",   kHeadingRule, DumpLine(0, "0123456789abcdef", 16),
        DumpLine(16, "XYZ", 16), "", "two",        "lines and more"};
    ASSERT_EQ(view.lineCount(), expected.size());
    for (int i = 0; i < view.lineCount(); ++i)
        EXPECT_EQ(view.lineText(i), expected[i]) << i;
    // A line past the end reads as empty rather than failing.
    EXPECT_EQ(view.lineText(99), "");

    // Items: the name beside its mark; each run of bytes stands as one empty item.
    const RichDocument &doc = view.document();
    EXPECT_EQ(doc.item(4).text, "Dark");
    EXPECT_EQ(view.lineOfItem(4), 3);
    EXPECT_EQ(view.lineOfItem(6), 5);
    EXPECT_EQ(view.lineOfItem(7), 6);
    // Searching forward from the initial caret, the first heading reached is the "Dark" name item.
    EXPECT_EQ(NextHeading(doc, view.caretItem(), true), 4);

    view.selectItem(4);
    EXPECT_EQ(view.selectedText(), "Dark");
    EXPECT_EQ(view.caretItem(), 4);
    view.selectLines(6, 5);
    EXPECT_EQ(view.selectedText(), expected[5] + "\n" + expected[6]);
    EXPECT_EQ(view.caretItem(), 7);
    view.selectAll();
    EXPECT_EQ(view.selectedText(), expected.join('\n'));

    // Clearing drops both the lines and the selection.
    view.clear();
    EXPECT_EQ(view.lineCount(), 0);
    EXPECT_FALSE(view.hasSelection());
}

TEST(InspectDumpView, MillionsOfLinesScrollByLine)
{
    DumpView view;
    view.resize(400, 300);
    // 64 MiB at 16 bytes per line gives 4 Mi lines, appended as 32768 pieces of 2048 bytes.
    const qint64 size = 64LL * 1024 * 1024; // 4 Mi lines
    auto block = std::make_shared<const QByteArray>(size, 'q');
    std::vector<Piece> pieces;
    for (qint64 at = 0; at < size; at += 2048)
        pieces.push_back(dumpPiece(block, at, 2048, at, 16));
    view.append(pieces);
    EXPECT_EQ(view.lineCount(), size / 16);
    // The scroll bar counts lines, not pixels, so its maximum is the line count less one page.
    EXPECT_EQ(view.verticalScrollBar()->maximum(), view.lineCount() - view.verticalScrollBar()->pageStep());
    EXPECT_EQ(view.lineText(view.lineCount() - 1), DumpLine(size - 16, QByteArray(16, 'q'), 16));
    view.scrollToLine(view.lineCount() - 1);
    // Scrolling to the last line puts the first visible line within the final page.
    EXPECT_GT(view.firstVisibleLine(), view.lineCount() - view.verticalScrollBar()->pageStep() - 1);
    // Wider offsets widen the lines: the view scrolls sideways to show them.
    EXPECT_EQ(view.lineText(view.lineCount() - 1).size(), DumpLine(0, QByteArray(16, 'q'), 16).size() + 3);
}
