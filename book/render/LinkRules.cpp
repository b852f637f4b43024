/*
 * Decides what following a link does, from the link text and the list of open books. DispatchLink
 * is the entry point. ParseLink extracts the target, and file, web, command and book links are
 * then told apart in that order. For a book link, ChooseBook picks the receiving book, and
 * MissingBookMessage supplies the text when none fits. The address checks validate web and file
 * targets from outside, and the style functions at the end find link and marked items among a
 * view's item styles for jump numbers and N/P stepping.
 */
#include "book/render/LinkRules.h"

#include "book/file/Book.h"
#include "book/hymn/HymnData.h"
#include "foundation/IniStrings.h"
#include "foundation/RichViewConsts.h"

#include <QFileInfo>
#include <QUrl>

namespace qv::links {

namespace {

// LinkID up to and including its second "_": "_" + abbreviation + "_".
QString linkIdHead(const Book &bk)
{
    // With fewer than two "_" in LinkID the whole LinkID is used; e.g. "_ABC_2" gives "_ABC_".
    const qsizetype second = bk.LinkID.indexOf(u'_', bk.LinkID.indexOf(u'_') + 1);
    return second < 0 ? bk.LinkID : bk.LinkID.left(second + 1);
}

bool namesAbbreviation(const QString &link, const Book &bk)
{
    // The link must start with "vellik" plus that head and contain ":FromJS" somewhere.
    return link.startsWith(QLatin1String("vellik") + linkIdHead(bk)) && link.contains(QLatin1String(":FromJS"));
}

} // namespace

QString ParseLink(const QString &link, bool *ext)
{
    QString r = link;
    // For a book link the argument is the text between the first two double quotes in the link,
    // else the first two single quotes, else after "FromJS(" up to the last ")"; a missing closing
    // quote takes the rest. E.g. vellik_X_:FromJS("12:3") gives 12:3.
    if (r.startsWith(QLatin1String("vellik")) && r.contains(QLatin1String("FromJS("))) {
        auto between = [&r](QChar q) {
            const qsizetype a = r.indexOf(q);
            const qsizetype b = r.indexOf(q, a + 1);
            return r.mid(a + 1, b < 0 ? -1 : b - a - 1);
        };
        if (r.contains(u'"')) {
            r = between(u'"');
        } else if (r.contains(u'\'')) {
            r = between(u'\'');
        } else {
            const QString after = r.mid(r.indexOf(QLatin1String("FromJS(")) + 7);
            const qsizetype close = after.lastIndexOf(u')');
            r = close < 0 ? QString() : after.left(close);
        }
    } else if (!r.startsWith(QLatin1String("http")) && !r.startsWith(QLatin1String("exthttp")) &&
               !r.startsWith(QLatin1String("file"))) {
        r.clear();
    }
    // ext is judged on the result, so a book link whose argument is itself a web or file address
    // also sets it.
    if (ext)
        *ext = r.startsWith(QLatin1String("http")) || r.startsWith(QLatin1String("exthttp")) ||
               r.startsWith(QLatin1String("file"));
    return r;
}

bool CommandLink(const QString &target, QChar *letter, QChar *extra)
{
    // The letter is the 9th character, right after "Key:Ctrl"; e.g. "Key:CtrlS" gives S with a
    // null extra, and "Key:CtrlO2" gives O and 2. Characters after the 10th are ignored.
    if (!target.startsWith(QLatin1String("Key:Ctrl")) || target.size() < 9)
        return false;
    const QChar l = target.at(8);
    if (!QStringLiteral("ORSUIH").contains(l))
        return false;
    *letter = l;
    *extra = target.size() > 9 ? target.at(9) : QChar();
    return true;
}

bool BookMatch(const QString &link, const Book &bk, const QList<Book *> &books)
{
    const QString abbr = QLatin1Char('_') + bk.abbreviation() + QLatin1Char('_');
    // If bk's non-empty id appears in the link, it matches. Otherwise the link is refused only
    // when another open book with an id has both that id and its own "_abbreviation_" in the link,
    // so a link carrying no id matches any book with the abbreviation.
    if (!link.startsWith(QLatin1String("vellik_")) || !link.contains(QLatin1String(":FromJS(")) || !link.contains(abbr))
        return false;
    if (!bk.id.isEmpty() && link.contains(bk.id))
        return true;
    for (const Book *o : books) {
        if (!o || o == &bk || o->id.isEmpty())
            continue;
        if (link.contains(o->id) && link.contains(QLatin1Char('_') + o->abbreviation() + QLatin1Char('_')))
            return false;
    }
    return true;
}

Book *ChooseBook(const QString &link, const QList<Book *> &books, Book *panelBook, Book *bookTagBook)
{
    // Walks books once: an exact LinkID prefix returns at once, while the first abbreviation match
    // is kept in case nothing matches exactly.
    Book *chosen = nullptr;
    for (Book *b : books) {
        if (!b)
            continue;
        if (link.startsWith(QLatin1String("vellik") + b->LinkID + QLatin1String(":FromJS")))
            return b;
        if (!chosen && namesAbbreviation(link, *b))
            chosen = b;
    }
    if (chosen)
        return chosen;
    // The panel's book is taken without checking the link; bookTagBook only when the link names
    // its abbreviation.
    if (panelBook)
        return panelBook;
    if (bookTagBook && namesAbbreviation(link, *bookTagBook))
        return bookTagBook;
    return nullptr;
}

QString MissingBookMessage(const QString &link)
{
    QString p;
    // The name is the text between the first two "_" of the link, or up to its end when there is
    // no second; it is empty when the link has no "_".
    const qsizetype a = link.indexOf(u'_');
    if (a >= 0) {
        const qsizetype b = link.indexOf(u'_', a + 1);
        p = link.mid(a + 1, b < 0 ? -1 : b - a - 1);
    }
    return QLatin1String("Unable to locate '") + p +
           QLatin1String("', please open the resource and try the link again.");
}

bool OpenInside(const QString &url, OpenType force, bool extBrowserOverride)
{
    // otExternal always gives false; otLogic opens inside unless overridden, or unless the address
    // is a video watch address or starts with "exthttp".
    if (force == OpenType::otInternal)
        return true;
    return force == OpenType::otLogic && !extBrowserOverride && !url.startsWith(QLatin1String(kVideoWatchPrefix)) &&
           !url.startsWith(QLatin1String("exthttp"));
}

QString WebShortName(const QString &url)
{
    QString s = url;
    const qsizetype q = s.indexOf(u'?');
    if (q >= 0)
        s.truncate(q);
    const qsizetype slash = s.lastIndexOf(u'/');
    return slash >= 0 ? s.mid(slash + 1) : s;
}

std::unique_ptr<IniString> WebRecord(const QString &url)
{
    auto rec = std::make_unique<IniString>(QStringLiteral("Web"));
    const QString shortName = WebShortName(url);
    rec->attr.insert(QStringLiteral("Name"), QLatin1String("Web~") + shortName);
    rec->attr.insert(QStringLiteral("ShortName"), shortName);
    rec->attr.insert(QStringLiteral("url"), url);
    return rec;
}

bool SafeWebAddress(const QString &url, QUrl *out)
{
    QString s = url;
    // One leading "ext" is removed so "exthttp" addresses pass. The prefix test requires a
    // lowercase scheme and "://", StrictMode parsing rejects malformed text, and the parsed scheme
    // and a non-empty host are checked again. out is left untouched on failure.
    if (s.startsWith(QLatin1String("ext")))
        s.remove(0, 3);
    if (!s.startsWith(QLatin1String("http://")) && !s.startsWith(QLatin1String("https://")))
        return false;
    const QUrl u(s, QUrl::StrictMode);
    if (!u.isValid() || (u.scheme() != QLatin1String("http") && u.scheme() != QLatin1String("https")) ||
        u.host().isEmpty())
        return false;
    if (out)
        *out = u;
    return true;
}

bool ExternalFileAddress(const QString &fileLink, QUrl *out)
{
    if (!fileLink.startsWith(QLatin1String("file:")))
        return false;
    QString path;
    const QUrl u(fileLink);
    // A valid local-file URL is converted directly; otherwise the text after "file:" is used, with
    // each leading "///" shortened by two slashes and a remaining "//" cut to "/"; e.g. "////x"
    // becomes "/x".
    if (u.isValid() && u.isLocalFile() && !u.toLocalFile().isEmpty()) {
        path = u.toLocalFile();
    } else {
        path = fileLink.mid(5);
        while (path.startsWith(QLatin1String("///")))
            path.remove(0, 2);
        if (path.startsWith(QLatin1String("//")))
            path.remove(0, 1);
    }
    const QFileInfo fi(path);
    // canonicalFilePath is empty for a missing file and resolves links, so the regular-file and
    // type checks apply to the real target.
    const QString canonical = fi.canonicalFilePath();
    if (canonical.isEmpty())
        return false;
    const QFileInfo real(canonical);
    if (!real.isFile())
        return false;
    static const QStringList documents = {QStringLiteral("pdf"), QStringLiteral("txt"), QStringLiteral("rtf"),
                                          QStringLiteral("odt"), QStringLiteral("doc"), QStringLiteral("docx"),
                                          QStringLiteral("csv")};
    // Media and pictures are judged by hymn::IsMediaOrPicture on the full path; document types by
    // their lower-cased suffix.
    if (!hymn::IsMediaOrPicture(canonical) && !documents.contains(real.suffix().toLower()))
        return false;
    if (out)
        *out = QUrl::fromLocalFile(canonical);
    return true;
}

LinkAction DispatchLink(const QString &link, const QList<Book *> &books, Book *panelBook, Book *bookTagBook)
{
    LinkAction a;
    // An empty link, a web target failing SafeWebAddress, or a target ParseLink emptied all give
    // kind None. File targets are not checked here.
    if (link.isEmpty())
        return a;
    const QString target = ParseLink(link);
    if (target.startsWith(QLatin1String("file:"))) {
        a.kind = LinkAction::File;
        a.target = target;
        return a;
    }
    if (target.startsWith(QLatin1String("http")) || target.startsWith(QLatin1String("exthttp"))) {
        if (SafeWebAddress(target, nullptr)) {
            a.kind = LinkAction::Web;
            a.target = target;
        }
        return a;
    }
    // Command links are only tried after file and web targets, and anything still non-empty is
    // treated as a book request.
    if (CommandLink(target, &a.letter, &a.extra)) {
        a.kind = LinkAction::Command;
        a.target = target;
        return a;
    }
    if (target.isEmpty())
        return a;
    a.target = target;
    // ChooseBook receives the raw link, not the parsed target, because it matches on the "vellik"
    // prefix.
    a.book = ChooseBook(link, books, panelBook, bookTagBook);
    if (a.book) {
        a.kind = LinkAction::BookRequest;
    } else {
        a.kind = LinkAction::Missing;
        a.message = MissingBookMessage(link);
    }
    return a;
}

bool IsLinkStyle(int style)
{
    // E.g. 8, 17 and 26 are link styles; 98 has remainder 8 but is excluded by the bound.
    return style >= 0 && style < 90 && style % 9 == 8;
}

bool IsFollowableLink(int style, bool showHidden)
{
    if (!IsLinkStyle(style))
        return false;
    // Styles 44 and 53 are followable only when showHidden is set.
    return (style != 44 && style != 53) || showHidden;
}

int JumpNumber(const QList<int> &styles, int current)
{
    if (current < 0 || current >= styles.size() || !IsLinkStyle(styles[current]))
        return -1;
    // Counts link items from 0 through current; e.g. styles 8, 0, 17 with current 2 give 1.
    int n = 0;
    for (int i = 0; i <= current; ++i)
        if (IsLinkStyle(styles[i]))
            ++n;
    return n - 1;
}

int StepToMarked(const QList<int> &styles, int current, bool forward, bool showHidden)
{
    const int n = int(styles.size());
    if (n == 0 || current < 0 || current >= n)
        return -1;
    // Visits every other item once, wrapping around; e.g. with 4 items, current 1 and forward, it
    // tries items 2, 3 and 0.
    for (int k = 1; k < n; ++k) {
        const int i = forward ? (current + k) % n : (current - k + n) % n;
        const int s = styles[i];
        // A link that is not followable is skipped even when highlighted or bold, because TextAttr
        // is consulted only for non-link styles.
        if (IsLinkStyle(s)) {
            if (IsFollowableLink(s, showHidden))
                return i;
            continue;
        }
        const TextAttr a = TextAttr::Create(s);
        if (a.hilight || a.bold)
            return i;
    }
    return -1;
}

} // namespace qv::links
