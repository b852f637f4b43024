/*
 * Shows a RichDocument in a QTextEdit and maps the text document back to it. Rendering writes each
 * model item as a text run, a picture or a table, and the formats carry custom properties; among
 * them is a serial into extras_ that keeps the item's tag, checkpoints and stored text. A large
 * document can be built in timed pieces driven by a timer, and a table of many rows is cut into
 * row groups shown as stacked tables. Index walks the laid-out document into Items per container
 * (the root and each table cell), lazily and again after any change; every position, selection,
 * link and read-back goes through it. A user's edit sets viewEdited_, and syncFromView then reads
 * the whole document back into model_ before any call that needs the model.
 */
#include "platform/ui/RichView.h"

#include "platform/ui/Palettes.h"
#include "platform/ui/RichPictureDecode.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QImageReader>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <cmath>
#include <map>
#include <tuple>

namespace qv {

namespace {

// Custom format properties that carry model data through the text document: render sets them on
// char, block and table formats, and Index and readBack read them back. On a table format PCarrier
// holds the table's cell border width, not a flag.
enum Prop {
    // Index into extras_; 0 stands for no entry, since newSerial reserves slot 0 and extraOf
    // returns an empty Extra for it.
    PSerial = QTextFormat::UserProperty + 1,
    PStyle,
    PBreak,
    PCarrier, // the run is a zero-width stand-in (empty item, hidden text)
    PHasRaw,  // the run shows something else than the item's text
    PCellBorderColor,
    PNewLine,    // the run begins with the new-line mark
    PPicture,    // picture id
    PEmptyTable, // id of a table without cells
    PPara,       // paragraph number (block format)
    PBorderColor,
    PGroupRow, // a table shown as several, one a group of its rows: the group's first row
};

// Zero-width space standing in for an item with nothing to show, so the item still owns one
// position and keeps its own format run.
constexpr QChar kCarrier(0x200B);
// Line separator: breaks the line inside a block, marking an item whose break is
// RichBreak::NewLine.
constexpr QChar kLineMark(0x2028);

// The style's family, size, weight, slant and underline; a size of 0 or less falls back to 12
// points.
QFont fontOfStyle(const RichTextStyle &s)
{
    QFont font(s.family);
    font.setPointSizeF(s.size > 0 ? s.size : 12);
    font.setBold(s.bold);
    font.setItalic(s.italic);
    font.setUnderline(s.underline);
    return font;
}

// Characters the text layout would turn into structure are shown as a
// neutral stand-in of the same length, so offsets stay those of the item.
QString displayForm(const QString &s, bool *changed)
{
    // Example: "a\nb" becomes "a", U+2028, "b" with changed set; the length stays 3, so offset 2
    // is still the "b". readBack compares this form with the item's stored text to tell whether
    // the run was edited.
    QString out = s;
    *changed = false;
    for (QChar &c : out) {
        const ushort u = c.unicode();
        if (u == '\n' || u == '\r' || u == 0x2029) {
            c = kLineMark;
            *changed = true;
        } else if (u == 0xFFFC || u == 0xFDD0 || u == 0xFDD1 || u == 0xFDEF) {
            // These code points are shown as U+FFFD, one for one.
            c = QChar(0xFFFD);
            *changed = true;
        }
    }
    return out;
}

// The size a picture's header gives; invalid when it has none we can read.
QSize headerSize(const QByteArray &bytes)
{
    // Only the header is read; reader.size() may still be invalid for formats that give no size up
    // front.
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf);
    return reader.canRead() ? reader.size() : QSize();
}

// A light grey square shown when the bytes do not decode, so the picture still takes a place and
// keeps its id.
QImage placeholderPicture()
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::lightGray);
    return image;
}

} // namespace

// A run of the text document standing for one model item: a text run or a picture (each with its
// new-line mark), a carrier, or a whole table across all its row groups. Positions are absolute
// document positions.
struct RichView::Item {
    int start = 0;     // first position of the run (new-line mark or carrier included)
    int end = 0;       // one past its last position
    // start + 1 when a new-line mark leads the run; for tables it equals start.
    int textStart = 0; // position of offset 0
    // 0 for a carrier and for tables; otherwise end - textStart.
    int length = 0;    // offsets the item has
    QTextFormat fmt;
    // The key of the item's cells in Index::cells, for every group alike.
    QTextTable *table = nullptr; // a table item: the (first) table showing it
    // A table shown as several: each table with the item's row it begins at.
    std::vector<std::pair<QTextTable *, int>> groups;
    // Rows summed over all groups; cols come from the first table.
    int rows = 0;
    int cols = 0;
    // Whether the run opens its block; readBack chooses the item's break from it.
    bool firstInBlock = false;
    int blockPara = 0;
};

struct RichView::Container {
    // Kept in document order by start: posOfCursor's binary search depends on it.
    std::vector<Item> items;
};

struct RichView::Index {
    // From toRawText, which keeps the structural characters, so raw.at(p) is the character at
    // document position p.
    QString raw; // the document's characters, one per position
    Container root;
    // Keyed by the item's first table, the row within the whole item (group offset added) and the
    // column.
    std::map<std::tuple<const QTextTable *, int, int>, Container> cells;

    // Fills c from the frames and blocks between it and end. A plain frame adds to the same
    // container; a table becomes one item and each of its cells a container of its own; fragments
    // of a block join one item while they share a serial. A block with no fragments, such as the
    // zero-height gap between row groups, adds nothing.
    void walk(QTextFrame::iterator it, const QTextFrame::iterator &end, Container &c)
    {
        for (; it != end; ++it) {
            if (QTextFrame *f = it.currentFrame()) {
                auto *t = qobject_cast<QTextTable *>(f);
                if (!t) {
                    walk(f->begin(), f->end(), c);
                    continue;
                }
                // The next group of the table before: the same item.
                const int groupRow = t->format().intProperty(PGroupRow);
                // A group joins the item before only when that item is a table with the same
                // serial holding exactly groupRow rows. Example: groups at rows 0, 400 and 800:
                // the second table has PGroupRow 400 and the item then has 400 rows, so it joins,
                // and its row 5 is keyed as row 405.
                const bool next = groupRow > 0 && !c.items.empty() && c.items.back().table &&
                                  c.items.back().rows == groupRow &&
                                  c.items.back().fmt.intProperty(PSerial) == t->format().intProperty(PSerial);
                if (!next) {
                    Item x;
                    // The run takes in the position just before the first cell and the one just
                    // after the last.
                    x.start = t->firstPosition() - 1;
                    x.textStart = x.start;
                    x.fmt = t->format();
                    x.table = t;
                    x.cols = t->columns();
                    x.firstInBlock = true;
                    x.blockPara = t->format().intProperty(PPara);
                    c.items.push_back(x);
                }
                Item &x = c.items.back();
                const int first = x.rows;
                x.end = t->lastPosition() + 1;
                // first is the item's row count before this table: the model row this table's
                // first row stands for.
                x.groups.emplace_back(t, first);
                x.rows += t->rows();
                for (int r = 0; r < t->rows(); ++r)
                    for (int col = 0; col < t->columns(); ++col) {
                        const QTextTableCell cell = t->cellAt(r, col);
                        // A merged cell is walked once, at its top-left row and column.
                        if (cell.row() == r && cell.column() == col)
                            walk(cell.begin(), cell.end(), cells[{x.table, first + r, col}]);
                    }
                continue;
            }
            const QTextBlock b = it.currentBlock();
            const int para = b.blockFormat().intProperty(PPara);
            bool first = true;
            int lastSerial = -1;
            for (auto fi = b.begin(); !fi.atEnd(); ++fi) {
                const QTextFragment fr = fi.fragment();
                const QTextCharFormat cf = fr.charFormat();
                const int serial = cf.intProperty(PSerial);
                // A picture with a new-line mark is rendered as a one-character mark run followed
                // by the image, both with one serial: the image joins the mark's item, and the
                // item takes the image format so it reads back as a picture.
                const bool markBeforePicture =
                    cf.isImageFormat() && !first && serial == lastSerial && !c.items.back().fmt.isImageFormat() &&
                    c.items.back().end - c.items.back().start == 1 && raw.at(c.items.back().start) == kLineMark;
                if (markBeforePicture) {
                    Item &x = c.items.back();
                    x.end = fr.position() + fr.length();
                    x.fmt = cf;
                } else if (!first && serial == lastSerial && !cf.isImageFormat() &&
                           !c.items.back().fmt.isImageFormat()) {
                    Item &x = c.items.back();
                    x.end = fr.position() + fr.length();
                } else {
                    // Otherwise a new item begins; first and lastSerial start afresh in each
                    // block, so no item reaches across blocks.
                    Item x;
                    x.start = fr.position();
                    x.end = fr.position() + fr.length();
                    x.fmt = cf;
                    x.firstInBlock = first;
                    x.blockPara = para;
                    c.items.push_back(std::move(x));
                }
                first = false;
                lastSerial = serial;
            }
        }
    }

    // Sets textStart and length of every non-table item, once raw is known.
    void finish(Container &c) const
    {
        for (Item &x : c.items) {
            if (x.table)
                continue;
            // PNewLine alone is not enough: the first character must still be the mark, which an
            // edit may have removed.
            const bool mark = x.fmt.boolProperty(PNewLine) && raw.at(x.start) == kLineMark;
            x.textStart = x.start + (mark ? 1 : 0);
            x.length = x.end - x.textStart;
            // Example: an empty item after a new line shows mark and carrier at 10 and 11: start
            // 10, textStart 11, end 12, length 1 and then 0. Text typed into a carrier makes the
            // run longer, and it keeps its full length.
            if (x.fmt.boolProperty(PCarrier) && x.length == 1 && raw.at(x.textStart) == kCarrier)
                x.length = 0;
        }
    }
};

