// Markup and requests come from book files and links: random mixes of their
// pieces must never crash, hang or write items outside the target.
#include "BookTestUtil.h"
#include "RenderFakes.h"
#include "book/render/BookRender.h"

#include <QRandomGenerator>

using namespace qv;

namespace {
// Random markup is built from these fragments: tag openers and closers, quote marks, a typographic
// apostrophe, words in two cases, numbers including 0, -1 and a very large one, and a newline.
const char *kPieces[] = {"<",
                         ">",
                         "=",
                         "\"",
                         "'",
                         "a",
                         "<a=",
                         "</a>",
                         "<f=",
                         "<f=\"",
                         "<image=",
                         "<asis>",
                         "</asis>",
                         "<P>",
                         "<p>",
                         "<b>",
                         "</b>",
                         "<fc>",
                         "<sc>",
                         "<h>",
                         "<n>",
                         "<indent>",
                         "17",
                         "0",
                         "-1",
                         "99999999",
                         " ",
                         "the",
                         "The",
                         "\u2019",
                         "-",
                         "<t>",
                         "<cr=",
                         "<refrainopt:",
                         "<Link:",
                         "&nbsp;",
                         "<HYXDTLicense>",
                         "<sup>",
                         "\n",
                         "R",
                         "#",
                         "NF",
                         ",",
                         "FromJS("};

// Joins `pieces` fragments, each picked uniformly from kPieces; g.bounded(n) gives 0 to n-1, so
// every fragment can appear.
QString randomText(QRandomGenerator &g, int pieces)
{
    QString s;
    for (int i = 0; i < pieces; ++i)
        s += QString::fromUtf8(kPieces[g.bounded(int(std::size(kPieces)))]);
    return s;
}
} // namespace

TEST(RenderFuzz, RandomMarkupAndRequests)
{
    Book book;
    ASSERT_EQ(
        qvtest::loadImage(book, qvtest::compileSource(QStringLiteral(
                                    "@name F\n@abbrev F\n@flags superscript\n= A\n[1] the one\n[2] two {fn:x|n}\n"))),
        QString());
    qvtest::FakeHost host;
    host.settings.refrain = HyxRefrain::hyxrShow;
    BookRenderer r(book, &host);
    BookFormatter &fmt = r.formatter();
    // The fixed seed replays the same 3000 rounds on every run, so the text printed with a failure
    // reproduces it.
    QRandomGenerator g(20261214);
    for (int round = 0; round < 3000; ++round) {
        const QString text = randomText(g, 1 + g.bounded(14));
        // A fresh panel each round keeps earlier rounds' items from hiding a bad item written in
        // this one.
        qvtest::FakePanel panel;
        RVTarget rv{&panel.doc, &panel};
        QStringList notes, words{randomText(g, 1 + g.bounded(2)), QStringLiteral("the"), QString()};
        // round % 2 alternates between the book's two verses, [1] and [2], and uses the same index
        // for the verse tag.
        eVerse ev = fmt.GetEVerse(book.Verses[size_t(round % 2)]);
        const QString pre = fmt.RVMarkup(text, ev, MakeTag(round % 2, ttVerse), round % 3 == 0, rv);
        const QList<qint32> show{MakeTag(round % 2, ttVerse)};
        // g.bounded(16) - 2 ranges from -2 to 13, so negative values are passed here too.
        fmt.RVFormatVerse(rv, pre, &notes, MakeTag(round % 2, ttVerse), &show, 17, g.bounded(16) - 2, &words,
                          round % 5 == 0);
        // Every text item written must carry a style from 0 to 91, whatever the markup was.
        for (const RichItem &it : panel.doc.items())
            ASSERT_TRUE(it.kind != RichItemKind::Text || (it.style >= 0 && it.style < 92)) << text.toStdString();
        BookRequest req;
        ParseRequest(book, randomText(g, 1 + g.bounded(6)), &req);
        // Book tags must index Blocks and every other tag must index Verses, however malformed the
        // request text.
        for (qint32 t : req.render)
            ASSERT_TRUE(TagTypeOf(t) == ttBook ? size_t(TagIndexOf(t)) < book.Blocks.size()
                                               : size_t(TagIndexOf(t)) < book.Verses.size());
        QString compact;
        // Each of the four characters has the top bit of its 16-bit code set, giving codes 0x8000
        // to 0xFFFF; the same string goes to both ParseRequest and FromJS.
        for (int k = 0; k < 4; ++k)
            compact += QChar(char16_t(0x8000 | g.bounded(0x8000)));
        ParseRequest(book, compact, &req);
        r.FromJS(compact);
    }
}
