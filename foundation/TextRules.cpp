/*
 * These are small text checks and rewrites: font-size nudging, ampersand escaping,
 * control-character tests, closing of unmatched bidirectional controls, and zero-width spaces in
 * long unbroken runs. Each function works only on its arguments. The direction functions keep a
 * stack of open controls, and the break function counts code units since the last break
 * opportunity.
 */
#include "foundation/TextRules.h"

#include <QList>

namespace qv {

double FontSizeRule(double size)
{
    return (size >= 11.99 && size <= 12.01) ? 11.98 : size;
}

QString DoubleAmpersands(const QString &text)
{
    QString s = text;
    s.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return s;
}

bool IsControlCharacter(QChar c, TabIs tab)
{
    const char16_t u = c.unicode();
    // A tab depends only on the caller's choice; it is handled before the range test would count
    // it as a C0 control.
    if (u == u'\t')
        return tab == TabIs::Control;
    return u < 0x20 || u == 0x7f || u == 0x2028 || u == 0x2029;
}

bool HoldsControlCharacter(QStringView text, TabIs tab)
{
    for (const QChar c : text) {
        if (IsControlCharacter(c, tab))
            return true;
    }
    return false;
}

namespace {

constexpr char16_t kLRE = 0x202A, kRLE = 0x202B, kPDF = 0x202C, kLRO = 0x202D, kRLO = 0x202E;
constexpr char16_t kLRI = 0x2066, kRLI = 0x2067, kFSI = 0x2068, kPDI = 0x2069;

bool isDirectionControl(char16_t c)
{
    return (c >= kLRE && c <= kRLO) || (c >= kLRI && c <= kPDI);
}

} // namespace

bool HasDirectionControls(QStringView text)
{
    for (const QChar c : text) {
        if (isDirectionControl(c.unicode()))
            return true;
    }
    return false;
}

QString ClosingDirectionMarks(QStringView text)
{
    // The open entries, innermost last: false an embedding or override,
    // true an isolate.
    QList<bool> open;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c == kLRE || c == kRLE || c == kLRO || c == kRLO) {
            open.append(false);
        } else if (c == kLRI || c == kRLI || c == kFSI) {
            open.append(true);
        } else if (c == kPDF) {
            // Ends the innermost embedding, never one outside an open isolate.
            if (!open.isEmpty() && !open.last())
                open.removeLast();
        } else if (c == kPDI) {
            // Ends the innermost isolate and everything opened inside it.
            const qsizetype iso = open.lastIndexOf(true);
            if (iso >= 0)
                open.resize(iso);
        } else if (c == 0x2029) {
            open.clear(); // a paragraph ends them all
        }
    }
    QString marks;
    // The stack is walked from the top so the innermost opening is closed first. For example, LRE
    // then RLI left open gives PDI then PDF.
    for (qsizetype i = open.size() - 1; i >= 0; --i)
        marks += QChar(open[i] ? kPDI : kPDF);
    return marks;
}

QString WithDirectionsClosed(const QString &text)
{
    if (!HasDirectionControls(text))
        return text;
    return text + ClosingDirectionMarks(text);
}

namespace {

bool offersBreak(QChar c)
{
    return c.isSpace() || c == u'-' || c == QChar(0x200B) || c == QChar(0x2010) || c == QChar(0x2013) ||
           c == QChar(0x2014);
}

} // namespace

QString WithBreakOpportunities(const QString &text, int longest)
{
    // A longest under 2 is ignored, and text no longer than longest cannot hold a run that is too
    // long.
    if (text.size() <= longest || longest < 2)
        return text;
    QString out;
    int run = 0;
    qsizetype copied = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (offersBreak(c)) {
            run = 0;
            continue;
        }
        // The zero-width space goes before the character that follows longest unbroken units. With
        // longest 64, a 70-unit word gets it before unit 64. A low surrogate or a mark pushes it
        // to the next character, so a run can go a little past longest.
        if (run >= longest && !c.isLowSurrogate() && !c.isMark()) {
            if (out.isEmpty())
                out.reserve(text.size() + text.size() / longest + 1);
            out += QStringView(text).mid(copied, i - copied);
            out += QChar(0x200B);
            copied = i;
            run = 0;
        }
        ++run;
    }
    // No space was inserted, so the input itself is returned rather than a rebuilt string.
    if (out.isEmpty())
        return text;
    out += QStringView(text).mid(copied);
    return out;
}

} // namespace qv
