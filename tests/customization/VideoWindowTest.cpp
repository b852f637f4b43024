// The video-download window reached from the customization window: the links
// file's groups, the options record and the scripts written by a click.
#include "ProgramFixture.h"
#include "StandInDownloader.h"

#include "customization/tools/VideoDownload.h"
#include "tests/support/lib/FakeMainWindowPort.h"
#include "tests/support/lib/ScopedFolders.h"
#include "tests/support/lib/TempDir.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDirIterator>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRadioButton>
#include <QStandardPaths>

using namespace qv;
using qvtest::Program;

namespace {

class VideoWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(qvtest::writeFile(IO::Combine(HomePathForTest(), QStringLiteral("HYX_Links.txt")),
                                      "Easter: choir -- 2\n"
                                      "12;Hymn 12 Amazing Grace;abcDEF123;180;1/5/2024 3:04:05 PM;Easter\n"
                                      "40;Joy;Xy_-9;200;2/5/2024 3:04:05 PM;Easter\n"));
    }
    void TearDown() override
    {
        program.quit();
        delete VideoDL;
        VideoDL = nullptr;
    }
    QString HomePathForTest() { return GetHomePath(); }
    void writeLinks(const QByteArray &text)
    {
        ASSERT_TRUE(qvtest::writeFile(IO::Combine(HomePathForTest(), QStringLiteral("HYX_Links.txt")), text));
    }
    // Types into the edit as a user does: select all, then the keys.
    static void retype(QLineEdit *ed, const QString &text)
    {
        ed->setFocus();
        QTest::keyClick(ed, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(ed, Qt::Key_Delete);
        QTest::keyClicks(ed, text);
        ASSERT_EQ(ed->text(), text);
    }
    // The downloader calls the master script makes; false when bash is missing.
    bool runMaster(QList<QStringList> &calls)
    {
        if (!qvtest::hasBash())
            return false;
        calls = qvtest::runWithStandInDownloader(out.file(QStringLiteral("GetVideos")), tools.path());
        return true;
    }
    void open()
    {
        program.start();
        VideoDL = TBase::Make<TVideoDL>(port);
        program.custom->show();
        Program::click(program.custom->btVideoDL);
        ASSERT_TRUE(VideoDL->isVisible());
    }

    qvtest::ScopedFolders folders;
    ScopedFakeServices fakes;
    Program program{fakes};
    qvtest::FakeMainWindowPort port;
    qvtest::TempDir out;
    qvtest::TempDir tools;
};

TEST_F(VideoWindowTest, VideoDLButtonOpensTheWindowWithTheLinksGroups)
{
    open();
    TVideoDL &w = *VideoDL;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Video Download"));
    EXPECT_EQ(w.mGroups->toPlainText(), QStringLiteral("Easter (2):Easter"));
    EXPECT_EQ(w.edParent->text(), IO::Combine(HomePath, QStringLiteral("HYXvideo")));
    EXPECT_EQ(w.edParams->text(), QStringLiteral("-f bv+ba"));
    // No container chosen yet: nothing to do.
    EXPECT_FALSE(w.btCreate->isEnabled());
    EXPECT_TRUE(w.lbNeed->isVisibleTo(&w));
    Program::clickCheck(w.cbMP4);
    EXPECT_TRUE(w.btCreate->isEnabled());
    EXPECT_FALSE(w.lbNeed->isVisibleTo(&w));
}

