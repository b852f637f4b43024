/*
 * Turns a book's stored verse text into items of a rich document. prePass, reached through
 * RVMarkup and RefrainTarget, first expands placeholders: licence and version texts, "<cr="
 * lookups, refrain options and link verses, which it emits as link items itself; it also adds a
 * paragraph tag and a superscript verse label. RVFormatVerse then runs formatVerse, which bolds
 * search words with HilightWords and walks the tags, keeping a paragraph code and text attributes
 * while it adds text, links (RVLink), footnote markers (RVNote) and pictures (addPicture).
 * FitPicture sizes pictures to the panel, and RVAdjustImages refits them all when the width
 * changes. Every step checks that the shared book and host pointers are set before using them.
 */
#include "book/render/BookFormat.h"

#include "book/file/Book.h"
#include "book/file/BookLoad.h"
#include "book/hymn/HymnData.h"
#include "book/render/BookHost.h"
#include "book/render/ItemTagText.h"
#include "book/search/WordMatch.h"
#include "foundation/QXIO.h"
#include "foundation/TextRules.h"
#include "platform/core/RichDocument.h"

#include <algorithm>

namespace qv {

namespace markup {

namespace {

// A protected stretch of the text; a match whose start lies in lo..hi, both ends included, is not
// highlighted.
struct Range {
    int lo;
    int hi;
};

// Ranges from each opening to the next closing after it (a tag's range holds
// its ">", a run's range ends at the "<" of its closer); the scan stops at the
// first opening without a closing.
void protect(const QString &text, const QString &open, const QString &close, std::vector<Range> &out)
{
    qsizetype pos = 0;
    for (;;) {
        const qsizetype i = text.indexOf(open, pos);
        if (i < 0)
            return;
        // The closer is searched from i + 1, so for "<" and ">" each range spans exactly one tag.
        const qsizetype j = text.indexOf(close, i + 1);
        if (j < 0)
            return;
        out.push_back({int(i), int(j)});
        // The search resumes after the closer, so ranges of one kind never nest.
        pos = j + 1;
    }
}

} // namespace

// Wraps each whole-word match of each search word in "<b>".."</b>" unless it starts inside a tag,
// a link run or an asis run. The caller's word list comes back reordered.
QString HilightWords(const QString &input, QStringList &words)
{
    QString text = input;
    // With no words, or a text holding a picture, only the merge of touching bold runs at the end
    // is applied.
    if (!words.isEmpty() && !text.contains(QLatin1String("<image"))) {
        std::vector<Range> ranges;
        // Every tag is protected; the next four add the contents of link and asis runs up to their
        // closing tag.
        protect(text, QStringLiteral("<"), QStringLiteral(">"), ranges);
        protect(text, QStringLiteral("<a="), QStringLiteral("</a>"), ranges);
        protect(text, QStringLiteral("<A="), QStringLiteral("</a>"), ranges);
        protect(text, QStringLiteral("<r="), QStringLiteral("</a>"), ranges);
        protect(text, QStringLiteral("<asis>"), QStringLiteral("</asis>"), ranges);
        auto byLo = [](const Range &a, const Range &b) { return a.lo < b.lo || (a.lo == b.lo && a.hi < b.hi); };
        std::sort(ranges.begin(), ranges.end(), byLo);
        // Longer words first, so a phrase is bolded before a shorter word inside it can split it;
        // equal lengths are ordered alphabetically, letter case aside.
        std::stable_sort(words.begin(), words.end(), [](const QString &a, const QString &b) {
            if (a.size() != b.size())
                return a.size() > b.size();
            return QString::compare(a, b, Qt::CaseInsensitive) < 0;
        });
        for (const QString &w : words) {
            if (w.isEmpty())
                continue; // an empty word matches nowhere and would never advance
            QString found;
            // The length taken is that of found, the matched text, not that of w.
            int pos = FindFirst(text, 0, w, found);
            while (pos >= 0) {
                const int len = int(found.size());
                bool counts = std::none_of(ranges.begin(), ranges.end(),
                                           [pos](const Range &r) { return r.lo <= pos && pos <= r.hi; });
                // Whole words only: a word letter just before or just after the match rejects it.
                if (counts && pos > 0 && IsWordLetter(text.at(pos - 1)))
                    counts = false;
                if (counts && pos + len < text.size() && IsWordLetter(text.at(pos + len)))
                    counts = false;
                int next;
                if (counts) {
                    // The closer goes in first so pos still points at the match for the opener.
                    // Example: a 5-letter match at 10 puts "<b>" at 10..12, the word at 13..17 and
                    // "</b>" at 18..21.
                    text.insert(pos + len, QLatin1String("</b>"));
                    text.insert(pos, QLatin1String("<b>"));
                    // Each range starting at or after the match moves by the 7 inserted
                    // characters.
                    for (Range &r : ranges)
                        if (r.lo >= pos) {
                            r.lo += 7;
                            r.hi += 7;
                        }
                    // The new tags are protected. The first range ends on the word's first letter,
                    // so a shorter word cannot match again at the same place; the second ends one
                    // past "</b>".
                    ranges.push_back({pos, pos + 3});
                    ranges.push_back({pos + len + 3, pos + len + 7});
                    std::sort(ranges.begin(), ranges.end(), byLo);
                    next = pos + len + 7;
                } else {
                    // A rejected match moves the search on by one character; an empty match ends
                    // the search for this word.
                    next = pos + (len > 0 ? 1 : 0);
                    if (len == 0)
                        break;
                }
                pos = FindFirst(text, next, w, found);
            }
        }
    }
    // Touching bold runs are merged: "<b>a</b> <b>b</b>" becomes "<b>a b</b>".
    text.remove(QLatin1String("</b><b>"));
    text.replace(QLatin1String("</b> <b>"), QLatin1String(" "));
    return text;
}

// Maps a paragraph tag to the paragraph code that follows it, or -2 when the name is no paragraph
// tag. Lower-case forms give the odd code only when the current code p is 9. Example: "p" gives 9
// after 9 and 8 otherwise.
int ParaAfterTag(const QString &name, int p)
{
    const bool sp = p == 9;
    if (name == QLatin1String("P"))
        return 9;
    if (name == QLatin1String("p"))
        return sp ? 9 : 8;
    if (name == QLatin1String("hP"))
        return 11;
    if (name == QLatin1String("hp") || name == QLatin1String("indent"))
        return sp ? 11 : 10;
    if (name == QLatin1String("indent2"))
        return sp ? 5 : 4;
    if (name == QLatin1String("center"))
        return sp ? 7 : 6;
    if (name == QLatin1String("L"))
        return 1;
    if (name == QLatin1String("l"))
        return sp ? 1 : 0;
    if (name == QLatin1String("hL"))
        return 3;
    if (name == QLatin1String("hl"))
        return sp ? 3 : 2;
    if (name == QLatin1String("right"))
        return sp ? 13 : 12;
    return -2;
}

// A name counts as known with or without a leading "/", so "/P" and "/cr" count too.
bool IsKnownTag(const QString &name)
{
    // The parser's own tags, hymn marks ("v="), the pre-pass's placeholders
    // (seen when a text is formatted without it) and the closing forms.
    static const QStringList known = {
        QStringLiteral("i"),   QStringLiteral("b"),           QStringLiteral("sc"),      QStringLiteral("sup"),
        QStringLiteral("sub"), QStringLiteral("n"),           QStringLiteral("h"),       QStringLiteral("fc"),
        QStringLiteral("a"),   QStringLiteral("f"),           QStringLiteral("image"),   QStringLiteral("v"),
        QStringLiteral("t"),   QStringLiteral("asis"),        QStringLiteral("version"), QStringLiteral("buildinfo"),
        QStringLiteral("cr"),  QStringLiteral("HYXDTLicense")};
    const QString bare = name.startsWith(u'/') ? name.mid(1) : name;
    // The -1 only tests membership; the code ParaAfterTag returns is not used.
    if (ParaAfterTag(bare, -1) != -2 || known.contains(bare))
        return true;
    return bare.startsWith(QLatin1String("refrainopt:")) || bare.startsWith(QLatin1String("Link:"));
}

} // namespace markup

namespace {

// Any negative paragraph code is passed on as -1.
int addText(RichDocument *doc, const QString &text, int style, int para)
{
    return doc->addText(WithBreakOpportunities(text), style, para >= 0 ? para : -1);
}

// The second piece of s split at quote q, trimmed; null when s holds no q.
QString secondPiece(const QString &s, QChar q, bool *ok)
{
    // Example: s = x="12" with q a double quote gives 12 and ok true; with a single q, everything
    // after it is taken.
    const qsizetype a = s.indexOf(q);
    *ok = a >= 0;
    if (a < 0)
        return {};
    const qsizetype b = s.indexOf(q, a + 1);
    return s.mid(a + 1, b < 0 ? -1 : b - a - 1).trimmed();
}

// Every complete "<".."">" run removed (hover texts of footnote markers).
QString stripTags(const QString &s)
{
    // A "<" with no ">" after it is kept, together with the rest of the text. Example: "a<b>c"
    // gives "ac".
    QString out;
    qsizetype i = 0;
    while (i < s.size()) {
        const qsizetype lt = s.indexOf(u'<', i);
        const qsizetype gt = lt < 0 ? -1 : s.indexOf(u'>', lt);
        if (gt < 0) {
            out += QStringView(s).mid(i);
            break;
        }
        out += QStringView(s).mid(i, lt - i);
        i = gt + 1;
    }
    return out;
}

QString dirPart(QString s)
{
    // Splits at the last forward or back slash; the result is empty when there is none.
    const qsizetype cut = std::max(s.lastIndexOf(u'/'), s.lastIndexOf(u'\\'));
    return cut >= 0 ? s.left(cut) : QString();
}

// Hover text of a link group: the folder of a file link, or a web address.
QString linkHover(const QString &link)
{
    // A quoted file link ends at the next matching quote and has its backslashes turned into
    // slashes before the folder is taken. Example: 'file:C:\a\b.mp3' gives file:C:/a.
    const qsizetype f = link.indexOf(QLatin1String("file:"));
    if (f >= 0) {
        const QChar before = f > 0 ? link.at(f - 1) : QChar();
        if (before == u'"' || before == u'\'') {
            const qsizetype end = link.indexOf(before, f);
            QString s = link.mid(f, end < 0 ? -1 : end - f);
            s.replace(u'\\', u'/');
            const qsizetype slash = s.lastIndexOf(u'/');
            return slash >= 0 ? s.left(slash) : s;
        }
        return dirPart(link.mid(f));
    }
    // "exthttp" is looked for first; the returned address always starts with "http" instead.
    qsizetype h = link.indexOf(QLatin1String("exthttp"));
    if (h < 0)
        h = link.indexOf(QLatin1String("http"));
    if (h < 0)
        return {};
    const QChar before = h > 0 ? link.at(h - 1) : QChar();
    QString s;
    if (before == u'"' || before == u'\'') {
        const qsizetype end = link.indexOf(before, h);
        s = link.mid(h, end < 0 ? -1 : end - h);
    } else {
        s = link.mid(h);
    }
    s.replace(QLatin1String("exthttp"), QLatin1String("http"), Qt::CaseInsensitive);
    return s;
}

} // namespace

// Both pointers may be null; each method checks the one it uses.
BookFormatter::BookFormatter(Book *bk, BookHost *host) : bk_(bk), host_(host) {}

eVerse BookFormatter::GetEVerse(const Verse &v) const
{
    return eVerse{v.block, v.ref, v.text, v.next};
}

QString BookFormatter::BookLink(const QString &request) const
{
    // Example: LinkID 7 and request 12 give vellik7:FromJS("12"); without a book the id part is
    // empty.
    return QLatin1String("vellik") + (bk_ ? bk_->LinkID : QString()) + QLatin1String(":FromJS(\"") + request +
           QLatin1String("\")");
}

// Fetches the verse text stored at the tag's index and prepares it at depth 0; it returns empty
// without a book.
QString BookFormatter::RVMarkup(eVerse &ev, qint32 tag, bool dup, const RVTarget &rv)
{
    if (!bk_)
        return {};
    DecodeResult how;
    qint32 block = -1;
    const QString text = bk_->GetVerse(TagIndexOf(tag), how, block);
    return prePass(text, ev, tag, dup, rv, 0);
}

QString BookFormatter::RVMarkup(const QString &input, eVerse &ev, qint32 tag, bool dup, const RVTarget &rv)
{
    return prePass(input, ev, tag, dup, rv, 0);
}

QString BookFormatter::RefrainTarget(qint32 n, const RVTarget &rv)
{
    // n is checked against both the verse count and the Verses list, since refrainTarget indexes
    // Verses without a check.
    if (!bk_ || n < 0 || n >= bk_->ptrs.versenext || size_t(n) >= bk_->Verses.size())
        return {};
    return refrainTarget(n, rv, 1);
}

QString BookFormatter::refrainTarget(qint32 n, const RVTarget &rv, int depth)
{
    eVerse inner = GetEVerse(bk_->Verses[size_t(n)]);
    DecodeResult how;
    qint32 block = -1;
    const QString src = bk_->GetVerse(n, how, block);
    // The target verse is prepared with its own verse record and verse tag, never as a duplicate.
    return prePass(src, inner, MakeTag(n, ttVerse), false, rv, depth);
}

// Prepares raw verse text for formatVerse. A link verse or a refrain shown at a nested depth
// returns empty, as does a licence placeholder when the book has no licence text.
QString BookFormatter::prePass(const QString &input, eVerse &ev, qint32 tag, bool dup, const RVTarget &rv, int depth)
{
    QString text = input;
    text.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    text.remove(QLatin1String("<hl>Copyright Holder(s)"));

    if (text.contains(QLatin1String("<HYXDTLicense>"))) {
        const QString lic = bk_ ? bk_->hyxdtlicense : QString();
        // A verse holding the licence placeholder is dropped entirely when the book has no licence
        // text.
        if (lic.isEmpty())
            return {};
        text.replace(QLatin1String("<HYXDTLicense>"), lic);
    }
    const BookRenderSettings settings =
        host_ ? host_->RenderSettings() : BookRenderSettings{HyxRefrain::hyxrFirst, QString(), QString()};
    text.replace(QLatin1String("<version>"), settings.versionText);
    text.replace(QLatin1String("<buildinfo>"), settings.buildText);

    // Each distinct "<cr=..>" run is looked up once; a lookup that brings the
    // run back, or a run without ">", stops the loop, and so does a text that
    // would grow past its licence allowance.
    const qsizetype limit = text.size() + hymn::kLicenceTextGrowth;
    for (int guard = 0; guard < 1000; ++guard) {
        const qsizetype i = text.indexOf(QLatin1String("<cr="));
        if (i < 0)
            break;
        const qsizetype j = text.indexOf(u'>', i);
        if (j < 0)
            break;
        // The run includes its ">", so replace swaps every copy of the same run in one round.
        const QString run = text.mid(i, j - i + 1);
        QString value = bk_ ? bk_->CopyrightLkup(run) : QStringLiteral("?");
        if (value.contains(run))
            value.remove(run);
        if (!hymn::LicenceFillFits(text, run, value, limit))
            break;
        text.replace(run, value);
    }

    if (text.startsWith(QLatin1String("<refrainopt:"))) {
        if (settings.refrain == HyxRefrain::hyxrHint || settings.refrain == HyxRefrain::hyxrShow) {
            bool ok = false;
            // The number is read from the six characters after the 12-character "<refrainopt:" and
            // must parse whole once trimmed.
            const int n = text.mid(12, 6).trimmed().toInt(&ok);
            // One level only: a refrain inside a refrain shows nothing.
            if (depth > 0)
                return {};
            if (ok && bk_ && n > 0 && n < bk_->ptrs.versenext && size_t(n) < bk_->Verses.size())
                text = refrainTarget(n, rv, depth + 1);
            // In hint mode only the text before the first ":" of the expanded refrain is kept.
            if (settings.refrain == HyxRefrain::hyxrHint) {
                const qsizetype colon = text.indexOf(u':');
                if (colon >= 0)
                    text.truncate(colon);
            }
        } else {
            // With refrains off, the refrain verse shows nothing.
            text.clear();
        }
    }

    // Link verses are drawn here as link items and return empty text; their entries must already
    // be in the book's links table.
    if (text.startsWith(QLatin1String("<Link:")) && text.contains(u'=')) {
        // Without a document the link items go nowhere: no file is probed.
        if (dup || !bk_ || !rv.doc || !bk_->links.contains(text))
            return {};
        QString label = text.mid(6);
        label.truncate(label.indexOf(u'='));
        for (int k = 0;; ++k) {
            // Entries are keyed as the verse text, then the text followed by ".1", ".2" and so on;
            // the first missing key ends the list.
            const QString key = k == 0 ? text : text + u'.' + QString::number(k);
            if (!bk_->links.contains(key))
                break;
            const QString entry = bk_->links.value(key);
            // An entry is "display~target"; without "~" the whole entry is the display text and
            // the target is empty.
            const qsizetype tilde = entry.indexOf(u'~');
            QString hot = tilde < 0 ? entry : entry.left(tilde);
            const QString target = tilde < 0 ? QString() : entry.mid(tilde + 1);
            QString prefix, shown = target;
            if (target.startsWith(QLatin1String("file://"))) {
                const QString path = target.mid(7);
                // File links show the file's play-time label in front, except ".tif" files, and
                // only the file name as their second line.
                if (!path.endsWith(QLatin1String(".tif")))
                    prefix = hymn::PlayLen(path);
                shown = IO::GetPathName(path);
            } else if ((target.startsWith(QLatin1String("https://")) ||
                        target.startsWith(QLatin1String("exthttps://"))) &&
                       hot.startsWith(QLatin1String(" ["))) {
                // A web link whose display text starts with " [" has the part through the first ")
                // " moved into the plain prefix. Example: " [x) Song" gives prefix " [x) " and
                // shown text "Song".
                const qsizetype close = hot.indexOf(QLatin1String(") "));
                if (close >= 0) {
                    prefix = hot.left(close + 2);
                    hot = hot.mid(close + 2);
                }
            }
            // Paragraph code 2 with a fresh attribute set. The bold text is "label \nshown";
            // RVLink shows the part before the line break and keeps the rest as that item's tag.
            RVLink(rv, TextAttr::Create(0), 2, BookLink(target), false, hot, label + QLatin1String(" \n") + shown,
                   prefix + u' ');
        }
        return {};
    }

    text.remove(QLatin1String("<t>"));
    if (rv.doc)
        rv.doc->addCheckpoint(QLatin1Char('T') + QString::number(tag));
    if (bk_) {
        const bool image = text.contains(QLatin1String("<image"));
        // Blocks flagged as paragraphs start each verse with "<p>", except verses holding a
        // picture.
        if (ev.block >= 0 && size_t(ev.block) < bk_->Blocks.size() && (bk_->Blocks[size_t(ev.block)].flags & blPara) &&
            !image)
            text.prepend(QLatin1String("<p>"));
        if (ev.ref >= 0 && (bk_->ptrs.flags & bfSuperscript) && !image) {
            const QString label = bk_->GetStr(ev.ref);
            const qsizetype at = label.isEmpty() ? -1 : text.indexOf(label);
            if (at >= 0)
                text = text.left(at) + QLatin1String("<sup>") + label + QLatin1String(" </sup>") +
                       text.mid(at + label.size() + 1);
        }
    }
    return text;
}

QString BookFormatter::RVFormatVerse(const RVTarget &rv, const QString &str, QStringList *notes, qint32 tag,
                                     const QList<qint32> *show, qint32 from, int minpara, QStringList *hilight,
                                     bool footnote)
{
    // The item count before formatting marks where this verse's items start.
    const int first = rv.doc ? rv.doc->count() : 0;
    QString rest = formatVerse(rv, str, notes, tag, show, from, minpara, hilight, footnote);
    // Direction controls still open in the verse text are closed after its last text item.
    if (rv.doc && HasDirectionControls(str))
        CloseDirections(*rv.doc, first);
    return rest;
}

void BookFormatter::CloseDirections(RichDocument &doc, int first)
{
    QString text;
    int last = -1;
    // The texts of all text items from first on are joined so the closing marks match every
    // control they left open.
    for (int i = std::max(first, 0); i < doc.count(); ++i) {
        if (doc.item(i).kind != RichItemKind::Text)
            continue;
        text += doc.item(i).text;
        last = i;
    }
    if (last >= 0)
        doc.item(last).text += ClosingDirectionMarks(text);
}

// Walks the text tag by tag, adding items to the document when there is one. It returns the last
// plain piece or unclosed asis text when the walk ends there, and empty otherwise.
QString BookFormatter::formatVerse(const RVTarget &rv, const QString &str, QStringList *notes, qint32 tag,
                                   const QList<qint32> *show, qint32 from, int minpara, QStringList *hilight,
                                   bool footnote)
{
    // HilightWords takes a modifiable list, so an empty local one stands in when no words are
    // given.
    QStringList none;
    QString text = markup::HilightWords(str, hilight ? *hilight : none);

    // Paragraph codes below -1 are treated as -1.
    int P = minpara < -1 ? -1 : minpara;
    TextAttr attrs = TextAttr::Create(footnote ? 36 : 0);
    // The whole verse is highlighted when its tag is among those to show.
    if (tag != -1 && show && show->contains(tag))
        attrs.hilight = true;
    RichDocument *doc = rv.doc;
    auto add = [&](const QString &t) {
        if (doc)
            addText(doc, t, attrs.GetNum(), P);
    };

    while (!text.isEmpty()) {
        const qsizetype i = text.indexOf(u'<');
        if (i != 0) {
            // At the start of a document, codes 0, 1, 8 and 9 are dropped, so the first text opens
            // no paragraph.
            if ((!doc || doc->count() <= 1) && (P == 0 || P == 1 || P == 8 || P == 9))
                P = -1;
            if (i < 0) {
                add(text);
                return text;
            }
            add(text.left(i));
            // A paragraph code applies only to the first text piece after its tag.
            P = -1;
            text.remove(0, i);
            continue;
        }
        if (text.startsWith(QLatin1String("<asis>"))) {
            // Text inside an asis run is added as it stands, with no tag parsing; an unclosed run
            // takes the rest of the verse and ends the walk.
            const qsizetype end = text.indexOf(QLatin1String("</asis>"), 6);
            if (end < 0) {
                const QString rest = text.mid(6);
                add(rest);
                return rest;
            }
            add(text.mid(6, end - 6));
            P = -1;
            text.remove(0, end + 7);
            continue;
        }
        // A tag: its name runs to the first ">" or "=".
        qsizetype nameEnd = 1;
        while (nameEnd < text.size() && text.at(nameEnd) != u'>' && text.at(nameEnd) != u'=')
            ++nameEnd;
        const QString name = text.mid(1, nameEnd - 1);
        // The name and its ">" or "=" are removed; after "=", the attribute text stays in front.
        // Example: <a="12">go</a> leaves "12">go</a>.
        text.remove(0, std::min(nameEnd + 1, text.size()));

        const int para = markup::ParaAfterTag(name, P);
        // Paragraph tags only set the code for the next piece of text.
        if (para != -2) {
            P = para;
            continue;
        }
        if (name == QLatin1String("i") || name == QLatin1String("/i")) {
            // Opening and closing forms are told apart by the name's length: "i" turns italics on
            // and "/i" off.
            attrs.italics = name.size() == 1;
        } else if (name == QLatin1String("b") || name == QLatin1String("/b")) {
            attrs.bold = name.size() == 1;
        } else if (name == QLatin1String("sc") || name == QLatin1String("/sc")) {
            attrs.small = name.size() == 2;
        } else if (name == QLatin1String("sup")) {
            attrs.section = TextAttr::Superscript;
        } else if (name == QLatin1String("sub")) {
            attrs.section = TextAttr::Subscript;
        } else if (name == QLatin1String("fc")) {
            attrs.section = TextAttr::Fixed;
        } else if (name == QLatin1String("/sup") || name == QLatin1String("/sub") || name == QLatin1String("/fc")) {
            attrs.section = TextAttr::Plain;
        } else if (name == QLatin1String("n")) {
            // "<n>" returns to the plain attribute set, also ending the highlight and any
            // superscript.
            attrs = TextAttr::Create(0);
        } else if (name == QLatin1String("h") || name == QLatin1String("/h")) {
            attrs.hilight = name.size() == 1;
        } else if (name == QLatin1String("a")) {
            const qsizetype gt = text.indexOf(u'>');
            if (gt < 0)
                return {}; // a link tag without its end shows nothing more
            // Example: "12">go</a> gives the target 12 and the shown text go, which is highlighted
            // when 12 equals from; unquoted tag text is used whole.
            const QString tagText = text.left(gt);
            bool ok = false;
            QString value = secondPiece(tagText, u'"', &ok);
            if (!ok)
                value = secondPiece(tagText, u'\'', &ok);
            if (!ok)
                value = tagText;
            const qsizetype close = text.indexOf(QLatin1String("</a>"), gt + 1);
            const QString hot = text.mid(gt + 1, close < 0 ? -1 : close - gt - 1);
            RVLink(rv, attrs, P, BookLink(value), value == QString::number(from), hot);
            P = -1;
            // Keeping "</a>" lets the next round read it as a tag and drop it.
            text = close < 0 ? QString() : text.mid(close);
        } else if (name == QLatin1String("f")) {
            const qsizetype gt = text.indexOf(u'>');
            if (gt < 0)
                return {};
            bool ok = false;
            // A footnote's number must be double-quoted; its marker takes the verse's label when
            // the tag is a verse tag.
            const QString n = secondPiece(text.left(gt), u'"', &ok);
            if (ok) {
                QString label;
                if (bk_ && tag != -1 && TagTypeOf(tag) == ttVerse) {
                    const qint32 v = TagIndexOf(tag);
                    if (v >= 0 && size_t(v) < bk_->Verses.size() && bk_->Verses[size_t(v)].ref >= 0)
                        label = bk_->GetStr(bk_->Verses[size_t(v)].ref);
                }
                RVNote(rv, n, label, notes, attrs);
            }
            const qsizetype close = text.indexOf(QLatin1String("</a>"), gt + 1);
            text = close < 0 ? text.mid(gt + 4) : text.mid(close + 4);
        } else if (name == QLatin1String("image")) {
            // The picture's offset runs to the first space or ">"; the rest of the verse after the
            // picture is not shown.
            qsizetype end = 0;
            while (end < text.size() && text.at(end) != u' ' && text.at(end) != u'>')
                ++end;
            bool ok = false;
            const qint32 offset = text.left(end).toInt(&ok);
            if (ok)
                addPicture(rv, offset, P);
            return {};
        } else if (!markup::IsKnownTag(name)) {
            reportUnknownTag(name);
        }
        // Any other name (and "/a") is dropped.
    }
    return text;
}

// Logs each unknown name once per book, cut to 40 characters: 16 names are reported one by one,
// the 17th logs a single summary line, and later names are not logged.
void BookFormatter::reportUnknownTag(const QString &name)
{
    if (!bk_ || !host_)
        return;
    // One line per name and book, and only a few names: a hostile book must
    // not flood the log.
    constexpr qsizetype kMostNames = 16;
    QStringList &seen = bk_->unknownTagsReported;
    const QString shown = name.left(40);
    if (seen.size() > kMostNames || seen.contains(shown))
        return;
    seen.append(shown);
    const QString where = bk_->SourceFile.isEmpty() ? bk_->name() : bk_->SourceFile;
    if (seen.size() > kMostNames)
        host_->LogWarning(where + QLatin1String(": more unknown markup tags, not reported one by one"));
    else
        host_->LogWarning(where + QLatin1String(": unknown markup tag \"<") + shown + QLatin1String(">\" ignored"));
}

void BookFormatter::addPicture(const RVTarget &rv, qint32 offset, int para)
{
    if (!bk_ || !rv.doc)
        return;
    QByteArray bytes;
    // A picture that the book cannot supply, or that has no bytes, adds no item.
    if (!bk_->GetPicture(offset, &bytes) || bytes.isEmpty())
        return;
    // Without a host the size stays invalid, so the picture is added with no natural size and is
    // not fitted here.
    const QSize natural = host_ ? host_->PictureSize(bytes) : QSize();
    if (host_ && !natural.isValid())
        return; // a picture that does not decode is left out
    // The picture goes in at zero width and height, aligned on the baseline.
    const int item = rv.doc->addPicture(bytes, 0, 0, para >= 0 ? para : -1, RichVAlign::Baseline);
    RichPicture *pic = rv.doc->picture(item);
    if (!pic || !natural.isValid())
        return;
    // Decoded once here; the pictures added before are fitted already.
    pic->naturalWidth = natural.width();
    pic->naturalHeight = natural.height();
    if (rv.panel)
        FitPicture(*pic, rv.panel->Width());
}

// Adds, in order: an empty item carrying the paragraph code (only once the document holds more
// than one item), the bold text, the plain text and the jump text tagged with the link. The
// caller's attributes are copied, not changed.
void BookFormatter::RVLink(const RVTarget &rv, const TextAttr &text, int para, const QString &link, bool hilite,
                           const QString &hottxt, const QString &boldtxt, const QString &plaintxt)
{
    RichDocument *doc = rv.doc;
    if (!doc)
        return;
    TextAttr a = text;
    if (para != -1 && doc->count() > 1)
        addText(doc, QString(), a.GetNum(), para);
    if (!boldtxt.isEmpty()) {
        a.bold = true;
        const qsizetype lf = boldtxt.indexOf(u'\n');
        // With a panel, only the bold text's first line is shown and its second line becomes the
        // item's tag.
        if (lf >= 0 && rv.panel) {
            const int i = doc->addText(WithBreakOpportunities(WithDirectionsClosed(boldtxt.left(lf))), a.GetNum(), -1);
            doc->setItemTag(i, itemtag::StripSeparators(boldtxt.mid(lf + 1)));
        } else {
            doc->addText(WithBreakOpportunities(WithDirectionsClosed(boldtxt)), a.GetNum(), -1);
        }
        a.bold = false;
    }
    if (!plaintxt.isEmpty())
        doc->addText(WithBreakOpportunities(WithDirectionsClosed(plaintxt)), a.GetNum(), -1);
    // Hover texts are made only when there is a panel to show them.
    const QString hover = rv.panel ? linkHover(link) : QString();
    a.jump = true;
    if (hilite)
        a.hilight = true;
    const int item = doc->addText(WithBreakOpportunities(WithDirectionsClosed(hottxt)), a.GetNum(), -1);
    doc->setItemTag(item, itemtag::StripSeparators(link));
    if (!hover.isEmpty())
        RVSetHoverTag(*doc, item, WithDirectionsClosed(itemtag::StripSeparators(hover)));
}

QString BookFormatter::RVNote(const RVTarget &rv, const QString &text, const QString &ref, QStringList *notes,
                              const TextAttr &textfmt)
{
    bool ok = false;
    // The note text is the book's string index of the footnote; it returns empty unless that
    // string exists and a panel, document and notes list are all given.
    const qint32 n = text.trimmed().toInt(&ok);
    if (!ok || !rv.panel || !rv.doc || !notes || !bk_)
        return {};
    QString line = bk_->GetStr(n);
    if (line.isEmpty())
        return {};
    const qsizetype lf = line.indexOf(u'\n');
    // Only the note's first line is used.
    if (lf >= 0)
        line.truncate(lf);
    const QString hover = WithDirectionsClosed(itemtag::StripSeparators(stripTags(line)));
    // A verse label is put in front in small capitals. Example: label 3 gives "<sc>v3</sc>  " and
    // the line.
    const QString entry = ref.isEmpty() ? line : QLatin1String("<sc>v") + ref + QLatin1String("</sc>  ") + line;
    notes->append(entry);
    // The marker counts the notes so far: after two notes, the third shows "[3]"; a highlighted
    // verse uses attribute set 91 instead of 90.
    const int item = rv.doc->addText(QLatin1Char('[') + QString::number(notes->size()) + QLatin1Char(']'),
                                     textfmt.hilight ? 91 : 90, -1);
    rv.doc->setItemTag(item, hover);
    return entry;
}

// Leaves 50 pixels of the panel free. Example: panel 650 gives w = 600; natural 1200x900 becomes
// 600x450, natural 3000x2000 becomes 750x500 (a quarter, since 2400 < 3000), and any width up to
// 600 gives 0x0. It returns true only when the size changed.
bool BookFormatter::FitPicture(RichPicture &pic, int panelWidth)
{
    if (pic.naturalWidth <= 0)
        return false;
    const int w = panelWidth - 50;
    int width = 0, height = 0;
    if (pic.naturalWidth > w) {
        // Scale w / natural width, not below a quarter, rounded down; in
        // integers, so a fit to w is exactly w wide.
        if (qint64(w) * 4 < pic.naturalWidth) {
            width = pic.naturalWidth / 4;
            height = pic.naturalHeight / 4;
        } else {
            width = w;
            height = int(qint64(pic.naturalHeight) * w / pic.naturalWidth);
        }
    }
    if (pic.width == width && pic.height == height)
        return false;
    pic.width = width;
    pic.height = height;
    return true;
}

// Refits every picture, including those in table cells by recursion. A picture without a natural
// size gets one from naturalSize once; one it cannot decode is skipped. It returns true when any
// size changed.
bool BookFormatter::RVAdjustImages(RichDocument &doc, int panelWidth,
                                   const std::function<QSize(const QByteArray &)> &naturalSize)
{
    bool changed = false;
    for (int i = 0; i < doc.count(); ++i) {
        if (RichTable *t = doc.table(i)) {
            for (int r = 0; r < t->rows(); ++r)
                for (int c = 0; c < t->columns(); ++c)
                    changed |= RVAdjustImages(t->cell(r, c), panelWidth, naturalSize);
            continue;
        }
        RichPicture *pic = doc.picture(i);
        if (!pic)
            continue;
        if (pic->naturalWidth <= 0 && naturalSize) {
            const QSize nat = naturalSize(pic->bytes);
            if (!nat.isValid() || nat.width() <= 0)
                continue;
            pic->naturalWidth = nat.width();
            pic->naturalHeight = nat.height();
        }
        changed |= FitPicture(*pic, panelWidth);
    }
    return changed;
}

} // namespace qv