// Starts with the standard sheet; the control's default document is watched as every built one is.
RichView::RichView(QWidget *parent) : QTextEdit(parent), sheet_(RichStyleSheet::standard(false))
{
    connect(QTextEdit::document(), &QTextDocument::contentsChange, this, [this] { onContentsChange(); });
}

RichView::~RichView()
{
    // The window watched while pieces wait for it to show must not keep a filter pointing at this
    // view.
    if (waitingFor_)
        waitingFor_->removeEventFilter(this);
}

// Any change drops the index and the hover item, whose positions may no longer hold. Changes made
// while rendering_ is set are the view's own; all others mark the view as edited, for
// syncFromView.
void RichView::onContentsChange()
{
    index_.reset();
    hover_ = RichPos();
    if (!rendering_)
        viewEdited_ = true;
}

// Built on first use from the current document and cached until the next change; finish runs after
// walk because it needs raw, and once for each cell container as well.
const RichView::Index &RichView::index() const
{
    if (!index_) {
        auto ix = std::make_unique<Index>();
        ix->raw = QTextEdit::document()->toRawText();
        QTextFrame *root = QTextEdit::document()->rootFrame();
        ix->walk(root->begin(), root->end(), ix->root);
        ix->finish(ix->root);
        for (auto &kv : ix->cells)
            ix->finish(kv.second);
        index_ = std::move(ix);
    }
    return *index_;
}

// Follows a path of cell refs down from the root, each naming a table item in the current
// container and one of its cells. An empty path gives the root; an index out of range, an item
// that is no table, or a cell without a container (one covered by a merged cell) gives null.
const RichView::Container *RichView::containerOf(const QList<RichCellRef> &cells) const
{
    const Index &ix = index();
    const Container *c = &ix.root;
    for (const RichCellRef &ref : cells) {
        if (ref.tableItem < 0 || ref.tableItem >= int(c->items.size()))
            return nullptr;
        const QTextTable *t = c->items[size_t(ref.tableItem)].table;
        const auto it = ix.cells.find({t, ref.row, ref.col});
        if (!t || it == ix.cells.end())
            return nullptr;
        c = &it->second;
    }
    return c;
}

const RichTextStyle &RichView::styleOf(int n) const
{
    // Resolved by richStyleOf from the model and the current sheet.
    return richStyleOf(model_, sheet_, n);
}

// ---- model access

void RichView::syncFromView()
{
    // Only a user's edit needs reading back.
    if (!viewEdited_)
        return;
    finishPieces(); // an edit is read back against the whole document
    // When finishPieces had to rebuild from the model, build cleared viewEdited_ and the edit is
    // gone: nothing is left to read.
    if (!viewEdited_)
        return;
    // to at -1 reads every item whole.
    RichDocument back = readBack(index().root, 0, -1);
    // Extra styles and pending checkpoints live only in the model, so they are carried over into
    // the read-back.
    back.extraStyles() = model_.extraStyles();
    for (const QString &c : model_.pendingCheckpoints())
        back.addCheckpoint(c);
    model_ = std::move(back);
    // Everything in the new model counts as shown, so no piece or row group is outstanding.
    renderedCount_ = model_.count();
    rowsShown_ = 0;
    groupsItem_ = -1;
    viewEdited_ = false;
}

RichDocument &RichView::richDocument()
{
    // Callers always get the model with the user's edits in it.
    syncFromView();
    return model_;
}

RichDocument *RichView::documentAt(const QList<RichCellRef> &cells)
{
    // Follows the path through the model's own tables; null for an item index outside the document
    // or a row or column outside the table; an empty path gives the whole document.
    RichDocument *d = &richDocument();
    for (const RichCellRef &ref : cells) {
        if (ref.tableItem < 0 || ref.tableItem >= d->count())
            return nullptr;
        RichTable *t = d->table(ref.tableItem);
        if (!t || ref.row < 0 || ref.col < 0 || ref.row >= t->rows() || ref.col >= t->columns())
            return nullptr;
        d = &t->cell(ref.row, ref.col);
    }
    return d;
}

void RichView::setRichDocument(RichDocument doc)
{
    // Pending edits and pieces are dropped; a timer still queued for a piece finds piecesPending_
    // false and does nothing, and format builds the whole document at once.
    model_ = std::move(doc);
    viewEdited_ = false;
    inPieces_ = false;
    piecesPending_ = false;
    format();
}

void RichView::clearDocument()
{
    setRichDocument(RichDocument());
}

void RichView::setRichStyles(const RichStyleSheet &sheet)
{
    // Read back first, or the rebuild would lose the user's edits.
    syncFromView();
    sheet_ = sheet;
    // Both caches are made from the sheet.
    formatCache_.clear();
    blockFormatCache_.clear();
    // Laid out again on the next turn of the event loop, unless the caller
    // formats first (as it does when it changes the document as well).
    if (model_.count()) {
        // Several calls in one turn lay out once; format clears stylesPending_, so a format by the
        // caller first leaves the queued one with nothing to do.
        if (!stylesPending_) {
            stylesPending_ = true;
            QTimer::singleShot(0, this, [this] {
                if (stylesPending_)
                    format();
            });
        }
    } else {
        // With nothing to lay out, only the font for typing into the empty document changes.
        document()->setDefaultFont(fontOfStyle(styleOf(0)));
    }
}

// ---- rendering

QTextBlockFormat RichView::blockFormatFor(int para) const
{
    // Cached per paragraph style; build and setRichStyles clear the cache, since it depends on the
    // sheet and on rtl_.
    const auto cached = blockFormatCache_.constFind(para);
    if (cached != blockFormatCache_.cend())
        return cached.value();
    const RichParaStyle &p = sheet_.paraStyle(para);
    // Points to pixels: at 96 dpi k is 1.333, so an indent of 18 points is 24 pixels.
    const double k = logicalDpiY() / 72.0;
    QTextBlockFormat b;
    b.setTextIndent(p.firstIndent * k);
    b.setLeftMargin(p.leftIndent * k);
    b.setTopMargin(p.spaceBefore * k);
    static const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};
    // The mask keeps any value within the four entries; AlignAbsolute keeps left and right from
    // being swapped in a right-to-left block.
    b.setAlignment(aligns[int(p.align) & 3] | Qt::AlignAbsolute);
    b.setLayoutDirection(rtl_ ? Qt::RightToLeft : Qt::LeftToRight);
    // Read back by Index into Item::blockPara.
    b.setProperty(PPara, para);
    blockFormatCache_.insert(para, b);
    return b;
}

// Slot 0 is pushed first and left empty, so serials start at 1. Each call adds one entry and
// returns its index; renderItem fills in raw through extras_.back() right after.
int RichView::newSerial(const RichItem &it)
{
    if (extras_.empty())
        extras_.emplace_back();
    extras_.push_back({it.tag, it.checkpoints, {}});
    return int(extras_.size()) - 1;
}

const RichView::Extra &RichView::extraOf(const QTextFormat &f) const
{
    static const Extra none;
    const int serial = f.intProperty(PSerial);
    // Serial 0, a format without the property, or a serial beyond extras_ all give the empty
    // Extra.
    return serial > 0 && serial < int(extras_.size()) ? extras_[size_t(serial)] : none;
}

QTextCharFormat RichView::charFormatFor(const RichItem &it)
{
    // The style's part of the format is cached per style; serial and break are set per item on a
    // copy.
    auto cached = formatCache_.constFind(it.style);
    if (cached == formatCache_.cend()) {
        const RichTextStyle &s = styleOf(it.style);
        QTextCharFormat f;
        // Only what the style sets: every item's format is kept on its own
        // (it carries the item's serial), and the font's other properties,
        // the same in every style, come from the document's default font.
        f.setFont(fontOfStyle(s), QTextCharFormat::FontPropertiesSpecifiedOnly);
        if (s.script == RichScript::Super)
            f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        else if (s.script == RichScript::Sub)
            f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        if (s.color)
            f.setForeground(QColor::fromRgba(s.color));
        if (s.backColor) {
            // A highlight's text keeps its colour where it reads on the highlight.
            const QColor ground = QColor::fromRgba(s.backColor);
            f.setBackground(ground);
            const QColor ink = s.color ? QColor::fromRgba(s.color) : palette().color(QPalette::Text);
            // Example: white text on a pale yellow ground (255, 255, 200) has a contrast near
            // 1.03, below 4.5, so ReadableInk gives black, at about 20.
            if (ContrastRatio(ink, ground) < kTextContrast)
                f.setForeground(ReadableInk(ink, ground));
        }
        // Present from the start, so that setting them per item replaces a
        // value instead of growing the property list.
        f.setProperty(PSerial, 0);
        f.setProperty(PStyle, it.style);
        f.setProperty(PBreak, int(RichBreak::Paragraph));
        cached = formatCache_.insert(it.style, f);
    }
    QTextCharFormat f = cached.value();
    // A new serial on every call, so no two runs share one.
    f.setProperty(PSerial, newSerial(it));
    // PBreak stays Paragraph unless the item says otherwise.
    if (it.brk != RichBreak::Paragraph)
        f.setProperty(PBreak, int(it.brk));
    return f;
}

