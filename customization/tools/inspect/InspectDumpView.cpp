/*
 * Draws a scroll area of lines built from two kinds of segment: lines of text items, and runs of
 * dump bytes that stand as one empty item in the document and format each line only when asked.
 * Appending pieces adds segments in line order and grows lines_ and widest_, which
 * updateScrollBars turns into scroll ranges. paintEvent, lineText and selectedText find a line's
 * segment by binary search and build its text on demand. Fonts are cached per style and rebuilt
 * whenever setStyles changes the sheet. Selection is one item or a span of lines, and copy sends
 * it to the clipboard within a line limit.
 */
#include "customization/tools/inspect/InspectDumpView.h"

#include "customization/tools/inspect/InspectRules.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <bit>

namespace qv::inspect {

namespace {
// Pixels left free above the first line and left of the text; the horizontal range counts it on
// both sides.
constexpr int kDumpMargin = 4;
// The styles a dump view shows: normal, bold, bold highlighted, fixed pitch.
constexpr int kDumpStyles[] = {kStyleNormal, kStyleBold, kStyleBoldHL, kStyleFixed};
} // namespace

DumpView::DumpView(QWidget *parent) : QAbstractScrollArea(parent), sheet_(RichStyleSheet::standard(false))
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    setStyles(sheet_);
}

void DumpView::setStyles(const RichStyleSheet &sheet)
{
    sheet_ = sheet;
    // Cached fonts and dump line widths come from the old sheet, so they are dropped before
    // measuring; every line is as tall as the tallest of the four styles.
    fonts_.clear();
    dumpLineWidth_.clear();
    lineHeight_ = 0;
    ascent_ = 0;
    for (int style : kDumpStyles) {
        const QFontMetrics m(fontOf(style));
        lineHeight_ = std::max(lineHeight_, m.height());
        ascent_ = std::max(ascent_, m.ascent());
    }
    // Width of one offset digit in the fixed font, used to widen dump lines whose offsets need
    // more than four digits.
    digitWidth_ = QFontMetrics(fontOf(kStyleFixed)).horizontalAdvance(QLatin1Char('0'));
    updateScrollBars();
    viewport()->update();
}

const QFont &DumpView::fontOf(int style)
{
    auto it = fonts_.find(style);
    if (it == fonts_.end()) {
        const RichTextStyle &s = sheet_.textStyle(style);
        QFont f(s.family);
        // A style without a positive size is drawn at 12 points.
        f.setPointSizeF(s.size > 0 ? s.size : 12);
        f.setBold(s.bold);
        f.setItalic(s.italic);
        it = fonts_.insert(style, f);
    }
    return *it;
}

void DumpView::clear()
{
    doc_.clear();
    segments_.clear();
    // Asks to release the capacity a large dump's segments held.
    segments_.shrink_to_fit();
    lines_ = 0;
    widest_ = 0;
    selFirst_ = selLast_ = selItem_ = anchorLine_ = -1;
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    updateScrollBars();
    viewport()->update();
}

void DumpView::addTextLine(int item, int offset)
{
    Segment s;
    s.firstLine = lines_;
    s.item = item;
    s.offset = offset;
    segments_.push_back(std::move(s));
    ++lines_;
}

void DumpView::append(const Piece &piece)
{
    append(std::vector<Piece>{piece});
}

void DumpView::append(const std::vector<Piece> &pieces)
{
    const int before = lines_;
    for (const Piece &piece : pieces)
        appendOne(piece);
    updateScrollBars();
    if (before <= firstVisibleLine() + verticalScrollBar()->pageStep())
        viewport()->update();
}

