#pragma once
// The file inspector's hexadecimal views, drawn only where they are seen. A
// rich view lays out every line it holds: for a dump of a million lines that
// takes minutes, and past about 21 million pixels of height its scrolling
// breaks. This view keeps the dump's bytes and makes a line of the dump
// (FormatBytes) when it is drawn or copied, so appending a piece of 128 lines
// costs next to nothing and memory stays near the file's size. The dump of a
// plain file keeps no bytes at all: it reads the lines it shows from the file.

#include "customization/tools/inspect/InspectJob.h"
#include "customization/tools/inspect/InspectRules.h"
#include "platform/core/RichStyles.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QHash>

#include <vector>

namespace qv::inspect {

class DumpView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit DumpView(QWidget *parent = nullptr);

    // Fonts and colours of the text styles (the inspector's rich view's sheet).
    void setStyles(const RichStyleSheet &sheet);
    void clear();
    // Appends pieces. Text items: one that starts a paragraph or a new line
    // starts a line, and so does every line break in its text. Dump bytes:
    // their lines, in the fixed-pitch style.
    void append(const std::vector<Piece> &pieces);
    void append(const Piece &piece);
    // The items shown; a run of dump bytes stands there as one empty item.
    const RichDocument &document() const { return doc_; }

    int lineCount() const { return lines_; }
    QString lineText(int line) const;
    int firstVisibleLine() const;
    int lineOfItem(int item) const;

    // Selection: a whole item (scrolled into view), whole lines, or everything.
    void selectItem(int item);
    void selectLines(int first, int last);
    void selectAll();
    bool hasSelection() const { return selFirst_ >= 0 || selItem_ >= 0; }
    QString selectedText() const;
    // Puts the selection on the clipboard; false (and nothing copied) when it
    // holds more than kMostCopiedLines lines.
    bool copy() const;
    static constexpr int kMostCopiedLines = 1 << 18;
    int selectedLines() const { return selItem_ >= 0 ? 1 : (selFirst_ < 0 ? 0 : selLast_ - selFirst_ + 1); }
    // The item the caret is in: the selected item, the item at the end of the
    // selected lines, else the item of the first line shown.
    int caretItem() const;
    void scrollToLine(int line);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // A line of text items, or the lines of a run of dump bytes.
    struct Segment {
        int firstLine = 0;
        int item = 0;                            // the text item the line starts in, or the run's stand-in item
        int offset = 0;                          // where in that item's text the line starts
        std::shared_ptr<const QByteArray> block; // a run's bytes: [from, from + length) of block
        std::shared_ptr<const FileWindow> file;  // or of the file
        qint64 from = 0;
        qint64 length = 0;
        qint64 byteOffset = 0; // the offset shown for the first byte
        int width = 0;         // bytes a line; 0 for a text line
        int lines() const { return width ? int(DumpLineCount(length, width)) : 1; }
    };
    struct Run {
        int item;
        int from;
        int to;
    };
    int segmentOf(int line) const;
    std::vector<Run> runsOf(int segment) const;
    void addTextLine(int item, int offset);
    void appendOne(const Piece &piece);
    const QFont &fontOf(int style);
    int lineAt(int y) const;
    void updateScrollBars();

    RichDocument doc_;
    std::vector<Segment> segments_;
    int lines_ = 0;
    RichStyleSheet sheet_;
    QHash<int, QFont> fonts_;
    int lineHeight_ = 16;
    int ascent_ = 12;
    int widest_ = 0;
    QHash<int, int> dumpLineWidth_; // by bytes a line, four offset digits
    int digitWidth_ = 8;
    int selFirst_ = -1, selLast_ = -1; // selected lines
    int selItem_ = -1;                 // selected item
    int anchorLine_ = -1;
};

} // namespace qv::inspect
