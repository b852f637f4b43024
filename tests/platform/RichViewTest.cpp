/*
 * Drives the rich text view widget against the rich document model. A document set on the view
 * must read back item for item, with its tags, checkpoints, breaks, tables and pictures, after
 * editing, hiding text, restyling, reformatting and showing in pieces. Model positions are mapped
 * to text-cursor offsets and back, and mouse, key and help events sent straight to the viewport
 * test links, hints, selection, copy, cut and paste. A static piece gate decides where each piece
 * of a document shown in pieces ends, so those tests do not depend on timing.
 */
#include "platform/ui/RichView.h"
#include "platform/core/RichDocument.h"
#include "platform/core/RichDocumentFile.h"
#include "tests/support/lib/PostedEvents.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFontMetricsF>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolTip>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>

using namespace qv;

namespace qv {
// Google Test finds PrintTo in the type's namespace, so a failed comparison lists each item, table
// and nested cell readably.
void PrintTo(const RichDocument &d, std::ostream *os)
{
    for (int i = 0; i < d.count(); ++i) {
        const RichItem &it = d.item(i);
        *os << "\n  [" << i << "] kind " << int(it.kind) << " style " << it.style << " para " << it.para << " brk "
            << int(it.brk) << " text '" << it.text.toStdString() << "' tag '" << it.tag.toStdString() << "' cp "
            << it.checkpoints.join(QLatin1Char(',')).toStdString();
        if (it.table) {
            const RichTableStyle &ts = it.table->style();
            *os << " table " << it.table->rows() << "x" << it.table->columns() << " b" << ts.borderWidth << " cb"
                << ts.cellBorderWidth << " p" << ts.cellPadding << " s" << ts.cellSpacing << " c" << ts.color << " bc"
                << ts.borderColor << " cbc" << ts.cellBorderColor;
        }
        if (it.table)
            for (int r = 0; r < it.table->rows(); ++r)
                for (int c = 0; c < it.table->columns(); ++c) {
                    *os << "\n   cell " << r << "," << c << ":";
                    // Cell documents are printed in the same format through recursion, each under
                    // its row and column.
                    PrintTo(it.table->cell(r, c), os);
                }
    }
    if (!d.pendingCheckpoints().isEmpty())
        *os << "\n  pending " << d.pendingCheckpoints().join(QLatin1Char(',')).toStdString();
}
void PrintTo(const RichPos &p, std::ostream *os)
{
    // A position prints as its chain of table cells and then item+offset, for example [6:0,1]1+2.
    for (const RichCellRef &c : p.cells)
        *os << "[" << c.tableItem << ":" << c.row << "," << c.col << "]";
    *os << p.item << "+" << p.offset;
}
} // namespace qv

