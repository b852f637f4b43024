/*
 * Compiles book source text into a BookImage through a Compiler that feeds a BookBuilder line by
 * line. compileText splits the text into lines, and compileLine hands each one to the directive,
 * block or verse handler by its first character; @include recurses into compileText with depth + 1
 * and the included file's folder. In verse text, ids, footnotes, pictures and command links are
 * replaced as the verse is read. Links and refrains stay in place and the verse is queued in
 * pending_, because they may name ids defined further on; finish resolves them and then builds.
 * The first failure stops everything and leaves "FILE:LINE: message" in error_.
 */
#include "book/writer/BookSource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

namespace qv {

// Known words match in any case. Any other word must be "0x" followed by hex digits, so "0x24"
// gives 36, and the unsigned value is cast to qint32 with all 32 bits kept. "0x" alone, or digits
// without the prefix, give 0 and false.
bool BookFlagByName(const QString &word, qint32 *flag)
{
    static const QHash<QString, qint32> names = {
        {QStringLiteral("hymnal"), bfHymnal},     {QStringLiteral("slashrule"), bfSlashRule},
        {QStringLiteral("bible"), bfBible},       {QStringLiteral("superscript"), bfSuperscript},
        {QStringLiteral("dckeys"), bfDCKeys},     {QStringLiteral("mormon"), bfMormon},
        {QStringLiteral("fulltree"), bfFullTree},
    };
    const QString w = word.toLower();
    if (names.contains(w)) {
        *flag = names.value(w);
        return true;
    }
    bool ok = false;
    // ok stays false without the prefix, which makes *flag 0 and the result false.
    const qint32 v = w.startsWith(QLatin1String("0x")) ? qint32(w.mid(2).toUInt(&ok, 16)) : 0;
    *flag = ok ? v : 0;
    return ok;
}

// Only the three names count, in any case; *flag is written even when the word is unknown.
bool BlockFlagByName(const QString &word, qint32 *flag)
{
    static const QHash<QString, qint32> names = {{QStringLiteral("heading"), blHeading},
                                                 {QStringLiteral("para"), blPara},
                                                 {QStringLiteral("nolinks"), blNoLinks}};
    const QString w = word.toLower();
    *flag = names.value(w, 0);
    return names.contains(w);
}

namespace {

// Reads a regular file whole: a FIFO or a device would block the writer or
// never end.
bool readSourceFile(const QString &path, QByteArray *bytes, QString *why)
{
    // The checks run in order, and the first one that fails writes its reason; a read error after
    // open is caught through f.error().
    const QFileInfo info(path);
    if (!info.exists()) {
        *why = QStringLiteral("no such file");
        return false;
    }
    if (!info.isFile()) {
        *why = QStringLiteral("not a regular file");
        return false;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *why = f.errorString();
        return false;
    }
    *bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        *why = f.errorString();
        return false;
    }
    return true;
}

// A verse index with the file and line that wrote it, used both for verses awaiting late
// resolution and for mapping build failures back to the source.
struct Pending {
    qint32 verse;
    QString file;
    int line;
};

class Compiler
{
public:
    // The builder starts without name or abbreviation; @name and @abbrev set them later.
    Compiler() : builder_(QString(), QString()) {}

    bool compileText(const QString &text, const QString &file, const QString &baseDir, int depth)
    {
        // CR LF, LF and CR alone all end a line.
        static const QRegularExpression lineEnd(QStringLiteral("\r\n|\n|\r"));
        // A trailing line break yields a final empty line, which compileLine skips. Line numbers
        // are the index plus one, counted per file, so an included file restarts at 1.
        const QStringList lines = text.split(lineEnd);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QString line = lines[i];
            // A decoded UTF-8 byte-order mark arrives as U+FEFF on the first line; each included
            // file gets the same treatment.
            if (i == 0 && line.startsWith(QChar(0xFEFF)))
                line.remove(0, 1);
            if (!compileLine(line, file, int(i) + 1, baseDir, depth))
                return false;
        }
        return true;
    }

    // Sets error_ on failure.
    bool finish(BookImage *out, const QString &fileName)
    {
        // The name is checked only here, so an @name line may appear anywhere in the source or in
        // any included file.
        if (!nameSet_) {
            error_ = fileName + QLatin1String(": no @name line");
            return false;
        }
        // Links and refrains may point forward: resolve them now.
        for (const Pending &p : pending_) {
            // Pending verses are resolved before build, so the builder sees only final text with
            // no {link:} or {refrain:} left.
            QString text = builder_.verseText(p.verse);
            if (!resolveLate(text, p.file, p.line))
                return false;
            builder_.setVerseText(p.verse, text);
        }
        QString err;
        if (!builder_.build(out, &err)) {
            // The failing verse index is used directly as an index into origins_. When it falls
            // outside, the error falls back to the top-level file name without a line.
            const qint32 v = builder_.failedVerse();
            if (v >= 0 && v < origins_.size())
                return fail(origins_[v].file, origins_[v].line, err);
            error_ = fileName + QLatin1String(": ") + err;
            return false;
        }
        return true;
    }

