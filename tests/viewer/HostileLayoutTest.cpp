// Hostile verse texts in a real rich view: a run of letters with no place to
// break a line gets places to break (without them it took a quarter of a
// minute to lay out; the time is a figure of bench/render), and a direction
// override left open in one verse does not turn the next around.
#include "ViewBookFixture.h"
#include "book/render/BookRender.h"
#include "foundation/TextRules.h"
#include "platform/core/RichStyles.h"
#include "platform/ui/RichView.h"
#include "viewer/reading/RichViewBookPanel.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace qv;

namespace {

using LayoutHost = qvtest::ViewHost;

// Renders block `block` into a new view, shows it and lays it out.
void renderAndLayOut(Book &book, LayoutHost &host, int block)
{
    BookRenderer r(book, &host);
    EXPECT_NE(r.FromJS(QString::number(MakeTag(block, ttBook))), nullptr);
    RichView &view = *host.views.back();
    view.show();
    view.document()->documentLayout()->documentSize();
    QApplication::processEvents();
}

// The longest run of the text without a place to break a line.
int longestUnbroken(const QString &text)
{
    int longest = 0, run = 0;
    for (const QChar c : text) {
        run = c.isSpace() || c == QChar(0x200B) || c == u'-' ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest;
}

} // namespace

TEST(HostileLayout, ALongRunWithoutBreaksGetsPlacesToBreak)
{
    const int n = 200000;
    const QString src =
        QStringLiteral("@name Long\n@abbrev LG\n@tiers Books; Chapters\n= One\n== 1\n[1] ") + QString(n, u'x') + u'\n';
    Book book;
    ASSERT_TRUE(qvtest::viewBook(book, src));
    LayoutHost host;
    renderAndLayOut(book, host, 1);
    RichView &view = *host.views.back();
    const QString text = view.document()->toPlainText();
    // Every letter is still there, with a place to break at least every so often.
    EXPECT_EQ(text.count(u'x'), n);
    EXPECT_LE(longestUnbroken(text), kLongestUnbrokenRun);
    // Laid out in lines of the view's width.
    const qreal width = view.document()->textWidth() > 0 ? view.document()->textWidth() : view.viewport()->width();
    int lines = 0;
    for (QTextBlock b = view.document()->begin(); b.isValid(); b = b.next()) {
        const QTextLayout *layout = b.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            ++lines;
            EXPECT_LE(layout->lineAt(i).naturalTextWidth(), width + 1)
                << "line " << i << " of block " << b.blockNumber();
            if (HasFailure())
                return;
        }
    }
    EXPECT_GT(lines, n / 200);
}

TEST(HostileLayout, AnOverrideLeftOpenDoesNotTurnTheNextVerse)
{
    // Both verses continue one paragraph; the first opens a right-to-left
    // override and never ends it.
    const QString src = QStringLiteral("@name Spoof\n@abbrev SP\n@tiers Books; Chapters\n= One\n== 1\n"
                                       "[1] first \u202Eturned\n"
                                       "[2] second verse reads left to right\n");
    Book book;
    ASSERT_TRUE(qvtest::viewBook(book, src));
    LayoutHost host;
    renderAndLayOut(book, host, 1);
    RichView &view = *host.views.back();
    QTextCursor found = view.document()->find(QStringLiteral("reads left"));
    ASSERT_FALSE(found.isNull());
    QTextCursor a(view.document()), b(view.document());
    a.setPosition(found.selectionStart());
    b.setPosition(found.selectionEnd());
    EXPECT_LT(view.cursorRect(a).left(), view.cursorRect(b).left());
}
