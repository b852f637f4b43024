// Following links: targets, command links, which book gets a link, where web
// addresses open, and the checks on outside addresses and files.
#include "book/render/LinkRules.h"
#include "book/file/Book.h"
#include "foundation/IniStrings.h"
#include "tests/support/lib/TempDir.h"

#include <QDir>
#include <QFile>
#include <QUrl>
#include <gtest/gtest.h>

using namespace qv;
using namespace qv::links;

namespace {
// LinkID is '_', then the abbreviation, then '_', then the id. For "ABC" with number 3 that gives
// "_ABC__3_", the prefix that follows "vellik" in the fixture links.
std::unique_ptr<Book> openBook(const char *abbr, int number)
{
    auto b = std::make_unique<Book>();
    b->id = QStringLiteral("_%1_").arg(number);
    b->Chars = QStringLiteral("Name") + QChar(0) + QString::fromUtf8(abbr) + QChar(0);
    b->Abbrev = 5;
    b->LinkID = u'_' + QString::fromUtf8(abbr) + u'_' + b->id;
    return b;
}
} // namespace

// ParseLink returns the argument of a FromJS call, whether it is in double quotes, in single
// quotes or unquoted. A call with no closing parenthesis gives an empty string. A bare link is
// returned only when it is an http(s), "ext"-prefixed or file address. Scheme matching is
// case-sensitive.
TEST(LinkRules, ParseLink)
{
    struct Case {
        const char *link, *target;
        bool ext;
    };
    const Case cases[] = {
        {"vellik_ABC__3_:FromJS(\"17#34\")", "17#34", false},
        {"vellik_ABC__3_:FromJS('17')", "17", false},
        {"vellik:FromJS(17)", "17", false},
        {"vellik:FromJS(17", "", false},
        {"vellik_A__1_:FromJS(\"https://a.test/x\")", "https://a.test/x", true},
        {"vellik_A__1_:FromJS(\"Key:CtrlU\")", "Key:CtrlU", false},
        {"https://a.test/", "https://a.test/", true},
        {"exthttps://a.test/", "exthttps://a.test/", true},
        {"file:///m/a.mp3", "file:///m/a.mp3", true},
        {"Key:CtrlU", "", false},
        {"HTTP://a.test", "", false},
        {"", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link);
        // The flag is preset to the opposite of the expected value, which proves ParseLink always
        // writes it.
        bool ext = !c.ext;
        EXPECT_EQ(ParseLink(QString::fromUtf8(c.link), &ext), QString::fromUtf8(c.target));
        EXPECT_EQ(ext, c.ext);
    }
}

// CommandLink accepts "Key:Ctrl" followed by an uppercase letter it knows, plus an optional second
// letter. Unknown letters ("X"), lowercase letters or no letter at all are rejected.
TEST(LinkRules, CommandLinks)
{
    struct Case {
        const char *t;
        bool ok;
        char letter;
        char extra;
    };
    const Case cases[] = {
        {"Key:CtrlU", true, 'U', 0}, {"Key:CtrlSA", true, 'S', 'A'}, {"Key:CtrlHD", true, 'H', 'D'},
        {"Key:CtrlX", false, 0, 0},  {"Key:Ctrlu", false, 0, 0},     {"Key:Ctrl", false, 0, 0},
        {"17", false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.t);
        QChar l, x;
        EXPECT_EQ(CommandLink(QString::fromUtf8(c.t), &l, &x), c.ok);
        if (c.ok) {
            EXPECT_EQ(l, QChar(c.letter));
            // With a single command letter, the extra letter is the null QChar.
            EXPECT_EQ(x, c.extra ? QChar(c.extra) : QChar());
        }
    }
}

