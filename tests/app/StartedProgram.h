#pragma once
// What the start-up tests share about a program started through its stages:
// books written into its home folder, and a quit that leaves nothing behind.
#include "app/ProgramStages.h"
#include "book/writer/BookWriter.h"
#include "customization/settings/CustomizationForm.h"
#include "foundation/Configuration.h"
#include "foundation/ContainerWriter.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXIO.h"
#include "foundation/ui/TBaseForm.h"
#include "platform/core/Threads.h"
#include "tests/book/BookTestUtil.h"
#include "tests/support/lib/TempDir.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/main/Startup.h"
#include "viewer/styles/ViewerStyles.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace qvtest {

// Writes a book made from `source` into the home folder, where the program looks.
inline void writeHomeBook(const QString &fileName, const QString &source)
{
    ASSERT_TRUE(qvtest::writeFile(qv::HomePath + u'/' + fileName, qv::WriteBookBytes(qvtest::compileSource(source))));
    qv::IO::InitMaps();
}

// Ends the program as main does, its windows deleted: loads still running stop
// at their next main-thread call instead of reaching the next start's windows.
// Ready for another start afterwards.
inline void endStartedProgram()
{
    EXPECT_TRUE(qv::EndProgram()) << "a job outlived the program";
    qv::setQuitting(false);
    qv::ResetConfigurationForTests();
    qv::TBase::SetMainWindow(nullptr);
}

// Closes the main window as the user would, then ends the program.
inline void quitStartedProgram()
{
    if (!qv::Viewer)
        return;
    qv::Viewer->close();
    QApplication::processEvents();
    endStartedProgram();
}

// Puts the shipped presentation styles into the home folder and lists them in
// the customization window, which listed the styles before they were there.
inline void installShippedStyles()
{
    qv::ContainerWriter styles;
    for (const auto &[name, file] : {std::pair{" DEFAULT", "default.qss"}, std::pair{"Quorvel Light", "light.qss"},
                                     std::pair{"Quorvel Dark", "dark.qss"}}) {
        QFile f(QStringLiteral(QV_SOURCE_DIR "/data/styles/") + QLatin1String(file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file;
        styles.add(QString::fromLatin1(name), f.readAll());
    }
    QDir().mkpath(qv::HomePath);
    ASSERT_TRUE(styles.write(qv::IO::Combine(qv::HomePath, qv::kStylesContainer)));
    qv::IO::InitMaps();
    for (const QString &name : qv::AvailableStyleNames())
        if (qv::Customization->cbMode->findText(name) < 0)
            qv::Customization->cbMode->addItem(name);
}

} // namespace qvtest
