// The edit commands read back from the clipboard: each copy line of the
// right-click menu, the copy options of a tab's view, Select Line and Select
// All, and Ctrl+C in the main window. Skipped where there is no clipboard.
#include "ViewerMenusFixture.h"

#include "foundation/Configuration.h"
#include "platform/core/RichDocumentFile.h"
#include "viewer/menus/MenuLines.h"

#include <QBuffer>
#include <QImage>
#include <QPushButton>

#include <algorithm>

using namespace qv;
using namespace qvtest;

namespace {

class EditCommandsTest : public MenusFixture
{
protected:
    RichView *chapter2()
    {
        RichView *v = openTab(QStringLiteral("33"));
        EXPECT_NE(v, nullptr);
        return v;
    }
    int item(RichView *v, const QString &text) const
    {
        const RichDocument &d = v->richDocument();
        for (int i = 0; i < d.count(); ++i)
            if (d.itemText(i).contains(text))
                return i;
        ADD_FAILURE() << "no item with " << text.toStdString();
        return 0;
    }
    static RichPos at(int item, int offset = 0)
    {
        RichPos p;
        p.item = item;
        p.offset = offset;
        return p;
    }
    static const QMimeData *clip() { return QApplication::clipboard()->mimeData(); }
    static QString clipText() { return QApplication::clipboard()->text(); }
    // The tab menu of the panel holding view, and its line with text, chosen with the keys.
    void tabMenuLine(RichView *view, const QString &text)
    {
        QObject *found = nullptr;
        ASSERT_TRUE(TViewer::FindType(view, {&TAppPanel::staticMetaObject}, found));
        QTest::mouseClick(static_cast<TAppPanel *>(found)->btMenu, Qt::LeftButton);
        settle();
        const int line = int(menu->LineTexts().indexOf(text));
        ASSERT_GE(line, 0) << menu->LineTexts().join(" | ").toStdString();
        QTest::keyClick(menu->Memo, Qt::Key_Home);
        while (menu->CaretLine() != line)
            QTest::keyClick(menu->Memo, Qt::Key_Down);
        QTest::keyClick(menu->Memo, Qt::Key_Return);
        settle();
    }
};

} // namespace

TEST_F(EditCommandsTest, CopyTextTakesTheSelectionAndThenSelectsTheClickedItem)
{
    QV_NEED_CLIPBOARD();
    RichView *v = chapter2();
    // A selection holding the clicked item is what is copied.
    const int web = item(v, "web");
    v->selectRange(at(item(v, "Thus")), at(web, 2));
    rightClick(v, web);
    choose('t');
    EXPECT_EQ(clipText(), QStringLiteral("Thus we"));
    EXPECT_EQ(clip()->formats(), QStringList{"text/plain"}) << "Unicode text only";
    EXPECT_EQ(v->selectedRichText(), QStringLiteral("web"));

    // A selection elsewhere is not: the line acts on the clicked item.
    v->selectItem(at(item(v, "Second verse here")));
    rightClick(v, web);
    choose('t');
    EXPECT_EQ(clipText(), QStringLiteral("web"));
    EXPECT_EQ(v->selectedRichText(), QStringLiteral("web"));

    // Without a selection: the clicked item's text.
    v->moveCursor(QTextCursor::Start);
    rightClick(v, item(v, "ext"));
    choose('t');
    EXPECT_EQ(clipText(), QStringLiteral("ext"));
}