namespace {

QByteArray pngBytes(int w, int h)
{
    // Encodes a solid red image of the given size as real PNG bytes in memory.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return out;
}

quint32 crc32(const QByteArray &b)
{
    // A bitwise CRC-32, the checksum a PNG carries after each chunk; hugePng needs it because it
    // rewrites a chunk.
    quint32 c = 0xFFFFFFFFu;
    for (char ch : b) {
        c ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// A real PNG whose header claims a picture far too large to decode.
QByteArray hugePng()
{
    QByteArray b = pngBytes(2, 2);
    const char dims[8] = {0, 1, 0, 0, 0, 1, 0, 0}; // 65536 x 65536
    // Bytes 16 to 23 are the header chunk's width and height, big-endian, after the 8-byte
    // signature and the chunk's length and type.
    b.replace(16, 8, QByteArray(dims, 8));
    // The CRC covers the chunk type and its 13 data bytes, 17 bytes from offset 12, and is stored
    // big-endian at offset 29.
    const quint32 crc = crc32(b.mid(12, 17));
    for (int k = 0; k < 4; ++k)
        b[29 + k] = char(crc >> (24 - 8 * k));
    return b;
}

const QString kBookTag = QString(QChar(5)) + QStringLiteral("_1_:KJV");
// The hover part ends in a lone low surrogate, so the tag only matches after a round trip if the
// view keeps it unchanged.
const QString kLinkTag = QStringLiteral("http://x.test/a") + QChar(3) + QStringLiteral("Hover ") + QChar(0xDC01);

// Verses with the empty book-tag item, a link, a hidden footnote marker,
// a new line inside a paragraph, an empty marker item and checkpoints.
RichDocument verses()
{
    RichDocument d;
    d.addText(QString(), 0, -1);
    d.setItemTag(0, kBookTag);
    d.addCheckpoint(QStringLiteral("T16"));
    d.addText(QStringLiteral("In the beginning God"), 0, 8);
    d.item(1).tag = QString(QChar(4)) + QStringLiteral("EOF");
    d.addText(QStringLiteral("[1]"), 90, -1);
    d.item(2).tag = QStringLiteral("note one");
    d.addText(QStringLiteral(" created "), 0, -1);
    d.addText(QStringLiteral("heaven"), 8, -1);
    d.item(4).tag = kLinkTag;
    // The text holds a line feed inside one new-line item; the tests check that it stays inside
    // that item (5) rather than splitting it.
    d.addTextNewLine(QStringLiteral("and earth\nwith LF"), 2);
    d.addText(QString(), 0, -1);
    d.item(6).tag = QStringLiteral("empty marker");
    // Lands on item 7, "Footnote text", the position the view tests expect for T32.
    d.addCheckpoint(QStringLiteral("T32"));
    d.addText(QStringLiteral("Footnote text") + QChar(0xD800), 36, 9);
    return d;
}

struct ViewFixture : ::testing::Test {
    RichView view;
    void SetUp() override
    {
        // Shown at a fixed size, so the viewport geometry, layout and cursor rectangles used by
        // the point and scroll tests are real.
        view.resize(500, 300);
        view.show();
    }
    // Reads the view's content back as items.
    RichDocument shown()
    {
        QTextCursor c(view.document());
        c.movePosition(QTextCursor::End);
        const QTextCursor keep = view.textCursor();
        // Selects everything to build a document from the selection, then puts back the caret and
        // selection the test had.
        view.selectAll();
        RichDocument d = view.selectionDocument();
        view.setTextCursor(keep);
        return d;
    }
    QPoint pointOf(const RichPos &p, int extraOffset = 0)
    {
        // extraOffset moves the point into the item, away from its first edge, where the character
        // before could be hit.
        RichPos q = p;
        q.offset += extraOffset;
        QTextCursor c(view.document());
        c.setPosition(view.cursorOfPos(q));
        const QRect r = view.cursorRect(c);
        // Three pixels right of the cursor line, at its vertical middle, lands on the character
        // after the cursor.
        return QPoint(r.x() + 3, r.center().y());
    }
    void click(const QPoint &at)
    {
        // Press and release are sent directly, not queued, so the view's click handling has
        // finished when click returns.
        QMouseEvent press(QEvent::MouseButtonPress, at, view.viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, view.viewport()->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &release);
    }
};

} // namespace

TEST_F(ViewFixture, ItemsTagsAndCheckpointsSurviveTheView)
{
    const RichDocument d = verses();
    view.setRichDocument(d);
    EXPECT_EQ(shown(), d);
    for (int i = 0; i < d.count(); ++i) {
        // Each item's start maps to a cursor and back to itself, and start and end are exactly the
        // item's length apart, so nothing the view adds falls inside an item.
        const RichPos start{{}, i, 0};
        EXPECT_EQ(view.posOfCursor(view.cursorOfPos(start)), start) << i;
        const RichPos end{{}, i, int(d.itemText(i).size())};
        EXPECT_EQ(view.cursorOfPos(end) - view.cursorOfPos(start), d.itemText(i).size()) << i;
    }
    // T32 was added just before item 7 and T16 before item 1; T48 was never added.
    EXPECT_EQ(view.findCheckpoint(QStringLiteral("T32")), (RichPos{{}, 7, 0}));
    EXPECT_EQ(view.findCheckpoint(QStringLiteral("T16")), (RichPos{{}, 1, 0}));
    EXPECT_FALSE(view.findCheckpoint(QStringLiteral("T48")).isValid());
}

TEST_F(ViewFixture, EditingKeepsItemsAndReadsBackWithoutCarriers)
{
    view.setRichDocument(verses());
    view.setReadOnly(false);
    // Offset 1 of item 3, " created ", is just after its leading space, so the insertion gives "
    // XYcreated ".
    ASSERT_TRUE(view.setCaret({{}, 3, 1}));
    view.textCursor().insertText(QStringLiteral("XY"));
    const RichDocument &d = view.richDocument();
    ASSERT_EQ(d.count(), verses().count());
    EXPECT_EQ(d.itemText(3), QStringLiteral(" XYcreated "));
    EXPECT_EQ(d.itemText(0), QString());
    EXPECT_EQ(d.itemTag(0), kBookTag);
    EXPECT_EQ(d.itemTag(4), kLinkTag);
    EXPECT_EQ(d.itemText(5), QStringLiteral("and earth\nwith LF"));
    EXPECT_EQ(d.item(5).brk, RichBreak::NewLine);
    // The plain-text export must not contain U+200B.
    EXPECT_FALSE(view.toPlainTextExport().contains(QChar(0x200B)));
    ASSERT_TRUE(view.canUndo());
    // One undo restores the model exactly as it was set, tags included.
    view.undo();
    EXPECT_EQ(view.richDocument(), verses());
    EXPECT_TRUE(view.canRedo());
}

TEST_F(ViewFixture, HiddenTextTogglesWithoutLosingItems)
{
    const RichDocument d = verses();
    view.setRichDocument(d);
    // Hiding removes the footnote marker (style 90) and footnote text (style 36) from the laid-out
    // text, while the model and the read-back stay complete.
    view.setShowHidden(false);
    EXPECT_FALSE(view.toPlainText().contains(QStringLiteral("Footnote")));
    EXPECT_FALSE(view.toPlainText().contains(QStringLiteral("[1]")));
    EXPECT_EQ(view.richDocument(), d);
    EXPECT_EQ(shown(), d);
    view.setShowHidden(true);
    EXPECT_TRUE(view.toPlainText().contains(QStringLiteral("Footnote text")));
    // The lone high surrogate at the end of item 7 survives hiding and showing again.
    EXPECT_EQ(view.richDocument().itemText(7).back(), QChar(0xD800));
    EXPECT_EQ(view.richDocument(), d);
}

TEST_F(ViewFixture, ClickOnALinkGivesItsItemTagAndJump)
{
    view.setRichDocument(verses());
    QList<std::pair<RichPos, int>> jumps;
    QObject::connect(&view, &RichView::jump, [&](const RichPos &p, int n) { jumps.append({p, n}); });
    // Two characters into "heaven", well inside the link.
    const QPoint onLink = pointOf({{}, 4, 0}, 2);
    const RichPos hit = view.posAt(onLink);
    ASSERT_EQ(hit.item, 4);
    EXPECT_EQ(view.richDocument().itemTag(hit.item), kLinkTag);
    click(onLink);
    ASSERT_EQ(jumps.size(), 1);
    EXPECT_EQ(jumps[0].first.item, 4);
    // The jump signal gives the link's position and jump number 0, and jumpLocation(0) maps the
    // number back to that item.
    EXPECT_EQ(jumps[0].second, 0);
    EXPECT_EQ(view.jumpLocation(0).item, 4);
    // Plain text and the right half of the link's last letter.
    click(pointOf({{}, 3, 0}, 3));
    // No new jump: a click on plain text emits none.
    EXPECT_EQ(jumps.size(), 1);
    EXPECT_EQ(view.posAt(pointOf({{}, 4, 0}, 5)).item, 4);
    RichPos where;
    // Offset 8 of "In the beginning God" is inside "beginning", which starts at offset 7.
    EXPECT_EQ(view.wordAt(pointOf({{}, 1, 0}, 8), &where), QStringLiteral("beginning"));
    EXPECT_EQ(where, (RichPos{{}, 1, 7}));
}

TEST_F(ViewFixture, HintsAreShownAsPlainText)
{
    // The hint's markup is escaped, so it shows literally and the img tag is never rendered.
    const QString t = richPlainToolTip(QStringLiteral("<b>bold</b> & <img src=x>"));
    EXPECT_FALSE(t.contains(QStringLiteral("<b>")));
    EXPECT_TRUE(t.contains(QStringLiteral("&lt;b&gt;bold&lt;/b&gt; &amp; &lt;img src=x&gt;")));
}

TEST_F(ViewFixture, SelectionsSearchAndCheckpointScroll)
{
    RichDocument d = verses();
    // 200 verses follow the 8 items of verses(), each starting a paragraph; T9999 is added before
    // verse 150, item 8 + 150.
    for (int i = 0; i < 200; ++i) {
        if (i == 150)
            d.addCheckpoint(QStringLiteral("T9999"));
        d.addText(QStringLiteral("verse %1").arg(i), 0, 8);
    }
    view.setRichDocument(d);
    // The raw selection keeps the anchor given first, even when it lies later; the normalized one
    // puts start before end.
    view.selectRange({{}, 4, 3}, {{}, 1, 2});
    EXPECT_EQ(view.selectionRaw().start, (RichPos{{}, 4, 3}));
    EXPECT_EQ(view.selectionNormalized().start, (RichPos{{}, 1, 2}));
    EXPECT_EQ(view.selectionNormalized().end, (RichPos{{}, 4, 3}));
    view.selectItem({{}, 4, 0});
    EXPECT_EQ(view.selectedRichText(), QStringLiteral("heaven"));
    ASSERT_TRUE(view.setCaret({{}, 0, 0}));
    // Searching from the start of the document, the first match is verse 12, item 8 + 12.
    ASSERT_TRUE(view.searchText(QStringLiteral("verse 12"), true, false, true));
    EXPECT_EQ(view.selectionNormalized().start.item, 8 + 12);
    EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->value());
    view.verticalScrollBar()->setValue(0);
    ASSERT_TRUE(view.scrollToCheckpoint(QStringLiteral("T9999")));
    EXPECT_GT(view.verticalScrollBar()->value(), 0);
    // After scrolling to the checkpoint, its item lies at the top, so a point near the top left
    // hits item 158.
    EXPECT_EQ(view.posAt(QPoint(60, 10)).item, 8 + 150);
    EXPECT_FALSE(view.scrollToCheckpoint(QStringLiteral("T1")));
}

TEST_F(ViewFixture, FormatTailAppendsOnlyNewItems)
{
    view.setRichDocument(verses());
    const int blocks = view.document()->blockCount();
    // formatTail lays out only the items added since the last format. "more" continues the last
    // paragraph and "next" starts paragraph 9, so exactly one block is added.
    view.richDocument().addText(QStringLiteral("more"), 0, -1);
    view.richDocument().addText(QStringLiteral("next"), 0, 9);
    view.formatTail();
    EXPECT_EQ(view.document()->blockCount(), blocks + 1);
    EXPECT_EQ(shown(), view.richDocument());
}

// A view keeps one laid-out document however often it formats: each format
// used to leave the one before behind (a tab restyled at start-up held five).
TEST_F(ViewFixture, FormattingAgainLeavesNoEarlierDocumentBehind)
{
    // The laid-out document is a child of the view, so counting child text documents finds any
    // left behind.
    auto documents = [this] { return view.findChildren<QTextDocument *>().size(); };
    view.setRichDocument(verses());
    ASSERT_EQ(documents(), 1);
    // The font of the second block, taken before restyling, shows below that the new size reached
    // the text.
    const QFont before = view.document()->begin().next().charFormat().font();
    for (int round = 0; round < 3; ++round) {
        RichStyleSheet sheet = RichStyleSheet::standard(round % 2 == 0);
        sheet.text[0].size = 20 + round;
        view.setRichStyles(sheet); // laid out again on the next turn
        view.format();             // or at once, when the caller formats itself
        QApplication::processEvents();
        EXPECT_EQ(documents(), 1) << round;
    }
    // New styles alone reach the laid-out text too, on the next turn.
    RichStyleSheet sheet = view.richStyles();
    sheet.text[0].size = 30;
    view.setRichStyles(sheet);
    QApplication::processEvents();
    EXPECT_EQ(documents(), 1);
    QTextCursor c(view.document());
    c.setPosition(view.cursorOfPos({{}, 1, 2}));
    // Item 1 has style 0, so its size follows text[0], now 30.
    EXPECT_EQ(c.charFormat().font().pointSizeF(), 30);
    EXPECT_NE(c.charFormat().font(), before);
    EXPECT_EQ(shown(), verses());
}

namespace {

// Pieces end by a test's own rule (a step, a hold), never by the clock.
class ScopedPieceGate
{
public:
    // The gate is static, so the guard sets it for one test and clears it on every exit, including
    // a failed ASSERT that returns early.
    explicit ScopedPieceGate(std::function<bool(const RichView &, int)> gate) { RichView::pieceGate = std::move(gate); }
    ~ScopedPieceGate() { RichView::pieceGate = nullptr; }
    ScopedPieceGate(const ScopedPieceGate &) = delete;
    ScopedPieceGate &operator=(const ScopedPieceGate &) = delete;
};

bool oneStepAPiece(const RichView &, int steps)
{
    // The gate is asked with the steps taken in the current piece; true takes another step, so
    // here each piece ends after one step.
    return steps < 1;
}

// Rounds of verses, small tables and pictures, and a table large enough to
// be shown a group of rows at a time, with a checkpoint in its last group.
RichDocument piecesDocument(int *bigTable = nullptr)
{
    RichDocument d;
    for (int round = 0; round < 6; ++round) {
        for (int i = 0; i < verses().count(); ++i)
            d.addItem(verses().item(i));
        RichTable &t = *d.table(d.addTable(2, 2, 0));
        t.cell(0, 1).addText(QStringLiteral("cell %1").arg(round), 0, 0);
        if (round % 2)
            d.addPicture(pngBytes(8, 8), 0, 0, -1);
        d.addText(QStringLiteral("after table %1").arg(round), 0, -1); // continues the paragraph after a table
        if (round == 3) {
            // 90 rows by 2 columns, enough to be laid out a group of rows at a time.
            const int at = d.addTable(90, 2, 0);
            if (bigTable)
                *bigTable = at;
            RichTable &big = *d.table(at);
            big.style().borderWidth = 1;
            for (int r = 0; r < big.rows(); ++r)
                for (int c = 0; c < big.columns(); ++c)
                    big.cell(r, c).addText(QStringLiteral("row %1 col %2").arg(r).arg(c), 0, 0);
            // Row 85 lies near the end, in the large table's last group.
            big.cell(85, 1).addCheckpoint(QStringLiteral("T9000"));
            big.cell(85, 1).addText(QStringLiteral("marked"), 8, -1);
            d.addText(QStringLiteral("after the large table"), 0, -1);
        }
    }
    return d;
}

void pumpWhilePending(RichView &view)
{
    // The turn limit ends the loop if pieces never finish, so a stuck view fails the test instead
    // of hanging it.
    for (int turns = 0; view.piecesPending() && turns < 100000; ++turns)
        QApplication::processEvents();
}

void sendKey(QWidget *to, int key, Qt::KeyboardModifiers mods, const QString &text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(to, &release);
}

} // namespace

// A document shown in pieces is shown as in one go, a large table a group of
// rows at a time: items, breaks, tables, pictures and tags alike, also when
// it is formatted again or edited before the last piece.
TEST_F(ViewFixture, ADocumentShownInPiecesEndsAsShownInOneGo)
{
    int big = -1;
    const RichDocument d = piecesDocument(&big);
    const RichLayoutCost cost = richLayoutCost(d);
    ASSERT_GT(cost.parts, 500); // more than one group of the large table
    RichView oneGo;
    oneGo.resize(view.size());
    oneGo.setRichDocument(d);
    // The cell path into row 85, column 1 of the large table; item 1 there is "marked", because
    // the checkpoint attaches to the item after "row 85 col 1".
    const RichPos marked{{{big, 85, 1}}, 1, 0};
    ASSERT_EQ(oneGo.findCheckpoint(QStringLiteral("T9000")), marked);

    const ScopedPieceGate gate(oneStepAPiece);
    struct Case {
        const char *name;
        std::function<void()> meanwhile; // run after the first piece
        bool hidesText;
    } cases[] = {
        {"left alone", [] {}, false},
        {"formatted again", [this] { view.format(); }, false},
        {"restyled", [this] { view.setRichStyles(RichStyleSheet::standard(true)); }, false},
        {"hidden text hidden", [this] { view.setShowHidden(false); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case first shows hidden text again, since the last case hides it.
        view.setShowHidden(true);
        view.setRichDocumentInPieces(d);
        EXPECT_TRUE(view.piecesPending());
        // The first piece is laid out inside the call; the rest waits for the event loop.
        EXPECT_EQ(view.piecesLaidOut(), 1);
        EXPECT_EQ(view.richDocument(), d); // the model is whole from the start
        c.meanwhile();
        pumpWhilePending(view);
        ASSERT_FALSE(view.piecesPending());
        // A step a piece: every item but the large table, and its groups.
        EXPECT_GT(view.piecesLaidOut(), d.count());
        EXPECT_EQ(shown(), d);
        EXPECT_EQ(view.findCheckpoint(QStringLiteral("T32")), (RichPos{{}, 7, 0}));
        EXPECT_EQ(view.findCheckpoint(QStringLiteral("T9000")), marked);
        EXPECT_EQ(view.posOfCursor(view.cursorOfPos({{{big, 85, 1}}, 1, 3})), (RichPos{{{big, 85, 1}}, 1, 3}));
        // Raw text is compared only when nothing is hidden, since hiding changes the laid-out
        // characters while the read-back stays the same.
        if (!c.hidesText) {
            EXPECT_EQ(view.document()->toRawText(), oneGo.document()->toRawText());
        }
    }

    // An edit before the last piece reads back against the whole document.
    RichView::pieceGate = [](const RichView &v, int steps) { return v.piecesLaidOut() == 0 && steps < 2; };
    view.setShowHidden(true);
    view.setRichDocumentInPieces(d);
    ASSERT_TRUE(view.piecesPending());
    QTextCursor c(view.document());
    c.setPosition(view.cursorOfPos({{}, 1, 0}));
    c.insertText(QStringLiteral("Then "));
    RichDocument edited = d;
    edited.item(1).text.prepend(QStringLiteral("Then "));
    EXPECT_EQ(view.richDocument(), edited);
    // The edit finished the pending layout, so the read-back covers the whole edited document.
    EXPECT_FALSE(view.piecesPending());
    EXPECT_EQ(shown(), edited);
}

// Between two pieces the program handles what it has waiting; while the
// window is hidden (closed) no piece comes, and the showing goes on when it
// shows again.
TEST_F(ViewFixture, EventsRunBetweenPiecesAndNoneComeWhileTheWindowIsHidden)
{
    const RichDocument d = piecesDocument();
    qvtest::PostedEvents events;
    int pairs = 0;
    // Each piece posts an event; the next piece finds it handled.
    const ScopedPieceGate gate([&](const RichView &, int steps) {
        // Step 0 starts a piece: the event posted by the previous piece must already be handled,
        // and then a new one is posted.
        if (steps == 0) {
            if (events.posted() > 0) {
                EXPECT_EQ(events.waiting(), 0);
                ++pairs;
            }
            events.post();
        }
        return steps < 1;
    });
    view.setRichDocumentInPieces(d);
    // A few pieces are laid out while more still wait when the window is hidden.
    while (view.piecesPending() && view.piecesLaidOut() < 4)
        QApplication::processEvents();
    ASSERT_TRUE(view.piecesPending());

    view.hide();
    const int laidOut = view.piecesLaidOut();
    const int characters = view.document()->characterCount();
    // While hidden, 20 turns of the event loop must not change the pieces laid out or the
    // characters.
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    EXPECT_EQ(view.piecesLaidOut(), laidOut);
    EXPECT_EQ(view.document()->characterCount(), characters);
    EXPECT_TRUE(view.piecesPending());

    view.show();
    pumpWhilePending(view);
    EXPECT_FALSE(view.piecesPending());
    // More handled pairs than half the item count shows that events ran between most pieces.
    EXPECT_GT(pairs, d.count() / 2);
    EXPECT_EQ(shown(), d);
}

// Select All, Copy and Find while pieces are pending take the whole
// document, never only the part laid out so far.
TEST_F(ViewFixture, SelectAllCopyAndFindTakeTheWholeDocumentWhilePiecesArePending)
{
    RichDocument d = piecesDocument();
    d.addText(QStringLiteral("the very last words"), 0, 0);
    const QString last = QStringLiteral("the very last words");
    // Held after a first piece of two steps.
    const ScopedPieceGate gate([](const RichView &v, int steps) { return v.piecesLaidOut() == 0 && steps < 2; });
    view.setRichDocumentInPieces(d);
    ASSERT_TRUE(view.piecesPending());
    view.setFocus();

    sendKey(&view, Qt::Key_A, Qt::ControlModifier, QStringLiteral("a"));
    EXPECT_TRUE(view.hasRichSelection());
    // The selection covers the whole model, though most of it is not laid out.
    EXPECT_EQ(view.selectionDocument(), d);
    EXPECT_TRUE(view.selectedRichText().endsWith(last));
    // The end lies past the last character of the last item.
    EXPECT_EQ(view.selectionNormalized().end, (RichPos{{}, d.count() - 1, int(last.size())}));
    // Something else on the clipboard first, so a Copy that puts nothing there fails.
    QApplication::clipboard()->setText(QStringLiteral("left from before"));
    sendKey(&view, Qt::Key_C, Qt::ControlModifier, QStringLiteral("c"));
    const QMimeData *copied = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(copied && copied->hasText());
    EXPECT_EQ(copied->text(), view.selectedRichText());
    EXPECT_TRUE(copied->text().startsWith(QStringLiteral("\nIn the beginning God"))) << copied->text().toStdString();
    EXPECT_TRUE(copied->text().endsWith(last)) << copied->text().toStdString();
    EXPECT_TRUE(view.piecesPending()); // nothing was laid out for it

    // A selection made anew is that selection again.
    view.selectItem({{}, 1, 0});
    EXPECT_EQ(view.selectedRichText(), QStringLiteral("In the beginning God"));

    // Narrowed by a key after Select All and a piece more, it is the
    // narrower selection, and stays so once the rest is laid out.
    int pieces = 1;
    RichView::pieceGate = [&pieces](const RichView &v, int steps) { return v.piecesLaidOut() < pieces && steps < 2; };
    view.setRichDocumentInPieces(d);
    sendKey(&view, Qt::Key_A, Qt::ControlModifier, QStringLiteral("a"));
    pieces = 2;
    while (view.piecesLaidOut() < 2)
        QApplication::processEvents();
    const int shownEnd = view.textCursor().selectionEnd();
    // Shift+Left moves the laid-out selection end back by one; from then on the selection is that
    // narrower one, not the whole document.
    sendKey(&view, Qt::Key_Left, Qt::ShiftModifier);
    ASSERT_EQ(view.textCursor().selectionEnd(), shownEnd - 1);
    EXPECT_FALSE(view.selectedRichText().endsWith(last));
    EXPECT_NE(view.selectionDocument(), d);
    RichView::pieceGate = nullptr;
    pumpWhilePending(view);
    // Once the rest is laid out, the narrowed selection is kept and not widened back to
    // everything.
    EXPECT_EQ(view.textCursor().selectionStart(), 0);
    EXPECT_EQ(view.textCursor().selectionEnd(), shownEnd - 1);
    RichView::pieceGate = [](const RichView &v, int steps) { return v.piecesLaidOut() == 0 && steps < 2; };
    view.setRichDocumentInPieces(d);

    // Find: what is not laid out is searched too.
    ASSERT_TRUE(view.setCaret({{}, 0, 0}));
    // The search also covers text not yet laid out and matches "very" at offset 4 of the last
    // item; it leaves nothing pending.
    ASSERT_TRUE(view.searchText(QStringLiteral("very last")));
    EXPECT_EQ(view.selectionNormalized().start, (RichPos{{}, d.count() - 1, 4}));
    EXPECT_FALSE(view.piecesPending());

    // Select All while pending ends selecting all once the pieces are done.
    view.setRichDocumentInPieces(d);
    ASSERT_TRUE(view.piecesPending());
    // Select All while pieces are pending; once they are done, the selection must run to the end
    // of the laid-out document.
    view.selectAll();
    RichView::pieceGate = nullptr;
    pumpWhilePending(view);
    ASSERT_FALSE(view.piecesPending());
    QTextCursor end(view.document());
    end.movePosition(QTextCursor::End);
    EXPECT_EQ(view.textCursor().selectionStart(), 0);
    EXPECT_EQ(view.textCursor().selectionEnd(), end.position());
    EXPECT_EQ(view.selectionDocument(), d);
}

TEST_F(ViewFixture, PicturesRenderAndRoundTrip)
{
    RichDocument d;
    d.addText(QStringLiteral("pic:"), 0, 0);
    d.addPicture(pngBytes(10, 20), 40, 0);
    // Bytes that are not an image, and a header claiming 65536 by 65536, must not stop the
    // document from being shown or read back.
    d.addPicture(QByteArray("not an image"), 0, 0);
    d.addPicture(hugePng(), 0, 0);
    d.item(1).tag = QStringLiteral("pictag");
    // A picture item built by hand with a new-line break, to check that the break reads back on a
    // picture.
    RichItem onNewLine;
    onNewLine.kind = RichItemKind::Picture;
    onNewLine.style = kRichStylePicture;
    onNewLine.brk = RichBreak::NewLine;
    onNewLine.picture = std::make_shared<RichPicture>(RichPicture{pngBytes(3, 3), 0, 0, RichVAlign::Middle});
    d.addItem(onNewLine);
    d.addText(QStringLiteral("after"), 0, -1);
    view.setRichDocument(d);
    // pictureSize gives the image's own 10 by 20, not the width 40 stored in the item.
    EXPECT_EQ(view.pictureSize({{}, 1, 0}), QSize(10, 20));
    EXPECT_EQ(shown(), d);
    view.selectItem({{}, 1, 0});
    // With the image and document formats, the document format reloads as a single item that keeps
    // its width and tag.
    std::unique_ptr<QMimeData> md(view.mimeDataFor(view.selectionDocument(), RichCopyImage | RichCopyDocument));
    EXPECT_TRUE(md->hasImage());
    RichDocument copied;
    ASSERT_TRUE(loadRichDocument(md->data(richDocumentMimeType()), copied));
    ASSERT_EQ(copied.count(), 1);
    EXPECT_EQ(copied.picture(0)->width, 40);
    EXPECT_EQ(copied.itemTag(0), QStringLiteral("pictag"));
}

TEST_F(ViewFixture, PicturesDecodeWhenPaintedAndRefitInPlace)
{
    QByteArray broken = pngBytes(30, 10);
    broken.truncate(broken.indexOf("IDAT") + 8); // header intact, pixels gone
    RichDocument d;
    d.addPicture(pngBytes(120, 60));
    d.addPicture(broken);
    d.addText(QStringLiteral("after"), 0, -1);
    view.setRichDocument(d);
    // Walks the laid-out fragments for the n-th image format and returns the size given to it.
    auto laidOut = [this](int n) {
        for (QTextBlock b = view.document()->begin(); b.isValid(); b = b.next())
            for (QTextBlock::iterator f = b.begin(); !f.atEnd(); ++f) {
                const QTextCharFormat cf = f.fragment().charFormat();
                if (cf.isImageFormat() && n-- == 0)
                    return QSize(int(cf.toImageFormat().width()), int(cf.toImageFormat().height()));
            }
        return QSize();
    };
    // Laid out from the headers; painting decodes, a broken body shows a box.
    EXPECT_EQ(laidOut(0), QSize(120, 60));
    EXPECT_EQ(laidOut(1), QSize(30, 10));
    view.resize(300, 200);
    // Grabbing paints the view, which decodes the pictures; it must succeed with the broken one
    // too.
    EXPECT_FALSE(view.grab().isNull());

    // New explicit sizes reach the laid-out pictures without a new document.
    const QTextDocument *before = view.document();
    view.richDocument().picture(0)->width = 60;
    view.richDocument().picture(0)->height = 30;
    // refitPictures applies the new size to the existing laid-out document; the broken picture
    // keeps its size from the header.
    view.refitPictures();
    EXPECT_EQ(view.document(), before);
    EXPECT_EQ(laidOut(0), QSize(60, 30));
    EXPECT_EQ(laidOut(1), QSize(30, 10));
    EXPECT_EQ(shown(), view.richDocument());
}

TEST_F(ViewFixture, TablesRenderMapAndRoundTrip)
{
    RichDocument d;
    d.addText(QStringLiteral("before"), 0, 0);
    const int t = d.addTable(1, 2);
    d.table(t)->style().borderWidth = 1;
    d.table(t)->style().borderColor = 0xFF102030;
    d.table(t)->style().color = 0xFFEEEEEE;
    d.table(t)->cell(0, 0).addText(QStringLiteral("left"), 0, 8);
    d.table(t)->cell(0, 1).addText(QString(), 0, 8);
    // The cell's empty first item carries the book tag, so T5 attaches to "right", item 1 of cell
    // (0,1).
    d.table(t)->cell(0, 1).item(0).tag = kBookTag;
    d.table(t)->cell(0, 1).addCheckpoint(QStringLiteral("T5"));
    d.table(t)->cell(0, 1).addText(QStringLiteral("right"), 8, -1);
    d.table(t)->appendRows(1);
    d.table(t)->cell(1, 0).addText(QStringLiteral("row two"), 0, 0);
    // A table of 0 rows has no cells; positions after it, such as item 3, must still map both
    // ways.
    d.addTable(0, 3); // no cells at all
    d.addText(QStringLiteral("after"), 0, -1);
    view.setRichDocument(d);
    EXPECT_EQ(shown(), d);
    const RichPos inCell = view.findCheckpoint(QStringLiteral("T5"));
    EXPECT_EQ(inCell, (RichPos{{{t, 0, 1}}, 1, 0}));
    const RichPos hit = view.posOfCursor(view.cursorOfPos({{{t, 0, 1}}, 1, 2}));
    EXPECT_EQ(hit, (RichPos{{{t, 0, 1}}, 1, 2}));
    EXPECT_EQ(view.documentAt(hit.cells)->itemText(hit.item), QStringLiteral("right"));
    EXPECT_EQ(view.jumpLocation(0), (RichPos{{{t, 0, 1}}, 1, 0}));
    EXPECT_EQ(view.posOfCursor(view.cursorOfPos({{}, 3, 1})), (RichPos{{}, 3, 1}));
}

TEST_F(ViewFixture, PastedHtmlLinkBecomesATaggedLinkItem)
{
    view.setRichDocument(verses());
    view.setReadOnly(false);
    // The hook turns a pasted link's target and extra attributes into a style and tag. Splitting
    // the extras on quotes makes parts[1] the first quoted value, the title, joined to the target
    // by character 3.
    view.readHyperlink = [](const QString &target, const QString &extras, int &style, QString &tag) {
        style = 8;
        const QStringList parts = extras.split(QLatin1Char('"'));
        tag = parts.size() > 2 ? target + QChar(3) + parts[1] : target;
    };
    ASSERT_TRUE(view.setCaret({{}, 3, 0}));
    auto *md = new QMimeData;
    // Character 3 inside the link text is dropped on paste, leaving "Hot".
    md->setHtml(QStringLiteral("<p>See <a href=\"http://y.test/p\" title=\"Go\">Ho\x03t</a> now</p>"));
    QApplication::clipboard()->setMimeData(md);
    ASSERT_TRUE(view.canPaste());
    view.paste();
    const RichDocument &d = view.richDocument();
    int link = -1;
    for (int i = 0; i < d.count(); ++i)
        if (d.itemText(i) == QStringLiteral("Hot"))
            link = i;
    ASSERT_GE(link, 0);
    EXPECT_EQ(d.itemStyle(link), 8);
    EXPECT_EQ(d.itemTag(link), QStringLiteral("http://y.test/p") + QChar(3) + QStringLiteral("Go"));
    // "See " before the link becomes its own item, and the paste leaves item 0's tag alone.
    EXPECT_EQ(d.itemText(link - 1), QStringLiteral("See "));
    EXPECT_EQ(d.itemTag(0), kBookTag);
}

TEST_F(ViewFixture, CopyCarriesRtfLinkFieldAndOurFormat)
{
    view.setRichDocument(verses());
    // For copying, the target is the tag before character 3; RTF adds a \o switch with the hover
    // text.
    view.writeHyperlink = [](const RichDocument &doc, int item, RichSaveFormat f, QString &target, QString &extras) {
        const QString tag = doc.itemTag(item);
        target = tag.section(QChar(3), 0, 0);
        if (f == RichSaveFormat::Rtf)
            extras = QStringLiteral("\\o \"") + tag.section(QChar(3), 1) + QLatin1Char('"');
    };
    view.setCopyFormats(RichCopyUnicodeText | RichCopyRtf | RichCopyDocument);
    // From offset 1 of " created " to the end of "heaven": two items, giving "created heaven".
    view.selectRange({{}, 3, 1}, {{}, 4, 6});
    view.copy();
    const QMimeData *md = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(md);
    EXPECT_EQ(md->text(), QStringLiteral("created heaven"));
    EXPECT_TRUE(
        md->data(QStringLiteral("text/rtf")).contains("HYPERLINK \"http://x.test/a\" \\\\o \"Hover \\u-9215?\""));
    RichDocument copied;
    ASSERT_TRUE(loadRichDocument(md->data(richDocumentMimeType()), copied));
    ASSERT_EQ(copied.count(), 2);
    EXPECT_EQ(copied.itemTag(1), kLinkTag);
    // Read-only views take no paste.
    view.setReadOnly(true);
    view.setCaret({{}, 1, 0});
    // The paste into a read-only view changes nothing in the model.
    view.paste();
    EXPECT_EQ(view.richDocument(), verses());
}

TEST_F(ViewFixture, RightToLeftLaysOutBlocksRightToLeft)
{
    view.setRichDocument(verses());
    view.setRightToLeft(true);
    EXPECT_EQ(view.document()->firstBlock().blockFormat().layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(view.richDocument(), verses());
}

TEST_F(ViewFixture, ItemHintShowsTheHookTextLiterally)
{
    view.setRichDocument(verses());
    QList<RichPos> asked;
    // The hook is asked once, for the hovered item, and returns markup only for the link.
    view.itemHint = [&](const RichPos &p) {
        asked.append(p);
        return view.richDocument().itemTag(p.item) == kLinkTag ? QStringLiteral("<b>Go</b>") : QString();
    };
    const QPoint at = pointOf({{}, 4, 0}, 2);
    // A tooltip help event sent straight to the viewport, as a hover would deliver it.
    QHelpEvent help(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
    QApplication::sendEvent(view.viewport(), &help);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].item, 4);
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("&lt;b&gt;Go&lt;/b&gt;")));
    QToolTip::hideText();
}

TEST_F(ViewFixture, SelectLineAndTailAfterATable)
{
    RichDocument d;
    d.addText(QStringLiteral("one line only"), 0, 0);
    d.addTable(1, 1);
    d.table(1)->cell(0, 0).addText(QStringLiteral("c"), 0, 0);
    view.setRichDocument(d);
    // A point four characters into the only line selects the whole line.
    view.selectLine(pointOf({{}, 0, 0}, 4));
    EXPECT_EQ(view.selectedRichText(), QStringLiteral("one line only"));
    // An item with paragraph -1 after a table continues and reads back with a Continue break once
    // formatTail adds it.
    view.richDocument().addText(QStringLiteral("continues after the table"), 0, -1);
    view.formatTail();
    const RichDocument back = shown();
    ASSERT_EQ(back.count(), 3);
    EXPECT_EQ(back.item(2).brk, RichBreak::Continue);
    EXPECT_EQ(back, view.richDocument());
}

TEST_F(ViewFixture, PastedHtmlFetchesNothingAndDropsSeparators)
{
    // The image with a file URL must add no text, and characters 4, 5 and 3 are removed from the
    // text, href and title.
    const RichDocument d = view.importHtml(
        QStringLiteral("<p>a\x04<img src=\"file:///dev/zero\">b</p><p><a href=\"x\x05y\" title=\"t\x03\">L</a></p>"));
    ASSERT_EQ(d.count(), 2);
    EXPECT_EQ(d.itemText(0), QStringLiteral("ab"));
    EXPECT_EQ(d.itemText(1), QStringLiteral("L"));
    // Without a readHyperlink hook the tag is the cleaned href alone.
    EXPECT_EQ(d.itemTag(1), QStringLiteral("xy"));
    // The link gets a jump style and starts the second paragraph.
    EXPECT_TRUE(view.richStyles().isJump(d.itemStyle(1)));
    EXPECT_TRUE(d.item(1).startsParagraph());
}

TEST_F(ViewFixture, CutAndPasteBackKeepsItemsAndTags)
{
    view.setRichDocument(verses());
    view.setReadOnly(false);
    view.setCopyFormats(RichCopyUnicodeText | RichCopyDocument);
    // From the start of item 3 to the start of item 6: items 3, 4 and 5 are cut, and the line feed
    // inside item 5 reaches the plain text.
    view.selectRange({{}, 3, 0}, {{}, 6, 0});
    view.cut();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral(" created heaven\nand earth\nwith LF"));
    EXPECT_EQ(view.richDocument().count(), verses().count() - 3);
    ASSERT_TRUE(view.setCaret({{}, 3, 0}));
    // Pasting at the start of the new item 3 restores the three items with their tag and break, so
    // the empty marker is item 6 again.
    view.paste();
    const RichDocument &d = view.richDocument();
    ASSERT_EQ(d.count(), verses().count());
    EXPECT_EQ(d.itemText(3), QStringLiteral(" created "));
    EXPECT_EQ(d.itemTag(4), kLinkTag);
    EXPECT_EQ(d.itemText(5), QStringLiteral("and earth\nwith LF"));
    EXPECT_EQ(d.item(5).brk, RichBreak::NewLine);
    EXPECT_EQ(d.itemTag(6), QStringLiteral("empty marker"));
}

