// The book list's rules: which copy of a book is listed, captions, hints,
// sizes, bold state, the utility buttons and merged completions.
#include "viewer/open/BookList.h"
#include "tests/support/lib/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QHash>
#include <stdexcept>
#include <sys/stat.h>

using namespace qv;

namespace {

using P = BookPlace;

// Builds an entry whose name is the text after the last slash, so "/h/a:b.quorvel" gives the name
// "a:b.quorvel"; with no slash, lastIndexOf returns -1 and mid(0) keeps the whole path.
BookFileEntry E(const char *path, P place)
{
    const QString p = QString::fromUtf8(path);
    return BookFileEntry{p.mid(p.lastIndexOf(u'/') + 1), p, place};
}

} // namespace

// Each case gives entries in gathered order and the paths MergeBookFiles keeps, in the order it
// returns them; among copies of one name an additional folder beats home and home beats program,
// whatever the paths are.
TEST(BookList, DuplicatesKeepTheMostSpecificCopy)
{
    struct Case {
        const char *name;
        QList<BookFileEntry> in;
        QStringList keptPaths;
    };
    // Names are compared without case, so "kjv.QUORVEL" and "KJV.quorvel" are one book; the colon
    // case expects "a.quorvel" listed before "a:b.quorvel".
    const Case cases[] = {
        {"program and home: home wins, whichever path sorts first",
         {E("/opt/q/KJV.quorvel", P::ProgramFolder), E("/home/u/KJV.quorvel", P::HomeFolder)},
         {"/home/u/KJV.quorvel"}},
        {"program sorting after home",
         {E("/zz/KJV.quorvel", P::ProgramFolder), E("/aa/KJV.quorvel", P::HomeFolder)},
         {"/aa/KJV.quorvel"}},
        {"home and additional: additional wins",
         {E("/home/u/KJV.quorvel", P::HomeFolder), E("/books/KJV.quorvel", P::AdditionalFolder)},
         {"/books/KJV.quorvel"}},
        {"additional sorting after home",
         {E("/a/KJV.quorvel", P::HomeFolder), E("/z/KJV.quorvel", P::AdditionalFolder)},
         {"/z/KJV.quorvel"}},
        {"all three, any order",
         {E("/m/KJV.quorvel", P::ProgramFolder), E("/z/kjv.QUORVEL", P::HomeFolder),
          E("/a/KJV.quorvel", P::AdditionalFolder)},
         {"/a/KJV.quorvel"}},
        {"names differing only in case are one book",
         {E("/p/web.quorvel", P::ProgramFolder), E("/h/WEB.quorvel", P::HomeFolder)},
         {"/h/WEB.quorvel"}},
        {"a colon in a name or path is just a character",
         {E("/h/a:b.quorvel", P::HomeFolder), E("/p:x/a:b.quorvel", P::ProgramFolder),
          E("/h/a.quorvel", P::HomeFolder)},
         {"/h/a.quorvel", "/h/a:b.quorvel"}},
        {"the program path being part of the home path does not matter",
         {E("/opt/q/KJV.quorvel", P::ProgramFolder), E("/opt/q/home/KJV.quorvel", P::HomeFolder)},
         {"/opt/q/home/KJV.quorvel"}},
        {"different books stay, sorted by name",
         {E("/h/WEB.quorvel", P::HomeFolder), E("/p/Help (English).quorvel", P::ProgramFolder),
          E("/h/KJV.quorvel", P::HomeFolder)},
         {"/p/Help (English).quorvel", "/h/KJV.quorvel", "/h/WEB.quorvel"}},
    };
    for (const Case &c : cases) {
        // Adds the case name to every failure reported inside this iteration.
        SCOPED_TRACE(c.name);
        QStringList kept;
        for (const BookFileEntry &e : MergeBookFiles(c.in))
            kept << e.path;
        EXPECT_EQ(kept, c.keptPaths);
    }
}

