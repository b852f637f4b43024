// Closing a contents tab stops the per-verse tree-text work at once, not at
// the next checkpoint after every verse has been worked out.
#include "BookTestUtil.h"
#include "book/contents/ContentsModel.h"
#include "book/contents/QXTreeViewItem.h"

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

constexpr int kVerses = 20 * 250;

struct Build {
    bool aborted = false;
    int asksInVerseStep = 0; // how often the verse step looked at the closing flag
};

// Runs the build; with closeInVerses the flag the close command sets is up
// from the start of the verse step.
Build build(bool closeInVerses)
{
    std::atomic<bool> flag{false};
    std::atomic<bool> inVerseStep{false};
    std::atomic<int> asks{0};
    BookLoadHooks hooks;
    hooks.state = [&](const QString &s) {
        inVerseStep = s == QLatin1String("Adding Chapter/Verse to TreeView");
        if (inVerseStep && closeInVerses)
            flag = true;
    };
    hooks.closing = [&] { return flag.load(); };
    hooks.stopping = [&] {
        if (inVerseStep)
            ++asks;
        return flag.load();
    };
    Build b;
    try {
        BookLoadSnapshot snap;
        BuildContentsModel(const_cast<Book &>(longBook()), snap, hooks);
    } catch (const BookLoadError &e) {
        b.aborted = e.message() == QLatin1String("Aborted");
    }
    b.asksInVerseStep = asks;
    return b;
}

} // namespace

// The verse texts' threads look at the flag at least every 64 verses and give
// up at the first look that finds it up, so a close stops the step within a
// few verses of work (how soon, in time, is a figure of bench/load).
TEST(ContentsStop, ClosingDuringTheVerseStepStopsItAtOnce)
{
    const Build whole = build(false);
    EXPECT_FALSE(whole.aborted);
    EXPECT_GE(whole.asksInVerseStep, kVerses / 64) << "the flag is not looked at while the texts are worked out";
    const Build stopped = build(true);
    EXPECT_TRUE(stopped.aborted);
    // Each of the few threads sees the flag on its first look and gives up.
    EXPECT_GE(stopped.asksInVerseStep, 1);
    EXPECT_LE(stopped.asksInVerseStep, 8);
}