void DumpView::appendOne(const Piece &piece)
{
    if (piece.isDump()) {
        if (piece.length <= 0)
            return;
        Segment s;
        s.firstLine = lines_;
        s.item = doc_.addText(QString(), kStyleFixed, kParaLeft);
        s.block = piece.block;
        s.file = piece.file;
        s.from = piece.from;
        s.length = piece.length;
        s.byteOffset = piece.offset;
        s.width = DumpWidth(piece.width);
        lines_ += s.lines();
        auto known = dumpLineWidth_.find(s.width);
        // A dump line's width depends only on bytes per line, so it is measured once per width,
        // using an empty line at offset 0.
        if (known == dumpLineWidth_.end())
            known = dumpLineWidth_.insert(
                s.width, QFontMetrics(fontOf(kStyleFixed)).horizontalAdvance(DumpLine(0, QByteArrayView(), s.width)));
        // Offsets past four hexadecimal digits make the line longer.
        const int digits = (int(std::bit_width(quint64(piece.offset + piece.length))) + 3) / 4;
        // digits is the hexadecimal length of the end offset: 0x12345 has 17 bits, (17 + 3) / 4 =
        // 5 digits, so the widest line grows by one digit width.
        widest_ = std::max(widest_, *known + std::max(0, digits - 4) * digitWidth_);
        segments_.push_back(std::move(s));
    } else {
        for (const RichItem &it : piece.items.items()) {
            // Only text items become lines; items of other kinds are left out of the view.
            if (it.kind != RichItemKind::Text)
                continue;
            const int index = doc_.addItem(it);
            const QString &text = doc_.item(index).text;
            // A new line starts at the first item, at an item that starts a paragraph or line, and
            // after a dump run, since text never continues a dump's last line.
            if (segments_.empty() || it.startsLine() || segments_.back().width)
                addTextLine(index, 0);
            for (qsizetype at = text.indexOf(QLatin1Char('\n')); at >= 0;
                 at = text.indexOf(QLatin1Char('\n'), at + 1)) {
                // The line the break ends is complete: measure it.
                widest_ = std::max(widest_, QFontMetrics(fontOf(kStyleBold)).horizontalAdvance(lineText(lines_ - 1)));
                addTextLine(index, int(at + 1));
            }
        }
        // The last line stays open for later items, so it is measured now and measured again each
        // time it grows.
        if (lines_ > 0)
            widest_ = std::max(widest_, QFontMetrics(fontOf(kStyleBold)).horizontalAdvance(lineText(lines_ - 1)));
    }
}

int DumpView::segmentOf(int line) const
{
    const auto it = std::upper_bound(segments_.begin(), segments_.end(), line,
                                     [](int v, const Segment &s) { return v < s.firstLine; });
    return it == segments_.begin() ? -1 : int(it - segments_.begin()) - 1;
}

std::vector<DumpView::Run> DumpView::runsOf(int segment) const
{
    std::vector<Run> runs;
    const Segment &a = segments_[size_t(segment)];
    const bool last = size_t(segment) + 1 >= segments_.size();
    // Where the next line starts: a later item, or a line break in this one.
    const int endItem = last ? doc_.count() : segments_[size_t(segment) + 1].item;
    const int endOffset = last ? 0 : segments_[size_t(segment) + 1].offset;
    // If the next segment starts inside an item (offset > 0), that item's text up to the break
    // belongs to this line; if it starts at offset 0, this line ends with the item before. With
    // item 3 holding ab\ncd and the next line at item 3 offset 3, the run is [0, 2), that is ab.
    for (int i = a.item; i < endItem || (i == endItem && endOffset > 0); ++i) {
        const QString &text = doc_.item(i).text;
        const int from = i == a.item ? a.offset : 0;
        int to = i == endItem ? endOffset - 1 : int(text.size());
        // A break within the range ends the run early; std::max keeps the run empty rather than
        // reversed when from passes to.
        const qsizetype br = text.indexOf(QLatin1Char('\n'), from);
        if (br >= 0 && br < to)
            to = int(br);
        runs.push_back({i, from, std::max(from, to)});
    }
    return runs;
}

