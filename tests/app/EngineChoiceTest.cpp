// The web engine is chosen (and its graphics set-up asked for) before the
// application object exists, from the stored options alone.
#include "app/EngineChoice.h"
#include "foundation/Environment.h"
#include "foundation/ProgramFolders.h"
#include "tests/support/lib/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace qv;

// Each case builds a fresh temporary folder tree and environment, writes the per-user settings
// file only when the case gives one, and checks the read flag. Only the case with UseEdge=true
// inside the Options record of the Options section expects true; a missing file, a false value, a
// missing key, a record whose quote is never closed and the same record under another section all
// expect false.
TEST(EngineChoice, ReadFromTheStoredOptions)
{
    // One table row: settings is the raw file text, written byte for byte with CRLF line ends.
    struct C {
        const char *name;
        const char *settings; // the per-user settings file, null: none
        bool chosen;
    } const cases[] = {
        {"no settings file", nullptr, false},
        {"chosen", "[Options]\r\nOptions=\"attr=Volume=50:UseEdge=true\"\r\n", true},
        {"not chosen", "[Options]\r\nOptions=\"attr=UseEdge=false\"\r\n", false},
        {"other options only", "[Options]\r\nOptions=\"attr=Volume=50\"\r\n", false},
        {"damaged record", "[Options]\r\nOptions=\"attr=UseEdge\r\n", false},
        {"another section", "[Other]\r\nOptions=\"attr=UseEdge=true\"\r\n", false},
    };
    for (const C &c : cases) {
        // A new TempDir and FixedEnvironment per case keep one case's file from being seen by the
        // next.
        qvtest::TempDir tmp;
        FixedEnvironment env;
        env.program = tmp.file(QStringLiteral("opt/quorvellanthine"));
        env.userRoot = tmp.file(QStringLiteral("config"));
        env.sharedRoot = tmp.file(QStringLiteral("share"));
        env.current = tmp.path();
        QDir().mkpath(tmp.file(QStringLiteral("opt")));
        if (c.settings) {
            const QString folder = ProductFolder(env.userRoot);
            QDir().mkpath(folder);
            QFile f(folder + QStringLiteral("/quorvellanthine.ini"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.settings);
        }
        // The case name goes into the failure message, so a failing row is named.
        EXPECT_EQ(WebEngineChosenInSettings(env), c.chosen) << c.name;
    }
}
