#pragma once
#include "foundation/ui/TBaseForm.h"

namespace qv {

// The file inspector.
class TInspectFileForm : public TBase
{
    Q_OBJECT
public:
    explicit TInspectFileForm(QWidget *parent = nullptr);
};

extern TInspectFileForm *InspectFileForm;

} // namespace qv
