/*
 * Resolves typed references into tags of the chapters and verses they name. ByReference
 * upper-cases the request, splits it into ';' parts, tokenizes each part and cuts the tokens into
 * groups at ',' and '-'. GetByRef resolves each group through GetBooks against a RefState that
 * starts from the context text. Every resolved group moves that state, so later short groups such
 * as "18" or ":7" are read relative to the last place. A '-' fills in the chapters and verses
 * between two groups, and each tag is kept once, in the order first reached.
 */
#include "book/search/References.h"

#include "book/file/Book.h"
#include "book/file/BookRecords.h"
#include "book/search/BookNames.h"

#include <QSet>
#include <exception>

namespace qv {

namespace {

// The first run of one to three digits, -1 when there is none.
int labelNumber(const QString &s)
{
    qsizetype i = 0;
    while (i < s.size() && !IsAsciiDigit(s[i]))
        ++i;
    if (i >= s.size())
        return -1;
    int n = 0, k = 0;
    // At most three digits are read, so "1234" gives 123 and "16A" gives 16.
    while (i < s.size() && IsAsciiDigit(s[i]) && k < 3) {
        n = n * 10 + (s[i].unicode() - '0');
        ++i;
        ++k;
    }
    return n;
}

QString verseLabel(const Book &bk, int v)
{
    const qint32 r = bk.Verses[size_t(v)].ref;
    return r < 0 ? QString() : bk.GetStr(r);
}

bool hasLabel(const Book &bk, int v)
{
    return bk.Verses[size_t(v)].ref >= 0;
}

// A chain walk that cannot loop on a damaged chain.
template <typename F>
void forEachVerse(const Book &bk, int block, F &&f)
{
    // f returns false to stop. The guard allows at most n+1 steps, so a cyclic chain still ends,
    // and an out-of-range block or link ends the walk.
    if (block < 0 || size_t(block) >= bk.Blocks.size())
        return;
    const qint32 n = qint32(bk.Verses.size());
    qint32 guard = n;
    for (qint32 v = bk.Blocks[size_t(block)].verse; v >= 0 && v < n && guard-- >= 0; v = bk.Verses[size_t(v)].next)
        if (!f(v))
            return;
}

int firstVerse(const Book &bk, int block)
{
    return (block >= 0 && size_t(block) < bk.Blocks.size()) ? bk.Blocks[size_t(block)].verse : -1;
}

QString shortName(const Book &bk, int block)
{
    // An out-of-range block, such as a parent that setContext passes unchecked, gives an empty
    // name.
    if (block < 0 || size_t(block) >= bk.Blocks.size())
        return {};
    const QString abbr = bk.GetStr(bk.Blocks[size_t(block)].abbrev);
    if (!abbr.isEmpty())
        return abbr;
    return bk.XLateVTag(bk.GetStr(bk.Blocks[size_t(block)].title));
}

void setContext(const Book &bk, RefState &state, int block)
{
    // block itself must be in range, since it indexes Blocks directly.
    state.book = shortName(bk, bk.Blocks[size_t(block)].parent);
    state.chapter = shortName(bk, block);
}

QStringList getBooks(const Book &bk, const QString &name)
{
    return GetBooks(name, bk.chapters, bk.chapterFolded, bk.chapterFoldedAt, bk.ptrs.flags);
}

// The verse lookup of a group: the first candidate chapter holding a verse
// whose label starts with t wins.
bool matchVerse(const Book &bk, QStringList &cands, const QString &t, bool oneToken, int &blknum, int &vernum,
                QString &label)
{
    // Each candidate chapter gets up to three tries. First, a label starting with t (case-blind).
    // Next, the last labelled verse seen whose number is lower, or equal and sorting before t: t
    // "17" in a chapter ending at "16" gives 16. Last, a label starting with t's digits alone
    // ("16B" -> "16"). The remembered verse carries across candidates, and matchCand follows the
    // chapter it came from.
    const int tnum = labelNumber(t);
    int remembered = -1, rememberedCand = -1;
    for (qsizetype c = 0; c < cands.size(); ++c) {
        const int block = bk.chap_block.value(cands[c], -1);
        int match = -1;
        forEachVerse(bk, block, [&](int v) {
            if (!hasLabel(bk, v))
                return true;
            const QString l = verseLabel(bk, v);
            if (l.startsWith(t, Qt::CaseInsensitive)) {
                match = v;
                return false;
            }
            const int ln = labelNumber(l);
            if (ln < tnum || (ln == tnum && l.compare(t, Qt::CaseInsensitive) < 0)) {
                remembered = v;
                rememberedCand = int(c);
            }
            return true;
        });
        int matchCand = int(c);
        if (match < 0 && remembered >= 0) {
            match = remembered;
            matchCand = rememberedCand;
        }
        if (match < 0) {
            qsizetype cut = t.size();
            while (cut > 0 && !IsAsciiDigit(t[cut - 1]))
                --cut;
            if (cut < t.size()) {
                const QString stripped = t.left(cut);
                // A token without digits, such as a lone letter, fails the lookup when it is the
                // whole request. Otherwise the empty prefix takes the first labelled verse.
                if (stripped.isEmpty() && oneToken)
                    return false;
                forEachVerse(bk, block, [&](int v) {
                    if (hasLabel(bk, v) && verseLabel(bk, v).startsWith(stripped, Qt::CaseInsensitive)) {
                        match = v;
                        return false;
                    }
                    return true;
                });
            }
        }
        if (match >= 0) {
            blknum = bk.Verses[size_t(match)].block;
            vernum = match;
            label = verseLabel(bk, match);
            // Drops the chosen chapter and those before it, so booklist receives only the later
            // candidates.
            cands.remove(0, matchCand + 1);
            return true;
        }
    }
    return false;
}

} // namespace

bool GetByRef(const Book &bk, RefState &state, QString &reqver, const QStringList &request, int &blknum, int &vernum,
              QString &lastref, QStringList &booklist)
{
    const qsizetype len = request.size();
    if (len == 0)
        return false;
    // Tokens before ':' give the chapter: none means the current chapter (":16"), one a chapter of
    // the current book ("3:16"), two a name and chapter ("JOHN 3:16"). More than two is refused.
    const qsizetype colon = request.indexOf(QStringLiteral(":"));
    const qsizetype p = colon < 0 ? len : colon;

    // lastref takes the form "BOOK CHAPTER:VERSE", which ParseRefContext reads back on a later
    // request.
    auto finishVerse = [&](QStringList &cands, const QString &token) {
        QString t = token;
        t.remove(QLatin1Char(' '));
        QString label;
        if (!matchVerse(bk, cands, t, len == 1, blknum, vernum, label))
            return false;
        setContext(bk, state, blknum);
        state.verse = label;
        reqver = t;
        booklist = cands;
        lastref = state.book + QLatin1Char(' ') + state.chapter + QLatin1Char(':') + state.verse;
        return true;
    };
    // Clearing the verse makes a following lone token read as a chapter (reading 2) rather than a
    // verse (reading 1).
    auto finishChapter = [&](QStringList &cands) {
        if (cands.isEmpty())
            return false;
        const int block = bk.chap_block.value(cands.first(), -1);
        if (block < 0 || size_t(block) >= bk.Blocks.size())
            return false;
        setContext(bk, state, block);
        state.verse.clear();
        reqver.clear();
        blknum = block;
        vernum = firstVerse(bk, block);
        booklist = cands;
        lastref = state.book + QLatin1Char(' ') + state.chapter + QLatin1Char(':');
        return true;
    };

    if (colon >= 0) {
        QStringList cands;
        if (p == 0) {
            cands = getBooks(bk, state.book + QLatin1Char(' ') + state.chapter);
        } else if (p == 1) {
            cands = getBooks(bk, state.book + QLatin1Char(' ') + request[0]);
            if (cands.isEmpty())
                cands = getBooks(bk, request[0]);
        } else if (p == 2) {
            cands = getBooks(bk, request[0] + QLatin1Char(' ') + request[1]);
        } else {
            return false;
        }
        // A group that ends with the ":" after its chapter names the chapter.
        if (p + 1 >= len)
            return finishChapter(cands);
        return finishVerse(cands, request[p + 1]);
    }

    // Reading 1: a lone token after a verse is another verse of that chapter.
    if (!state.verse.isEmpty() && len == 1) {
        QStringList cands = getBooks(bk, state.book + QLatin1Char(' ') + state.chapter);
        QString token = request[0];
        // A lone letter continues a lettered verse: context "16A" and token "B" give "16B".
        if (token.size() == 1 && IsWordLetter(token[0]) && IsAsciiDigit(state.verse[0])) {
            QString x = state.verse;
            while (!x.isEmpty() && !IsAsciiDigit(x.back()))
                x.chop(1);
            token = x + token;
        }
        if (finishVerse(cands, token))
            return true;
    }
    // Reading 2: a chapter of the current book, or book and chapter.
    {
        // One token is a chapter of the current book ("5"), two are name and chapter.
        QStringList cands = len == 1 ? getBooks(bk, state.book + QLatin1Char(' ') + request[0])
                                     : getBooks(bk, request[0] + QLatin1Char(' ') + request[1]);
        if (finishChapter(cands))
            return true;
    }
    // Reading 3: a book name alone (its first chapter).
    {
        QStringList cands =
            len == 1 ? getBooks(bk, request[0]) : getBooks(bk, request[0] + QLatin1Char(' ') + request[1]);
        if (finishChapter(cands))
            return true;
    }
    // A book of one chapter (Jude, Obadiah) is cited by verse alone: "Jude 25".
    if (len == 2 && !request[1].isEmpty() && IsAsciiDigit(request[1][0])) {
        QStringList cands = getBooks(bk, request[0]);
        // The number is read as a verse only when the name yields exactly one chapter, whose block
        // has negative prev and next.
        const int block = cands.size() == 1 ? bk.chap_block.value(cands.first(), -1) : -1;
        if (block >= 0 && size_t(block) < bk.Blocks.size() && bk.Blocks[size_t(block)].prev < 0 &&
            bk.Blocks[size_t(block)].next < 0)
            return finishVerse(cands, request[1]);
    }
    return false;
}

QList<qint32> ByReference(const Book &bk, QString &startFrom, const QString &request)
{
    QList<qint32> tags;
    if (bk.Blocks.empty() || bk.Verses.empty())
        return tags;
    try {
        QSet<qint32> seen;
        // seen drops repeats, while tags keeps first-reached order.
        auto add = [&](qint32 tag) {
            if (!seen.contains(tag)) {
                seen.insert(tag);
                tags.append(tag);
            }
        };
        auto addVerse = [&](int v) { add(MakeTag(v, ttVerse)); };

        const RefContext ctx = ParseRefContext(startFrom);
        RefState state{ctx.book, ctx.chapter, ctx.verse};
        QString req = request.trimmed();
        req.replace(QStringLiteral("  "), QStringLiteral(" "));
        // Upper-casing here serves the upper-case literals in ApplySlashRule and ReferenceTokens.
        const QStringList parts = req.toUpper().split(QLatin1Char(';'));
        for (const QString &rawPart : parts) {
            const QString part = rawPart.trimmed();
            if (part.isEmpty())
                continue;
            const QStringList tokens = ReferenceTokens(ApplySlashRule(part, bk.ptrs.flags));
            if (tokens.size() == 1 && (tokens[0] == QLatin1String("HYX") || tokens[0] == QLatin1String("D&C")))
                continue;
            // thru marks a '-' before the current group. b0 and v0 are the previous group's block
            // and verse in this part, -1 before the first.
            bool thru = false;
            int b0 = -1, v0 = -1;
            qsizetype i = 0;
            while (i < tokens.size()) {
                const QString &tok = tokens[i];
                if (tok == QLatin1String(",")) {
                    thru = false;
                    ++i;
                    continue;
                }
                if (tok == QLatin1String("-")) {
                    thru = true;
                    ++i;
                    continue;
                }
                QStringList group;
                while (i < tokens.size() && tokens[i] != QLatin1String(",") && tokens[i] != QLatin1String("-"))
                    group.append(tokens[i++]);
                QString reqver, lastref = startFrom;
                QStringList booklist;
                int b = -1, v = -1;
                if (!GetByRef(bk, state, reqver, group, b, v, lastref, booklist))
                    break; // the rest of this part is not read
                // startFrom belongs to the caller, so the last resolved place is handed back
                // through it.
                startFrom = lastref;
                if (thru) {
                    thru = false;
                    // The span is filled only when a previous group resolved, the end block is
                    // fewer than 30 blocks past the start, and within one block the end verse lies
                    // after the start. Otherwise only the end group itself is added. Traced:
                    // "3:16-18" with verses in order adds 16 and 17 here and 18 below.
                    if (b0 != -1 && b0 <= b && b < b0 + 30 && !(b == b0 && v0 != -1 && v != -1 && v0 >= v)) {
                        if (v0 == -1)
                            v0 = firstVerse(bk, b0);
                        for (int blk = b0; blk < b; ++blk) {
                            add(MakeTag(blk, ttBook));
                            forEachVerse(bk, blk, [&](int x) {
                                const int nx = bk.Verses[size_t(x)].next;
                                // In the starting block, a verse counts when its successor lies
                                // past v0 or it is last. Where indices rise along the chain, this
                                // takes v0 and everything after it.
                                if (blk != b0 || nx > v0 || nx < 0)
                                    addVerse(x);
                                return true;
                            });
                        }
                        add(MakeTag(b, ttBook));
                        // The end block's verses before v are added here; v comes with the end
                        // group.
                        const int from = qMax(firstVerse(bk, b), v0);
                        forEachVerse(bk, b, [&](int x) {
                            if (x >= from && x < v)
                                addVerse(x);
                            return true;
                        });
                    }
                }
                add(MakeTag(b, ttBook));
                // A verse group adds the verse and any unlabelled verses just before it; a chapter
                // group adds the whole chapter.
                if (!state.verse.isEmpty()) {
                    // From the verse after the last labelled one before v.
                    int start = firstVerse(bk, b);
                    // start moves past each labelled verse before v. Traced: unlabelled, "15",
                    // unlabelled, "16" with v at "16" starts at the second unlabelled verse.
                    forEachVerse(bk, b, [&](int x) {
                        if (x == v)
                            return false;
                        if (hasLabel(bk, x))
                            start = bk.Verses[size_t(x)].next;
                        return true;
                    });
                    bool on = false;
                    forEachVerse(bk, b, [&](int x) {
                        if (x == start)
                            on = true;
                        if (on)
                            addVerse(x);
                        return x != v;
                    });
                    // "16" found as "16a": also 16b, 16c, ... that follow.
                    if (reqver.size() < state.verse.size()) {
                        // Unlabelled verses wait in pending and are added only when a continuing
                        // label follows them. The first labelled verse not starting with reqver
                        // ends the walk.
                        QList<int> pending;
                        const qint32 n = qint32(bk.Verses.size());
                        qint32 guard = n;
                        for (qint32 x = bk.Verses[size_t(v)].next; x >= 0 && x < n && guard-- >= 0;
                             x = bk.Verses[size_t(x)].next) {
                            if (!hasLabel(bk, x)) {
                                pending.append(x);
                                continue;
                            }
                            if (!verseLabel(bk, x).startsWith(reqver))
                                break;
                            for (int y : std::as_const(pending))
                                addVerse(y);
                            pending.clear();
                            addVerse(x);
                        }
                    }
                } else {
                    forEachVerse(bk, b, [&](int x) {
                        addVerse(x);
                        return true;
                    });
                }
                b0 = b;
                v0 = v;
            }
        }
    } catch (const std::exception &) {
        // A typed request never takes the program down.
    }
    // After an exception, the tags gathered so far are still returned.
    return tags;
}

} // namespace qv
