/*
 * Turns requests for parts of a book into rich-text tabs, table cells or documents. ParseRequest
 * reads a link request into three things: block and verse tags to render, tags to show, and a
 * start offset. FromJS hands these to RVize, which finds or makes a tab through the host and then
 * walks the tags. A block gives its title, sibling links and note; a verse goes through the
 * formatter's pre-pass and tag parser; a word reference gives a concordance listing. Footnotes
 * gathered along the way are appended at the end, and the tab is then formatted and scrolled to
 * the first shown tag. RVizeColumn renders the same way into one table column, using the inCell_
 * flag so the view is formatted once, after all rows.
 */
#include "book/render/BookRender.h"

#include "book/file/Book.h"
#include "book/render/BookHost.h"
#include "book/render/ItemTagText.h"
#include "foundation/IniStrings.h"
#include "foundation/TextRules.h"
#include "platform/core/RichDocument.h"

#include <algorithm>

namespace qv {

namespace {

// Strict non-negative decimal integer.
bool toTag(const QString &s, qint32 *out)
{
    // Blanks around the number are allowed, but nothing else: " 12 " gives 12, while "", "-3" and
    // "1x" return false and leave out unchanged.
    const QString t = s.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    const qint32 v = t.toInt(&ok);
    if (!ok || v < 0)
        return false;
    *out = v;
    return true;
}

// Substrings that mark a verse's leftover text as a media link; RVize checks them only together
// with "FromJS(".
const QStringList &mediaMarks()
{
    static const QStringList m = {QStringLiteral(".mp3"),    QStringLiteral(".wav"), QStringLiteral(".mp4"),
                                  QStringLiteral(".mov"),    QStringLiteral(".mkv"), QStringLiteral(".avi"),
                                  QStringLiteral(".tif"),    QStringLiteral(".jpg"), QStringLiteral(".jpeg"),
                                  QStringLiteral("https://")};
    return m;
}

// Concordance text: only links, footnotes and small capitals keep their tags.
QString keepListingTags(const QString &s)
{
    // Tags are matched by prefix, so any "<a=..." or "<f=..." tag survives whole, and every other
    // tag becomes one blank. Runs of blanks are then collapsed and the ends trimmed, e.g.
    // "<i>In</i> the <a="5">way</a>" gives "In the <a="5">way</a>". A "<" with no ">" after it is
    // copied as text with the rest.
    static const QStringList keep = {QStringLiteral("<a="), QStringLiteral("<f="), QStringLiteral("<sc>"),
                                     QStringLiteral("</sc>"), QStringLiteral("</a>")};
    QString out;
    qsizetype i = 0;
    while (i < s.size()) {
        const qsizetype lt = s.indexOf(u'<', i);
        if (lt < 0) {
            out += QStringView(s).mid(i);
            break;
        }
        out += QStringView(s).mid(i, lt - i);
        const qsizetype gt = s.indexOf(u'>', lt);
        if (gt < 0) {
            out += QStringView(s).mid(lt);
            break;
        }
        const QStringView tag = QStringView(s).mid(lt, gt - lt + 1);
        if (std::any_of(keep.begin(), keep.end(), [&](const QString &k) { return tag.startsWith(k); }))
            out += tag;
        else
            out += u' ';
        i = gt + 1;
    }
    while (out.contains(QLatin1String("  ")))
        out.replace(QLatin1String("  "), QLatin1String(" "));
    return out.trimmed();
}

// The last character the current paragraph shows (direction marks and
// zero-width spaces show nothing); null when it shows none.
QChar lastShown(const RichDocument &doc)
{
    // Walks back over items, scanning the item that starts the line before stopping. A non-text
    // item ends the search with null, as does a paragraph holding only format characters.
    for (int i = doc.count() - 1; i >= 0; --i) {
        const RichItem &item = doc.item(i);
        if (item.kind != RichItemKind::Text)
            return QChar();
        for (qsizetype k = item.text.size(); k > 0; --k)
            if (item.text[k - 1].category() != QChar::Other_Format)
                return item.text[k - 1];
        if (item.startsLine())
            break;
    }
    return QChar();
}

// Text going on after the last item gets a blank first where both would
// otherwise touch: a title's marks ("... Shore v") and a note's "Tune: ..."
// would read as one word.
void keepApart(RichDocument &doc, const QString &next)
{
    // Only the first non-format character of next counts. Nothing is added when next shows nothing
    // or starts with a blank, or when the paragraph shows nothing yet or already ends in a blank.
    const auto shown =
        std::find_if(next.begin(), next.end(), [](QChar c) { return c.category() != QChar::Other_Format; });
    if (shown == next.end() || shown->isSpace())
        return;
    const QChar last = lastShown(doc);
    if (!last.isNull() && !last.isSpace())
        doc.addText(QStringLiteral(" "), 0, -1);
}

} // namespace

bool ShowRecordsMatch(const IniString &a, const IniString &b)
{
    // Names compare ignoring case, and Book and Tags values must be equal; only a is required to
    // carry a Tags attribute at all.
    const QString book = QStringLiteral("Book"), tags = QStringLiteral("Tags");
    return a.name.compare(b.name, Qt::CaseInsensitive) == 0 && a.attr.contains(tags) &&
           a.attr.value(book) == b.attr.value(book) && a.attr.value(tags) == b.attr.value(tags);
}

int WalkTreeTag(const Book &bk, qint32 tag, QList<qint32> &tags)
{
    // Only block tags are walked; any other tag, or a block index out of range, adds nothing and
    // returns 0.
    if (TagTypeOf(tag) != ttBook)
        return 0;
    const qint32 b = TagIndexOf(tag);
    if (b < 0 || size_t(b) >= bk.Blocks.size())
        return 0;
    // Counts only new tags: first the block tag, then each verse of the block's next-chain in
    // chain order, skipping tags already listed. Walking one block twice therefore adds 0 the
    // second time.
    int added = 0;
    if (!tags.contains(tag)) {
        tags.append(tag);
        ++added;
    }
    // The loader checked the chain: it stays inside the verses and ends.
    size_t guard = 0;
    // The guard allows at most Verses.size() + 1 steps, so a chain that loops still stops.
    for (qint32 v = bk.Blocks[size_t(b)].verse; v >= 0 && size_t(v) < bk.Verses.size() && guard <= bk.Verses.size();
         v = bk.Verses[size_t(v)].next, ++guard) {
        const qint32 t = MakeTag(v, ttVerse);
        if (!tags.contains(t)) {
            tags.append(t);
            ++added;
        }
    }
    return added;
}

void InclParentsTag(const Book &bk, qint32 tag, QList<qint32> &tags)
{
    // Starts at a block's parent, or at the block holding a verse or link entry. It climbs past
    // heading blocks and appends the first non-heading block's tag once; other tag kinds, bad
    // indexes or reaching the root add nothing.
    const qint32 i = TagIndexOf(tag);
    qint32 b = -1;
    switch (TagTypeOf(tag)) {
    case ttBook:
        if (i >= 0 && size_t(i) < bk.Blocks.size())
            b = bk.Blocks[size_t(i)].parent;
        break;
    case ttVerse:
    case ttLinkEntry:
        if (i >= 0 && size_t(i) < bk.Verses.size())
            b = bk.Verses[size_t(i)].block;
        break;
    default:
        return;
    }
    while (b >= 0 && size_t(b) < bk.Blocks.size()) {
        if (!(bk.Blocks[size_t(b)].flags & blHeading)) {
            const qint32 t = MakeTag(b, ttBook);
            if (!tags.contains(t))
                tags.append(t);
            return;
        }
        b = bk.Blocks[size_t(b)].parent;
    }
}

bool ParseRequest(const Book &bk, const QString &request, BookRequest *out)
{
    *out = BookRequest();
    if (request.isEmpty())
        return false;
    // Only block tags are rendered, each expanded with its verses by WalkTreeTag; any other tag in
    // the block list is dropped.
    auto addBlock = [&](qint32 tag) {
        if (TagTypeOf(tag) == ttBook)
            WalkTreeTag(bk, tag, out->render);
    };
    if (request.size() >= 2 && (request.at(0).unicode() & 0x8000) && (request.at(1).unicode() & 0x8000)) {
        out->compact = true;
        // Each pair packs 30 bits, 15 from each character: the low 20 are the tag and the rest a
        // count of further tags 16 apart. For example, f = 0x8011 and h = 0x8040 give v = 0x11 |
        // 0x40 << 15 = 0x200011, so tag 17 and count 2, and a verse or link entry tag then shows
        // 17, 33 and 49. Pairs missing a high bit and an odd last character are skipped, and this
        // form always returns true.
        for (qsizetype i = 0; i + 1 < request.size(); i += 2) {
            const quint32 f = request.at(i).unicode(), h = request.at(i + 1).unicode();
            if (!(f & 0x8000) || !(h & 0x8000))
                continue;
            const quint32 v = (f & 0x7FFF) | ((h & 0x7FFF) << 15);
            const qint32 tag = qint32(v & 0xFFFFF);
            const int count = int(v >> 20);
            switch (TagTypeOf(tag)) {
            case ttBook:
                addBlock(tag);
                break;
            case ttVerse:
            case ttLinkEntry:
                for (int k = 0; k <= count; ++k)
                    out->show.append(tag + 16 * k);
                break;
            default:
                break;
            }
        }
        return true;
    }
    QString text = request;
    // Parsed from the end: R first, then #, then NF, so the last R and the last # are the ones
    // taken. Text after either that is not a plain number makes the whole request return false.
    const qsizetype r = text.lastIndexOf(u'R');
    if (r >= 0) {
        if (!toTag(text.mid(r + 1), &out->from))
            return false;
        text.truncate(r);
    }
    const qsizetype hash = text.lastIndexOf(u'#');
    if (hash >= 0) {
        qint32 s = 0;
        if (!toTag(text.mid(hash + 1), &s))
            return false;
        out->show.append(s);
        text.truncate(hash);
    }
    if (text.endsWith(QLatin1String("NF"))) {
        out->follow = false;
        text.chop(2);
    }
    for (QString e : text.split(u',')) {
        // A trailing ">" on an entry is dropped before reading it; entries that still are not
        // numbers are skipped rather than rejected.
        if (e.endsWith(u'>'))
            e.chop(1);
        qint32 tag = 0;
        if (toTag(e, &tag))
            addBlock(tag);
    }
    return true;
}

QString CutTabName(const QString &name, int limit, int keep)
{
    // Longer names are cut to keep characters, then back to the last blank, comma or period among
    // them, and "..." is appended. With limit 123 and keep 120, a 130-character name keeps at most
    // 120 characters before the dots; a break at position 0 leaves only "...".
    if (name.size() <= limit)
        return name;
    QString s = name.left(keep);
    const qsizetype cut = std::max({s.lastIndexOf(u' '), s.lastIndexOf(u','), s.lastIndexOf(u'.')});
    if (cut >= 0)
        s.truncate(cut);
    return s + QLatin1String("...");
}

BookRenderer::BookRenderer(Book &bk, BookHost *host) : bk_(bk), host_(host), fmt_(&bk, host) {}

bool BookRenderer::validBlock(qint32 b) const
{
    return b >= 0 && size_t(b) < bk_.Blocks.size();
}

QString BookRenderer::FullName(const QList<qint32> &tags) const
{
    return bk_.abbreviation() + u'~' + bk_.MakeRef(tags);
}

QString BookRenderer::TabName(const QList<qint32> &tags) const
{
    return CutTabName(FullName(tags), 123, 120);
}

QString BookRenderer::ShortName(const QList<qint32> &tags) const
{
    return CutTabName(bk_.abbreviation() + u'~' + bk_.MakeAbbrev(tags), 43, 40);
}

std::unique_ptr<IniString> BookRenderer::ShowRecord(const QList<qint32> &tags) const
{
    // The Book and Tags attributes written here are the ones ShowRecordsMatch compares, so the
    // same tag list of the same source file matches again.
    auto rec = std::make_unique<IniString>(QStringLiteral("Show"));
    rec->attr.insert(QStringLiteral("Book"), bk_.SourceFile);
    rec->attr.insert(QStringLiteral("Ref"), FullName(tags));
    QStringList t;
    for (qint32 tag : tags)
        t << QString::number(tag);
    rec->attr.insert(QStringLiteral("Tags"), t.join(u','));
    return rec;
}

// Finds the nearest block in one direction that has verses. From a sibling with the same parent it
// descends along first children (or, going left, last children). If the block reached has no
// verses, the walk goes on from it in the same direction. With no sibling it climbs to the parent
// and tries again, returning false at the root.
bool BookRenderer::FindSibling(qint32 start, bool left, qint32 *sibling) const
{
    if (!validBlock(start))
        return false;
    const auto &B = bk_.Blocks;
    qint32 cur = start;
    // Every step moves through the tree; twice the block count bounds a walk.
    for (size_t guard = 0; guard < 2 * B.size() + 2; ++guard) {
        const Block &b = B[size_t(cur)];
        const qint32 n = left ? b.prev : b.next;
        if (validBlock(n) && B[size_t(n)].parent == b.parent) {
            cur = n;
            // down and k bound each descent and sibling scan by the block count, so links that
            // form a cycle cannot loop forever.
            for (size_t down = 0; validBlock(B[size_t(cur)].child) && down <= B.size(); ++down) {
                qint32 c = B[size_t(cur)].child;
                if (left) {
                    const qint32 p = B[size_t(c)].parent;
                    for (size_t k = 0;
                         validBlock(B[size_t(c)].next) && B[size_t(B[size_t(c)].next)].parent == p && k <= B.size();
                         ++k)
                        c = B[size_t(c)].next;
                }
                cur = c;
            }
            if (B[size_t(cur)].verse >= 0) {
                *sibling = cur;
                return true;
            }
            continue; // no verses: go on the same way from it
        }
        if (!validBlock(b.parent))
            return false;
        cur = b.parent;
    }
    return false;
}

bool BookRenderer::followShortcut(const RVTarget &target, const QList<qint32> &tags, int minpara, BookPanel **result)
{
    DecodeResult how;
    qint32 block = -1;
    // Only tags[1] is read. The shortcut is taken when that entry's text holds exactly one <a="N">
    // link with a numeric N, and the tree of N is then rendered in its place.
    const QString text = bk_.GetVerse(TagIndexOf(tags[1]), how, block);
    const QString open = QStringLiteral("<a=\"");
    const qsizetype at = text.indexOf(open);
    if (at < 0 || text.indexOf(open, at + 1) >= 0)
        return false;
    const qsizetype start = at + open.size();
    const qsizetype end = text.indexOf(QLatin1String("\">"), start);
    if (end < 0)
        return false;
    qint32 n = 0;
    if (!toTag(text.mid(start, end - start), &n))
        return false;
    // list gets only block and verse tags, so the nested RVize never takes this shortcut again. If
    // N is no block tag, list stays empty and nothing but the book item is rendered, yet true is
    // still returned.
    QList<qint32> list;
    WalkTreeTag(bk_, n, list);
    if (target.panel && target.panel->HasEditor() && host_)
        host_->RVSetName(target.panel, bk_.abbreviation() + u'-' + bk_.MakeRef(list));
    bool cancel = false;
    *result = RVize(target, cancel, list, minpara, nullptr, -1, nullptr, true, true, false);
    return true;
}

void BookRenderer::flushNotes(const RVTarget &rv, QStringList &notes, const QString &mark)
{
    // A null document or an empty list adds nothing, and the panel is flagged only when notes were
    // written.
    if (notes.isEmpty() || !rv.doc)
        return;
    // A rule line tagged with mark comes first. Each note then follows as "[k] " and is parsed
    // with footnote set, numbered from 1 in list order; the caller clears notes afterwards.
    const int sep = rv.doc->addText(QStringLiteral("──────"), 36, 8);
    RVSetVerseTag(*rv.doc, sep, mark);
    for (int k = 0; k < notes.size(); ++k) {
        rv.doc->addText(QLatin1Char('[') + QString::number(k + 1) + QLatin1String("] "), 36, 8);
        fmt_.RVFormatVerse(rv, notes[k], nullptr, -1, nullptr, -1, -1, nullptr, true);
    }
    if (rv.panel)
        rv.panel->SetFnFlag();
}

// Lists each verse holding word w: a book-name line, the word, a reference count, then the verses
// grouped under chapter links. Returns the index of the first item of the last verse listed, or
// the item count on entry when none is, so RVize puts "EOF" there.
int BookRenderer::concordance(const RVTarget &rv, bool &cancel, qint32 w, const QStringList *hilight,
                              QStringList &notes)
{
    RichDocument &doc = *rv.doc;
    int remembered = doc.count();
    if (w < 0 || size_t(w) >= bk_.Words.size())
        return remembered;
    const QString word = bk_.GetStr(bk_.Words[size_t(w)].word);
    // After other tags of the same list the book's name starts a line of its
    // own rather than running on from the last verse or heading.
    const int namePara = lastShown(doc).isNull() ? -1 : 1;
    RVSetVerseTag(doc, doc.addText(WithBreakOpportunities(WithDirectionsClosed(bk_.name())), 10, namePara),
                  QStringLiteral("B"));
    RVSetVerseTag(doc, doc.addText(WithBreakOpportunities(QStringLiteral("    ") + WithDirectionsClosed(word)), 12, 8),
                  QStringLiteral("W"));

    // Occurrence chains were checked by the loader; the guard only bounds a walk.
    const size_t limit = bk_.Refs.size() + 1;
    QHash<qint32, QString> kept;
    int count = 0;
    qint32 prevVerse = -1;
    bool prevKept = false;
    size_t guard = 0;
    // First pass: each verse's pre-pass is made once and kept only when not empty. The count adds
    // one per reference in a kept verse, so a verse holding the word twice counts 2.
    for (qint32 r = bk_.Words[size_t(w)].firstref; r >= 0 && size_t(r) < bk_.Refs.size() && guard < limit;
         r = bk_.Refs[size_t(r)].next, ++guard) {
        if (cancel)
            break;
        const qint32 v = bk_.Refs[size_t(r)].verse;
        if (v != prevVerse) {
            prevKept = false;
            if (v >= 0 && size_t(v) < bk_.Verses.size()) {
                eVerse ev = fmt_.GetEVerse(bk_.Verses[size_t(v)]);
                const QString text = fmt_.RVMarkup(ev, MakeTag(v, ttInvld), false, rv);
                if (!text.isEmpty()) {
                    kept.insert(v, text);
                    prevKept = true;
                }
            }
            prevVerse = v;
        }
        if (prevKept)
            ++count;
    }
    doc.addText(QStringLiteral(" -- ") + QString::number(count) + QStringLiteral(" References available"), 10, -1);

    QStringList words{word};
    if (hilight)
        words += *hilight;
    QString prevKey;
    prevVerse = -1;
    guard = 0;
    // Second pass: consecutive references to one verse give one entry, and verses whose pre-pass
    // was empty are left out.
    for (qint32 r = bk_.Words[size_t(w)].firstref; r >= 0 && size_t(r) < bk_.Refs.size() && guard < limit;
         r = bk_.Refs[size_t(r)].next, ++guard) {
        if (cancel)
            break;
        const qint32 v = bk_.Refs[size_t(r)].verse;
        if (v == prevVerse)
            continue;
        prevVerse = v;
        if (!kept.contains(v))
            continue;
        const qint32 vtag = MakeTag(v, ttVerse);
        // The block goes before its verse (sorting by number would put an
        // early verse before its own chapter and break the reference).
        QList<qint32> reftags;
        InclParentsTag(bk_, vtag, reftags);
        reftags.append(vtag);
        // The group key is the verse's reference cut before its first colon, so "A 3:16" gives "A
        // 3". A new key first flushes the previous group's footnotes, then adds its heading link.
        QString key = bk_.MakeRef(reftags);
        const qsizetype colon = key.indexOf(u':');
        if (colon >= 0)
            key.truncate(colon);
        const QString text = keepListingTags(kept.value(v));
        if (key != prevKey) {
            flushNotes(rv, notes, QStringLiteral("F"));
            notes.clear();
            const int first = doc.count();
            // The chapter link opens at the first verse listed under it.
            const qint32 btag = MakeTag(bk_.Verses[size_t(v)].block, ttBook);
            // The request "btag#vtag" parses as block btag with vtag shown, so following it makes
            // RVize scroll the new tab to checkpoint "T" + vtag when that exists.
            fmt_.RVFormatVerse(rv,
                               QLatin1String("<L><b><a=\"") + QString::number(btag) + u'#' + QString::number(vtag) +
                                   QLatin1String("\">") + key + QLatin1String("</a></b></p>"),
                               nullptr, vtag, nullptr, -1, 8, nullptr, false);
            if (doc.count() > first)
                RVSetVerseTag(doc, first, QStringLiteral("T"));
            prevKey = key;
        }
        const int first = doc.count();
        remembered = first;
        QStringList hl = words;
        fmt_.RVFormatVerse(rv, QLatin1String("<p>") + text + QLatin1String("</p>"), &notes, vtag, nullptr, -1, 8, &hl,
                           false);
        if (doc.count() > first)
            RVSetVerseTag(doc, first, QStringLiteral("V"));
    }
    return remembered;
}

// Renders into target's document, or into a tab from the host when target has none. With
// chkifhave, an open tab with the same record is only activated and returned. Returns the panel
// written to: null for a given document without a panel, for a missing host, or when no tab could
// be made.
BookPanel *BookRenderer::RVize(const RVTarget &target, bool &cancel, const QList<qint32> &tags, int minpara,
                               const QList<qint32> *show, qint32 from, const QStringList *hilight, bool befAftLinks,
                               bool follow, bool chkifhave)
{
    // A request of two tags ending in a link entry, with nothing to show and no start offset, may
    // be replaced by the block its single link names.
    if (tags.size() == 2 && (!show || show->isEmpty()) && from == -1 && befAftLinks && follow &&
        TagTypeOf(tags[1]) == ttLinkEntry) {
        BookPanel *result = nullptr;
        if (followShortcut(target, tags, minpara, &result))
            return result;
    }

    RVTarget rv = target;
    int minHead = minpara;
    if (!rv.doc) {
        if (!host_)
            return nullptr;
        const auto rec = ShowRecord(tags);
        const QString name = TabName(tags), shortName = ShortName(tags);
        if (chkifhave) {
            if (BookPanel *open = host_->FindPanel(*rec, name, shortName)) {
                open->Activate();
                return open;
            }
        }
        BookPanel *panel = host_->NewPanel(*rec, name, shortName);
        if (!panel)
            return nullptr;
        rv = RVTarget{&panel->Document(), panel};
        // A new tab ignores minpara, so its first title opens no paragraph; once the document has
        // more than two items, minHead becomes 1 and later titles start paragraphs.
        minHead = -1;
    }
    RichDocument &doc = *rv.doc;

    // Each render starts with an empty item whose item tag names the book by id and abbreviation.
    const int bookItem = doc.addText(QString(), 0, -1);
    doc.setItemTag(bookItem, itemtag::kBook + bk_.id + u':' + bk_.abbreviation());

    // E is the paragraph value for the next verse. It is minHead after a title or a gap in verse
    // numbers and -1 once a verse is placed, so consecutive verses run on.
    int E = minpara;
    qint32 lastVerse = -1, prevIdx = -1;
    bool media = false;
    bool headingLine = false; // the last line shown is a heading's
    QStringList notes;
    const TextAttr plain = TextAttr::Create(0);
    for (qint32 tag : tags) {
        if (cancel)
            break;
        int remembered = doc.count();
        const qint32 idx = TagIndexOf(tag);
        switch (TagTypeOf(tag)) {
        case ttBook: {
            // A block resets the verse state; heading blocks and bad indexes add nothing more.
            E = minHead;
            lastVerse = -1;
            media = false;
            headingLine = false;
            if (!validBlock(idx))
                break;
            const Block &b = bk_.Blocks[size_t(idx)];
            if (b.flags & blHeading)
                break;
            if (doc.count() > 2)
                minHead = 1;
            fmt_.RVLink(rv, plain, minHead < 0 ? -1 : minHead, fmt_.BookLink(QString::number(tag)), false,
                        bk_.XLateVTag(bk_.GetStr(b.title)));
            // Unless the block has blNoLinks, links follow to the nearest blocks with verses on
            // each side; their requests end in NF, so the text form sets follow off.
            if (befAftLinks && !(b.flags & blNoLinks)) {
                qint32 sib = -1;
                bool leftAdded = false;
                if (FindSibling(idx, true, &sib)) {
                    doc.addText(QString(), 0, 2);
                    doc.addText(QStringLiteral("↖"), 0, -1);
                    fmt_.RVLink(rv, plain, -1,
                                fmt_.BookLink(QString::number(MakeTag(sib, ttBook)) + QLatin1String("NF")), false,
                                bk_.XLateVTag(bk_.GetStr(bk_.Blocks[size_t(sib)].title)));
                    leftAdded = true;
                }
                if (FindSibling(idx, false, &sib)) {
                    if (leftAdded)
                        doc.addText(QStringLiteral("  "), 0, -1);
                    else
                        doc.addText(QString(), 0, 2);
                    doc.addText(QStringLiteral("↘"), 0, -1);
                    fmt_.RVLink(rv, plain, -1,
                                fmt_.BookLink(QString::number(MakeTag(sib, ttBook)) + QLatin1String("NF")), false,
                                bk_.XLateVTag(bk_.GetStr(bk_.Blocks[size_t(sib)].title)));
                }
            }
            // The note is split at each <a="..."> tag: text before it becomes plain items, and the
            // quoted value becomes a book link whose hot text runs to </a>. Only a first text
            // piece gets paragraph 8. A tag without ">" leaves the rest as text, one without </a>
            // takes the rest of the note as hot text, and one without a quote is dropped with its
            // hot text.
            if (b.note >= 0) {
                QString note = bk_.GetStr(b.note);
                const bool directions = HasDirectionControls(note);
                const int noteFirst = doc.count();
                int Q = 8;
                bool started = false; // what the note shows first goes on the heading's line
                const QString open = QStringLiteral("<a=\"");
                for (qsizetype at; !cancel && (at = note.indexOf(open)) >= 0;) {
                    if (at > 0) {
                        doc.addText(WithBreakOpportunities(note.left(at)), 0, Q);
                        Q = -1;
                        started = true;
                    }
                    const qsizetype gt = note.indexOf(u'>', at);
                    if (gt < 0) {
                        note = note.mid(at); // an unfinished tag stays text
                        break;
                    }
                    bool ok = false;
                    const QString tagText = note.mid(at, gt - at);
                    const qsizetype q1 = tagText.indexOf(u'"');
                    const qsizetype q2 = tagText.indexOf(u'"', q1 + 1);
                    ok = q1 >= 0;
                    const QString value = tagText.mid(q1 + 1, q2 < 0 ? -1 : q2 - q1 - 1).trimmed();
                    const qsizetype close = note.indexOf(QLatin1String("</a>"), gt + 1);
                    const QString hot = note.mid(gt + 1, close < 0 ? -1 : close - gt - 1);
                    if (ok) {
                        if (!started)
                            keepApart(doc, hot);
                        fmt_.RVLink(rv, plain, -1, fmt_.BookLink(value), false, hot);
                        started = started || !hot.isEmpty();
                    }
                    note = close < 0 ? QString() : note.mid(close + 4);
                }
                if (!note.isEmpty()) {
                    if (!started)
                        keepApart(doc, note);
                    doc.addText(WithBreakOpportunities(note), 0, -1);
                }
                if (directions)
                    BookFormatter::CloseDirections(doc, noteFirst);
            }
            headingLine = doc.count() > remembered;
            break;
        }
        case ttVerse: {
            // Indexes at or past ptrs.versenext are skipped like those out of range.
            if (idx < 0 || size_t(idx) >= bk_.Verses.size() || idx >= bk_.ptrs.versenext)
                break;
            if (lastVerse != -1 && lastVerse != idx - 1)
                E = minHead;
            lastVerse = idx;
            eVerse ev = fmt_.GetEVerse(bk_.Verses[size_t(idx)]);
            // The same index twice in a row is passed to the pre-pass as dup.
            const QString text = fmt_.RVMarkup(ev, tag, prevIdx == idx, rv);
            QStringList hl = hilight ? *hilight : QStringList();
            // A verse whose markup opens no paragraph would go on along its
            // heading's line, straight after a title or the note.
            const int para = E >= 0 ? E : (headingLine ? 0 : -1);
            const QString rest = fmt_.RVFormatVerse(rv, text, &notes, tag, show, from, para, &hl, false);
            E = -1;
            headingLine = false;
            // Leftover text with "FromJS(" and a media mark counts as a media link; when such a
            // run ends at a verse with other leftover text, an empty item is added between them.
            const bool mediaLink = rest.contains(QLatin1String("FromJS(")) &&
                                   std::any_of(mediaMarks().begin(), mediaMarks().end(),
                                               [&](const QString &m) { return rest.contains(m); });
            if (mediaLink) {
                media = true;
            } else if (media && !rest.isEmpty()) {
                media = false;
                doc.addText(QString(), 0, -1);
            }
            break;
        }
        case ttRef:
            remembered = concordance(rv, cancel, idx, hilight, notes);
            headingLine = false;
            break;
        default:
            break; // other kinds (link entries outside the shortcut) render nothing
        }
        // The first item a tag added gets the "EOF" verse tag; for a word reference that is the
        // first item of its last listed verse.
        if (doc.count() > remembered)
            RVSetVerseTag(doc, remembered, QStringLiteral("EOF"));
        prevIdx = idx;
    }

    // Notes from all verses share one numbered section after the last tag.
    flushNotes(rv, notes, bk_.abbreviation() + QLatin1String("!FOOTNOTES"));

    // show holding just -2 skips formatting and scrolling. Inside a table cell both are left to
    // RVizeColumn, and only the first show tag is scrolled to, when its checkpoint exists.
    const bool onlyMinus2 = show && show->size() == 1 && show->first() == -2;
    BookPanel *panel = rv.panel;
    const bool editor = panel && panel->HasEditor();
    if (!onlyMinus2 && !inCell_) {
        if (editor)
            panel->FormatAndHome();
        if (show && !show->isEmpty()) {
            const QString name = QLatin1Char('T') + QString::number(show->first());
            if (editor && doc.findCheckpoint(name) >= 0)
                panel->ScrollToCheckpoint(name);
        }
    }
    return panel;
}

// Splits tags into rows: each verse with a ref ends a row, and tags after the last such verse form
// a final row. Rows start at 1 and are appended as needed; row 0 is never written, each used cell
// is cleared first, and minpara is ignored in favour of -1.
void BookRenderer::RVizeColumn(RichTable &table, BookPanel *panel, int col, bool &cancel, const QList<qint32> &tags,
                               int minpara, const QList<qint32> *show, qint32 from, const QStringList *hilight,
                               bool befAftLinks, bool follow)
{
    Q_UNUSED(minpara);
    if (col < 0 || col >= table.columns())
        return;
    int row = 0;
    QList<qint32> pending;
    // A cell has no editor of its own: format the view once, after the last row.
    const bool wasInCell = inCell_;
    inCell_ = true;
    auto flush = [&] {
        ++row;
        if (row >= table.rows())
            table.appendRows(row - table.rows() + 1);
        RichDocument &cell = table.cell(row, col);
        cell.clear();
        RVize(RVTarget{&cell, panel}, cancel, pending, -1, show, from, hilight, befAftLinks, follow, false);
        pending.clear();
    };
    for (qint32 tag : tags) {
        pending.append(tag);
        const qint32 v = TagIndexOf(tag);
        if (TagTypeOf(tag) == ttVerse && v >= 0 && size_t(v) < bk_.Verses.size() && bk_.Verses[size_t(v)].ref >= 0)
            flush();
    }
    if (!pending.isEmpty())
        flush();
    // inCell_ gets back its value from entry, and the view is formatted here only when that value
    // was false.
    inCell_ = wasInCell;
    const bool onlyMinus2 = show && show->size() == 1 && show->first() == -2;
    if (wasInCell || onlyMinus2 || !panel || !panel->HasEditor())
        return;
    panel->FormatAndHome();
    if (show && !show->isEmpty()) {
        const QString name = QLatin1Char('T') + QString::number(show->first());
        // Scrolls to the first row from 1 whose cell holds the checkpoint.
        for (int r = 1; r < table.rows(); ++r)
            if (table.cell(r, col).findCheckpoint(name) >= 0) {
                panel->ScrollToCheckpoint(name);
                break;
            }
    }
}

// Renders into rv's panel, or into a new tab when rv is null; it never looks for an open tab.
// Compact requests get from -1, and a request naming no block returns null.
BookPanel *BookRenderer::FromJS(const QString &request, BookPanel *rv)
{
    BookRequest req;
    if (!ParseRequest(bk_, request, &req))
        return nullptr;
    if (req.compact)
        req.from = -1;
    if (req.render.isEmpty())
        return nullptr; // nothing to show a tab for
    bool cancel = false;
    const RVTarget target = rv ? RVTarget{&rv->Document(), rv} : RVTarget{};
    return RVize(target, cancel, req.render, -1, &req.show, req.from, nullptr, true, req.follow, false);
}

} // namespace qv
