/*
 * Looks up each line of a reference request in every open book and writes what it finds into
 * result tabs. Run orders the books, splits the values into lines and hands each to line, pumping
 * events every pumpIntervalMs. line drops web links and comment lines, then sends each book's hit
 * to renderHit, or, with parallel, sends several books' hits to renderTable; unmatched lines go to
 * notFound. With tabPer, each hit gets a tab of its own from newTab; otherwise all output goes to
 * the one combined tab. PanelHolds in holds_ keep tabs and contents panels in place until Run
 * ends, and stopped is checked between lines and books.
 */
#include "search/reference/ReferenceRetrieval.h"

#include "book/contents/ContentsModel.h"
#include "book/file/Book.h"
#include "book/render/BookHost.h"
#include "book/render/BookRender.h"
#include "book/render/ItemTagText.h"
#include "book/render/LinkRules.h"
#include "book/search/References.h"
#include "foundation/BookFileOrder.h"
#include "foundation/IniStrings.h"
#include "platform/ui/RichView.h"
#include "search/reference/ReferenceMarkup.h"
#include "search/run/PanelHold.h"
#include "viewer/main/ViewerServices.h"
#include "viewer/port/MainWindowPort.h"

#include <QTextCursor>

namespace qv {

// Milliseconds of work between event pumps in Run.
int ReferenceRetrieval::pumpIntervalMs = 25;

// Shared by every run for the "Retrieve " tab names; it is clamped to at least 1 before each use.
int RetrieveTabCounter = 1;

namespace {

// Paragraphs in a document, counted up to two.
int linesIn(const RichDocument &doc)
{
    // Counting stops at two; the one caller only asks whether there is any paragraph.
    int n = 0;
    for (const RichItem &it : doc.items())
        if (it.startsLine() && ++n > 1)
            break;
    return n;
}

bool isLabelledVerse(const Book &bk, qint32 tag)
{
    // A verse tag counts when its index falls within bk.Verses and that verse's ref is
    // non-negative.
    const qint32 v = TagIndexOf(tag);
    return TagTypeOf(tag) == ttVerse && v >= 0 && size_t(v) < bk.Verses.size() && bk.Verses[size_t(v)].ref >= 0;
}

// Rows a book's column needs below the header: one per labelled verse, and
// one for what follows the last of them.
int columnRows(const Book &bk, const QList<qint32> &tags)
{
    // E.g. tags [labelled, other, labelled, other, other] give 2 rows plus 1 for the trailing run,
    // 3 in all; a trailing run adds one row however long it is.
    int rows = 0;
    bool trailing = false;
    for (qint32 t : tags) {
        if (isLabelledVerse(bk, t)) {
            ++rows;
            trailing = false;
        } else {
            trailing = true;
        }
    }
    return rows + (trailing ? 1 : 0);
}

} // namespace

ReferenceRetrieval::ReferenceRetrieval(MainWindowPort &port, bool tabPer, bool parallel,
                                       const std::atomic<bool> *cancel)
    : port_(port), tabPer_(tabPer), parallel_(parallel), cancel_(cancel)
{}

ReferenceRetrieval::~ReferenceRetrieval() = default;

void ReferenceRetrieval::hold(TAppPanel *p)
{
    // Null panels are skipped; each hold lasts until holds_ is cleared at the end of Run, or until
    // this object is destroyed.
    if (p)
        holds_.push_back(std::make_unique<PanelHold>(p));
}

bool ReferenceRetrieval::stopped() const
{
    // The user's cancel, the combined tab closing, or the program closing each stops the run; the
    // second counts only once combined_ exists.
    return (cancel_ && cancel_->load()) || (combined_ && combined_->Closing) || port_.closing();
}

QList<TAppPanel *> ReferenceRetrieval::tabs() const
{
    QList<TAppPanel *> out;
    // Tabs destroyed meanwhile are left out, since their QPointer has turned null.
    for (const QPointer<TAppPanel> &p : tabs_)
        if (p)
            out << p;
    return out;
}

TAppPanel *ReferenceRetrieval::newTab(const QString &tab, const QString &name, const QStringList &books,
                                      const QString &bookAttr)
{
    // Each tab's creation record holds the whole request, its tab kind, and bookAttr as "Book".
    // The file list goes under "Books" when bookAttr is "Parallel", and under "Book" otherwise.
    auto rec = std::make_shared<IniString>(QStringLiteral("ByRef"));
    rec->value = QStringList{request_};
    rec->attr.insert(QStringLiteral("Tab"), tab);
    if (!bookAttr.isEmpty())
        rec->attr.insert(QStringLiteral("Book"), bookAttr);
    if (!books.isEmpty())
        rec->attrs.insert(bookAttr == QLatin1String("Parallel") ? QStringLiteral("Books") : QStringLiteral("Book"),
                          books);
    TAppPanel *p = port_.newPanel(rec, name, name, ptReference);
    if (p) {
        tabs_ << p;
        hold(p); // written to later, so not taken apart meanwhile
    }
    return p;
}

bool ReferenceRetrieval::Run(const QStringList &values)
{
    // The book list's order, not the order in which the loads ended: the
    // same columns and headings every time.
    const QList<Book *> open = port_.openBooks();
    QStringList paths;
    for (const Book *b : open)
        paths << b->SourceFile;
    books_.clear();
    for (int i : BookListOrder(paths))
        books_ << open[i];
    // A book closed meanwhile stays allocated until the run lets go.
    for (Book *b : std::as_const(books_))
        hold(ContentsPanelOf(b));
    sincePump_.start();
    // request_ has to be set before the first newTab, which copies it into each record; it is the
    // split lines joined again with CRLF.
    const QStringList lines = refmarkup::RetrievalLines(values);
    request_ = refmarkup::JoinList(QStringLiteral("\r\n"), lines);
    if (!tabPer_) {
        RetrieveTabCounter = qMax(1, RetrieveTabCounter);
        const QString name = port_.uniqueTabName(QStringLiteral("Retrieve "), RetrieveTabCounter);
        QStringList files;
        for (const Book *b : std::as_const(books_))
            files << b->SourceFile;
        combined_ = newTab(QStringLiteral("Combo"), name, files, {});
        // Without the combined tab and its view nothing can be written, so the run ends before any
        // line.
        if (!combined_ || !combined_->GetRichView())
            return false;
    }
    int done = 0;
    for (const QString &l : lines) {
        if (stopped())
            break;
        line(l);
        // lineDone, when set, gets the number of lines handled so far, starting at 1.
        if (lineDone)
            lineDone(++done);
        if (sincePump_.elapsed() >= pumpIntervalMs) {
            ProcMsgs(); // the window's Cancel, closing tabs and painting get their turn
            sincePump_.start();
        }
    }
    // On shutdown the holds are let go and nothing is formatted or brought forward; the result
    // still says whether anything was found.
    if (port_.closing()) {
        // The program ends: nothing more is laid out for it.
        holds_.clear();
        return !lastResult_.isNull();
    }
    // "Cancelled" is written only after a user cancel, not when the combined tab or the program is
    // closing.
    if (combined_ && !combined_->Closing && cancel_ && cancel_->load())
        combined_->GetRichView()->richDocument().addText(QStringLiteral("Cancelled"), 10, 1);

    if (lastResult_) {
        if (RichView *v = lastResult_->GetRichView()) {
            // A tab that renderHit or renderTable already formatted is not formatted again; either
            // way the view goes back to its top.
            if (lastResult_ != tableFormatted_)
                v->format();
            v->moveCursor(QTextCursor::Start);
            v->repaint();
        }
    }
    if (combined_ && combined_ != lastResult_)
        if (RichView *v = combined_->GetRichView())
            v->format(); // only lines found nowhere
    if (notFound_) {
        if (RichView *v = notFound_->GetRichView()) {
            v->format();
            v->moveCursor(QTextCursor::Start);
            v->repaint();
        }
    }
    // The first tab that found something comes forward; the not-found list
    // only when nothing was found.
    if (TAppPanel *front = first_ ? first_.data() : notFound_ ? notFound_.data() : combined_.data())
        if (!front->Closing)
            port_.activate(front);
    const bool found = !lastResult_.isNull();
    holds_.clear(); // tabs closed meanwhile are queued now
    return found;
}

void ReferenceRetrieval::line(const QString &text)
{
    // Web links go first, so a line made only of such a link ends up empty and is skipped.
    const QString stripped = refmarkup::StripWebLinks(text);
    // link is non-empty only when the stripped line starts "<a="; plain, the line without HTML,
    // serves both the lookup and the headings.
    const QString link = refmarkup::LineLink(stripped);
    const QString plain = DeHTML(stripped).trimmed();
    if (plain.isEmpty())
        return;
    bool hit = false;
    QList<Pair> pairs;
    // A comment line looks nothing up, and, with hit false, goes on to notFound.
    if (!refmarkup::IsCommentLine(stripped, plain)) {
        const QList<Book *> open = port_.openBooks();
        for (Book *bk : std::as_const(books_)) {
            if (stopped())
                break;
            // books_ is fixed when the run begins; a book closed since then is skipped, though its
            // hold keeps it allocated.
            if (!open.contains(bk))
                continue; // closed since the run began
            // A line-starting link that matches this book renders the link's request through
            // FromJS instead of a reference lookup, and it never joins a parallel table.
            if (!link.isEmpty() && links::BookMatch(link, *bk, books_)) {
                hit = true;
                renderHit(bk, {}, refmarkup::LinkRequest(link), plain);
                continue;
            }
            const QList<qint32> tags = ByReference(*bk, context_, plain);
            if (tags.isEmpty())
                continue;
            hit = true;
            // With parallel, the hits of all books are collected first: one hit renders as usual,
            // and two or more share one table.
            if (parallel_)
                pairs.append({bk, tags});
            else
                renderHit(bk, tags, {}, plain);
        }
    }
    if (pairs.size() == 1)
        renderHit(pairs[0].book, pairs[0].tags, {}, plain);
    else if (pairs.size() > 1)
        renderTable(pairs);
    if (!hit)
        notFound(stripped);
}

void ReferenceRetrieval::spaceCombined()
{
    RichDocument &doc = combined_->GetRichView()->richDocument();
    // Anything before (a comment line too) is set off, so the heading starts its own line.
    if (linesIn(doc) > 0) {
        // Two empty paragraphs set the new heading off from whatever came before.
        doc.addText(QString(), 0, 0);
        doc.addText(QString(), 0, 0);
    }
}

bool ReferenceRetrieval::resultTarget(const QString &name, const QStringList &books, const QString &bookAttr,
                                      RichView *&view, BookPanel *&bp)
{
    // With tabPer each hit gets a new tab; otherwise it goes into combined_ after spacing.
    // lastResult_ and first_ change only when both a view and a book panel exist.
    TAppPanel *panel = combined_;
    if (tabPer_)
        panel = newTab(QStringLiteral("Per"), name, books, bookAttr);
    else
        spaceCombined();
    view = panel ? panel->GetRichView() : nullptr;
    bp = port_.bookPanel(panel);
    if (!view || !bp)
        return false;
    lastResult_ = panel;
    if (!first_)
        first_ = panel;
    return true;
}

void ReferenceRetrieval::heading(RichView *view, Book *bk, const QString &plain)
{
    RichDocument &doc = view->richDocument();
    // The heading "name -- plain" continues the last paragraph, which after spaceCombined is the
    // second empty one; its tag is the abbreviation followed by "!TITLE".
    RVSetVerseTag(doc, doc.addText(bk->name() + QLatin1String(" -- ") + plain, 10, -1),
                  bk->abbreviation() + QLatin1String("!TITLE"));
}

void ReferenceRetrieval::renderHit(Book *bk, const QList<qint32> &tags, const QString &linkRequest,
                                   const QString &plain)
{
    // A link hit has no tags to name its tab after: the link's text names it.
    RichView *view = nullptr;
    BookPanel *bp = nullptr;
    // The tab is named by the abbreviation, "~", and the reference made from the tags, or, for a
    // link hit, the plain line.
    if (!resultTarget(bk->abbreviation() + u'~' + (tags.isEmpty() ? plain : bk->MakeRef(tags)), {}, bk->SourceFile,
                      view, bp))
        return;
    BookRenderer renderer(*bk, port_.bookHost());
    heading(view, bk, plain);
    if (tags.isEmpty()) {
        renderer.FromJS(linkRequest, bp);
        return;
    }
    // show holds one value passed to RVize: -1 in a tab of its own, -2 in the combined tab.
    const QList<qint32> show{tabPer_ ? -1 : -2};
    bool cancel = false;
    renderer.RVize(RVTarget{&view->richDocument(), bp}, cancel, tags, 1, &show, -1, nullptr, false, true, false);
    // A tab of its own the renderer formats (it then shows the top); the
    // combined tab is formatted once at the end.
    if (tabPer_ && bp->HasEditor())
        tableFormatted_ = lastResult_;
}

void ReferenceRetrieval::renderTable(const QList<Pair> &pairs)
{
    QStringList files;
    for (const Pair &p : pairs)
        files << p.book->SourceFile;
    RichView *view = nullptr;
    BookPanel *bp = nullptr;
    // The tab is named "|||~" followed by the first book's reference.
    if (!resultTarget(QStringLiteral("|||~") + pairs[0].book->MakeRef(pairs[0].tags), files, QStringLiteral("Parallel"),
                      view, bp))
        return;
    RichDocument &doc = view->richDocument();
    // In the combined tab a line of asterisks comes before the table.
    if (!tabPer_)
        doc.addText(QStringLiteral("******************"), 10, 6);
    int rows = 0;
    // The table gets the most rows any column needs, plus one header row: columns needing 3 and 5
    // rows give 6 rows.
    for (const Pair &p : pairs)
        rows = qMax(rows, columnRows(*p.book, p.tags));
    const int at = doc.addTable(1 + rows, int(pairs.size()), 0);
    RichTable &table = *doc.table(at);
    // Borders are opaque white in a dark style and opaque black otherwise.
    const quint32 line = port_.styleDark() ? 0xFFFFFFFFu : 0xFF000000u;
    table.style().cellBorderWidth = 2;
    table.style().borderWidth = 0;
    table.style().cellBorderColor = line;
    table.style().borderColor = line;
    // The table's background takes the view's Base palette color.
    table.style().color = view->palette().color(QPalette::Base).rgba();
    // Every cell is filled in the document first; the view lays the table out once.
    const QList<qint32> show{-2};
    for (int col = 0; col < pairs.size(); ++col) {
        const Pair &p = pairs[col];
        RichDocument &head = table.cell(0, col);
        // Each header cell holds two items: the book's abbreviation, then the reference.
        head.addText(p.book->abbreviation(), 10, 6);
        head.addText(p.book->MakeRef(p.tags), 10, 6);
        bool cancel = false;
        BookRenderer(*p.book, port_.bookHost())
            .RVizeColumn(table, bp, col, cancel, p.tags, 1, &show, -1, nullptr, false, true);
    }
    // Only a tab of its own is formatted here and recorded in tableFormatted_, so that Run does
    // not format it again.
    if (tabPer_) {
        view->format();
        tableFormatted_ = lastResult_;
    }
}

void ReferenceRetrieval::notFound(const QString &text)
{
    // Unlisted lines never go into a not-found tab, and in the combined tab they get no not-found
    // note.
    const bool unlisted = refmarkup::IsUnlistedLine(text);
    if (tabPer_) {
        if (unlisted)
            return;
        // The not-found tab is made on the first unfound line, with its title item first.
        if (!notFound_) {
            RetrieveTabCounter = qMax(1, RetrieveTabCounter);
            const QString name = port_.uniqueTabName(QStringLiteral("Retrieve "), RetrieveTabCounter);
            notFound_ = newTab(QStringLiteral("Per"), name, {}, {});
            if (RichView *v = notFound_ ? notFound_->GetRichView() : nullptr)
                v->richDocument().addText(QStringLiteral("Items sought but not found in open books"), 1, -1);
        }
        if (RichView *v = notFound_ ? notFound_->GetRichView() : nullptr)
            refmarkup::AddMarkupLine(v->richDocument(), 10, text, 9);
        return;
    }
    // A line that already carries the not-found note is dropped rather than noted again.
    if (text.contains(QLatin1String("---- not found in open books.")))
        return;
    RichDocument &doc = combined_->GetRichView()->richDocument();
    // In an empty document the line starts no paragraph; after that each line starts paragraph 1.
    refmarkup::AddMarkupLine(doc, 10, text, doc.count() == 0 ? -1 : 1); // each line its own
    // The note continues the line just added.
    if (!unlisted)
        doc.addText(QStringLiteral(";---- not found in open books."), 1, -1);
}

} // namespace qv
