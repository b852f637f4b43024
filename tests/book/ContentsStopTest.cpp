// Closing a contents tab stops the per-verse tree-text work at once, not at
// the next checkpoint after every verse has been worked out.
#include "BookTestUtil.h"
#include "book/contents/ContentsModel.h"
#include "book/contents/QXTreeViewItem.h"

#include <QElapsedTimer>
#include <atomic>

using namespace qv;

namespace {

// Many long verses, shown whole in the tree: the verse step dominates.
const Book &longBook()
{
    static Book *b = [] {
        QString src = QStringLiteral("@name Long Verses\n@abbrev LV\n@flags fulltree\n@tiers Books; Chapters\n= One\n");
        const QString words = QStringLiteral("<i>and</i> the <b>word</b> went on ").repeated(40);
        for (int c = 1; c <= 20; ++c) {
            src += QStringLiteral("== %1\n").arg(c);
            // Each verse its own text (the writer keeps one copy of equal texts).
            for (int v = 1; v <= 250; ++v)
                src += QStringLiteral("[%1] %2 ").arg(v).arg(c * 1000 + v) + words + u'\n';
        }
        auto *book = new Book(1);
        EXPECT_EQ(qvtest::loadImage(*book, qvtest::compileSource(src)), QString());
        return book;
    }();
    return *b;
}

// Runs the build; the flag the close command sets goes up when the verse
// step starts when closeInVerses is set. Returns the ms from the start of the
// verse step to the end (the steps before it are the same in every run, and
// on a busy machine their time would drown the difference) and whether it
// ended with "Aborted".
qint64 build(bool closeInVerses, bool *aborted, int *stopAsks)
{
    std::atomic<bool> flag{false};
    std::atomic<int> asks{0};
    QElapsedTimer t;
    BookLoadHooks hooks;
    hooks.state = [&](const QString &s) {
        if (s != QLatin1String("Adding Chapter/Verse to TreeView"))
            return;
        t.start();
        if (closeInVerses)
            flag = true;
    };
    hooks.closing = [&] { return flag.load(); };
    hooks.stopping = [&] {
        ++asks;
        return flag.load();
    };
    *aborted = false;
    try {
        BookLoadSnapshot snap;
        BuildContentsModel(const_cast<Book &>(longBook()), snap, hooks);
    } catch (const BookLoadError &e) {
        *aborted = e.message() == QLatin1String("Aborted");
    }
    if (stopAsks)
        *stopAsks = asks;
    return t.isValid() ? t.elapsed() : -1;
}

} // namespace

TEST(ContentsStop, ClosingDuringTheVerseStepStopsItAtOnce)
{
    longBook(); // made before anything is timed
    bool aborted = true;
    const qint64 whole = build(false, &aborted, nullptr);
    EXPECT_FALSE(aborted);
    ASSERT_GE(whole, 0) << "no verse step";
    int asks = 0;
    const qint64 stopped = build(true, &aborted, &asks);
    EXPECT_TRUE(aborted);
    // Each of the few threads sees the flag on its first look and gives up.
    EXPECT_LE(asks, 8);
    EXPECT_LT(stopped * 5, whole + 5) << "verse step " << whole << " ms, stopped after " << stopped << " ms";
}