namespace {

bool hasCells(const RichItem &it)
{
    // Only a table with at least one row and one column is laid out as a table; any other table
    // item becomes a carrier.
    return it.kind == RichItemKind::Table && it.table && it.table->rows() > 0 && it.table->columns() > 0;
}

// A group of a table's rows costs about this much at most (richLayoutCost):
// a few milliseconds of laying out.
constexpr qint64 kGroupParts = 500;

// How soon a view whose pieces a test holds asks again.
constexpr int kHeldMs = 5;

// Costs stop growing here, however deep the tables go.
constexpr qint64 kMostParts = qint64(1) << 60;

qint64 addParts(qint64 a, qint64 b)
{
    // Saturates at kMostParts, so sums over deep nesting never overflow.
    return qMin(kMostParts, a + b);
}

// nested: a table inside a cell multiplies the weight again.
qint64 partsOf(const RichDocument &doc, qint64 weight, bool nested = true)
{
    // Each item costs weight; each cell costs inCells plus its own content at weight inCells.
    // Example with weight 1: one 2 by 2 table whose cells hold one text item each gives 1 + 4 × (3
    // + 3) = 25, or 1 + 4 × (1 + 1) = 9 when not nested.
    const qint64 inCells = nested ? qMin(kMostParts, 3 * weight) : weight;
    qint64 n = 0;
    for (const RichItem &it : doc.items()) {
        n = addParts(n, weight);
        if (!it.table)
            continue;
        const RichTable &t = *it.table;
        // Rows stop being counted once the sum has saturated.
        for (int r = 0; r < t.rows() && n < kMostParts; ++r)
            for (int c = 0; c < t.columns(); ++c)
                n = addParts(n, addParts(inCells, partsOf(t.cell(r, c), inCells, nested)));
    }
    return n;
}

qint64 rowParts(const RichTable &t, int r, bool nested = true)
{
    // The same per-cell cost partsOf gives a row of a top-level table, so a row's cost can be
    // weighed against kGroupParts.
    qint64 n = 0;
    for (int c = 0; c < t.columns(); ++c)
        n = addParts(n, addParts(3, partsOf(t.cell(r, c), 3, nested)));
    return n;
}

} // namespace

RichLayoutCost richLayoutCost(const RichDocument &doc)
{
    // parts is the whole document's cost. largestStep is the costliest single step: every item
    // counts 1 and every row of a table with cells its rowParts; largestFlatStep is the same with
    // nested tables not weighted up.
    RichLayoutCost cost;
    cost.parts = partsOf(doc, 1);
    for (const RichItem &it : doc.items()) {
        cost.largestStep = qMax<qint64>(cost.largestStep, 1);
        cost.largestFlatStep = qMax<qint64>(cost.largestFlatStep, 1);
        if (hasCells(it))
            for (int r = 0; r < it.table->rows(); ++r) {
                cost.largestStep = qMax(cost.largestStep, rowParts(*it.table, r));
                cost.largestFlatStep = qMax(cost.largestFlatStep, rowParts(*it.table, r, false));
            }
    }
    return cost;
}

void RichView::render(QTextCursor &cur, const RichDocument &doc, int from, bool started, bool paste)
{
    // needBlock: the cursor's block already holds something, so a paragraph must open a new one.
    // afterTable: the cursor is in the block right after a table with cells.
    bool needBlock = started;
    bool afterTable = from > 0 && hasCells(doc.item(from - 1));
    for (int i = from; i < doc.count(); ++i)
        renderItem(cur, doc, i, needBlock, afterTable, paste && i == from);
}

// Inserts model rows r0 to r1 - 1 of the item's table as one QTextTable at cur; model row r is
// table row r - r0.
QTextTable *RichView::renderRows(QTextCursor &cur, const RichItem &it, int serial, int r0, int r1, bool grouped)
{
    const RichTable &t = *it.table;
    QTextTableFormat tf;
    tf.setBorder(t.style().borderWidth);
    tf.setBorderStyle(t.style().borderWidth > 0 ? QTextFrameFormat::BorderStyle_Solid
                                                : QTextFrameFormat::BorderStyle_None);
    tf.setCellPadding(t.style().cellPadding);
    tf.setCellSpacing(t.style().cellSpacing);
    if (t.style().color)
        tf.setBackground(QColor::fromRgba(t.style().color));
    if (t.style().borderColor) {
        tf.setBorderBrush(QColor::fromRgba(t.style().borderColor));
        tf.setProperty(PBorderColor, QVariant::fromValue(quint32(t.style().borderColor)));
    }
    tf.setProperty(PSerial, serial);
    tf.setProperty(PStyle, it.style);
    tf.setProperty(PPara, it.para);
    // readBack restores cellBorderWidth from this property.
    tf.setProperty(PCarrier, t.style().cellBorderWidth); // kept for the read-back
    if (t.style().cellBorderColor)
        tf.setProperty(PCellBorderColor, QVariant::fromValue(quint32(t.style().cellBorderColor)));
    if (grouped) {
        // Groups line up only with the same columns: each as wide as the others.
        tf.setProperty(PGroupRow, r0);
        // Example: 4 columns get 25% each, so every group has the same column widths.
        tf.setColumnWidthConstraints(
            QList<QTextLength>(t.columns(), QTextLength(QTextLength::PercentageLength, 100.0 / t.columns())));
    }
    // insertTable leaves cur inside the new table; callers move it past lastPosition.
    QTextTable *table = cur.insertTable(r1 - r0, t.columns(), tf);
    for (int r = r0; r < r1; ++r)
        for (int c = 0; c < t.columns(); ++c) {
            QTextCursor cc = table->cellAt(r - r0, c).firstCursorPosition();
            // Each cell is rendered with fresh block state: its first item takes the cell's
            // existing block.
            render(cc, t.cell(r, c), 0, false);
        }
    return table;
}

void RichView::renderItem(QTextCursor &cur, const RichDocument &doc, int i, bool &needBlock, bool &afterTable,
                          bool pastedFirst)
{
    const RichItem &it = doc.item(i);
    if (hasCells(it)) {
        // A table with cells goes in whole here; renderSteps cuts large ones into groups itself.
        QTextTable *table = renderRows(cur, it, newSerial(it), 0, it.table->rows(), false);
        // The position after the table is the empty block Qt keeps after it; the next item uses
        // that block.
        cur.setPosition(table->lastPosition() + 1);
        needBlock = true;
        afterTable = true;
        return;
    }
    // A pasted first item never opens a paragraph or a line.
    const bool startsPara = it.brk == RichBreak::Paragraph && !pastedFirst;
    // At the very start, or right after a table, the current block is reused with the item's
    // paragraph format; otherwise only a paragraph break opens a new block, and Continue and
    // NewLine items stay in the current one.
    if (!needBlock || afterTable)
        cur.setBlockFormat(blockFormatFor(it.para));
    else if (startsPara)
        cur.insertBlock(blockFormatFor(it.para), QTextCharFormat());
    needBlock = true;
    afterTable = false;
    const bool newLine = it.brk == RichBreak::NewLine && !pastedFirst;

    if (it.kind == RichItemKind::Picture) {
        // The picture's id is its index in pictures_, which keeps a copy; the image's name leads
        // back to it through loadResource.
        const int id = int(pictures_.size());
        pictures_.push_back(*it.picture);
        QTextImageFormat img;
        const QTextCharFormat base = charFormatFor(it);
        // The user properties of the item's format (serial, style, break) go on the image format,
        // so walk and readBack treat the image as the item.
        const auto props = base.properties();
        for (auto p = props.cbegin(); p != props.cend(); ++p)
            if (p.key() >= QTextFormat::UserProperty)
                img.setProperty(p.key(), p.value());
        const QString name = QStringLiteral("qvpic:%1").arg(id);
        img.setName(name);
        img.setProperty(PPicture, id);
        if (it.picture->width > 0)
            img.setWidth(it.picture->width);
        if (it.picture->height > 0)
            img.setHeight(it.picture->height);
        // Neither size given: the natural size comes from the model, else from the header; only
        // when both fail are the bytes decoded now (or the placeholder used) and handed to the
        // document as the named resource. With one size given nothing is decoded here.
        if (it.picture->width <= 0 && it.picture->height <= 0) {
            // With both sizes given the layout needs no pixels: the
            // picture is decoded when it is first painted.
            const QSize natural = it.picture->naturalWidth > 0
                                      ? QSize(it.picture->naturalWidth, it.picture->naturalHeight)
                                      : headerSize(it.picture->bytes);
            if (natural.isValid() && !natural.isEmpty()) {
                img.setWidth(natural.width());
                img.setHeight(natural.height());
            } else {
                QImage image = decodeRichPicture(it.picture->bytes);
                cur.document()->addResource(QTextDocument::ImageResource, QUrl(name),
                                            image.isNull() ? placeholderPicture() : image);
            }
        }
        img.setVerticalAlignment(it.picture->align == RichVAlign::Middle ? QTextCharFormat::AlignMiddle
                                 : it.picture->align == RichVAlign::Top  ? QTextCharFormat::AlignTop
                                                                         : QTextCharFormat::AlignBaseline);
        if (newLine) {
            // Set on the image too: once walk merges mark and image, the item's format is the
            // image's, and finish looks for PNewLine there.
            img.setProperty(PNewLine, true);
            QTextCharFormat mark = img;
            // Object type 0 makes the mark a plain character, while it keeps the image's serial so
            // walk joins the two.
            mark.setObjectType(0);
            mark.setProperty(PNewLine, true);
            cur.insertText(QString(kLineMark), mark);
        }
        cur.insertImage(img);
        return;
    }

    QTextCharFormat f = charFormatFor(it);
    QString shown;
    if (it.kind == RichItemKind::Table) { // a table without cells
        // A table without cells keeps a copy in emptyTables_ (an empty 0 by 0 table when the item
        // has none) and shows as a carrier.
        f.setProperty(PEmptyTable, int(emptyTables_.size()));
        f.setProperty(PPara, it.para);
        emptyTables_.push_back(it.table ? it.table : std::make_shared<RichTable>(0, 0));
        f.setProperty(PCarrier, true);
        shown = QString(kCarrier);
    } else if (it.text.isEmpty() || (!showHidden_ && styleOf(it.style).hidden)) {
        f.setProperty(PCarrier, true);
        if (!it.text.isEmpty()) {
            f.setProperty(PHasRaw, true);
            extras_.back().raw = it.text;
        }
        shown = QString(kCarrier);
    } else {
        bool changed = false;
        // Line breaks and other structural characters are replaced one for one; the item's text is
        // kept in its extra when anything changed.
        shown = displayForm(it.text, &changed);
        if (changed) {
            f.setProperty(PHasRaw, true);
            extras_.back().raw = it.text;
        }
    }
    if (newLine) {
        f.setProperty(PNewLine, true);
        // The mark goes before the text, in the same run; finish then sets textStart past it.
        shown.prepend(kLineMark);
    }
    cur.insertText(shown, f);
}