// ChooseBook prefers a book whose LinkID matches exactly, wherever it stands in the list. Next
// comes the panel's book, whatever its abbreviation, then the first open book with the link's
// abbreviation. A tag book is used only when its abbreviation matches the link's.
TEST(LinkRules, BookChoicePrecedence)
{
    auto abcHere = openBook("ABC", 3), abcOld = openBook("ABC", 7), xyz = openBook("XYZ", 4),
         tagBook = openBook("ABC", 9);
    const QString link = QStringLiteral("vellik_ABC__3_:FromJS(\"17#34\")");
    struct Case {
        const char *name;
        QList<Book *> books;
        Book *panel;
        Book *tag;
        Book *want;
    };
    const Case cases[] = {
        {"exact id", {abcHere.get()}, nullptr, nullptr, abcHere.get()},
        {"earlier run: by abbreviation", {xyz.get(), abcOld.get()}, nullptr, nullptr, abcOld.get()},
        {"exact match later in the list wins", {abcOld.get(), abcHere.get()}, nullptr, nullptr, abcHere.get()},
        {"panel's book, abbreviation unchecked", {xyz.get()}, xyz.get(), nullptr, xyz.get()},
        {"book tag names the abbreviation", {xyz.get()}, nullptr, tagBook.get(), tagBook.get()},
        {"book tag of another abbreviation", {}, nullptr, xyz.get(), nullptr},
        {"nothing open", {}, nullptr, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChooseBook(link, c.books, c.panel, c.tag), c.want);
    }
    // The message quotes the abbreviation found between "vellik_" and the next '_'. With none
    // present, the quotes are empty.
    EXPECT_EQ(MissingBookMessage(link),
              QStringLiteral("Unable to locate 'ABC', please open the resource and try the link again."));
    EXPECT_EQ(MissingBookMessage(QStringLiteral("vellik:FromJS(\"1\")")),
              QStringLiteral("Unable to locate '', please open the resource and try the link again."));
}

// A book matches on its exact LinkID prefix. It also matches on abbreviation alone, provided no
// open book owns the id in the link. The prefix must start at the beginning of the link.
TEST(LinkRules, BookMatch)
{
    auto abc3 = openBook("ABC", 3), abc7 = openBook("ABC", 7);
    const QList<Book *> books{abc3.get(), abc7.get()};
    EXPECT_TRUE(BookMatch(QStringLiteral("vellik_ABC__3_:FromJS(\"1\")"), *abc3, books));
    // abc7 shares the abbreviation, but abc3 is open with the link's id "_3_", so abc7 is refused.
    EXPECT_FALSE(BookMatch(QStringLiteral("vellik_ABC__3_:FromJS(\"1\")"), *abc7, books)); // another open ABC's id
    EXPECT_TRUE(BookMatch(QStringLiteral("vellik_ABC__5_:FromJS(\"1\")"), *abc7, books));  // no open book has _5_
    EXPECT_FALSE(BookMatch(QStringLiteral("xvellik_ABC__3_:FromJS(\"1\")"), *abc3, books));
    EXPECT_FALSE(BookMatch(QStringLiteral("vellik_XYZ__3_:FromJS(\"1\")"), *abc3, books));
}

