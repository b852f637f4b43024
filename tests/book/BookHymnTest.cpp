// A hymnal's load with its side files: licence and video lists, the shared
// play-time table, and the book's lookups and marks working on what was read.
#include "BookTestUtil.h"
#include "book/contents/ContentsModel.h"
#include "book/contents/QXTreeViewItem.h"

#include "tests/support/lib/TempDir.h"

using namespace qv;

namespace {

// PlayLen's results end in this non-breaking space, so the expected strings in the lookup test
// append it.
const QString kNbsp = QString(QChar(0x00A0));

// A home folder with all three side files.
struct Home {
    // The home folder the loader is pointed at through BookLoadSnapshot::homePath; the three side
    // files are written into it.
    qvtest::TempDir dir;
    // Each play-list line has three tab-separated fields: a file name, a number and a time in
    // seconds. The table is searched by name and by that number. The default 10 equals the size of
    // the 10-byte audio file in the lookup test, so the time 3725 applies to that file.
    explicit Home(const QByteArray &playList = "012 Holy.mp3\t10\t3725\n")
    {
        EXPECT_TRUE(
            qvtest::writeFile(dir.file(QLatin1String(hymn::kLicenseFile)), "12,OL:Y,Author:Isaac Watts\n13,CCLI:Y\n"));
        // After a header line, each link record has six semicolon-separated fields: hymn, title,
        // id, seconds, date-time and group. The 754 seconds later shows as [12:34], since 12 × 60
        // + 34 = 754.
        EXPECT_TRUE(qvtest::writeFile(dir.file(QLatin1String(hymn::kLinksFile)),
                                      "Choir videos: 2 -- 2\n12;Holy;vid1;754;2023-05-07 09:30;Choir\n"));
        EXPECT_TRUE(qvtest::writeFile(dir.file(QLatin1String(hymn::kPlayListFile)), playList));
    }
    QString path() const { return dir.path(); }
};

// @flags hymnal makes the load read the side files. The verses are numbered 0 to 4 in order: 0 to
// 3 belong to hymn 12 (text, a credit tag, an audio link matching 012*, and a urls link), and 4 is
// hymn 13's only verse.
const char kHymnalSource[] = "@name Hymns\n@flags hymnal\n@tiers Hymns\n"
                             "= Holy, Holy <v=12> | abbr=12\n"
                             "| <v=12>Holy, holy, holy\n"
                             "| <cr=12:Author> wrote it\n"
                             "| <Link:Listen=HYXAudio:012*>\n"
                             "| <Link:Watch=urls:12>\n"
                             "= Grace <v=13> | abbr=13\n"
                             "| <v=13>Amazing grace\n";

// Loads source into book; returns the states announced on the way.
QStringList load(Book &book, const QString &source, const BookLoadSnapshot &snap)
{
    // Collects every state text the load announces, in order, through the hook.
    QStringList states;
    BookLoadHooks hooks;
    hooks.state = [&](const QString &s) { states.append(s); };
    // The id is set before loading so the load runs with it.
    book.id = QStringLiteral("_1_");
    // The source is compiled and serialized in memory, so no book file is needed; "mem.quorvel"
    // only names the source.
    LoadBookData(book, SerializeBook(qvtest::compileSource(source)), QStringLiteral("mem.quorvel"), snap, hooks);
    return states;
}

BookLoadSnapshot snapshotFor(const Home &home)
{
    BookLoadSnapshot snap;
    snap.homePath = home.path();
    return snap;
}

hymn::PlayTimeTable &playTimes()
{
    // One table is shared by every Book in the process. The tests therefore check users() and
    // clear it before relying on its contents.
    return hymn::PlayTimeTable::shared();
}

} // namespace