TEST_F(VideoWindowTest, CreateScriptsWritesShellScriptsAndRemembersTheOptions)
{
    open();
    TVideoDL &w = *VideoDL;
    w.edParent->selectAll();
    QTest::keyClicks(w.edParent, out.path());
    w.mGroups->setFocus();
    QTest::keyClick(w.mGroups, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(w.mGroups, QStringLiteral(":EA"));
    Program::clickCheck(w.cbMKV);
    QTest::mouseClick(w.rbBASH, Qt::LeftButton, {}, QPoint(6, w.rbBASH->height() / 2));
    ASSERT_TRUE(w.rbBASH->isChecked());
    Program::click(w.btCreate);

    EXPECT_TRUE(w.lbSuccess->isVisibleTo(&w));
    EXPECT_EQ(w.lbSuccess->text(),
              QStringLiteral("Scripts written -- run ") + out.path() + QStringLiteral("/GetVideos"));
    const QByteArray script = qvtest::readFile(out.file(QStringLiteral("GetEaster")));
    EXPECT_TRUE(script.startsWith("#!/bin/bash\n[ -d '"));
    EXPECT_TRUE(script.contains("-o '" + out.path().toUtf8() +
                                "/Easter/HYX 12 - Hymn Amazing Grace-abcDEF123-EA.%(ext)s' "
                                "'https://www.youtube.com/watch?v=abcDEF123'\n"));
    EXPECT_FALSE(script.contains('\r'));
    EXPECT_TRUE(qvtest::readFile(out.file(QStringLiteral("GetVideos"))).contains("'./GetEaster'"));

    // The options are in the shared settings file, and a new window reads them back.
    const QString stored = HomeIni->ReadString(QStringLiteral("Options"), QStringLiteral("VideoDownload"), QString());
    EXPECT_TRUE(stored.contains(QStringLiteral("Mode=BASH"))) << stored.toStdString();
    std::unique_ptr<TVideoDL> again(TBase::Make<TVideoDL>(port));
    EXPECT_EQ(again->edParent->text(), out.path());
    EXPECT_TRUE(again->rbBASH->isChecked());
    EXPECT_FALSE(again->cbMP4->isChecked());
    EXPECT_TRUE(again->cbMKV->isChecked());
    again->FormActivate();
    EXPECT_EQ(again->mGroups->toPlainText(), QStringLiteral("Easter (2):Easter:EA"));
}

// "+" asks the main window for the directory picker on the parent folder's
// edit; Help asks for the window's topic.
TEST_F(VideoWindowTest, PlusAndHelpReachTheMainWindow)
{
    open();
    Program::click(VideoDL->btVideo);
    EXPECT_EQ(port.pickerCaptions, QStringList{"Pick PARENT folder for video content"});
    EXPECT_EQ(port.pickerEdits, QList<QLineEdit *>{VideoDL->edParent});
    Program::click(VideoDL->btHelp);
    EXPECT_EQ(port.helpTopics, QStringList{"Video Download capability"});
}

TEST_F(VideoWindowTest, DuplicateGroupsAreReportedAndNothingIsWritten)
{
    open();
    TVideoDL &w = *VideoDL;
    w.edParent->setText(out.path());
    w.mGroups->setFocus();
    QTest::keyClick(w.mGroups, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(w.mGroups, Qt::Key_Return);
    QTest::keyClicks(w.mGroups, QStringLiteral("EASTER (1):x"));
    Program::clickCheck(w.cbMP4);
    Program::click(w.btCreate);
    EXPECT_TRUE(w.lbFailed->isVisibleTo(&w));
    EXPECT_TRUE(w.lbFailed->text().startsWith(QStringLiteral("Error writing scripts--")));
    EXPECT_TRUE(w.lbFailed->text().contains(QStringLiteral("EASTER")));
    EXPECT_FALSE(QFile::exists(out.file(QStringLiteral("GetVideos.bat"))));
    EXPECT_FALSE(QFile::exists(out.file(QStringLiteral("GetVideos"))));
    EXPECT_TRUE(HomeIni->ReadString(QStringLiteral("Options"), QStringLiteral("VideoDownload"), QString()).isEmpty());
}

TEST_F(VideoWindowTest, SkipsVideosAlreadyPresentAndReportsAWriteFailure)
{
    open();
    TVideoDL &w = *VideoDL;
    ASSERT_TRUE(qvtest::writeFile(out.file(QStringLiteral("Easter/HYX 40 - Joy.mp4")), "v"));
    w.edParent->setText(out.path());
    Program::clickCheck(w.cbMP4);
    QTest::mouseClick(w.rbBAT, Qt::LeftButton, {}, QPoint(6, w.rbBAT->height() / 2));
    ASSERT_TRUE(w.rbBAT->isChecked());
    Program::click(w.btCreate);
    const QByteArray script = qvtest::readFile(out.file(QStringLiteral("GetEaster.bat")));
    EXPECT_TRUE(script.contains("watch?v=abcDEF123\"\r\n"));
    EXPECT_FALSE(script.contains("Xy_-9"));

    // A folder where a script should go makes the write fail with its reason.
    ASSERT_TRUE(QFile::remove(out.file(QStringLiteral("GetVideos.bat"))));
    ASSERT_TRUE(QDir().mkpath(out.file(QStringLiteral("GetVideos.bat"))));
    Program::click(w.btCreate);
    EXPECT_TRUE(w.lbFailed->isVisibleTo(&w));
    EXPECT_TRUE(w.lbFailed->text().startsWith(QStringLiteral("Error writing scripts--")));
}

// On this platform the window starts on shell scripts, and the runtime's hint
// names a path of this system.
TEST_F(VideoWindowTest, StartsWithThisPlatformsScriptsAndHint)
{
    open();
    TVideoDL &w = *VideoDL;
    EXPECT_TRUE(w.rbBASH->isChecked());
    EXPECT_FALSE(w.rbBAT->isChecked());
    EXPECT_EQ(w.rbBAT->text(), QStringLiteral("BAT script for &Windows"));
    EXPECT_FALSE(w.edEJS->placeholderText().contains(QLatin1Char('\\'))) << w.edEJS->placeholderText().toStdString();
    EXPECT_TRUE(w.edEJS->placeholderText().contains(QDir::homePath() + QStringLiteral("/.deno/bin/deno")));
    // A run with the defaults writes shell scripts.
    w.edParent->setText(out.path());
    Program::clickCheck(w.cbMP4);
    Program::click(w.btCreate);
    EXPECT_TRUE(qvtest::readFile(out.file(QStringLiteral("GetEaster"))).startsWith("#!/bin/bash\n"));
    EXPECT_FALSE(QFile::exists(out.file(QStringLiteral("GetEaster.bat"))));
}

// With no script kind stored (no record yet, or a record that names none)
// the window starts on this platform's shell scripts and writes them.
TEST_F(VideoWindowTest, ShellScriptsWhenNoKindIsStored)
{
    video::VideoOptions o;
    o.videoPath = out.path();
    o.mp4 = true;
    o.bat = true; // stored as "Mode", then taken out
    auto record = video::StoreOptions(o);
    record->attr.remove(QStringLiteral("Mode"));
    const QString stored[] = {QString(), record->StoredValue()};
    for (const QString &value : stored) {
        SCOPED_TRACE(value.toStdString());
        GetHomePath();
        HomeIni->WriteString(QStringLiteral("Options"), QStringLiteral("VideoDownload"), value);
        std::unique_ptr<TVideoDL> w(TBase::Make<TVideoDL>(port));
        EXPECT_TRUE(w->rbBASH->isChecked());
        EXPECT_FALSE(w->rbBAT->isChecked());
        w->show();
        w->edParent->setText(out.path());
        if (!w->cbMP4->isChecked())
            Program::clickCheck(w->cbMP4);
        Program::click(w->btCreate);
        ASSERT_TRUE(w->lbSuccess->isVisibleTo(w.get())) << w->lbFailed->text().toStdString();
        EXPECT_EQ(w->lbSuccess->text(),
                  QStringLiteral("Scripts written -- run ") + out.path() + QStringLiteral("/GetVideos"));
        EXPECT_TRUE(qvtest::readFile(out.file(QStringLiteral("GetEaster"))).startsWith("#!/bin/bash\n"));
        EXPECT_FALSE(QFile::exists(out.file(QStringLiteral("GetVideos.bat"))));
        EXPECT_TRUE(HomeIni->ReadString(QStringLiteral("Options"), QStringLiteral("VideoDownload"), QString())
                        .contains(QStringLiteral("Mode=BASH")));
        QFile::remove(out.file(QStringLiteral("GetEaster")));
        QFile::remove(out.file(QStringLiteral("GetVideos")));
    }
}

// A control character pasted into a field that goes into the scripts is
// refused with the field's name, as an unclosed quote is: no script is
// written and nothing is stored.
TEST_F(VideoWindowTest, AControlCharacterInAFieldIsRefusedByName)
{
    open();
    TVideoDL &w = *VideoDL;
    w.edParent->setText(out.path());
    Program::clickCheck(w.cbMP4);
    const QString nul = QString(QChar(0));
    const struct {
        QLineEdit *edit;
        QString pasted;
        const char *why;
    } cases[] = {
        {w.edParams, QStringLiteral(" --x") + nul + QStringLiteral("y"),
         "the YT-DLP parameters hold a control character"},
        {w.edParams, QStringLiteral(" 'a"), "the YT-DLP parameters have a quote that is not closed"},
        {w.edEJS, QStringLiteral("deno\x1a"), "the Javascript runtime holds a control character"},
        {w.edPath, QStringLiteral("yt\x01dlp"), "the YT-DLP path holds a control character"},
        {w.edParent, QStringLiteral("/x\x1b"), "the Video Parent folder holds a control character"},
        {w.edForeign, QStringLiteral("D:\\v\x7f"), "the other system's parent folder holds a control character"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const QString before = c.edit->text();
        QGuiApplication::clipboard()->setText(c.pasted);
        c.edit->setFocus();
        c.edit->end(false);
        QTest::keyClick(c.edit, Qt::Key_V, Qt::ControlModifier);
        ASSERT_EQ(c.edit->text(), before + c.pasted);
        Program::click(w.btCreate);
        EXPECT_TRUE(w.lbFailed->isVisibleTo(&w));
        EXPECT_EQ(w.lbFailed->text(), QStringLiteral("Error writing scripts--") + QLatin1String(c.why));
        EXPECT_FALSE(w.lbSuccess->isVisibleTo(&w));
        EXPECT_FALSE(QFile::exists(out.file(QStringLiteral("GetVideos"))));
        EXPECT_TRUE(
            HomeIni->ReadString(QStringLiteral("Options"), QStringLiteral("VideoDownload"), QString()).isEmpty());
        c.edit->setText(before);
    }
    // With the fields as they were, the scripts are written.
    Program::click(w.btCreate);
    EXPECT_TRUE(w.lbSuccess->isVisibleTo(&w)) << w.lbFailed->text().toStdString();
}

// Every text field of the window, the memos' lines included, refuses a NUL,
// an ESC or a DEL pasted into it: the refusal names the field, no script is
// written and the settings file keeps what the last good run stored.
TEST_F(VideoWindowTest, EveryFieldRefusesAControlCharacterByName)
{
    open();
    TVideoDL &w = *VideoDL;
    retype(w.edParent, out.path());
    Program::clickCheck(w.cbMP4);
    Program::click(w.btCreate);
    ASSERT_TRUE(w.lbSuccess->isVisibleTo(&w)) << w.lbFailed->text().toStdString();
    const QStringList scripts{QStringLiteral("GetEaster"), QStringLiteral("GetVideos")};
    for (const QString &name : scripts)
        ASSERT_TRUE(QFile::remove(out.file(name)));
    const QString settingsFile = HomeIni->FileName();
    const QByteArray stored = qvtest::readFile(settingsFile);
    ASSERT_TRUE(stored.contains("VideoDownload")) << stored.constData();

    // Pastes at the end of the field, as Ctrl+V does.
    const auto paste = [](QWidget *field, const QString &text) {
        QGuiApplication::clipboard()->setText(text);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    };
    const auto textOf = [](QWidget *field) {
        if (auto *ed = qobject_cast<QLineEdit *>(field))
            return ed->text();
        return qobject_cast<QPlainTextEdit *>(field)->toPlainText();
    };
    const struct {
        QWidget *field;
        const char *before, *after; // the pasted text: before + the character + after
        const char *why;
    } fields[] = {
        {w.edParent, "/x", "", "the Video Parent folder holds a control character"},
        {w.edPath, "yt", "dlp", "the YT-DLP path holds a control character"},
        {w.edForeign, "D:\\v", "", "the other system's parent folder holds a control character"},
        {w.edParams, " --x", "y", "the YT-DLP parameters hold a control character"},
        {w.edEJS, "deno", "", "the Javascript runtime holds a control character"},
        {w.mGroups, "\nG1 (1) : sub : AB", "C", "line 2 of the groups holds a control character"},
        {w.mRemove, "title|x", "y", "line 1 of the strings to remove or replace holds a control character"},
    };
    for (const char16_t control : {u'\0', u'\x1b', u'\x7f'}) {
        for (const auto &f : fields) {
            SCOPED_TRACE(std::string(f.why) + " " + std::to_string(int(control)));
            const QString was = textOf(f.field);
            const QString pasted = QLatin1String(f.before) + QChar(control) + QLatin1String(f.after);
            paste(f.field, pasted);
            ASSERT_EQ(textOf(f.field), was + pasted);
            QTest::mouseClick(w.btCreate, Qt::LeftButton);
            EXPECT_TRUE(w.lbFailed->isVisibleTo(&w));
            EXPECT_EQ(w.lbFailed->text().toStdString(), std::string("Error writing scripts--") + f.why);
            EXPECT_FALSE(w.lbSuccess->isVisibleTo(&w));
            for (const QString &name : scripts)
                EXPECT_FALSE(QFile::exists(out.file(name))) << name.toStdString();
            const QByteArray now = qvtest::readFile(settingsFile);
            EXPECT_EQ(now, stored);
            EXPECT_FALSE(now.contains(char(control)));
            // Undone as a user would: the field's text selected and typed again.
            f.field->setFocus();
            QTest::keyClick(f.field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(f.field, Qt::Key_Delete);
            QTest::keyClicks(f.field, was);
            ASSERT_EQ(textOf(f.field), was);
        }
    }
    // With every field as it was, the scripts are written again.
    QTest::mouseClick(w.btCreate, Qt::LeftButton);
    EXPECT_TRUE(w.lbSuccess->isVisibleTo(&w)) << w.lbFailed->text().toStdString();
    EXPECT_TRUE(QFile::exists(out.file(QStringLiteral("GetVideos"))));
}

// A line or paragraph separator pasted into a one-line field is refused as a
// control character is: the parent folder is not made and the settings file
// keeps every byte. In a memo it parts the lines as Enter does, so the lines
// stored are the lines shown.
TEST_F(VideoWindowTest, SeparatorsAreRefusedInOneLineFieldsAndPartMemoLines)
{
    open();
    TVideoDL &w = *VideoDL;
    Program::clickCheck(w.cbMP4);
    const QString parent = w.edParent->text();
    ASSERT_EQ(parent, IO::Combine(HomePath, QStringLiteral("HYXvideo")));
    const QString settingsFile = HomeIni->FileName();
    const QByteArray stored = qvtest::readFile(settingsFile);
    const QString ls = QString(QChar(0x2028)), ps = QString(QChar(0x2029));
    const struct {
        QLineEdit *field;
        const char *why;
    } fields[] = {
        {w.edParent, "the Video Parent folder holds a control character"},
        {w.edPath, "the YT-DLP path holds a control character"},
        {w.edForeign, "the other system's parent folder holds a control character"},
        {w.edParams, "the YT-DLP parameters hold a control character"},
        {w.edEJS, "the Javascript runtime holds a control character"},
    };
    for (const QString &separator : {ls, ps}) {
        for (const auto &f : fields) {
            SCOPED_TRACE(std::string(f.why) + " " + separator.toUtf8().toHex().toStdString());
            const QString was = f.field->text();
            const QString pasted = separator + QStringLiteral("z");
            QGuiApplication::clipboard()->setText(pasted);
            f.field->setFocus();
            QTest::keyClick(f.field, Qt::Key_End);
            QTest::keyClick(f.field, Qt::Key_V, Qt::ControlModifier);
            ASSERT_EQ(f.field->text(), was + pasted);
            QTest::mouseClick(w.btCreate, Qt::LeftButton);
            EXPECT_TRUE(w.lbFailed->isVisibleTo(&w));
            EXPECT_EQ(w.lbFailed->text().toStdString(), std::string("Error writing scripts--") + f.why);
            EXPECT_FALSE(w.lbSuccess->isVisibleTo(&w));
            EXPECT_FALSE(QFileInfo::exists(parent + separator + QStringLiteral("z")));
            EXPECT_FALSE(QFileInfo::exists(parent));
            EXPECT_EQ(qvtest::readFile(settingsFile), stored);
            retype(f.field, was);
        }
    }

    // Pasted into the remove rules, a separator starts a new line.
    QGuiApplication::clipboard()->setText(QStringLiteral("x|y") + ls + QStringLiteral("z|w") + ps +
                                          QStringLiteral("v"));
    w.mRemove->setFocus();
    QTest::keyClick(w.mRemove, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w.mRemove->toPlainText(), QStringLiteral("x|y\nz|w\nv"));
    QTest::mouseClick(w.btCreate, Qt::LeftButton);
    ASSERT_TRUE(w.lbSuccess->isVisibleTo(&w)) << w.lbFailed->text().toStdString();
    EXPECT_TRUE(QFileInfo::exists(IO::Combine(parent, QStringLiteral("GetVideos"))));
    const auto record = IniString::FromString(
        QStringLiteral("VideoDownload=") +
        HomeIni->ReadString(QStringLiteral("Options"), QStringLiteral("VideoDownload"), QString()));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->attrs.value(QStringLiteral("RemRepl")),
              QStringList({QStringLiteral("x|y"), QStringLiteral("z|w"), QStringLiteral("v")}));
    const QByteArray now = qvtest::readFile(settingsFile);
    EXPECT_FALSE(now.contains(ls.toUtf8()) || now.contains(ps.toUtf8())) << now.constData();
}

// What the user types as the runtime and the parameters reaches the downloader
// as data: bash runs no part of it.
TEST_F(VideoWindowTest, TypedRuntimeAndParametersRunNothingInTheShellScript)
{
    open();
    TVideoDL &w = *VideoDL;
    const QString marker = tools.file(QStringLiteral("ran"));
    const QString ejs = QStringLiteral("deno:/opt/d $(touch %1) `touch %1` ' ; touch %1").arg(marker);
    const QString params = QStringLiteral("-f bv+ba \"$(touch %1)\" ;touch %1").arg(marker);
    w.edParent->setText(out.path());
    retype(w.edEJS, ejs);
    retype(w.edParams, params);
    Program::clickCheck(w.cbMP4);
    Program::click(w.btCreate);
    ASSERT_TRUE(w.lbSuccess->isVisibleTo(&w)) << w.lbFailed->text().toStdString();
    QList<QStringList> calls;
    if (!runMaster(calls))
        GTEST_SKIP() << "no bash";
    EXPECT_FALSE(QFile::exists(marker));
    ASSERT_EQ(calls.size(), 2);
    for (const QStringList &args : calls) {
        const qsizetype r = args.indexOf(QStringLiteral("--js-runtimes"));
        ASSERT_GE(r, 0);
        EXPECT_EQ(args.value(r + 1), ejs);
        EXPECT_EQ(args.mid(0, 5),
                  QStringList({QStringLiteral("-f"), QStringLiteral("bv+ba"), QStringLiteral("$(touch %1)").arg(marker),
                               QStringLiteral(";touch"), marker}));
    }
}

// A group named like the master script gets a script of its own name, the
// window says so, and the master downloads it once.
TEST_F(VideoWindowTest, GroupNamedVideosDoesNotReplaceTheMasterScript)
{
    writeLinks("Videos: main -- 1\n"
               "12;Hymn 12 Amazing Grace;abcDEF123;180;1/5/2024 3:04:05 PM;Videos\n");
    open();
    TVideoDL &w = *VideoDL;
    EXPECT_EQ(w.mGroups->toPlainText(), QStringLiteral("Videos (1):Videos"));
    w.edParent->setText(out.path());
    Program::clickCheck(w.cbMP4);
    Program::click(w.btCreate);
    ASSERT_TRUE(w.lbSuccess->isVisibleTo(&w));
    EXPECT_TRUE(w.lbSuccess->text().contains(QStringLiteral("the script of group Videos is GetVideos-2")))
        << w.lbSuccess->text().toStdString();
    const QByteArray master = qvtest::readFile(out.file(QStringLiteral("GetVideos")));
    ASSERT_TRUE(master.contains("'./GetVideos-2'")) << master.constData();
    ASSERT_FALSE(master.contains("'./GetVideos'")) << master.constData();
    EXPECT_TRUE(qvtest::readFile(out.file(QStringLiteral("GetVideos-2"))).contains("watch?v=abcDEF123"));
    QList<QStringList> calls;
    if (!runMaster(calls))
        GTEST_SKIP() << "no bash";
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].last(), QStringLiteral("https://www.youtube.com/watch?v=abcDEF123"));
}

// A picture of the window after a run, for looking at by eye; only when
// QV_SHOTS_DIR names a folder.
TEST_F(VideoWindowTest, Screenshot)
{
    if (qEnvironmentVariableIsEmpty("QV_SHOTS_DIR"))
        GTEST_SKIP() << "QV_SHOTS_DIR not set";
    open();
    TVideoDL &w = *VideoDL;
    w.edParent->setText(out.path());
    w.mRemove->setPlainText(QStringLiteral("official video\nLyric|Lyrics"));
    Program::clickCheck(w.cbMP4);
    Program::click(w.btCreate);
    QApplication::processEvents();
    w.grab().save(QDir(qEnvironmentVariable("QV_SHOTS_DIR")).filePath(QStringLiteral("video-download.png")));
}

} // namespace

