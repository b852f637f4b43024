// quorvel-bench-render BOOK [WORD]
// Prints one figure per line: the time to render a passage into a tab (the
// engine writing the document, then the view laying it out and scrolling):
//   render genesis1 N ms
//   render psalm119 N ms
//   render isaiah N ms
//   concordance WORD N ms   (listing of a frequent word)
// each followed by an "engine ..." line: the part before the view's layout;
// then a chapter of 80 pictures of 1200x800 made here:
//   render pictures80 N ms  (and its "engine" line)
//   resize pictures80 N ms  (the view widened: pictures refitted and laid out)
// and a verse of 200,000 letters without a place to break against 200,000
// letters of prose:
//   render run200k N ms
//   render prose200k N ms
#include "bench/OffscreenDefault.h"
#include "book/file/Book.h"
#include "book/file/BookLoad.h"
#include "book/render/BookFormat.h"
#include "book/render/BookHost.h"
#include "book/render/BookRender.h"
#include "book/writer/BookSource.h"
#include "book/writer/BookWriter.h"
#include "foundation/IniStrings.h"
#include "platform/core/RichDocument.h"
#include "platform/core/RichStyles.h"
#include "platform/ui/RichView.h"
#include "viewer/reading/RichViewBookPanel.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextDocument>

#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

using namespace qv;

namespace {

qint64 g_layoutMs = 0; // time the view took of the last rendering

// A tab's view; the layout time is measured apart from the engine's.
struct ViewPanel : RichViewBookPanel {
    std::unique_ptr<RichView> owned;
    explicit ViewPanel(std::unique_ptr<RichView> v) : RichViewBookPanel(v.get()), owned(std::move(v)) {}
    void FormatAndHome() override
    {
        QElapsedTimer t;
        t.start();
        RichViewBookPanel::FormatAndHome();
        g_layoutMs = t.elapsed();
    }
};

struct Host : BookHost {
    std::vector<std::unique_ptr<ViewPanel>> panels;
    BookPanel *FindPanel(const IniString &, const QString &, const QString &) override { return nullptr; }
    BookPanel *NewPanel(const IniString &, const QString &, const QString &) override
    {
        auto view = std::make_unique<RichView>();
        view->setRichStyles(RichStyleSheet::standard(false));
        view->resize(900, 700);
        panels.push_back(std::make_unique<ViewPanel>(std::move(view)));
        return panels.back().get();
    }
    void RVSetName(BookPanel *, const QString &) override {}
    BookRenderSettings RenderSettings() const override { return {HyxRefrain::hyxrFirst, QString(), QString()}; }
    QSize PictureSize(const QByteArray &b) const override { return DecodedPictureSize(b); }
};

qint32 findBlock(const Book &bk, const QString &title)
{
    for (size_t b = 0; b < bk.Blocks.size(); ++b)
        if (bk.GetStr(bk.Blocks[b].title) == title)
            return qint32(b);
    return -1;
}

// A block and everything below it, as the contents tree collects a selected book.
void collect(const Book &bk, qint32 b, QList<qint32> &tags)
{
    WalkTreeTag(bk, MakeTag(b, ttBook), tags);
    for (qint32 c = bk.Blocks[size_t(b)].child; c >= 0; c = bk.Blocks[size_t(c)].next)
        collect(bk, c, tags);
}

void timeRender(BookRenderer &r, const char *what, const QList<qint32> &tags)
{
    if (tags.isEmpty()) {
        std::printf("render %s missing\n", what);
        return;
    }
    QElapsedTimer t;
    t.start();
    bool cancel = false;
    r.RVize({}, cancel, tags, 1, nullptr, -1, nullptr, true, true, false);
    const qint64 all = t.elapsed();
    std::printf("render %s %lld ms\n", what, all);
    std::printf("engine %s %lld ms\n", what, all - g_layoutMs);
    std::fflush(stdout);
}

// A chapter of 80 pictures of 1200x800 rendered into a 900 px tab, then the
// tab widened to 1300 px (the pictures go back to their natural size).
void timePictures(Host &host)
{
    constexpr int kPictures = 80;
    QTemporaryDir dir;
    QString src = QStringLiteral("@name Pictures\n@abbrev PX\n= Pictures\n");
    for (int i = 0; i < kPictures; ++i) {
        QImage img(1200, 800, QImage::Format_RGB32);
        img.fill(QColor::fromHsv(i * 4, 120, 230));
        QPainter(&img).drawText(QRect(0, 0, 1200, 800), Qt::AlignCenter, QString::number(i));
        const QString name = QStringLiteral("p%1.png").arg(i);
        img.save(dir.filePath(name), "PNG");
        src += QStringLiteral("[%1] {img:%2}\n").arg(i + 1).arg(name);
    }
    BookImage image;
    QString error;
    Book book;
    if (!CompileBookSourceText(src, QStringLiteral("pictures.qvs"), dir.path(), &image, &error)) {
        std::printf("render pictures80 missing\n");
        return;
    }
    LoadBookData(book, SerializeBook(image), dir.filePath(QStringLiteral("pictures.quorvel")), BookLoadSnapshot());
    BookRenderer r(book, &host);
    QList<qint32> tags;
    collect(book, 0, tags);
    timeRender(r, "pictures80", tags);

    RichView *view = host.panels.back()->view();
    view->document()->documentLayout()->documentSize(); // laid out at 900 px
    QElapsedTimer t;
    t.start();
    view->resize(1300, 700);
    if (BookFormatter::RVAdjustImages(view->richDocument(), view->width(),
                                      [](const QByteArray &b) { return DecodedPictureSize(b); }))
        view->refitPictures();
    view->document()->documentLayout()->documentSize();
    std::printf("resize pictures80 %lld ms\n", t.elapsed());
    std::fflush(stdout);
}

// A verse of 200,000 letters with no place to break a line, and one of prose
// as long, each rendered into a tab of its own.
void timeLongRun(Host &host)
{
    constexpr int n = 200000;
    QString prose;
    while (prose.size() < n)
        prose += QStringLiteral("wordsofthirtn ");
    prose.truncate(n);
    const QString src = QStringLiteral("@name Long\n@abbrev LG\n@tiers Books; Chapters\n= One\n== 1\n[1] ") +
                        QString(n, u'x') + QStringLiteral("\n== 2\n[1] ") + prose + u'\n';
    BookImage image;
    QString error;
    Book book;
    if (!CompileBookSourceText(src, QStringLiteral("long.qvs"), QDir::tempPath(), &image, &error)) {
        std::printf("render run200k missing\n");
        return;
    }
    LoadBookData(book, SerializeBook(image), QDir::temp().filePath(QStringLiteral("long.quorvel")), BookLoadSnapshot());
    BookRenderer r(book, &host);
    for (const auto &[title, what] : {std::pair{"1", "run200k"}, std::pair{"2", "prose200k"}}) {
        QList<qint32> tags;
        const qint32 b = findBlock(book, QString::fromLatin1(title));
        if (b >= 0)
            collect(book, b, tags);
        timeRender(r, what, tags);
    }
}

} // namespace

