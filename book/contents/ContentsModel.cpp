#include "book/contents/ContentsModel.h"

#include "book/contents/QXTreeViewItem.h"
#include "book/file/Book.h"
#include "book/file/BookLoad.h"
#include "book/render/BookFormat.h"
#include "book/render/BookHost.h"
#include "foundation/MemoryAdvice.h"
#include "foundation/TextRules.h"
#include "platform/core/Threads.h"

#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>

namespace qv {

namespace {

// text without its complete "<" .. ">" runs; onTag(out, tag, after) may add
// something in a run's place (after: the index just past it).
template <class OnTag>
QString WithoutTagRuns(const QString &text, OnTag onTag)
{
    QString out;
    out.reserve(text.size());
    qsizetype p = 0;
    while (p < text.size()) {
        const qsizetype lt = text.indexOf(u'<', p);
        const qsizetype gt = lt < 0 ? -1 : text.indexOf(u'>', lt + 1);
        if (gt < 0) {
            out += QStringView(text).mid(p);
            break;
        }
        out += QStringView(text).mid(p, lt - p);
        onTag(out, QStringView(text).mid(lt, gt - lt + 1), gt + 1);
        p = gt + 1;
    }
    return out;
}

} // namespace

QString DeHTML(const QString &text)
{
    return WithoutTagRuns(text, [](QString &, QStringView, qsizetype) {});
}

QString RemoveTreeTags(const QString &text)
{
    return WithoutTagRuns(text, [&text](QString &out, QStringView tag, qsizetype after) {
        const bool quiet = out.endsWith(u' ') ||
                           (after < text.size() && (text[after] == u' ' || text[after] == u';')) ||
                           tag == QLatin1String("<sc>") || tag == QLatin1String("</sc>");
        if (!quiet)
            out += u' ';
    });
}

QString ShortenTreeText(const QString &text, int tvChars)
{
    if (tvChars < 1 || text.size() <= tvChars)
        return text;
    if (text[tvChars] == u' ')
        return text.left(tvChars);
    for (int pos = tvChars; pos >= 61; --pos) { // 1-based positions
        if (text[pos - 1] == u' ')
            return text.left(pos - 1);
    }
    return text.left(tvChars);
}

QString TreeViewName(const QString &bookName, const QStringList &taken)
{
    QString base;
    for (QChar c : bookName) {
        if (c == u' ')
            c = u'_';
        if (c == u'_' || IsWordLetter(c) || (c >= u'0' && c <= u'9'))
            base += c;
    }
    QString name = base;
    for (int n = 2; taken.contains(name); ++n)
        name = base + u'_' + QString::number(n);
    return name;
}

int PacedProgress(qint64 n, qint64 versenext, qint64 wordnext)
{
    const double v = double(n) * 80.0 / double(versenext + wordnext + 1) + 15.0;
    return int(std::nearbyint(v)); // default rounding mode: halves to even
}

namespace {

QString trimControls(const QString &s)
{
    qsizetype a = 0, b = s.size();
    while (a < b && s[a].unicode() <= 0x20)
        ++a;
    while (b > a && s[b - 1].unicode() <= 0x20)
        --b;
    return s.mid(a, b - a);
}

// The tags the tree texts act on, found in one pass over the "<"s of a text
// (most verses hold none or a few, and looking for each tag on its own costs
// a full search per tag and verse).
enum TreeTag : unsigned {
    tgLicense = 0x1, // <HYXDTLicense>
    tgVersion = 0x2, // <version>
    tgBuild = 0x4,   // <buildinfo>
    tgMark = 0x8,    // <v=
    tgSep = 0x10,    // <sep>
    tgBold = 0x20,   // <b>
    tgCr = 0x40,     // <cr=
    tgCaller = 0x80, // <f="
    tgImage = 0x100, // <image=
};

unsigned TreeTagsIn(QStringView text)
{
    static const struct {
        QLatin1StringView tag;
        unsigned bit;
    } kTags[] = {
        {QLatin1StringView("<HYXDTLicense>"), tgLicense},
        {QLatin1StringView("<version>"), tgVersion},
        {QLatin1StringView("<buildinfo>"), tgBuild},
        {QLatin1StringView("<v="), tgMark},
        {QLatin1StringView("<sep>"), tgSep},
        {QLatin1StringView("<b>"), tgBold},
        {QLatin1StringView("<cr="), tgCr},
        {QLatin1StringView("<f=\""), tgCaller},
        {QLatin1StringView("<image="), tgImage},
    };
    unsigned found = 0;
    for (qsizetype at = text.indexOf(u'<'); at >= 0; at = text.indexOf(u'<', at + 1)) {
        const QStringView rest = text.mid(at);
        for (const auto &t : kTags) {
            if (rest.startsWith(t.tag))
                found |= t.bit;
        }
    }
    return found;
}

bool HasDoubleBlank(QStringView text)
{
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (text[i] == u' ' && text[i - 1] == u' ')
            return true;
    }
    return false;
}

void stripMarkup(const Book &book, QString &text, unsigned tags);

// Whether a raw verse text takes the plain way to its tree text; *bold: it
// holds "<b>".
bool PlainTreeTextApplies(QStringView raw, bool *bold)
{
    if (raw.contains(u'&'))
        return false;
    if (!raw.contains(u'<'))
        return true;
    const unsigned tags = TreeTagsIn(raw);
    if ((tags & ~unsigned(tgBold)) || raw.startsWith(u"<refrainopt:") || raw.startsWith(u"<Link:"))
        return false;
    if (bold)
        *bold = tags & tgBold;
    return true;
}

} // namespace

