/*
 * Tests how SynonymTable reads semicolon-separated records into per-word stem and synonym lists,
 * resolves items written as ".name" against other entries, skips lines that are not records, reads
 * a zlib-compressed thesaurus file, and fills the process-wide dictionary only once. The helpers
 * parse a text, look a word up and return its list. A missing word returns "<no entry>" rather
 * than an empty list, so a lookup that finds nothing fails against any expected list instead of
 * passing.
 */
#include "book/thesaurus/Synonyms.h"

#include "foundation/ZlibStream.h"
#include "tests/support/lib/QtPrinters.h"
#include "tests/support/lib/TempDir.h"

#include <gtest/gtest.h>

using qv::SynonymData;
using qv::SynonymTable;

namespace {

SynonymTable parsed(const char *text)
{
    SynonymTable t;
    // Parses text straight from memory, with no file or compression involved.
    t.parse(QByteArray(text));
    return t;
}

QStringList stemsOf(const SynonymTable &t, const char *word)
{
    const qv::SynonymData *d = t.find(QString::fromUtf8(word));
    return d ? d->Stems : QStringList{QStringLiteral("<no entry>")};
}

QStringList synonymsOf(const SynonymTable &t, const char *word)
{
    const qv::SynonymData *d = t.find(QString::fromUtf8(word));
    return d ? d->Synonyms : QStringList{QStringLiteral("<no entry>")};
}

// Builds a QStringList from UTF-8 literals, so expected lists can hold characters outside ASCII.
QStringList L(std::initializer_list<const char *> items)
{
    QStringList r;
    for (const char *i : items)
        r << QString::fromUtf8(i);
    return r;
}

} // namespace

