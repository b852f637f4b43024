// Hymn-resource and book updates against the local test server, driven
// through the customization window's and the download window's buttons.
#include "tests/customization/ProgramFixture.h"

#include "book/file/Book.h"
#include "customization/hymn/BookUpdateRules.h"
#include "customization/hymn/DownloadForm.h"
#include "platform/net/WebClient.h"
#include "platform/ui/InputGuards.h"
#include "platform/ui/TabControl.h"
#include "tests/book/BookTestUtil.h"
#include "tests/support/lib/CallHangGuard.h"
#include "tests/support/lib/HttpTestServer.h"
#include "tests/support/lib/ScopedFolders.h"
#include "tests/support/lib/TempDir.h"
#include "tests/support/lib/WindowSystemInput.h"
#include "tests/viewer/ViewerFixture.h"
#include "viewer/main/ViewerPeers.h"
#include "viewer/open/BookList.h"
#include "viewer/updates/StatusCheck.h"
#include "viewer/updates/UpdateRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <iostream>
#include <optional>
#include <random>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>

using namespace qv;
using namespace qv::bookupdates;
using qvtest::Program;

namespace {

// Builds the text of a small book with one testament, one book and two verses under the given
// @name and @abbrev. Tests pass it through qvtest::compileSource and WriteBookBytes to get real
// book bytes, so two different names give two different readable books.
QString bookSource(const char *name, const char *abbrev)
{
    return QStringLiteral("@name %1\n@abbrev %2\n"
                          "= Old | abbr=O\n== Gen | abbr=Gen\n[1] In the beginning\n[2] And the earth\n")
        .arg(QLatin1String(name), QLatin1String(abbrev));
}

// A picker that records what it was asked for.
class FakePicker : public DirectoryPickerWindow
{
public:
    // Nothing to close, since this picker never shows a window.
    void closePicker() override {}
    // Records each request as four strings in this order: caption, the target edit's object name
    // (empty when target is null), the file pattern and the extensions. FolderButtonsOpenThePicker
    // reads them back by these indexes.
    void pickFolders(const QString &caption, QLineEdit *target, const QString &fileRegex,
                     const QString &fileExts) override
    {
        calls << QStringList{caption, target ? target->objectName() : QString(), fileRegex, fileExts};
    }
    // One entry per pickFolders call, in call order.
    QList<QStringList> calls;
};

// Fixture shared by the window tests: a local HTTP server, a started program pointed at it, and a
// fresh download window in the global Download. Members are built in declaration order, so the
// folders, the fake services and the server exist before program, which takes fakes. Members are
// destroyed in reverse order, so program goes first.
class BookUpdatesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every test talks to this server, so none of the expectations means anything without it.
        ASSERT_TRUE(server.isListening());
        qv::ResetProgramFoldersForTests();
        qv::GetHomePath();
        // The server's root URL is written into the home ini as Options/UpdateServer and saved
        // before program.start(). The update commands then ask this server.
        HomeIni->WriteString(QStringLiteral("Options"), QStringLiteral("UpdateServer"),
                             server.url(QStringLiteral("/")));
        HomeIni->UpdateFile();
        program.start();
        // A status checker is attached to the viewer.
        // TheCustomizeStepStartsTheDueCheckInTheBackground finds it again through StatusCheck::of.
        new StatusCheck(program.viewer);
        // Each test gets its own download window in the global Download. Tests set its members
        // (SyncBook, MaxBookBytes, HomeFolder) directly.
        Download = TBase::Make<TDownload>();
    }
    void TearDown() override
    {
        // Waits until no download runs before the window is deleted, since several tests end right
        // after a Cancel.
        if (Download)
            qvtest::waitFor([] { return !Download->isDownloading(); });
        delete Download;
        Download = nullptr;
        program.quit();
    }

    // The configuration's LastUpdtCk record. Tests set and read its Status, books, newbooks and
    // newhyx attributes directly.
    IniString &status() { return *Configuration->LastUpdtCk; }
    void setStatus(const QString &text) { status().attr.insert(QStringLiteral("Status"), text); }
    // Path of a file in the home folder, where downloaded books and hymn lists are written.
    static QString homeFile(const QString &name) { return QDir(HomePath).filePath(name); }
    // Texts of the offer check boxes in the order the window holds them, which is the order the
    // tests compare against.
    QStringList offered() const
    {
        QStringList out;
        for (QCheckBox *cb : Download->offerBoxes())
            out << cb->text();
        return out;
    }
    // First offer box whose text equals text exactly, or null when there is none. download() and
    // the ASSERT_TRUE(offer(...)) checks rely on the null.
    QCheckBox *offer(const QString &text) const
    {
        for (QCheckBox *cb : Download->offerBoxes())
            if (cb->text() == text)
                return cb;
        return nullptr;
    }
    // Clicks "Available Files" and waits until the offer list is complete.
    void clickAvailable()
    {
        Program::click(program.custom->btAvailable);
        // The listing can go on after the click returns, so offerBoxes() is only complete after
        // this wait.
        ASSERT_TRUE(qvtest::waitFor([] { return !Download->isListing(); }));
    }
    // The download temporaries left in a folder (hidden files).
    static QStringList leftTemporaries(const QString &folder)
    {
        // Temporaries start with a dot, so QDir::Hidden is needed for entryList to see them.
        return QDir(folder).entryList({QStringLiteral(".quorvel-download-*")},
                                      QDir::Files | QDir::Hidden | QDir::System);
    }
    // Ticks the boxes and clicks Download; waits until the downloads end.
    bool download(const QStringList &texts)
    {
        // Ticks the named boxes. Any name not offered makes the whole call return false before
        // Download is clicked, and the caller's ASSERT_TRUE then stops the test.
        for (const QString &t : texts) {
            QCheckBox *cb = offer(t);
            if (!cb)
                return false;
            Program::clickCheck(cb);
        }
        // The spy is made before the click, so a downloadsEnded emitted during the click is not
        // missed.
        QSignalSpy ended(Download, &TDownload::downloadsEnded);
        Program::click(Download->btDownload);
        // True once downloadsEnded has fired, false if waitFor ran out of time.
        return qvtest::waitFor([&] { return !ended.isEmpty(); });
    }

    qvtest::ScopedFolders folders;
    ScopedFakeServices fakes;
    qvtest::HttpTestServer server;
    Program program{fakes};
};

} // namespace

// In these cases SafeBookFileName refuses either slash, a drive-like colon, a leading dot or
// space, a double dot inside the name, a line feed or tab anywhere, an extension after .quorvel,
// the bare extension and the empty string. Spaces inside a name are accepted.
TEST(BookUpdateRules, SafeBookNames)
{
    struct Case {
        const char *name;
        bool safe;
    } cases[] = {{"KJV.quorvel", true},      {"World English Bible.quorvel", true},
                 {"../x.quorvel", false},    {"a/b.quorvel", false},
                 {"a\\b.quorvel", false},    {".quorvel", false},
                 {"x.quorvel\n", false},     {"x\n.quorvel", false},
                 {".hidden.quorvel", false}, {"x..y.quorvel", false},
                 {"C:x.quorvel", false},     {"x.txt", false},
                 {"x.quorvel.exe", false},   {" x.quorvel", false},
                 {"x\tY.quorvel", false},    {"", false}};
    for (const Case &c : cases)
        EXPECT_EQ(SafeBookFileName(QString::fromUtf8(c.name)), c.safe) << c.name;
}

TEST(BookUpdateRules, BookListOffersAndLocalNames)
{
    // A line holding a size, a space and a file name is an offer; a line with a colon and no
    // leading size carries a description. Of these seven lines three become offers. "x1" is no
    // number, "../evil.quorvel" is unsafe, "a" lacks the extension, and the KJV line is a
    // description.
    const QString list = QStringLiteral("100 KJV.quorvel\r\n"
                                        "KJV:King James:1611\r\n"
                                        "200 Bible French.quorvel\n"
                                        "x1 Bad.quorvel\n"
                                        "300 ../evil.quorvel\n"
                                        "400 a\n"
                                        "500 Dutch Spanish Dutch.quorvel\n");
    const QList<BookOffer> offers = BookListOffers(list);
    ASSERT_EQ(offers.size(), 3);
    EXPECT_EQ(offers[0].size, 100);
    EXPECT_EQ(offers[0].localName, QStringLiteral("KJV.quorvel"));
    EXPECT_EQ(offers[1].serverName, QStringLiteral("Bible French.quorvel"));
    // The local name turns the words French, Dutch and Spanish into Français, Nederlands and
    // Español. serverName keeps the listed spelling that the request uses.
    EXPECT_EQ(offers[1].localName, QStringLiteral("Bible Fran\u00e7ais.quorvel"));
    EXPECT_EQ(offers[2].localName, QStringLiteral("Nederlands Espa\u00f1ol Nederlands.quorvel"));
    // The request path sits under books/, with spaces, '#' and '?' percent-encoded, so a name
    // cannot add a fragment or query to the URL.
    EXPECT_EQ(BookRequestPath(QStringLiteral("Bible French #1?.quorvel")),
              QStringLiteral("books/Bible%20French%20%231%3F.quorvel"));
}

// The book list and the hymn-resource list are read by one line reader: a
// line ends at a line feed, a carriage return or both, so a lone carriage
// return never joins two lines into one name.
TEST(BookUpdateRules, BothServerListsEndLinesAlike)
{
    // The same list is read with each of the three line endings. "noblank" has no size, the
    // doubled ending gives an empty line and "x3" is no number, so both readers keep only 100, 200
    // and 300. The last line has no ending and is still read.
    for (const char *ending : {"\n", "\r\n", "\r"}) {
        const QString end = QString::fromLatin1(ending);
        const QString list = "100 A.quorvel" + end + "noblank" + end + end + "200 B two.quorvel" + end +
                             "x3 C.quorvel" + end + "300 C.quorvel";
        QStringList books;
        for (const BookOffer &o : BookListOffers(list))
            books << QString::number(o.size) + QLatin1Char(' ') + o.serverName;
        QStringList files;
        for (const updates::HyxListEntry &e : updates::HyxList(list))
            files << QString::number(e.size) + QLatin1Char(' ') + e.name;
        // The ending is printed in hex in a failure message, since a raw \r or \n would not be
        // readable there.
        const QString shown = QString::fromLatin1(QByteArray(ending).toHex());
        EXPECT_EQ(books, QStringList({"100 A.quorvel", "200 B two.quorvel", "300 C.quorvel"})) << shown.toStdString();
        EXPECT_EQ(files, books) << shown.toStdString();
    }
}

TEST(BookUpdateRules, PresenceIsByLocalNameAndExactSize)
{
    // Three books are listed at 100 bytes each. A is in home at 100 and counts as present. B is in
    // the extra folder at 99, so it is offered again. C French is found under its local name, C
    // Français, in the program folder at 100. Presence therefore needs both the local name and the
    // exact listed size.
    const QList<BookOffer> listed =
        BookListOffers(QStringLiteral("100 B.quorvel\n100 A.quorvel\n100 C French.quorvel\n"));
    const QMap<QString, qint64> files{{QStringLiteral("/home/A.quorvel"), 100},
                                      {QStringLiteral("/extra/B.quorvel"), 99},
                                      {QStringLiteral("/prog/C Fran\u00e7ais.quorvel"), 100}};
    const QList<BookOffer> offers =
        BooksToOffer(listed, BookFolders(QStringLiteral("/home"), QStringLiteral(", /extra"), QStringLiteral("/prog")),
                     [&](const QString &path) { return files.value(path, -1); });
    ASSERT_EQ(offers.size(), 1);
    EXPECT_EQ(offers[0].localName, QStringLiteral("B.quorvel"));
}