// What Create stores is kept whole (a value past a line edit's usual 32,767
// characters too), and never written over a shared settings file the start
// could not read: Create stops, saying which file and why, and writes nothing.
TEST_F(VideoWindowTest, OptionsAreStoredWholeAndNeverOverAFileThatCouldNotBeRead)
{
    open();
    TVideoDL &w = *VideoDL;
    w.edParent->setText(out.path());
    Program::clickCheck(w.cbMP4);
    const QString params = QStringLiteral("-f bv+ba ") + QString(40000, u'x');
    QGuiApplication::clipboard()->setText(params);
    w.edParams->setFocus();
    QTest::keyClick(w.edParams, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w.edParams, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(w.edParams->text(), params);
    Program::click(w.btCreate);
    EXPECT_FALSE(w.lbFailed->isVisibleTo(&w)) << w.lbFailed->text().toStdString();
    const QString stored = TQXMemIniFile(HomeIni->FileName())
                               .ReadString(QStringLiteral("Options"), QStringLiteral("VideoDownload"), QString());
    EXPECT_TRUE(stored.contains(params)) << stored.size();

    // The next start finds the shared file over the size cap.
    program.quit();
    delete VideoDL;
    VideoDL = nullptr;
    const QString homeFile = HomeIni->FileName();
    QByteArray big = "[Canary]\r\nKeep=yes\r\n";
    big += QByteArray(17 * 1024 * 1024 - big.size(), '#');
    ASSERT_TRUE(qvtest::writeFile(homeFile, big));
    const QString other = out.file(QStringLiteral("second"));
    open();
    VideoDL->edParent->setText(other);
    Program::clickCheck(VideoDL->cbMP4);
    Program::click(VideoDL->btCreate);
    EXPECT_TRUE(VideoDL->lbFailed->isVisibleTo(VideoDL));
    EXPECT_EQ(VideoDL->lbFailed->text(),
              QStringLiteral("Error writing scripts--Settings file ") + homeFile +
                  QStringLiteral(" is not written: it could not be read (it is larger than 16777216 bytes), and "
                                 "writing it would lose what it holds."));
    EXPECT_EQ(qvtest::readFile(homeFile), big);
    EXPECT_FALSE(QFileInfo::exists(other));
}
