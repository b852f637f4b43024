/*
 * Reports whether the user ini's stored Options value, parsed as an options record, sets useEdge;
 * a missing user ini or an empty value gives false.
 */
#include "app/EngineChoice.h"

#include "customization/settings/OptionRules.h"
#include "foundation/Environment.h"
#include "foundation/IniStrings.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXINIFiles.h"

namespace qv {

bool WebEngineChosenInSettings(const Environment &env)
{
    const ProgramFolders folders = FindProgramFolders(env);
    if (!folders.userIni)
        return false;
    const QString stored = folders.userIni->ReadString(QStringLiteral("Options"), QStringLiteral("Options"), QString());
    if (stored.isEmpty())
        return false;
    // The stored value is rebuilt as an "Options=" line so the record reader can parse it.
    const auto record = IniString::FromString(QStringLiteral("Options=") + stored);
    return options::ReadOptionsRecord(record.get(), {}).useEdge;
}

} // namespace qv