TEST(BookUpdateRules, DownloadedBookChecks)
{
    // LooksLikeBook takes the bytes and the listed size. These four bytes pass when 4 is listed
    // and fail as short when 5 is listed.
    const QByteArray zlib = QByteArray::fromHex("78da0102");
    EXPECT_TRUE(LooksLikeBook(zlib, 4));
    EXPECT_FALSE(LooksLikeBook(zlib, 5));                            // short
    EXPECT_FALSE(LooksLikeBook(QByteArray("<html>"), 6));            // an error page
    // Changing the second byte by one breaks the header's check bits, so the same length no longer
    // passes.
    EXPECT_FALSE(LooksLikeBook(QByteArray::fromHex("78db0102"), 4)); // bad check bits
    EXPECT_FALSE(LooksLikeBook(QByteArray(), 0));

    qvtest::TempDir home;
    // A safe name resolves inside the canonical form of home, so a home path reached through a
    // link still compares equal.
    EXPECT_EQ(BookPathInHome(home.path(), QStringLiteral("A.quorvel")),
              QDir(QFileInfo(home.path()).canonicalFilePath()).filePath(QStringLiteral("A.quorvel")));
    EXPECT_TRUE(BookPathInHome(home.path(), QStringLiteral("../A.quorvel")).isEmpty());
    qvtest::TempDir elsewhere;
    // L.quorvel in home is a link to a file in another folder. BookPathInHome gives an empty
    // result for it, so the link cannot carry a write out of home.
    ASSERT_TRUE(QFile::link(elsewhere.file(QStringLiteral("A.quorvel")), home.file(QStringLiteral("L.quorvel"))));
    EXPECT_TRUE(BookPathInHome(home.path(), QStringLiteral("L.quorvel")).isEmpty());
}

// FolderPickFor maps a button's object name to the edit it fills, the extensions, the picker
// caption and a file pattern. An unknown button falls back to the Additional Scripture entry, as
// the btUnknown row shows.
TEST(BookUpdateRules, FolderButtonsTable)
{
    struct Case {
        const char *button, *edit, *exts, *caption;
    } cases[] = {
        {"btAddtl", "edAddtlPaths", "quorvel", "Pick folder(s) with Additional Scripture [.quorvel] content"},
        {"btAudio", "edAudio", "mp3,wav,pdf", "Pick folder(s) with HYX Audio [.mp3|.wav|.pdf index] content"},
        {"btVideo", "edVideo", "mp4,mov,mkv,avi", "Pick folder(s) with HYX Video [.mp4|.mov|.mkv|.avi] downloads"},
        {"btDigitalText", "edDigitalText", "rtf,pdf", "Pick folder(s) with Digital Text [.rtf|.pdf index] content"},
        {"btImages", "edImages", "tif", "Pick folder(s) with HYX Images [.tif] content"},
        {"btUnknown", "edAddtlPaths", "quorvel", "Pick folder(s) with Additional Scripture [.quorvel] content"},
    };
    for (const Case &c : cases) {
        const FolderPick p = FolderPickFor(QString::fromLatin1(c.button));
        EXPECT_EQ(p.edit, QString::fromLatin1(c.edit)) << c.button;
        EXPECT_EQ(p.extensions, QString::fromLatin1(c.exts)) << c.button;
        EXPECT_EQ(p.caption, QString::fromLatin1(c.caption)) << c.button;
    }
    // Hymn numbers 1 to 664, and the index files of audio and text.
    struct Name {
        const char *button, *file;
        bool match;
    } names[] = {{"btAudio", "Hymn 12 - Title.mp3", true},
                 {"btAudio", "664.wav", true},
                 {"btAudio", "665.mp3", false},
                 {"btAudio", "0 - 1 Index.pdf", true},
                 {"btVideo", "12 x.mp4", true},
                 {"btVideo", "0 - 1 Index.pdf", false},
                 {"btDigitalText", "5.rtf", true},
                 {"btImages", "600.tif", true},
                 {"btImages", "60012.tif", false},
                 {"btAddtl", "x.quorvel", true}};
    // Each button's pattern is matched against sample names. Audio takes 664 but not 665, and
    // takes the "0 - N Index.pdf" form, which video does not. A five-digit image number fails.
    for (const Name &n : names) {
        const QRegularExpression re(FolderPickFor(QString::fromLatin1(n.button)).pattern);
        EXPECT_EQ(re.match(QString::fromLatin1(n.file)).hasMatch(), n.match) << n.button << " " << n.file;
    }
}

TEST(BookUpdateRules, OfferBoxSizes)
{
    // With the second argument false, the height is 1.4 times the font size (10 gives 14). With
    // true, the font becomes 14.5 and the height 19.6. The last case fixes the height for a font
    // of 12/1.4 at 11.98, just under 12.
    EXPECT_DOUBLE_EQ(OfferBoxSizes(10, false).height, 14);
    EXPECT_DOUBLE_EQ(OfferBoxSizes(10, false).fontSize, 10);
    EXPECT_NEAR(OfferBoxSizes(10, true).height, 19.6, 1e-9);
    EXPECT_NEAR(OfferBoxSizes(10, true).fontSize, 14.5, 1e-9);
    EXPECT_DOUBLE_EQ(OfferBoxSizes(12 / 1.4, false).height, 11.98);
}

TEST_F(BookUpdatesTest, HymnListsAreFetchedAndTheRecordCleared)
{
    server.addFixture("/HYX_License.csv", "1;Title;ok\r\n");
    // The links list starts with three extra bytes that the stored file, checked below, does not
    // keep.
    server.addFixture("/HYX_Links.txt", "\xEF\xBB\xBF"
                                        "1;Title;abc;60;2026-01-01;A\n");
    // Both kinds of news are pending and newhyx is set, so the click must clear only the hymn
    // part.
    setStatus(QStringLiteral("New books, New HYX information"));
    status().attr.insert(QStringLiteral("newhyx"), QStringLiteral("update"));
    Program::click(program.custom->btHYXUpdate);

    EXPECT_EQ(qvtest::readFile(homeFile(QStringLiteral("HYX_License.csv"))), QByteArray("1;Title;ok\r\n"));
    EXPECT_EQ(qvtest::readFile(homeFile(QStringLiteral("HYX_Links.txt"))), QByteArray("1;Title;abc;60;2026-01-01;A\n"));
    // Only "New HYX information" is dropped from the comma-separated status; "New books" stays,
    // and newhyx becomes current.
    EXPECT_EQ(status().attr.value(QStringLiteral("Status")), QStringLiteral("New books"));
    EXPECT_EQ(status().attr.value(QStringLiteral("newhyx")), QStringLiteral("current"));
    EXPECT_TRUE(program.custom->LastExternals.isValid());
    EXPECT_NE(program.custom->lbLinks_License->text(), QStringLiteral("Never"));
    // Reading the saved record back shows that the change reached the stored settings and not only
    // the record in memory.
    const auto stored = Program::storedRecord(true, QStringLiteral("LastUpdtCk"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->attr.value(QStringLiteral("Status")), QStringLiteral("New books"));
    const auto hyx = Program::storedRecord(true, QStringLiteral("HYX"));
    ASSERT_TRUE(hyx);
    EXPECT_FALSE(hyx->attr.value(QStringLiteral("Exts")).isEmpty());
    // The caption and the update tab show what is left.
    EXPECT_EQ(program.viewer->windowTitle(), QStringLiteral("Quorvellanthine -- New books PENDING"));
}

TEST_F(BookUpdatesTest, OneListFailingKeepsTheOtherFileAndTheRecord)
{
    // The licence list answers 404 while the links list answers normally. An older licence file is
    // already in home.
    server.addFixture("/HYX_License.csv", "gone", 404);
    server.addFixture("/HYX_Links.txt", "new links\n");
    qvtest::writeFile(homeFile(QStringLiteral("HYX_License.csv")), "old licence\n");
    setStatus(QStringLiteral("New HYX information"));
    // The whole record is kept as text, so a change to any attribute, not only Status, fails the
    // test.
    const QString before = status().ToString();
    Program::click(program.custom->btHYXUpdate);

    // The list that failed keeps its old file, while the list that arrived is written.
    EXPECT_EQ(qvtest::readFile(homeFile(QStringLiteral("HYX_License.csv"))), QByteArray("old licence\n"));
    EXPECT_EQ(qvtest::readFile(homeFile(QStringLiteral("HYX_Links.txt"))), QByteArray("new links\n"));
    EXPECT_EQ(status().ToString(), before);
    EXPECT_FALSE(program.custom->LastExternals.isValid());
    // The label shows the last update again, and a message says what failed.
    EXPECT_EQ(program.custom->lbLinks_License->text(), QStringLiteral("Never"));
    // Exactly one message is shown. It names the failed file with its HTTP code and does not name
    // the file that succeeded.
    ASSERT_EQ(fakes.messages.shown.size(), 1);
    EXPECT_TRUE(fakes.messages.shown[0].text.contains(QStringLiteral("HYX_License.csv: HTTP 404")))
        << fakes.messages.shown[0].text.toStdString();
    EXPECT_FALSE(fakes.messages.shown[0].text.contains(QStringLiteral("HYX_Links.txt")));
}

// Without a usable update server both commands say so and where to set it;
// nothing is asked and nothing changes.
TEST_F(BookUpdatesTest, NoUsableUpdateServerIsSaidPlainly)
{
    // The environment variable is saved and restored by Restore's destructor, even when an ASSERT
    // leaves early. It is then unset so that only the ini value decides the server.
    const QByteArray env = qgetenv("QUORVEL_UPDATE_SERVER");
    struct Restore {
        QByteArray value;
        ~Restore() { qputenv("QUORVEL_UPDATE_SERVER", value); }
    } restore{env};
    qunsetenv("QUORVEL_UPDATE_SERVER");
    qvtest::writeFile(homeFile(QStringLiteral("HYX_Links.txt")), "old links\n");
    struct Case {
        const char *server;
        const char *says;
    } cases[] = {{"", "No update server is set."},
                 {"ftp://x.example/a", "The update server \"ftp://x.example/a/\" is not a web address"},
                 {"file:///etc", "is not a web address"},
                 {"http:///nohost", "is not a web address"}};
    for (const Case &c : cases) {
        HomeIni->WriteString(QStringLiteral("Options"), QStringLiteral("UpdateServer"), QString::fromUtf8(c.server));
        fakes.messages.shown.clear();
        // The listing ends without a request, and clickAvailable waits for that end.
        clickAvailable();
        const QString status = Download->lbStatus->text();
        EXPECT_TRUE(status.startsWith(QString::fromUtf8(c.says)) || status.contains(QString::fromUtf8(c.says)))
            << c.server << ": " << status.toStdString();
        EXPECT_TRUE(status.contains(QStringLiteral("\"UpdateServer\""))) << status.toStdString();
        EXPECT_TRUE(status.contains(QStringLiteral("QUORVEL_UPDATE_SERVER"))) << status.toStdString();
        EXPECT_TRUE(Download->offerBoxes().isEmpty());

        // The hymn update with the same setting leaves the label at "Never", shows one message
        // with the same text and keeps the old links file.
        Program::click(program.custom->btHYXUpdate);
        EXPECT_EQ(program.custom->lbLinks_License->text(), QStringLiteral("Never")) << c.server;
        ASSERT_EQ(fakes.messages.shown.size(), 1) << c.server;
        EXPECT_TRUE(fakes.messages.shown[0].text.contains(QString::fromUtf8(c.says))) << c.server;
        EXPECT_EQ(qvtest::readFile(homeFile(QStringLiteral("HYX_Links.txt"))), QByteArray("old links\n"));
    }
    // No case reached the test server.
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(UpdateServerProblem().contains(QStringLiteral("is not a web address")));
    HomeIni->WriteString(QStringLiteral("Options"), QStringLiteral("UpdateServer"), server.url(QStringLiteral("/")));
    EXPECT_EQ(UpdateServerProblem(), QString());
}

TEST_F(BookUpdatesTest, AvailableFilesOffersWhatIsMissingAndStoresTheList)
{
    // Home holds Have at its listed 10 bytes, Old at 9 of its listed 10, and Bible Français at its
    // listed 7 under the local name of "Bible French".
    qvtest::writeFile(homeFile(QStringLiteral("Have.quorvel")), QByteArray(10, 'x'));
    qvtest::writeFile(homeFile(QStringLiteral("Old.quorvel")), QByteArray(9, 'x'));
    qvtest::writeFile(homeFile(QStringLiteral("Bible Fran\u00e7ais.quorvel")), QByteArray(7, 'x'));
    IO::InitMaps();
    // The list ends with two description lines; "../x" is unsafe and is dropped.
    server.addFixture("/books/available", "10 Have.quorvel\r\n"
                                          "10 Old.quorvel\r\n"
                                          "7 Bible French.quorvel\r\n"
                                          "20 New <Book> & Co.quorvel\r\n"
                                          "30 ../x.quorvel\r\n"
                                          "New:A <i>new</i> book\r\n"
                                          "Have:Kept <u>here</u>\r\n");
    setStatus(QStringLiteral("New books"));
    clickAvailable();

    EXPECT_TRUE(Download->isVisible());
    EXPECT_EQ(Download->windowTitle(), QStringLiteral("Download options"));
    // Only Old, whose size differs, and the new book are offered. They appear without ".quorvel"
    // and in alphabetical order, and the HTML characters in the name stay as plain text.
    EXPECT_EQ(offered(), (QStringList{"New <Book> & Co", "Old"}));
    EXPECT_EQ(Download->lbStatus->text(), QString());
    QCheckBox *nb = offer(QStringLiteral("New <Book> & Co"));
    ASSERT_TRUE(nb);
    // The hover text escapes the description's markup, so <i> shows as characters, not italics.
    EXPECT_TRUE(nb->toolTip().contains(QStringLiteral("A &lt;i&gt;new&lt;/i&gt; book")));
    // The whole answer is stored in the books attribute. Every line is followed by '|' and its
    // carriage return is dropped, unsafe and description lines included.
    EXPECT_EQ(status().attr.value(QStringLiteral("books")),
              QStringLiteral("10 Have.quorvel|10 Old.quorvel|7 Bible French.quorvel|20 New <Book> & Co.quorvel|"
                             "30 ../x.quorvel|New:A <i>new</i> book|Have:Kept <u>here</u>|"));
    // A successful listing clears Status and marks newbooks current, so the title at the end loses
    // its PENDING suffix.
    EXPECT_EQ(status().attr.value(QStringLiteral("Status")), QString());
    EXPECT_EQ(status().attr.value(QStringLiteral("newbooks")), QStringLiteral("current"));
    const auto stored = Program::storedRecord(true, QStringLiteral("LastUpdtCk"));
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->attr.value(QStringLiteral("books")).contains(QLatin1Char('\r')));
    // Descriptions are kept as pairs of the name before the colon and the text after it, in list
    // order.
    const QList<QPair<QString, QString>> descs{{"New", "A <i>new</i> book"}, {"Have", "Kept <u>here</u>"}};
    EXPECT_EQ(program.custom->BookDesc, descs);
    // The Open tab's hover hint of a present book is its description, as plain text.
    QCheckBox *have = nullptr;
    // The Open tab's box for the present book is found through the path in its TagString property.
    for (QCheckBox *cb : OpenTab::of(program.viewer)->bookBoxes())
        if (cb->property("TagString").toString().endsWith(QStringLiteral("/Have.quorvel")))
            have = cb;
    ASSERT_TRUE(have);
    EXPECT_TRUE(have->toolTip().contains(QStringLiteral("Kept &lt;u&gt;here&lt;/u&gt;")))
        << have->toolTip().toStdString();
    EXPECT_EQ(program.viewer->windowTitle(), QStringLiteral("Quorvellanthine"));
}

