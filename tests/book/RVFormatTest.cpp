// Verse markup to items: paragraph and style numbers, links, footnote markers,
// pictures and picture fitting, and the pre-pass.
#include "BookTestUtil.h"
#include "RenderFakes.h"
#include "book/render/BookFormat.h"
#include "book/render/ItemTagText.h"

using namespace qv;
using qvtest::FakeHost;
using qvtest::FakePanel;

namespace {

// The tests reach verses by index: 0 and 1 are the first chapter's verses, 2 opens the chapter
// flagged as paragraphs, and 3 and 4 are refrains that point at the verse marked two and at the
// [R] verse, which is itself a refrain.
const char *kFormatSource = "@name Test Book\n@abbrev ABC\n@flags superscript\n@tiers Books; Chapters\n"
                            "= Alpha | abbr=Al\n"
                            "== 1\n"
                            "[1] In the beginning{fn:a|Note one} God\n"
                            "[2] second {id:two}verse\n"
                            "== 2 | flags=para\n"
                            "[1] para verse\n"
                            "| {refrain:@two}\n"
                            "| {refrain:@ref}\n"
                            "[R] {id:ref}{refrain:@two}\n"
                            "| <Link:Tune=HYXAudio:1>\n";

// Each test builds its own fixture, so the document starts empty and the string pool holds only
// the compiled book and what that test adds.
struct FormatFixture {
    Book book;
    FakeHost host;
    FakePanel panel;
    BookFormatter fmt{&book, &host};
    RVTarget rv{&panel.doc, &panel};
    FormatFixture()
    {
        EXPECT_EQ(qvtest::loadImage(book, qvtest::compileSource(QString::fromUtf8(kFormatSource))), QString());
        // The link id is set by hand; every link tag checked below begins with it.
        book.LinkID = QStringLiteral("_ABC__3_");
    }
    // Two items already there, so paragraph marks are not folded into the first paragraph.
    void primeDoc()
    {
        // Tests therefore read their own items from index 2 onward.
        panel.doc.addText(QString(), 0, 0);
        panel.doc.addText(QStringLiteral("before"), 0, 0);
    }
    // The defaults mean no verse tag, no shown verses, no from value, no minimum paragraph, plain
    // text rather than footnote text, and no note list.
    QString format(const QString &s, qint32 tag = -1, const QList<qint32> *show = nullptr, qint32 from = -1,
                   int minpara = -1, bool footnote = false, QStringList *notes = nullptr)
    {
        return fmt.RVFormatVerse(rv, s, notes, tag, show, from, minpara, nullptr, footnote);
    }
    // last() needs at least one item in the document, since an empty one would be asked for item
    // -1.
    const RichItem &last() const { return panel.doc.item(panel.doc.count() - 1); }
    // Pool offset of a picture record (big-endian length, then the bytes).
    qint32 addPicture(const QByteArray &bytes)
    {
        QByteArray raw;
        // The length takes four bytes, high to low, with the first three zero and the last taken
        // from bytes.size().
        raw.append(char(0)).append(char(0)).append(char(0)).append(char(bytes.size()));
        raw += bytes;
        // The pool holds 16-bit characters, so an odd byte count is padded with a zero byte to
        // fill the last one.
        if (raw.size() % 2)
            raw.append(char(0));
        QString s;
        // Each pair of bytes becomes one character with the first byte low: bytes 0x05, 0x01 give
        // U+0105.
        for (qsizetype i = 0; i < raw.size(); i += 2)
            s += QChar(char16_t(quint8(raw[i]) | (quint8(raw[i + 1]) << 8)));
        return addPool(s);
    }
    // Pool offset of a text appended to the string pool.
    qint32 addPool(const QString &s)
    {
        // The offset is the pool size before the append. For example, with a pool of 100
        // characters, adding "ab" returns 100 and leaves Chars and charnext at 103, counting the
        // closing zero.
        const qint32 at = qint32(book.Chars.size());
        book.Chars += s + QChar(0);
        book.ptrs.charnext = qint32(book.Chars.size());
        return at;
    }
};

} // namespace