QString DumpView::lineText(int line) const
{
    const int seg = segmentOf(line);
    if (seg < 0 || line >= lines_)
        return {};
    const Segment &s = segments_[size_t(seg)];
    if (s.width) {
        // Dump line k of a segment covers the bytes from k times width, and the last line is
        // shorter: with width 16 and length 40, the third line gives at 32 and n 8.
        const qint64 at = qint64(line - s.firstLine) * s.width;
        const qint64 n = std::min<qint64>(s.width, s.length - at);
        const QByteArrayView bytes =
            s.file ? s.file->bytes(s.from + at, n) : QByteArrayView(*s.block).sliced(s.from + at, n);
        return DumpLine(s.byteOffset + at, bytes, s.width);
    }
    QString text;
    for (const Run &r : runsOf(seg))
        text += QStringView(doc_.item(r.item).text).mid(r.from, r.to - r.from);
    return text;
}

int DumpView::firstVisibleLine() const
{
    return verticalScrollBar()->value();
}

int DumpView::lineOfItem(int item) const
{
    const auto it =
        std::upper_bound(segments_.begin(), segments_.end(), item, [](int v, const Segment &s) { return v < s.item; });
    return it == segments_.begin() ? -1 : (it - 1)->firstLine;
}

int DumpView::lineAt(int y) const
{
    const int line = firstVisibleLine() + (y - kDumpMargin) / std::max(1, lineHeight_);
    return std::clamp(line, 0, std::max(0, lines_ - 1));
}

void DumpView::updateScrollBars()
{
    // Counts the rows that fit whole, at least one; the vertical range stops where the last page
    // shows the last line.
    const int visible = std::max(1, (viewport()->height() - kDumpMargin) / std::max(1, lineHeight_));
    QScrollBar *v = verticalScrollBar();
    v->setRange(0, std::max(0, lines_ - visible));
    v->setPageStep(visible);
    v->setSingleStep(1);
    QScrollBar *h = horizontalScrollBar();
    h->setRange(0, std::max(0, widest_ + 2 * kDumpMargin - viewport()->width()));
    h->setPageStep(viewport()->width());
    h->setSingleStep(16);
}

void DumpView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void DumpView::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    const QPalette &pal = palette();
    p.fillRect(viewport()->rect(), pal.base());
    const int x0 = kDumpMargin - horizontalScrollBar()->value();
    const int first = firstVisibleLine();
    // Draws one more row than fit whole, so a partly shown line at the bottom is drawn as well.
    const int last = std::min(lines_ - 1, first + viewport()->height() / std::max(1, lineHeight_) + 1);
    for (int line = first; line <= last; ++line) {
        const int top = kDumpMargin + (line - first) * lineHeight_;
        const bool lineSelected = selFirst_ >= 0 && line >= selFirst_ && line <= selLast_;
        if (lineSelected)
            p.fillRect(QRect(0, top, viewport()->width(), lineHeight_), pal.highlight());
        const int seg = segmentOf(line);
        const Segment &s = segments_[size_t(seg)];
        std::vector<std::pair<int, QString>> pieces; // item and the text shown for it
        if (s.width)
            pieces.emplace_back(s.item, lineText(line));
        else
            for (const Run &r : runsOf(seg))
                pieces.emplace_back(r.item, doc_.item(r.item).text.mid(r.from, r.to - r.from));
        int x = x0;
        for (const auto &[item, text] : pieces) {
            const int style = doc_.item(item).style;
            const RichTextStyle &st = sheet_.textStyle(style);
            const QFont &f = fontOf(style);
            const int width = QFontMetrics(f).horizontalAdvance(text);
            // A style colour of 0 means none, and the palette's text colour is used instead.
            QColor ink = st.color ? QColor::fromRgba(st.color) : pal.text().color();
            // An item selection highlights only that item's text; a line selection has already
            // filled the whole row, so only the ink changes.
            if (item == selItem_) {
                p.fillRect(QRect(x, top, width, lineHeight_), pal.highlight());
                ink = pal.highlightedText().color();
            } else if (lineSelected) {
                ink = pal.highlightedText().color();
            } else if (st.backColor) {
                p.fillRect(QRect(x, top, width, lineHeight_), QColor::fromRgba(st.backColor));
            }
            p.setFont(f);
            p.setPen(ink);
            // Pieces are laid out left to right by measured width, on one baseline set by the
            // largest ascent.
            p.drawText(x, top + ascent_, text);
            x += width;
        }
    }
}