TEST_F(BookUpdatesTest, FailedListFetchReportsAndLeavesTheRecord)
{
    // The list answers 500 while a books attribute is already stored. The record text is kept to
    // show that nothing in it changes.
    server.addFixture("/books/available", "oops", 500);
    setStatus(QStringLiteral("New books"));
    status().attr.insert(QStringLiteral("books"), QStringLiteral("1 A.quorvel"));
    const QString before = status().ToString();
    clickAvailable();
    EXPECT_TRUE(Download->lbStatus->text().startsWith(QStringLiteral("Could not retrieve the file list")));
    EXPECT_TRUE(Download->offerBoxes().isEmpty());
    EXPECT_EQ(status().ToString(), before);

    // The same path now answers with a one-book list, and that book is in home at its listed 1
    // byte, so nothing is left to download.
    server.addFixture("/books/available", "1 A.quorvel\n");
    qvtest::writeFile(homeFile(QStringLiteral("A.quorvel")), "x");
    IO::InitMaps();
    clickAvailable();
    EXPECT_EQ(Download->lbStatus->text(), QStringLiteral("Nothing to download"));
}

TEST_F(BookUpdatesTest, DownloadWritesOnlyWholeBooksAndTheNewBookOpens)
{
    // Real bytes for a new book and for a different, older book; the older one sits in home as
    // Short.quorvel.
    const QByteArray book = WriteBookBytes(qvtest::compileSource(bookSource("Fresh Book", "FB")));
    const QByteArray old = WriteBookBytes(qvtest::compileSource(bookSource("Old Book", "OB")));
    ASSERT_FALSE(book.isEmpty());
    qvtest::writeFile(homeFile(QStringLiteral("Short.quorvel")), old);
    IO::InitMaps();
    const QByteArray size = QByteArray::number(book.size());
    // All four are listed at the good book's size, so each is offered. Fresh, Gone and Page are
    // missing from home, and Short's copy has another size.
    server.addFixture("/books/available", size + " Fresh Book.quorvel\n" + size + " Short.quorvel\n" + size +
                                              " Page.quorvel\n" + size + " Gone.quorvel\n");
    server.addFixture("/books/Fresh%20Book.quorvel", book, 200, "application/octet-stream");
    // Short's answer is one byte shorter than listed.
    server.addFixture("/books/Short.quorvel", book.left(book.size() - 1), 200, "application/octet-stream");
    // Page's answer has the listed size but is an HTML page padded with spaces, so only the
    // content check can refuse it.
    server.addFixture("/books/Page.quorvel", QByteArray("<html>").leftJustified(book.size(), ' '));
    server.addFixture("/books/Gone.quorvel", "missing", 404);
    clickAvailable();
    ASSERT_EQ(offered(), (QStringList{"Fresh Book", "Gone", "Page", "Short"}));
    // Every offer has its progress bar before any download starts.
    for (QCheckBox *cb : Download->offerBoxes())
        EXPECT_TRUE(Download->barOf(cb));

    // All four are ticked and one Download click runs them.
    ASSERT_TRUE(download({"Fresh Book", "Gone", "Page", "Short"}));
    EXPECT_EQ(qvtest::readFile(homeFile(QStringLiteral("Fresh Book.quorvel"))), book);
    EXPECT_EQ(qvtest::readFile(homeFile(QStringLiteral("Short.quorvel"))), old); // left as it was
    EXPECT_FALSE(QFile::exists(homeFile(QStringLiteral("Page.quorvel"))));
    EXPECT_FALSE(QFile::exists(homeFile(QStringLiteral("Gone.quorvel"))));
    EXPECT_TRUE(Download->lbStatus->text().contains(QStringLiteral("failed")));
    EXPECT_TRUE(Download->isVisible()); // a failure stays in sight
    // Neither a refused answer nor a written book leaves a hidden temporary in home.
    EXPECT_EQ(leftTemporaries(HomePath), QStringList());

    // The new book is on the Open tab and opens from it.
    OpenTab *open = OpenTab::of(program.viewer);
    QCheckBox *box = nullptr;
    // The new book appears on the Open tab without a restart; its box text ends with the book's
    // @name.
    for (QCheckBox *cb : open->bookBoxes())
        if (cb->text().endsWith(QStringLiteral("Fresh Book")))
            box = cb;
    ASSERT_TRUE(box);
    Program::clickCheck(box);
    ASSERT_TRUE(box->isChecked());
    Program::click(program.viewer->btOpen());
    // The open book list can fill after the click returns, so the test waits for one book.
    ASSERT_TRUE(qvtest::waitFor([&] { return program.viewer->Books().size() == 1; }));
    EXPECT_TRUE(program.viewer->Books().first()->LoadResult);
}

// A complete, readable book is still not the listed one when its size
// differs: it would stand in for the listed book and be offered again at
// every "Available Files". With or without a stated length, it is refused.
TEST_F(BookUpdatesTest, AReadableBookOfAnotherSizeThanListedReplacesNothing)
{
    const QByteArray old = WriteBookBytes(qvtest::compileSource(bookSource("Old Book", "OB")));
    const QByteArray other = WriteBookBytes(qvtest::compileSource(bookSource("Other Book", "OT")));
    ASSERT_FALSE(other.isEmpty());
    // Both books are listed 10 bytes larger than the readable book served. The whole answer fits
    // under the listed size, and only the size comparison can refuse it.
    const QByteArray listed = QByteArray::number(other.size() + 10); // room for the whole answer
    qvtest::writeFile(homeFile(QStringLiteral("Sized.quorvel")), old);
    IO::InitMaps();
    server.addFixture("/books/available", listed + " Sized.quorvel\n" + listed + " Unsized.quorvel\n");
    server.addFixture("/books/Sized.quorvel", other, 200, "application/octet-stream");
    // Sized is served through a plain fixture and Unsized through addUnsized, covering an answer
    // with and one without a stated length.
    server.addUnsized("/books/Unsized.quorvel", other);
    clickAvailable();
    ASSERT_EQ(offered(), (QStringList{"Sized", "Unsized"}));
    ASSERT_TRUE(download({"Sized", "Unsized"}));

    // The old Sized book stays, and no Unsized book is created.
    EXPECT_EQ(qvtest::readFile(homeFile(QStringLiteral("Sized.quorvel"))), old);
    EXPECT_FALSE(QFile::exists(homeFile(QStringLiteral("Unsized.quorvel"))));
    for (const char *name : {"Sized", "Unsized"}) {
        QLabel *outcome = Download->outcomeOf(offer(QString::fromLatin1(name)));
        ASSERT_TRUE(outcome) << name;
        EXPECT_EQ(outcome->text(), QStringLiteral("failed")) << name;
        // Each outcome label's hover text gives the same reason, passed through PlainToolTip.
        EXPECT_EQ(outcome->toolTip(), PlainToolTip(QStringLiteral("Download of %1 failed: the answer is not the "
                                                                  "listed book")
                                                       .arg(QLatin1String(name))))
            << name;
    }
    EXPECT_EQ(leftTemporaries(HomePath), QStringList());
    // Since neither book was replaced, a new listing offers both again.
    clickAvailable();
    EXPECT_EQ(offered(), (QStringList{"Sized", "Unsized"}));
}