const std::vector<int> &RichView::groupsOf(int item)
{
    // Rows are grouped by rowParts; the grouping is cached until another item is asked for or the
    // row count changes.
    const RichTable &t = *model_.item(item).table;
    if (groupsItem_ != item || groupsRows_ != t.rows()) {
        // Rows join a group while it stays within its cost; a costlier row
        // is a group of its own.
        groupsItem_ = item;
        groupsRows_ = t.rows();
        groups_.clear();
        qint64 parts = 0;
        for (int r = 0; r < t.rows(); ++r) {
            const qint64 row = rowParts(t, r);
            // Example: rows costing 200 each give groups at rows 0, 2 and 4 (200 + 200 fits in
            // 500, a third would not); a row of 700 stands alone.
            if (r == 0 || parts + row > kGroupParts) {
                groups_.push_back(r);
                parts = 0;
            }
            parts += row;
        }
    }
    return groups_;
}

// Renders model items from renderedCount_ on at cur, one item or one row group a step, and returns
// the steps taken. Without a deadline it runs to the end of the model; with one, pieceGate may
// hold it before any step and a maxSteps above 0 caps the count.
int RichView::renderSteps(QTextCursor &cur, const QDeadlineTimer *deadline, int maxSteps)
{
    int steps = 0;
    while (renderedCount_ < model_.count()) {
        if (deadline && pieceGate && !pieceGate(*this, steps))
            break;
        // The clock ends a piece only after a step: a piece always makes progress.
        if (deadline && steps > 0 && ((maxSteps > 0 && steps >= maxSteps) || deadline->hasExpired()))
            break;
        const RichItem &it = model_.item(renderedCount_);
        const std::vector<int> *groups = hasCells(it) ? &groupsOf(renderedCount_) : nullptr;
        if (groups && groups->size() > 1) {
            // A large table: a group of its rows a step, each group a table
            // of its own right below the one before, with nothing between.
            const auto next = std::upper_bound(groups->begin(), groups->end(), rowsShown_);
            const int r1 = next == groups->end() ? it.table->rows() : *next;
            if (rowsShown_ == 0) {
                // Every group of the item shares one serial, which walk uses to join the groups
                // into one item.
                groupSerial_ = newSerial(it);
            } else {
                // The block after the group before becomes a zero-height gap, tagged with the row
                // the next group begins at.
                QTextBlockFormat gap;
                gap.setLineHeight(0, QTextBlockFormat::FixedHeight);
                gap.setProperty(PGroupRow, rowsShown_);
                cur.setBlockFormat(gap);
            }
            QTextTable *table = renderRows(cur, it, groupSerial_, rowsShown_, r1, true);
            cur.setPosition(table->lastPosition() + 1);
            rowsShown_ = r1;
            // The item counts as rendered only once its last group is in.
            if (rowsShown_ >= it.table->rows()) {
                rowsShown_ = 0;
                ++renderedCount_;
            }
        } else {
            // The state render would hold at this point, derived afresh each step since steps can
            // fall in different pieces.
            bool needBlock = renderedCount_ > 0;
            bool afterTable = renderedCount_ > 0 && hasCells(model_.item(renderedCount_ - 1));
            renderItem(cur, model_, renderedCount_, needBlock, afterTable, false);
            ++renderedCount_;
        }
        ++steps;
    }
    return steps;
}

void RichView::format()
{
    // A call now makes any one queued by setRichStyles do nothing.
    stylesPending_ = false;
    // In pieces mode the timed build starts anew.
    if (inPieces_) {
        startPieces();
        return;
    }
    build(nullptr);
}

void RichView::releaseDocument()
{
    // The view keeps no document it made once another is shown: the old one
    // goes before the new one is built, so a large document is never held
    // twice. (QTextEdit deletes only the documents its own control made.)
    QTextDocument *old = QTextEdit::document();
    // Only documents this view made are deleted; one set from outside stays with its owner.
    if (old && old->parent() == this) {
        index_.reset();
        hover_ = RichPos();
        setExtraSelections({});
        const Qt::TextInteractionFlags flags = textInteractionFlags();
        // rendering_ keeps any change signal during the swap from counting as an edit; the
        // interaction flags are kept across it.
        rendering_ = true;
        setDocument(nullptr); // an empty stand-in of the control's own
        delete old;
        rendering_ = false;
        setTextInteractionFlags(flags);
    }
}

// Builds a fresh document from model_, as far as the deadline lets renderSteps go (all of it
// without one), and shows it. Returns the steps rendered.
int RichView::build(const QDeadlineTimer *deadline)
{
    releaseDocument();
    // The document is built apart from the widget and then swapped in: the
    // widget's caret does not ride along with the insertions, so nothing
    // has to be laid out until it is shown (and then only what is seen).
    auto *d = new QTextDocument(this);
    // What is typed where no item lends it a format (into an empty
    // document) looks as plain text does, not in the widget's font.
    d->setDefaultFont(fontOfStyle(styleOf(0)));
    // Building is no undo step; undo is turned on once the build is done.
    d->setUndoRedoEnabled(false);
    // Picture ids, empty-table ids and serials start anew with the new document.
    pictures_.clear();
    emptyTables_.clear();
    extras_.clear();
    formatCache_.clear(); // extra styles may differ from the last document's
    blockFormatCache_.clear();
    hover_ = RichPos();
    setExtraSelections({});
    // One extra per item plus the reserved slot 0.
    extras_.reserve(size_t(model_.count()) + 1);
    renderedCount_ = 0;
    rowsShown_ = 0;
    groupsItem_ = -1;
    // A Select All made in the old document does not carry over.
    wholeSelection_ = false;
    QTextOption opt = d->defaultTextOption();
    opt.setTextDirection(rtl_ ? Qt::RightToLeft : Qt::LeftToRight);
    // The wrap mode and the width the view gives its document, set before
    // the document has a layout: the layouts made as it is attached are all
    // at the view's width, none unwrapped (a table then twice over, the
    // second time broken anywhere) and none for the wrap mode alone.
    opt.setWrapMode(lineWrapMode() == QTextEdit::NoWrap ? QTextOption::NoWrap : wordWrapMode());
    d->setDefaultTextOption(opt);
    // No page yet: the document is not laid out as it is built or attached,
    // only once, when the view gives it its width.
    d->setPageSize(QSizeF(0, 0));
    rendering_ = true;
    QTextCursor cur(d);
    cur.beginEditBlock();
    const int steps = renderSteps(cur, deadline);
    cur.endEditBlock();
    d->setUndoRedoEnabled(true);
    // Edits to the new document, as to the old, drop the index and mark the view edited.
    connect(d, &QTextDocument::contentsChange, this, [this] { onContentsChange(); });
    const Qt::TextInteractionFlags flags = textInteractionFlags();
    // A document that will not fit gets its scroll bar first. Otherwise the
    // bar comes after the first layout, narrows the view, and the whole
    // document (a table every time in full) is laid out again. A wrong guess
    // costs that second layout, as before.
    const bool barFirst = verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded &&
                          lineWrapMode() == QTextEdit::WidgetWidth &&
                          guessHeight(model_, viewport()->width()) > viewport()->height();
    // Example: a guessed 3000 pixels in a viewport 600 high turns the bar on before the document
    // is attached, and back to as-needed right after.
    if (barFirst)
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setDocument(d); // the control's empty stand-in goes
    if (barFirst)
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTextInteractionFlags(flags);
    rendering_ = false;
    viewEdited_ = false;
    // The index is built on first use from the new document.
    index_.reset();
    return steps;
}

void RichView::setRichDocumentInPieces(RichDocument doc)
{
    model_ = std::move(doc);
    viewEdited_ = false;
    // format sees inPieces_ and starts the timed build.
    inPieces_ = true;
    format();
}

void RichView::startPieces()
{
    // build passes no step cap, so the first piece is timed by the deadline alone; nextPieceSize
    // then sets the cap for the pieces after it.
    piecesPending_ = true;
    pieceSteps_ = 0;
    piecesLaidOut_ = 0;
    QElapsedTimer took;
    took.start();
    const QDeadlineTimer deadline(pieceMs);
    const int steps = build(&deadline);
    if (steps > 0) {
        ++piecesLaidOut_;
        nextPieceSize(steps, took.elapsed());
    }
    // No step means pieceGate held the build; it asks again after kHeldMs.
    schedulePiece(steps > 0 ? 0 : kHeldMs);
}