TEST(BookList, GatherSkipsTheProgramFolderWhenItIsHomeAndSurvivesFailingFolders)
{
    // Folder listings by folder; any folder not in the table lists as empty through value().
    const QHash<QString, QStringList> disk = {
        {"/p", {"/p/A.quorvel"}},
        {"/h", {"/h/B.quorvel"}},
        {"/x", {"/x/C.quorvel"}},
    };
    // Throws for "/bad" so the test shows that one folder failing does not stop the later ones
    // from being gathered.
    auto lister = [&disk](const QString &folder) {
        if (folder == QLatin1String("/bad"))
            throw std::runtime_error("unreadable");
        return disk.value(folder);
    };
    // Renders each entry as path@place so the place is checked with the path; the expected lists
    // show program 0, home 1, additional 2.
    auto paths = [](const QList<BookFileEntry> &l) {
        QStringList out;
        for (const auto &e : l)
            out << e.path + u'@' + QString::number(int(e.place));
        return out;
    };
    // The third argument is a comma-separated list of additional folders: "/bad" throws, yet "/x"
    // is still gathered with place 2.
    EXPECT_EQ(paths(GatherBookFiles("/p", "/h", "/bad,/x", lister)),
              QStringList({"/p/A.quorvel@0", "/h/B.quorvel@1", "/x/C.quorvel@2"}));
    // With the program folder equal to the home folder, that folder's book appears once, as home
    // (place 1), not again as program.
    EXPECT_EQ(paths(GatherBookFiles("/h", "/h", QString(), lister)), QStringList({"/h/B.quorvel@1"}));
}

TEST(BookList, Captions)
{
    struct Case {
        const char *file;
        const char *caption;
    };
    // The ".quorvel" ending is dropped in any case, and only the last one ("a.quorvel.quorvel"
    // gives "a.quorvel"); spaces in the title are kept as they are, and some titles get no prefix
    // at all.
    const Case cases[] = {
        {"King James Version.quorvel", "KJV-King James Version"},
        {"World English Bible.QUORVEL", "WEB-World English Bible"},
        {"Book of Examples.quorvel", "BE-Book of Examples"},
        {"  Book   of  Examples .quorvel", "BE-  Book   of  Examples "},
        {"Help (English).quorvel", "Help (English)"},
        {"Hymns-2020.quorvel", "Hymns-2020"},
        {"lower case only.quorvel", "lower case only"},
        {"Ärger Über.quorvel", "Ärger Über"},
        {"Tom & Jerry.quorvel", "TJ-Tom & Jerry"},
        // only a whole title matches a known row, not any tail of one
        {"Bible.quorvel", "B-Bible"},
        {"Version.quorvel", "V-Version"},
        {"a.quorvel.quorvel", "a.quorvel"},
    };
    // Only a bare file name is passed, and a failure prints it.
    for (const Case &c : cases)
        EXPECT_EQ(BookCaption(QString::fromUtf8(c.file)), QString::fromUtf8(c.caption)) << c.file;
}

// The descriptions are an ordered list of (key, text): the hint is the first whose key occurs in
// the caption, so "WEB-World English Bible" gets "first" via "English", and "KJV-King James
// Version" gets the second entry although "KJV" also matches later.
TEST(BookList, HintsAreTheFirstMatchingDescriptionShownLiterally)
{
    const QList<QPair<QString, QString>> descs = {
        {"English", "first"}, {"King James", "<b>KJV</b> & more"}, {"KJV", "third"}};
    EXPECT_EQ(BookHint("KJV-King James Version", descs), QStringLiteral("<b>KJV</b> & more"));
    EXPECT_EQ(BookHint("WEB-World English Bible", descs), QStringLiteral("first"));
    // Keys match with case: the lower-case caption matches no key and the hint is empty.
    EXPECT_EQ(BookHint("kjv-king james", descs), QString());
    // PlainToolTip escapes the markup so it shows as typed, inside a pre-wrap paragraph; an empty
    // text gives an empty tooltip.
    EXPECT_EQ(PlainToolTip("<b>KJV</b> & more"),
              QStringLiteral("<p style='white-space:pre-wrap'>&lt;b&gt;KJV&lt;/b&gt; &amp; more</p>"));
    EXPECT_EQ(PlainToolTip(QString()), QString());
}