TEST_F(EditCommandsTest, CopyLinkGivesAddressesAndTheSameTextForABackwardsSelection)
{
    QV_NEED_CLIPBOARD();
    RichView *v = chapter2();
    rightClick(v, item(v, "ext"));
    choose('l');
    EXPECT_EQ(clipText(), QStringLiteral("https://b.test/x")) << "exthttp read as http";
    EXPECT_EQ(clip()->formats(), QStringList{"text/plain"});

    RichView *ch1 = openTab(QStringLiteral("17"));
    rightClick(ch1, item(ch1, "next"));
    QTest::keyClick(menu->Memo, Qt::Key_End);
    ASSERT_FALSE(menu->LineTexts().contains(QStringLiteral("L) Copy Link as text")));
    QTest::keyClick(menu->Memo, Qt::Key_Escape);

    // A selection from "Thus" through the second verse, made forwards and backwards.
    const int from = item(v, "Thus"), to = item(v, "Second verse here");
    const int end = int(v->richDocument().itemText(to).size());
    QStringList copies;
    for (bool backwards : {false, true}) {
        QApplication::clipboard()->setText(QStringLiteral("stale"));
        if (backwards)
            v->selectRange(at(to, end), at(from));
        else
            v->selectRange(at(from), at(to, end));
        rightClick(v, item(v, "Second verse here"));
        ASSERT_TRUE(menu->LineTexts().contains(QStringLiteral("L) Copy Link as text")))
            << "backwards: " << backwards << " " << menu->LineTexts().join(" | ").toStdString();
        choose('l');
        copies << clipText();
    }
    EXPECT_EQ(copies[0], copies[1]);
    const QString &t = copies[0];
    EXPECT_TRUE(t.startsWith(QStringLiteral("Thus https://a.test/page https://b.test/x"))) << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("\r\n"))) << t.toStdString();
    EXPECT_TRUE(t.endsWith(QStringLiteral("Second verse here"))) << t.toStdString();
    EXPECT_FALSE(t.contains(QStringLiteral("web"))) << t.toStdString();
}

TEST_F(EditCommandsTest, CopyBothOffersTextAndRtfWithTheLinkAndRestoresTheViewsFormats)
{
    QV_NEED_CLIPBOARD();
    RichView *v = chapter2();
    v->setCopyFormats(RichCopyText);
    rightClick(v, item(v, "web"));
    choose('b');
    EXPECT_EQ(clipText(), QStringLiteral("web"));
    ASSERT_TRUE(clip()->hasFormat(QStringLiteral("text/rtf")));
    EXPECT_TRUE(clip()->data(QStringLiteral("text/rtf")).contains("https://a.test/page"));
    EXPECT_EQ(v->copyFormats(), int(RichCopyText));
    EXPECT_EQ(v->selectedRichText(), QStringLiteral("web"));
}

TEST_F(EditCommandsTest, CopySelectionLineCopiesInTheTabsCopyOptions)
{
    QV_NEED_CLIPBOARD();
    const struct {
        int options;
        bool text, rtf, own;
    } cases[] = {
        {1, true, false, false}, {2, true, false, false}, {6, true, true, false},
        {8, false, false, true}, {14, true, true, true},
    };
    for (const auto &c : cases) {
        Configuration->CopyOptions = c.options;
        RichView *v = chapter2();
        v->selectItem(at(item(v, "Second verse here")));
        QApplication::clipboard()->setText(QStringLiteral("stale"));
        tabMenuLine(v, TabLineText(TabLine::CopySelection));
        const QMimeData *md = clip();
        EXPECT_EQ(md->hasText(), c.text) << c.options;
        if (c.text) {
            EXPECT_EQ(md->text(), QStringLiteral("Second verse here")) << c.options;
        }
        EXPECT_EQ(md->hasFormat(QStringLiteral("text/rtf")), c.rtf) << c.options;
        EXPECT_EQ(md->hasFormat(richDocumentMimeType()), c.own) << c.options;
    }

    // The image option: a picture selected alone goes as an image.
    Configuration->CopyOptions = 16 | 2;
    RichView *v = chapter2();
    QImage img(8, 6, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    RichDocument d;
    d.addPicture(png, 8, 6, 0);
    v->setRichDocument(d);
    v->selectAll();
    tabMenuLine(v, TabLineText(TabLine::CopySelection));
    ASSERT_TRUE(clip()->hasImage());
    EXPECT_EQ(qvariant_cast<QImage>(clip()->imageData()).size(), QSize(8, 6));
}

TEST_F(EditCommandsTest, SelectLineTakesTheVerseOrTheLineAndSelectAllTheDocument)
{
    QV_NEED_CLIPBOARD();
    RichView *v = chapter2();
    rightClick(v, item(v, "Second verse here"));
    choose('v');
    const QString verse = v->selectedRichText();
    EXPECT_TRUE(verse.contains(QStringLiteral("Second verse here"))) << verse.toStdString();
    EXPECT_FALSE(verse.contains(QStringLiteral("Third"))) << verse.toStdString();
    EXPECT_FALSE(verse.contains(QStringLiteral("Thus"))) << verse.toStdString();
    EXPECT_EQ(clipText(), verse);

    rightClick(v, item(v, "Second verse here"));
    choose('a');
    EXPECT_TRUE(clipText().contains(QStringLiteral("Thus"))) << clipText().toStdString();
    EXPECT_TRUE(clipText().contains(QStringLiteral("Third verse there"))) << clipText().toStdString();

    // A document without verse marks: the line under the mouse.
    RichDocument plain;
    plain.addText(QStringLiteral("first line"), 0, 0);
    plain.addText(QStringLiteral("second line"), 0, 0);
    plain.addText(QStringLiteral("third line"), 0, 0);
    v->setRichDocument(plain);
    settle();
    rightClick(v, 1);
    choose('v');
    EXPECT_EQ(v->selectedRichText(), QStringLiteral("second line"));
    EXPECT_EQ(clipText(), QStringLiteral("second line"));
}

TEST_F(EditCommandsTest, CtrlCAndTheCopyButtonCopyTheActiveViewsSelection)
{
    QV_NEED_CLIPBOARD();
    RichView *v = chapter2();
    v->selectItem(at(item(v, "Third verse there")));
    // The focus on a tab strip, not in the view: the window's Ctrl+C still copies.
    QObject *found = nullptr;
    ASSERT_TRUE(TViewer::FindType(v, {&TabControl::staticMetaObject}, found));
    auto *tc = static_cast<TabControl *>(found);
    viewer->activateWindow();
    tc->setFocus();
    settle();
    QApplication::clipboard()->setText(QStringLiteral("stale"));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : viewer.get(), Qt::Key_C,
                    Qt::ControlModifier);
    settle();
    EXPECT_EQ(clipText(), QStringLiteral("Third verse there"));

    // In the view itself its own copy runs, once.
    v->setFocus();
    v->selectItem(at(item(v, "Second verse here")));
    QTest::keyClick(v, Qt::Key_C, Qt::ControlModifier);
    settle();
    EXPECT_EQ(clipText(), QStringLiteral("Second verse here"));

    // The Open tab's Copy button.
    v->selectItem(at(item(v, "Thus")));
    viewer->TabControlLeft()->setCurrentItem(viewer->UtilityTab());
    settle();
    auto *copy = viewer->OpenTabButton(OpenCommand::CopySelection);
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->isVisible());
    QTest::mouseClick(copy, Qt::LeftButton);
    EXPECT_EQ(clipText(), QStringLiteral("Thus "));
}