// A new book gets the mode any new file of the user gets (0666 less the
// umask); a replaced one keeps the mode of the file it replaces.
TEST_F(BookUpdatesTest, DownloadedBooksTakeTheUsersModeOrTheReplacedBooks)
{
    const QByteArray book = WriteBookBytes(qvtest::compileSource(bookSource("Fresh Book", "FB")));
    const QByteArray size = QByteArray::number(book.size());
    // The umask in force is saved and restored by Restore when the test ends; 022 is the base
    // between cases.
    const mode_t before = ::umask(022);
    struct Restore {
        mode_t mask;
        ~Restore() { ::umask(mask); }
    } restore{before};
    const struct {
        mode_t umask;
        const char *name;
        int oldMode; // -1: no book of that name yet
        // New books get 0666 less the umask: 022 gives 0644, 027 gives 0640, 002 gives 0664.
        // Replaced books keep 0664 or 0600, and under umask 077 a replaced 0644 book stays 0644.
        mode_t mode;
    } cases[] = {
        {022, "New A", -1, 0644},    {027, "New B", -1, 0640},     {002, "New C", -1, 0664},
        {022, "Shared", 0664, 0664}, {022, "Private", 0600, 0600}, {077, "Readable", 0644, 0644},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString local = QString::fromLatin1(c.name) + QStringLiteral(".quorvel");
        // The request path is the percent-encoded local name under /books/. The list fixture is
        // replaced each case, so only this book is offered.
        const QByteArray path = "/books/" + QUrl::toPercentEncoding(local);
        server.addFixture("/books/available", size + ' ' + local.toUtf8() + '\n');
        server.addFixture(path, book, 200, "application/octet-stream");
        if (c.oldMode >= 0) {
            ASSERT_TRUE(qvtest::writeFile(homeFile(local), "an older book"));
            // The older book's mode is set explicitly, since the mode writeFile gives would depend
            // on the umask.
            ASSERT_EQ(::chmod(QFile::encodeName(homeFile(local)).constData(), mode_t(c.oldMode)), 0);
        }
        IO::InitMaps();
        ::umask(c.umask);
        clickAvailable();
        ASSERT_TRUE(download({QString::fromLatin1(c.name)}));
        ::umask(022);
        ASSERT_EQ(qvtest::readFile(homeFile(local)), book);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(homeFile(local)).constData(), &st), 0);
        // Only the permission bits are compared; a failure prints them in octal.
        EXPECT_EQ(st.st_mode & 07777, c.mode) << std::oct << (st.st_mode & 07777);
    }
}

namespace {

// A book of some 200 KB that deflate cannot make much smaller: a disk that
// is full, or a file size limit, stops it part of the way.
QByteArray bigBook()
{
    // 3000 verses of twelve six-letter words from a fixed linear congruential generator make over
    // 250,000 characters. The text is the same on every run, yet it has little that deflate can
    // shorten.
    QString source = QStringLiteral("@name Big Book\n@abbrev BB\n= Old | abbr=O\n== Gen | abbr=Gen\n");
    quint32 seed = 4242;
    for (int verse = 1; verse <= 3000; ++verse) {
        source += QStringLiteral("[%1]").arg(verse);
        for (int word = 0; word < 12; ++word) {
            source += QLatin1Char(' ');
            for (int letter = 0; letter < 6; ++letter)
                source += QLatin1Char(char('a' + (seed = seed * 1103515245u + 12345u) % 26));
        }
        source += QLatin1Char('\n');
    }
    return WriteBookBytes(qvtest::compileSource(source));
}

// A folder on a file system of its own of 64 KiB: a full disk (needs the
// right to mount; empty path without it).
class TinyDisk
{
public:
    // Mounts a 64 KiB tmpfs on a folder inside its own temporary directory. If the folder cannot
    // be made or the mount fails, path_ stays empty and the caller leaves the case out.
    TinyDisk()
    {
        const QString at = dir_.file(QStringLiteral("disk"));
        if (QDir().mkpath(at) &&
            ::mount("tmpfs", QFile::encodeName(at).constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") == 0)
            path_ = at;
    }
    ~TinyDisk()
    {
        // The mount is detached lazily, so it goes even if something still has a file open on it.
        if (!path_.isEmpty())
            ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
    }
    QString path() const { return path_; }

private:
    qvtest::TempDir dir_;
    // Empty unless the mount succeeded.
    QString path_;
};

// The largest file this process may write, for as long as it lives; writes
// past it fail with "File too large" (the signal ignored).
class FileSizeLimit
{
public:
    // Saves the current limit and the SIGXFSZ handler, then ignores the signal. A write past the
    // limit then fails with "File too large" instead of ending the process. Only the soft limit is
    // lowered to bytes.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit r = old_;
        r.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &r);
    }
    // Restores the old limit first, then the old signal handler.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldSignal_);
    }

private:
    rlimit old_{};
    void (*oldSignal_)(int) = nullptr;
};

} // namespace