TEST(BookList, BoxSizes)
{
    struct Case {
        double size;
        bool enlarge;
        int height;
        double font;
    };
    // Each row gives a point size, whether to enlarge, and the expected height and font size; the
    // last two rows lie on either side of a 12-point font, giving heights 12 and 13.
    const Case cases[] = {
        {10, true, 20, 18.1},          // Ceil(19.3)
        {10, false, 16, 14.5},         // Ceil(15.4)
        {7.7922, false, 12, 11.29869}, // 11.99998 -> 11.98 before Ceil
        {8.2759, false, 13, 11.98},    // font 12.00006 -> 11.98
    };
    for (const Case &c : cases) {
        const BookBoxMetrics m = BookBoxSizes(c.size, c.enlarge);
        EXPECT_EQ(m.height, c.height) << c.size;
        // Font sizes are doubles, so they are compared within 1e-4.
        EXPECT_NEAR(m.fontSize, c.font, 1e-4) << c.size;
    }
}

// Only the file name counts, without case: a different folder or a relative path still matches,
// "KJV2" does not match "KJV", and an empty list never matches.
TEST(BookList, BoldUnlessAPanelShowsTheSameFileName)
{
    const QStringList open = {"/other/place/kjv.QUORVEL", "relative/WEB.quorvel"};
    EXPECT_TRUE(BookIsOpen("/home/u/KJV.quorvel", open));
    EXPECT_TRUE(BookIsOpen("/h/web.quorvel", open));
    EXPECT_FALSE(BookIsOpen("/h/KJV2.quorvel", open));
    EXPECT_FALSE(BookIsOpen("/h/KJV.quorvel", {}));
}

TEST(BookList, UtilityButtons)
{
    struct Case {
        int w, width, rightX;
        const char *open, *byRef;
    };
    // The rows fit width = (w - 24) / 2 and rightX = width + 16, e.g. w 223 gives 99 and 115; the
    // long captions hold from w 224 up, and a tiny w gives a negative width.
    const Case cases[] = {
        {300, 138, 154, "&Open Scripture(s)", "by &Reference"},
        {224, 100, 116, "&Open Scripture(s)", "by &Reference"},
        {223, 99, 115, "&Open", "by &Ref"},
        {10, -7, 9, "&Open", "by &Ref"},
    };
    for (const Case &c : cases) {
        const UtilityButtons b = UtilityButtonLayout(c.w);
        EXPECT_EQ(b.width, c.width) << c.w;
        EXPECT_EQ(b.rightX, c.rightX) << c.w;
        EXPECT_EQ(b.leftX, 8);
        EXPECT_EQ(b.openCaption, QLatin1String(c.open)) << c.w;
        EXPECT_EQ(b.byRefCaption, QLatin1String(c.byRef)) << c.w;
    }
}

TEST(BookList, WordOptsMergeExactlyAndSortWithoutCase)
{
    // Only exact duplicates merge ("lamb" and "Lamb" both stay), and the result is sorted without
    // case; an empty input gives an empty list.
    EXPECT_EQ(MergeWordOpts({{"lamb", "Lamb", "land"}, {"land", "LAMP", "lamb"}}),
              QStringList({"lamb", "Lamb", "LAMP", "land"}));
    EXPECT_EQ(MergeWordOpts({}), QStringList());
    EXPECT_EQ(MergeWordOpts({{"b"}}), QStringList({"b"}));
}

TEST(BookList, FolderListsOnlyRegularBookFiles)
{
    qvtest::TempDir dir;
    // Only names ending in ".quorvel" in any case may be listed; ".bak" and ".quorvelx" names must
    // be left out.
    for (const char *name : {"A.quorvel", "B.QUORVEL", "C.quorvel.bak", "D.quorvelx", "notes.txt"})
        ASSERT_TRUE(qvtest::writeFile(dir.file(QString::fromUtf8(name)), "x"));
    // A FIFO with a book name must be skipped as not a regular file; mkfifo returns 0 on success.
    ASSERT_EQ(::mkfifo(dir.file(QStringLiteral("E.quorvel")).toLocal8Bit().constData(), 0600), 0);
    // A directory with a book name must be skipped too.
    ASSERT_TRUE(QDir().mkpath(dir.file(QStringLiteral("F.quorvel"))));
    QStringList names;
    for (const QString &p : ListBookFolder(dir.path()))
        names.append(p.mid(p.lastIndexOf(u'/') + 1));
    // Sorted so the check does not depend on the order the folder is read in.
    names.sort();
    EXPECT_EQ(names, QStringList({QStringLiteral("A.quorvel"), QStringLiteral("B.QUORVEL")}));
}
