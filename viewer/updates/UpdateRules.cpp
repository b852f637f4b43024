/*
 * Implements the status check's pure rules: version comparison, the due test, the record's time
 * stamps, parsing of the server's size-and-name lists, and ApplyCheckAnswers. ApplyCheckAnswers
 * merges one round of answers into the record's attributes. The notices live in the attribute
 * "Status" as a list separated by ", ". While it works, ApplyCheckAnswers keeps that list with a
 * leading ", ", so each notice can be added or removed as ", notice", and the prefix is cut off at
 * the end. Only the record's value list and attr map are changed; the caller supplies the clock,
 * the version and the local file sizes.
 */
#include "viewer/updates/UpdateRules.h"

#include "foundation/IniStrings.h"

#include <QUrl>

namespace qv::updates {

namespace {

const QString kStatusAttr = QStringLiteral("Status");

// The number before the first "." of text, or nothing.
std::optional<int> leadingNumber(const QString &text)
{
    // Without a "." the whole text is taken, because left(-1) returns the full string. Only ASCII
    // digits pass, so "3a" or a sign gives nothing, and toInt can still fail on overflow.
    const QString part = text.left(text.indexOf(QLatin1Char('.')));
    if (part.isEmpty())
        return std::nullopt;
    for (QChar c : part)
        if (!c.isDigit() || c.unicode() > 0x7F)
            return std::nullopt;
    bool ok = false;
    const int n = part.toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// Appends ", notice" unless the text unless occurs anywhere in status. Callers pass the notice
// itself or a word inside it ("HYX"), so a notice is not added twice.
void addNotice(QString &status, const QString &notice, const QString &unless)
{
    if (!status.contains(unless))
        status += QStringLiteral(", ") + notice;
}

void dropNotice(QString &status, const QString &notice)
{
    // Removes every occurrence of ", notice". This also catches the first notice only because the
    // working status starts with ", ".
    status.remove(QStringLiteral(", ") + notice);
}

} // namespace

int CheckVersion(const QString &own, const QString &available)
{
    // The two dots give each text a split point. "3" becomes "3..", which has major 3 and an empty
    // minor, so the result is 1.
    QString mine = own + QStringLiteral("..");
    QString server = available + QStringLiteral("..");
    if (mine.startsWith(QLatin1Char('v')))
        mine.remove(0, 1);
    // Only the server's text may carry "Version: "; for the own version, only a leading "v" is
    // dropped.
    if (server.startsWith(QLatin1String("Version: ")))
        server.remove(0, 9);
    if (server.startsWith(QLatin1Char('v')))
        server.remove(0, 1);
    const std::optional<int> ownMajor = leadingNumber(mine);
    const std::optional<int> serverMajor = leadingNumber(server);
    if (!ownMajor || !serverMajor)
        return 1;
    mine.remove(0, mine.indexOf(QLatin1Char('.')) + 1);
    server.remove(0, server.indexOf(QLatin1Char('.')) + 1);
    const std::optional<int> ownMinor = leadingNumber(mine);
    const std::optional<int> serverMinor = leadingNumber(server);
    if (!ownMinor || !serverMinor)
        return 1;
    // Only major and minor are compared, as numbers. Own "v3.12" against server "3.9" gives 0, and
    // "3.9.1" against "3.9.4" also gives 0.
    if (*ownMajor < *serverMajor || (*ownMajor == *serverMajor && *ownMinor < *serverMinor))
        return 2;
    return 0;
}

QString StatusTimeText(const QDateTime &local)
{
    // The reader strips the "Z" again, so the stored time stays in local clock time in both
    // directions.
    return local.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")) + QLatin1Char('Z');
}

QDateTime StatusTimeFromText(const QString &text)
{
    QString t = text.trimmed();
    if (t.endsWith(QLatin1Char('Z')))
        t.chop(1);
    // Tries the form with milliseconds first, then plain ISO. A valid result is rebuilt from its
    // date and time, so it compares as local time.
    QDateTime when = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!when.isValid())
        when = QDateTime::fromString(t, Qt::ISODate);
    if (when.isValid())
        when = QDateTime(when.date(), when.time()); // clock time, whatever zone the text named
    return when;
}

bool StatusCheckDue(const IniString &record, const QDateTime &now, const QString &version)
{
    QDateTime due;
    // Only a record with exactly one value has a time. With no value, several values or an
    // unreadable one, due is set ten days back and the check is due. A time stored at noon on day
    // 0 keeps the check off until noon on day 10, inclusive, as long as Version matches.
    if (record.value.size() == 1)
        due = StatusTimeFromText(record.value.first()).addDays(10);
    if (!due.isValid())
        due = now.addDays(-10);
    const bool sameVersion =
        record.attr.contains(QStringLiteral("Version")) && record.attr.value(QStringLiteral("Version")) == version;
    return !(sameVersion && now <= due);
}

QString RemoveNotice(const QString &status, const QString &notice)
{
    // Example: removing "New version" from "New version, New books" gives ", New version, New
    // books", then ", New books", then "New books". Removing the only notice leaves an empty text.
    QString s = QStringLiteral(", ") + status;
    dropNotice(s, notice);
    if (s.size() > 1)
        s.remove(0, 2);
    return s;
}

QString StoredBookList(const QString &answer)
{
    QString s = answer;
    s.remove(QLatin1Char('\r'));
    s.replace(QLatin1Char('\n'), QLatin1Char('|'));
    return s;
}

bool PlainFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QLatin1Char('/') || c == QLatin1Char('\\') ||
            c == QLatin1Char(':'))
            return false;
    }
    // Rejects ".." anywhere in the name, as in "a..b", on top of the separators and control
    // characters checked per character.
    return !name.contains(QLatin1String(".."));
}

