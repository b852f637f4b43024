#include "search/ByReferenceForm.h"

namespace qv {

TByReference *ByReference = nullptr;

TByReference::TByReference(QWidget *parent) : TBase(parent)
{
    setObjectName(QStringLiteral("ByReference"));
    setWindowTitle(QStringLiteral("By Reference"));
}

} // namespace qv