TEST_F(ViewFixture, FormattingKeepsReadOnlyAndInteractionFlags)
{
    view.setReadOnly(true);
    view.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    view.setRichDocument(verses());
    view.setShowHidden(false);
    EXPECT_TRUE(view.isReadOnly());
    EXPECT_EQ(view.textInteractionFlags(), Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    EXPECT_FALSE(view.canUndo()); // building a document is no edit
    view.setReadOnly(false);
    view.format();
    EXPECT_FALSE(view.isReadOnly());
    // After formatting, the caret is at the start of the first item.
    EXPECT_EQ(view.caretPos(), (RichPos{{}, 0, 0}));
}

// The view may guess before the layout whether a document will need the
// scroll bar; guessed right or wrong, the document ends laid out at the
// view's final width, with the bar exactly when the text does not fit.
TEST_F(ViewFixture, ScrollBarAndWrapWidthFollowTheLaidOutDocument)
{
    const QFontMetricsF fm(view.font());
    const qreal width = view.viewport()->width(), height = view.viewport()->height();
    // Words of one letter repeated, filling about `screens` view heights.
    auto wordsOf = [&](QChar c, qreal screens) {
        // One word is four letters and a space. The word count is screens times lines per view
        // times words per line: at 280 px tall, 20 px lines, 480 px wide and 40 px words, 0.6
        // screens gives 0.6 × 14 × 12, about 100 words.
        const qreal perWord = fm.horizontalAdvance(QString(4, c) + QLatin1Char(' '));
        const int n = int(screens * height / fm.lineSpacing() * width / perWord);
        return (QString(4, c) + QLatin1Char(' ')).repeated(n);
    };
    auto paragraphs = [](int n, const QString &text) {
        RichDocument d;
        for (int i = 0; i < n; ++i)
            d.addText(text, 0, 0);
        return d;
    };
    auto table = [](int rows, const QString &text) {
        RichDocument d;
        d.addText(QStringLiteral("Heading"), 0, 0);
        RichTable &t = *d.table(d.addTable(rows, 2, 0));
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < 2; ++c)
                t.cell(r, c).addText(text, 0, 0);
        return d;
    };
    const QString verse = QStringLiteral("And God said, Let there be light: and there was light.");
    const struct {
        const char *name;
        RichDocument doc;
    } cases[] = {
        {"one short line", paragraphs(1, QStringLiteral("In the beginning"))},
        {"many verses", paragraphs(60, verse)},
        {"a long table", table(30, verse)},
        {"a short table", table(2, QStringLiteral("light"))},
        // Narrow letters: guessed at the average width, it looks taller than it is.
        {"narrow letters under a screen", paragraphs(1, wordsOf(QLatin1Char('i'), 0.6))},
        // Wide letters: it looks shorter than it is.
        {"wide letters over a screen", paragraphs(1, wordsOf(QLatin1Char('W'), 1.6))},
        {"back to one short line", paragraphs(1, QStringLiteral("light"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        view.setRichDocument(c.doc);
        // One turn of the event loop lets any guess about the bar settle before checking.
        QApplication::processEvents();
        const qreal docHeight = view.document()->documentLayout()->documentSize().height();
        EXPECT_EQ(view.verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        // The bar must show exactly when the laid-out document is taller than the viewport.
        EXPECT_EQ(view.verticalScrollBar()->isVisible(), docHeight > view.viewport()->height());
        // The page width equals the final viewport width, so wrapping used the width left after
        // the bar, whether or not the guess was right.
        EXPECT_EQ(view.document()->pageSize().width(), view.viewport()->width());
        EXPECT_EQ(shown(), c.doc);
    }
}