TEST(RVFormat, ParagraphNumbers)
{
    struct Case {
        const char *markup;
        int para;
        bool starts;
    };
    const Case cases[] = {
        {"<P><indent>x", 11, true}, {"<indent>x", 10, true}, {"<P>x", 9, true},
        {"<P><p>x", 9, true},       {"<p>x", 8, true},       {"<hP>x", 11, true},
        {"<P><hp>x", 11, true},     {"<indent2>x", 4, true}, {"<P><indent2>x", 5, true},
        {"<P><center>x", 7, true},  {"<L>x", 1, true},       {"<P><l>x", 1, true},
        {"<hl>x", 2, true},         {"<hL>x", 3, true},      {"<right>x", 12, true},
        {"<P><right>x", 13, true},  {"x", 0, false}, // continues the current paragraph
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.markup);
        // A fresh fixture per case keeps a paragraph mark in one case from carrying over to the
        // next.
        FormatFixture f;
        f.primeDoc();
        f.format(QString::fromUtf8(c.markup));
        EXPECT_EQ(f.last().text, QStringLiteral("x"));
        // A plain "x" joins the paragraph of the "before" item, so its para is not checked.
        EXPECT_EQ(f.last().startsParagraph(), c.starts);
        if (c.starts) {
            EXPECT_EQ(f.last().para, c.para);
        }
    }
}

TEST(RVFormat, FirstTextOfNearlyEmptyDocumentContinues)
{
    for (const char *m : {"<P>x", "<p>x", "<l>x", "<L>x"}) {
        SCOPED_TRACE(m);
        FormatFixture f;
        // Here only the book tag item is present. After a paragraph or line mark the count stays
        // at 2, so the mark added no empty item either.
        f.panel.doc.addText(QString(), 0, -1); // the book tag item
        f.format(QString::fromUtf8(m));
        EXPECT_EQ(f.panel.doc.count(), 2);
        EXPECT_FALSE(f.last().startsParagraph());
    }
    FormatFixture f; // an indent is kept even there
    f.panel.doc.addText(QString(), 0, -1);
    f.format(QStringLiteral("<indent>x"));
    EXPECT_TRUE(f.last().startsParagraph());
    EXPECT_EQ(f.last().para, 10);
}

TEST(RVFormat, StyleNumbers)
{
    struct Case {
        const char *markup;
        bool footnote;
        int style;
    };
    // The styles add up: <b> alone gives 1, and closing it in the fifth case takes 61 down to 60.
    // Footnote text moves plain "x" from 0 to 36 and "<b>x" from 0 to 37.
    const Case cases[] = {
        {"x", false, 0},
        {"<b>x", false, 1},
        {"<i>x", false, 2},
        {"<sc>x", false, 4},
        {"<fc><b><i><sc>x", false, 61},
        {"<fc><b><i><sc></b>x", false, 60},
        {"<sup>x", false, 18},
        {"<sup></sup>x", false, 0},
        {"<sub><b>x", false, 73},
        {"<h>x", false, 9},
        {"<h></h>x", false, 0},
        {"<b><i><n>x", false, 0},
        {"x", true, 36},
        {"<b>x", true, 37},
        {"<n>x", true, 0}, // "n" resets even inside footnote text
        {"<bogus>x", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.markup);
        FormatFixture f;
        f.primeDoc();
        // The footnote flag is the last argument to format.
        f.format(QString::fromUtf8(c.markup), -1, nullptr, -1, -1, c.footnote);
        EXPECT_EQ(f.last().text, QStringLiteral("x"));
        EXPECT_EQ(f.last().style, c.style);
    }
}

TEST(RVFormat, ShownVerseUsesHighlightStyles)
{
    FormatFixture f;
    f.primeDoc();
    const QList<qint32> show{MakeTag(1, ttVerse)};
    // The verse's tag is in the show list, so "a" and "b" get their highlighted styles; verse 2,
    // which is not listed, falls back to 0.
    f.format(QStringLiteral("a<b>b"), MakeTag(1, ttVerse), &show);
    EXPECT_EQ(f.panel.doc.item(2).style, 9);
    EXPECT_EQ(f.panel.doc.item(3).style, 10);
    f.format(QStringLiteral("c"), MakeTag(2, ttVerse), &show);
    EXPECT_EQ(f.last().style, 0);
}