bool PlainVerseTreeText(QStringView raw, int tvChars, bool fullTree, QString *shown, bool *bold)
{
    *shown = QString();
    *bold = false;
    if (!PlainTreeTextApplies(raw, bold))
        return false;
    const bool markup = raw.contains(u'<');
    // One buffer per thread, reused verse after verse.
    thread_local std::u16string buf;
    buf.clear();
    const qsizetype n = raw.size();
    const char16_t *const src = raw.utf16();
    if (!markup) {
        buf.assign(src, size_t(n));
    } else {
        // Tag runs out, a blank where words would otherwise join.
        qsizetype p = 0;
        while (p < n) {
            const qsizetype lt = raw.indexOf(u'<', p);
            const qsizetype gt = lt < 0 ? -1 : raw.indexOf(u'>', lt + 1);
            if (gt < 0) {
                buf.append(src + p, size_t(n - p));
                break;
            }
            buf.append(src + p, size_t(lt - p));
            const QStringView tag = raw.mid(lt, gt - lt + 1);
            const qsizetype after = gt + 1;
            const bool quiet = (!buf.empty() && buf.back() == u' ') ||
                               (after < n && (src[after] == u' ' || src[after] == u';')) || tag == u"<sc>" ||
                               tag == u"</sc>";
            if (!quiet)
                buf.push_back(u' ');
            p = after;
        }
    }
    // Control characters off both ends, then each pair of blanks made one,
    // left to right (three blanks leave two).
    size_t a = 0, b = buf.size();
    while (a < b && buf[a] <= 0x20)
        ++a;
    while (b > a && buf[b - 1] <= 0x20)
        --b;
    size_t len = 0;
    for (size_t i = a; i < b;) {
        if (buf[i] == u' ' && i + 1 < b && buf[i + 1] == u' ') {
            buf[len++] = u' ';
            i += 2;
        } else {
            buf[len++] = buf[i++];
        }
    }
    if (!fullTree && tvChars >= 1 && len > size_t(tvChars)) {
        const size_t tv = size_t(tvChars);
        size_t cut = tv;
        if (buf[tv] != u' ') {
            for (size_t pos = tv; pos >= 61; --pos) { // 1-based positions
                if (buf[pos - 1] == u' ') {
                    cut = pos - 1;
                    break;
                }
            }
        }
        len = cut;
    }
    if (len > 0)
        *shown = QString(reinterpret_cast<const QChar *>(buf.data()), qsizetype(len));
    return true;
}

