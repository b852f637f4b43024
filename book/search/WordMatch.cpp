/*
 * Implements the dash and apostrophe classes, the "?"/"*" pattern test, the completion ordering
 * and a case-folded substring search. WildMatch wraps both texts' buffers in a WildMatcher, whose
 * recursive run walks the pattern and records failed (text position, pattern position) pairs in a
 * table made only when a "*" first needs one. CompareTextSubs and FindFirst compare lower-cased
 * copies, treating apostrophes alike and dashes alike.
 */
#include "book/search/WordMatch.h"

#include "book/file/BookRecords.h"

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

bool HasDashOrApostrophe(const QString &s)
{
    for (QChar c : s)
        if (IsDashChar(c) || IsApostropheChar(c))
            return true;
    return false;
}

bool WildWord(const QString &wrd)
{
    // A lone "*" is not treated as a pattern.
    if (wrd == QLatin1String("*"))
        return false;
    return wrd.contains(QLatin1Char('*')) || wrd.contains(QLatin1Char('?'));
}

namespace {

inline bool asciiFoldEqual(QChar a, QChar b)
{
    // Identical units always match; otherwise only ASCII letters match across case, so 'É' and 'é'
    // do not.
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

    // Entry (i, k) set means the pattern from position k cannot match the text from position i.
    bool known(int i, int k) const { return !failed.empty() && failed[size_t(i) * size_t(m) + size_t(k)]; }
    void markFailed(int i, int k)
    {
        if (failed.empty())
            failed.assign(size_t(n + 1) * size_t(m), 0);
        failed[size_t(i) * size_t(m) + size_t(k)] = 1;
    }

    bool run(int start, int k0)
    {
        int p = start;
        bool star = false;
        for (int k = k0; k < m; ++k) {
            const QChar pc = pat[k];
            if (pc == QLatin1Char('?')) {
                // '?' advances without a bounds check; a p past n then fails at the next literal
                // or at the end test.
                ++p;
                continue;
            }
            if (pc == QLatin1Char('*')) {
                // A trailing '*' takes whatever text is left.
                if (k == m - 1)
                    return p <= n;
                star = true;
                continue;
            }
            if (star) {
                // After a '*' each later place holding the next pattern unit is tried as a
                // restart; a failed (i, k) is marked so no other branch retries it, which bounds
                // the work by the table's size.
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
        // A pattern ending in "*?" lets the star absorb extra text: "a*?" matches "abc" with p = 2
        // < 3.
        return p == n || (star && p < n);
    }
};

} // namespace

bool WildMatch(const QString &check, const QString &pattern)
{
    WildMatcher wm{check.constData(), int(check.size()), pattern.constData(), int(pattern.size()), {}};
    return wm.run(0, 0);
}

int CompareTextSubs(const QString &left, const QString &right)
{
    const qsizetype n = qMin(left.size(), right.size());
    // With an empty side the shorter sorts first: "" against "ab" gives -2.
    if (n == 0)
        return int(left.size() - right.size());
    const QString l = LowerWord(left);
    const QString r = LowerWord(right);
    for (qsizetype i = 0; i < n; ++i) {
        const QChar a = l[i], b = r[i];
        // Units equal after lower-casing, or both apostrophes, or both dashes, compare alike; the
        // first other difference decides by unit value.
        if (a == b || (IsApostropheChar(a) && IsApostropheChar(b)) || (IsDashChar(a) && IsDashChar(b)))
            continue;
        return int(a.unicode()) - int(b.unicode());
    }
    // Equal up to the shorter length, the longer word sorts after.
    if (left.size() > right.size())
        return 1;
    if (left.size() < right.size())
        return -1;
    return 0;
}

int FindFirst(const QString &sear, int start, const QString &find, QString &found)
{
    found.clear();
    if (find.isEmpty())
        return -1;
    const QString s = LowerWord(sear);
    const QString f = LowerWord(find);
    // A negative start searches from 0.
    qsizetype from = qMax(start, 0);
    while (from < s.size()) {
        // The lowered first unit of find locates each candidate position; the remaining units are
        // compared one by one.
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
            if (IsApostropheChar(a) && IsApostropheChar(sear[pos + j]))
                continue;
            if (IsDashChar(a) && IsDashChar(sear[pos + j]))
                continue;
            ok = false;
            break;
        }
        if (ok) {
            // found is cut from the original sear, so it keeps the text's own case and marks.
            found = sear.mid(pos, find.size());
            return int(pos);
        }
        from = pos + 1;
    }
    return -1;
}

} // namespace qv
