// The program's end after a hymn: the main window closed as the window system
// closes it while a hymn plays on the real player; once the program's own
// end is done, the process ends with the loop's code and runs no exit
// handler (no library's teardown beside that library's thread), while what
// the close writes is written.
#include "platform/core/ProcessEnd.h"
#include "app/ProgramStages.h"
#include "foundation/Configuration.h"
#include "foundation/QXINIFiles.h"
#include "platform/media/MediaPlayer.h"
#include "tests/app/StartupFixture.h"
#include "tests/support/lib/MediaFiles.h"
#include "tests/support/lib/TempDir.h"
#include "tests/support/lib/WindowSystemClose.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/media/MediaPlay.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

using namespace qv;

namespace {

const char *const kMarkerVariable = "QV_PROCESS_END_MARKER";

// Registered in the child: runs only if the process ends through exit().
void writeMarker()
{
    if (const char *path = std::getenv(kMarkerVariable))
        if (std::FILE *f = std::fopen(path, "w"))
            std::fclose(f);
}

class ProcessEndChild : public qvtest::StartupFixture
{};

// The child: the program's stages and loop, a hymn playing when the main
// window is closed, then the program's end as main ends it.
TEST_F(ProcessEndChild, PlaysAHymnClosesAndEnds)
{
    if (qEnvironmentVariableIsEmpty(kMarkerVariable))
        GTEST_SKIP() << "run by ProcessEnd.AClosedProgramEndsWithItsCodeAndNoExitHandler";
    std::atexit(writeMarker);
    const QString noMedia = qvtest::realMediaUnavailable();
    const qvtest::TempDir media;
    const QString wav = media.file(QStringLiteral("017 Hymn.wav"));
    ASSERT_TRUE(qvtest::writeFile(wav, qvtest::silentWav(5000)));

    const auto stages = ProgramStages([] { QApplication::setQuitOnLastWindowClosed(false); });
    const int rc = RunStartup(stages, [&] {
        QTimer::singleShot(0, [&] {
            MediaPlay *play = Viewer ? MediaPlay::of(Viewer) : nullptr;
            if (play && noMedia.isEmpty()) {
                play->OpenReq(QStringLiteral("file://") + wav, links::OpenType::otInternal);
                const QDeadlineTimer guard(60000);
                while (play->player()->state() != IMediaPlayer::State::Playing && !guard.hasExpired())
                    QApplication::processEvents(QEventLoop::AllEvents, 10);
                std::printf("playing %d\n", int(play->player()->state() == IMediaPlayer::State::Playing));
            } else {
                std::printf("no media: %s\n", qPrintable(noMedia));
            }
            // The user's choice to remember window places: the close writes the main window's.
            EnsureConfiguration().RememberDisplay = true;
            std::printf("ini %s\nform %s\n", qPrintable(folders.userFile()), qPrintable(Viewer->objectName()));
            std::fflush(stdout);
            qvtest::closeAsWindowSystem(Viewer);
        });
        return RunProgramLoop({});
    });
    EndProgram();
    std::printf("loop %d\n", rc);
    EndProcess(rc);
}

TEST(ProcessEnd, AClosedProgramEndsWithItsCodeAndNoExitHandler)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the thread checker's build ends normally, for its own end checks";
#endif
    qvtest::TempDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString marker = dir.file(QStringLiteral("exit-handler-ran"));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kMarkerVariable), marker);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The child's folders and files are made here: its destructors do not run.
    env.insert(QStringLiteral("TMPDIR"), dir.path());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=ProcessEndChild.PlaysAHymnClosesAndEnds")});
    ASSERT_TRUE(child.waitForFinished(120000)) << "hang guard";
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(child.readAllStandardError());
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << err.toStdString();
    QString iniFile, form, loop, playing;
    for (const QString &line : out.split(u'\n')) {
        for (auto [prefix, value] : {std::pair{"ini ", &iniFile}, std::pair{"form ", &form}, std::pair{"loop ", &loop},
                                     std::pair{"playing ", &playing}})
            if (line.startsWith(QLatin1String(prefix)))
                *value = line.mid(int(qstrlen(prefix)));
    }
    // The hymn played, where this machine can play one.
    EXPECT_TRUE(playing == QStringLiteral("1") || out.contains(QStringLiteral("\nno media: ")))
        << out.toStdString() << err.toStdString();
    ASSERT_FALSE(loop.isEmpty()) << out.toStdString() << err.toStdString();
    EXPECT_EQ(child.exitCode(), loop.toInt());
    EXPECT_FALSE(QFile::exists(marker)) << "an exit handler ran after the program's end";
    // The close wrote the main window's place.
    ASSERT_FALSE(iniFile.isEmpty());
    const TQXMemIniFile ini(iniFile);
    EXPECT_FALSE(ini.ReadString(QStringLiteral("Forms"), form, QString()).isEmpty()) << form.toStdString();
}

} // namespace
