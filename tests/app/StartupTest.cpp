/*
 * Each test runs RunStartup over the stage table from ProgramStages, where the second callback
 * gets every stage's name and can throw at one chosen stage, then checks which windows exist, what
 * the error log holds and whether the supplied loop function was called. The fixture gives
 * temporary folders and a fake display and resets configuration, main window and handlers after
 * each test. logText reads the error log file, and CapturedWarnings collects Qt warnings while it
 * lives. Some steps run only when Viewer->FormPaint is called, so those tests call it explicitly.
 */
#include "app/ProgramStages.h"
#include "tests/app/StartupFixture.h"

#include "customization/hymn/DownloadForm.h"
#include "customization/hymn/QuorvPlay.h"
#include "customization/settings/CustomizationForm.h"
#include "customization/tools/DirPicker.h"
#include "customization/tools/VideoDownload.h"
#include "customization/tools/codec/CodecDownloadForm.h"
#include "customization/tools/inspect/InspectFile.h"
#include "foundation/Configuration.h"
#include "foundation/ContainerWriter.h"
#include "foundation/ErrorLog.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXIO.h"
#include "foundation/ui/DisplayMemoForm.h"
#include "foundation/ui/ImageUnit.h"
#include "platform/core/ExceptionBoundary.h"
#include "platform/ui/FakeServices.h"
#include "platform/ui/TabControl.h"
#include "search/AdvSearchForm.h"
#include "search/ByReferenceForm.h"
#include "search/SimpleSearchForm.h"
#include "tests/support/lib/ScopedFolders.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/main/ViewerTestAccess.h"
#include "viewer/menus/MenuForm.h"
#include "viewer/styles/ViewerStyles.h"

#include <QComboBox>

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>

#include <stdexcept>
#include <typeinfo>

using namespace qv;