TEST(BookHymn, OnlyHymnalsReadTheSideFiles)
{
    // A hymnal still open from another test would keep the table filled and spoil every count
    // below.
    ASSERT_EQ(playTimes().users(), 0);
    playTimes().clear();
    Home home;
    const QStringList sideStates{"Loading HYX_License.csv", "Loading HYX_Links.txt", "Loading HYX_PlayList.txt"};
    struct Case {
        const char *flags;
        bool hymnal;
    };
    // A book with no flags, a bible and a hymnal; only the last must announce and read the side
    // files.
    const Case cases[] = {{"", false}, {"@flags bible\n", false}, {"@flags hymnal\n", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        {
            // The inner scope destroys the book before the checks at the end of each pass.
            Book book;
            const QStringList states = load(
                book, QString::fromUtf8(c.flags) + QStringLiteral("@name B\n= C | abbr=1\n[1] x\n"), snapshotFor(home));
            if (c.hymnal) {
                EXPECT_EQ(book.copyright.keys(), (QList<qint32>{12, 13}));
                EXPECT_EQ(book.urls.keys(), (QList<qint32>{12}));
                // Loading a hymnal makes it a user of the shared table. Plain books never join it.
                EXPECT_EQ(playTimes().users(), 1);
                EXPECT_EQ(playTimes().seconds(QStringLiteral("012 Holy.mp3"), 10), 3725);
                // Between the two reads of the extracted data, in file order.
                const qsizetype at = states.indexOf(sideStates.first());
                // The side-file states must come after an earlier state, so that mid(at - 1, 5)
                // starts on the "Reading extracted data" just before them.
                ASSERT_GE(at, 1);
                EXPECT_EQ(states.mid(at - 1, 5),
                          QStringList{"Reading extracted data"} + sideStates + QStringList{"Reading extracted data"});
            } else {
                EXPECT_TRUE(book.copyright.isEmpty());
                EXPECT_TRUE(book.urls.isEmpty());
                EXPECT_EQ(playTimes().users(), 0);
                EXPECT_TRUE(playTimes().isEmpty());
                for (const QString &s : sideStates)
                    EXPECT_FALSE(states.contains(s)) << s.toStdString();
            }
        }
        // Once the only user is gone, the count is back to zero and the table is emptied, for
        // hymnal and plain book alike.
        EXPECT_EQ(playTimes().users(), 0);
        EXPECT_TRUE(playTimes().isEmpty());
    }
}

TEST(BookHymn, MissingSideFilesAreSkipped)
{
    qvtest::TempDir empty;
    // Both an empty folder and an empty home path leave every side file unreadable, and the load
    // must still succeed.
    for (const QString &homePath : {empty.path(), QString()}) {
        BookLoadSnapshot snap;
        snap.homePath = homePath;
        Book book;
        load(book, QString::fromUtf8(kHymnalSource), snap);
        EXPECT_TRUE(book.copyright.isEmpty());
        EXPECT_TRUE(book.urls.isEmpty());
        // Each pass's book dies at the end of its pass, so only the current hymnal counts. It
        // joins the table even though nothing was read into it.
        EXPECT_EQ(playTimes().users(), 1);
        EXPECT_TRUE(playTimes().isEmpty());
    }
}

TEST(BookHymn, PlayTimesKeptWhileAHymnalIsOpen)
{
    ASSERT_EQ(playTimes().users(), 0);
    playTimes().clear();
    const QString src = QString::fromUtf8(kHymnalSource);
    auto first = std::make_unique<Book>();
    auto second = std::make_unique<Book>();
    {
        Home home;
        // Both hymnals load from the same home, so each counts as a user of the one table.
        load(*first, src, snapshotFor(home));
        load(*second, src, snapshotFor(home));
    }
    EXPECT_EQ(playTimes().users(), 2);
    // An entry added after loading, not read from any file; it must also survive the first hymnal
    // closing.
    playTimes().record(hymn::PlayEntry{QStringLiteral("013 Grace.mp3"), 20, 61});

    delete new Book(); // a plain book closing leaves the table alone
    first.reset();     // one hymnal closes: the other still sees every play time
    EXPECT_EQ(playTimes().seconds(QStringLiteral("012 Holy.mp3"), 10), 3725);
    EXPECT_EQ(playTimes().seconds(QStringLiteral("013 Grace.mp3"), 20), 61);

    second.reset(); // the last one empties it
    EXPECT_EQ(playTimes().users(), 0);
    EXPECT_TRUE(playTimes().isEmpty());

    // The next hymnal reads the play list afresh.
    Home changed("012 Holy.mp3\t10\t99\n");
    Book third;
    load(third, src, snapshotFor(changed));
    EXPECT_EQ(playTimes().seconds(QStringLiteral("012 Holy.mp3"), 10), 99);
}

TEST(BookHymn, LookupsAndMarksUseTheSideData)
{
    Home home;
    qvtest::TempDir media;
    // The audio file is 10 bytes long, matching the play list's second field, so PlayLen can find
    // its time.
    ASSERT_TRUE(qvtest::writeFile(media.file(QStringLiteral("Audio/012 Holy.mp3")), QByteArray(10, 'x')));
    ASSERT_TRUE(qvtest::writeFile(media.file(QStringLiteral("Video/012.mp4")), "x"));
    // Hymn 13 also gets a video file. It still gets no v mark: the mark follows the links file,
    // whose only entry is 12.
    ASSERT_TRUE(qvtest::writeFile(media.file(QStringLiteral("Video/013.mp4")), "x"));

    BookLoadSnapshot snap = snapshotFor(home);
    snap.hymnVideo = true;
    snap.hymnLicenseOpts = QStringLiteral("One License");
    // One HYXAudio line lists two folders, separated by a comma. The link 012* is matched in both,
    // in that order.
    snap.linkKindLines = {QStringLiteral("HYXAudio:") + media.file(QStringLiteral("Audio")) + u',' +
                          media.file(QStringLiteral("Video"))};
    Book book;
    load(book, QString::fromUtf8(kHymnalSource), snap);

    // Marks: hymn 12 has a video and is covered by One License; 13 has
    // neither a video nor that licence.
    DecodeResult how;
    qint32 block;
    // Verse 0 belongs to hymn 12, which gets the v prefix. Verse 4 belongs to hymn 13, which gets
    // the L prefix.
    EXPECT_EQ(book.GetVerse(0, how, block), QStringLiteral("v Holy, holy, holy"));
    EXPECT_EQ(book.GetVerse(4, how, block), QStringLiteral("L Amazing grace"));
    // Block tags 0 and 1 give each hymn's abbreviation followed by its mark, joined with ", ".
    EXPECT_EQ(book.MakeAbbrev({MakeTag(0, ttBook), MakeTag(1, ttBook)}), QStringLiteral("12v, 13L"));
    // On hymn 12, LicenseEval answers false for the chosen licence and true for CCLI, which hymn
    // 12's line lacks; hymn 13 gets its L mark the same way.
    EXPECT_FALSE(book.LicenseEval(12, QStringLiteral("One License")));
    EXPECT_TRUE(book.LicenseEval(12, QStringLiteral("CCLI")));
    // The credit tag names hymn 12 and the Author field, and the result is that field's value from
    // the licence file.
    EXPECT_EQ(book.CopyrightLkup(QStringLiteral("<cr=12:Author>")), QStringLiteral("Isaac Watts"));

    // Changed settings apply to later lookups.
    book.hymnLicenseOpts = QLatin1String(hymn::kNoLicenseMarks);
    EXPECT_EQ(book.GetVerse(4, how, block), QStringLiteral("Amazing grace"));
    book.hymnVideo = false;
    EXPECT_EQ(book.GetVerse(0, how, block), QStringLiteral("Holy, holy, holy"));

    // The contents tree: marks, licence placeholders, and one entry per link target.
    const QXTreeViewItem *hymn12 = book.contents->Children.value(1);
    ASSERT_NE(hymn12, nullptr);
    EXPECT_EQ(hymn12->Text, QStringLiteral("Holy, Holy v"));
    QStringList texts;
    QList<qint32> tags;
    for (const QXTreeViewItem *n : hymn12->Children) {
        // ContentsNodeText supplies the shown text: the credit tag is replaced by the author, and
        // each link target becomes "label: folder: file".
        texts.append(ContentsNodeText(&book, *n));
        tags.append(n->Tag);
    }
    // One Listen verse gives two nodes, one per folder with a match. The Watch verse shows an
    // empty folder part and the title from the links file.
    EXPECT_EQ(texts, (QStringList{"v Holy, holy, holy", "Isaac Watts wrote it", "Listen: Audio: 012 Holy.mp3",
                                  "Listen: Video: 012.mp4", "Watch: : Holy"}));
    // The second target of the Listen link keeps verse index 2 but is tagged ttLinkEntry instead
    // of ttVerse.
    EXPECT_EQ(tags, (QList<qint32>{MakeTag(0, ttVerse), MakeTag(1, ttVerse), MakeTag(2, ttVerse),
                                   MakeTag(2, ttLinkEntry), MakeTag(3, ttVerse)}));
    const QString listen = QStringLiteral("<Link:Listen=HYXAudio:012*>");
    EXPECT_EQ(book.links.value(listen),
              QStringLiteral("012 Holy.mp3~file://") + media.file(QStringLiteral("Audio/012 Holy.mp3")));
    EXPECT_EQ(book.links.value(listen + QStringLiteral(".1")),
              QStringLiteral("012.mp4~file://") + media.file(QStringLiteral("Video/012.mp4")));
    // 754 seconds becomes [12:34], and the date-time is cut to its date.
    EXPECT_TRUE(book.links.value(QStringLiteral("<Link:Watch=urls:12>"))
                    .startsWith(QStringLiteral(" [12:34] (2023-05-07) Holy~")));
    // Folder listings are kept per folder and per hymn number, so 013.mp4 is filed under 13 even
    // though no link names it.
    EXPECT_EQ(book.dirfiles.value(media.file(QStringLiteral("Video"))).value(13),
              QStringList{media.file(QStringLiteral("Video/013.mp4"))});

    EXPECT_EQ(book.PlayLen(media.file(QStringLiteral("Audio/012 Holy.mp3"))), QStringLiteral("[1:02:05]") + kNbsp);
    EXPECT_EQ(book.PlayLen(media.file(QStringLiteral("Video/012.mp4"))), QStringLiteral("[?:??]") + kNbsp);
    EXPECT_EQ(book.PlayLen(media.file(QStringLiteral("Audio/gone.mp3"))), QString());
}

// A plain book resolves link verses to folders too; without the side files
// a video link names nothing.
TEST(BookHymn, PlainBookLinksToFoldersOnly)
{
    Home home;
    qvtest::TempDir media;
    ASSERT_TRUE(qvtest::writeFile(media.file(QStringLiteral("012 Holy.mp3")), "x"));
    BookLoadSnapshot snap = snapshotFor(home);
    // A single folder in the kind line, so the node's folder part is that folder's own name.
    snap.linkKindLines = {QStringLiteral("HYXAudio:") + media.path()};
    Book book;
    load(book, QStringLiteral("@name P\n= C\n| <Link:Listen=HYXAudio:012*>\n| <Link:Watch=urls:12>\n| after\n"), snap);
    QStringList texts;
    for (const QXTreeViewItem *n : book.contents->Children.value(1)->Children)
        texts.append(ContentsNodeText(&book, *n));
    const QString folder = QDir(media.path()).dirName();
    // The urls link yields no node, because a plain book never reads the links file. Only the
    // folder link and the plain verse remain.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Listen: ") + folder + QStringLiteral(": 012 Holy.mp3"), "after"}));
    EXPECT_FALSE(book.links.contains(QStringLiteral("<Link:Watch=urls:12>")));
}
