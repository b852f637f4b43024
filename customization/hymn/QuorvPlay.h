#pragma once
#include "foundation/ui/TBaseForm.h"

namespace qv {

// The play window.
class TScriptPlay : public TBase
{
    Q_OBJECT
public:
    explicit TScriptPlay(QWidget *parent = nullptr);
};

extern TScriptPlay *ScriptPlay;

} // namespace qv