// Under otLogic a plain web address opens inside unless the override flag is set. An "ext" prefix
// or a YouTube watch address sends it outside. otExternal always sends it outside, while
// otInternal with the override opens even an "ext" address inside.
TEST(LinkRules, WhereWebAddressesOpen)
{
    struct Case {
        const char *url;
        OpenType force;
        bool override_;
        bool inside;
    };
    const Case cases[] = {
        {"https://a.test/p", OpenType::otLogic, false, true},
        {"https://a.test/p", OpenType::otLogic, true, false},
        {"exthttps://a.test/p", OpenType::otLogic, false, false},
        {"https://www.youtube.com/watch?v=abc", OpenType::otLogic, false, false},
        {"https://a.test/p", OpenType::otExternal, false, false},
        {"exthttps://a.test/p", OpenType::otInternal, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(OpenInside(QString::fromUtf8(c.url), c.force, c.override_), c.inside);
    }
    // The short name is the last path segment, and slashes inside the query are ignored. A path
    // ending in '/' gives an empty name.
    EXPECT_EQ(WebShortName(QStringLiteral("https://a.test/dir/page.html?x=1/2")), QStringLiteral("page.html"));
    EXPECT_EQ(WebShortName(QStringLiteral("https://a.test/dir/")), QString());
    // WebRecord builds a record named "Web" with attributes Name ("Web~" plus the short name),
    // ShortName and url.
    const auto rec = WebRecord(QStringLiteral("https://a.test/dir/page.html?x=1"));
    EXPECT_EQ(rec->name, QStringLiteral("Web"));
    EXPECT_EQ(rec->attr.value(QStringLiteral("Name")), QStringLiteral("Web~page.html"));
    EXPECT_EQ(rec->attr.value(QStringLiteral("ShortName")), QStringLiteral("page.html"));
    EXPECT_EQ(rec->attr.value(QStringLiteral("url")), QStringLiteral("https://a.test/dir/page.html?x=1"));
    EXPECT_EQ(WebRecord(QStringLiteral("https://a.test/"))->attr.value(QStringLiteral("Name")), QStringLiteral("Web~"));
}

// Only http and https addresses with a host pass, and a leading "ext" is removed from the result.
// Other schemes, a missing host, a single slash after the colon, or a space in the path all fail.
TEST(LinkRules, SafeWebAddress)
{
    struct Case {
        const char *url;
        bool ok;
        const char *result;
    };
    const Case cases[] = {
        {"https://a.test/x?y=1", true, "https://a.test/x?y=1"},
        {"exthttp://a.test/", true, "http://a.test/"},
        {"javascript:alert(1)", false, ""},
        {"extfile:///etc/passwd", false, ""},
        {"httpx://a.test/", false, ""},
        {"https://", false, ""},
        {"http:/a.test", false, ""},
        {"https://a.test/bad path", false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        QUrl u;
        EXPECT_EQ(SafeWebAddress(QString::fromUtf8(c.url), &u), c.ok);
        if (c.ok) {
            EXPECT_EQ(u.toString(), QString::fromUtf8(c.result));
        }
    }
}

TEST(LinkRules, ExternalFileOpenOnlyForMediaPicturesAndDocuments)
{
    qvtest::TempDir tmp;
    const QString dir = tmp.path();
    for (const char *n : {"song.mp3", "run.sh", "app.desktop", "notes.pdf", "tool.exe", "pic.JPG"}) {
        QFile f(dir + u'/' + QString::fromUtf8(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    QDir(dir).mkdir(QStringLiteral("folder.mp3"));
    // Creates a link named like a media file that points at the script; the check must still
    // refuse it.
    QFile::link(dir + QStringLiteral("/run.sh"), dir + QStringLiteral("/disguised.mp3"));
    struct Case {
        QString link;
        bool ok;
    };
    const Case cases[] = {
        {"file://" + dir + "/song.mp3", true},
        {"file:" + dir + "/notes.pdf", true},
        {"file://" + dir + "/pic.JPG", true},
        {"file://" + dir + "/run.sh", false},
        {"file://" + dir + "/app.desktop", false},
        {"file://" + dir + "/tool.exe", false},
        {"file://" + dir + "/missing.mp3", false},
        {"file://" + dir + "/folder.mp3", false},
        {"file://" + dir + "/disguised.mp3", false}, // a link to a script
        {"https://a.test/a.mp3", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link.toStdString());
        QUrl u;
        EXPECT_EQ(ExternalFileAddress(c.link, &u), c.ok);
        if (c.ok) {
            // On success the returned URL is a local file with an absolute path.
            EXPECT_TRUE(u.isLocalFile());
            EXPECT_TRUE(QFileInfo(u.toLocalFile()).isAbsolute());
        }
    }
}

// DispatchLink combines the rules above. Recognised commands become Command actions, while unknown
// "Key:" requests fall through to the book as BookRequest. Web and file targets pass the address
// checks. Addresses that fail the checks become None, and an abbreviation with no open book
// becomes Missing with its message.
TEST(LinkRules, DispatchDecisions)
{
    auto abc = openBook("ABC", 3), xyz = openBook("XYZ", 4);
    const QList<Book *> books{abc.get()};
    struct Case {
        const char *link;
        LinkAction::Kind kind;
        const char *target;
        Book *book;
    };
    const Case cases[] = {
        {"", LinkAction::None, "", nullptr},
        {"vellik_ABC__3_:FromJS(\"17#34\")", LinkAction::BookRequest, "17#34", abc.get()},
        {"vellik_ABC__3_:FromJS(\"Key:CtrlU\")", LinkAction::Command, "Key:CtrlU", nullptr},
        {"vellik_ABC__3_:FromJS(\"Key:CtrlX\")", LinkAction::BookRequest, "Key:CtrlX", abc.get()},
        {"vellik_ABC__3_:FromJS(\"https://a.test/p\")", LinkAction::Web, "https://a.test/p", nullptr},
        {"vellik_ABC__3_:FromJS(\"exthttps://a.test/p\")", LinkAction::Web, "exthttps://a.test/p", nullptr},
        {"vellik_ABC__3_:FromJS(\"https://\")", LinkAction::None, "", nullptr},
        {"vellik_ABC__3_:FromJS(\"file:///m/a.mp3\")", LinkAction::File, "file:///m/a.mp3", nullptr},
        {"https://a.test/", LinkAction::Web, "https://a.test/", nullptr},
        {"javascript:alert(1)", LinkAction::None, "", nullptr},
        {"vellik_QQQ__9_:FromJS(\"5\")", LinkAction::Missing, "5", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link);
        const LinkAction a = DispatchLink(QString::fromUtf8(c.link), books, nullptr, nullptr);
        EXPECT_EQ(a.kind, c.kind);
        // A None action carries no meaningful target, so its target is not compared.
        if (c.kind != LinkAction::None) {
            EXPECT_EQ(a.target, QString::fromUtf8(c.target));
        }
        EXPECT_EQ(a.book, c.book);
    }
    const LinkAction cmd = DispatchLink(QStringLiteral("vellik:FromJS(\"Key:CtrlSA\")"), {}, nullptr, nullptr);
    EXPECT_EQ(cmd.letter, QChar(u'S'));
    EXPECT_EQ(cmd.extra, QChar(u'A'));
    const LinkAction missing = DispatchLink(QStringLiteral("vellik_QQQ__9_:FromJS(\"5\")"), {}, nullptr, nullptr);
    EXPECT_EQ(missing.message,
              QStringLiteral("Unable to locate 'QQQ', please open the resource and try the link again."));
    // a panel's book takes a link of any abbreviation
    EXPECT_EQ(DispatchLink(QStringLiteral("vellik_QQQ__9_:FromJS(\"5\")"), {}, xyz.get(), nullptr).book, xyz.get());
}

TEST(LinkRules, LinkItemsInAView)
{
    // A link style is any number below 90 whose remainder mod 9 is 8, so 8, 17 and up to 89. The
    // loop runs to 91 to check that 90 and 91 fail.
    for (int s = 0; s < 92; ++s)
        EXPECT_EQ(IsLinkStyle(s), s < 90 && s % 9 == 8) << s;
    // Style 44 is a link style, but it is followable only when hidden links are allowed.
    EXPECT_FALSE(IsFollowableLink(44, false));
    EXPECT_TRUE(IsFollowableLink(44, true));
    EXPECT_TRUE(IsFollowableLink(17, false));
    EXPECT_FALSE(IsFollowableLink(1, true));

    //                      0  1  2  3   4  5  6   7
    const QList<int> styles{0, 8, 0, 1, 44, 0, 9, 17};
    // JumpNumber counts the link-styled items before the given one. Items 1, 4 and 7 (styles 8, 44
    // and 17) get 0, 1 and 2. A non-link item gives -1.
    EXPECT_EQ(JumpNumber(styles, 1), 0);
    EXPECT_EQ(JumpNumber(styles, 4), 1); // a hidden link still counts as a jump
    EXPECT_EQ(JumpNumber(styles, 7), 2);
    EXPECT_EQ(JumpNumber(styles, 2), -1);
    struct Case {
        int from;
        bool forward;
        bool hidden;
        int to;
    };
    // Stepping skips style 0 items, and it skips item 4 (style 44) unless hidden items are
    // included. It wraps around at either end.
    const Case cases[] = {
        {0, true, false, 1},  {1, true, false, 3}, {3, true, false, 6},
        {3, true, true, 4},   {7, true, false, 1}, // wraps from the last to the first
        {1, false, false, 7},                      // and from the first back to the last
        {6, false, false, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(StepToMarked(styles, c.from, c.forward, c.hidden), c.to);
    }
    // With no markable item, or with only the current one, there is nowhere to step, so the result
    // is -1.
    EXPECT_EQ(StepToMarked({0, 0, 0}, 1, true, true), -1);
    EXPECT_EQ(StepToMarked({8}, 0, true, true), -1); // only the current item
}