TEST(RVFormat, TextRunsAndLiteralRuns)
{
    FormatFixture f;
    f.primeDoc();
    // <bogus> and an unmatched </a> are dropped, while everything inside <asis> is kept literally.
    // The return value is the text after the last tag.
    EXPECT_EQ(f.format(QStringLiteral("one <bogus>two</a><asis><b>three</asis> four")), QStringLiteral(" four"));
    QStringList texts;
    for (int i = 2; i < f.panel.doc.count(); ++i)
        texts << f.panel.doc.itemText(i);
    EXPECT_EQ(texts, (QStringList{"one ", "two", "<b>three", " four"}));
    // Item 4 holds "<b>three", and the <b> inside the literal run did not set bold.
    EXPECT_EQ(f.panel.doc.item(4).style, 0);
    // An unterminated literal run is the rest, and is returned.
    EXPECT_EQ(f.format(QStringLiteral("<asis>tail <b>")), QStringLiteral("tail <b>"));
    EXPECT_EQ(f.last().text, QStringLiteral("tail <b>"));
}

TEST(RVFormat, BookLinkIsOneTaggedItem)
{
    FormatFixture f;
    f.primeDoc();
    const int before = f.panel.doc.count();
    // The whole link, text and target together, becomes a single item.
    f.format(QStringLiteral("<a=\"17\">x</a>"));
    ASSERT_EQ(f.panel.doc.count(), before + 1);
    EXPECT_EQ(f.last().text, QStringLiteral("x"));
    EXPECT_EQ(f.last().style, 8);
    EXPECT_EQ(f.last().tag, QStringLiteral("vellik_ABC__3_:FromJS(\"17\")"));

    // from equal to the value: highlighted link
    f.format(QStringLiteral("<a=' 17 '>y</a>"), -1, nullptr, 17);
    EXPECT_EQ(f.last().style, 17);
    EXPECT_EQ(f.last().tag, QStringLiteral("vellik_ABC__3_:FromJS(\"17\")"));
    // a link tag with paragraph pending opens the paragraph with an empty item
    f.format(QStringLiteral("<p><a=\"5\">z</a> after"));
    // With <p> pending, the link is preceded by an empty item that carries the paragraph number,
    // so the last three items are that item, the link and the trailing text.
    const int n = f.panel.doc.count();
    EXPECT_EQ(f.panel.doc.item(n - 3).text, QString());
    EXPECT_EQ(f.panel.doc.item(n - 3).para, 8);
    EXPECT_EQ(f.panel.doc.item(n - 2).text, QStringLiteral("z"));
    EXPECT_EQ(f.panel.doc.item(n - 1).text, QStringLiteral(" after"));
    // without a book the link carries no link id
    BookFormatter bare(nullptr, nullptr);
    RichDocument doc;
    bare.RVFormatVerse(RVTarget{&doc, nullptr}, QStringLiteral("<a=\"Key:CtrlU\">u</a>"), nullptr, -1, nullptr, -1, -1,
                       nullptr, false);
    ASSERT_EQ(doc.count(), 1);
    EXPECT_EQ(doc.itemTag(0), QStringLiteral("vellik:FromJS(\"Key:CtrlU\")"));
}

TEST(RVFormat, WebLinkHoverOnlyInsidePanel)
{
    FormatFixture f;
    f.primeDoc();
    // The hover text drops the "ext" prefix that the link itself keeps.
    f.format(QStringLiteral("<a=\"exthttps://a.test/p?q=1\">web</a>"));
    EXPECT_EQ(itemtag::Link(f.last().tag), QStringLiteral("vellik_ABC__3_:FromJS(\"exthttps://a.test/p?q=1\")"));
    EXPECT_EQ(itemtag::Hover(f.last().tag), QStringLiteral("https://a.test/p?q=1"));
    f.format(QStringLiteral("<a=\"file:///m/hymns/001.mp3\">f</a>"));
    // For a file link, the hover shows the folder and not the file.
    EXPECT_EQ(itemtag::Hover(f.last().tag), QStringLiteral("file:///m/hymns"));

    RichDocument loose;
    // A target without a panel gets no hover text at all.
    f.fmt.RVFormatVerse(RVTarget{&loose, nullptr}, QStringLiteral("<a=\"https://a.test/\">w</a>"), nullptr, -1, nullptr,
                        -1, -1, nullptr, false);
    EXPECT_EQ(itemtag::Hover(loose.itemTag(0)), QString());
}