// A write that fails part of the way names the book, the folder and the
// system's reason, leaves the old book and no temporary.
TEST_F(BookUpdatesTest, AFailedWriteSaysWhichBookAndWhy)
{
    // The book must be well over both the 64 KiB disk and the 32 KiB limit, so either one stops
    // its write part of the way.
    const QByteArray book = bigBook();
    ASSERT_GT(book.size(), 150 * 1024);
    const QByteArray old = WriteBookBytes(qvtest::compileSource(bookSource("Old Book", "OB")));
    server.addFixture("/books/available", QByteArray::number(book.size()) + " Big.quorvel\n");
    server.addFixture("/books/Big.quorvel", book, 200, "application/octet-stream");

    TinyDisk disk;
    const struct {
        const char *what;
        QString folder;
        const char *reason;
    } cases[] = {{"full disk", disk.path(), "No space left on device"},
                 {"file size limit", HomePath, "File too large"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Without the right to mount, the full-disk case is skipped with a note, and the file-size
        // case still runs.
        if (c.folder.isEmpty()) {
            std::cout << c.what << ": left out, no right to mount a small disk here\n";
            continue;
        }
        const QString target = QDir(c.folder).filePath(QStringLiteral("Big.quorvel"));
        // An older book of another size sits at the target, so Big is offered and the old bytes
        // can be checked afterwards.
        ASSERT_TRUE(qvtest::writeFile(target, old));
        // The download window writes into this folder instead of the home path.
        Download->HomeFolder = c.folder;
        IO::InitMaps();
        clickAvailable();
        ASSERT_EQ(offered(), QStringList{"Big"});
        {
            // The limit lives only for the download's block, so reading the file back and writing
            // later are not limited.
            std::optional<FileSizeLimit> limit;
            if (c.folder == HomePath)
                limit.emplace(32 * 1024);
            ASSERT_TRUE(download({"Big"}));
        }
        const QString status = Download->lbStatus->text();
        // The status names the book, the canonical folder and the system's reason.
        EXPECT_EQ(status.toStdString(), QStringLiteral("Cannot write Big.quorvel into %1: %2")
                                            .arg(QFileInfo(c.folder).canonicalFilePath(), QLatin1String(c.reason))
                                            .toStdString());
        EXPECT_EQ(qvtest::readFile(target), old);
        EXPECT_EQ(leftTemporaries(c.folder), QStringList());
    }
}

// A book the disk cannot sync may be on it cut short: it replaces nothing,
// and the user is told the download failed and why.
TEST_F(BookUpdatesTest, ABookTheDiskCannotSyncReplacesNothing)
{
    const QByteArray old = WriteBookBytes(qvtest::compileSource(bookSource("Old Book", "OB")));
    const QByteArray fresh = WriteBookBytes(qvtest::compileSource(bookSource("Fresh Book", "FB")));
    ASSERT_TRUE(qvtest::writeFile(homeFile(QStringLiteral("Synced.quorvel")), old));
    IO::InitMaps();
    server.addFixture("/books/available", QByteArray::number(fresh.size()) + " Synced.quorvel\n");
    server.addFixture("/books/Synced.quorvel", fresh, 200, "application/octet-stream");
    // SyncBook takes the place of the window's sync step; this one fails every call with EIO.
    Download->SyncBook = [](int) {
        errno = EIO;
        return -1;
    };
    clickAvailable();
    ASSERT_EQ(offered(), QStringList{"Synced"});
    ASSERT_TRUE(download({"Synced"}));
    EXPECT_EQ(qvtest::readFile(homeFile(QStringLiteral("Synced.quorvel"))), old);
    EXPECT_EQ(Download->outcomeOf(offer(QStringLiteral("Synced")))->text(), QStringLiteral("failed"));
    // The reason in the status is Qt's text for EIO, the errno the hook set.
    EXPECT_EQ(Download->lbStatus->text(), QStringLiteral("Cannot write Synced.quorvel into %1: %2")
                                              .arg(QFileInfo(HomePath).canonicalFilePath(), qt_error_string(EIO)));
    EXPECT_TRUE(Download->isVisible());
    EXPECT_EQ(leftTemporaries(HomePath), QStringList());

    // With a disk that syncs, the same download (its box still ticked) replaces the book.
    Download->SyncBook = nullptr;
    // The failed download left its box ticked, so clicking Download alone repeats it, now with
    // SyncBook null.
    ASSERT_TRUE(offer(QStringLiteral("Synced"))->isChecked());
    QSignalSpy ended(Download, &TDownload::downloadsEnded);
    Program::click(Download->btDownload);
    ASSERT_TRUE(qvtest::waitFor([&] { return !ended.isEmpty(); }));
    EXPECT_EQ(qvtest::readFile(homeFile(QStringLiteral("Synced.quorvel"))), fresh);
}

TEST_F(BookUpdatesTest, CancelStopsADownloadAndKeepsTheWindowResponsive)
{
    const QByteArray book = WriteBookBytes(qvtest::compileSource(bookSource("Slow Book", "SB")));
    server.addFixture("/books/available", QByteArray::number(book.size()) + " Slow.quorvel\n");
    // A byte every 200 ms, so no pause ends the download: only Cancel ends it.
    server.addTrickle("/books/Slow.quorvel", book, 200);
    clickAvailable();
    ASSERT_EQ(offered(), QStringList{"Slow"});
    Program::clickCheck(offer(QStringLiteral("Slow")));
    QSignalSpy ended(Download, &TDownload::downloadsEnded);
    Program::click(Download->btDownload);
    // Downloading has begun by the time the click returns.
    EXPECT_TRUE(Download->isDownloading());
    QProgressBar *bar = Download->barOf(offer(QStringLiteral("Slow")));
    ASSERT_TRUE(bar);
    // A moving bar shows that bytes are arriving before Cancel is clicked.
    EXPECT_TRUE(qvtest::waitFor([&] { return bar->value() > 0; }));
    // The window takes the click while the bytes come.
    Program::click(Download->btCancel);
    ASSERT_TRUE(qvtest::waitFor([&] { return !ended.isEmpty(); }));
    // Fewer bytes than the whole book were sent, so Cancel stopped the transfer rather than
    // waiting for it to finish.
    EXPECT_LT(server.bytesStreamed(), book.size()) << "the answer was taken to its end";
    EXPECT_FALSE(QFile::exists(homeFile(QStringLiteral("Slow.quorvel"))));
    EXPECT_EQ(leftTemporaries(HomePath), QStringList());
    EXPECT_EQ(Download->lbStatus->text(), QStringLiteral("Download cancelled"));
    EXPECT_TRUE(Download->isVisible());
    // With nothing running, a second Cancel hides the window.
    Program::click(Download->btCancel);
    EXPECT_FALSE(Download->isVisible());
}

TEST_F(BookUpdatesTest, FolderButtonsOpenThePicker)
{
    // Without a picker the buttons do nothing.
    Program::click(program.custom->btAudio);
    // The fake picker is attached only after the first click, so that click reaches no picker and
    // records no call.
    FakePicker picker;
    program.viewer->attach<DirectoryPickerWindow>(&picker);
    for (QPushButton *b :
         {program.custom->btAddtl, program.custom->btAudio, program.custom->btVideo, program.custom->btDigitalText})
        Program::click(b);
    // The picker is detached before the checks, so a failed ASSERT cannot leave the viewer holding
    // the local picker.
    program.viewer->attach<DirectoryPickerWindow>(nullptr);
    // Four buttons were clicked and four calls recorded, in click order.
    ASSERT_EQ(picker.calls.size(), 4);
    EXPECT_EQ(picker.calls[0][1], QStringLiteral("edAddtlPaths"));
    EXPECT_EQ(picker.calls[1][1], QStringLiteral("edAudio"));
    EXPECT_EQ(picker.calls[1][3], QStringLiteral("mp3,wav,pdf"));
    EXPECT_EQ(picker.calls[2][0], QStringLiteral("Pick folder(s) with HYX Video [.mp4|.mov|.mkv|.avi] downloads"));
    EXPECT_EQ(picker.calls[3][1], QStringLiteral("edDigitalText"));
}

TEST_F(BookUpdatesTest, TheCustomizeStepStartsTheDueCheckInTheBackground)
{
    // The check asks for the program version, the book list and the hymn list, in that order. The
    // one listed book is missing from home.
    server.addFixture("/QuorvellanthineWin.version", "v0.0");
    server.addFixture("/books/available", "1 A.quorvel\n");
    server.addFixture("/hyx_available", "");
    // A fresh, empty record, so the check is due.
    Configuration->replaceLastUpdtCk(std::make_unique<IniString>(QStringLiteral("LastUpdtCk")));
    auto *check = StatusCheck::of(program.viewer);
    ASSERT_TRUE(check);
    QSignalSpy done(check, &StatusCheck::finished);
    // Customize starts the check and returns, so the finished signal is awaited.
    MainWindowLayout::of(program.viewer)->Customize();
    ASSERT_TRUE(qvtest::waitFor([&] { return !done.isEmpty(); }));
    QStringList paths;
    for (const auto &r : server.requests())
        paths << QString::fromLatin1(r.path);
    EXPECT_EQ(paths, (QStringList{"/QuorvellanthineWin.version", "/books/available", "/hyx_available"}));
    // The missing book makes the status "New books", and the title shows it as pending.
    EXPECT_EQ(status().attr.value(QStringLiteral("Status")), QStringLiteral("New books"));
    EXPECT_EQ(program.viewer->windowTitle(), QStringLiteral("Quorvellanthine -- New books PENDING"));
    // The next start reads the stored record back.
    const auto stored = Program::storedRecord(true, QStringLiteral("LastUpdtCk"));
    ASSERT_TRUE(stored);
    // The stored record read back holds one value.
    EXPECT_EQ(stored->value.size(), 1);
}

TEST_F(BookUpdatesTest, AFileThatCannotBeWrittenIsReportedInTheStatusLine)
{
    const QByteArray book = WriteBookBytes(qvtest::compileSource(bookSource("Fresh Book", "FB")));
    server.addFixture("/books/available", QByteArray::number(book.size()) + " Blocked.quorvel\n");
    server.addFixture("/books/Blocked.quorvel", book, 200, "application/octet-stream");
    // A folder where the book would go: neither writing nor renaming can replace it.
    ASSERT_TRUE(QDir(HomePath).mkdir(QStringLiteral("Blocked.quorvel")));
    clickAvailable();
    ASSERT_EQ(offered(), QStringList{"Blocked"});
    ASSERT_TRUE(download({"Blocked"}));
    EXPECT_TRUE(Download->lbStatus->text().startsWith(QStringLiteral("Cannot write")))
        << Download->lbStatus->text().toStdString();
    // The folder is still there after the failed write.
    EXPECT_TRUE(QFileInfo(homeFile(QStringLiteral("Blocked.quorvel"))).isDir());
    EXPECT_TRUE(Download->isVisible());
}

TEST(BookUpdateRules, NamesThatMayImitateOthersAreMarked)
{
    // NameWarning returns either an empty string or a comma-separated list of warnings. "mixes
    // scripts" is for a Cyrillic or Greek letter among Latin ones, "holds a look-alike slash" for
    // division or fullwidth slashes, and both can appear. A single script, Han with Hiragana, and
    // Latin with Hangul or Han give no warning.
    struct Case {
        const char *name;
        const char *warning;
    } cases[] = {
        {"King James Version", ""},
        {"Bible Fran\u00e7ais", ""},
        {"King James Versi\u043en", "mixes scripts"},      // Cyrillic o
        {"\u0391lpha Bible", "mixes scripts"},             // Greek capital alpha
        {"Psalms\u2215Hymns", "holds a look-alike slash"}, // division slash
        {"a\uff0fb", "holds a look-alike slash"},          // fullwidth solidus
        {"x\u2044y \u0445", "mixes scripts, holds a look-alike slash"},
        {"\u0421\u0438\u043d\u043e\u0434\u0430\u043b\u044c\u043d\u044b\u0439", ""}, // all Cyrillic
        {"\u548c\u5408\u672c \u3072\u3089\u304c\u306a", ""},                        // Han with Hiragana
        {"Korean \ud55c\uae00", ""},                                                // Latin with Hangul
        {"CUV \u548c\u5408\u672c", ""},                                             // Latin with Han
    };
    for (const Case &c : cases)
        EXPECT_EQ(NameWarning(QString::fromUtf8(c.name)), QString::fromUtf8(c.warning)) << c.name;
}

TEST_F(BookUpdatesTest, AnAnswerThatIsNoBookNeverReplacesTheOldOne)
{
    const QByteArray old = WriteBookBytes(qvtest::compileSource(bookSource("King James", "KJV")));
    const QByteArray fresh = WriteBookBytes(qvtest::compileSource(bookSource("Fresh Book", "FB")));
    ASSERT_FALSE(old.isEmpty());
    // Answers of the listed size that pass a look at their first bytes.
    QByteArray random(4000, 0);
    // 4000 bytes from the top byte of a fixed linear congruential generator. The first two bytes
    // are then set so that the answer passes a look at its first bytes.
    quint32 seed = 12345;
    for (char &c : random)
        c = char((seed = seed * 1103515245u + 12345u) >> 24);
    random[0] = char(0x78);
    random[1] = char(0x9c);
    // qCompress adds a four-byte length in front; dropping it leaves a compressed stream whose
    // content is text, not a book.
    const QByteArray notABook = qCompress(QByteArray("just some text, not a book ").repeated(200)).mid(4);
    // Half of a real book followed by zeros. The list states this exact size, so only reading the
    // content can refuse it.
    QByteArray cut = old.left(old.size() / 2); // a real book cut short and padded with zeros
    cut.append(QByteArray(old.size() / 2 + 7, 0));
    struct Case {
        const char *file;
        QByteArray body;
    } cases[] = {{"Random.quorvel", random}, {"Text.quorvel", notABook}, {"Cut.quorvel", cut}};
    QByteArray list;
    for (const Case &c : cases) {
        // Each case's file already holds the old book, which must survive the failed download.
        qvtest::writeFile(homeFile(QString::fromLatin1(c.file)), old);
        list += QByteArray::number(c.body.size()) + ' ' + c.file + '\n';
        server.addFixture(QByteArray("/books/") + c.file, c.body, 200, "application/octet-stream");
    }
    list += QByteArray::number(fresh.size()) + " Fresh.quorvel\n";
    server.addFixture("/books/Fresh.quorvel", fresh, 200, "application/octet-stream");
    IO::InitMaps();
    server.addFixture("/books/available", list);
    clickAvailable();
    ASSERT_EQ(offered(), (QStringList{"Cut", "Fresh", "Random", "Text"}));

    ASSERT_TRUE(download({"Cut", "Fresh", "Random", "Text"}));
    for (const Case &c : cases) {
        EXPECT_EQ(qvtest::readFile(homeFile(QString::fromLatin1(c.file))), old) << c.file;
        // chopped(8) drops ".quorvel" to get the offer's text.
        QLabel *outcome = Download->outcomeOf(offer(QString::fromLatin1(c.file).chopped(8)));
        ASSERT_TRUE(outcome) << c.file;
        EXPECT_EQ(outcome->text(), QStringLiteral("failed")) << c.file;
        EXPECT_TRUE(outcome->toolTip().contains(QStringLiteral("not"))) << c.file;
    }
    EXPECT_EQ(qvtest::readFile(homeFile(QStringLiteral("Fresh.quorvel"))), fresh);
    // The one real book is written even though the others failed.
    EXPECT_EQ(Download->outcomeOf(offer(QStringLiteral("Fresh")))->text(), QStringLiteral("written"));
    // The window stays and says what failed, book by book, and what was written.
    EXPECT_TRUE(Download->isVisible());
    const QString status = Download->lbStatus->text();
    EXPECT_TRUE(status.contains(QStringLiteral("Download of Random failed: the answer is not a readable book")))
        << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("Download of Text failed"))) << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("Download of Cut failed"))) << status.toStdString();
    // The status lists each failure on its own and ends with the count of books written.
    EXPECT_TRUE(status.endsWith(QStringLiteral("1 of 4 books written"))) << status.toStdString();
    EXPECT_FALSE(status.contains(QStringLiteral("Writing")));
    // The status never shows a temporary file's name.
    EXPECT_FALSE(status.contains(QStringLiteral(".quorvel-download"))); // no temporary name shown
    EXPECT_EQ(leftTemporaries(HomePath), QStringList());
}

TEST_F(BookUpdatesTest, DownloadsAreCappedWhateverSizeTheListGives)
{
    const QByteArray old = WriteBookBytes(qvtest::compileSource(bookSource("King James", "KJV")));
    qvtest::writeFile(homeFile(QStringLiteral("Huge.quorvel")), old);
    qvtest::writeFile(homeFile(QStringLiteral("Endless.quorvel")), old);
    IO::InitMaps();
    // Both paths stream 64 KiB chunks without end.
    server.addEndless("/books/Huge.quorvel", QByteArray(64 * 1024, 'x'));
    server.addEndless("/books/Endless.quorvel", QByteArray(64 * 1024, 'x'));
    // Huge is listed far past any ceiling. Endless is listed at 3,000,000 bytes, under the 4 MiB
    // (4,194,304 bytes) set below.
    server.addFixture("/books/available", "99999999999999 Huge.quorvel\n3000000 Endless.quorvel\n");
    // MaxBookBytes lowers the window's ceiling for this test only.
    Download->MaxBookBytes = 4 * 1024 * 1024; // a small ceiling keeps the test quick
    clickAvailable();
    ASSERT_EQ(offered(), (QStringList{"Endless", "Huge"}));
    ASSERT_TRUE(download({"Endless", "Huge"}));

    // A listed size past the ceiling is refused before anything is asked.
    const QString status = Download->lbStatus->text();
    EXPECT_TRUE(status.contains(QStringLiteral("Download of Huge failed: the listed size (99999999999999 bytes) is "
                                               "larger than any book (at most 4 MiB)")))
        << status.toStdString();
    // Huge was never requested.
    for (const auto &r : server.requests())
        EXPECT_NE(r.path, QByteArray("/books/Huge.quorvel"));
    // An endless body stops at the listed size.
    EXPECT_TRUE(
        status.contains(QStringLiteral("Download of Endless failed: the answer is larger than the listed size")))
        << status.toStdString();
    // The endless answer was cut off long before 64 MiB were sent.
    EXPECT_LT(server.bytesStreamed(), 64LL * 1024 * 1024);
    EXPECT_EQ(qvtest::readFile(homeFile(QStringLiteral("Huge.quorvel"))), old);
    EXPECT_EQ(qvtest::readFile(homeFile(QStringLiteral("Endless.quorvel"))), old);
    // The default ceiling, kMaxBookDownload, is 256 MiB.
    EXPECT_EQ(kMaxBookDownload, 256LL * 1024 * 1024);
}

