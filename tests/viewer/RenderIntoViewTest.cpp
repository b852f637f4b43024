// A chapter rendered by the book engine into a real rich view: it lays out,
// paints something, scrolls to the shown verse and carries the item-tag hooks.
#include "ViewBookFixture.h"
#include "book/file/Book.h"
#include "book/file/BookLoad.h"
#include "book/render/BookRender.h"
#include "book/render/ItemTagText.h"
#include "book/writer/BookSource.h"
#include "book/writer/BookWriter.h"
#include "foundation/IniStrings.h"
#include "platform/core/RichDocument.h"
#include "platform/core/RichStyles.h"
#include "platform/ui/RichView.h"
#include "viewer/reading/RichViewBookPanel.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QScrollBar>
#include <QSet>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace qv;

namespace {

using qvtest::ViewHost;

// Chapter 1 has 60 verses, each with a footnote, which is enough to scroll. Chapter 2 holds a
// single web link.
QString source()
{
    QString s = QStringLiteral("@name View Bible\n@abbrev VB\n@tiers Books; Chapters\n= Genesis\n== 1\n");
    for (int v = 1; v <= 60; ++v)
        s += QStringLiteral("[%1] <p>Verse %1 of the chapter{fn:*|Note %1}\n").arg(v);
    s += QStringLiteral("== 2\n[1] <p>Next <a=\"https://a.test/page\">web</a>\n");
    return s;
}

bool loadSource(Book &book)
{
    return qvtest::viewBook(book, source());
}

} // namespace

TEST(RenderIntoView, ChapterPaintsAndScrollsToTheShownVerse)
{
    Book book;
    ASSERT_TRUE(loadSource(book));
    ViewHost host;
    BookRenderer r(book, &host);
    // Tag index 49 is verse 50, since verse indices start at 0.
    const qint32 verse50 = MakeTag(49, ttVerse);
    ASSERT_NE(r.FromJS(QStringLiteral("17#%1").arg(verse50)), nullptr);
    RichView &view = *host.views.at(0);
    view.show();
    QApplication::processEvents();

    // With 60 verses, more than 120 items means over two items per verse on average.
    EXPECT_GT(view.richDocument().count(), 120);
    EXPECT_TRUE(host.panels[0]->fnFlag());
    EXPECT_GT(view.verticalScrollBar()->value(), 0); // scrolled down to verse 50

    const QImage shot = view.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    QSet<QRgb> colours;
    // Every third pixel in each direction is sampled and its colour collected.
    for (int y = 0; y < shot.height(); y += 3)
        for (int x = 0; x < shot.width(); x += 3)
            colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 2); // text on the ground, not a blank page

    // The heading is the first link; its jump leads to item 1.
    const RichPos first = view.jumpLocation(0);
    ASSERT_TRUE(first.isValid());
    EXPECT_EQ(itemtag::Link(view.richDocument().itemTag(first.item)), QStringLiteral("vellik_VB__1_:FromJS(\"17\")"));
}

TEST(RenderIntoView, HooksCarryHoverTextAndTargets)
{
    Book book;
    ASSERT_TRUE(loadSource(book));
    ViewHost host;
    BookRenderer r(book, &host);
    ASSERT_NE(r.FromJS(QStringLiteral("33")), nullptr);
    RichView &view = *host.views.at(0);
    const RichDocument &doc = view.richDocument();
    int web = -1;
    // The loop does not stop at a match, so the last item whose text is "web" is the one kept.
    for (int i = 0; i < doc.count(); ++i)
        if (doc.itemText(i) == QStringLiteral("web"))
            web = i;
    ASSERT_GE(web, 0);
    RichPos pos;
    pos.item = web;
    // The hover text of the web item is its target, and the HTML export also writes that target as
    // a title attribute.
    EXPECT_EQ(view.itemHint(pos), QStringLiteral("https://a.test/page"));
    const QString html = view.toHtmlExport();
    EXPECT_TRUE(html.contains(QStringLiteral("https://a.test/page"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("title=\"https://a.test/page\""))) << html.toStdString();
}

TEST(RenderIntoView, PictureProbe)
{
    // A 40 by 20 red PNG is encoded into memory, and its size is read back without drawing it.
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    EXPECT_EQ(DecodedPictureSize(png), QSize(40, 20));
    EXPECT_FALSE(DecodedPictureSize("not a picture").isValid());
    // A header that claims a huge picture is refused before decoding.
    QByteArray huge = png;
    // IHDR sits after the PNG signature and chunk length, so its index is above 0. The big-endian
    // width starts 4 bytes after it and the height 8 bytes after it.
    const int ihdr = huge.indexOf("IHDR");
    ASSERT_GT(ihdr, 0);
    for (int k = 0; k < 4; ++k) {
        huge[ihdr + 4 + k] = char(k == 1 ? 0x01 : 0x00); // width 65536
        huge[ihdr + 8 + k] = char(k == 1 ? 0x01 : 0x00); // height 65536
    }
    EXPECT_FALSE(DecodedPictureSize(huge, 16).isValid());
    // Empty input gives an invalid size, just as text that is not a picture does.
    EXPECT_FALSE(DecodedPictureSize(QByteArray()).isValid());
}