void RichView::nextPieceSize(int steps, qint64 ms)
{
    // The next piece takes about pieceMs: the steps taken in the time the
    // last one took, its laying out included, grown at most twofold. (The
    // clock, read at every step, sees the steps but not the laying out
    // that follows them.)
    const qint64 fit = steps * qint64(pieceMs) / qMax<qint64>(1, ms);
    pieceSteps_ = int(qBound<qint64>(1, fit, qint64(steps) * 2));
}

// True when the shown part no longer matches model_: items past the model's end are shown, or a
// table half shown in groups is gone, has no cells, or has no rows past those shown.
bool RichView::modelLostShownItems() const
{
    if (renderedCount_ > model_.count())
        return true;
    if (rowsShown_ == 0)
        return false;
    return renderedCount_ >= model_.count() || !hasCells(model_.item(renderedCount_)) ||
           rowsShown_ >= model_.item(renderedCount_).table->rows();
}

void RichView::schedulePiece(int delayMs)
{
    // All rendered: the pieces end here.
    if (renderedCount_ >= model_.count()) {
        piecesDone();
        return;
    }
    // A timer, not a posted call: what the program has waiting (input,
    // painting, other timers) gets its turn before the next piece.
    if (!pieceTimer_) {
        pieceTimer_ = new QTimer(this);
        pieceTimer_->setSingleShot(true);
        connect(pieceTimer_, &QTimer::timeout, this, [this] { nextPiece(); });
    }
    // Starting a running timer again moves it instead of adding a second call.
    pieceTimer_->start(delayMs);
}

void RichView::nextPiece()
{
    // A timer left from a document replaced since.
    if (!piecesPending_)
        return;
    if (modelLostShownItems()) {
        format(); // the model lost items that are shown
        return;
    }
    // Nothing is laid out for a window that is not shown (one that closed):
    // the pieces go on if it shows again.
    QWidget *w = window();
    if (!w->isVisible()) {
        // One window is watched at a time; eventFilter resumes the pieces when it is shown.
        if (waitingFor_ != w) {
            if (waitingFor_)
                waitingFor_->removeEventFilter(this);
            waitingFor_ = w;
            w->installEventFilter(this);
        }
        return;
    }
    // An edit meanwhile stays: the pieces go on after it, at the end.
    QElapsedTimer took;
    took.start();
    const QDeadlineTimer deadline(pieceMs);
    int steps = 0;
    // Appended at the end as the view's own edit: no undo step, and viewEdited_ stays as it was.
    editInPlace([&](QTextCursor &cur) {
        cur.movePosition(QTextCursor::End);
        steps = renderSteps(cur, &deadline, pieceSteps_);
    });
    if (steps > 0) {
        ++piecesLaidOut_;
        nextPieceSize(steps, took.elapsed());
    }
    schedulePiece(steps > 0 ? 0 : kHeldMs);
}

void RichView::piecesDone()
{
    // The timer may still be queued when the rest was rendered at once.
    piecesPending_ = false;
    if (pieceTimer_)
        pieceTimer_->stop();
    // A Select All that came meanwhile takes in the whole document now.
    if (wholeSelection_ && wholeSelected()) {
        wholeSelection_ = false;
        QTextEdit::selectAll();
    }
    wholeSelection_ = false;
}

// Renders all the pieces have left at once, or rebuilds the whole document when the model lost
// shown items.
void RichView::finishPieces()
{
    if (!piecesPending_)
        return;
    if (modelLostShownItems()) {
        piecesPending_ = false;
        build(nullptr);
    } else {
        editInPlace([&](QTextCursor &cur) {
            cur.movePosition(QTextCursor::End);
            renderSteps(cur, nullptr);
        });
    }
    piecesDone();
}

namespace {

// The pictures of doc in the order the view lays them out.
void livePictures(const RichDocument &doc, std::vector<const RichPicture *> &out)
{
    // Items in order, cells row by row and column by column, as renderRows inserts them: entry n
    // matches picture id n of the built document.
    for (const RichItem &it : doc.items()) {
        if (it.kind == RichItemKind::Picture && it.picture) {
            out.push_back(it.picture.get());
        } else if (it.kind == RichItemKind::Table && it.table) {
            const RichTable &t = *it.table;
            for (int r = 0; r < t.rows(); ++r)
                for (int c = 0; c < t.columns(); ++c)
                    livePictures(t.cell(r, c), out);
        }
    }
}

} // namespace

void RichView::refitPictures()
{
    // Reads back first, so the model's pictures and pictures_ can be compared.
    syncFromView();
    std::vector<const RichPicture *> live;
    livePictures(model_, live);
    // Same count and the same bytes in order, compared by shared data first and by content only
    // when that differs.
    bool same = live.size() == pictures_.size();
    for (size_t i = 0; same && i < live.size(); ++i)
        same = live[i]->bytes.constData() == pictures_[i].bytes.constData() || live[i]->bytes == pictures_[i].bytes;
    if (!same) {
        format(); // laid out from another document than the model's
        return;
    }
    // Only image formats whose size changed are touched; pictures_ takes the new sizes, which
    // readBack will return.
    editInPlace([&](QTextCursor &cur) {
        QTextDocument *d = QTextEdit::document();
        for (QTextBlock b = d->begin(); b.isValid(); b = b.next()) {
            for (QTextBlock::iterator f = b.begin(); !f.atEnd(); ++f) {
                const QTextFragment frag = f.fragment();
                const QTextCharFormat cf = frag.charFormat();
                if (!cf.isImageFormat() || !cf.hasProperty(PPicture))
                    continue;
                const int id = cf.intProperty(PPicture);
                if (id < 0 || id >= int(live.size()))
                    continue;
                RichPicture &kept = pictures_[size_t(id)];
                const RichPicture &want = *live[size_t(id)];
                if (kept.width == want.width && kept.height == want.height)
                    continue;
                QTextImageFormat img = cf.toImageFormat();
                // No size given and a natural size known: the natural size is set; with nothing
                // known the size properties are cleared, so the image's own size applies.
                const bool natural = want.width <= 0 && want.height <= 0 && want.naturalWidth > 0;
                const int w = natural ? want.naturalWidth : want.width;
                const int h = natural ? want.naturalHeight : want.height;
                if (w > 0)
                    img.setWidth(w);
                else
                    img.clearProperty(QTextFormat::ImageWidth);
                if (h > 0)
                    img.setHeight(h);
                else
                    img.clearProperty(QTextFormat::ImageHeight);
                // The fragment is selected and its format replaced.
                cur.setPosition(frag.position());
                cur.setPosition(frag.position() + frag.length(), QTextCursor::KeepAnchor);
                cur.setCharFormat(img);
                kept.width = want.width;
                kept.height = want.height;
            }
        }
    });
}

// Runs edit on the shown document as the view's own change: no undo step, and rendering_ set so
// onContentsChange leaves viewEdited_ alone. The index is dropped since positions may have moved.
void RichView::editInPlace(const std::function<void(QTextCursor &)> &edit)
{
    QTextDocument *d = QTextEdit::document();
    const bool edited = viewEdited_;
    rendering_ = true;
    d->setUndoRedoEnabled(false);
    QTextCursor cur(d);
    cur.beginEditBlock();
    edit(cur);
    cur.endEditBlock();
    d->setUndoRedoEnabled(true);
    rendering_ = false;
    viewEdited_ = edited; // our own edits are no user's
    index_.reset();
}

// A rough height of doc at width, made before any layout to decide on the scroll bar.
qreal RichView::guessHeight(const RichDocument &doc, qreal width) const
{
    // Characters at their style's average width; a paragraph is at least a
    // line of its tallest style; a table row is its tallest cell.
    struct Metrics {
        qreal charWidth;
        qreal line;
    };
    QHash<int, Metrics> metrics;
    // Metrics per style, from the cached format's font when the style has been formatted, else
    // from the widget's font.
    auto metricsOf = [&](int style) {
        auto m = metrics.constFind(style);
        if (m == metrics.cend()) {
            const auto f = formatCache_.constFind(style);
            const QFontMetricsF fm(f == formatCache_.cend() ? font() : f->font());
            m = metrics.insert(style, {fm.averageCharWidth(), fm.lineSpacing()});
        }
        return *m;
    };
    std::function<qreal(const RichDocument &, qreal)> height = [&](const RichDocument &d, qreal w) {
        w = qMax<qreal>(w, 1);
        qreal total = 0, run = 0, line = 0;
        // Closes a line, wrapping its width at w. Example: 100 characters of 7 pixels at width 300
        // take ceil(700 / 300) = 3 lines; at 18 pixels a line, 54. A line with a height but no
        // width still counts one line.
        auto endLine = [&] {
            if (line > 0)
                total += std::ceil(qMax<qreal>(run, 1) / w) * line;
            run = line = 0;
        };
        for (const RichItem &it : d.items()) {
            if (it.startsLine())
                endLine();
            // Each row is as tall as its tallest cell, guessed recursively at an even share of the
            // width.
            if (it.kind == RichItemKind::Table && it.table && it.table->columns() > 0) {
                endLine();
                const RichTable &t = *it.table;
                for (int r = 0; r < t.rows(); ++r) {
                    qreal row = 0;
                    for (int c = 0; c < t.columns(); ++c)
                        row = qMax(row, height(t.cell(r, c), w / t.columns()));
                    total += row;
                }
            } else if (it.kind == RichItemKind::Picture && it.picture) {
                // Pictures count the larger of their given and natural size.
                line = qMax<qreal>(line, qMax(it.picture->height, it.picture->naturalHeight));
                run += qMax(it.picture->width, it.picture->naturalWidth);
            } else if (showHidden_ || !styleOf(it.style).hidden) {
                const Metrics m = metricsOf(it.style);
                line = qMax(line, m.line);
                run += it.text.size() * m.charWidth;
            }
        }
        endLine();
        return total;
    };
    return height(doc, width);
}