namespace {

QString logText()
{
    // An unopenable file reads as an empty string, so a log never written counts as empty.
    QFile f(ErrorLogPath());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The warnings Qt reports while one of these lives.
class CapturedWarnings
{
public:
    CapturedWarnings()
    {
        // The list is a function-local static shared by every instance; clearing it here drops
        // warnings from any earlier capture.
        texts_().clear();
        // The replaced handler is kept so the destructor can put it back; copying is deleted so
        // that restore happens once.
        previous_ = qInstallMessageHandler(&CapturedWarnings::take);
    }
    ~CapturedWarnings() { qInstallMessageHandler(previous_); }
    CapturedWarnings(const CapturedWarnings &) = delete;
    CapturedWarnings &operator=(const CapturedWarnings &) = delete;
    QStringList texts() const { return texts_(); }

private:
    static QStringList &texts_()
    {
        static QStringList texts;
        return texts;
    }
    static void take(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        // Only warnings are kept; other message types are dropped and not passed to the previous
        // handler.
        if (type == QtWarningMsg)
            texts_() << text;
    }
    QtMessageHandler previous_ = nullptr;
};

class StartupTest : public qvtest::StartupFixture
{
protected:
    // The stage table with a failure injected at `failAt`.
    QList<StageEntry> stages(const QString &failAt, bool nested = false)
    {
        // The first callback counts runs of the initialize step; the second returns for every
        // stage except failAt, and the tests pass an empty failAt when they expect a start-up with
        // no failure.
        return ProgramStages([this] { ++initialized; },
                             [failAt, nested](const QString &stage) {
                                 if (stage != failAt)
                                     return;
                                 if (!nested)
                                     throw std::runtime_error("boom");
                                 try {
                                     // With nested set, "boom" is thrown carrying "disk full" as
                                     // its nested exception, which the log writes on its own
                                     // following line.
                                     throw std::runtime_error("disk full");
                                 } catch (...) {
                                     std::throw_with_nested(std::runtime_error("boom"));
                                 }
                             });
    }

    int initialized = 0;
};

TEST_F(StartupTest, AllWindowsInOrderWithTheirClassesAndNames)
{
    bool looped = false;
    // The loop function returns at once, so the checks see the state start-up leaves without an
    // event loop having run.
    RunStartup(stages(QString()), [&] {
        looped = true;
        return 0;
    });
    EXPECT_TRUE(looped);
    EXPECT_EQ(initialized, 1);
    EXPECT_TRUE(StartupStage.isEmpty());
    const struct {
        const char *stage;
        QObject *instance;
        const char *cls;
    } cases[] = {
        {"Data", Data, "qv::TData"},
        {"Viewer", Viewer, "qv::TViewer"},
        {"SimpleSearch", SimpleSearch, "qv::TSimpleSearch"},
        {"AdvancedSearch", AdvancedSearch, "qv::TAdvancedSearch"},
        {"ByReference", ByReference, "qv::TByReference"},
        {"ScriptPlay", ScriptPlay, "qv::TScriptPlay"},
        {"DisplayMemo", DisplayMemo, "qv::TDisplayMemo"},
        {"Download", Download, "qv::TDownload"},
        {"MenuFrm", MenuForm, "qv::TMenuForm"},
        {"Customization", Customization, "qv::TCustomization"},
        {"DirectoryPicker", DirectoryPicker, "qv::TDirectoryPicker"},
        {"InspectFile", InspectFileForm, "qv::TInspectFileForm"},
        {"VideoDL", VideoDL, "qv::TVideoDL"},
        {"CodecDownload", CodecDownload, "qv::TCodecDownload"},
    };
    // For each stage: the window exists, has the expected meta-object class, and StartupWindow
    // finds it under that stage name.
    for (const auto &c : cases) {
        ASSERT_NE(c.instance, nullptr) << c.stage;
        EXPECT_STREQ(c.instance->metaObject()->className(), c.cls);
        EXPECT_EQ(StartupWindow(QString::fromLatin1(c.stage)), c.instance) << c.stage;
    }
    EXPECT_TRUE(Viewer->isVisible());
    EXPECT_TRUE(logText().isEmpty());
    // The main window reaches the windows and duties the wiring attached.
    ASSERT_NE(Viewer->peer<SettingsWindow>(), nullptr);
    EXPECT_TRUE(Viewer->peer<SettingsWindow>()->exists());
    EXPECT_EQ(Viewer->peer<SettingsWindow>()->modeList(), AvailableStyleNames());
    EXPECT_NE(Viewer->peer<BookOpeningDuty>(), nullptr);
    EXPECT_NE(Viewer->peer<HelpDuty>(), nullptr);
    // Every peer the program requires is attached; one taken away is named.
    EXPECT_EQ(Viewer->MissingPeers(), QStringList());
    // The duty is kept so it can be attached again at the end; attaching nullptr removes it, and
    // MissingPeers then names it by its typeid name.
    KeptTabsDuty *kept = Viewer->peer<KeptTabsDuty>();
    Viewer->attach<KeptTabsDuty>(nullptr);
    EXPECT_EQ(Viewer->MissingPeers(), QStringList{QString::fromLatin1(typeid(KeptTabsDuty).name())});
#ifdef QT_NO_DEBUG
    // Asked for, the missing one is a wiring fault the program reports (a
    // debug build stops on it); a peer the program may lack is not.
    {
        // Two lookups of the removed required peer are compared against a single-warning list, so
        // it is reported once, not per lookup; the removed DirectoryPickerWindow adds no warning
        // at all.
        const CapturedWarnings warnings;
        EXPECT_EQ(Viewer->peer<KeptTabsDuty>(), nullptr);
        EXPECT_EQ(Viewer->peer<KeptTabsDuty>(), nullptr);
        DirectoryPickerWindow *picker = Viewer->peer<DirectoryPickerWindow>();
        Viewer->attach<DirectoryPickerWindow>(nullptr);
        EXPECT_EQ(Viewer->peer<DirectoryPickerWindow>(), nullptr);
        Viewer->attach<DirectoryPickerWindow>(picker);
        EXPECT_EQ(warnings.texts(), QStringList{QStringLiteral("The main window has no %1 attached")
                                                    .arg(QString::fromLatin1(typeid(KeptTabsDuty).name()))});
    }
#endif
    // Puts the original duty back so the main window is whole again before TearDown.
    Viewer->attach<KeptTabsDuty>(kept);
}

TEST_F(StartupTest, FailureAfterTheMainWindowIsLoggedOnceAndStopsTheRest)
{
    bool looped = false;
    RunStartup(stages(QStringLiteral("ByReference")), [&] {
        looped = true;
        return 0;
    });
    EXPECT_TRUE(looped);
    // The stage name is cleared after a failure too, not left at the failing stage.
    EXPECT_EQ(StartupStage, QStringLiteral(""));
    ASSERT_NE(Viewer, nullptr);
    EXPECT_TRUE(Viewer->isVisible());
    // Stages before ByReference made their windows; ByReference and every later stage made none.
    EXPECT_NE(AdvancedSearch, nullptr);
    EXPECT_EQ(ByReference, nullptr);
    for (QObject *later : {static_cast<QObject *>(ScriptPlay), static_cast<QObject *>(DisplayMemo),
                           static_cast<QObject *>(Customization), static_cast<QObject *>(CodecDownload)})
        EXPECT_EQ(later, nullptr);
    // The directory picker's stage never ran: the main window goes on without
    // it, and still has every peer it requires.
    EXPECT_EQ(Viewer->peer<DirectoryPickerWindow>(), nullptr);
    EXPECT_EQ(Viewer->MissingPeers(), QStringList());
    const QString log = logText();
    // Exactly one fatal entry, and the pattern requires it to be the log's last line, led by a
    // date and time and ending in the stage name and message.
    EXPECT_EQ(log.count(QStringLiteral("Fatal error while creating")), 1);
    const QRegularExpression entry(QStringLiteral(
        "\\n\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d : Fatal error while creating ByReference: boom\\n?$"));
    EXPECT_TRUE(entry.match(log).hasMatch()) << log.toStdString();
}

TEST_F(StartupTest, InnerExceptionFollowsOnItsOwnLine)
{
    // A failure late in the table with a nested cause; the log separates the inner message with a
    // CRLF line break.
    RunStartup(stages(QStringLiteral("CodecDownload"), true), [] { return 0; });
    const QString log = logText();
    EXPECT_TRUE(
        log.contains(QStringLiteral(" : Fatal error while creating CodecDownload: boom\r\nInner Exception: disk full")))
        << log.toStdString();
}

TEST_F(StartupTest, EarlyFailuresAreNotLoggedAndTheLoopStillRuns)
{
    // Failures up to and including the main window's stage write nothing to the log, yet the loop
    // function is still called.
    for (const char *stage : {"Initialize", "Data", "Viewer"}) {
        bool looped = false;
        RunStartup(stages(QString::fromLatin1(stage)), [&] {
            looped = true;
            return 0;
        });
        EXPECT_TRUE(looped) << stage;
        EXPECT_EQ(SimpleSearch, nullptr) << stage;
        EXPECT_TRUE(logText().isEmpty()) << stage;
        // Clears the windows made so far so the next stage's run starts from none.
        DestroyProgramWindows();
    }
}

TEST_F(StartupTest, ExceptionEscapingTheLoopIsLogged)
{
    // The exception escapes the loop function itself, and RunStartup logs it as uncaught.
    RunStartup(stages(QString()), []() -> int { throw std::runtime_error("loop broke"); });
    EXPECT_TRUE(logText().contains(QStringLiteral(" : Uncaught exception: loop broke"))) << logText().toStdString();
}

TEST_F(StartupTest, ExceptionCaughtAtTheLoopBoundaryIsLoggedAndTheLoopGoesOn)
{
    // The first timer's handler throws inside runGuarded; the second timer firing shows event
    // handling went on afterwards.
    InstallUncaughtLog();
    bool after = false;
    QTimer::singleShot(0, [] { runGuarded([] { throw std::runtime_error("handler failed"); }); });
    QTimer::singleShot(0, [&] { after = true; });
    // At most five passes, so a stalled loop fails the test rather than hanging it.
    for (int i = 0; i < 5 && !after; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(after);
    EXPECT_EQ(logText().count(QStringLiteral(" : Uncaught exception: handler failed")), 1) << logText().toStdString();
}

TEST_F(StartupTest, ClosingTheMainWindowEndsTheLoopAndNothingIsDestroyedAfter)
{
    int rc = -1;
    // Quitting on the last window closed is turned off here, so exec returning 0 is expected to
    // come from the main window's own close path.
    RunStartup(ProgramStages([] { QApplication::setQuitOnLastWindowClosed(false); }), [&] {
        // Zero pump and sleep times stop the shut-down from waiting.
        ViewerTestAccess::shutdown(*Viewer).shutdownPumpMs = 0;
        ViewerTestAccess::shutdown(*Viewer).shutdownSleepMs = 0;
        SimpleSearch->show(); // a secondary window does not keep the program alive
        QTimer::singleShot(0, Viewer, [] {
            Viewer->FormPaint(); // start-up runs as on the first paint
            Viewer->close();
        });
        // The real event loop runs here; its result is both recorded and returned to RunStartup.
        rc = QApplication::exec();
        return rc;
    });
    EXPECT_EQ(rc, 0);
    ASSERT_NE(Viewer, nullptr);
    EXPECT_TRUE(ViewerTestAccess::shutdown(*Viewer).ViewerClosing);
    EXPECT_TRUE(Viewer->initcalled());
    EXPECT_NE(Configuration, nullptr); // made by the customization window's start-up step
    EXPECT_TRUE(ViewerTestAccess::startup(*Viewer).initialloadcfg);
    EXPECT_FALSE(SimpleSearch->isVisible()); // hidden by the shut-down
    // After shut-down the left tab control's current item is the "Open/Utils" tab.
    EXPECT_EQ(Viewer->TabControlLeft()->currentItem()->text(), QStringLiteral("Open/Utils"));
}

TEST_F(StartupTest, StyleListOffersWhatTheStyleChangeCanApply)
{
    // The styles container is written under the home path, so an empty one would make the write
    // meaningless.
    ASSERT_FALSE(TBase::GetHomePath().isEmpty());
    ContainerWriter w;
    // Two named styles are written into the container before IO::InitMaps and start-up run.
    w.add(QStringLiteral(" DEFAULT"), QByteArray("/* */"));
    w.add(QStringLiteral("Quorvel Dark"), QByteArray("@palette Window #202020\n"));
    ASSERT_TRUE(w.write(IO::Combine(HomePath, kStylesContainer)));
    IO::InitMaps();
    RunStartup(stages(QString()), [] { return 0; });
    ASSERT_NE(Customization, nullptr);
    Viewer->FormPaint(); // the list is filled by the start-up step
    QStringList listed;
    // Collects the combo's entries in order to compare with AvailableStyleNames.
    for (int i = 0; i < Customization->cbMode->count(); ++i)
        listed << Customization->cbMode->itemText(i);
    EXPECT_EQ(listed, AvailableStyleNames());
    EXPECT_TRUE(listed.contains(QStringLiteral("Quorvel Dark")));
    // Choosing the dark entry and applying ModeChange must turn on StyleDark, showing the listed
    // name is one the style change can apply.
    Configuration->DisplayMode = QStringLiteral("Quorvel Dark");
    Viewer->ModeChange();
    EXPECT_TRUE(Viewer->Styles().StyleDark);
    // Returns the presentation style to the default before TearDown.
    ApplyDefaultPresentationStyle();
}

} // namespace
