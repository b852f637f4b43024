/*
 * Matching rules for search words: character classes, length-keeping lowercasing, wildcard
 * matching and substring search. Throughout, the ASCII apostrophe and U+2018/U+2019 count as one
 * character, as do the hyphen and U+2012..U+2015. Because SearchLower keeps every index in place,
 * CompareTextSubs and FindFirstText can read the lowered copy and the original side by side.
 */
#include "book/WordMatch.h"

#include <vector>

namespace qv {

bool IsDashChar(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x2D || (u >= 0x2012 && u <= 0x2015);
}

bool IsApostropheChar(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x27 || u == 0x2018 || u == 0x2019;
}

bool IsQuoteChar(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x27 || u == 0x22 || u == 0x2018 || u == 0x2019 || u == 0x201C || u == 0x201D;
}

// ASCII letters and the units 0xC0..0xFE always count; below 0x100 nothing else does; above it
// only units listed in extra, found by a linear scan.
bool SearchWordLetter(QChar c)
{
    static const char16_t extra[] = {
        0x0100, 0x0101, 0x0102, 0x0103, 0x0113,
        0x0411, 0x041C, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0435, 0x0436, 0x0438, 0x0439, 0x043B,
        0x043C, 0x043D, 0x043E, 0x0440, 0x0441, 0x0442, 0x0443, 0x0446, 0x0448, 0x044C, 0x044E, 0x044F,
        0x05B2, 0x05B5, 0x05B6, 0x05B8, 0x05B9, 0x05BE, 0x05D0, 0x05D1, 0x05D2, 0x05D3, 0x05D4, 0x05D5,
        0x05D7, 0x05D9, 0x05DA, 0x05DC, 0x05DD, 0x05DE, 0x05E2, 0x05E8, 0x05E9, 0x05EA,
        0x0B85, 0x0B86, 0x0B87, 0x0B89, 0x0B8E, 0x0B92, 0x0B95, 0x0B99, 0x0B9A, 0x0BA8, 0x0BA9, 0x0BAF,
        0x0BB0, 0x0BB1, 0x0BB2, 0x0BB5, 0x0BBF, 0x0BC0, 0x0BC1, 0x0BC6, 0x0BC7,
        0x0C02, 0x0C15, 0x0C28, 0x0C2E, 0x0C30, 0x0C32, 0x0C38, 0x0C39, 0x0C3E, 0x0C3F, 0x0C41, 0x0C42,
        0x0C47, 0x0C48, 0x0C4B,
        0x3002, 0x3042, 0x3044, 0x3046, 0x304B, 0x304C, 0x304F, 0x3055, 0x3057, 0x3064, 0x3068, 0x3075,
        0x307E, 0x307F, 0x3082, 0x3085, 0x308A,
        0x4E0E, 0x4E38, 0x4E3B, 0x4EAB, 0x4F60, 0x5149, 0x5206, 0x540C, 0x5728, 0x591C, 0x5982, 0x5B89,
        0x5DB7, 0x5EB7, 0x5FC3, 0x613F, 0x65B9, 0x65E0, 0x6726, 0x6C34, 0x6D41, 0x6DD9, 0x7075, 0x7231,
        0x7684, 0x7942, 0x795D, 0x798F, 0x89C1, 0x8BBA, 0x90A3, 0x91CC, 0x9ED1,
    };
    const char16_t u = c.unicode();
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xFE))
        return true;
    if (u < 0x100)
        return false;
    for (char16_t e : extra)
        if (e == u)
            return true;
    return false;
}

bool HasDashOrApostrophe(const QString &s)
{
    for (QChar c : s)
        if (IsDashChar(c) || IsApostropheChar(c))
            return true;
    return false;
}

// Lowers one UTF-16 unit at a time, so the result keeps the input's length. A valid surrogate pair
// is lowered as one code point and written back only when the result still needs a pair; otherwise
// the pair stays as it was.
QString SearchLower(const QString &s)
{
    QString out(s);
    QChar *d = out.data();
    const qsizetype n = out.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = d[i];
        if (c.isHighSurrogate() && i + 1 < n && d[i + 1].isLowSurrogate()) {
            const char32_t cp = QChar::surrogateToUcs4(c, d[i + 1]);
            const char32_t lo = QChar::toLower(cp);
            if (QChar::requiresSurrogates(lo)) {
                d[i] = QChar(QChar::highSurrogate(lo));
                d[i + 1] = QChar(QChar::lowSurrogate(lo));
            }
            ++i;
            continue;
        }
        d[i] = c.toLower();
    }
    return out;
}

// A lone "*" is not wild; any other word with "*" or "?" is, e.g. "f*h" or "?".
bool WildWord(const QString &wrd)
{
    if (wrd == QLatin1String("*"))
        return false;
    return wrd.contains(QLatin1Char('*')) || wrd.contains(QLatin1Char('?'));
}

