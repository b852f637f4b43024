#pragma once
// The rich document: an ordered list of items (text runs, pictures, tables)
// that the book engine writes item by item and the rich view renders. Items are
// kept exactly as added: nothing is merged and empty text items are real items,
// because callers count and address them by index.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "platform/core/RichStyles.h"

namespace qv {

class RichTable;

enum class RichItemKind : quint8 { Text = 0, Picture = 1, Table = 2 };

// How an item stands to the one before it.
enum class RichBreak : quint8 {
    Continue = 0,  // same line of the current paragraph
    Paragraph = 1, // starts a new paragraph
    NewLine = 2    // new line inside the current paragraph
};

// Style numbers of the non-text kinds.
constexpr int kRichStylePicture = -3;
constexpr int kRichStyleTable = -60;

enum class RichVAlign : quint8 { Baseline = 0, Middle = 1, Top = 2 };

struct RichPicture {
    QByteArray bytes; // the image file as given (PNG, JPEG, TIFF ...)
    int width = 0;    // explicit size; 0 = natural size
    int height = 0;
    RichVAlign align = RichVAlign::Baseline;
    // Decoded size, kept so fitting to a new width decodes nothing; 0 = not
    // known yet. Follows from the bytes, so it is neither saved nor compared.
    int naturalWidth = 0;
    int naturalHeight = 0;
};

struct RichItem {
    RichItemKind kind = RichItemKind::Text;
    QString text;  // UTF-16 text of a text item
    int style = 0; // text-style number; negative for non-text kinds
    int para = 0;  // paragraph-style number of the paragraph the item is in
    RichBreak brk = RichBreak::Paragraph;
    QString tag;                          // any string, separators and lone surrogates included
    QStringList checkpoints;              // names of the checkpoints that point at this item
    std::shared_ptr<RichPicture> picture; // Picture only
    std::shared_ptr<RichTable> table;     // Table only (owned; copies deep-copy)

    bool startsParagraph() const { return brk == RichBreak::Paragraph; }
    bool startsLine() const { return brk != RichBreak::Continue; }
};

class RichDocument
{
public:
    RichDocument() = default;
    RichDocument(const RichDocument &other);
    RichDocument &operator=(const RichDocument &other);
    RichDocument(RichDocument &&) noexcept = default;
    RichDocument &operator=(RichDocument &&) noexcept = default;
    ~RichDocument();

    int count() const { return int(items_.size()); }
    bool isEmpty() const { return items_.empty(); }
    const RichItem &item(int i) const { return items_.at(size_t(i)); }
    RichItem &item(int i) { return items_.at(size_t(i)); }
    const std::vector<RichItem> &items() const { return items_; }

    // para >= 0 starts a paragraph of that style, -1 continues the current one
    // (which, in an empty document, starts paragraph 0). Returns the item index.
    int addText(const QString &text, int style, int para = -1);
    // A text item that starts a new line inside the current paragraph.
    int addTextNewLine(const QString &text, int style);
    int addPicture(const QByteArray &bytes, int width = 0, int height = 0, int para = -1,
                   RichVAlign align = RichVAlign::Baseline);
    // Adds an empty table of rows x cols cell documents; returns the item index.
    int addTable(int rows, int cols, int para = -1);
    // Appends a fully formed item (loading, copying between documents). The
    // pending checkpoints attach to it as to any added item.
    int addItem(RichItem item);

    QString itemTag(int i) const { return item(i).tag; }
    void setItemTag(int i, const QString &tag) { item(i).tag = tag; }
    QString itemText(int i) const { return item(i).text; }
    int itemStyle(int i) const { return item(i).style; }
    int itemPara(int i) const { return item(i).para; }
    RichTable *table(int i) const;
    RichPicture *picture(int i) const;

    // A checkpoint attaches to the next item added.
    void addCheckpoint(const QString &name);
    // Checkpoints added after the last item (no item to attach to yet).
    const QStringList &pendingCheckpoints() const { return pending_; }
    // Index of the first item carrying the named checkpoint, -1 when none.
    int findCheckpoint(const QString &name) const;

    // Text styles above the 92 base styles that a loaded document brought.
    QMap<int, RichTextStyle> &extraStyles() { return extraStyles_; }
    const QMap<int, RichTextStyle> &extraStyles() const { return extraStyles_; }

    void clear();
    // Room for n items in all, so that a long run of additions never waits
    // for the item list to be moved to a larger block.
    void reserve(int n) { items_.reserve(size_t(qMax(0, n))); }
    // Removes items [from, count); used when a view drops its tail.
    void truncate(int from);

    bool operator==(const RichDocument &o) const;
    bool operator!=(const RichDocument &o) const { return !(*this == o); }

private:
    int currentPara() const;
    std::vector<RichItem> items_;
    QStringList pending_;
    QMap<int, RichTextStyle> extraStyles_;
};

struct RichTableStyle {
    int borderWidth = 0;
    int cellBorderWidth = 0;
    int cellPadding = 2;
    int cellSpacing = 0;
    quint32 color = 0;       // table background, 0 = none
    quint32 borderColor = 0; // 0 = default
    quint32 cellBorderColor = 0;
    bool operator==(const RichTableStyle &) const = default;
};

class RichTable
{
public:
    RichTable(int rows, int cols);
    RichTable(const RichTable &other) = default;

    int rows() const { return rows_; }
    int columns() const { return cols_; }
    RichDocument &cell(int r, int c) { return cells_.at(size_t(r * cols_ + c)); }
    const RichDocument &cell(int r, int c) const { return cells_.at(size_t(r * cols_ + c)); }
    // Appends n empty rows; returns the index of the first new one.
    int appendRows(int n = 1);
    RichTableStyle &style() { return style_; }
    const RichTableStyle &style() const { return style_; }

    bool operator==(const RichTable &o) const;

private:
    int rows_;
    int cols_;
    std::vector<RichDocument> cells_;
    RichTableStyle style_;
};

} // namespace qv
