// The codec advice window: its texts, the picture loaded once, and the
// download pages opened through the main window (the shell is a fake).
#include "customization/tools/codec/CodecDownloadForm.h"
#include "customization/tools/codec/CodecSites.h"

#include "customization/settings/CustomizationForm.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXINIFiles.h"
#include "foundation/QXIO.h"
#include "platform/ui/FakeServices.h"
#include "tests/support/lib/FakeMainWindowPort.h"
#include "tests/support/lib/ScopedFolders.h"
#include "tests/viewer/ViewerFixture.h"
#include "viewer/port/ViewerPort.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>

using namespace qv;

namespace {

// Only against a hang: a busy machine may take longer than Qt's default
// five seconds to show a window.
constexpr int kWindowGuardMs = 60000;

bool writePicture(const QString &path, QColor color, int width = 40)
{
    QImage image(width, 20, QImage::Format_RGB32);
    image.fill(color);
    return image.save(path, "PNG");
}

} // namespace

TEST(CodecSites, SettingsOrDefaults)
{
    const struct {
        const char *setting;
        const char *site;
    } cases[] = {
        {"", "https://www.codecguide.com"},
        {"https://mirror.example.org", "https://mirror.example.org"},
        {"  http://mirror.example.org/ ", "http://mirror.example.org"},
        {"ftp://mirror.example.org", "https://www.codecguide.com"},
        {"https://user@mirror.example.org", "https://www.codecguide.com"},
        {"https://mirror.example.org/other/page", "https://www.codecguide.com"},
        {"https://mirror.example.org?x=1", "https://www.codecguide.com"},
        {"javascript:alert(1)", "https://www.codecguide.com"},
        {"mirror.example.org", "https://www.codecguide.com"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CodecSite(QString::fromLatin1(c.setting), kKLiteSiteDefault), QString::fromLatin1(c.site))
            << c.setting;

    qvtest::ScopedFolders folders;
    EXPECT_EQ(CodecPageAddress(false, HomeIni.get()),
              "https://www.codecguide.com/download_k-lite_codec_pack_basic.htm");
    EXPECT_EQ(CodecPageAddress(true, nullptr), "https://shark007.net/");
    HomeIni->WriteString("Codecs", "Shark007", "https://codecs.example.net/");
    EXPECT_EQ(CodecPageAddress(true, HomeIni.get()), "https://codecs.example.net/");
}

class CodecWindowTest : public ::testing::Test
{
protected:
    qvtest::ScopedFolders folders;
    ScopedFakeServices fakes;
    qvtest::FakeMainWindowPort port;
    std::unique_ptr<TCodecDownload> window = std::make_unique<TCodecDownload>(port);
};

TEST_F(CodecWindowTest, TextsAndTheTwoPages)
{
    EXPECT_EQ(window->windowTitle(), "CodecDownload");
    EXPECT_EQ(window->size(), QSize(614, 588));
    EXPECT_EQ(window->minimumSize(), QSize(300, 200));
    const QStringList paragraphs = window->Memo1->toPlainText().split('\n');
    ASSERT_EQ(paragraphs.size(), 4);
    // The advice of this system: the media back end's FFmpeg libraries and the
    // packages that bring them; no picture is promised.
    EXPECT_TRUE(paragraphs[0].startsWith("  Quorvellanthine plays audio & video files"));
    EXPECT_TRUE(paragraphs[0].contains("FFmpeg back end"));
    EXPECT_TRUE(paragraphs[1].contains("libqt6multimedia6"));
    EXPECT_EQ(paragraphs[2].trimmed(), "sudo apt install libqt6multimedia6 libavcodec-extra");
    EXPECT_TRUE(paragraphs[3].contains("codec packs for Windows"));
    for (const char *windowsOnly : {"annotated image", "needs external codecs", ".zip"})
        EXPECT_FALSE(window->Memo1->toPlainText().contains(windowsOnly)) << windowsOnly;
    EXPECT_TRUE(window->Memo1->isReadOnly());
    EXPECT_TRUE(window->rbKLite->isChecked());
    EXPECT_EQ(window->Button1->text(), "Open &Download page");

    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), kWindowGuardMs));
    QTest::mouseClick(window->Button1, Qt::LeftButton);
    QTest::mouseClick(window->rbShark, Qt::LeftButton, {}, QPoint(6, window->rbShark->height() / 2));
    ASSERT_TRUE(window->rbShark->isChecked());
    window->Button1->setFocus();
    QTest::keyClick(window->Button1, Qt::Key_Space);
    EXPECT_EQ(port.externalAddresses, QStringList({"https://www.codecguide.com/download_k-lite_codec_pack_basic.htm",
                                                   "https://shark007.net/"}));
}

// Through the main window the page reaches the desktop's browser.
TEST(CodecWindowInProgram, ThePageOpensInTheDesktopsBrowser)
{
    qvtest::ScopedFolders folders;
    ScopedFakeServices fakes;
    std::unique_ptr<TViewer> viewer = qvtest::makeViewer(fakes, 900, 600);
    ViewerPort port(viewer.get());
    {
        TCodecDownload window(port);
        window.show();
        QTest::mouseClick(window.Button1, Qt::LeftButton);
    }
    qvtest::dropViewer(viewer);
    EXPECT_EQ(fakes.shell.opened, QStringList{"https://www.codecguide.com/download_k-lite_codec_pack_basic.htm"});
}

