#include "search/AdvSearchForm.h"

namespace qv {

TAdvancedSearch *AdvancedSearch = nullptr;

TAdvancedSearch::TAdvancedSearch(QWidget *parent) : TBase(parent)
{
    setObjectName(QStringLiteral("AdvancedSearch"));
    setWindowTitle(QStringLiteral("Advanced Search"));
}

} // namespace qv