TEST_F(EditCommandsTest, CopyAndCutLinesOfAnEditableView)
{
    QV_NEED_CLIPBOARD();
    RichView *view = nullptr;
    const std::unique_ptr<QWidget> window = editableWindow(view);

    view->selectItem(at(0));
    rightClick(view, 1);
    ASSERT_EQ(menu->LineTexts().value(0), QStringLiteral("C) Copy"));
    QTest::keyClick(menu->Memo, Qt::Key_Return); // the first line
    settle();
    EXPECT_EQ(clipText(), QStringLiteral("Genesis 1:1"));
    EXPECT_EQ(view->richDocument().itemText(0), QStringLiteral("Genesis 1:1"));

    QApplication::clipboard()->setText(QStringLiteral("stale"));
    rightClick(view, 1);
    choose('c'); // from the first line, C moves on to Cut
    EXPECT_EQ(clipText(), QStringLiteral("Genesis 1:1"));
    EXPECT_EQ(view->richDocument().itemText(0), QStringLiteral("John 3:16"));
}

// T leaves its link selected; the next right-click on another link copies
// that link, whichever copy line it takes.
TEST_F(EditCommandsTest, EachCopyLineActsOnTheItemRightClickedNotAnEarlierSelection)
{
    QV_NEED_CLIPBOARD();
    RichView *v = chapter2();
    const struct {
        char line;
        const char *text;
    } cases[] = {{'l', "https://b.test/x"}, {'b', "ext"}, {'t', "ext"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        rightClick(v, item(v, "web"));
        choose('t');
        ASSERT_EQ(clipText(), QStringLiteral("web"));
        rightClick(v, item(v, "ext"));
        choose(c.line);
        EXPECT_EQ(clipText(), QString::fromLatin1(c.text));
    }
    // B on the other link copies that link's address into the RTF, not the first one's.
    rightClick(v, item(v, "web"));
    choose('t');
    rightClick(v, item(v, "ext"));
    choose('b');
    const QByteArray rtf = clip()->data(QStringLiteral("text/rtf"));
    EXPECT_TRUE(rtf.contains("https://b.test/x")) << rtf.toStdString();
    EXPECT_FALSE(rtf.contains("a.test/page")) << rtf.toStdString();
}

// Items side by side: a selection holds the right-clicked item only when it
// holds at least one of its characters. Ending exactly where the item
// starts, or starting exactly where it ends, leaves the line to the item alone.
TEST_F(EditCommandsTest, ASelectionHoldsAnAdjacentItemOnlyWithOneOfItsCharacters)
{
    QV_NEED_CLIPBOARD();
    RichView *v = chapter2();
    struct End {
        const char *item;
        int offset;
    };
    const struct {
        const char *why;
        End from, to;
        const char *clicked;
        char line;
        const char *clip;
    } cases[] = {
        {"ends where the item starts", {"Thus", 0}, {"web", 0}, "web", 't', "web"},
        {"ends at the end of the item before", {"Thus", 0}, {"Thus", 5}, "web", 't', "web"},
        {"starts where the item ends", {"web", 3}, {"ext", 2}, "web", 't', "web"},
        {"ends at the start of the next paragraph",
         {"ext", 0},
         {"Second verse here", 0},
         "Second verse here",
         't',
         "Second verse here"},
        {"covers its first character", {"Thus", 0}, {"web", 1}, "web", 't', "Thus w"},
        {"covers its last character", {"web", 2}, {"ext", 1}, "web", 't', "b e"},
        {"ends where the item after it starts", {"Thus", 2}, {"ext", 0}, "web", 't', "us web "},
        {"B: ends where the item starts", {"Thus", 0}, {"web", 0}, "web", 'b', "web"},
        {"B: covers its first character", {"Thus", 0}, {"web", 1}, "web", 'b', "Thus w"},
        {"B: starts where the item ends", {"web", 3}, {"ext", 2}, "web", 'b', "web"},
        // The selection held by the clicked item, up to a link's start: the link is not copied.
        {"L: up to where the link starts", {"Thus", 0}, {"web", 0}, "Thus", 'l', "Thus "},
        {"L: one character of the link", {"Thus", 0}, {"web", 1}, "Thus", 'l', "Thus https://a.test/page"},
        {"L: starts where the link ends", {"web", 3}, {"ext", 0}, "web", 'l', "https://a.test/page"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        v->selectRange(at(item(v, QString::fromLatin1(c.from.item)), c.from.offset),
                       at(item(v, QString::fromLatin1(c.to.item)), c.to.offset));
        ASSERT_TRUE(v->hasRichSelection());
        QApplication::clipboard()->setText(QStringLiteral("stale"));
        rightClick(v, item(v, QString::fromLatin1(c.clicked)));
        const QString line = QString(QChar(c.line).toUpper()) + u')';
        const QStringList lines = menu->LineTexts();
        ASSERT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString &t) { return t.startsWith(line); }))
            << lines.join(" | ").toStdString();
        choose(c.line);
        EXPECT_EQ(clipText(), QString::fromLatin1(c.clip));
    }
}

