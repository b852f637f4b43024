#pragma once
// The rich view: shows a RichDocument in Qt's text layout and maps every
// position back to (document, item, offset). Each item becomes one run of
// text whose character format carries the item's serial, style number, tag
// and checkpoints, so items survive editing, copying and pasting. Empty items
// (and hidden text while it is not shown) are held by a zero-width carrier
// character that is removed again whenever text is read back (read text
// through richDocument(), selectedRichText() or the exports, not through
// QTextEdit::toPlainText(), which still holds the carriers).

#include "platform/core/RichDocument.h"
#include "platform/core/RichExport.h"
#include "platform/core/RichStyles.h"
#include "platform/ui/RichViewClipboard.h"
#include "platform/ui/RichViewHtmlImport.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QTextEdit>
#include <functional>

class QTextTable;
class QTimer;

namespace qv {

// One step from a document into a cell of one of its table items.
struct RichCellRef {
    int tableItem = -1;
    int row = 0;
    int col = 0;
    bool operator==(const RichCellRef &) const = default;
};

// A place in the view: the cell path from the root document (empty for the
// root), the item in that document and a UTF-16 offset inside the item.
struct RichPos {
    QList<RichCellRef> cells;
    int item = -1;
    int offset = 0;
    bool isValid() const { return item >= 0; }
    bool operator==(const RichPos &) const = default;
};

struct RichSelection {
    RichPos start;
    RichPos end;
};

// What laying out a document costs the view, in parts: an item or a table
// cell is one part, counted three times over for every table around it (the
// text layout works a table's cells out again for each table they lie in,
// so a table nested in a table costs many times its size).
struct RichLayoutCost {
    qint64 parts = 0;
    // The largest step the view lays out in one go: an item of the document,
    // or a row of one of its tables (a table is shown a group of rows at a
    // time; a table in a cell goes with its row).
    qint64 largestStep = 0;
    // The largest step again with every item and cell of a row counted three
    // parts, however deep its tables: within a cap that largestStep passes,
    // it is the nesting that makes a row too costly, not its size.
    qint64 largestFlatStep = 0;
};
RichLayoutCost richLayoutCost(const RichDocument &doc);

class RichView : public QTextEdit
{
    Q_OBJECT
public:
    explicit RichView(QWidget *parent = nullptr);
    ~RichView() override;

    // The document the engine writes into. After the user edited the view
    // it is first read back from what the view shows.
    RichDocument &richDocument();
    // The document of a cell path (nullptr when the path leads nowhere).
    RichDocument *documentAt(const QList<RichCellRef> &cells);
    void setRichDocument(RichDocument doc);
    void clearDocument();

    void setRichStyles(const RichStyleSheet &sheet); // the view keeps its own copy
    const RichStyleSheet &richStyles() const { return sheet_; }

    // Lays out the whole document again / only the root items added since.
    void format();
    void formatTail();
    // Shows doc as setRichDocument does, laid out in pieces: the first now,
    // the others one per turn of the event loop, each about pieceMs long, so
    // that a large document never holds up the program. A piece takes steps
    // (an item, or a group of a table's rows) and ends between two of them.
    // Such a view formats in pieces from then on; formatTail() waits for the
    // pieces, and reading back an edit lays out the rest at once. While its
    // window is hidden (closed) no piece is laid out.
    void setRichDocumentInPieces(RichDocument doc);
    bool piecesPending() const { return piecesPending_; }
    // Pieces laid out since the document was last laid out from its start.
    int piecesLaidOut() const { return piecesLaidOut_; }
    static inline int pieceMs = 30;
    // Tests end pieces by a step of their own, never by time: asked before
    // each step of a piece with the steps it has taken (0: none yet); false
    // ends the piece there, and before its first step holds the showing (the
    // view asks again a little later). The program leaves it unset.
    static inline std::function<bool(const RichView &view, int steps)> pieceGate;
    // Room for a document of n items, made before a long run of additions
    // and tail formats (so none of them waits for its lists to grow).
    void reserveItems(int n);
    // The pictures of the document got other explicit sizes: the laid-out
    // pictures take them without the document being built again.
    void refitPictures();
    // Nested pause and resume of repainting.
    void beginUpdate();
    void endUpdate();