TEST_F(BookUpdatesTest, CancelWithTwoBooksQueuedNeverAsksForTheSecond)
{
    const QByteArray book = WriteBookBytes(qvtest::compileSource(bookSource("Slow Book", "SB")));
    const QByteArray size = QByteArray::number(book.size());
    // The names put A Slow first in the offer order. It trickles, while B Next would answer at
    // once.
    server.addFixture("/books/available", size + " A Slow.quorvel\n" + size + " B Next.quorvel\n");
    server.addTrickle("/books/A%20Slow.quorvel", book, 200); // only Cancel ends it
    server.addFixture("/books/B%20Next.quorvel", book, 200, "application/octet-stream");
    clickAvailable();
    ASSERT_EQ(offered(), (QStringList{"A Slow", "B Next"}));
    Program::clickCheck(offer(QStringLiteral("A Slow")));
    Program::clickCheck(offer(QStringLiteral("B Next")));
    QSignalSpy ended(Download, &TDownload::downloadsEnded);
    Program::click(Download->btDownload);
    // A few bytes of the first book have arrived, so Cancel comes during its transfer.
    ASSERT_TRUE(qvtest::waitFor([&] { return server.bytesStreamed() > 2; }));
    Program::click(Download->btCancel);
    ASSERT_TRUE(qvtest::waitFor([&] { return !ended.isEmpty(); }));
    EXPECT_LT(server.bytesStreamed(), book.size()) << "the answer was taken to its end";
    // The queued second book was never asked for.
    for (const auto &r : server.requests())
        EXPECT_NE(r.path, QByteArray("/books/B%20Next.quorvel"));
    EXPECT_FALSE(QFile::exists(homeFile(QStringLiteral("A Slow.quorvel"))));
    EXPECT_FALSE(QFile::exists(homeFile(QStringLiteral("B Next.quorvel"))));
    // Both outcomes read cancelled, including the book that never started.
    EXPECT_EQ(Download->outcomeOf(offer(QStringLiteral("A Slow")))->text(), QStringLiteral("cancelled"));
    EXPECT_EQ(Download->outcomeOf(offer(QStringLiteral("B Next")))->text(), QStringLiteral("cancelled"));
    EXPECT_TRUE(Download->lbStatus->text().startsWith(QStringLiteral("Download cancelled")));
}

TEST_F(BookUpdatesTest, StatusShowsEachOutcomeAndKeepsTheWindowWidth)
{
    const QByteArray book = WriteBookBytes(qvtest::compileSource(bookSource("Fresh Book", "FB")));
    const QByteArray size = QByteArray::number(book.size());
    // A 300-character name: "Long" followed by 296 letters n.
    const QByteArray longName = QByteArray("Long").append(QByteArray(296, 'n'));
    server.addFixture("/books/available", size + " A Gone.quorvel\n" + size + " B Fine.quorvel\n" + size + " " +
                                              longName + ".quorvel\n" + size + " King James Versi\xD0\xBEn.quorvel\n" +
                                              size + " King James Version.quorvel\n" + size +
                                              " Psalms\xE2\x88\x95Hymns.quorvel\n");
    server.addFixture("/books/A%20Gone.quorvel", "missing", 404);
    server.addFixture("/books/B%20Fine.quorvel", book, 200, "application/octet-stream");
    server.addTrickle("/books/" + longName + ".quorvel", book, 200); // until Cancel
    clickAvailable();
    // The width is read after listing and compared once the long name shows.
    const int width = Download->width();

    // Look-alike names are offered with a mark; the plain name is not.
    ASSERT_TRUE(offer(QStringLiteral("King James Version")));
    // A marked offer's text is the name, two spaces and the warning in brackets; its hover text
    // says the name may imitate another.
    EXPECT_TRUE(offer(QStringLiteral("King James Versi\u043en  [mixes scripts]")));
    EXPECT_TRUE(offer(QStringLiteral("Psalms\u2215Hymns  [holds a look-alike slash]")));
    EXPECT_TRUE(offer(QStringLiteral("Psalms\u2215Hymns  [holds a look-alike slash]"))
                    ->toolTip()
                    .contains(QStringLiteral("may imitate")));

    // The outcome of each book: the failure stays in sight after a later success.
    ASSERT_TRUE(download({"A Gone", "B Fine"}));
    EXPECT_EQ(Download->outcomeOf(offer(QStringLiteral("A Gone")))->text(), QStringLiteral("failed"));
    EXPECT_EQ(Download->outcomeOf(offer(QStringLiteral("B Fine")))->text(), QStringLiteral("written"));
    // Each failure gets its own line, then the count follows.
    EXPECT_EQ(Download->lbStatus->text(), QStringLiteral("Download of A Gone failed: HTTP 404\n1 of 2 books written"));
    EXPECT_TRUE(Download->isVisible());

    // A 300-character name in the status line leaves the window as wide as it was.
    Program::clickCheck(offer(QString::fromLatin1(longName)));
    Program::click(Download->btDownload);
    // The status holds the long name while that download trickles.
    ASSERT_TRUE(qvtest::waitFor([&] { return Download->lbStatus->text().contains(QLatin1String(longName)); }));
    QApplication::processEvents();
    EXPECT_EQ(Download->width(), width);
    // The window's minimum size hint is no wider than the kept width either.
    EXPECT_LE(Download->minimumSizeHint().width(), width);
    Program::click(Download->btCancel);
    qvtest::waitFor([] { return !Download->isDownloading(); });
    // The width is still unchanged after Cancel.
    EXPECT_EQ(Download->width(), width);
}

// Twenty thousand offers from the server are listed in slices: other events
// get their turns between them (a click reaches the window meanwhile), and
// the list ends complete and in order. How long one slice holds the window
// is a figure of the offers benchmark.
TEST_F(BookUpdatesTest, TwentyThousandOffersAreListedInSlices)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // Sanitizer builds make fewer offers, since each widget costs much more there.
    const int count = 4000; // each widget costs many times more; the slices stay short all the same
#else
    const int count = 20000;
#endif
    QByteArray list;
    // Names count up from Book 100000, so alphabetical order and list order agree.
    for (int i = 0; i < count; ++i)
        list += "100 Book " + QByteArray::number(100000 + i) + ".quorvel\n";
    // Every seventh book gets a description line, which only that book's box may carry.
    for (int i = 0; i < count; i += 7) // descriptions too: each box looks for its own
        list += "Book " + QByteArray::number(100000 + i) + ":The book numbered " + QByteArray::number(i) + "\n";
    server.addFixture("/books/available", list);

    // Twice: the second listing also takes the first one's boxes away.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        // A timer that runs at every turn of the event loop: the box counts it
        // sees while the list fills are the points where a slice ended.
        QList<qsizetype> seen;
        // A zero-interval timer fires on every turn of the running event loop. Each time a listing
        // is in progress, it records the box count.
        QTimer probe;
        probe.setInterval(0);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            if (Download->isListing())
                seen << Download->offerBoxes().size();
        });
        probe.start();
        Program::click(program.custom->btAvailable);
        // A click while the list fills: Cancel hides the window, as it does when idle.
        ASSERT_TRUE(qvtest::waitFor([] { return Download->offerBoxes().size() > 64; }));
        EXPECT_TRUE(Download->isListing());
        // Cancel hides the window here, yet the listing goes on to the end, as the full count
        // checked below shows.
        Program::click(Download->btCancel);
        EXPECT_FALSE(Download->isVisible());
        ASSERT_TRUE(qvtest::waitFor([] { return !Download->isListing(); }));
        probe.stop();

        // The loop had turns between slices, more than once, while boxes came.
        QSet<qsizetype> between;
        // Only counts strictly between empty and full mark a pause inside the list; at least two
        // distinct ones are needed.
        for (qsizetype n : std::as_const(seen))
            if (n > 0 && n < count)
                between.insert(n);
        EXPECT_GE(between.size(), 2) << "the list was made in one block";
        // The recorded counts never fall. Any removal of the first round's boxes therefore came
        // before the first count seen while listing.
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));

        // Complete, in the server's order, each hint its own book's.
        const QList<QCheckBox *> boxes = Download->offerBoxes();
        ASSERT_EQ(boxes.size(), count);
        int wrong = 0;
        for (int i = 0; i < count; ++i) {
            // Books whose index is a multiple of 7 expect their own description through
            // PlainToolTip; the others expect no hover text.
            const QString hint = i % 7 == 0 ? PlainToolTip(QStringLiteral("The book numbered %1").arg(i)) : QString();
            if (boxes[i]->text() != QStringLiteral("Book %1").arg(100000 + i) || boxes[i]->toolTip() != hint)
                ++wrong;
        }
        // Mismatches are counted instead of asserted one by one, so a wrong list gives one
        // failure, not thousands.
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(Download->lbStatus->text(), QString());
    }
}

