// Hostile verse texts in a real rich view: a run of letters with no place to
// break a line lays out about as fast as prose of the same length, and a
// direction override left open in one verse does not turn the next around.
#include "ViewBookFixture.h"
#include "book/render/BookRender.h"
#include "platform/core/RichStyles.h"
#include "platform/ui/RichView.h"
#include "viewer/reading/RichViewBookPanel.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace qv;

namespace {

using LayoutHost = qvtest::ViewHost;

// Renders block `block` into a new view, shows it and lays it out; returns the ms taken.
qint64 renderAndLayOut(Book &book, LayoutHost &host, int block)
{
    QElapsedTimer t;
    t.start();
    BookRenderer r(book, &host);
    EXPECT_NE(r.FromJS(QString::number(MakeTag(block, ttBook))), nullptr);
    RichView &view = *host.views.back();
    view.show();
    view.document()->documentLayout()->documentSize();
    QApplication::processEvents();
    return t.elapsed();
}

} // namespace

TEST(HostileLayout, ALongRunWithoutBreaksLaysOutLikeProse)
{
    const int n = 200000;
    QString prose; // words of 13 letters: within the word index's count
    while (prose.size() < n)
        prose += QStringLiteral("wordsofthirtn ");
    prose.truncate(n);
    const QString src = QStringLiteral("@name Long\n@abbrev LG\n@tiers Books; Chapters\n= One\n== 1\n[1] ") +
                        QString(n, u'x') + QStringLiteral("\n== 2\n[1] ") + prose + u'\n';
    Book book;
    ASSERT_TRUE(qvtest::viewBook(book, src));
    LayoutHost host;
    const qint64 proseMs = renderAndLayOut(book, host, 2);
    const qint64 runMs = renderAndLayOut(book, host, 1);
    // Without break opportunities the run took a quarter of a minute here
    // (200,000 letters: 17.7 s, prose: well under 2 s).
    EXPECT_LT(runMs, 4 * proseMs + 2000) << "run " << runMs << " ms, prose " << proseMs << " ms";
    // Every letter is still there.
    EXPECT_EQ(host.views.back()->document()->toPlainText().count(u'x'), n);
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