    QString error_;

private:
    bool fail(const QString &file, int line, const QString &msg)
    {
        error_ = QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(msg);
        return false;
    }

    static QString arg(const QString &line, int keywordLength) { return line.mid(keywordLength).trimmed(); }

    // The character checks run on the raw line before trimming or dispatch, so a NUL or
    // placeholder is rejected even inside a comment line.
    bool compileLine(const QString &raw, const QString &file, int ln, const QString &baseDir, int depth)
    {
        // A NUL would end a string of the book early, and the placeholder
        // characters would be taken for the writer's own.
        for (const QChar c : raw) {
            if (c == QChar(0))
                return fail(file, ln, QStringLiteral("NUL character"));
            if (IsBookPlaceholder(c))
                return fail(file, ln,
                            QStringLiteral("reserved character U+%1").arg(QString::number(c.unicode(), 16).toUpper()));
        }
        const QString line = raw.trimmed();
        // Dispatch uses the first character after trimming, so indentation is allowed before every
        // kind of line.
        if (line.isEmpty() || line.startsWith(u'#'))
            return true;
        if (line.startsWith(u'@'))
            return directive(line, file, ln, baseDir, depth);
        if (line.startsWith(u'='))
            return block(line, file, ln);
        if (line.startsWith(u'['))
            return verse(line, file, ln, baseDir, true);
        if (line.startsWith(u'|'))
            return verse(line, file, ln, baseDir, false);
        return fail(file, ln, QStringLiteral("unrecognized line"));
    }