namespace {

// Random and mutated server lists, the same for every run.
class ListFuzzer
{
public:
    // The same seed gives the same sequence of lists on every run.
    explicit ListFuzzer(quint32 seed) : rng_(seed) {}
    // A value from 0 to n-1 by modulo; n must be positive.
    int below(int n) { return int(rng_() % quint32(n)); }
    QByteArray randomBytes(int n)
    {
        QByteArray b(n, 0);
        for (char &c : b)
            c = char(rng_());
        return b;
    }
    // Applies 1 to 8 random edits to its own copy of b and returns it.
    QByteArray mutate(QByteArray b)
    {
        // Pieces aimed at the readers' edge cases: line endings, spaces, path parts, the book
        // extension, an oversized and a negative number, a word the local names translate,
        // look-alike characters, encoding marks, a tab, the stored list's '|' separator and an
        // encoded slash.
        static const QByteArray pieces[] = {"\r\n",     "\n",     " ",        "\0",           "..",
                                            "/",        "\\",     ":",        ".quorvel",     "99999999999999999999999",
                                            "-1",       "French", "\xD0\xBE", "\xE2\x88\x95", "\xEF\xBB\xBF",
                                            "\xFF\xFE", "\t",     "|",        "%2F"};
        const int steps = 1 + below(8);
        for (int i = 0; i < steps; ++i) {
            // at ranges from 0 to the size, so an insert may go at the very end.
            const int at = b.isEmpty() ? 0 : below(int(b.size()) + 1);
            switch (below(5)) {
            case 0:
                // Overwrites one byte; an at equal to the size is pulled back to the last byte.
                if (!b.isEmpty())
                    b[std::min<qsizetype>(at, b.size() - 1)] = char(rng_());
                break;
            case 1:
                b.insert(at, pieces[below(int(std::size(pieces)))]);
                break;
            case 2:
                // Removes up to 15 bytes starting at at.
                b.remove(at, below(16));
                break;
            case 3:
                // Copies a slice of up to 63 bytes from a random start and inserts it at at.
                b.insert(at, b.mid(below(int(b.size()) + 1), below(64)));
                break;
            default:
                // Inserts up to 11 random bytes.
                b.insert(at, randomBytes(below(12)));
            }
        }
        return b;
    }

private:
    std::mt19937 rng_;
};

// Starting points for mutation: a book list with a description, a hymn-resource style list, and a
// list with translatable words and trailing blank lines.
const QByteArray kListSeeds[] = {
    "100 KJV.quorvel\r\n200 Bible French.quorvel\nKJV:King James\n",
    "1024 HYX_Links.txt\n2048 HYX_License.csv\r\n",
    "5 a.quorvel\n6 b.quorvel\n7 c Dutch Spanish.quorvel\n\n\n",
};

// What the readers promise, whatever came in.
void checkReaders(const QByteArray &answer, const QString &home)
{
    // The answer is decoded with decodeWebText, as the window's own listing is in the comparison
    // below, before each reader's output is checked.
    const QString text = decodeWebText(answer, true);
    for (const BookOffer &o : BookListOffers(text)) {
        // Both names of every offer are safe and its size is not negative.
        ASSERT_TRUE(SafeBookFileName(o.serverName)) << o.serverName.toStdString();
        ASSERT_TRUE(SafeBookFileName(o.localName)) << o.localName.toStdString();
        ASSERT_GE(o.size, 0);
        // mid(6) skips "books/", so the encoded name itself must hold no slash.
        ASSERT_FALSE(BookRequestPath(o.serverName).mid(6).contains(QLatin1Char('/')));
        const QString path = BookPathInHome(home, o.localName);
        // When a home path comes back for a name, it lies directly in the canonical home folder.
        if (!path.isEmpty()) {
            ASSERT_EQ(QFileInfo(path).absolutePath(), QFileInfo(home).canonicalFilePath());
        }
        // Called only to show that it copes with the name; its result is not checked.
        NameWarning(o.localName);
    }
    for (const updates::HyxListEntry &e : updates::HyxList(text)) {
        ASSERT_TRUE(updates::PlainFileName(e.name)) << e.name.toStdString();
        ASSERT_GE(e.size, 0);
    }
    // The form stored in the record holds no line break of either kind.
    ASSERT_FALSE(updates::StoredBookList(text).contains(QLatin1Char('\n')));
    ASSERT_FALSE(updates::StoredBookList(text).contains(QLatin1Char('\r')));
}

} // namespace

// The book list and hymn-resource list readers on random and mutated
// answers: nothing crashes, hangs or yields a name that could leave the home
// folder; some of them go through the real window too.
TEST_F(BookUpdatesTest, ServerListReadersSurviveRandomAndMutatedAnswers)
{
    ListFuzzer fuzz(20261215);
    for (int i = 0; i < 3000; ++i) {
        // One answer in four is random bytes, up to 399 long; the rest mutate one of the seeds.
        const QByteArray answer = i % 4 == 0 ? fuzz.randomBytes(fuzz.below(400))
                                             : fuzz.mutate(kListSeeds[fuzz.below(int(std::size(kListSeeds)))]);
        // The answer's hex is printed on failure, so the case can be replayed.
        ASSERT_NO_FATAL_FAILURE(checkReaders(answer, HomePath)) << answer.toHex().toStdString();
    }
    // Twenty-five mutated answers also go through the real window.
    for (int i = 0; i < 25; ++i) {
        const QByteArray answer = fuzz.mutate(kListSeeds[i % 3]);
        server.addFixture("/books/available", answer);
        clickAvailable();
        const QString status = Download->lbStatus->text();
        // The expected count comes from the same readers on the real folders, with sizes from the
        // file system and -1 for anything that is not a file.
        const int expected =
            int(BooksToOffer(BookListOffers(decodeWebText(answer, true)), BookFolders(HomePath, QString(), ProgramPath),
                             [](const QString &p) { return QFileInfo(p).isFile() ? QFileInfo(p).size() : -1; })
                    .size());
        EXPECT_EQ(Download->offerBoxes().size(), expected) << answer.toHex().toStdString();
        // The status is empty exactly when something is offered.
        EXPECT_EQ(status.isEmpty(), expected > 0) << status.toStdString();
    }
}

// Pictures of the download window during a download and of the update tab,
// for looking at by eye. Runs only when QV_SHOTS_DIR names a folder.
TEST_F(BookUpdatesTest, Screenshots)
{
    if (qEnvironmentVariableIsEmpty("QV_SHOTS_DIR"))
        GTEST_SKIP() << "QV_SHOTS_DIR not set";
    // Processes pending events so the picture shows the latest layout, then saves a PNG under the
    // given name in QV_SHOTS_DIR.
    auto shoot = [](QWidget *w, const QString &name) {
        QApplication::processEvents();
        w->grab().save(QDir(qEnvironmentVariable("QV_SHOTS_DIR")).filePath(name + QStringLiteral(".png")));
    };
    const QByteArray book = WriteBookBytes(qvtest::compileSource(bookSource("Slow Book", "SB")));
    const QByteArray size = QByteArray::number(book.size());
    server.addFixture("/books/available", size + " World English Bible French.quorvel\n" + size +
                                              " King James Version.quorvel\n" + size + " Slow.quorvel\n" +
                                              "World:The World English Bible, a modern translation\n");
    // A shorter trickle interval than the other tests' 200, so the bar moves soon.
    server.addTrickle("/books/Slow.quorvel", book, 5);
    clickAvailable();
    Program::clickCheck(offer(QStringLiteral("Slow")));
    Program::clickCheck(offer(QStringLiteral("King James Version")));
    Program::click(Download->btDownload);
    QProgressBar *bar = Download->barOf(offer(QStringLiteral("Slow")));
    // Waits up to 10 seconds for the bar to pass 300; the picture is taken either way.
    qvtest::waitFor([&] { return bar->value() > 300; }, 10000);
    shoot(Download, QStringLiteral("download-window"));
    Program::click(Download->btCancel);
    qvtest::waitFor([] { return !Download->isDownloading(); });

    // Each book's outcome, a look-alike name and a long name in the status line.
    const QByteArray longName = QByteArray("A long name ").repeated(25).trimmed();
    server.addFixture("/books/available", size + " King James Version.quorvel\n" + size + " " + longName +
                                              ".quorvel\n" + size + " King James Versi\xD0\xBEn.quorvel\n" + size +
                                              " Fine.quorvel\n");
    server.addFixture("/books/Fine.quorvel", book, 200, "application/octet-stream");
    // King James Version answers with two header bytes padded to the listed size, so it fails as
    // not a book and shows a failed outcome.
    server.addFixture("/books/King%20James%20Version.quorvel", QByteArray("\x78\x9c").leftJustified(book.size(), 'r'));
    clickAvailable();
    // Every offer except the look-alike one is ticked.
    for (QCheckBox *cb : Download->offerBoxes())
        if (!cb->text().contains(QStringLiteral("mixes")))
            Program::clickCheck(cb);
    QSignalSpy ended(Download, &TDownload::downloadsEnded);
    Program::click(Download->btDownload);
    qvtest::waitFor([&] { return !ended.isEmpty(); });
    shoot(Download, QStringLiteral("download-window-outcomes"));

    // All three kinds of news are set, so the update tab shows each as pending.
    status().attr.insert(QStringLiteral("Status"), QStringLiteral("New version, New books, New HYX information"));
    program.port->updateTab();
    shoot(program.viewer, QStringLiteral("update-tab"));
}

// ---- every call of these windows can be ended, and runs once per click

namespace {

// Drives the windows through the window system's input. It checks that a call waiting on the
// server can be ended, and that repeated clicks start only one round.
class EndingCallsTest : public BookUpdatesTest
{
protected:
    // The customization window where the window system can hand it input.
    void showCustomization()
    {
        // Shown, raised and activated so that input through the window system reaches it; waits up
        // to 60 seconds for the window to be exposed.
        program.custom->show();
        program.custom->raise();
        program.custom->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(program.custom, 60000));
        // The server's buttons are down the window: scrolled to, as the user does.
        program.custom->VertScrollBox1->ensureWidgetVisible(program.custom->btHYXUpdate, 0, 120);
        qvtest::settle();
    }
    int asked(const QByteArray &path) const
    {
        // Counts the server's requests for path so far; the count runs across cases.
        int n = 0;
        for (const auto &r : server.requests())
            n += r.path == path ? 1 : 0;
        return n;
    }
    // Runs during once the server was asked for path, in the loop of the
    // call that waits on it.
    void onceAsked(QTimer &probe, const QByteArray &path, int before, std::function<void()> during)
    {
        // A zero-interval timer fires in whatever event loop is running, including the one a
        // waiting call spins. during therefore runs while the click that started the call has not
        // yet returned.
        probe.setInterval(0);
        // probe is captured by reference, so the caller's timer must outlive the call it watches.
        QObject::connect(&probe, &QTimer::timeout, [this, &probe, path, before, during] {
            if (asked(path) <= before)
                return;
            // Stopped before during runs, so during runs once.
            probe.stop();
            during();
        });
        probe.start();
    }

    // "Update Links & ©s" from a server that never answers the licence
    // list, ended while it waits: the call ends at once (long before its
    // own limits), the links list is never asked for, no file and no
    // setting changes, and nothing is said for the window that went.
    void updateLinksEndedBy(const std::function<void()> &end)
    {
        // The licence list is held back and never answers on its own.
        server.addGated("/HYX_License.csv", "1;Title;ok\r\n", -1);
        server.addFixture("/HYX_Links.txt", "new links\n");
        qvtest::writeFile(homeFile(QStringLiteral("HYX_License.csv")), "old licence\n");
        setStatus(QStringLiteral("New HYX information"));
        const QString record = status().ToString();
        // Both ini files are read as bytes, to show that neither is written.
        const QByteArray shared = qvtest::readFile(HomeIni->FileName());
        const QByteArray user = qvtest::readFile(UserIni->FileName());
        showCustomization();
        QTimer probe;
        onceAsked(probe, "/HYX_License.csv", 0, end);
        // The guard reports a call that went on too long. If it fired, the click waited on the
        // server instead of ending.
        qvtest::CallHangGuard guard;
        // The click returns only when the round ends; end() runs inside it once the licence list
        // has been asked for.
        qvtest::clickAsWindowSystem(program.custom->btHYXUpdate);
        ASSERT_FALSE(guard.fired()) << "the call waited on";
        EXPECT_FALSE(program.custom->isVisible());
        EXPECT_EQ(asked("/HYX_License.csv"), 1);
        EXPECT_EQ(asked("/HYX_Links.txt"), 0);
        EXPECT_EQ(qvtest::readFile(homeFile(QStringLiteral("HYX_License.csv"))), QByteArray("old licence\n"));
        EXPECT_FALSE(QFile::exists(homeFile(QStringLiteral("HYX_Links.txt"))));
        EXPECT_EQ(status().ToString(), record);
        EXPECT_EQ(qvtest::readFile(HomeIni->FileName()), shared);
        EXPECT_EQ(qvtest::readFile(UserIni->FileName()), user);
        EXPECT_FALSE(program.custom->LastExternals.isValid());
        EXPECT_EQ(program.custom->lbLinks_License->text(), QStringLiteral("Never"));
        // The button is enabled again after the ended round.
        EXPECT_TRUE(program.custom->btHYXUpdate->isEnabled());
        // Any message shown counts as a failure, since the window it would belong to is gone.
        for (const auto &m : fakes.messages.shown)
            ADD_FAILURE() << "said for a window that went: " << m.text.toStdString();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        // The main window closes as ever.
        qvtest::closeAsWindowSystem(program.viewer);
        EXPECT_TRUE(qvtest::waitFor([this] { return !program.viewer->isVisible(); }));
    }
};

} // namespace

