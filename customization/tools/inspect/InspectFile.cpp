#include "customization/tools/InspectFile.h"

namespace qv {

TInspectFileForm *InspectFileForm = nullptr;

TInspectFileForm::TInspectFileForm(QWidget *parent) : TBase(parent)
{
    setObjectName(QStringLiteral("InspectFileForm"));
    setWindowTitle(QStringLiteral("Inspect File"));
}

} // namespace qv