TEST(RVFormat, MalformedTagsAreIgnored)
{
    // Each input stops inside a tag or names a pool offset that holds no picture. Only "a"
    // appears, and no note or picture item is made.
    for (const char *m : {"a<a=\"1\"", "a<f=3>b", "a<f=", "a<image=xyz>", "a<", "a<image=99999999>"}) {
        SCOPED_TRACE(m);
        FormatFixture f;
        f.primeDoc();
        QStringList notes;
        f.format(QString::fromUtf8(m), MakeTag(0, ttVerse), nullptr, -1, -1, false, &notes);
        EXPECT_EQ(f.panel.doc.item(2).text, QStringLiteral("a"));
        EXPECT_TRUE(notes.isEmpty());
        for (int i = 3; i < f.panel.doc.count(); ++i)
            EXPECT_NE(f.panel.doc.item(i).kind, RichItemKind::Picture);
    }
}

TEST(RVFormat, FootnoteMarkers)
{
    FormatFixture f;
    f.primeDoc();
    QStringList notes;
    // The first pool text has two lines and markup; the second is empty.
    const qint32 two = f.addPool(QStringLiteral("First <i>line</i>\nsecond line"));
    const qint32 empty = f.addPool(QString());
    const QString m = QStringLiteral("a<f=\"%1\">[x]</a>b<f=\"%2\">[y]</a>c").arg(two).arg(empty);
    f.format(m, MakeTag(1, ttVerse), nullptr, -1, -1, false, &notes);
    // The empty footnote yields neither a marker nor a note.
    ASSERT_EQ(notes.size(), 1);
    // The note is labelled from the verse tag (index 1 shows as v2) and keeps only the first line,
    // markup included.
    EXPECT_EQ(notes[0], QStringLiteral("<sc>v2</sc>  First <i>line</i>"));
    QStringList texts;
    for (int i = 2; i < f.panel.doc.count(); ++i)
        texts << f.panel.doc.itemText(i);
    // Marker text [x] and [y] is replaced by running numbers, and the empty footnote leaves
    // nothing between b and c.
    EXPECT_EQ(texts, (QStringList{"a", "[1]", "b", "c"}));
    EXPECT_EQ(f.panel.doc.item(3).style, 90);
    // The marker's tag is the first line with its markup stripped.
    EXPECT_EQ(f.panel.doc.item(3).tag, QStringLiteral("First line"));
    // highlighted text gives the highlighted marker; a tag that is no verse gives no label
    f.format(QStringLiteral("<h><f=\"%1\">[z]</a>").arg(two), -1, nullptr, -1, -1, false, &notes);
    // The counter carries on across calls on the same formatter, giving [2].
    EXPECT_EQ(f.last().text, QStringLiteral("[2]"));
    EXPECT_EQ(f.last().style, 91);
    EXPECT_EQ(notes[1], QStringLiteral("First <i>line</i>"));
    // outside a panel there is no marker and no note
    RichDocument loose;
    f.fmt.RVFormatVerse(RVTarget{&loose, nullptr}, m, &notes, -1, nullptr, -1, -1, nullptr, false);
    // With no panel the note list stays at two.
    EXPECT_EQ(notes.size(), 2);
}

