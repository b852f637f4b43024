#pragma once
#include "foundation/ui/TBaseForm.h"

namespace qv {

// The advanced search window.
class TAdvancedSearch : public TBase
{
    Q_OBJECT
public:
    explicit TAdvancedSearch(QWidget *parent = nullptr);
};

extern TAdvancedSearch *AdvancedSearch;

} // namespace qv