    void setShowHidden(bool show);
    bool showHidden() const { return showHidden_; }
    void setRightToLeft(bool rtl);
    bool rightToLeft() const { return rtl_; }

    // Positions.
    RichPos posAt(const QPoint &viewportPoint) const; // item under the point (exact hit), or invalid
    RichPos posOfCursor(int docPosition) const;
    int cursorOfPos(const RichPos &pos) const; // -1 when the item does not exist
    RichPos caretPos() const;
    bool setCaret(const RichPos &pos);
    bool scrollToCheckpoint(const QString &name);
    RichPos findCheckpoint(const QString &name) const;

    // Selection. Select All while pieces are pending selects the whole
    // document: what is not laid out yet is selected once it is, and the
    // selection reads (and copies) as the whole document meanwhile.
    void selectAll();
    bool hasRichSelection() const;
    RichSelection selectionRaw() const;        // anchor first, as made
    RichSelection selectionNormalized() const; // start before end
    void selectItem(const RichPos &item);      // the item whole
    void selectRange(const RichPos &from, const RichPos &to);
    void selectLine(const QPoint &viewportPoint);
    QString selectedRichText() const; // plain text of the selection, carriers removed
    QString wordAt(const QPoint &viewportPoint, RichPos *where = nullptr) const;

    // Edit commands.
    void deleteSelection();
    bool canUndo() const;
    bool canRedo() const;
    // Finds text from the caret on; what is not laid out yet is searched
    // once it is (the rest is laid out first when the part shown has no match).
    bool searchText(const QString &text, bool forward = true, bool matchCase = false, bool wholeWord = false);

    void setCopyFormats(int formats) { copyFormats_ = formats; }
    int copyFormats() const { return copyFormats_; }

    // Links: the n-th link item of the view (counted in document order).
    RichPos jumpLocation(int jumpIndex) const;
    int jumpIndexOf(const RichPos &pos) const;
    bool isJumpAt(const RichPos &pos) const;

    // Hooks.
    std::function<QString(const RichPos &)> itemHint;
    RichReadHyperlink readHyperlink;
    RichWriteHyperlink writeHyperlink;

    // Export of the whole document or of the selection.
    RichDocument selectionDocument() const;
    QString toPlainTextExport(const QString &lineBreak = QStringLiteral("\r\n"));
    QString toHtmlExport();
    QByteArray toRtfExport();
    QMimeData *mimeDataFor(const RichDocument &doc, int formats) const;
    // Converts pasted HTML into items (links through readHyperlink).
    RichDocument importHtml(const QString &html) const;

