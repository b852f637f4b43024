// What the customization window saves reaches the reference window's input
// as it reaches the main window's tabs: the copy options and the text size,
// as the program's stages wire them.
#include "tests/app/StartupFixture.h"

#include "customization/settings/CustomizationForm.h"
#include "foundation/IniStrings.h"
#include "platform/core/RichDocumentFile.h"
#include "platform/ui/RichView.h"
#include "search/ByReferenceForm.h"
#include "tests/viewer/ViewerFixture.h"
#include "viewer/main/OpenCommand.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/main/ViewerTestAccess.h"
#include "viewer/panels/AppPanel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>

using namespace qv;

namespace {

class CopyOptionsTest : public qvtest::StartupFixture
{
protected:
    TAppPanel *tab = nullptr; // a reading tab of the main window

    void TearDown() override
    {
        if (Viewer) {
            ViewerTestAccess::shutdown(*Viewer).shutdownPumpMs = 0;
            ViewerTestAccess::shutdown(*Viewer).shutdownSleepMs = 0;
            Viewer->close();
            qvtest::settle();
        }
        StartupFixture::TearDown();
    }

    void start()
    {
        RunStartup(ProgramStages({}, {}), [] { return 0; });
        ASSERT_TRUE(Viewer && ByReference && Customization);
        ASSERT_TRUE(qvtest::waitFor([] { return Viewer->initcalled(); }));
        QPointer<TabItem> first;
        tab = Viewer->NewPanel(std::make_shared<IniString>(QStringLiteral("Show")), QStringLiteral("Reading"),
                               QStringLiteral("Reading"), ptRichView, first, nullptr, true);
        ASSERT_TRUE(tab && tab->GetRichView());
    }
    // The customization window from the Open tab, one choice clicked, Save.
    static void saveChoice(QComboBox *TCustomization::*box, const QString &text)
    {
        QTest::mouseClick(Viewer->OpenTabButton(OpenCommand::Customization), Qt::LeftButton);
        ASSERT_TRUE(Customization->isVisible());
        chooseByClicks(Customization->*box, text);
        QTest::mouseClick(Customization->btSave, Qt::LeftButton);
        qvtest::settle();
        EXPECT_FALSE(Customization->isVisible());
    }

    // Opens the combo box with a click and clicks the entry in its list.
    static void chooseByClicks(QComboBox *box, const QString &text)
    {
        const int row = box->findText(text);
        ASSERT_GE(row, 0) << text.toStdString();
        QTest::mouseClick(box, Qt::LeftButton);
        QAbstractItemView *list = box->view();
        ASSERT_TRUE(qvtest::waitFor([&] { return list->isVisible(); }));
        // The list takes no release until a double click's time has passed
        // on Qt's own timers, which a busy machine may serve late: the entry
        // is clicked again, as a user would, until the list takes it.
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        const QModelIndex index = box->model()->index(row, 0);
        list->scrollTo(index);
        ASSERT_TRUE(qvtest::waitFor([&] {
            if (list->isVisible())
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
            return !list->isVisible();
        }));
        ASSERT_EQ(box->currentText(), text);
    }

    // What a copy of the whole reference input puts on the clipboard.
    static QStringList copiedFromTheReferenceInput()
    {
        RichView *input = ByReference->Memo1;
        QApplication::clipboard()->clear();
        input->setFocus();
        QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(input, Qt::Key_C, Qt::ControlModifier);
        const QMimeData *copied = QApplication::clipboard()->mimeData();
        return copied ? copied->formats() : QStringList();
    }
};

TEST_F(CopyOptionsTest, SavedCopyOptionsReachTheReferenceInputAndTheTabs)
{
    start();
    // The first start: Unicode text and RTF everywhere.
    EXPECT_EQ(tab->GetRichView()->copyFormats(), RichCopyUnicodeText | RichCopyRtf);
    EXPECT_EQ(ByReference->Memo1->copyFormats(), RichCopyUnicodeText | RichCopyRtf);
    QTest::mouseClick(Viewer->OpenTabButton(OpenCommand::ByRef), Qt::LeftButton);
    ASSERT_TRUE(ByReference->isVisible());
    QTest::keyClicks(ByReference->Memo1, QStringLiteral("Gen 1:1"));
    EXPECT_FALSE(copiedFromTheReferenceInput().contains(richDocumentMimeType()));

    saveChoice(&TCustomization::cbCopyOpts, QStringLiteral("14-Unicode|RTF|RVF"));
    const int saved = RichCopyUnicodeText | RichCopyRtf | RichCopyDocument;
    EXPECT_EQ(tab->GetRichView()->copyFormats(), saved);
    EXPECT_EQ(ByReference->Memo1->copyFormats(), saved);
    const QStringList copied = copiedFromTheReferenceInput();
    EXPECT_TRUE(copied.contains(richDocumentMimeType())) << copied.join(u' ').toStdString();
    EXPECT_TRUE(copied.contains(QStringLiteral("text/rtf"))) << copied.join(u' ').toStdString();
}

// A saved text size reaches the reference input's text, typed or loaded,
// at once, as it reaches the tabs.
TEST_F(CopyOptionsTest, ASavedTextSizeReachesTheReferenceInputAsTheTabs)
{
    start();
    RichView *input = ByReference->Memo1;
    QTest::mouseClick(Viewer->OpenTabButton(OpenCommand::ByRef), Qt::LeftButton);
    QTest::keyClicks(input, QStringLiteral("Gen 1:1"));
    QTest::keyClick(input, Qt::Key_Escape); // the window closes, the input stays
    ASSERT_FALSE(ByReference->isVisible());

    saveChoice(&TCustomization::cbManageFontSize, QStringLiteral("20"));
    EXPECT_EQ(tab->GetRichView()->richStyles().textStyle(0).size, 20);
    EXPECT_EQ(input->richStyles().textStyle(0).size, 20);
    auto sizeAt = [input](int pos) {
        QTextCursor c(input->document());
        c.setPosition(pos);
        c.setPosition(pos + 1, QTextCursor::KeepAnchor);
        return c.charFormat().font().pointSizeF();
    };
    QTest::mouseClick(Viewer->OpenTabButton(OpenCommand::ByRef), Qt::LeftButton);
    EXPECT_EQ(sizeAt(1), 20) << "the text typed before";
    QTest::mouseClick(ByReference->btClear, Qt::LeftButton);
    QTest::keyClicks(input, QStringLiteral("Gen 1:2"));
    EXPECT_EQ(sizeAt(1), 20) << "the text typed after";
}

} // namespace
