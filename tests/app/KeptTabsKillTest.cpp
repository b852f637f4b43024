// A program killed while it keeps a tab: a child process keeps tab after tab
// of a large reading tab and is killed (SIGKILL) at some moment of a write;
// what was kept before stays readable, and no document is left half written.
#include "foundation/Environment.h"
#include "foundation/IniStrings.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXINIFiles.h"
#include "foundation/QXIO.h"
#include "platform/core/RichDocument.h"
#include "platform/core/RichDocumentFile.h"
#include "platform/ui/FakeServices.h"
#include "platform/ui/RichView.h"
#include "tests/support/lib/TempDir.h"
#include "tests/viewer/ViewerFixture.h"
#include "viewer/kept/KeptTabs.h"
#include "viewer/main/QuorvRV.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

using namespace qv;

namespace {

constexpr int kItems = 6000;
const char *const kRootVariable = "QV_KEPT_KILL_ROOT";

RichDocument largeReading()
{
    RichDocument doc;
    const QString verse = QStringLiteral("And the earth was without form, and void; and darkness was upon the deep. ");
    for (int i = 0; i < kItems; ++i)
        doc.addText(QString::number(i) + u' ' + verse + verse, i % 7, i % 3 == 0 ? 0 : -1);
    return doc;
}

// The child: keeps the same reading tab again and again, as a new entry each
// time, and says so after each complete keep, until it is killed.
TEST(KeptTabsKill, ChildKeepsTabsUntilKilled)
{
    const QString root = qEnvironmentVariable(kRootVariable);
    if (root.isEmpty())
        GTEST_SKIP() << "run by KeptTabsKill.AKilledKeepLeavesWhatWasKeptReadable";
    FixedEnvironment env;
    env.program = root + QStringLiteral("/opt/quorvellanthine");
    env.userRoot = root + QStringLiteral("/config");
    env.sharedRoot = root + QStringLiteral("/share");
    env.current = root;
    env.clock = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
    ScopedEnvironment guard(&env);
    ResetProgramFoldersForTests();
    QDir().mkpath(root + QStringLiteral("/opt"));
    QDir().mkpath(ProductFolder(env.sharedRoot));
    GetHomePath();

    ScopedFakeServices fakes;
    std::unique_ptr<TViewer> viewer = qvtest::makeViewer(fakes, 900, 600);
    new KeptTabs(viewer.get());
    qvtest::showViewer(*viewer);
    auto creation = std::make_shared<IniString>(QStringLiteral("Show"));
    creation->attr.insert(QStringLiteral("Book"), QStringLiteral("_1_"));
    QPointer<TabItem> first;
    TAppPanel *p = viewer->NewPanel(creation, QStringLiteral("KB~Genesis 1"), QStringLiteral("KB~Gen 1"), ptRichView,
                                    first, nullptr, true);
    ASSERT_TRUE(p);
    p->GetRichView()->setRichDocument(largeReading());
    std::printf("ini %s\n", qPrintable(UserIni->FileName()));
    std::fflush(stdout);

    QElapsedTimer running;
    running.start();
    while (running.elapsed() < 60000) {
        QTest::mouseClick(p->btKeep, Qt::LeftButton);
        if (!p->KeepPressed)
            break;
        std::printf("kept %s\n", qPrintable(p->KeepID));
        std::fflush(stdout);
        // Forgotten, not released: the next press stores another entry.
        p->KeepPressed = false;
        p->KeepID.clear();
        p->Filename.clear();
    }
    qvtest::dropViewer(viewer);
    ResetProgramFoldersForTests();
}

TEST(KeptTabsKill, AKilledKeepLeavesWhatWasKeptReadable)
{
    qvtest::TempDir root;
    QStringList kept;
    QString iniFile;
    for (int round = 0; round < 4; ++round) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kRootVariable), root.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=KeptTabsKill.ChildKeepsTabsUntilKilled")});
        ASSERT_TRUE(child.waitForStarted());

        // Killed after a few complete keeps, at a random moment of the next ones.
        const int keeps = 1 + int(QRandomGenerator::global()->bounded(3));
        int seen = 0;
        QByteArray pending;
        const QDeadlineTimer limit(60000);
        while (seen < keeps && !limit.hasExpired() && child.state() == QProcess::Running) {
            child.waitForReadyRead(100);
            pending += child.readAllStandardOutput();
            qsizetype nl;
            while ((nl = pending.indexOf('\n')) >= 0) {
                const QString line = QString::fromUtf8(pending.left(nl));
                pending.remove(0, nl + 1);
                if (line.startsWith(QLatin1String("ini ")))
                    iniFile = line.mid(4);
                else if (line.startsWith(QLatin1String("kept "))) {
                    kept << line.mid(5);
                    ++seen;
                }
            }
        }
        // One read can bring more than one finished keep; each is kept all the same.
        ASSERT_GE(seen, keeps) << child.readAllStandardError().toStdString();
        QThread::usleep(QRandomGenerator::global()->bounded(20000u));
        child.kill(); // SIGKILL
        ASSERT_TRUE(child.waitForFinished(10000));
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);
        ASSERT_FALSE(iniFile.isEmpty());

        // Every keep the child finished is in the settings file with its whole document.
        const TQXMemIniFile ini(iniFile);
        for (const QString &key : std::as_const(kept)) {
            const auto record = IniString::FromString(ini.ReadString(QStringLiteral("OpenPanels"), key, QString()));
            ASSERT_TRUE(record) << "round " << round << " key " << key.toStdString();
            RichDocument doc;
            QString error;
            EXPECT_TRUE(loadRichDocumentFile(record->attr.value(QStringLiteral("File")), doc, &error))
                << error.toStdString();
            EXPECT_EQ(doc.count(), kItems);
        }
        // And no document in the folder is half written.
        const QDir saved(QFileInfo(iniFile).absolutePath() + QStringLiteral("/SavedTabs"));
        for (const QString &name : saved.entryList({QStringLiteral("*.rvf")}, QDir::Files)) {
            RichDocument doc;
            EXPECT_TRUE(loadRichDocumentFile(saved.filePath(name), doc)) << name.toStdString();
            EXPECT_EQ(doc.count(), kItems) << name.toStdString();
        }
    }
}

} // namespace