TEST(RVFormat, PicturesAndFitting)
{
    FormatFixture f;
    f.primeDoc();
    auto addPic = [&](const QByteArray &bytes) { return f.addPicture(bytes); };
    f.panel.width = 450; // room for 400
    const qint32 narrow = addPic(qvtest::fakePicture(300, 100));
    const qint32 wide = addPic(qvtest::fakePicture(4000, 1000));
    const qint32 broken = addPic("not a picture");
    // 300 fits in the 400 of room, so the picture keeps its natural size, which is shown as width
    // 0.
    EXPECT_EQ(f.format(QStringLiteral("<p><image=%1> dropped").arg(narrow)), QString());
    ASSERT_EQ(f.last().kind, RichItemKind::Picture);
    EXPECT_EQ(f.last().para, 8);
    EXPECT_EQ(f.last().picture->width, 0);
    f.format(QStringLiteral("<image=%1>").arg(wide));
    // 400/4000 gives a scale of 0.1, below the floor, so 0.25 is used: 4000×1000 becomes 1000×250.
    EXPECT_EQ(f.last().picture->width, 1000); // scale raised to 0.25
    EXPECT_EQ(f.last().picture->height, 250);
    const int count = f.panel.doc.count();
    f.format(QStringLiteral("<image=%1>").arg(broken));
    // Bytes that do not decode add no item.
    EXPECT_EQ(f.panel.doc.count(), count);

    // Fitting again after a resize: 1200 wide panel leaves 1150.
    BookFormatter::RVAdjustImages(f.panel.doc, 1200, [&](const QByteArray &b) { return f.host.PictureSize(b); });
    // 1150/4000 = 0.2875 is above the floor: the width is 1150 and the height is 1000×0.2875 =
    // 287.5, kept as 287.
    EXPECT_EQ(f.last().picture->width, 1150);
    EXPECT_EQ(f.last().picture->height, 287);
    BookFormatter::RVAdjustImages(f.panel.doc, 5000, [&](const QByteArray &b) { return f.host.PictureSize(b); });
    // 4950 of room exceeds 4000, so the picture goes back to natural size.
    EXPECT_EQ(f.last().picture->width, 0);
}

TEST(RVFormat, EachPictureDecodesOnceAndRefitsFromItsKeptSize)
{
    FormatFixture f;
    f.primeDoc();
    const QByteArray bytes = qvtest::fakePicture(1200, 800);
    const qint32 pic = f.addPicture(bytes);
    f.panel.width = 650; // 600 of room: half size

    constexpr int kPictures = 40;
    for (int i = 0; i < kPictures; ++i)
        f.format(QStringLiteral("<p><image=%1>").arg(pic));
    // One decode per picture item, even though all 40 use the same pool bytes.
    EXPECT_EQ(f.host.decodes, kPictures);
    std::vector<RichPicture *> pics;
    for (int i = 0; i < f.panel.doc.count(); ++i)
        if (RichPicture *p = f.panel.doc.picture(i))
            pics.push_back(p);
    ASSERT_EQ(int(pics.size()), kPictures);
    for (RichPicture *p : pics) {
        EXPECT_EQ(QSize(p->naturalWidth, p->naturalHeight), QSize(1200, 800));
        EXPECT_EQ(QSize(p->width, p->height), QSize(600, 400));
    }

    // A wider panel: every picture refits, nothing is decoded again; a width
    // already fitted changes nothing.
    int asked = 0;
    const auto probe = [&](const QByteArray &b) {
        ++asked;
        return f.host.PictureSize(b);
    };
    // The refit works from the kept natural size, so probe is never called. 1000 of room gives
    // 1000 and 800×1000/1200 = 666.67, kept as 666.
    EXPECT_TRUE(BookFormatter::RVAdjustImages(f.panel.doc, 1050, probe));
    EXPECT_EQ(asked, 0);
    for (RichPicture *p : pics)
        EXPECT_EQ(QSize(p->width, p->height), QSize(1000, 666));
    // false reports that no picture changed at a width already fitted.
    EXPECT_FALSE(BookFormatter::RVAdjustImages(f.panel.doc, 1050, probe));
    EXPECT_TRUE(BookFormatter::RVAdjustImages(f.panel.doc, 1300, probe));
    // 1250 of room exceeds 1200, so the natural size is used again.
    EXPECT_EQ(QSize(pics[0]->width, pics[0]->height), QSize(0, 0)); // natural size

    // A picture that came without its natural size (a kept tab) is decoded once,
    // and so is one in a table cell.
    RichDocument kept;
    kept.addPicture(bytes);
    const int t = kept.addTable(1, 1);
    kept.table(t)->cell(0, 0).addPicture(bytes);
    EXPECT_TRUE(BookFormatter::RVAdjustImages(kept, 650, probe));
    // One probe for each picture with no natural size, including the one in the table cell; the
    // next refit at 1050 asks for nothing more.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(kept.picture(0)->width, 600);
    EXPECT_EQ(kept.table(t)->cell(0, 0).picture(0)->width, 600);
    BookFormatter::RVAdjustImages(kept, 1050, probe);
    EXPECT_EQ(asked, 2);
}