void DumpView::scrollToLine(int line)
{
    QScrollBar *v = verticalScrollBar();
    if (line < v->value() || line >= v->value() + v->pageStep())
        v->setValue(line - v->pageStep() / 3);
}

void DumpView::selectItem(int item)
{
    if (item < 0 || item >= doc_.count())
        return;
    // Item selection and line selection exclude each other.
    selFirst_ = selLast_ = anchorLine_ = -1;
    selItem_ = item;
    scrollToLine(lineOfItem(item));
    viewport()->update();
}

void DumpView::selectLines(int first, int last)
{
    if (lines_ == 0)
        return;
    selItem_ = -1;
    // Either order is accepted, and both ends are clamped into the lines held.
    selFirst_ = std::clamp(std::min(first, last), 0, lines_ - 1);
    selLast_ = std::clamp(std::max(first, last), 0, lines_ - 1);
    viewport()->update();
}

void DumpView::selectAll()
{
    selectLines(0, lines_ - 1);
}

QString DumpView::selectedText() const
{
    if (selItem_ >= 0)
        return doc_.item(selItem_).text;
    if (selFirst_ < 0)
        return {};
    QString text;
    for (int line = selFirst_; line <= selLast_; ++line) {
        if (line > selFirst_)
            text += QLatin1Char('\n');
        text += lineText(line);
    }
    return text;
}

bool DumpView::copy() const
{
    // Over the limit nothing is copied and false is returned; an empty selection copies nothing
    // but still returns true.
    if (selectedLines() > kMostCopiedLines)
        return false;
    if (hasSelection())
        QApplication::clipboard()->setText(selectedText());
    return true;
}

int DumpView::caretItem() const
{
    if (selItem_ >= 0)
        return selItem_;
    // Without a selection, the first line shown decides; the result is 0 when there are no
    // segments.
    const int seg = segmentOf(selLast_ >= 0 ? selLast_ : firstVisibleLine());
    return seg < 0 ? 0 : segments_[size_t(seg)].item;
}

void DumpView::mousePressEvent(QMouseEvent *event)
{
    // Only a left press on a non-empty view starts a selection, and it sets the anchor that a drag
    // extends from.
    if (event->button() != Qt::LeftButton || lines_ == 0)
        return QAbstractScrollArea::mousePressEvent(event);
    anchorLine_ = lineAt(event->position().toPoint().y());
    selectLines(anchorLine_, anchorLine_);
}

void DumpView::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton) || anchorLine_ < 0)
        return QAbstractScrollArea::mouseMoveEvent(event);
    const int line = lineAt(event->position().toPoint().y());
    selectLines(anchorLine_, line);
    // Dragging past an edge scrolls, so the line under the pointer stays in view.
    scrollToLine(line);
}

void DumpView::keyPressEvent(QKeyEvent *event)
{
    QScrollBar *v = verticalScrollBar();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Up:
        v->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Down:
        v->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case Qt::Key_PageUp:
        v->triggerAction(QAbstractSlider::SliderPageStepSub);
        break;
    case Qt::Key_PageDown:
        v->triggerAction(QAbstractSlider::SliderPageStepAdd);
        break;
    case Qt::Key_Home:
    case Qt::Key_End:
        // Plain Home and End go to the base class; with Ctrl they jump to the first or last page.
        if (!ctrl)
            return QAbstractScrollArea::keyPressEvent(event);
        v->setValue(event->key() == Qt::Key_Home ? 0 : v->maximum());
        break;
    default:
        return QAbstractScrollArea::keyPressEvent(event);
    }
    event->accept();
}

} // namespace qv::inspect
