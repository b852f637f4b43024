#pragma once
// The main window with its menu and edit duties, a menu window of its own
// and a small book rendered into reading tabs; right clicks and menu choices
// are real mouse and key events.
#include "book/render/BookRender.h"
#include "platform/core/RichDocument.h"
#include "platform/ui/FakeServices.h"
#include "platform/ui/RichView.h"
#include "platform/ui/TabControl.h"
#include "tests/book/BookTestUtil.h"
#include "tests/support/lib/RichItems.h"
#include "tests/support/lib/ScopedFolders.h"
#include "tests/viewer/ViewerFixture.h"
#include "viewer/edit/EditCommands.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/main/ViewerTestAccess.h"
#include "viewer/menus/MenuForm.h"
#include "viewer/menus/ViewerMenus.h"
#include "viewer/reading/ViewerBookHost.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>
#include <memory>

namespace qvtest {

class MenusFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        viewer = makeViewer(fakes, 1000, 700);
        showViewer(*viewer);
        QString s = QStringLiteral("@name Test Bible\n@abbrev KJV\n@tiers Books; Chapters\n= Genesis\n== 1\n");
        for (int v = 1; v <= 31; ++v)
            s += QStringLiteral("[%1] <p>In the beginning verse %1 <a=\"33\">next</a>\n").arg(v);
        s += QStringLiteral("== 2\n[1] <p>Thus <a=\"https://a.test/page\">web</a> <a=\"exthttps://b.test/x\">ext</a>\n"
                            "[2] <p>Second verse here\n[3] <p>Third verse there\n");
        // Loaded the way the loader loads, so its word index answers concordance lookups.
        ASSERT_EQ(loadImage(book, compileSource(s)), QString());
        qv::ViewerTestAccess::books(*viewer).append(&book);
        menu = std::make_unique<qv::TMenuForm>();
        menus = new qv::ViewerMenus(viewer.get(), menu.get());
        edit = new qv::EditCommands(viewer.get());
    }
    void TearDown() override
    {
        menu.reset();
        qv::ViewerTestAccess::books(*viewer).clear();
        dropViewer(viewer);
    }

    QList<qv::TAppPanel *> richPanels() const
    {
        QList<qv::TAppPanel *> out;
        for (qv::TabControl *tc : {viewer->TabControlLeft(), viewer->TabControlRight(), viewer->TabControlBottom()})
            for (int i = 0; i < tc->count(); ++i)
                if (auto *p = qobject_cast<qv::TAppPanel *>(tc->item(i)->tagObject()))
                    if (p->PanelKind == qv::ptRichView && !p->Closing)
                        out << p;
        return out;
    }
    // Renders a request of the book into a new reading tab; its view.
    qv::RichView *openTab(const QString &request)
    {
        qv::BookRenderer r(book, &qv::BookHostOf(*viewer));
        if (!r.FromJS(request))
            return nullptr;
        settle();
        return richPanels().last()->GetRichView();
    }
    // A viewport point on item `item` (scrolled into sight first); the caret and selection stay.
    static QPoint pointOf(qv::RichView *view, int item)
    {
        const QTextCursor keep = view->textCursor();
        QPoint point;
        EXPECT_TRUE(richItemPoint(view, item, point)) << "item " << item << " shows nowhere";
        view->setTextCursor(keep);
        return point + QPoint(2, 2);
    }
    void rightClick(qv::RichView *view, int item)
    {
        QTest::mouseClick(view->viewport(), Qt::RightButton, {}, pointOf(view, item));
        settle();
    }
    // A window the menus serve, like the reference window, with its editable
    // view holding two paragraphs, "Genesis 1:1" and "John 3:16".
    std::unique_ptr<QWidget> editableWindow(qv::RichView *&view)
    {
        auto window = std::make_unique<QWidget>();
        menus->serveWindow(window.get());
        window->resize(400, 300);
        view = new qv::RichView(window.get());
        view->setGeometry(0, 0, 400, 300);
        qv::RichDocument d;
        d.addText(QStringLiteral("Genesis 1:1"), 0, 0);
        d.addText(QStringLiteral("John 3:16"), 0, 0);
        view->setRichDocument(d);
        view->setReadOnly(false);
        window->show();
        settle();
        return window;
    }
    // Types a line's letter in the menu, then Enter.
    void choose(char letter)
    {
        ASSERT_TRUE(menu->isVisible());
        QTest::keyClick(menu->Memo, letter);
        QTest::keyClick(menu->Memo, Qt::Key_Return);
        settle();
    }
    // Whether copies reach a clipboard that can be read back.
    static bool clipboardWorks()
    {
        auto *probe = new QMimeData;
        probe->setData(QStringLiteral("application/x-qv-probe"), "1");
        QApplication::clipboard()->setMimeData(probe);
        settle();
        const QMimeData *back = QApplication::clipboard()->mimeData();
        return back && back->data(QStringLiteral("application/x-qv-probe")) == "1";
    }

    ScopedFolders folders;
    qv::ScopedFakeServices fakes;
    std::unique_ptr<qv::TViewer> viewer;
    qv::Book book;
    std::unique_ptr<qv::TMenuForm> menu;
    qv::ViewerMenus *menus = nullptr; // owned by the viewer
    qv::EditCommands *edit = nullptr; // owned by the viewer
};

#define QV_NEED_CLIPBOARD()                                                                                            \
    if (!clipboardWorks())                                                                                             \
    GTEST_SKIP() << "no clipboard to read back on this platform (run under xvfb-run with QT_QPA_PLATFORM=xcb)"

} // namespace qvtest