// Renders items added to the model since the last render, after what is shown.
void RichView::formatTail()
{
    if (piecesPending_)
        return; // the pieces get to the new items too
    // Nothing shown yet, or the model shrank below what is shown: a full format instead.
    if (renderedCount_ == 0 || renderedCount_ > model_.count()) {
        format();
        return;
    }
    editInPlace([this](QTextCursor &cur) {
        cur.movePosition(QTextCursor::End);
        renderSteps(cur, nullptr);
    });
}

void RichView::reserveItems(int n)
{
    model_.reserve(n);
    // One slot more for the reserved serial 0.
    extras_.reserve(size_t(qMax(0, n)) + 1);
}

void RichView::beginUpdate()
{
    // Nested calls: only the outermost pair turns painting off and on, and its end repaints once;
    // an end without a begin does nothing.
    if (updateDepth_++ == 0)
        viewport()->setUpdatesEnabled(false);
}

void RichView::endUpdate()
{
    if (updateDepth_ > 0 && --updateDepth_ == 0) {
        viewport()->setUpdatesEnabled(true);
        viewport()->update();
    }
}

void RichView::setShowHidden(bool show)
{
    if (show == showHidden_)
        return;
    // Read back first, so the rebuild keeps the user's edits.
    syncFromView();
    // The scroll bar value is put back after the rebuild.
    const int scroll = verticalScrollBar()->value();
    showHidden_ = show;
    format();
    verticalScrollBar()->setValue(scroll);
}

void RichView::setRightToLeft(bool rtl)
{
    if (rtl == rtl_)
        return;
    syncFromView();
    // rtl_ feeds the block formats and the document's text option, both made during build; the
    // sync above keeps the user's edits.
    rtl_ = rtl;
    format();
}

// ---- reading back

RichDocument RichView::readBack(const Container &c, int from, int to) const
{
    // Makes a RichDocument from container c. With to at -1 every item is read whole; otherwise
    // only items overlapping from..to, sliced to it, plus an item starting exactly at an empty
    // range. Tables are always read whole, their cells from Index::cells.
    RichDocument out;
    bool prevTable = false;
    for (size_t n = 0; n < c.items.size(); ++n) {
        const Item &x = c.items[n];
        const bool partial = to >= 0;
        // Example: from 5, to 9: an item at 3..6 is kept, 9..12 and 1..5 are skipped. prevTable
        // still follows skipped items.
        if (partial && (x.end <= from || x.start >= to) && !(x.start == from && x.start == to)) {
            prevTable = x.table != nullptr;
            continue;
        }
        RichItem it;
        // Text without the view's formats has no PStyle and gets style 0.
        it.style = x.fmt.hasProperty(PStyle) ? x.fmt.intProperty(PStyle) : 0;
        const Extra &extra = extraOf(x.fmt);
        it.tag = extra.tag;
        it.checkpoints = extra.checkpoints;
        it.para = x.blockPara;
        const int brk = x.fmt.intProperty(PBreak);
        if (x.table) {
            it.kind = RichItemKind::Table;
            it.brk = RichBreak::Paragraph;
            const QTextTableFormat tf = x.fmt.toTableFormat();
            auto t = std::make_shared<RichTable>(x.rows, x.cols);
            t->style().borderWidth = int(tf.border());
            t->style().cellPadding = int(tf.cellPadding());
            t->style().cellSpacing = int(tf.cellSpacing());
            // The cell border width, stored under PCarrier by renderRows.
            t->style().cellBorderWidth = tf.intProperty(PCarrier);
            if (tf.hasProperty(QTextFormat::BackgroundBrush))
                t->style().color = tf.background().color().rgba();
            t->style().borderColor = tf.property(PBorderColor).value<quint32>();
            t->style().cellBorderColor = tf.property(PCellBorderColor).value<quint32>();
            const Index &ix = index();
            for (int r = 0; r < t->rows(); ++r)
                for (int col = 0; col < t->columns(); ++col) {
                    // Cells without a container (covered by a merged cell) stay empty.
                    const auto cell = ix.cells.find({x.table, r, col});
                    if (cell != ix.cells.end())
                        t->cell(r, col) = readBack(cell->second, 0, -1);
                }
            it.table = std::move(t);
            it.para = x.fmt.intProperty(PPara);
            prevTable = true;
            out.addItem(std::move(it));
            continue;
        }
        const bool mark = x.textStart > x.start;
        // A block's first item is a paragraph, except one rendered into the block after a table
        // with a Continue break; a later item breaks the line only when its run starts with the
        // mark.
        if (x.firstInBlock)
            it.brk = prevTable && brk == int(RichBreak::Continue) && x.fmt.hasProperty(PBreak) ? RichBreak::Continue
                                                                                               : RichBreak::Paragraph;
        else
            it.brk = mark ? RichBreak::NewLine : RichBreak::Continue;
        prevTable = false;
        if (x.fmt.hasProperty(PEmptyTable)) {
            const int id = x.fmt.intProperty(PEmptyTable);
            if (id >= 0 && id < int(emptyTables_.size())) {
                it.kind = RichItemKind::Table;
                it.table = std::make_shared<RichTable>(*emptyTables_[size_t(id)]);
                it.para = x.fmt.intProperty(PPara);
                it.brk = RichBreak::Paragraph;
            }
        } else if (x.fmt.isImageFormat() && x.fmt.hasProperty(PPicture)) {
            const int id = x.fmt.intProperty(PPicture);
            if (id >= 0 && id < int(pictures_.size())) {
                it.kind = RichItemKind::Picture;
                it.picture = std::make_shared<RichPicture>(pictures_[size_t(id)]);
            }
        } else if (x.fmt.isImageFormat()) {
            // prevTable is already false here.
            continue; // a picture we did not make (nothing to keep)
        } else {
            // Clipped to the range when partial.
            const int a = partial ? qMax(from, x.textStart) : x.textStart;
            const int b = partial ? qMin(to, x.end) : x.end;
            const bool whole = a <= x.textStart && b >= x.end;
            QString shown = index().raw.mid(a, qMax(0, b - a));
            const QString raw = extra.raw;
            // A whole carrier item gives its stored text (hidden text, or nothing); a carrier that
            // text was typed into, or a part of one, gives only the typed text.
            if (x.fmt.boolProperty(PCarrier)) {
                if (whole && x.length == 0)
                    shown = raw;
                else
                    shown.remove(kCarrier);
            } else if (whole && x.fmt.hasProperty(PHasRaw)) {
                bool changed = false;
                if (displayForm(raw, &changed) == shown)
                    shown = raw;
            }
            it.text = shown;
        }
        // A partial read always begins with a paragraph.
        if (partial && out.isEmpty())
            it.brk = RichBreak::Paragraph;
        out.addItem(std::move(it));
    }
    return out;
}

// ---- positions

RichPos RichView::posOfCursor(int p) const
{
    // Maps document position p to the item under it, going down into a table's cell when p lies
    // inside one.
    RichPos rp;
    const Index &ix = index();
    const Container *c = &ix.root;
    for (;;) {
        if (c->items.empty())
            return RichPos();
        // The last item starting at or before p; a p before the first item gives item 0.
        auto it =
            std::upper_bound(c->items.begin(), c->items.end(), p, [](int v, const Item &x) { return v < x.start; });
        const size_t n = it == c->items.begin() ? 0 : size_t(it - c->items.begin()) - 1;
        const Item &x = c->items[n];
        const Container *inner = nullptr;
        // The cell is looked up in the group table that holds p, its row offset by the group's
        // first row.
        if (x.table && p > x.start && p < x.end) {
            for (const auto &[t, first] : x.groups) {
                if (p < t->firstPosition() || p > t->lastPosition())
                    continue;
                const QTextTableCell cell = t->cellAt(p);
                const auto found = ix.cells.find({x.table, first + cell.row(), cell.column()});
                // An empty cell is not entered: the position stays on the table item.
                if (cell.isValid() && found != ix.cells.end() && !found->second.items.empty()) {
                    rp.cells.append({int(n), first + cell.row(), cell.column()});
                    inner = &found->second;
                }
                break;
            }
        }
        if (inner) {
            c = inner;
            continue;
        }
        rp.item = int(n);
        // Clamped to the item: a table has length 0, so its offset is 0; p on a new-line mark also
        // gives offset 0.
        rp.offset = qBound(0, p - x.textStart, x.length);
        return rp;
    }
}

int RichView::cursorOfPos(const RichPos &pos) const
{
    // The inverse of posOfCursor: -1 for a path or item that does not exist; the offset is clamped
    // to the item's length.
    const Container *c = containerOf(pos.cells);
    if (!c || pos.item < 0 || pos.item >= int(c->items.size()))
        return -1;
    const Item &x = c->items[size_t(pos.item)];
    return x.textStart + qBound(0, pos.offset, x.length);
}

