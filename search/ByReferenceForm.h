#pragma once
#include "foundation/ui/TBaseForm.h"

namespace qv {

// The reference window.
class TByReference : public TBase
{
    Q_OBJECT
public:
    explicit TByReference(QWidget *parent = nullptr);
};

extern TByReference *ByReference;

} // namespace qv