QList<SizedName> SizeNameLines(const QString &answer)
{
    QList<SizedName> out;
    QString text = answer;
    // A lone carriage return ends a line too; with a line feed it leaves an empty one.
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Splits at the first blank only, so a name may itself contain blanks: "1024 my file.hyx"
        // gives 1024 and "my file.hyx".
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        if (blank < 0)
            continue;
        SizedName e;
        if (!SizeFromText(line.left(blank), e.size))
            continue;
        e.name = line.mid(blank + 1);
        out << e;
    }
    return out;
}

QList<HyxListEntry> HyxList(const QString &answer)
{
    QList<HyxListEntry> out;
    for (const SizedName &e : SizeNameLines(answer))
        if (PlainFileName(e.name))
            out << e;
    return out;
}

bool SizeFromText(const QString &text, qint64 &size)
{
    if (text.isEmpty())
        return false;
    // Only ASCII digits pass, so signs and blanks fail. toLongLong still fails on a number too
    // large for qint64, and size is overwritten even then.
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    bool ok = false;
    size = text.toLongLong(&ok);
    return ok;
}

bool SameHyxSize(qint64 server, qint64 local)
{
    // A missing local file (-1) never matches. Otherwise three bytes either way count as equal: a
    // server size of 1000 matches local sizes from 997 to 1003.
    return local >= 0 && server >= local - 3 && server <= local + 3;
}

