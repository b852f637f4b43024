#pragma once
// The main window with the customization window attached, started and quit
// the way the program does it, in one set of folders: a restart reads the
// settings files afresh.
#include "customization/settings/CustomizationForm.h"
#include "foundation/Configuration.h"
#include "foundation/ContainerWriter.h"
#include "foundation/IniStrings.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXINIFiles.h"
#include "foundation/QXIO.h"
#include "foundation/ui/DisplayMemoForm.h"
#include "foundation/ui/ImageUnit.h"
#include "platform/core/Clock.h"
#include "platform/ui/FakeServices.h"
#include "tests/viewer/ViewerFixture.h"
#include "viewer/layout/MainWindowLayout.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/main/Startup.h"
#include "viewer/main/ViewerTestAccess.h"
#include "viewer/open/OpenTab.h"
#include "viewer/port/ViewerPort.h"
#include "viewer/styles/ViewerStyles.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontDatabase>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace qvtest {

class Program
{
public:
    explicit Program(qv::ScopedFakeServices &fakes)
    {
        fakes.displays.value.displays = {qv::DisplayRect{0, 0, 1600, 1000}};
        fakes.displays.value.primary = 0;
        fakes.fonts.value = QFontDatabase::families();
    }
    ~Program() { quit(); }

    // The presentation styles the program ships, packed into the home folder.
    static void packStyles()
    {
        qv::ContainerWriter w;
        const QString dir = QStringLiteral(QV_SOURCE_DIR "/data/styles/");
        const std::pair<const char *, const char *> members[] = {
            {" DEFAULT", "default.qss"}, {"Quorvel Light", "light.qss"}, {"Quorvel Dark", "dark.qss"}};
        for (const auto &[name, file] : members) {
            QFile f(dir + QLatin1String(file));
            if (f.open(QIODevice::ReadOnly))
                w.add(QString::fromLatin1(name), f.readAll());
        }
        w.write(qv::IO::Combine(qv::HomePath, qv::kStylesContainer));
        qv::IO::InitMaps();
    }

    // Creates the main window (its size restored when remembered), shows it
    // and runs the customization window's start-up step as its first paint does.
    void start(int width = 1000, int height = 700)
    {
        qv::ResetProgramFoldersForTests();
        qv::GetHomePath();
        qv::IO::InitMaps();
        qv::Data = new qv::TData; // the panels' button pictures
        qv::DisplayMemo = qv::TBase::Make<qv::TDisplayMemo>();
        viewer = new qv::TViewer;
        static qvtest::StageWindows windows;
        viewer->attach<qv::ProgramWindows>(&windows);
        viewer->resize(width, height);
        qv::ViewerTestAccess::shutdown(*viewer).shutdownPumpMs = 0;
        qv::ViewerTestAccess::shutdown(*viewer).shutdownSleepMs = 0;
        viewer->FormCreate();
        qv::ViewerTestAccess::startup(*viewer).Timer1->stop(); // no initial load: no books here
        new qv::MainWindowLayout(viewer);
        port = std::make_unique<qv::ViewerPort>(viewer);
        auto *open = new qv::OpenTab(viewer);
        // Made as a start-up stage, so the main window's customize command finds it.
        qv::CreateWindows({{QStringLiteral("Customization"), [this]() -> QObject * {
                                custom = qv::TBase::Make<qv::TCustomization>(port.get());
                                return custom;
                            }}});
        qv::Customization = custom;
        open->bookDescriptions = [c = QPointer<qv::TCustomization>(custom)] {
            return c ? c->BookDesc : QList<QPair<QString, QString>>();
        };
        viewer->show();
        QApplication::processEvents();
        if (beforeStartUp)
            beforeStartUp();
        custom->FormStartup();
        qv::ViewerTestAccess::startup(*viewer).initcalled = true;
        QApplication::processEvents();
    }

    // Closes the main window as the user does (its geometry is recorded) and
    // frees everything; the settings files stay.
    void quit()
    {
        if (!viewer)
            return;
        viewer->close();
        QApplication::processEvents();
        qv::ForgetStartupWindows();
        delete custom;
        custom = nullptr;
        qv::Customization = nullptr;
        delete viewer;
        viewer = nullptr;
        delete qv::DisplayMemo;
        qv::DisplayMemo = nullptr;
        delete qv::Data;
        qv::Data = nullptr;
        qv::ResetConfigurationForTests();
        qv::TBase::SetMainWindow(nullptr);
        qv::setCurrentClock(nullptr);
        qv::ApplyDefaultPresentationStyle();
    }

    void restart()
    {
        quit();
        start();
    }

    // The stored options record, as the next start reads it.
    static std::unique_ptr<qv::IniString> storedRecord(bool shared, const QString &key)
    {
        const qv::TQXMemIniFile file((shared ? qv::HomeIni : qv::UserIni)->FileName());
        const QString stored = file.ReadString(QStringLiteral("Options"), key, QString());
        return stored.isEmpty() ? nullptr : qv::IniString::FromString(key + QLatin1Char('=') + stored);
    }
    static void store(bool shared, const qv::IniString &record, const QString &section = QStringLiteral("Options"))
    {
        qv::TQXMemIniFile &ini = *(shared ? qv::HomeIni : qv::UserIni);
        ini.WriteString(section, record.name, record.StoredValue());
        ini.UpdateFile();
    }

    // Ctrl+U in the main window, as a user opens the customization window;
    // the window, active, or null when it did not show.
    qv::TCustomization *openWithCtrlU()
    {
        QApplication::setActiveWindow(viewer);
        QTest::keyClick(viewer, Qt::Key_U, Qt::ControlModifier);
        if (!custom || !custom->isVisible())
            return nullptr;
        QApplication::setActiveWindow(custom);
        return custom;
    }

    // Real keys: the combo box takes focus and steps to the entry.
    static void chooseByKeys(QComboBox *box, const QString &text)
    {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Home);
        for (int i = 0; i < box->count() && box->currentText() != text; ++i)
            QTest::keyClick(box, Qt::Key_Down);
    }
    // A click on the check box's indicator.
    static void clickCheck(QCheckBox *box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); }
    static void click(QPushButton *button) { QTest::mouseClick(button, Qt::LeftButton); }

    qv::TViewer *viewer = nullptr;
    std::unique_ptr<qv::ViewerPort> port;
    qv::TCustomization *custom = nullptr;
    // Runs at each start just before the customization window's start-up
    // step (windows the later stages make).
    std::function<void()> beforeStartUp;
};

} // namespace qvtest