namespace {

// Folds ASCII letters only: "A" equals "a", but two different non-ASCII letters never match, even
// if they differ only in case.
inline bool asciiFoldEqual(QChar a, QChar b)
{
    if (a == b)
        return true;
    char16_t x = a.unicode(), y = b.unicode();
    if (x >= 'A' && x <= 'Z')
        x = char16_t(x + 32);
    if (y >= 'A' && y <= 'Z')
        y = char16_t(y + 32);
    return x == y && x >= 'a' && x <= 'z';
}

// The matcher walks the pattern left to right; after a "*" it tries each
// place where the next pattern character stands. Places already known to
// fail are remembered, so no (place, pattern position) pair is tried twice.
struct WildMatcher {
    const QChar *c;
    int n;
    const QChar *pat;
    int m;
    std::vector<unsigned char> failed; // (n + 1) * m, made on first need

    bool known(int i, int k) const
    {
        return !failed.empty() && failed[size_t(i) * size_t(m) + size_t(k)];
    }
    void markFailed(int i, int k)
    {
        if (failed.empty())
            failed.assign(size_t(n + 1) * size_t(m), 0);
        failed[size_t(i) * size_t(m) + size_t(k)] = 1;
    }

    // "?" takes one unit without a bound check; an overrun later fails both the p >= n test and p
    // == n. After a "*", each later place holding exactly the next literal is tried by recursion
    // with star cleared, and a failed (place, position) pair is marked so other paths skip it.
    bool run(int start, int k0)
    {
        int p = start;
        bool star = false;
        for (int k = k0; k < m; ++k) {
            const QChar pc = pat[k];
            if (pc == QLatin1Char('?')) {
                ++p;
                continue;
            }
            if (pc == QLatin1Char('*')) {
                if (k == m - 1)
                    return p <= n;
                star = true;
                continue;
            }
            if (star) {
                for (int i = p; i < n; ++i) {
                    if (c[i] != pc || known(i, k))
                        continue;
                    if (run(i, k))
                        return true;
                    markFailed(i, k);
                }
                return false;
            }
            if (p >= n)
                return false;
            const QChar cc = c[p];
            if (IsApostropheChar(pc)) {
                if (!IsApostropheChar(cc))
                    return false;
            } else if (IsDashChar(pc)) {
                if (!IsDashChar(cc))
                    return false;
            } else if (!asciiFoldEqual(cc, pc)) {
                return false;
            }
            ++p;
        }
        // Reached with star set only when no literal followed the star, e.g. "*?" against "ab"
        // leaves p at 1 and matches any text of at least one unit.
        return p == n || (star && p < n);
    }
};

} // namespace

// For "f*h" against "faith": "f" matches at 0, the star is noted, "h" is found at 4, and run(4, 2)
// ends with p == 5 == n, so the result is true.
bool WildMatch(const QString &check, const QString &pattern)
{
    WildMatcher wm{check.constData(), int(check.size()), pattern.constData(), int(pattern.size()), {}};
    return wm.run(0, 0);
}

// An empty side gives the length difference. Otherwise both sides are lowered and compared unit by
// unit, with apostrophes equal to each other and dashes equal to each other. The result is the
// first code-unit difference, or 1/-1 by length when one side is a prefix; "Lord's" and "lord’s"
// give 0.
int CompareTextSubs(const QString &left, const QString &right)
{
    const qsizetype n = qMin(left.size(), right.size());
    if (n == 0)
        return int(left.size() - right.size());
    const QString l = SearchLower(left);
    const QString r = SearchLower(right);
    for (qsizetype i = 0; i < n; ++i) {
        const QChar a = l[i], b = r[i];
        if (a == b || (IsApostropheChar(a) && IsApostropheChar(b)) || (IsDashChar(a) && IsDashChar(b)))
            continue;
        return int(a.unicode()) - int(b.unicode());
    }
    if (left.size() > right.size())
        return 1;
    if (left.size() < right.size())
        return -1;
    return 0;
}

// Case is ignored through SearchLower, and candidates are places holding find's first lowered unit
// exactly. found gets the matched slice of sear in its own case. An empty find or no match gives
// -1 with found empty.
int FindFirstText(const QString &sear, int start, const QString &find, QString &found)
{
    found.clear();
    if (find.isEmpty())
        return -1;
    const QString s = SearchLower(sear);
    const QString f = SearchLower(find);
    qsizetype from = qMax(start, 0);
    while (from < s.size()) {
        const qsizetype pos = s.indexOf(f[0], from);
        if (pos < 0)
            return -1;
        bool ok = true;
        for (qsizetype j = 0; j < f.size(); ++j) {
            if (pos + j >= s.size()) {
                ok = false;
                break;
            }
            const QChar a = f[j];
            if (a == s[pos + j])
                continue;
            // Reads the original sear; lowering kept positions, so pos + j indexes both strings.
            if (IsApostropheChar(a) && IsApostropheChar(sear[pos + j]))
                continue;
            if (IsDashChar(a) && IsDashChar(sear[pos + j]))
                continue;
            ok = false;
            break;
        }
        if (ok) {
            found = sear.mid(pos, find.size());
            return int(pos);
        }
        from = pos + 1;
    }
    return -1;
}

} // namespace qv
