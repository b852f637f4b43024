#pragma once
// Word matching shared by lookup, search parsing and highlighting: the dash
// and apostrophe classes, the "?"/"*" pattern test and the word ordering of
// word completion.
#include <QString>

namespace qv {

// U+002D, U+2012, U+2013, U+2014, U+2015
bool IsDashChar(QChar c);
// U+0027, U+2018, U+2019
bool IsApostropheChar(QChar c);
// The quote characters of search requests: ' " U+2018 U+2019 U+201C U+201D
bool IsQuoteChar(QChar c);
// True when the text holds a dash or an apostrophe.
bool HasDashOrApostrophe(const QString &s);

// One code unit lower-cased the way LowerWord lower-cases each unit of a
// word, for comparing text in place.
inline QChar LowerUnit(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return (u >= u'A' && u <= u'Z') ? QChar(char16_t(u + 32)) : c;
    if (QChar::isSurrogate(u))
        return c;
    return QChar(char16_t(QChar::toLower(char32_t(u))));
}

// True when wrd holds "*" or "?" and is not a lone "*".
bool WildWord(const QString &wrd);

// The pattern test: "?" stands for any one character, "*" for any run;
// apostrophes match any apostrophe, dashes any dash, ASCII letters ignore
// case. Polynomial time whatever the pattern.
bool WildMatch(const QString &check, const QString &pattern);

// Ordering of words for completion lists: lower-cased, apostrophes alike,
// dashes alike; negative, 0 or positive.
int CompareTextSubs(const QString &left, const QString &right);

// First position at or after start where find stands in sear (both compared
// lower-cased, apostrophes and dashes alike); -1 when none. found receives
// the matched part of sear as passed.
int FindFirst(const QString &sear, int start, const QString &find, QString &found);

} // namespace qv