int main(int argc, char **argv)
{
    useOffscreenWithoutDisplay();
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: quorvel-bench-render BOOK [WORD]\n");
        return 2;
    }
    Book book;
    QString error;
    if (!LoadBook(book, QString::fromLocal8Bit(argv[1]), QStringLiteral("_1_"), BookLoadSnapshot(), {}, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    Host host;
    BookRenderer r(book, &host);

    // Blocks by title; the sample Bibles title chapters "Genesis 1".
    auto passage = [&](std::initializer_list<const char *> titles) {
        QList<qint32> tags;
        for (const char *t : titles) {
            const qint32 b = findBlock(book, QString::fromUtf8(t));
            if (b >= 0) {
                collect(book, b, tags);
                break;
            }
        }
        return tags;
    };
    timeRender(r, "genesis1", passage({"Genesis 1", "1"}));
    timeRender(r, "psalm119", passage({"Psalms 119", "Psalm 119", "119"}));
    timeRender(r, "isaiah", passage({"Isaiah"}));

    const QString word = argc > 2 ? QString::fromLocal8Bit(argv[2]).toLower() : QStringLiteral("lord");
    const qint32 w = book.wordidx.value(word, -1);
    if (w < 0) {
        std::printf("concordance %s missing\n", qPrintable(word));
    } else {
        QElapsedTimer t;
        t.start();
        bool cancel = false;
        r.RVize({}, cancel, {MakeTag(w, ttRef)}, 1, nullptr, -1, nullptr, true, true, false);
        const qint64 all = t.elapsed();
        std::printf("concordance %s %lld ms\n", qPrintable(word), all);
        std::printf("engine concordance %s %lld ms\n", qPrintable(word), all - g_layoutMs);
    }
    timePictures(host);
    timeLongRun(host);
    return 0;
}