void ApplyCheckAnswers(IniString &record, const CheckAnswers &answers, const QString &version, const QDateTime &now,
                       const std::function<qint64(const QString &name)> &localSize)
{
    const QString oldStatus = record.attr.value(kStatusAttr);
    // The leading ", " lets the helpers match ", notice" for the first notice too, and mid(2)
    // strips it at the end. No earlier notices start an empty status.
    QString status = oldStatus.isEmpty() ? QString() : QStringLiteral(", ") + oldStatus;
    const QString newVersion = QString::fromLatin1(kNewVersion);
    const QString newBooks = QString::fromLatin1(kNewBooks);

    // Version and Software change only when the version request succeeded. A result of 1
    // (unreadable) neither adds nor drops "New version", so an earlier notice stays.
    if (answers.version) {
        record.attr.insert(QStringLiteral("Version"), version);
        const int r = CheckVersion(version, *answers.version);
        record.attr.insert(QStringLiteral("Software"), r == 2 ? QStringLiteral("update") : QStringLiteral("current"));
        if (r == 2)
            addNotice(status, newVersion, newVersion);
        else if (r == 0)
            dropNotice(status, newVersion);
    }

    if (answers.books) {
        // The answer is compared in its stored form, so CR LF against LF line ends do not count as
        // a change.
        const bool changed = StoredBookList(*answers.books) != record.attr.value(QStringLiteral("books"));
        const QString result = changed ? QStringLiteral("update") : QStringLiteral("current");
        if (changed)
            addNotice(status, newBooks, newBooks);
        else
            dropNotice(status, newBooks);
        // newbooks is set only when it is absent or "current", so an earlier "update" stays even
        // when the list now matches. The status notice, in contrast, follows the latest
        // comparison.
        const QString key = QStringLiteral("newbooks");
        // An "update" stays until the user has looked at the book list.
        if (!record.attr.contains(key) || record.attr.value(key) == QLatin1String("current"))
            record.attr.insert(key, result);
    }

    if (answers.hyx) {
        for (const HyxListEntry &e : HyxList(*answers.hyx)) {
            // One differing or missing file is enough. The notice is not added when any text
            // containing "HYX" is already present.
            if (!SameHyxSize(e.size, localSize(e.name))) {
                addNotice(status, QString::fromLatin1(kNewHyx), QStringLiteral("HYX"));
                break;
            }
        }
        // newhyx follows the status text rather than this round's sizes, so an earlier HYX notice
        // keeps it at "update" even when every size now matches.
        record.attr.insert(QStringLiteral("newhyx"), status.contains(QLatin1String("HYX")) ? QStringLiteral("update")
                                                                                           : QStringLiteral("current"));
    }

    // The check time is stored only when all three requests answered; otherwise the earlier time
    // stays in the record.
    if (answers.version && answers.books && answers.hyx)
        record.value = QStringList{StatusTimeText(now)};
    record.attr.insert(kStatusAttr, status.mid(2));
}

QString UpdateCaption(const QString &status)
{
    QString caption = QStringLiteral("Quorvellanthine");
    // Example: "New books" gives "Quorvellanthine -- New books PENDING".
    if (!status.isEmpty())
        caption += QStringLiteral(" -- ") + status + QStringLiteral(" PENDING");
    return caption;
}

QStringList UpdateTabParagraphs(const QString &status, const QString &base, bool sharedInstall)
{
    QStringList out;
    // Notices are recognised by substrings: "version" matches "New version", "book" matches "New
    // books", and "HYX" matches the hymn-resource notice.
    if (status.contains(QLatin1String("version"))) {
        const QString page = sharedInstall ? QStringLiteral("installWin.html?QuorvellanthineWin.exe")
                                           : QStringLiteral("installWin.html?QuorvellanthineWin-User.exe");
        const QUrl url(base);
        QString shown = url.host();
        if (url.port() > 0)
            shown += QLatin1Char(':') + QString::number(url.port());
        out << QStringLiteral("<P><b>\"New version\"</b> -- there is a new update to Quorvellanthine for your "
                              "device.  Please download and install the update from <a=\"") +
                   base + page + QStringLiteral("\">") + shown + QLatin1Char('/') + page +
                   QStringLiteral("</a> at your earliest convenience.");
    }
    if (status.contains(QLatin1String("book")))
        out << QStringLiteral(
            "<P><b>\"New books\"</b> -- there are new (or updated) books on the <a=\"Key:CtrlU\">Customization</a> "
            "panel, click the <b>Available Files</b> button (bottom of panel).  Check them out to see if they might "
            "be helpful.  You don't have to download them -- the act of checking will clear the notification.");
    if (status.contains(QLatin1String("HYX")))
        out << QStringLiteral(
            "<P><b>\"New HYX information\"</b> -- there are new updates in HYX web links and/or license information.  "
            "Use <a=\"Key:CtrlU\">Customization</a> panel, click the <b>Update Links & \u00a9s</b> button (on the "
            "blue HYX panel) to update this reference information.");
    return out;
}

} // namespace qv::updates