RichPos RichView::posAt(const QPoint &vp) const
{
    QAbstractTextDocumentLayout *layout = QTextEdit::document()->documentLayout();
    const QPointF content(vp.x() + horizontalScrollBar()->value(), vp.y() + verticalScrollBar()->value());
    // Points off the text, such as the space beside a short line, give no position.
    if (layout->hitTest(content, Qt::ExactHit) < 0)
        return RichPos();
    int p = layout->hitTest(content, Qt::FuzzyHit);
    if (p < 0)
        return RichPos();
    // The hit gives the caret place nearest the point; the character under
    // the point is the one before it when the point lies before the caret.
    QTextCursor c(QTextEdit::document());
    c.setPosition(p);
    const QRect r = cursorRect(c);
    const bool rtl = c.block().textDirection() == Qt::RightToLeft;
    // Example: on the right half of 'a' in "ab" the fuzzy hit is 1, the caret between the letters,
    // to the right of the point, so p goes back to 0 and gives 'a'. p never goes before the
    // block's start.
    if (p > c.block().position() && (rtl ? vp.x() > r.x() : vp.x() < r.x()))
        --p;
    return posOfCursor(p);
}

RichPos RichView::caretPos() const
{
    return posOfCursor(textCursor().position());
}

bool RichView::setCaret(const RichPos &pos)
{
    const int p = cursorOfPos(pos);
    if (p < 0)
        return false;
    QTextCursor c(QTextEdit::document());
    c.setPosition(p);
    setTextCursor(c);
    return true;
}

// Visits every item depth-first, each table item before its cells, cells row by row, with path
// holding the cell refs down to the item's container. Stops and returns true once f does.
bool RichView::visit(const Visitor &f) const
{
    const Index &ix = index();
    QList<RichCellRef> path;
    std::function<bool(const Container &)> walk = [&](const Container &c) {
        for (size_t n = 0; n < c.items.size(); ++n) {
            const Item &x = c.items[n];
            if (f(path, int(n), x))
                return true;
            if (!x.table)
                continue;
            for (int r = 0; r < x.rows; ++r)
                for (int col = 0; col < x.cols; ++col) {
                    const auto cell = ix.cells.find({x.table, r, col});
                    if (cell == ix.cells.end())
                        continue;
                    path.append({int(n), r, col});
                    if (walk(cell->second))
                        return true;
                    path.removeLast();
                }
        }
        return false;
    };
    return walk(ix.root);
}

RichPos RichView::findCheckpoint(const QString &name) const
{
    RichPos found;
    // The first item in visit order whose extra lists the name; when none does, found stays a
    // default RichPos.
    visit([&](const QList<RichCellRef> &path, int n, const Item &x) {
        const Extra &extra = extraOf(x.fmt);
        if (extra.checkpoints.isEmpty() || !extra.checkpoints.contains(name))
            return false;
        found.cells = path;
        found.item = n;
        return true;
    });
    return found;
}

bool RichView::scrollToCheckpoint(const QString &name)
{
    const RichPos p = findCheckpoint(name);
    const int at = cursorOfPos(p);
    if (at < 0)
        return false;
    QTextCursor c(QTextEdit::document());
    c.setPosition(at);
    const QRect r = cursorRect(c);
    // cursorRect is in viewport coordinates, so adding its top brings the item's line to the top
    // of the view.
    verticalScrollBar()->setValue(verticalScrollBar()->value() + r.top());
    return true;
}

// ---- links

bool RichView::isJumpAt(const RichPos &pos) const
{
    const Container *c = containerOf(pos.cells);
    if (!c || pos.item < 0 || pos.item >= int(c->items.size()))
        return false;
    return isJumpItem(c->items[size_t(pos.item)]);
}

bool RichView::isJumpItem(const Item &x) const
{
    // Only text items whose style is a jump; tables and pictures never are.
    return !x.table && !x.fmt.isImageFormat() && styleOf(x.fmt.intProperty(PStyle)).jump;
}

RichPos RichView::jumpLocation(int jumpIndex) const
{
    RichPos found;
    int count = 0;
    // Counts jump items in visit order, the order jumpIndexOf counts in, so the two are each
    // other's inverse.
    if (jumpIndex >= 0)
        visit([&](const QList<RichCellRef> &path, int n, const Item &x) {
            if (!isJumpItem(x) || count++ != jumpIndex)
                return false;
            found.cells = path;
            found.item = n;
            return true;
        });
    return found;
}

int RichView::jumpIndexOf(const RichPos &pos) const
{
    // -1 unless pos is a jump item.
    if (!isJumpAt(pos))
        return -1;
    int count = 0;
    int result = -1;
    visit([&](const QList<RichCellRef> &path, int n, const Item &x) {
        if (!isJumpItem(x))
            return false;
        if (path == pos.cells && n == pos.item) {
            result = count;
            return true;
        }
        ++count;
        return false;
    });
    return result;
}

// ---- selection

void RichView::selectAll()
{
    // While pieces are pending, what is laid out is selected now, the rest as
    // it comes; until then the selection stands for the whole document.
    wholeSelection_ = piecesPending_;
    QTextEdit::selectAll();
}

bool RichView::wholeSelected() const
{
    // Whole while it spans all that is laid out (the pieces' text joins its
    // end); a selection made anew or narrowed is that selection.
    if (!wholeSelection_)
        return false;
    const QTextCursor c = textCursor();
    // characterCount counts the final paragraph separator, which no selection takes in.
    return c.selectionStart() == 0 && c.selectionEnd() == QTextEdit::document()->characterCount() - 1;
}

bool RichView::hasRichSelection() const
{
    return textCursor().hasSelection() || wholeSelected();
}

namespace {
RichSelection wholeDocument(const RichDocument &doc)
{
    RichSelection all;
    all.start.item = 0;
    // From the first item's start to the end of the last item's text; an empty model gives item 0
    // at offset 0 for both ends.
    all.end.item = qMax(0, doc.count() - 1);
    all.end.offset = doc.count() > 0 ? int(doc.item(all.end.item).text.size()) : 0;
    return all;
}
} // namespace

RichSelection RichView::selectionRaw() const
{
    // The model as a whole, since the text cursor holds only what is laid out.
    if (wholeSelected())
        return wholeDocument(model_);
    const QTextCursor c = textCursor();
    // Anchor first, so the selection's direction is kept; selectionNormalized gives start before
    // end.
    return {posOfCursor(c.anchor()), posOfCursor(c.position())};
}

RichSelection RichView::selectionNormalized() const
{
    if (wholeSelected())
        return wholeDocument(model_);
    const QTextCursor c = textCursor();
    return {posOfCursor(c.selectionStart()), posOfCursor(c.selectionEnd())};
}

void RichView::selectItem(const RichPos &pos)
{
    const Container *c = containerOf(pos.cells);
    if (!c || pos.item < 0 || pos.item >= int(c->items.size()))
        return;
    const Item &x = c->items[size_t(pos.item)];
    QTextCursor cur(QTextEdit::document());
    // A carrier is selected from its start so its one character is taken in; other items from
    // textStart, leaving out the new-line mark.
    cur.setPosition(x.length == 0 ? x.start : x.textStart);
    cur.setPosition(x.end, QTextCursor::KeepAnchor);
    setTextCursor(cur);
}

void RichView::selectRange(const RichPos &from, const RichPos &to)
{
    const int a = cursorOfPos(from);
    const int b = cursorOfPos(to);
    if (a < 0 || b < 0)
        return;
    QTextCursor cur(QTextEdit::document());
    cur.setPosition(a);
    cur.setPosition(b, QTextCursor::KeepAnchor);
    setTextCursor(cur);
}

void RichView::selectLine(const QPoint &vp)
{
    // The visual line at the point, after wrapping.
    QTextCursor c = cursorForPosition(vp);
    c.movePosition(QTextCursor::StartOfLine);
    c.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor);
    setTextCursor(c);
}

RichDocument RichView::selectionDocument() const
{
    // The model stands for the whole document while pieces come.
    if (wholeSelected())
        return model_;
    const QTextCursor c = textCursor();
    if (!c.hasSelection())
        return {};
    const int a = c.selectionStart();
    const int b = c.selectionEnd();
    // A selection inside one table cell reads that cell's items.
    const RichPos pa = posOfCursor(a);
    const RichPos pb = posOfCursor(b);
    // Both ends in one cell: that cell's items alone; otherwise the root's, where any table the
    // range touches is read whole.
    if (!pa.cells.isEmpty() && pa.cells == pb.cells)
        if (const Container *cell = containerOf(pa.cells))
            return readBack(*cell, a, b);
    return readBack(index().root, a, b);
}

QString RichView::selectedRichText() const
{
    RichExportOptions o;
    o.lineBreak = QStringLiteral("\n");
    o.includeHidden = showHidden_;
    // Plain text with \n line breaks, hidden text only when shown.
    return richToPlainText(selectionDocument(), sheet_, o);
}

QString RichView::wordAt(const QPoint &vp, RichPos *where) const
{
    const RichPos hit = posAt(vp);
    if (!hit.isValid()) {
        if (where)
            *where = RichPos();
        return {};
    }
    QTextCursor c(QTextEdit::document());
    c.setPosition(cursorOfPos(hit));
    c.select(QTextCursor::WordUnderCursor);
    if (where)
        *where = c.hasSelection() ? posOfCursor(c.selectionStart()) : hit;
    QString w = c.selectedText();
    // Carriers are zero-width, so a word never includes them.
    w.remove(kCarrier);
    return w;
}

// ---- edit commands

void RichView::deleteSelection()
{
    // Read-only views and empty selections change nothing.
    if (isReadOnly())
        return;
    QTextCursor c = textCursor();
    if (c.hasSelection()) {
        c.removeSelectedText();
        setTextCursor(c);
    }
}

bool RichView::canUndo() const
{
    return QTextEdit::document()->isUndoAvailable();
}

bool RichView::canRedo() const
{
    return QTextEdit::document()->isRedoAvailable();
}