// A double-click on "Update Links & ©s" while the server is slow, or a
// click while its second list is awaited: the click comes while the round
// waits and the button is off until both lists are in, so one round asks
// for each list once.
TEST_F(EndingCallsTest, ADoubleClickOnUpdateLinksRunsOneRound)
{
    const QByteArray license = "/HYX_License.csv", links = "/HYX_Links.txt";
    const struct {
        const char *name;
        QByteArray held;  // the list the server holds back until the clicks are in
        bool doubleClick; // within the double-click time of the click that started the round
    } cases[] = {
        {"a double-click, the licence list slow", license, true},
        {"a click while the links list is awaited", links, false},
    };
    showCustomization();
    QPushButton *update = program.custom->btHYXUpdate;
    QCheckBox *marker = program.custom->cbHymns; // a box that is on, to see when the held input is through
    ASSERT_TRUE(marker->isVisible() && marker->isEnabled());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray linksText = QByteArray("new links for ") + c.name + '\n';
        server.addFixture(license, "1;Title;ok\r\n");
        server.addFixture(links, linksText);
        // The held list replaces its plain fixture for this case.
        server.addGated(c.held, c.held == license ? QByteArray("1;Title;ok\r\n") : linksText, -1);
        const int licenseAsked = asked(license), linksAsked = asked(links);
        const bool markerBefore = marker->isChecked();
        bool offDuring = false;
        QTimer probe;
        // Runs once the held list is asked for. It records whether the button is off, sends the
        // second click or a press and release, ticks the marker, and then releases the list.
        onceAsked(probe, c.held, asked(c.held), [&] {
            offDuring = !update->isEnabled();
            if (c.doubleClick) {
                qvtest::mouseAsWindowSystem(update, QEvent::MouseButtonPress, 10);
                qvtest::mouseAsWindowSystem(update, QEvent::MouseButtonRelease, 10);
            } else {
                qvtest::clickAsWindowSystem(update);
            }
            qvtest::clickCheckAsWindowSystem(marker);
            server.release(c.held);
        });
        qvtest::CallHangGuard guard;
        qvtest::clickAsWindowSystem(update);
        ASSERT_FALSE(guard.fired());
        EXPECT_TRUE(offDuring);
        // The marker changes only after the clicks sent before it, so its toggle shows they have
        // all been handled.
        ASSERT_TRUE(qvtest::waitFor([&] { return marker->isChecked() != markerBefore; }));
        // Each list was asked for exactly once more, so the extra click started no second round.
        EXPECT_EQ(asked(license), licenseAsked + 1);
        EXPECT_EQ(asked(links), linksAsked + 1);
        EXPECT_EQ(qvtest::readFile(homeFile(QStringLiteral("HYX_Links.txt"))), linksText);
        // The button is on again once both lists are in.
        EXPECT_TRUE(update->isEnabled());
        EXPECT_TRUE(fakes.messages.shown.isEmpty());
    }
}

TEST_F(EndingCallsTest, ClosingTheWindowEndsUpdateLinksAtOnce)
{
    // Closing the customization window, as the window system does, is the end being tested.
    updateLinksEndedBy([this] { qvtest::closeAsWindowSystem(program.custom); });
}

// Escape in the waiting window ends the round at once (Escape is the
// window's Cancel, which closes it).
TEST_F(EndingCallsTest, EscapeEndsUpdateLinksAtOnce)
{
    // Escape sent to the customization window is the end being tested.
    updateLinksEndedBy([this] { qvtest::escapeAsWindowSystem(program.custom); });
}

// The download window's list and downloads run on workers while the window
// waits for them: closing it, or Escape there, ends the call at once (the
// server sees its connection closed); what it would have stored or written
// is not.
TEST_F(EndingCallsTest, ClosingTheDownloadWindowOrEscapeEndsTheListing)
{
    // A list that comes a byte at a time: within every limit of its call
    // for longer than the hang guard, so only its stop ends it.
    server.addTrickle("/books/available", QByteArray("1 A.quorvel\n").repeated(1000), 100);
    // A pending status and its record text, to show that neither listing stores anything.
    setStatus(QStringLiteral("New books"));
    const QString record = status().ToString();
    const struct {
        const char *what;
        std::function<void()> end;
    } cases[] = {
        {"closed", [] { qvtest::closeAsWindowSystem(Download); }},
        {"Escape", [] { qvtest::escapeAsWindowSystem(Download); }},
    };
    showCustomization();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const int before = asked("/books/available");
        // Counts requests for the list whose connection the client closed; the count runs across
        // cases.
        const int closed = server.closedByClient("/books/available");
        qvtest::clickAsWindowSystem(program.custom->btAvailable);
        // Listing is under way by the time the click returns.
        ASSERT_TRUE(Download->isListing());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Download, 60000));
        ASSERT_TRUE(qvtest::waitFor([&] { return asked("/books/available") > before; }));
        qvtest::CallHangGuard guard;
        // The guard is armed just before the end, so a listing that keeps going sets it.
        c.end();
        ASSERT_TRUE(qvtest::waitFor([] { return !Download->isVisible(); }));
        EXPECT_FALSE(Download->isListing());
        // The status reads Cancelled even though the window is hidden.
        EXPECT_EQ(Download->lbStatus->text(), QStringLiteral("Cancelled"));
        // The worker's call ended: its connection is closed.
        EXPECT_TRUE(
            qvtest::waitFor([&] { return server.closedByClient("/books/available") > closed || guard.fired(); }));
        EXPECT_FALSE(guard.fired()) << "the list's call went on after its window went";
        // Exactly one more closed connection: this listing's own.
        EXPECT_EQ(server.closedByClient("/books/available"), closed + 1);
        // Pending events are allowed to run, so a late result would show up in the boxes or the
        // record.
        qvtest::settle();
        EXPECT_TRUE(Download->offerBoxes().isEmpty());
        EXPECT_EQ(status().ToString(), record);
        EXPECT_TRUE(fakes.messages.shown.isEmpty());
    }
}

TEST_F(EndingCallsTest, ClosingTheDownloadWindowOrEscapeEndsTheDownload)
{
    const QByteArray book = WriteBookBytes(qvtest::compileSource(bookSource("Slow Book", "SB")));
    server.addFixture("/books/available", QByteArray::number(book.size()) + " Slow.quorvel\n");
    server.addTrickle("/books/Slow.quorvel", book, 200); // only an end by the user ends it
    const struct {
        const char *what;
        std::function<void()> end;
        bool stays; // the window is still there, saying so
    } cases[] = {
        {"closed", [] { qvtest::closeAsWindowSystem(Download); }, false},
        {"Escape", [] { qvtest::escapeAsWindowSystem(Download); }, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        clickAvailable();
        ASSERT_EQ(offered(), QStringList{"Slow"});
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Download, 60000));
        QCheckBox *slow = offer(QStringLiteral("Slow"));
        qvtest::clickCheckAsWindowSystem(slow);
        ASSERT_TRUE(slow->isChecked());
        QSignalSpy ended(Download, &TDownload::downloadsEnded);
        // Bytes already streamed before this case, since the server's count runs across cases.
        const qint64 streamed = server.bytesStreamed();
        qvtest::clickAsWindowSystem(Download->btDownload);
        ASSERT_TRUE(Download->isDownloading());
        ASSERT_TRUE(qvtest::waitFor([&] { return server.bytesStreamed() > streamed; }));
        c.end();
        ASSERT_TRUE(qvtest::waitFor([&] { return !ended.isEmpty(); }));
        // Fewer bytes than the whole book were sent in this case.
        EXPECT_LT(server.bytesStreamed() - streamed, book.size()) << "the answer was taken to its end";
        EXPECT_FALSE(QFile::exists(homeFile(QStringLiteral("Slow.quorvel"))));
        EXPECT_EQ(leftTemporaries(HomePath), QStringList());
        EXPECT_EQ(Download->outcomeOf(slow)->text(), QStringLiteral("cancelled"));
        EXPECT_EQ(Download->lbStatus->text(), QStringLiteral("Download cancelled"));
        // Closing hides the window; Escape during a download stops it and the window stays, saying
        // so.
        EXPECT_EQ(Download->isVisible(), c.stays);
        EXPECT_TRUE(fakes.messages.shown.isEmpty());
        if (c.stays) {
            qvtest::escapeAsWindowSystem(Download); // nothing runs: Escape closes it
            EXPECT_TRUE(qvtest::waitFor([] { return !Download->isVisible(); }));
        }
    }
}

// Double-clicks on "Available Files" and on Download: each runs one round.
TEST_F(EndingCallsTest, ADoubleClickOnAvailableOrDownloadRunsOneRound)
{
    const QByteArray book = WriteBookBytes(qvtest::compileSource(bookSource("Fresh Book", "FB")));
    server.addGated("/books/available", QByteArray::number(book.size()) + " Fresh.quorvel\n", -1);
    server.addGated("/books/Fresh.quorvel", book, -1);
    showCustomization();
    // A click followed by a second press and release, sent the way the window system sends them.
    const auto doubleClick = [](QWidget *w) {
        qvtest::clickAsWindowSystem(w);
        qvtest::mouseAsWindowSystem(w, QEvent::MouseButtonPress, 10);
        qvtest::mouseAsWindowSystem(w, QEvent::MouseButtonRelease, 10);
    };
    const int lists = asked("/books/available");
    doubleClick(program.custom->btAvailable);
    // The list is held until it is asked for, then released.
    ASSERT_TRUE(qvtest::waitFor([&] { return asked("/books/available") > lists; }));
    server.release("/books/available");
    ASSERT_TRUE(qvtest::waitFor([] { return !Download->isListing(); }));
    // The double-click asked for the list just once.
    EXPECT_EQ(asked("/books/available"), lists + 1);
    ASSERT_EQ(offered(), QStringList{"Fresh"});

    ASSERT_TRUE(QTest::qWaitForWindowExposed(Download, 60000));
    qvtest::clickCheckAsWindowSystem(offer(QStringLiteral("Fresh")));
    QSignalSpy ended(Download, &TDownload::downloadsEnded);
    doubleClick(Download->btDownload);
    ASSERT_TRUE(qvtest::waitFor([&] { return asked("/books/Fresh.quorvel") > 0; }));
    server.release("/books/Fresh.quorvel");
    ASSERT_TRUE(qvtest::waitFor([&] { return !ended.isEmpty(); }));
    qvtest::settle();
    // settle first gives any second round the chance to start; there is still one request and one
    // downloadsEnded.
    EXPECT_EQ(asked("/books/Fresh.quorvel"), 1);
    EXPECT_EQ(ended.size(), 1);
    EXPECT_EQ(qvtest::readFile(homeFile(QStringLiteral("Fresh.quorvel"))), book);
}