namespace {

// Steps shared by a verse's own entry and its extra link entries: placeholders,
// footnote callers, tags, blanks, length. Sets bold for "<b>" texts.
QString finishTreeText(const Book &book, QString text, int tvChars, bool *bold)
{
    *bold = false;
    if (text.contains(u'<')) {
        const unsigned tags = TreeTagsIn(text);
        *bold = tags & tgBold;
        stripMarkup(book, text, tags);
    }
    text = trimControls(text);
    if (text.contains(u'&'))
        text.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    if (HasDoubleBlank(text))
        text.replace(QLatin1String("  "), QLatin1String(" "));
    if (!(book.ptrs.flags & bfFullTree))
        text = ShortenTreeText(text, tvChars);
    return text;
}

// Placeholders, footnote callers and tags of a tree text.
void stripMarkup(const Book &book, QString &text, unsigned tags)
{
    // Licence placeholders; one without its ">" is left to the tag removal.
    if (tags & tgCr) {
        const qsizetype limit = text.size() + hymn::kLicenceTextGrowth;
        for (int guard = int(text.count(QLatin1String("<cr="))) + 1; guard > 0; --guard) {
            const qsizetype at = text.indexOf(QLatin1String("<cr="));
            if (at < 0)
                break;
            const qsizetype gt = text.indexOf(u'>', at);
            if (gt < 0)
                break;
            const QString run = text.mid(at, gt - at + 1);
            const QString value = book.CopyrightLkup(run);
            if (!hymn::LicenceFillFits(text, run, value, limit))
                break;
            text.replace(run, value);
        }
        tags = TreeTagsIn(text);
    }
    // Footnote callers.
    while (tags & tgCaller) {
        const qsizetype at = text.indexOf(QLatin1String("<f=\""));
        if (at < 0)
            break;
        const qsizetype end = text.indexOf(QLatin1String("]</a>"), at);
        if (end < 0)
            break;
        text.remove(at, end + 5 - at);
    }
    text = RemoveTreeTags(text);
}

// The settings the pre-pass reads, from the load's snapshot; the contents
// model makes no tabs and probes no pictures.
class SnapshotRenderHost : public BookHost
{
public:
    explicit SnapshotRenderHost(const BookLoadSnapshot &snap) : snap_(snap) {}
    BookPanel *FindPanel(const IniString &, const QString &, const QString &) override { return nullptr; }
    BookPanel *NewPanel(const IniString &, const QString &, const QString &) override { return nullptr; }
    void RVSetName(BookPanel *, const QString &) override {}
    BookRenderSettings RenderSettings() const override { return {snap_.refrain, snap_.versionText, snap_.buildText}; }
    QSize PictureSize(const QByteArray &) const override { return {}; }

private:
    const BookLoadSnapshot &snap_;
};

// The text a refrain verse stands for: the pre-pass text of its target, as a
// reading tab shows it (placeholders filled, a link verse empty).
QString refrainTarget(const Book &book, const BookLoadSnapshot &snap, qint32 n)
{
    SnapshotRenderHost host(snap);
    // Without a document the pre-pass only reads the book.
    BookFormatter fmt(const_cast<Book *>(&book), &host);
    return fmt.RefrainTarget(n, RVTarget{});
}

// Threads for the contents model's texts.
constexpr int kTreeThreads = 4;

// Runs fn(i) for every i in [0, count) on up to kTreeThreads threads, each
// taking the next small run of indexes as it gets free: on a busy machine a
// thread that is held up leaves its share to the others, instead of all of
// them waiting for its fixed quarter. Stops early once stop() says so.
template <class Stop, class Fn>
void forEachShared(long long count, Stop stop, Fn fn)
{
    constexpr long long kRun = 64; // also how often stop() is asked
    std::atomic<long long> next{0};
    parallelFor(count, kTreeThreads, [&](long long, long long) {
        for (long long begin = next.fetch_add(kRun); begin < count; begin = next.fetch_add(kRun)) {
            if (stop())
                return;
            const long long end = std::min(count, begin + kRun);
            for (long long i = begin; i < end; ++i)
                fn(i);
        }
    });
}

// What one verse gives the contents model, worked out without touching the
// model (or anything but the book's read-only parts). Its node is made here
// too, unattached, so the memory for the nodes is also found side by side.
struct VerseTreeEntry {
    enum Kind : quint8 {
        Invalid, // no such verse text: no entry, no progress
        None,    // the verse shows nothing
        Node,    // one entry: node
        Link,    // a link line, resolved in verse order (text: the line)
    };
    Kind kind = Invalid;
    std::unique_ptr<QXTreeViewItem> node;
    QString text;
};

// A node's shown text and bold mark from its raw entry text; an entry that
// ends up empty keeps no text.
void setTreeText(const Book &book, QXTreeViewItem &node, QString text, int tvChars)
{
    bool bold = false;
    const QString shown = finishTreeText(book, std::move(text), tvChars, &bold);
    if (shown.isEmpty())
        return;
    node.Text = DoubleAmpersands(shown.contains(u'<') ? book.XLateVTag(shown) : shown);
    node.Bold = bold;
}

QString concordanceText(const Book &book, qint32 w)
{
    return DoubleAmpersands(book.XLateVTag(book.GetStr(book.Words[size_t(w)].word))) + QLatin1String("  ") +
           QString::number(book.refCount[size_t(w)]);
}

VerseTreeEntry VerseEntry(const Book &book, const BookLoadSnapshot &snap, qint32 v)
{
    VerseTreeEntry e;
    {
        // Most verses need no more than their tags taken out: their texts
        // are worked out when shown, straight from the pool.
        QStringView raw;
        qint32 block = -1;
        if (!book.RawVerse(v, &raw, &block))
            return e;
        if (PlainTreeTextApplies(raw, nullptr)) {
            e.kind = VerseTreeEntry::Node;
            e.node = std::make_unique<QXTreeViewItem>();
            e.node->Tag = MakeTag(v, ttVerse);
            e.node->LazyText = true;
            return e;
        }
    }
    DecodeResult how;
    qint32 blockIdx;
    QString text = book.GetVerse(v, how, blockIdx);
    if (how != drPlainBook)
        return e;
    e.kind = VerseTreeEntry::None;
    const bool markup = text.contains(u'<');
    if (markup) {
        unsigned tags = TreeTagsIn(text);
        if (tags & tgImage) {
            text = text.left(text.indexOf(QLatin1String("<image="))) + QLatin1String("[image content]");
            tags = TreeTagsIn(text);
        }
        if (tags & tgLicense) {
            if (book.hyxdtlicense.isEmpty())
                return e;
            text.replace(QLatin1String("<HYXDTLicense>"), book.hyxdtlicense);
            tags = TreeTagsIn(text);
        }
        // Each replacement may bring in text with tags of its own: look again.
        if (tags & tgVersion) {
            text.replace(QLatin1String("<version>"), snap.versionText);
            tags = TreeTagsIn(text);
        }
        if (tags & tgBuild) {
            text.replace(QLatin1String("<buildinfo>"), snap.buildText);
            tags = TreeTagsIn(text);
        }
        if (tags & tgMark) {
            text = book.XLateVTag(text);
            tags = TreeTagsIn(text);
        }
        if (tags & tgSep)
            text.replace(QLatin1String("<sep>"), QLatin1String("; "));
        if (text.startsWith(QLatin1String("<refrainopt:"))) {
            if (snap.refrain == HyxRefrain::hyxrFirst)
                return e;
            bool ok = false;
            const qint32 n = text.mid(12, 6).trimmed().toInt(&ok);
            if (!ok)
                return e; // a damaged refrain reference only costs its own entry
            if (n > 0 && n < book.ptrs.versenext) {
                text = refrainTarget(book, snap, n);
                if (snap.refrain == HyxRefrain::hyxrHint) {
                    const qsizetype colon = text.indexOf(u':');
                    if (colon >= 0)
                        text.truncate(colon);
                }
            }
        }
    }
    if (markup && text.startsWith(QLatin1String("<Link:"))) {
        e.kind = VerseTreeEntry::Link;
        e.text = std::move(text);
        return e;
    }
    e.kind = VerseTreeEntry::Node;
    e.node = std::make_unique<QXTreeViewItem>();
    e.node->Tag = MakeTag(v, ttVerse);
    if (!text.isEmpty())
        setTreeText(book, *e.node, std::move(text), snap.treeTextChars);
    return e;
}

// A link line's entries: one per file or video it finds (the first is the
// verse's own entry), none when it finds nothing.
void addLinkEntries(Book &book, QXTreeViewItem *blockNode, qint32 v, const QString &text, int tv)
{
    const QString targets = book.findlink(text);
    if (targets.isEmpty())
        return;
    QString label = text.mid(6);
    label.chop(1);
    const qsizetype eq = label.indexOf(u'=');
    if (eq >= 0)
        label.truncate(eq);
    const QStringList list = targets.split(u'\t');
    for (qsizetype e = 0; e < list.size(); ++e) {
        const QString &t = list[e];
        const qsizetype slash = std::max(t.lastIndexOf(u'/'), t.lastIndexOf(u'\\'));
        const QString fileName = t.mid(slash + 1);
        QString folder;
        if (slash >= 0) {
            const QString dir = t.left(slash);
            folder = dir.mid(std::max(dir.lastIndexOf(u'/'), dir.lastIndexOf(u'\\')) + 1);
        }
        auto *node = new QXTreeViewItem(blockNode);
        node->Tag = MakeTag(v, e == 0 ? ttVerse : ttLinkEntry);
        setTreeText(book, *node, label + QLatin1String(":  ") + folder + QLatin1String(": ") + fileName, tv);
    }
}

class Pacer
{
public:
    explicit Pacer(const BookLoadHooks &hooks) : hooks_(hooks) { clock_.start(); }
    void push(int value, bool paced)
    {
        if (!hooks_.progress || value == last_)
            return;
        if (paced && clock_.elapsed() < 125)
            return;
        hooks_.progress(value);
        last_ = value;
        clock_.restart();
    }

private:
    const BookLoadHooks &hooks_;
    QElapsedTimer clock_;
    int last_ = -1;
};

} // namespace