bool RichView::searchText(const QString &text, bool forward, bool matchCase, bool wholeWord)
{
    QTextDocument::FindFlags flags;
    if (!forward)
        flags |= QTextDocument::FindBackward;
    if (matchCase)
        flags |= QTextDocument::FindCaseSensitively;
    if (wholeWord)
        flags |= QTextDocument::FindWholeWords;
    QTextCursor found = QTextEdit::document()->find(text, textCursor(), flags);
    // Only forward: the part not yet laid out lies after everything shown.
    if (found.isNull() && forward && piecesPending_) {
        // Not in the part shown: maybe in the rest.
        const QTextCursor from = textCursor();
        // Renders the rest, then searches again from the old cursor.
        finishPieces();
        found = QTextEdit::document()->find(text, from, flags);
    }
    if (found.isNull())
        return false;
    setTextCursor(found);
    ensureCursorVisible();
    return true;
}

// ---- export and clipboard (the formats themselves: RichViewClipboard)

namespace {
// Options shared by every export: hidden text as the view shows it, the hyperlink hook, the line
// break.
RichExportOptions exportOptions(bool showHidden, const RichWriteHyperlink &hook, const QString &lineBreak)
{
    RichExportOptions o;
    o.includeHidden = showHidden;
    o.writeHyperlink = hook;
    o.lineBreak = lineBreak;
    return o;
}
} // namespace

QString RichView::toPlainTextExport(const QString &lineBreak)
{
    // richDocument() reads back the user's edits first.
    return richToPlainText(richDocument(), sheet_, exportOptions(showHidden_, writeHyperlink, lineBreak));
}

QString RichView::toHtmlExport()
{
    return richToHtml(richDocument(), sheet_, exportOptions(showHidden_, writeHyperlink, {}));
}

QByteArray RichView::toRtfExport()
{
    return richToRtf(richDocument(), sheet_, exportOptions(showHidden_, writeHyperlink, {}));
}

QMimeData *RichView::mimeDataFor(const RichDocument &doc, int formats) const
{
    return richMimeData(doc, model_.extraStyles(), sheet_, exportOptions(showHidden_, writeHyperlink, {}), formats);
}

QMimeData *RichView::createMimeDataFromSelection() const
{
    return mimeDataFor(selectionDocument(), copyFormats_);
}

bool RichView::canInsertFromMimeData(const QMimeData *source) const
{
    return !isReadOnly() && richCanPaste(source);
}

void RichView::insertFromMimeData(const QMimeData *source)
{
    if (isReadOnly() || !source)
        return;
    // Rich content first; plain text when richPasteDocument gives nothing.
    if (const std::optional<RichDocument> doc = richPasteDocument(source, sheet_, readHyperlink))
        insertDocumentAtCursor(*doc);
    else if (source->hasText())
        textCursor().insertText(source->text());
}

void RichView::insertDocumentAtCursor(const RichDocument &doc)
{
    if (doc.isEmpty())
        return;
    QTextCursor cur = textCursor();
    // One edit block, so the paste is one undo step. rendering_ is not set, so it counts as a
    // user's edit and syncFromView reads it back.
    cur.beginEditBlock();
    cur.removeSelectedText();
    // Styles the model lacks are added; the model's own win on a clash.
    for (auto i = doc.extraStyles().cbegin(); i != doc.extraStyles().cend(); ++i)
        if (!model_.extraStyles().contains(i.key()))
            model_.extraStyles().insert(i.key(), i.value());
    // started and paste: the first item joins the block at the cursor.
    render(cur, doc, 0, true, true);
    cur.endEditBlock();
    setTextCursor(cur);
}

RichDocument RichView::importHtml(const QString &html) const
{
    return richDocumentFromHtml(html, sheet_, readHyperlink);
}

QSize RichView::pictureSize(const RichPos &pos) const
{
    const Container *c = containerOf(pos.cells);
    if (!c || pos.item < 0 || pos.item >= int(c->items.size()))
        return {};
    const Item &x = c->items[size_t(pos.item)];
    const int id = x.fmt.isImageFormat() ? x.fmt.intProperty(PPicture) : -1;
    if (id < 0 || id >= int(pictures_.size()))
        return {};
    QBuffer buf;
    buf.setData(pictures_[size_t(id)].bytes);
    buf.open(QIODevice::ReadOnly);
    // The size from the stored bytes' header; an empty QSize when pos is no picture of this view.
    QImageReader reader(&buf);
    return reader.size();
}

// ---- events

QVariant RichView::loadResource(int type, const QUrl &name)
{
    static const QString kScheme = QStringLiteral("qvpic");
    // Names made by renderItem, qvpic:<id>, the id an index into pictures_. Decoding happens when
    // the layout asks; bytes that do not decode give the placeholder.
    if (type == QTextDocument::ImageResource && name.scheme() == kScheme) {
        bool ok = false;
        const int id = name.path().toInt(&ok);
        if (ok && id >= 0 && id < int(pictures_.size())) {
            const QImage image = decodeRichPicture(pictures_[size_t(id)].bytes);
            return image.isNull() ? placeholderPicture() : image; // the document keeps it
        }
    }
    return QTextEdit::loadResource(type, name);
}

bool RichView::eventFilter(QObject *watched, QEvent *e)
{
    // The window waited on is shown: the filter goes and waiting pieces resume.
    if (watched == waitingFor_ && e->type() == QEvent::Show) {
        waitingFor_->removeEventFilter(this);
        waitingFor_ = nullptr;
        if (piecesPending_)
            schedulePiece();
    }
    return QTextEdit::eventFilter(watched, e);
}

void RichView::keyPressEvent(QKeyEvent *e)
{
    // The text control's own Select All would take only what is laid out.
    if (e == QKeySequence::SelectAll) {
        selectAll();
        e->accept();
        return;
    }
    QTextEdit::keyPressEvent(e);
}

bool RichView::viewportEvent(QEvent *e)
{
    if (e->type() == QEvent::ToolTip) {
        auto *he = static_cast<QHelpEvent *>(e);
        const RichPos p = posAt(he->pos());
        // The itemHint hook gives the text; an empty one hides any tooltip. The event is always
        // taken, so QTextEdit shows none of its own.
        const QString hint = p.isValid() && itemHint ? itemHint(p) : QString();
        if (hint.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(he->globalPos(), richPlainToolTip(hint), viewport());
        return true;
    }
    return QTextEdit::viewportEvent(e);
}

void RichView::mousePressEvent(QMouseEvent *e)
{
    // Kept so the release can tell a click from a drag.
    pressPoint_ = e->position().toPoint();
    QTextEdit::mousePressEvent(e);
}

void RichView::mouseReleaseEvent(QMouseEvent *e)
{
    QTextEdit::mouseReleaseEvent(e);
    const QPoint at = e->position().toPoint();
    // Only a left click that moved less than the drag distance and left no selection follows a
    // link.
    if (e->button() != Qt::LeftButton || (at - pressPoint_).manhattanLength() >= QApplication::startDragDistance() ||
        textCursor().hasSelection())
        return;
    const RichPos p = posAt(at);
    if (p.isValid() && isJumpAt(p))
        Q_EMIT jump(p, jumpIndexOf(p));
}

void RichView::mouseMoveEvent(QMouseEvent *e)
{
    QTextEdit::mouseMoveEvent(e);
    // Hover only with no button held, so dragging a selection shows no link hover.
    if (e->buttons() != Qt::NoButton)
        return;
    const RichPos p = posAt(e->position().toPoint());
    setHoverItem(p.isValid() && isJumpAt(p) ? p : RichPos());
}

void RichView::leaveEvent(QEvent *e)
{
    setHoverItem(RichPos());
    QTextEdit::leaveEvent(e);
}

// Links under the mouse show their style's hover colours and a hand cursor.
void RichView::setHoverItem(const RichPos &pos)
{
    // Same item: nothing to redo on every mouse move.
    if (pos.cells == hover_.cells && pos.item == hover_.item)
        return;
    hover_ = pos;
    QList<ExtraSelection> sel;
    const Container *c = pos.isValid() ? containerOf(pos.cells) : nullptr;
    if (c && pos.item < int(c->items.size())) {
        const Item &x = c->items[size_t(pos.item)];
        const RichTextStyle &s = styleOf(x.fmt.intProperty(PStyle));
        // The extra selection covers the item's text, not its new-line mark.
        ExtraSelection es;
        es.cursor = QTextCursor(QTextEdit::document());
        es.cursor.setPosition(x.textStart);
        es.cursor.setPosition(x.end, QTextCursor::KeepAnchor);
        if (s.hoverBackColor) {
            const QColor ground = QColor::fromRgba(s.hoverBackColor);
            es.format.setBackground(ground);
            const QColor ink = s.color ? QColor::fromRgba(s.color) : palette().color(QPalette::Text);
            // Hover text keeps its colour only where it reads on the hover ground.
            es.format.setForeground(ReadableInk(ink, ground));
        }
        if (s.hoverUnderlineColor) {
            es.format.setFontUnderline(true);
            es.format.setUnderlineColor(QColor::fromRgba(s.hoverUnderlineColor));
        }
        sel.append(es);
        // A hand over a link; otherwise the text cursor of an editable view, or the arrow of a
        // read-only one.
        viewport()->setCursor(Qt::PointingHandCursor);
    } else {
        viewport()->setCursor(isReadOnly() ? Qt::ArrowCursor : Qt::IBeamCursor);
    }
    // Replaces all extra selections, so an empty list clears the hover.
    setExtraSelections(sel);
}

QString richPlainToolTip(const QString &s)
{
    // Escaped so the hint shows as text; pre-wrap keeps its spaces and line breaks.
    return QStringLiteral("<p style='white-space:pre-wrap'>") + s.toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace qv
