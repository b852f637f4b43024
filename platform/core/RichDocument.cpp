/*
 * Builds the item list of a rich document and of its tables. Each add method fills a RichItem and
 * picks its paragraph style and break from its arguments and from the last item. It then hands the
 * item to addItem, which attaches any checkpoints queued by addCheckpoint and returns the new
 * index. Copying deep-copies tables and pictures, and a table's copy copies its cells as
 * RichDocuments, so nested tables are copied to any depth. Moves keep the shared pointers as they
 * are.
 */
#include "platform/core/RichDocument.h"

namespace qv {

namespace {
// Replaces each table and picture pointer with a fresh copy, so the copy and the source share none
// of them afterwards.
void deepCopyItems(std::vector<RichItem> &items)
{
    for (RichItem &it : items) {
        if (it.table)
            it.table = std::make_shared<RichTable>(*it.table);
        if (it.picture)
            it.picture = std::make_shared<RichPicture>(*it.picture);
    }
}
} // namespace

RichDocument::RichDocument(const RichDocument &other)
    : items_(other.items_), pending_(other.pending_), extraStyles_(other.extraStyles_)
{
    deepCopyItems(items_);
}

RichDocument &RichDocument::operator=(const RichDocument &other)
{
    // Without the check, assigning a document to itself would still reallocate every table and
    // picture through deepCopyItems.
    if (this != &other) {
        items_ = other.items_;
        pending_ = other.pending_;
        extraStyles_ = other.extraStyles_;
        deepCopyItems(items_);
    }
    return *this;
}

RichDocument::~RichDocument() = default;

int RichDocument::currentPara() const
{
    // The paragraph style of the last item, or 0 in an empty document; continuing items inherit
    // it.
    return items_.empty() ? 0 : items_.back().para;
}

int RichDocument::addItem(RichItem item)
{
    // Queued checkpoints go in front of any the item already carries: pending {a} and item {b}
    // give {a, b}.
    if (!pending_.isEmpty()) {
        if (item.checkpoints.isEmpty())
            item.checkpoints = std::move(pending_);
        else
            item.checkpoints = pending_ + item.checkpoints;
        // Reset explicitly because the move above leaves pending_ valid but unspecified; each
        // queued checkpoint attaches to exactly one item.
        pending_ = QStringList();
    }
    items_.push_back(std::move(item));
    // The index is the item's position in items_, which stays valid until truncate or clear
    // removes it.
    return int(items_.size()) - 1;
}

int RichDocument::addText(const QString &text, int style, int para)
{
    RichItem it;
    it.text = text;
    it.style = style;
    // When para is -1 and items exist, the item continues the line with the last item's paragraph
    // style. Otherwise it starts a paragraph: addText("x", 0) on an empty document gives para 0
    // and Paragraph.
    if (para < 0 && !items_.empty()) {
        it.brk = RichBreak::Continue;
        it.para = currentPara();
    } else {
        it.brk = RichBreak::Paragraph;
        it.para = para < 0 ? 0 : para;
    }
    return addItem(std::move(it));
}

int RichDocument::addTextNewLine(const QString &text, int style)
{
    RichItem it;
    it.text = text;
    it.style = style;
    it.para = currentPara();
    // The first item has no paragraph to break inside, so it starts one.
    it.brk = items_.empty() ? RichBreak::Paragraph : RichBreak::NewLine;
    return addItem(std::move(it));
}

int RichDocument::addPicture(const QByteArray &bytes, int width, int height, int para, RichVAlign align)
{
    RichItem it;
    it.kind = RichItemKind::Picture;
    it.style = kRichStylePicture;
    it.picture = std::make_shared<RichPicture>(RichPicture{bytes, qMax(0, width), qMax(0, height), align});
    // With para >= 0, or in an empty document, brk keeps its default, Paragraph.
    if (para < 0 && !items_.empty()) {
        it.brk = RichBreak::Continue;
        it.para = currentPara();
    } else {
        it.para = para < 0 ? 0 : para;
    }
    return addItem(std::move(it));
}

int RichDocument::addTable(int rows, int cols, int para)
{
    RichItem it;
    it.kind = RichItemKind::Table;
    it.style = kRichStyleTable;
    it.table = std::make_shared<RichTable>(rows, cols);
    // A table always stands in a paragraph of its own.
    it.para = para < 0 ? currentPara() : para;
    return addItem(std::move(it));
}

RichTable *RichDocument::table(int i) const
{
    // item() uses vector::at, so an index out of range throws; the result is null for an item that
    // is not a table.
    return item(i).table.get();
}

RichPicture *RichDocument::picture(int i) const
{
    return item(i).picture.get();
}

void RichDocument::addCheckpoint(const QString &name)
{
    pending_.append(name);
}

int RichDocument::findCheckpoint(const QString &name) const
{
    // Linear scan; the first item in order wins, and pending checkpoints are not searched.
    for (size_t i = 0; i < items_.size(); ++i)
        if (!items_[i].checkpoints.isEmpty() && items_[i].checkpoints.contains(name))
            return int(i);
    return -1;
}

void RichDocument::clear()
{
    items_.clear();
    pending_.clear();
    extraStyles_.clear();
}

void RichDocument::truncate(int from)
{
    // A from outside [0, count), negatives included, leaves the document unchanged; pending
    // checkpoints and extra styles are never touched.
    if (from >= 0 && from < count())
        items_.erase(items_.begin() + from, items_.end());
}

// Compares pictures and tables by content, not by pointer; naturalWidth and naturalHeight are left
// out.
static bool sameItem(const RichItem &a, const RichItem &b)
{
    if (a.kind != b.kind || a.text != b.text || a.style != b.style || a.para != b.para || a.brk != b.brk ||
        a.tag != b.tag || a.checkpoints != b.checkpoints)
        return false;
    if (bool(a.picture) != bool(b.picture) || bool(a.table) != bool(b.table))
        return false;
    if (a.picture && (a.picture->bytes != b.picture->bytes || a.picture->width != b.picture->width ||
                      a.picture->height != b.picture->height || a.picture->align != b.picture->align))
        return false;
    return !a.table || *a.table == *b.table;
}

bool RichDocument::operator==(const RichDocument &o) const
{
    // Pending checkpoints and extra styles count too, so two documents with equal items still
    // differ when either of these differs.
    if (items_.size() != o.items_.size() || pending_ != o.pending_ || extraStyles_ != o.extraStyles_)
        return false;
    for (size_t i = 0; i < items_.size(); ++i)
        if (!sameItem(items_[i], o.items_[i]))
            return false;
    return true;
}

// Negative sizes become 0. The cells are rows x cols empty documents in row-major order, which
// cell() addresses as r * cols + c.
RichTable::RichTable(int rows, int cols)
    : rows_(qMax(0, rows)), cols_(qMax(0, cols)), cells_(size_t(rows_) * size_t(cols_))
{}

// n <= 0 changes nothing and still returns the row count. Example: appendRows(2) on a 2x3 table
// grows it to 4 rows of 12 cells and returns 2.
int RichTable::appendRows(int n)
{
    const int first = rows_;
    if (n > 0) {
        rows_ += n;
        cells_.resize(size_t(rows_) * size_t(cols_));
    }
    return first;
}

bool RichTable::operator==(const RichTable &o) const
{
    // Cell comparison recurses through RichDocument::operator==, so nested tables are compared
    // whole.
    return rows_ == o.rows_ && cols_ == o.cols_ && style_ == o.style_ && cells_ == o.cells_;
}

} // namespace qv