QString ContentsNodeText(const Book *book, const QXTreeViewItem &node, bool *bold)
{
    bool b = node.Bold;
    QString text = node.Text;
    if (node.LazyText && book) {
        const qint32 idx = TagIndexOf(node.Tag);
        if (TagTypeOf(node.Tag) == ttRef) {
            if (idx >= 0 && size_t(idx) < book->Words.size() && size_t(idx) < book->refCount.size())
                text = concordanceText(*book, idx);
        } else {
            QStringView raw;
            qint32 block = -1;
            if (book->RawVerse(idx, &raw, &block) &&
                PlainVerseTreeText(raw, book->treeTextChars, book->ptrs.flags & bfFullTree, &text, &b)) {
                if (text.isEmpty())
                    b = false;
            }
        }
    }
    if (bold)
        *bold = b;
    return text;
}

std::unique_ptr<QXTreeViewItem> BuildContentsModel(Book &book, const BookLoadSnapshot &snap, const BookLoadHooks &hooks)
{
    auto checkpoint = [&hooks] {
        if (hooks.closing && hooks.closing())
            throw BookLoadError(QStringLiteral("Aborted"));
    };
    auto state = [&hooks](const char *s) {
        if (hooks.state)
            hooks.state(QLatin1String(s));
    };
    Pacer pacer(hooks);
    book.treeTextChars = snap.treeTextChars;
    // The long loops look at the closing flag every so many entries, so
    // closing the tab stops them at once, not at the next checkpoint.
    constexpr long long kStopEvery = 64;
    std::atomic<bool> stopped{false};
    auto stopNow = [&hooks, &stopped] {
        if (stopped.load(std::memory_order_relaxed))
            return true;
        if (hooks.stopping && hooks.stopping()) {
            stopped.store(true, std::memory_order_relaxed);
            return true;
        }
        return false;
    };
    auto abortIfStopped = [&stopped] {
        if (stopped.load())
            throw BookLoadError(QStringLiteral("Aborted"));
    };

    auto root = std::make_unique<QXTreeViewItem>();
    auto *title = new QXTreeViewItem(root.get());
    title->Text = DoubleAmpersands(book.name());
    title->Tag = 0;
    title->Bold = true;

    checkpoint();
    state("Filling TreeView books list");
    const qint32 nb = qint32(book.Blocks.size());
    std::vector<QXTreeViewItem *> nodes(size_t(nb), nullptr);
    for (qint32 b = 0; b < nb; ++b) {
        const Block &blk = book.Blocks[size_t(b)];
        QXTreeViewItem *parent = blk.parent < 0 ? root.get() : nodes[size_t(blk.parent)];
        auto *node = new QXTreeViewItem(parent);
        QString text = book.XLateVTag(book.GetStr(blk.title));
        if (blk.note >= 0)
            text += u' ' + book.GetStr(blk.note);
        node->Text = DoubleAmpersands(DeHTML(text));
        node->Tag = MakeTag(b, ttBook);
        nodes[size_t(b)] = node;
    }
    pacer.push(15, false);

    checkpoint();
    state("Adding Chapter/Verse to TreeView");
    const qint64 vn = book.ptrs.versenext, wn = book.ptrs.wordnext;
    const qint32 nv = qint32(std::min<qint64>(vn, qint64(book.Verses.size())));
    // The texts are worked out side by side (they only read the book); the
    // nodes are then made in verse order, links resolved in that order too.
    // (a Bible's worth is a megabyte or so: memory of its own, in huge
    // pages, costs a fault or two instead of hundreds)
    std::vector<VerseTreeEntry, LargeAllocator<VerseTreeEntry>> entries(static_cast<size_t>(nv));
    forEachShared(nv, stopNow, [&](long long v) { entries[size_t(v)] = VerseEntry(book, snap, qint32(v)); });
    abortIfStopped();
    const int tv = snap.treeTextChars;
    for (qint32 v = 0; v < nv; ++v) {
        if (v % (kStopEvery * 16) == 0 && stopNow())
            abortIfStopped();
        VerseTreeEntry &e = entries[size_t(v)];
        if (e.kind == VerseTreeEntry::Invalid)
            continue;
        pacer.push(PacedProgress(v, vn, wn), true);
        QXTreeViewItem *blockNode = nodes[size_t(book.Verses[size_t(v)].block)];
        if (e.kind == VerseTreeEntry::Node)
            blockNode->adopt(e.node.release());
        else if (e.kind == VerseTreeEntry::Link)
            addLinkEntries(book, blockNode, v, e.text, tv);
        e.text = QString();
    }
    decltype(entries)().swap(entries);

    checkpoint();
    state("Creating word concordance");
    if (!book.Words.empty()) {
        // The sorted chain, then the entries' texts side by side.
        std::vector<qint32> chain;
        chain.reserve(book.Words.size());
        for (qint32 w = book.ptrs.wordfirst; w != book.ptrs.wordlast; w = book.Words[size_t(w)].next)
            chain.push_back(w);
        std::vector<std::unique_ptr<QXTreeViewItem>> made(chain.size());
        forEachShared(qint64(chain.size()), stopNow, [&](long long i) {
            const qint32 w = chain[size_t(i)];
            if (book.Words[size_t(w)].idxunit < 0)
                return;
            auto node = std::make_unique<QXTreeViewItem>();
            node->Tag = MakeTag(w, ttRef);
            const QStringView word = book.StrView(book.Words[size_t(w)].word);
            // The word and its count are worked out when shown; the few
            // words with marks or "&" get theirs below, once counted.
            node->LazyText = !word.contains(u'<') && !word.contains(u'&');
            made[size_t(i)] = std::move(node);
        });
        abortIfStopped();
        if (hooks.wordsReady)
            hooks.wordsReady();
        for (size_t i = 0; i < chain.size(); ++i) {
            if (made[i] && !made[i]->LazyText)
                made[i]->Text = concordanceText(book, chain[i]);
        }
        for (size_t i = 0; i < chain.size(); ++i) {
            if (i % size_t(kStopEvery * 16) == 0 && stopNow())
                abortIfStopped();
            if (!made[i])
                continue;
            pacer.push(PacedProgress(vn + 1 + qint64(i), vn, wn), true);
            nodes[size_t(book.Words[size_t(chain[i])].idxunit)]->adopt(made[i].release());
        }
    }
    checkpoint();
    pacer.push(95, false);
    return root;
}

} // namespace qv