TEST(RVMarkup, PrePass)
{
    FormatFixture f;
    // The superscript label and the checkpoint come from the formatter, not from the verse text
    // itself.
    eVerse ev = f.fmt.GetEVerse(f.book.Verses[0]);
    // superscript label, the character after it dropped; checkpoint added
    EXPECT_EQ(f.fmt.RVMarkup(ev, MakeTag(0, ttVerse), false, f.rv).left(27),
              QStringLiteral("<sup>1 </sup>In the beginni"));
    EXPECT_EQ(f.panel.doc.pendingCheckpoints(), QStringList{"T2"});
    // a block with the paragraph flag opens a paragraph
    eVerse ev2 = f.fmt.GetEVerse(f.book.Verses[2]);
    // Verse 2 lies in the block flagged para, so its markup starts with <p>.
    EXPECT_EQ(f.fmt.RVMarkup(ev2, MakeTag(2, ttVerse), false, f.rv), QStringLiteral("<p><sup>1 </sup>para verse"));

    eVerse none;
    struct Case {
        const char *in, *out;
    };
    const Case cases[] = {
        {"a&nbsp;b<hl>Copyright Holder(s)", "a b"},
        {"<t>x <version> <buildinfo>", "x v9.9 built today"},
        {"<HYXDTLicense> text", ""},
        {"<cr=1:Owner> and <cr=1:Owner>", "? and ?"},
        {"<cr=broken", "<cr=broken"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(f.fmt.RVMarkup(QString::fromUtf8(c.in), none, -1, false, RVTarget{}), QString::fromUtf8(c.out));
    }
    f.book.hyxdtlicense = QStringLiteral("LIC");
    EXPECT_EQ(f.fmt.RVMarkup(QStringLiteral("<HYXDTLicense>!"), none, -1, false, RVTarget{}), QStringLiteral("LIC!"));
    // licence lookups; one that gives its own run back, or two that name each other, do not loop
    f.book.copyright.insert(2, QStringLiteral("X:<cr=2:X>,Y:Holder,Z:<cr=3:W>"));
    f.book.copyright.insert(3, QStringLiteral("W:<cr=2:Z>"));
    // Y in table 2 resolves directly to Holder.
    EXPECT_EQ(f.fmt.RVMarkup(QStringLiteral("(<cr=2:Y>)"), none, -1, false, RVTarget{}), QStringLiteral("(Holder)"));
    // X names itself, so its lookup yields nothing rather than looping.
    EXPECT_EQ(f.fmt.RVMarkup(QStringLiteral("a<cr=2:X>b"), none, -1, false, RVTarget{}), QStringLiteral("ab"));
    // Z and W name each other, and the expansion stops with a <cr= still in the text.
    EXPECT_TRUE(
        f.fmt.RVMarkup(QStringLiteral("<cr=2:Z>"), none, -1, false, RVTarget{}).contains(QLatin1String("<cr=")));
    // two that each name the other twice stop at the allowance instead of doubling the text each round
    f.book.copyright.insert(4, QStringLiteral("A:<cr=4:B><cr=4:B>,B:<cr=4:A><cr=4:A>"));
    const QString grown = f.fmt.RVMarkup(QStringLiteral("<cr=4:A>"), none, -1, false, RVTarget{});
    EXPECT_GT(grown.size(), hymn::kLicenceTextGrowth / 2);
    // The bound allows the text around the marker plus one allowance of growth.
    EXPECT_LE(grown.size(), 8 + hymn::kLicenceTextGrowth);
    // without a book nothing of a book is read
    BookFormatter bare(nullptr, nullptr);
    // A bare formatter drops <version> and keeps the rest of the markup.
    EXPECT_EQ(bare.RVMarkup(QStringLiteral("<p>Hi <version>"), none, 5, false, RVTarget{}), QStringLiteral("<p>Hi "));
}

TEST(RVMarkup, RefrainsOneLevelDeep)
{
    struct Case {
        HyxRefrain opt;
        int verse;
        const char *out;
    };
    const Case cases[] = {
        // (the refrain verses stand in a block whose verses open paragraphs)
        {HyxRefrain::hyxrFirst, 3, "<p>"},
        {HyxRefrain::hyxrShow, 3, "<p>2 second verse"},
        {HyxRefrain::hyxrHint, 3, "<p>2 second verse"},
        {HyxRefrain::hyxrShow, 4, "<p>"}, // a refrain of a refrain shows nothing
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.verse);
        FormatFixture f;
        // The superscript flag is cleared so the label comes out as plain "2 ".
        f.host.settings.refrain = c.opt;
        f.book.ptrs.flags &= ~bfSuperscript;
        eVerse ev = f.fmt.GetEVerse(f.book.Verses[size_t(c.verse)]);
        // First shows only the opening mark, Show and Hint show the referenced verse, and a
        // refrain that points at a refrain shows nothing.
        EXPECT_EQ(f.fmt.RVMarkup(ev, MakeTag(c.verse, ttVerse), false, f.rv), QString::fromUtf8(c.out));
    }
    FormatFixture f;
    f.host.settings.refrain = HyxRefrain::hyxrHint;
    f.book.ptrs.flags &= ~bfSuperscript;
    f.book.Chars.replace(QStringLiteral("second verse"), QStringLiteral("second:verse"));
    eVerse ev = f.fmt.GetEVerse(f.book.Verses[3]);
    // With Hint, the text stops at the colon.
    EXPECT_EQ(f.fmt.RVMarkup(ev, MakeTag(3, ttVerse), false, f.rv), QStringLiteral("<p>2 second"));
}