    bool directive(const QString &line, const QString &file, int ln, const QString &baseDir, int depth)
    {
        // The key runs up to the first space, so "@name" alone gives an empty value, and a tab
        // after the key leaves it as part of the key.
        const qsizetype sp = line.indexOf(u' ');
        const QString key = sp < 0 ? line : line.left(sp);
        const QString value = sp < 0 ? QString() : line.mid(sp + 1).trimmed();
        if (key == QLatin1String("@name")) {
            if (value.isEmpty())
                return fail(file, ln, QStringLiteral("empty book name"));
            builder_.setName(value);
            nameSet_ = true;
        } else if (key == QLatin1String("@abbrev")) {
            builder_.setAbbrev(value);
        } else if (key == QLatin1String("@flags")) {
            qint32 flags = 0;
            // Words are separated by commas, blanks or both and ORed together; "bible, superscript
            // 0x24" combines all three, and repeated @flags lines replace rather than add.
            for (const QString &w : value.split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts)) {
                qint32 f = 0;
                if (!BookFlagByName(w, &f))
                    return fail(file, ln, QStringLiteral("unknown book flag \"%1\"").arg(w));
                flags |= f;
            }
            builder_.setFlags(flags);
        } else if (key == QLatin1String("@tiers")) {
            QStringList tiers;
            // Tiers are split on ";", trimmed, and empty pieces dropped, so "A;;B;" gives A and B.
            for (const QString &t : value.split(u';'))
                if (!t.trimmed().isEmpty())
                    tiers.append(t.trimmed());
            builder_.setTiers(tiers);
        } else if (key == QLatin1String("@concordance")) {
            if (value == QLatin1String("on"))
                builder_.setConcordance(true);
            else if (value == QLatin1String("off"))
                builder_.setConcordance(false);
            else
                return fail(file, ln, QStringLiteral("@concordance takes on or off"));
        } else if (key == QLatin1String("@note")) {
            // A note always attaches to the most recently added block, whatever verses came after
            // it.
            if (builder_.blockCount() == 0)
                return fail(file, ln, QStringLiteral("@note before the first block"));
            builder_.setBlockNote(builder_.lastBlock(), value);
        } else if (key == QLatin1String("@include")) {
            const QString path = QDir(baseDir).filePath(value);
            QByteArray bytes;
            QString why;
            // The file is read before the depth check. The top file is depth 0, so includes can
            // nest 16 levels and the 17th fails.
            if (value.isEmpty() || !readSourceFile(path, &bytes, &why))
                return fail(file, ln, QStringLiteral("cannot read include \"%1\": %2").arg(value, why));
            if (depth >= 16)
                return fail(file, ln, QStringLiteral("includes nested too deeply"));
            // Errors inside the include name the path as written in @include, and the include's
            // own includes and pictures resolve from its folder.
            return compileText(DecodeBookSource(bytes), value, QFileInfo(path).absolutePath(), depth + 1);
        } else {
            return fail(file, ln, QStringLiteral("unknown directive %1").arg(key));
        }
        return true;
    }

    // "key=value key="value with blanks" ..."
    static bool parseAttributes(const QString &s, QHash<QString, QString> *out, QString *bad)
    {
        // Worked trace: abbr="1 Cor" id=gen gives abbr → 1 Cor and id → gen. An unquoted value
        // ends at the next blank, "abbr=" gives an empty value, and a repeated key keeps the last
        // value.
        qsizetype i = 0;
        while (i < s.size()) {
            while (i < s.size() && s[i].isSpace())
                ++i;
            if (i >= s.size())
                break;
            const qsizetype eq = s.indexOf(u'=', i);
            if (eq < 0) {
                *bad = s.mid(i);
                return false;
            }
            const QString key = s.mid(i, eq - i).trimmed();
            i = eq + 1;
            QString value;
            if (i < s.size() && s[i] == u'"') {
                const qsizetype close = s.indexOf(u'"', i + 1);
                if (close < 0) {
                    *bad = s.mid(eq - key.size());
                    return false;
                }
                value = s.mid(i + 1, close - i - 1);
                i = close + 1;
            } else {
                const qsizetype start = i;
                while (i < s.size() && !s[i].isSpace())
                    ++i;
                value = s.mid(start, i - start);
            }
            out->insert(key, value);
        }
        return true;
    }

    bool block(const QString &line, const QString &file, int ln)
    {
        // Leading "=" characters give the depth: "== Title" has level 2 and reaches addBlock as 1.
        // The title ends at the first "|".
        int level = 0;
        while (level < line.size() && line[level] == u'=')
            ++level;
        QString rest = line.mid(level);
        QString attrs;
        const qsizetype bar = rest.indexOf(u'|');
        if (bar >= 0) {
            attrs = rest.mid(bar + 1);
            rest.truncate(bar);
        }
        const QString title = rest.trimmed();
        QHash<QString, QString> a;
        QString bad;
        if (!parseAttributes(attrs, &a, &bad))
            return fail(file, ln, QStringLiteral("bad block attribute \"%1\"").arg(bad));
        qint32 flags = 0;
        // Only flags, abbr and id are accepted; abbr is passed to addBlock even when absent, as an
        // empty string.
        for (auto it = a.constBegin(); it != a.constEnd(); ++it) {
            if (it.key() == QLatin1String("flags")) {
                for (const QString &w : it.value().split(u',', Qt::SkipEmptyParts)) {
                    qint32 f = 0;
                    if (!BlockFlagByName(w, &f))
                        return fail(file, ln, QStringLiteral("unknown block flag \"%1\"").arg(w));
                    flags |= f;
                }
            } else if (it.key() != QLatin1String("abbr") && it.key() != QLatin1String("id")) {
                return fail(file, ln, QStringLiteral("unknown block attribute \"%1\"").arg(it.key()));
            }
        }
        QString err;
        const qint32 b = builder_.addBlock(level - 1, title, a.value(QStringLiteral("abbr")), flags, &err);
        if (b < 0)
            return fail(file, ln, err);
        // A block id gets a book tag, so links to it open that block directly.
        if (a.contains(QStringLiteral("id")) && !defineId(a.value(QStringLiteral("id")), MakeTag(b, ttBook), file, ln))
            return false;
        return true;
    }

    // Blocks and verses share one id space, so a name used by either cannot be defined again by
    // the other.
    bool defineId(const QString &id, qint32 tag, const QString &file, int ln)
    {
        if (id.isEmpty())
            return fail(file, ln, QStringLiteral("empty id"));
        if (ids_.contains(id))
            return fail(file, ln, QStringLiteral("id \"%1\" defined twice").arg(id));
        ids_.insert(id, tag);
        return true;
    }

    // For example, "[3] In the beginning" gives label "3" and stores "3 In the beginning". The
    // label is joined after early resolution, so braces in a label are never read as inline forms.
    bool verse(const QString &line, const QString &file, int ln, const QString &baseDir, bool labelled)
    {
        QString label, text;
        if (labelled) {
            const qsizetype close = line.indexOf(u']');
            if (close < 0)
                return fail(file, ln, QStringLiteral("verse label without \"]\""));
            label = line.mid(1, close - 1).trimmed();
            if (label.isEmpty())
                return fail(file, ln, QStringLiteral("empty verse label"));
            text = line.mid(close + 1).trimmed();
        } else {
            text = line.mid(1).trimmed();
        }
        QString err;
        const qint32 v = builder_.addVerse(label, labelled, QString(), &err);
        if (v < 0)
            return fail(file, ln, err);
        // Recorded before inline parsing so that a later build failure on this verse still finds
        // its line.
        origins_.append(Pending{v, file, ln});
        bool late = false;
        if (!resolveEarly(text, v, file, ln, baseDir, &late))
            return false;
        // The label opens the verse text, except for a refrain reference,
        // which must stand at the very start.
        if (labelled && !text.startsWith(QLatin1String("{refrain:")))
            text = text.isEmpty() ? label : label + u' ' + text;
        builder_.setVerseText(v, text);
        // Queued once per verse, even when it holds several links or refrains.
        if (late)
            pending_.append(Pending{v, file, ln});
        return true;
    }

    // Finds the next "{kind:...}" from pos; false when none.
    static bool nextInline(const QString &text, qsizetype from, const QStringList &kinds, qsizetype *at, qsizetype *end,
                           QString *kind, QString *body)
    {
        // The kind must be followed directly by ":", so "{idx:..." is not an id. The body ends at
        // the first "}", so braces cannot nest. An unclosed form stops the scan and leaves the
        // rest of the text as written.
        qsizetype p = from;
        while ((p = text.indexOf(u'{', p)) >= 0) {
            for (const QString &k : kinds) {
                if (QStringView(text).mid(p + 1).startsWith(k) && text.size() > p + 1 + k.size() &&
                    text[p + 1 + k.size()] == u':') {
                    const qsizetype close = text.indexOf(u'}', p);
                    if (close < 0)
                        return false;
                    *at = p;
                    *end = close + 1;
                    *kind = k;
                    *body = text.mid(p + k.size() + 2, close - p - k.size() - 2);
                    return true;
                }
            }
            ++p;
        }
        return false;
    }

    bool resolveEarly(QString &text, qint32 verse, const QString &file, int ln, const QString &baseDir, bool *late)
    {
        static const QStringList kinds = {QStringLiteral("id"),  QStringLiteral("fn"),   QStringLiteral("img"),
                                          QStringLiteral("cmd"), QStringLiteral("link"), QStringLiteral("refrain")};
        qsizetype from = 0, at = 0, end = 0;
        QString kind, body;
        // from moves past each replacement, so inserted markup is never scanned again. {id:...}
        // gets an empty replacement and disappears from the text.
        while (nextInline(text, from, kinds, &at, &end, &kind, &body)) {
            QString repl;
            if (kind == QLatin1String("id")) {
                if (!defineId(body.trimmed(), MakeTag(verse, ttVerse), file, ln))
                    return false;
            } else if (kind == QLatin1String("fn")) {
                // "{fn:a|See note}" becomes <f="REF">[a]</a>, where REF is what the builder's
                // stringRef returns for "See note".
                const qsizetype bar = body.indexOf(u'|');
                if (bar < 0)
                    return fail(file, ln, QStringLiteral("footnote needs CALLER|NOTE"));
                repl = QLatin1String("<f=\"") + builder_.stringRef(body.mid(bar + 1)) + QLatin1String("\">[") +
                       body.left(bar) + QLatin1String("]</a>");
            } else if (kind == QLatin1String("img")) {
                QByteArray bytes;
                QString why;
                // Picture paths resolve from baseDir, the folder of the file being compiled, and
                // the bytes go to the builder through pictureRef.
                if (body.trimmed().isEmpty() || !readSourceFile(QDir(baseDir).filePath(body.trimmed()), &bytes, &why))
                    return fail(file, ln, QStringLiteral("cannot read picture \"%1\": %2").arg(body.trimmed(), why));
                repl = QLatin1String("<image=") + builder_.pictureRef(bytes) + u'>';
            } else if (kind == QLatin1String("cmd")) {
                const qsizetype bar = body.indexOf(u'|');
                // bar < 1 also rejects an empty letter; "{cmd:U|Undo}" becomes
                // <a="Key:CtrlU">Undo</a>.
                if (bar < 1)
                    return fail(file, ln, QStringLiteral("command link needs LETTER|TEXT"));
                repl = QLatin1String("<a=\"Key:Ctrl") + body.left(bar) + QLatin1String("\">") + body.mid(bar + 1) +
                       QLatin1String("</a>");
            } else {
                *late = true; // links and refrains: after every id is known
                // The form stays in the text untouched for resolveLate; from skips past it so the
                // loop goes on.
                from = end;
                continue;
            }
            text.replace(at, end - at, repl);
            from = at + repl.size();
        }
        return true;
    }

    bool resolveLate(QString &text, const QString &file, int ln)
    {
        static const QStringList kinds = {QStringLiteral("link"), QStringLiteral("refrain")};
        qsizetype from = 0, at = 0, end = 0;
        QString kind, body;
        while (nextInline(text, from, kinds, &at, &end, &kind, &body)) {
            // A link's target is the part before the first "|", while a refrain's is its whole
            // body; either one must be "@" plus a defined id.
            QString target = kind == QLatin1String("link") ? body.section(u'|', 0, 0) : body;
            target = target.trimmed();
            if (!target.startsWith(u'@') || !ids_.contains(target.mid(1)))
                return fail(file, ln, QStringLiteral("unknown id \"%1\"").arg(target));
            const qint32 tag = ids_.value(target.mid(1));
            QString repl;
            if (kind == QLatin1String("link")) {
                if (!body.contains(u'|'))
                    return fail(file, ln, QStringLiteral("link needs @id|TEXT"));
                QString request;
                // A block target is requested by its own tag. A verse target is requested as the
                // tag of its block, "#", then the verse tag, so the block opens at that verse.
                if (TagTypeOf(tag) == ttBook) {
                    request = QString::number(tag);
                } else {
                    const qint32 v = TagIndexOf(tag);
                    request = QString::number(MakeTag(builder_.verseBlock(v), ttBook)) + u'#' + QString::number(tag);
                }
                repl = QLatin1String("<a=\"") + request + QLatin1String("\">") + body.section(u'|', 1) +
                       QLatin1String("</a>");
            } else {
                if (TagTypeOf(tag) != ttVerse)
                    return fail(file, ln, QStringLiteral("refrain target \"%1\" is not a verse").arg(target));
                // The verse index is padded to six digits, so verse 42 gives <refrainopt:000042>.
                repl = QStringLiteral("<refrainopt:%1>").arg(TagIndexOf(tag), 6, 10, QLatin1Char('0'));
            }
            text.replace(at, end - at, repl);
            from = at + repl.size();
        }
        return true;
    }

    // Collects the name, blocks, verses and shared strings and pictures, and produces the image in
    // finish.
    BookBuilder builder_;
    bool nameSet_ = false;
    // Id name without "@" mapped to a block or verse tag; it fills as lines are read and is
    // complete only by finish.
    QHash<QString, qint32> ids_;
    QList<Pending> pending_;
    QList<Pending> origins_; // where each verse was written
};

} // namespace