    // Decoded size of a picture item (natural size), invalid when none.
    QSize pictureSize(const RichPos &pos) const;

Q_SIGNALS:
    // A link item was clicked.
    void jump(const qv::RichPos &pos, int jumpIndex);

protected:
    bool viewportEvent(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    // Pictures are decoded when first painted, not while the document is built.
    QVariant loadResource(int type, const QUrl &name) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void leaveEvent(QEvent *e) override;
    QMimeData *createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    // Changes the laid-out document in place (no undo step, no user edit).
    void editInPlace(const std::function<void(QTextCursor &)> &edit);
    struct Item;
    struct Container;
    struct Index;
    const Index &index() const;
    using Visitor = std::function<bool(const QList<RichCellRef> &, int, const Item &)>;
    // Every item in document order, a table's cells right after the table item.
    bool visit(const Visitor &f) const;
    bool isJumpItem(const Item &x) const;
    const Container *containerOf(const QList<RichCellRef> &cells) const;
    // Renders doc's items from `from` on, each whole (cells, pastes).
    void render(QTextCursor &cur, const RichDocument &doc, int from, bool started, bool paste = false);
    // One item; needBlock: an earlier item began a block; afterTable: the
    // item before is a table, whose following block this one takes.
    void renderItem(QTextCursor &cur, const RichDocument &doc, int i, bool &needBlock, bool &afterTable,
                    bool pastedFirst);
    // Rows [r0, r1) of a table item as one table of the layout; grouped: the
    // item is shown as several such tables, one a group of its rows.
    QTextTable *renderRows(QTextCursor &cur, const RichItem &it, int serial, int r0, int r1, bool grouped);
    // The model's root items from where the layout stands, a step at a time
    // (an item, or a group of a table's rows), up to maxSteps (0: any) and
    // the deadline (none: to the end); returns the steps taken.
    int renderSteps(QTextCursor &cur, const QDeadlineTimer *deadline, int maxSteps = 0);
    // The first row of each group a root table is shown in.
    const std::vector<int> &groupsOf(int item);
    // Builds the view's document afresh, from the first step of the model
    // up to the deadline (none: all); returns the steps taken.
    int build(const QDeadlineTimer *deadline);
    bool modelLostShownItems() const;
    void releaseDocument();
    void startPieces();
    void nextPiece();
    void nextPieceSize(int steps, qint64 ms);
    void schedulePiece(int delayMs = 0);
    void piecesDone();
    void finishPieces();
    bool wholeSelected() const;
    // Item fields that stay out of the text formats (kept per serial).
    struct Extra {
        QString tag;
        QStringList checkpoints;
        QString raw; // the item's own text when the run shows something else
    };
    int newSerial(const RichItem &it);
    const Extra &extraOf(const QTextFormat &f) const;
    QTextCharFormat charFormatFor(const RichItem &it);
    QTextBlockFormat blockFormatFor(int para) const;
    RichDocument readBack(const Container &c, int from, int to) const;
    void syncFromView();
    void insertDocumentAtCursor(const RichDocument &doc);
    const RichTextStyle &styleOf(int n) const;
    // A quick guess at doc's height at the given width.
    qreal guessHeight(const RichDocument &doc, qreal width) const;
    void onContentsChange();
    void setHoverItem(const RichPos &pos);

    RichDocument model_;
    RichStyleSheet sheet_;
    int renderedCount_ = 0; // root items laid out whole
    int rowsShown_ = 0;     // of the next root item, a table shown in groups: its rows laid out
    int groupSerial_ = 0;   // the serial its groups share
    int groupsItem_ = -1;   // the root item groups_ holds the groups of
    int groupsRows_ = 0;
    std::vector<int> groups_;
    bool inPieces_ = false;      // formats in pieces
    bool piecesPending_ = false; // items past renderedCount_ wait for a piece
    int pieceSteps_ = 0;         // steps in the next piece
    int piecesLaidOut_ = 0;
    QTimer *pieceTimer_ = nullptr;
    QPointer<QWidget> waitingFor_; // the hidden window the pieces wait for
    bool wholeSelection_ = false;  // Select All came while pieces were pending
    bool stylesPending_ = false;   // new styles wait for a format
    bool rendering_ = false;
    bool viewEdited_ = false;
    bool showHidden_ = true;
    bool rtl_ = false;
    int updateDepth_ = 0;
    int copyFormats_ = RichCopyUnicodeText | RichCopyRtf;
    std::vector<Extra> extras_; // by serial; serial 0 is "none"
    QPoint pressPoint_;
    RichPos hover_;                                       // link item under the mouse
    std::vector<RichPicture> pictures_;                   // by picture id
    std::vector<std::shared_ptr<RichTable>> emptyTables_; // tables without cells, by id
    mutable std::unique_ptr<Index> index_;
    mutable QHash<int, QTextCharFormat> formatCache_;
    mutable QHash<int, QTextBlockFormat> blockFormatCache_; // by paragraph number
};

// Text for a tooltip that shows s literally: never interpreted as markup.
QString richPlainToolTip(const QString &s);

} // namespace qv
