#include "search/SimpleSearchForm.h"

namespace qv {

TSimpleSearch *SimpleSearch = nullptr;

TSimpleSearch::TSimpleSearch(QWidget *parent) : TBase(parent)
{
    setObjectName(QStringLiteral("SimpleSearch"));
    setWindowTitle(QStringLiteral("Search"));
}

} // namespace qv
