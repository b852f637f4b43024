/*
 * Gives one test a temporary folder tree: the constructor points the fixed environment below it,
 * installs it and clears the cached program folders, and the destructor clears them again so later
 * code resolves the folders afresh.
 */
#include "tests/support/lib/ScopedFolders.h"

#include "foundation/ProgramFolders.h"
#include "foundation/QXINIFiles.h"

namespace qvtest {

ScopedFolders::ScopedFolders(bool oneFolder)
{
    env.program = tmp_.file(QStringLiteral("opt/quorvellanthine"));
    env.userRoot = tmp_.file(QStringLiteral("config"));
    env.sharedRoot = oneFolder ? env.userRoot : tmp_.file(QStringLiteral("share"));
    env.current = tmp_.path();
    env.clock = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
    guard_ = std::make_unique<qv::ScopedEnvironment>(&env);
    // Cleared only after the environment is installed, so the next folder lookup reads the
    // temporary tree.
    qv::ResetProgramFoldersForTests();
    QDir().mkpath(tmp_.file(QStringLiteral("opt")));
    // The help book marks the home folder, so nothing is created beside the program.
    writeFile(qv::ProductFolder(env.sharedRoot) + QLatin1Char('/') + qv::HelpBookName, "help");
    qv::GetHomePath();
}

ScopedFolders::~ScopedFolders()
{
    qv::ResetProgramFoldersForTests();
}

QString ScopedFolders::userFile() const
{
    return qv::UserIni ? qv::UserIni->FileName() : QString();
}

} // namespace qvtest
