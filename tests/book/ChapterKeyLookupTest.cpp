// The chapter keys a typed book name stands for, found through the sorted
// folded keys, against the plain scan of every key the lookup once was.
#include "book/file/Book.h"
#include "book/file/BookLoad.h"
#include "book/search/BookNames.h"
#include "book/search/WordMatch.h"
#include "tests/support/lib/SampleBooks.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

using namespace qv;

namespace {

// Every key scanned: it ends in the chapter and starts (case-blind) with an
// alias and a space; else the first that ends in it and starts with the name.
QStringList scanBooks(const QString &name, const QStringList &chapters, int flags)
{
    QStringList result;
    qsizetype cut = name.size();
    while (cut > 0 && IsAsciiDigit(name[cut - 1]))
        --cut;
    QString d = name.mid(cut);
    const QString n = name.left(cut).trimmed();
    if (n.isEmpty())
        return result;
    if (!d.isEmpty())
        d.prepend(QLatin1Char(' '));
    QStringList candidates;
    const QString lower = LowerWord(n);
    if ((flags & kFlagBibleNames) && BibleBookNames().names.contains(lower))
        candidates = BibleBookNames().aliases.at(BibleBookNames().names.value(lower));
    else if ((flags & kFlagMormonNames) && MormonBookNames().names.contains(lower))
        candidates = MormonBookNames().aliases.at(MormonBookNames().names.value(lower));
    else
        candidates.append(n);
    for (QString &c : candidates)
        c += QLatin1Char(' ');
    for (const QString &key : chapters) {
        if (!key.endsWith(d))
            continue;
        for (const QString &c : candidates) {
            if (key.startsWith(c, Qt::CaseInsensitive)) {
                result.append(key);
                break;
            }
        }
    }
    if (result.isEmpty()) {
        for (const QString &key : chapters) {
            if (key.endsWith(d) && key.startsWith(n, Qt::CaseInsensitive)) {
                result.append(key);
                break;
            }
        }
    }
    return result;
}

// Names a person may type for keys: aliases of both tables, starts of keys,
// each in another case, with and without a chapter, and random runs of the
// keys' own characters (non-ASCII and a character beyond the BMP among them).
QStringList namesFor(const QStringList &keys, quint32 seed, int randomOnes, int keyStep = 1)
{
    QStringList bases;
    for (const BookNameTable *t : {&BibleBookNames(), &MormonBookNames()})
        for (const QStringList &aliases : t->aliases)
            bases += aliases;
    QString alphabet = QStringLiteral(" 0123456789&.\u00e9\u00c9\u00df\u0130\u03a3\u03c2\U0001d50a");
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QString &k = keys[i];
        for (QChar c : k)
            if (!alphabet.contains(c))
                alphabet += c;
        if (i % keyStep != 0)
            continue;
        bases.append(k.section(QLatin1Char(' '), 0, -2));
        for (int len : {1, 2, 3, 5})
            bases.append(k.left(len));
    }
    QRandomGenerator rng(seed);
    QStringList names;
    const char *const chapters[] = {"", " 1", " 2", " 3", " 12", " 119", " 150", " 0", "3", " 01"};
    for (const QString &b : std::as_const(bases)) {
        const QString chapter = QLatin1String(chapters[rng.bounded(int(std::size(chapters)))]);
        names << b + chapter << b.toUpper() + chapter << b.toLower() + QLatin1String(" 1");
    }
    for (int i = 0; i < randomOnes; ++i) {
        QString s;
        for (int len = 1 + rng.bounded(8); len > 0; --len)
            s += alphabet[rng.bounded(int(alphabet.size()))];
        names << s;
    }
    return names;
}

int checkAgainstScan(const QStringList &keys, const QStringList &names)
{
    QStringList folded;
    std::vector<qint32> at;
    IndexChapterKeys(keys, folded, at);
    int found = 0;
    for (const QString &name : names)
        for (int flags : {0, kFlagBibleNames, kFlagMormonNames, kFlagBibleNames | kFlagMormonNames}) {
            const QStringList want = scanBooks(name, keys, flags);
            EXPECT_EQ(GetBooks(name, keys, folded, at, flags), want) << name.toStdString() << " flags " << flags;
            found += !want.isEmpty();
        }
    return found;
}

} // namespace

TEST(ChapterKeyLookup, SameAsScanningEveryKey)
{
    // Keys that share starts, extend an alias ("Song of Solomon" after
    // "Song"), repeat a chapter number inside, and fold in other scripts.
    const QStringList keys = {
        "Genesis 1",         "Genesis 2",       "Genesis 12", "Song 3",
        "Song of Solomon 3", "Song of Solomon", "John 3",     "1 John 2",
        "John 13",           "Heading",         "D&C 76",     "HYX 12",
        "\u00c9sa\u00efe 3", "ESAIE 3",         "\u00df 2",   "SS 2",
        "\u0130sa 1",        "isa 1",           "\u03a3 1",   "\u03c3 1",
        "\u03c2 1",          "\U0001d50aen 1",  "Ge 1",       "Alma 5",
        "Mormon 9",          "Psalms 119",      "Ps 119",     "Psalm 23",
    };
    EXPECT_GT(checkAgainstScan(keys, namesFor(keys, 7, 3000)), 500);
}

TEST(ChapterKeyLookup, SampleBiblesSameAsScanningEveryKey)
{
    for (const char *name : {"King James Version", "World English Bible"}) {
        const QString path = qvtest::samplePath(QString::fromLatin1(name));
        if (path.isEmpty())
            GTEST_SKIP() << "sample book not made";
        Book bk(1);
        QString error;
        ASSERT_TRUE(LoadBook(bk, path, QStringLiteral("_1_"), BookLoadSnapshot{}, {}, &error)) << error.toStdString();
        // The book's own index, made as it loaded, serves every name.
        int found = 0;
        for (const QString &n : namesFor(bk.chapters, 11, 2000, 9)) {
            const QStringList want = scanBooks(n, bk.chapters, bk.ptrs.flags);
            EXPECT_EQ(GetBooks(n, bk.chapters, bk.chapterFolded, bk.chapterFoldedAt, bk.ptrs.flags), want)
                << name << ": " << n.toStdString();
            found += !want.isEmpty();
        }
        EXPECT_GT(found, 500) << name;
    }
}
