#include "customization/hymn/QuorvPlay.h"

namespace qv {

TScriptPlay *ScriptPlay = nullptr;

TScriptPlay::TScriptPlay(QWidget *parent) : TBase(parent)
{
    setObjectName(QStringLiteral("ScriptPlay"));
    setWindowTitle(QStringLiteral("Play"));
}

} // namespace qv
