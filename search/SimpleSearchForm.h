#pragma once
#include "foundation/ui/TBaseForm.h"

namespace qv {

// The simple search window.
class TSimpleSearch : public TBase
{
    Q_OBJECT
public:
    explicit TSimpleSearch(QWidget *parent = nullptr);
};

extern TSimpleSearch *SimpleSearch;

} // namespace qv