QString EscapeForTerminal(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\')
            out += QLatin1String("\\\\");
        else if (u == u'\n')
            out += QLatin1String("\\n");
        else if (u == u'\r')
            out += QLatin1String("\\r");
        else if (u == u'\t')
            out += QLatin1String("\\t");
        else if (u < 0x20 || (u >= 0x7F && u < 0xA0))
            out += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        else if (c.category() == QChar::Other_Format || c.category() == QChar::Separator_Line ||
                 c.category() == QChar::Separator_Paragraph)
            out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QString DecodeBookSource(const QByteArray &bytes)
{
    // The UTF-16 byte-order mark is cut off before decoding. A UTF-8 one passes through and is
    // removed from the first line by compileText.
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE).decode(QByteArrayView(bytes).sliced(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE).decode(QByteArrayView(bytes).sliced(2));
    return QString::fromUtf8(bytes);
}

bool CompileBookSourceText(const QString &text, const QString &fileName, const QString &baseDir, BookImage *out,
                           QString *error)
{
    // A fresh Compiler per call, so ids, pending verses and the name never carry over between
    // compilations.
    Compiler c;
    if (c.compileText(text, fileName, baseDir, 0) && c.finish(out, fileName))
        return true;
    // error is written only on failure, and only when the caller gave one.
    if (error)
        *error = c.error_;
    return false;
}

bool CompileBookSourceFile(const QString &path, BookImage *out, QString *error)
{
    QByteArray bytes;
    QString why;
    if (!readSourceFile(path, &bytes, &why)) {
        if (error)
            *error = QStringLiteral("%1: cannot read: %2").arg(path, why);
        return false;
    }
    // The path names the file in errors, and its absolute folder resolves includes and pictures.
    return CompileBookSourceText(DecodeBookSource(bytes), path, QFileInfo(path).absolutePath(), out, error);
}

} // namespace qv