TEST_F(CodecWindowTest, PictureLoadsOnceFromTheCurrentFolderOrBesideTheProgram)
{
    window->show();
    QApplication::processEvents();
    EXPECT_FALSE(window->init); // no picture anywhere: nothing shown, looked for again later

    ASSERT_TRUE(writePicture(IO::Combine(ProgramPath, TCodecDownload::kPictureName), Qt::red, 30));
    window->FormActivate();
    ASSERT_TRUE(window->init);
    EXPECT_EQ(window->Image1->image().width(), 30);

    // Loaded once: a picture that turns up in the current folder later is not read.
    ASSERT_TRUE(writePicture(IO::Combine(folders.env.current, TCodecDownload::kPictureName), Qt::blue, 50));
    window->hide();
    window->show();
    window->FormActivate();
    EXPECT_EQ(window->Image1->image().width(), 30);

    // The current folder comes first.
    TCodecDownload second(port);
    second.FormActivate();
    EXPECT_EQ(second.Image1->image().width(), 50);

    // A file that is no picture is not taken.
    ASSERT_TRUE(qvtest::writeFile(IO::Combine(folders.env.current, TCodecDownload::kPictureName), "not a png"));
    TCodecDownload third(port);
    third.FormActivate();
    EXPECT_FALSE(third.init);
}

// Without a picture the window is its text and buttons, with no empty space
// where the picture would go; a picture found later takes its place below.
TEST_F(CodecWindowTest, WithoutAPictureNoEmptySpace)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), kWindowGuardMs));
    EXPECT_FALSE(window->init);
    EXPECT_FALSE(window->Image1->isVisible());
    EXPECT_LE(window->height() - window->Rectangle1->height(), 2);
    EXPECT_EQ(window->width(), TCodecDownload::kWidth);
    // The whole advice is readable without scrolling.
    QApplication::processEvents();
    EXPECT_EQ(window->Memo1->verticalScrollBar()->maximum(), 0);
    // A size the user gives it stays at the next activation.
    window->resize(TCodecDownload::kWidth, 400);
    window->FormActivate();
    EXPECT_EQ(window->height(), 400);

    ASSERT_TRUE(writePicture(IO::Combine(folders.env.current, TCodecDownload::kPictureName), Qt::red, 30));
    window->FormActivate();
    ASSERT_TRUE(window->init);
    QApplication::processEvents();
    EXPECT_TRUE(window->Image1->isVisible());
    EXPECT_EQ(window->height(), TCodecDownload::kHeight);
    EXPECT_GT(window->Image1->height(), 100);
}

// The customization window's codec line gives the advice the codec window
// gives (FFmpeg's codecs on this system), and none of its texts or hints
// sends the user to Windows' codec packs.
TEST_F(CodecWindowTest, MoreInfoInTheCustomizationWindowShowsItsAdvice)
{
    CodecDownload = window.get();
    std::unique_ptr<TCustomization> custom(TBase::Make<TCustomization>());
    custom->show();
    QTest::mouseClick(custom->btWinCodec, Qt::LeftButton);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(custom->btWinCodec->text(), "More Info");
    CodecDownload = nullptr;

    EXPECT_TRUE(window->Memo1->toPlainText().contains(QLatin1String("FFmpeg")));
    EXPECT_TRUE(custom->mWinCodec->text().contains(QLatin1String("FFmpeg"))) << custom->mWinCodec->text().toStdString();
    // (control, text) of every text and every hint.
    QList<std::pair<QString, QString>> texts, hints;
    for (QWidget *w : custom->findChildren<QWidget *>()) {
        const QString name = w->objectName();
        if (auto *l = qobject_cast<QLabel *>(w))
            texts.append({name, l->text()});
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            texts.append({name, b->text()});
        if (auto *e = qobject_cast<QLineEdit *>(w))
            texts.append({name, e->placeholderText()});
        if (auto *c = qobject_cast<QComboBox *>(w))
            for (int i = 0; i < c->count(); ++i)
                texts.append({name, c->itemText(i)});
        if (!w->toolTip().isEmpty())
            hints.append({name, w->toolTip()});
    }
    ASSERT_TRUE(texts.contains(std::pair(QStringLiteral("mWinCodec"), custom->mWinCodec->text())));
    ASSERT_TRUE(hints.contains(std::pair(QStringLiteral("btWinCodec"), custom->btWinCodec->toolTip())));
    // A check box keeps its caption ("Use EDGE if available"); a hint never
    // names Windows' browser.
    const struct {
        const char *advice;
        bool hintsOnly;
    } windowsOnly[] = {{"K-Lite", false},  {"Shark007", false}, {"Codec-Pack", false}, {"codec pack", false},
                       {"Windows", false}, {".exe", false},     {"Edge", true}};
    for (const auto &a : windowsOnly)
        for (const auto &[control, text] : a.hintsOnly ? hints : texts + hints)
            EXPECT_FALSE(text.contains(QLatin1String(a.advice), Qt::CaseInsensitive))
                << control.toStdString() << ": " << text.toStdString();
}

// A picture of the window as a user first sees it, for looking at by eye; only
// when QV_SHOTS_DIR names a folder.
TEST_F(CodecWindowTest, Screenshot)
{
    if (qEnvironmentVariableIsEmpty("QV_SHOTS_DIR"))
        GTEST_SKIP() << "QV_SHOTS_DIR not set";
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), kWindowGuardMs));
    QApplication::processEvents();
    window->grab().save(QDir(qEnvironmentVariable("QV_SHOTS_DIR")).filePath(QStringLiteral("codec-advice.png")));
}