// A book link's target is the program's own form: copied with B, the RTF and
// HTML carry the link text without a target no other program could follow.
TEST_F(EditCommandsTest, CopyBothOfABookLinkCarriesNoInternalTarget)
{
    QV_NEED_CLIPBOARD();
    RichView *ch1 = openTab(QStringLiteral("17"));
    ASSERT_TRUE(ch1);
    // B is offered for a book link inside a selection.
    const int next = item(ch1, "next");
    ch1->selectRange(at(item(ch1, "verse 1")), at(next, 4));
    rightClick(ch1, next);
    ASSERT_TRUE(menu->LineTexts().contains(QStringLiteral("B) Copy Text + Link")))
        << menu->LineTexts().join(" | ").toStdString();
    choose('b');
    EXPECT_TRUE(clipText().endsWith(QStringLiteral("next"))) << clipText().toStdString();
    ASSERT_TRUE(clip()->hasFormat(QStringLiteral("text/rtf")));
    const QByteArray rtf = clip()->data(QStringLiteral("text/rtf"));
    EXPECT_TRUE(rtf.contains("next")) << rtf.toStdString();
    EXPECT_FALSE(rtf.contains("FromJS")) << rtf.toStdString();
    EXPECT_FALSE(rtf.contains("HYPERLINK")) << rtf.toStdString();
    if (clip()->hasHtml()) {
        EXPECT_FALSE(clip()->html().contains(QLatin1String("FromJS"))) << clip()->html().toStdString();
        EXPECT_FALSE(clip()->html().contains(QLatin1String("<a "))) << clip()->html().toStdString();
    }
}