TEST(Synonyms, ResolvesListsAndReferences)
{
    struct Case {
        const char *name;
        const char *file;
        const char *word;
        QStringList stems;
        QStringList synonyms;
    };
    // Stem references to no entry are dropped, but synonym references to no entry are kept as
    // written; every resolved list comes out sorted and without duplicates.
    const Case cases[] = {
        {"one stem that is another entry takes that entry's stems",
         "run;;run,ran\nran;;run\n",
         "ran",
         L({"ran", "run"}),
         {}},
        {"stem references are replaced by the items that are entries",
         "go;;go,went\nwent;;.go\n",
         "went",
         L({"go", "went"}),
         {}},
        {"a stem reference to no entry is removed", "walk;;walks,.nothing\n", "walk", L({"walks"}), {}},
        {"collected stems that are no entries are not added",
         "big;;big,bigger\nlarge;;.big,large\n",
         "large",
         L({"big", "large"}),
         {}},
        {"a synonym reference to no entry stays", "joy;;;gladness,.nothing\n", "joy", {}, L({".nothing", "gladness"})},
        {"a lone synonym reference takes that entry's synonyms",
         "happy;;;glad,merry\ncheerful;;;.happy\n",
         "cheerful",
         {},
         L({"glad", "merry"})},
        {"synonym references among other items merge the items in file order",
         "a;;;x,.c\nb;;;y,.a\nc;;;z\n",
         "b",
         {},
         L({"x", "y", "z"})},
        {"a word on two records gets the union of both", "love;;loves;charity\nlove;;loved,loves;affection,charity\n",
         "love", L({"loved", "loves"}), L({"affection", "charity"})},
        {"lists are sorted by code unit", "z;;b,B,a,\xc3\xa9;\n", "z", L({"B", "a", "b", "\xc3\xa9"}), {}},
        {"references match the lower-cased word", "sing;;sing,sang\nsang;;.SING\n", "sang", L({"sang", "sing"}), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SynonymTable t = parsed(c.file);
        // An empty list in a case means that list is not compared, so cases about stems leave
        // synonyms unchecked and the reverse.
        if (!c.stems.isEmpty()) {
            EXPECT_EQ(stemsOf(t, c.word), c.stems);
        }
        if (!c.synonyms.isEmpty()) {
            EXPECT_EQ(synonymsOf(t, c.word), c.synonyms);
        }
    }
}

TEST(Synonyms, SkipsLinesThatAreNoRecords)
{
    // Lines with two or five fields are skipped, while the records with three or four fields are
    // read. A record ended by a lone "\r" still yields "ok".
    const SynonymTable t = parsed("two;fields\n"
                                  "five;a;b;c;d\n"
                                  "\r\n\r\n"
                                  "ok;;okay;fine\r"
                                  ";\n"
                                  "\xff\xfe;;broken utf8\n");
    EXPECT_FALSE(t.contains(QStringLiteral("two")));
    EXPECT_FALSE(t.contains(QStringLiteral("five")));
    EXPECT_EQ(stemsOf(t, "ok"), L({"okay"}));
    EXPECT_EQ(synonymsOf(t, "ok"), L({"fine"}));
}

TEST(Synonyms, ByteOrderMarkIsIgnored)
{
    const SynonymTable with = parsed("\xEF\xBB\xBFword;;words;term\n");
    ASSERT_NE(with.find(QStringLiteral("word")), nullptr);
    // The byte order mark must not become part of the first entry's word.
    EXPECT_EQ(with.entries().front().Word, QStringLiteral("word"));
    EXPECT_EQ(synonymsOf(with, "word"), L({"term"}));
}

// Taking over another entry's list and then changing that entry must not change
// what was taken, and the result must not depend on hash order.
TEST(Synonyms, TakenListsAreTheResolvedListsAndOrderIsDeterministic)
{
    struct Case {
        const char *name;
        const char *file;
        const char *word;
        bool synonyms;
        QStringList want;
    };
    const Case cases[] = {
        // ran takes run's list before run resolves, and sees run's resolution
        {"taken before resolved", "ran;;run\nrun;;run,ran,.go\ngo;;go,went\nwent;;go\n", "ran", false,
         L({"go", "ran", "run", "went"})},
        {"the taken list itself", "ran;;run\nrun;;run,ran,.go\ngo;;go,went\nwent;;go\n", "run", false,
         L({"go", "ran", "run", "went"})},
        {"stems taken from a list with a reference", "went;;go\ngo;;go,.be\nbe;;be,is\n", "went", false,
         L({"be", "go"})},
        {"synonyms taken from a list with a reference", "happy;;;.glad\nglad;;;joyful,.merry\nmerry;;;jolly\n", "happy",
         true, L({"jolly", "joyful"})},
        // taken after the other entry resolved: the same lists
        {"taken after resolved", "go;;go,.be\nbe;;be,is\nwent;;go\n", "went", false, L({"be", "go"})},
        {"synonyms taken after resolved", "glad;;;joyful,.merry\nmerry;;;jolly\nhappy;;;.glad\n", "happy", true,
         L({"jolly", "joyful"})},
    };
    for (const Case &c : cases) {
        const SynonymTable a = parsed(c.file);
        EXPECT_EQ(c.synonyms ? synonymsOf(a, c.word) : stemsOf(a, c.word), c.want) << c.name;
        // Parsing the same text again must give equal lists each time, so results can't depend on
        // the order of hash iteration.
        for (int i = 0; i < 3; ++i) {
            const SynonymTable b = parsed(c.file);
            EXPECT_EQ(stemsOf(b, c.word), stemsOf(a, c.word)) << c.name;
            EXPECT_EQ(synonymsOf(b, c.word), synonymsOf(a, c.word)) << c.name;
        }
    }
}

TEST(Synonyms, EntriesThatShareAListHoldCopiesOfIt)
{
    // Two entries end with equal lists; the table hands out separate lists.
    const SynonymTable t = parsed("ran;;run\nrun;;run,ran\n");
    const SynonymData *ran = t.find(QStringLiteral("ran"));
    const SynonymData *run = t.find(QStringLiteral("run"));
    ASSERT_TRUE(ran && run);
    EXPECT_EQ(ran->Stems, run->Stems);
    // The lists are equal in content but live at different addresses, so changing one entry's list
    // leaves the other's unchanged.
    EXPECT_NE(&ran->Stems, &run->Stems);
}

TEST(Synonyms, SelfReferenceDoesNotLoop)
{
    // The stem ".echo" refers to its own entry and is dropped, leaving "sound"; the two lone
    // ".echo" synonyms collapse into one and stay.
    const SynonymTable t = parsed("echo;;.echo,sound;.echo,.echo\n");
    EXPECT_EQ(stemsOf(t, "echo"), L({"sound"}));
    EXPECT_EQ(synonymsOf(t, "echo"), L({".echo"})); // a lone reference to itself stays
}

TEST(Synonyms, ReadsTheCompressedFile)
{
    qvtest::TempDir dir;
    const QString path = dir.file(QStringLiteral("Thesaurus.bin"));

    struct Case {
        const char *name;
        QByteArray bytes;
        bool ok;
        int entries;
    };
    // The same data read from a file: the whole stream gives two entries, a stream cut short by
    // five bytes fails, and uncompressed text fails; each failure leaves the table empty and sets
    // the error.
    const QByteArray good = qv::deflateZlib("grace;;graces;favour,.mercy\nmercy;;;pity\n");
    const Case cases[] = {
        {"good file", good, true, 2},
        {"truncated stream", good.left(good.size() - 5), false, 0},
        {"not zlib at all", QByteArray("grace;;graces;favour\n"), false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(qvtest::writeFile(path, c.bytes));
        SynonymTable t;
        QString err;
        EXPECT_EQ(qv::ReadThesaurus(path, t, &err), c.ok);
        EXPECT_EQ(t.size(), c.entries);
        EXPECT_EQ(err.isEmpty(), c.ok) << err.toStdString();
    }

    SynonymTable none;
    QString err;
    // A missing file is not an error: the call succeeds and leaves the table and the error empty.
    EXPECT_TRUE(qv::ReadThesaurus(dir.file(QStringLiteral("missing.bin")), none, &err));
    EXPECT_TRUE(none.isEmpty());
    EXPECT_TRUE(err.isEmpty());
}

TEST(Synonyms, LoadsTheProcessTableOnce)
{
    qvtest::TempDir first, second;
    ASSERT_TRUE(qvtest::writeFile(first.file(QStringLiteral("Thesaurus.bin")),
                                  qv::deflateZlib("grace;;graces;favour,.mercy\nmercy;;;pity\n")));
    ASSERT_TRUE(qvtest::writeFile(second.file(QStringLiteral("Thesaurus.bin")), qv::deflateZlib("other;;others;\n")));
    EXPECT_TRUE(qv::LoadSynonyms(first.path()));
    // The second load still succeeds, but the dictionary keeps the first file's entries, and
    // grace's ".mercy" resolves to mercy's "pity".
    EXPECT_TRUE(qv::LoadSynonyms(second.path()));
    const qv::SynonymTable &t = qv::SynonymDictionary();
    EXPECT_EQ(synonymsOf(t, "grace"), L({"favour", "pity"}));
    EXPECT_FALSE(t.contains(QStringLiteral("other")));
}