TEST(RVMarkup, LinkVerses)
{
    FormatFixture f;
    const QString text = QStringLiteral("<Link:Tune=HYXAudio:1>");
    eVerse ev;
    // not resolved: nothing
    EXPECT_EQ(f.fmt.RVMarkup(text, ev, MakeTag(6, ttVerse), false, f.rv), QString());
    EXPECT_EQ(f.panel.doc.count(), 0);
    f.primeDoc();
    f.book.links.insert(text, QStringLiteral(" [Choir] (2:10) Sung~https://v.test/watch?v=1"));
    f.book.links.insert(text + QStringLiteral(".1"), QStringLiteral("Other~https://v.test/2"));
    // The .3 entry is never reached, because there is no .2 entry between it and .1.
    f.book.links.insert(text + QStringLiteral(".3"), QStringLiteral("Unreached~https://v.test/3"));
    EXPECT_EQ(f.fmt.RVMarkup(text, ev, MakeTag(6, ttVerse), false, f.rv), QString());
    QStringList texts;
    for (int i = 2; i < f.panel.doc.count(); ++i)
        texts << f.panel.doc.itemText(i);
    // Each resolved entry gives an empty paragraph item, the name, the text before ~ and the link
    // text; the second entry has no bracketed label.
    EXPECT_EQ(texts, (QStringList{"", "Tune ", " [Choir] (2:10)  ", "Sung", "", "Tune ", " ", "Other"}));
    EXPECT_EQ(f.panel.doc.item(2).para, 2);
    EXPECT_EQ(f.panel.doc.item(3).style, 1);
    // The tag of the link-text item is the part after ~.
    EXPECT_EQ(f.panel.doc.item(3).tag, QStringLiteral("https://v.test/watch?v=1"));
    EXPECT_EQ(itemtag::Link(f.panel.doc.item(5).tag),
              QStringLiteral("vellik_ABC__3_:FromJS(\"https://v.test/watch?v=1\")"));
    // rendered twice in a row: nothing the second time
    const int n = f.panel.doc.count();
    // With the flag set to true, a second render in a row adds nothing.
    EXPECT_EQ(f.fmt.RVMarkup(text, ev, MakeTag(6, ttVerse), true, f.rv), QString());
    EXPECT_EQ(f.panel.doc.count(), n);
}
